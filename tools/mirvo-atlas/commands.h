// The tool's commands; each returns the process exit code.
#pragma once

#include <cstdint>

namespace mirvo::atlas_tool {

// Numbered frames matching the pattern (one '*' for four digits), repeated frames
// shared, packed and written to `out` as the core would write them.
int build_sequence(const char* pattern, const char* out);
// The frames, sizes, shared frames and atlas size of a sequence file.
int show_info(const char* path);
// The atlas image with a box drawn around each frame, each pixel `scale` times larger.
int write_sheet(const char* path, const char* out, int32_t scale);

}  // namespace mirvo::atlas_tool
