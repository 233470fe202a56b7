// The core context: the interface table and the program record are filled at
// binding, the window when it is created; the rest with their subsystems.
#include "platform/core_context.h"

namespace mirvo::platform {

CoreContext& core_context() {
    static CoreContext context{};
    return context;
}

}  // namespace mirvo::platform
