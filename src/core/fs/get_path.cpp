// GetPath and GetPathEx: the prefix of a path kind followed by a formatted text.
#include "fs/get_path.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "mirvo/core_locks.h"
#include "mirvo/levels.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::fs {

namespace {

// A returned path stays intact through the next 15 GetPath calls; the 16th after it lands on the
// same buffer again and overwrites it.
constexpr int kRingSize = 16;
// vsnprintf cuts text longer than 2047 bytes here, before the prefix is added.
constexpr size_t kScratchSize = 2048;

char g_ring[kRingSize][kPathBufferSize];  // guarded by GET_PATH
int g_ring_index = 0;

void format_scratch(char (&scratch)[kScratchSize], const char* format, va_list args) {
    // A null format leaves this empty, so the path is the prefix alone.
    scratch[0] = '\0';
    if (format != nullptr) std::vsnprintf(scratch, sizeof scratch, format, args);
}

// Writes prefix and text, cut to fit the buffer with its terminating zero.
void write_path(char* buffer, size_t buffer_size, const char* prefix, const char* text) {
    std::string path = std::string(prefix) + text;
    const size_t length = std::min(path.size(), buffer_size - 1);
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
}

}  // namespace

const char* kind_prefix(int32_t kind) {
    if (kind >= 0 && kind <= 2) return "user://";
    if (kind == 3 || kind == 4) return "res://";
    return "";
}

const char* GetPath(int32_t kind, const char* format, ...) {
    if (!services::IsMainThread())
        runtime::Popup(MV_LEVEL_WARNING,
                       "Unsafe call to MIRVO interface method GetPath. Only main thread can call "
                       "the method. Use GetPathEx instead.");
    char scratch[kScratchSize];
    va_list args;
    va_start(args, format);
    format_scratch(scratch, format, args);
    va_end(args);

    // Formatting is done above, outside the lock. The lock covers only moving the index and
    // filling the buffer, but the pointer returned is used after the lock is released.
    services::CoreLockGuard guard(MV_LOCK_GET_PATH);
    g_ring_index = (g_ring_index + 1) % kRingSize;
    char* buffer = g_ring[g_ring_index];
    write_path(buffer, kPathBufferSize, kind_prefix(kind), scratch);
    return buffer;
}

char* GetPathEx(char* buffer, int32_t buffer_size, int32_t kind, const char* format, ...) {
    // The buffer is returned untouched and the format is not read.
    if (buffer == nullptr || buffer_size <= 0) return buffer;
    char scratch[kScratchSize];
    va_list args;
    va_start(args, format);
    format_scratch(scratch, format, args);
    va_end(args);
    write_path(buffer, static_cast<size_t>(buffer_size), kind_prefix(kind), scratch);
    return buffer;
}

}  // namespace mirvo::fs
