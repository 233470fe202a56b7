// Search paths. Until relative names can be opened there is no list to fill.
#include "fs/search_paths.h"

namespace mirvo::fs {

void add_default_search_paths() {}

}  // namespace mirvo::fs
