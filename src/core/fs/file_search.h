// File search: FindFiles lists what one relative folder holds along the search
// paths, in packages and on disk, filtered by an extension wildcard.
#pragma once

#include <string_view>

#include "mirvo/file_search.h"

namespace mirvo::fs {

// Interface slots 45 and 46.
bool8 FindFiles(FoundFiles* result, const char* folder, const char* wildcard, bool8 recurse);
void FreeFoundFiles(FoundFiles* files);

// "*" and "*.*" match every name; "*." and an extension match the names longer than
// the dot and the extension that end with them (case-sensitive); nothing else matches.
bool wildcard_matches(std::string_view wildcard, std::string_view name);

}  // namespace mirvo::fs
