// Links and mail addresses open in the user's chosen application through
// xdg-open; the region comes from the locale environment.
#include <cstdlib>

#include "host/linux/child_process.h"
#include "host/linux/linux_host.h"

namespace mirvo::host {

std::string LinuxHost::open_with_desktop(const std::string& target) {
    if (target.empty()) return "nothing to open";
    // xdg-open takes every argument that begins with '-' as an option and knows no
    // "--" to end them, so such a text could only be misread: it is refused.
    if (target[0] == '-') return "a link may not begin with '-'";
    std::string error;
    if (start_detached({"xdg-open", target}, error) < 0) return error;
    return {};
}

// The locale variables in the order the C library gives them precedence for messages.
std::string LinuxHost::locale_region() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return region_of_locale(value);
    }
    return {};
}

}  // namespace mirvo::host
