// The disk opener: files of the host's file system, behind "res://" and "user://"
// names, read and written through the C library's buffered streams.
#pragma once

#include "mirvo/file.h"

namespace mirvo::fs {

// The one disk opener of the chain.
FileOpener* disk_opener();

// Whether a write or flush on this handle has failed (a full disk, a file-size
// limit). Only disk files can tell; any other handle answers false.
bool write_failed(FileHandle* file);

}  // namespace mirvo::fs
