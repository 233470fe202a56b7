// Table of the core's own commands. Texts the core formats live in buffers of
// their own command, valid until that command runs again.
#include "services/core_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/console_commands.h"
#include "fs/roots.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "platform/platform_info.h"
#include "render/frame.h"
#include "runtime/boot_config.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/resolution.h"
#include "services/memory_estimates.h"
#include "services/resource_listing.h"

namespace mirvo::services {

namespace {

// A null text never matches, so a missing argument falls through to the later checks instead of
// crashing strcmp.
bool is(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// Indexed by platform id, so the order matters: platform_name returns entry 1 for id 1 and entry
// 14 for id 14.
constexpr const char* kPlatformNames[] = {"UNKNOWN", "WINDOWS", "MAC",           "IOS",   "BADA",
                                          "ANDROID", "QT",      "WEBOS",         "QNX",   "PS_VITA",
                                          "LINUX",   "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN"};

// The longest root text, in characters, that the two folder-switching commands accept.
constexpr size_t kMaxRoot = 511;

// Any value other than 1 or 2, including 0 and negatives, reads as "SMALL".
const char* size_class_name(int32_t size_class) {
    return size_class == 1 ? "MEDIUM" : size_class == 2 ? "LARGE" : "SMALL";
}

// A forced variant such as "ANDROID/MEDIUM" overrides the detected platform. Its text before the
// first slash (all of it when there is none) must match a table name exactly, else "UNKNOWN". The
// table's own pointer is returned, because the local substring dies on return.
const char* platform_id() {
    const std::string& forced = runtime::core().boot.forced_variant;
    if (forced.empty()) return platform_name(platform::platform_information().platform_id);
    const std::string platform = forced.substr(0, forced.find('/'));
    for (const char* name : kPlatformNames)
        if (platform == name) return name;
    return "UNKNOWN";
}

// With a forced variant, a missing slash gives "LARGE", and the text after the first slash must be
// exactly SMALL, MEDIUM or LARGE, else "SMALL". For example, "WINDOWS/MEDIUM" gives "MEDIUM", but
// "WINDOWS/medium" gives "SMALL".
const char* screen_size_id() {
    const std::string& forced = runtime::core().boot.forced_variant;
    if (forced.empty()) return size_class_name(platform::platform_information().size_class);
    const size_t slash = forced.find('/');
    if (slash == std::string::npos) return "LARGE";
    const std::string size = forced.substr(slash + 1);
    for (const char* name : {"SMALL", "MEDIUM", "LARGE"})
        if (size == name) return name;
    return "SMALL";
}

// Sixteen bytes hold any int32_t: "-2147483648" is 11 characters plus the zero.
const char* formatted_number(char (&buffer)[16], int32_t value) {
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

// Width and height have separate buffers, so a width answer stays intact when height is asked
// next. A removed key warns by popup and then, like any unknown key, answers null.
const char* platform_info(const char* key) {
    static char width_buffer[16];
    static char height_buffer[16];
    const platform::PlatformInformation& info = platform::platform_information();
    if (is(key, "DeviceModel")) return info.device_model;
    if (is(key, "UniqueId")) return info.unique_id;
    if (is(key, "GPUDesc")) return info.gpu_description;
    if (is(key, "CPUDesc")) return info.cpu_description;
    if (is(key, "DesktopWidth")) return formatted_number(width_buffer, runtime::core().desktop.screen_width);
    if (is(key, "DesktopHeight")) return formatted_number(height_buffer, runtime::core().desktop.screen_height);
    if (is(key, "PlatformId")) return platform_id();
    if (is(key, "ScreenSizeId")) return screen_size_id();
    for (const char* removed : {"OSMajor", "OSMinor", "MirvoImp"})
        if (is(key, removed)) runtime::Popup(MV_LEVEL_WARNING, "PlatformInfo.%s is removed.", removed);
    return nullptr;
}

// The id field is written with a length bound because it may fill its array with no zero; the
// buffer's extra byte holds the one snprintf adds. The features are copied into a static string,
// so the pointer stays valid until the next Features query, whatever happens to the core state
// meanwhile.
const char* program_info(const char* key) {
    static char id_buffer[sizeof(ProgramInterface::id) + 1];
    static std::string features;
    const ProgramInterface* program = runtime::program();
    if (is(key, "ProgramId")) {
        if (program == nullptr) return "null";
        std::snprintf(id_buffer, sizeof id_buffer, "%.*s", static_cast<int>(sizeof program->id), program->id);
        return id_buffer;
    }
    // The application's list, which already carries the developer's features
    // after a comma (and none when either is empty).
    if (is(key, "Features")) {
        features = runtime::core().features;
        return features.c_str();
    }
    return nullptr;
}

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The stamp separates hour and
// minute with a dash, and the date from the time with a colon.
const char* local_date(bool with_time) {
    static char date_buffer[64];
    static char stamp_buffer[64];
    const std::tm t = host::Host::local_time(host::current().epoch_seconds());
    if (!with_time) {
        std::snprintf(date_buffer, sizeof date_buffer, "%d-%.2d-%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        return date_buffer;
    }
    std::snprintf(stamp_buffer, sizeof stamp_buffer, "%d-%.2d-%.2d:%.2d-%.2d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min);
    return stamp_buffer;
}

void switch_program_base_path(const char* folder) {
    runtime::CoreState& state = runtime::core();
    // Any ".." anywhere is refused, even inside a longer name.
    if (folder == nullptr || std::strstr(folder, "..") != nullptr) {
        runtime::Log(MV_LEVEL_WARNING, "SwitchProgramBasePath new path parameter invalid.");
        return;
    }
    const std::string previous = state.program_folder;
    const std::string roots[] = {fs::root(fs::kUserRoot), fs::root(fs::kSharedRoot)};
    state.program_folder = folder;
    // The roots are checked only after the rebuild, so the folder and roots saved just above are
    // the only way back to the earlier state.
    fs::rebuild_user_roots();
    // A root the buffers cannot hold would be cut to some other folder.
    if (fs::root(fs::kUserRoot).size() > kMaxRoot || fs::root(fs::kSharedRoot).size() > kMaxRoot) {
        state.program_folder = previous;
        fs::set_root(fs::kUserRoot, roots[0]);
        fs::set_root(fs::kSharedRoot, roots[1]);
        runtime::Log(MV_LEVEL_WARNING, "SwitchProgramBasePath new path parameter invalid.");
        return;
    }
    // The log folder is created under the new user root only when both the console and logging are
    // on.
    if (state.boot.console && state.boot.logging) fs::create_folders("user://logs");
}

// A null folder sets the root to the empty text; a folder that is too long leaves the root
// unchanged and logs a warning.
void switch_root(const char* name, int index, const char* folder) {
    if (folder != nullptr && std::strlen(folder) > kMaxRoot) {
        runtime::Log(MV_LEVEL_WARNING, "%s: the folder name is longer than %d characters; the folder stays.", name,
                     static_cast<int>(kMaxRoot));
        return;
    }
    fs::set_root(index, folder != nullptr ? folder : "");
}

// "%g" gives the shortest form: 1.5 prints as "1.5" and 2 as "2". The buffer is reused by each
// query.
const char* overlay_zoom() {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(runtime::core().screen_zoom));
    return buffer;
}

// A null text resets the zoom to 1. strtod reads a leading number, so "2x" gives 2; "abc" leaves
// end at text and is refused. "inf" and "nan" fail isfinite, and 0, negatives and values above 1e6
// are refused too.
void set_overlay_zoom(const char* text) {
    float zoom = 1.0f;
    if (text != nullptr) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text, &end);
        // A zoom of nothing, below nothing or beyond any number would leave no picture.
        if (end == text || !std::isfinite(value) || value <= 0.0 || value > 1e6) {
            runtime::Log(MV_LEVEL_WARNING, "SetOverlayZoom: '%s' is not a zoom (a positive number); the zoom stays.",
                         text);
            return;
        }
        zoom = static_cast<float>(value);
    }
    // The zoom is stored before the scaling update, so the update works from the new value.
    runtime::SetScreenZoom(zoom);
    runtime::UpdateScreenScaling();
}

}  // namespace

const char* platform_name(int32_t id) {
    // The bounds check keeps negative or large ids inside the table: 15 or -1 gives "UNKNOWN".
    if (id < 0 || id >= static_cast<int32_t>(std::size(kPlatformNames))) return "UNKNOWN";
    return kPlatformNames[id];
}

// Names are tried in order with exact matches. Answers built with ends true are final even with a
// null text. Those built from a text alone leave ends false, so a null text, such as an unknown
// ProgramInfo key, lets the dispatch continue. No match gives the empty answer.
CoreAnswer core_command(const char* name, const char* argument) {
    if (is(name, "Console_AddCommand")) {
        console::add_console_command(argument);
        return {nullptr, true};
    }
    if (is(name, "Renderer") && is(argument, "EyeMode")) {
        // Eye 1 is left and 2 is right; any other value reads as mono.
        switch (render::current_eye()) {
            case 1:
                return {"Left"};
            case 2:
                return {"Right"};
            default:
                return {"Mono"};
        }
    }
    if (is(name, "ProgramInfo")) return {program_info(argument)};
    // A null argument gives a final null answer without asking for a product value.
    if (is(name, "GetProductValue")) return {argument != nullptr ? runtime::GetProductValue(argument) : nullptr, true};
    if (is(name, "PlatformInfo")) return {platform_info(argument)};
    if (is(name, "GetDate")) return {local_date(false)};
    if (is(name, "GetTimeStamp")) return {local_date(true)};
    // This branch and the UI branch act but return the empty answer, so the dispatch still goes on
    // past them.
    if (is(name, "Hacks") && is(argument, "AllowAllResolutions")) {
        runtime::allow_all_resolutions();
        return {};
    }
    if (is(name, "UI") && (is(argument, "BeginKeyboardInput") || is(argument, "EndKeyboardInput"))) {
        runtime::Popup(MV_LEVEL_WARNING, "Unimplemented.");
        return {};
    }
    if (is(name, "RefreshMemUsageEstimates")) {
        refresh_memory_estimates();
        return {nullptr, true};
    }
    if (is(name, "ListResourceUsage")) {
        list_resource_usage();
        return {nullptr, true};
    }
    if (is(name, "SwitchProgramBasePath")) {
        switch_program_base_path(argument);
        return {nullptr, true};
    }
    if (is(name, "SwitchUserDataPath")) {
        switch_root(name, fs::kUserRoot, argument);
        return {nullptr, true};
    }
    if (is(name, "SwitchSharedUserDataPath")) {
        switch_root(name, fs::kSharedRoot, argument);
        return {nullptr, true};
    }
    if (is(name, "GetOverlayZoom")) return {overlay_zoom(), true};
    if (is(name, "SetOverlayZoom")) {
        set_overlay_zoom(argument);
        return {nullptr, true};
    }
    return {};
}

}  // namespace mirvo::services
