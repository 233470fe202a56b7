// Choosing the back-buffer resolution from the resolution list, at start-up and
// when the program or the window asks for another video mode.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/resolution.h"

namespace mirvo::runtime {

namespace {

constexpr size_t kMaxListLength = 512;
constexpr size_t kMaxEntries = 32;

// The C library's decimal reading (white space, sign, digits up to the first other
// character; 0 when nothing is readable), kept inside the 32-bit range.
int32_t read_decimal(std::string_view text) {
    // The copy puts a terminator at the end of the view, so strtol cannot read on into the list
    // text that follows it.
    std::string copy(text);
    long value = std::strtol(copy.c_str(), nullptr, 10);
    // A value beyond the 32-bit range, such as "99999999999", becomes INT32_MAX instead of
    // wrapping.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    // Both sides positive: a size a window and a back buffer can have.
    bool usable() const { return width > 0 && height > 0; }
    // Computed in 64 bits, so large sides such as 100000x100000 do not overflow when areas are
    // compared.
    int64_t area() const { return static_cast<int64_t>(width) * height; }
};

// Only width and height are stored; MVI_SelectOptimalResolution sets the window mode itself before
// any choice.
void store_requested(const Size& size) {
    core().requested_parameters.width = size.width;
    core().requested_parameters.height = size.height;
}

// The program's reference size, or the requested block's when no program is bound; used for a "*"
// entry when the native size is unknown.
Size reference_size() {
    if (const ProgramInterface* prog = program())
        return {prog->reference_width, prog->reference_height};
    return {core().requested_parameters.reference_width,
            core().requested_parameters.reference_height};
}

// Why no size was chosen, in words a game's author can act on: the entries the
// list could not be read as, or the sizes that did not fit. Said on standard error
// too while the game starts.
void explain_no_resolution(const std::vector<ResolutionEntry>& entries, bool windowed) {
    const CoreState& state = core();
    const std::string& list = state.boot.resolution_list;
    std::string unreadable;
    // The list is split again at the same commas as resolution_list_entries, so start and end move
    // in step with the entries and recover each entry's original text.
    size_t start = 0;
    for (const ResolutionEntry& entry : entries) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        // Example: in "640x480,800X600" the second entry has no lowercase x, reads as 800x0, and
        // is quoted as "800X600".
        if (!entry.native && !Size{entry.width, entry.height}.usable())
            unreadable += (unreadable.empty() ? "\"" : ", \"") + list.substr(start, end - start) + "\"";
        start = end + 1;
    }
    // An empty entry vector also counts as only native, so an empty list, or one of 512 characters
    // or more, returns without a message.
    bool only_native = true;
    for (const ResolutionEntry& entry : entries) only_native = only_native && entry.native;
    // The screen's own size unknown: the program keeps the size it asked for.
    if (only_native) return;
    std::string text;
    if (!unreadable.empty()) {
        text = "resolutions=\"" + list + "\" of the variant: " + unreadable +
               " is not a size: write each size as WxH with a small x (for example \"640x480\"), sizes "
               "separated by commas, or \"*\" for the screen's own size.";
    } else {
        char desktop[64];
        std::snprintf(desktop, sizeof desktop, "%dx%d", state.desktop.screen_width, state.desktop.screen_height);
        text = "no size in resolutions=\"" + list + "\" of the variant fits this screen (desktop " + desktop +
               ", " + (windowed ? "windowed" : "fullscreen") +
               "): add a size that fits, or \"*\" for the screen's own size.";
    }
    if (state.init_done) Log(MV_LEVEL_WARNING, "%s", text.c_str());
    else report_start_problem(MV_LEVEL_WARNING, text);
}

}  // namespace

std::vector<ResolutionEntry> resolution_list_entries(const std::string& list) {
    std::vector<ResolutionEntry> entries;
    if (list.size() >= kMaxListLength) return entries;
    size_t start = 0;
    // An entry exists while text follows the previous separator.
    while (entries.size() < kMaxEntries && start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string_view text(list.data() + start, end - start);
        ResolutionEntry entry;
        // Only the first character is tested, so "*" followed by anything still means the native
        // size.
        if (!text.empty() && text[0] == '*') {
            entry.native = true;
        } else {
            // strtol stops at the x, so "640x480" gives 640, and the text after the first x gives
            // 480. Without an x the height is 0 and the entry is unusable.
            entry.width = read_decimal(text);
            size_t x = text.find('x');
            entry.height = x == std::string_view::npos ? 0 : read_decimal(text.substr(x + 1));
        }
        entries.push_back(entry);
        // A trailing comma ends the loop without an extra entry, since start then equals the list
        // size; an empty piece, such as one before a leading comma, becomes a 0x0 entry.
        start = end + 1;
    }
    return entries;
}

