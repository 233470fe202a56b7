// The disk opener: files of the host's file system, behind "res://", "user://" and
// "http://" names, read and written through the C library's buffered streams.
#pragma once

#include "mirvo/file.h"

namespace mirvo::fs {

// The one disk opener of the chain.
FileOpener* disk_opener();

}  // namespace mirvo::fs
