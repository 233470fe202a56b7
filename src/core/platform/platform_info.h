// Platform information: the record of what the core runs on, the per-machine id,
// and the clipboard.
#pragma once

#include <cstdint>

namespace mirvo::platform {

struct PlatformInformation {
    int32_t platform_id = 0;
    int32_t size_class = 0;
    char device_model[32] = {};
    char unique_id[256] = {};
    char gpu_description[128] = {};
    char cpu_description[128] = {};
};

const PlatformInformation& platform_information();

// Clears and fills the platform information record.
void FillPlatformInformation();
// Writes the per-machine id (12 lower-case hexadecimal digits and a line feed),
// or the empty text when the machine has none.
void MakeUniqueId(char* buffer, int32_t size);

// The clipboard in plain 8-bit text. GetClipboardText returns a heap copy that the
// caller frees with free().
void SetClipboardText(const char* text);
char* GetClipboardText();

}  // namespace mirvo::platform