void typical_fallback_resolution(const std::string& variant_id, int32_t& width, int32_t& height) {
    // Tested in this order, so that the longer names win over their prefixes.
    static constexpr std::pair<const char*, int32_t> kPlatforms[] = {
        {"WINDOWS_RT", 11}, {"WINDOWS_PHONE", 12}, {"WINDOWS", 1}, {"MAC", 2},   {"IOS", 3},
        {"BADA", 4},        {"ANDROID", 5},        {"QT", 6},      {"WEBOS", 7}, {"QNX", 8},
        {"PS_VITA", 9},     {"LINUX", 10},         {"FLASH", 13},  {"TIZEN", 14}};
    int32_t platform = 0;
    for (const auto& [prefix, number] : kPlatforms) {
        // rfind at 0 is a starts-with test, so "WINDOWS_PHONE/SMALL" matches the WINDOWS_PHONE row
        // before reaching WINDOWS.
        if (variant_id.rfind(prefix, 0) == 0) {
            platform = number;
            break;
        }
    }
    size_t slash = variant_id.find('/');
    // Everything after the first slash must equal SMALL: "IOS/SMALL" gives 960x640, but
    // "IOS/SMALLER" gives 1024x768.
    bool small = slash != std::string::npos &&
                 variant_id.compare(slash + 1, std::string::npos, "SMALL") == 0;
    Size size;
    switch (platform) {
        case 1:
        case 2:
        case 10:
        case 11:
        case 14:
            size = {1280, 720};
            break;
        case 3:
            size = small ? Size{960, 640} : Size{1024, 768};
            break;
        case 4:
        case 12:
            size = {800, 480};
            break;
        case 5:
            size = {854, 480};
            break;
        case 6:
            size = {640, 360};
            break;
        case 7:
            size = small ? Size{480, 320} : Size{1024, 768};
            break;
        case 8:
            size = {1024, 600};
            break;
        case 9:
            size = {960, 544};
            break;
        case 13:
            size = {550, 400};
            break;
        // An id matching no row keeps platform 0 and gets 800x600.
        default:
            size = {800, 600};
            break;
    }
    width = size.width;
    height = size.height;
}

bool ResolutionSupported(int32_t width, int32_t height, bool windowed) {
    CoreState& state = core();
    // With a forced variant every size counts as supported, so nothing is checked against the
    // screen or the renderer.
    if (!state.boot.forced_variant.empty()) return true;
    const DesktopInfo& desktop = state.desktop;
    // A window must leave 50 pixels across and 70 down, so on a 1920x1080 desktop it may be at
    // most 1870x1010. When the desktop size is unknown, windowed sizes go to the renderer like
    // fullscreen ones.
    if (windowed && desktop.screen_width > 0 && desktop.screen_height > 0)
        return width <= desktop.screen_width - 50 && height <= desktop.screen_height - 70;
    RendImp* renderer = platform::renderer_imp();
    // No renderer, or a renderer without this check, supports no size.
    if (renderer == nullptr || renderer->ops->IsResolutionSupported == nullptr) return false;
    if (!renderer->ops->IsResolutionSupported(renderer, width, height)) return false;
    Log(MV_LEVEL_SYSTEM, "Requested resolution %dx%d (windowed=%d) is supported.", width, height,
        windowed ? 1 : 0);
    return true;
}

