// Open files: OpenFile with its name and mode checks, the resolution along the
// opener chain and the search paths, CloseFile with the open-file count, and the
// file slots that forward to the inner file.
#pragma once

#include <cstdint>

#include "mirvo/file.h"

namespace mirvo::fs {

// Interface slots 33 to 40, 43 and 44 (41 and 42 share 39 and 38).
FileHandle* OpenFile(const char* name, const char* mode);
void CloseFile(FileHandle* file);
int32_t ReadFile(void* buffer, int32_t length, FileHandle* file);
int32_t WriteFile(const void* data, int32_t length, FileHandle* file);
void FlushFile(FileHandle* file);
int32_t TellFile(FileHandle* file);
bool8 SeekFile(FileHandle* file, int32_t offset, int32_t origin);
int32_t ReadFileByte(FileHandle* file);
int32_t ReadFileItems(void* buffer, int32_t item_size, int32_t item_count, FileHandle* file);
int32_t WriteFileItems(const void* data, int32_t item_size, int32_t item_count, FileHandle* file);

// OpenFile without the name and mode checks; counted like OpenFile. Close with
// close_file (the same as CloseFile).
FileHandle* open_file(const char* name, const char* mode);
void close_file(FileHandle* file);

// A handle the core keeps for itself (a package's own handles): not counted among
// the files a program left open. Closed with close_internal_file.
FileHandle* open_internal_file(const char* name, const char* mode);
void close_internal_file(FileHandle* file);

int32_t open_file_count();
void reset_open_file_count();

}  // namespace mirvo::fs
