// The single-instance rule. Until the host's instance lock and window search are
// built, every instance runs.
#include "runtime/single_instance.h"

namespace mirvo::runtime {

void enforce_single_instance() {}

}  // namespace mirvo::runtime
