// File openers. Until files can be opened through the interface no opener is
// registered and no file can be left open.
#include "fs/file_openers.h"

namespace mirvo::fs {

void register_file_openers() {}
void close_file_openers() {}
int32_t open_file_count() { return 0; }

}  // namespace mirvo::fs
