// File openers and the count of files left open.
#pragma once

#include <cstdint>

namespace mirvo::fs {

// Registers the file openers (file-system start).
void register_file_openers();
// Calls the close operation of every registered opener (shutdown).
void close_file_openers();
// Files opened and not yet closed.
int32_t open_file_count();

}  // namespace mirvo::fs
