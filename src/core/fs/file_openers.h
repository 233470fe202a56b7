// The opener chain: the back ends OpenFile asks in order (package files, the disk,
// then HTTP downloads), filled when the file system starts and released at shutdown.
#pragma once

#include <cstdint>
#include <vector>

#include "mirvo/file.h"

namespace mirvo::fs {

// Fills the chain (file-system start); a new run in the same process starts afresh.
void register_file_openers();
// Calls release on every opener in chain order (shutdown).
void close_file_openers();
// The chain, in order.
const std::vector<FileOpener*>& file_openers();

}  // namespace mirvo::fs
