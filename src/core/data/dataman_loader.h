// Loading a Dataman file: its arrays and nodes from the blocks of the XML reader.
#pragma once

#include <cstddef>
#include <memory>

#include "data/dataman.h"

namespace mirvo::data {

// Loads the file named by file.name into it: through the core's file system, or
// straight from the host before the core interface table exists.
void load_dataman_file(DatamanFile& file);

// Loads a file from bytes already in memory, without the file cache; `name` stands
// for the file in checks and messages.
std::unique_ptr<DatamanFile> load_dataman_buffer(const char* name, const void* data, size_t size);

}  // namespace mirvo::data