bool MVI_SelectOptimalResolution(bool windowed, bool forcing) {
    CoreState& state = core();
    // Without a resolution list nothing is chosen, and the requested size stays as the caller left
    // it.
    if (!state.boot.has_resolution_list) return false;
    const DesktopInfo& desktop = state.desktop;
    Print("Selecting optimal resolution for %s %s.", windowed ? "windowed" : "fullscreen",
          forcing ? "(forcing)" : "");
    Print("Desktop size %dx%d.", desktop.screen_width, desktop.screen_height);
    state.requested_parameters.windowed = windowed ? 1 : 0;
    const bool variant_forced = !state.boot.forced_variant.empty();
    // A forced variant always forces, which skips the aspect pass below.
    if (variant_forced) forcing = true;

    const std::vector<ResolutionEntry> entries =
        resolution_list_entries(state.boot.resolution_list);
    const Size native{desktop.native_width, desktop.native_height};
    const bool desktop_known = desktop.screen_width > 0 && desktop.screen_height > 0;

    // The entry whose aspect comes closest to the desktop's; among entries of about
    // the same aspect the earliest stays.
    if (!forcing && desktop_known) {
        const float desktop_aspect =
            static_cast<float>(desktop.screen_width) / static_cast<float>(desktop.screen_height);
        bool found = false;
        Size best;
        float best_aspect = 0.0f;
        for (const ResolutionEntry& entry : entries) {
            Size size = entry.native ? native : Size{entry.width, entry.height};
            if (!size.usable()) continue;
            float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
            // The first usable supported entry is taken. A later entry replaces it only when it is
            // nearer the desktop aspect and its own aspect differs from the best by more than
            // 0.03. Example on 1920x1080 (1.78): with "1024x768,1280x720" the 1.33 entry is taken
            // first, then 1280x720 at 1.78 replaces it.
            bool candidate = !found || (std::fabs(best_aspect - desktop_aspect) >
                                            std::fabs(aspect - desktop_aspect) &&
                                        std::fabs(best_aspect - aspect) > 0.03);
            // Support is asked only for candidates, so an unsupported entry leaves found false and
            // the next usable entry is again a candidate.
            if (candidate && ResolutionSupported(size.width, size.height, windowed)) {
                found = true;
                best = size;
                best_aspect = aspect;
            }
        }
        if (found) {
            Print("Closest supported aspect ratio is %dx%d (aspect %.2f vs desktop %.2f)",
                  best.width, best.height, static_cast<double>(best_aspect),
                  static_cast<double>(desktop_aspect));
            store_requested(best);
            return true;
        }
    }

    Print("Trying to find any resolution.");
    bool have_smallest = false;
    Size smallest;
    // Second pass: the first usable entry that is supported wins, or simply the first usable entry
    // when forcing.
    for (const ResolutionEntry& entry : entries) {
        Size size{entry.width, entry.height};
        if (entry.native) {
            if (native.usable()) {
                size = native;
            } else {
                // A native entry with no known native size takes the forced variant's typical
                // screen, or else the reference size.
                if (variant_forced)
                    typical_fallback_resolution(state.boot.forced_variant, size.width, size.height);
                if (!variant_forced || !size.usable()) size = reference_size();
                Print("Device screen size not set. Using typical fallback resolution %dx%d.",
                      size.width, size.height);
            }
        }
        if (!size.usable()) continue;
        // The smallest usable area is remembered even for unsupported entries, for use in the last
        // step.
        if (!have_smallest || size.area() < smallest.area()) {
            have_smallest = true;
            smallest = size;
        }
        if (forcing || ResolutionSupported(size.width, size.height, windowed)) {
            Print("Selected resolution %dx%d.", size.width, size.height);
            store_requested(size);
            return true;
        }
    }

    Print("Trying to select the smallest possible resolution.");
    // Without any usable entry there is nothing to fall back to: that is a failure,
    // never a 0x0 screen.
    if (windowed && desktop_known && have_smallest) {
        store_requested(smallest);
        return true;
    }
    Log(MV_LEVEL_WARNING, "No resolution found in MVI_SelectOptimalResolution!");
    explain_no_resolution(entries, windowed);
    return false;
}

bool8 SetVideoMode(ParameterBlock parameters) {
    CoreState& state = core();
    if (program() == nullptr || platform::renderer_imp() == nullptr) return 0;
    ParameterBlock& requested = state.requested_parameters;
    requested = parameters;
    Log(MV_LEVEL_SYSTEM, "Attempting to reinitialize with parameters: %dx%d windowed=%d",
        parameters.width, parameters.height, parameters.windowed);

    // The asked-for size, already stored in requested, is kept as is.
    if (parameters.windowed && state.allow_all_resolutions) {
        Log(MV_LEVEL_SYSTEM, "Allowing all resolutions.");
        state.reinit_pending = true;
        return 1;
    }

    // A missing list or no usable size fails the request and leaves reinit_pending as it was.
    if (!MVI_SelectOptimalResolution(requested.windowed != 0, false)) return 0;
    Print("Selected resolution %dx%d", requested.width, requested.height);

    // The chosen size is checked again. If it fails, the request is retried as a window; if that
    // fails too, the requested block is reset from the applied one and no re-initialisation is
    // pending.
    if (!ResolutionSupported(requested.width, requested.height, requested.windowed != 0)) {
        requested.windowed = 1;
        MVI_SelectOptimalResolution(true, false);
        if (!ResolutionSupported(requested.width, requested.height, true)) {
            Log(MV_LEVEL_WARNING, "Requested resolution %dx%d (windowed=%d) not available.",
                requested.width, requested.height, requested.windowed);
            RestoreRequestedMode();
            state.reinit_pending = false;
            return 0;
        }
    }
    state.reinit_pending = true;
    return 1;
}

}  // namespace mirvo::runtime
