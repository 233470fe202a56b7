// Building virtual paths: GetPath with its ring of 16 shared buffers, GetPathEx
// into the caller's buffer.
#pragma once

#include <cstdint>

namespace mirvo::fs {

// Size of each ring buffer, terminating zero included.
inline constexpr int32_t kPathBufferSize = 260;

// The prefix of a path kind: 0 to 2 "user://", 3 and 4 "res://", any other none.
const char* kind_prefix(int32_t kind);

// Interface slots 25 and 26.
const char* GetPath(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* GetPathEx(char* buffer, int32_t buffer_size, int32_t kind, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace mirvo::fs
