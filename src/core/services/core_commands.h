// The core's own services offered as commands: the console, program and platform
// facts, dates, resolution and zoom settings, memory figures and the user folders.
#pragma once

#include <cstdint>

namespace mirvo::services {

struct CoreAnswer {
    const char* text = nullptr;
    // The command was the core's and its answer is final, null included; otherwise
    // a null text lets the dispatch go on.
    bool ends = false;
};

CoreAnswer core_command(const char* name, const char* argument);

// The platform name of a platform id ("WINDOWS" 1 ... "TIZEN" 14, else "UNKNOWN").
const char* platform_name(int32_t id);

}  // namespace mirvo::services
