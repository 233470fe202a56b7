// Reading "prog.xml": the application node, the developer node (or "developer.xml"),
// the build variant for the platform, the libraries, features, sound packages and
// manifests, in the order the keys are read.
#include "runtime/boot_config.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_messages.h"
#include "data/dataman.h"
#include "data/xml_check.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/platform_info.h"
#include "runtime/boot_config_state.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/start_advice.h"
#include "services/language.h"

namespace mirvo::runtime {

namespace {

using data::DatamanArray;
using data::DatamanFile;
using data::DatamanNode;

// Indexed by platform id, so that the names and their positions agree with the numbers
// platform_number gives the variant ids: WINDOWS_RT is 11, WINDOWS_PHONE 12, FLASH 13 and TIZEN
// 14.
constexpr const char* kPlatformNames[] = {"UNKNOWN", "WINDOWS", "MAC",  "IOS",     "BADA",
                                          "ANDROID", "QT",      "WEBOS", "QNX",    "PS_VITA",
                                          "LINUX",   "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN"};

// A negative id, or one past the last name (15 or more), gets "UNKNOWN", the same name as id 0.
const char* platform_name(int32_t id) {
    return id >= 0 && id < static_cast<int32_t>(std::size(kPlatformNames)) ? kPlatformNames[id] : "UNKNOWN";
}

// Only 1 and 2 have their own names. 0, negatives and anything above 2 are all "SMALL". The result
// is the second half of the first variant key, as in "ANDROID/LARGE".
const char* size_class_name(int32_t size_class) {
    return size_class == 1 ? "MEDIUM" : size_class == 2 ? "LARGE" : "SMALL";
}

// Only the first character counts: "1", "true" and "t" are true. "True", "yes", "0", an empty text
// and a null pointer are false.
bool boolean_of(const char* value) { return value != nullptr && (value[0] == '1' || value[0] == 't'); }

int32_t verbose_level_of(const char* value) {
    // The level names are tried in this order, each anywhere in the text: the
    // first name found wins, wherever it stands ("ERROR_INFO" is INFO).
    static constexpr const char* kLevels[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
    // The index of the name is the level, so "SYSTEM" alone gives 3. Text that holds none of the
    // four names gives 0, the same as INFO. The caller passes only values that GetParam returned.
    for (int32_t i = 0; i < 4; ++i)
        if (std::strstr(value, kLevels[i]) != nullptr) return i;
    return 0;
}


// "W" "x" "H", each read as a decimal integer (a missing part is 0).
void read_size(const char* value, int32_t& width, int32_t& height) {
    // strtol stops at the 'x', so "800x600" gives 800 and 600. "800" gives 800 and 0, and "x600"
    // gives 0 and 600.
    width = static_cast<int32_t>(std::strtol(value, nullptr, 10));
    const char* x = std::strchr(value, 'x');
    height = x != nullptr ? static_cast<int32_t>(std::strtol(x + 1, nullptr, 10)) : 0;
}

// snprintf keeps at most size - 1 characters and ends them with a NUL, so an overlong value is cut
// short, never overrun.
void copy_field(char* field, size_t size, const char* value) { std::snprintf(field, size, "%s", value); }

// ".dll" is added unless it already appears anywhere in the name, and the test is case-sensitive.
// "ri_soft" becomes "ri_soft.dll".
std::string library_name(const char* value) {
    std::string name = value;
    if (name.find(".dll") == std::string::npos) name += ".dll";
    return name;
}

// Because the loop runs while start <= size, every comma gives one more part, empty ones included.
// "a,,b" gives "a", "" and "b"; "a," gives "a" and ""; "" gives one empty part. The loop ends once
// start passes the last character.
std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Opens the file only to learn whether it can be opened, and closes it at once.
bool can_open(const char* name) {
    FileHandle* file = fs::OpenFile(name, "rb");
    if (file == nullptr) return false;
    fs::CloseFile(file);
    return true;
}

// A configuration file that is not well-formed is still read, as far as the reader
// gets; its author hears first where the fault is, with the line and column.
bool report_xml_problem(const char* name) {
    // Reads the whole file in chunks of 4096 bytes until ReadFile gives 0 or less. It returns true
    // only when a fault was found and reported. A file that cannot be opened, or a well-formed
    // one, gives false.
    FileHandle* file = fs::OpenFile(name, "rb");
    if (file == nullptr) return false;
    std::string text;
    char buffer[4096];
    for (int32_t got; (got = fs::ReadFile(buffer, sizeof buffer, file)) > 0;) text.append(buffer, static_cast<size_t>(got));
    fs::CloseFile(file);
    const std::optional<data::XmlProblem> problem = data::find_xml_problem(text);
    if (!problem) return false;
    report_start_problem(MV_LEVEL_ERROR, fs::host_path(name) + ":" + std::to_string(problem->line) + ":" +
                                             std::to_string(problem->column) + ": " + problem->message +
                                             ". The engine reads on past it, and what follows may be read "
                                             "wrongly or not at all: fix the XML first.");
    return true;
}

// Empty names, such as the one ",," leaves, are skipped, and a file with no items adds nothing.
// Each file's first item goes to the front, so the lookup in find_manifest_entry tries the names
// last read first. Manifests of the variant, read after those of the application, therefore come
// first and win when ids are the same.
void load_manifests(const char* value) {
    for (const std::string& name : split_commas(value)) {
        if (name.empty()) continue;
        const DatamanFile* file = data::GetDatamanFile(("res://" + name).c_str());
        if (data::GetItemCount(file) > 0) {
            auto& manifests = boot_state().manifests;
            manifests.insert(manifests.begin(), data::GetItem(file, 0));
        }
    }
}

// "auto" takes the service's language, lowercased. When the service has none, nothing changes.
// prog->locale points into boot.locale, so every change to that string must go through here, where
// the pointer is set again.
void set_locale(const char* value) {
    CoreState& state = core();
    std::string locale = value;
    if (locale == "auto") {
        const char* language = services::GetLanguage();
        if (language == nullptr) return;
        locale = language;
        std::transform(locale.begin(), locale.end(), locale.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    state.boot.locale = locale;
    state.boot.has_locale = true;
    program()->locale = state.boot.locale.c_str();
}

// A list "A" with feature "B" becomes "A,B". With no list yet, or an empty one, the feature alone
// becomes the list. Either way the list counts as set from then on.
void append_feature(std::string& list, bool& has_list, const char* feature) {
    list = has_list && !list.empty() ? list + "," + feature : std::string(feature);
    has_list = true;
}

// Each key is optional, and an absent key leaves its field as it was. read_variant runs later and
// can overwrite name, developer, version, locale and reference size.
void read_application(const DatamanNode* node) {
    ProgramInterface* prog = program();
    CoreState& state = core();
    if (const char* v = data::GetParam(node, "program_id")) copy_field(prog->id, sizeof prog->id, v);
    if (const char* v = data::GetParam(node, "name")) copy_field(prog->title, sizeof prog->title, v);
    if (const char* v = data::GetParam(node, "developer"))
        copy_field(prog->developer_name, sizeof prog->developer_name, v);
    if (const char* v = data::GetParam(node, "version")) copy_field(prog->version, sizeof prog->version, v);
    if (const char* v = data::GetParam(node, "locale")) set_locale(v);
    if (const char* v = data::GetParam(node, "fps_limit")) {
        // A limit without a frame time leaves the frame time as it is.
        char* end = nullptr;
        const double fps = std::strtod(v, &end);
        // fps != fps is true only for NaN. strtod reads as far as it can, so "30fps" is taken as
        // 30, while a text with no number at its start leaves end at v.
        if (end == v || fps != fps) {
            report_start_problem(MV_LEVEL_WARNING,
                                 "prog.xml: fps_limit '" + std::string(v) +
                                     "' is not a number; the frame time stays " +
                                     std::to_string(prog->frame_ms) + " ms.");
        } else if (auto frame_ms = frame_ms_of_fps_limit(fps)) {
            prog->frame_ms = *frame_ms;
        }
    }
    // Replaces any earlier list. The developer node's features are later added to it.
    if (const char* v = data::GetParam(node, "features")) {
        state.features = v;
        state.has_features = true;
    }
    if (const char* v = data::GetParam(node, "reference_resolution"))
        read_size(v, prog->reference_width, prog->reference_height);
    // The slots of package_lists as this file fills them: 0 application packages, 1 addon
    // packages, 2 sound effects, 3 music, 4 developer packages.
    if (const char* v = data::GetParam(node, "packages")) boot_state().package_lists[0] = v;
    if (const char* v = data::GetParam(node, "manifest")) load_manifests(v);
}

// The DEVELOPER node of developer.xml wins when that file opens and holds the node; its XML faults
// are reported first. Otherwise the node comes from prog.xml's PARAMETERS. The result may be null.
const DatamanNode* developer_node(const DatamanFile* prog_xml) {
    if (can_open("res://developer.xml")) {
        report_xml_problem("res://developer.xml");
        const DatamanFile* developer = data::GetDatamanFile("res://developer.xml");
        if (const DatamanNode* node = data::FindNode(data::FindArray(developer, "PARAMETERS"), "DEVELOPER"))
            return node;
    }
    return data::FindNode(data::FindArray(prog_xml, "PARAMETERS"), "DEVELOPER");
}

void read_developer(const DatamanNode* node) {
    CoreState& state = core();
    BootSettings& boot = state.boot;
    ProgramInterface* prog = program();
    if (const char* v = data::GetParam(node, "developer_mode")) boot.developer_mode = boolean_of(v);
    // In developer mode the sound library is the platform's developer default. A
    // sound_implementation in the variant, read later, can still replace it.
    if (boot.developer_mode) {
        boot.sound_library = host::current().platform_identity().default_developer_sound;
        append_feature(state.features, state.has_features, "DEVELOPER_MODE");
    }
    // Known from here on, so the checks that follow can raise their popups.
    prog->developer_mode = boot.developer_mode ? 1 : 0;
    if (const char* v = data::GetParam(node, "logging")) boot.logging = boolean_of(v);
    if (const char* v = data::GetParam(node, "logging_verbose_level")) boot.logging_verbose_level = verbose_level_of(v);
    if (const char* v = data::GetParam(node, "console")) boot.console = boolean_of(v);
    if (const char* v = data::GetParam(node, "features")) append_feature(state.features, state.has_features, v);
    // This default is set on each read, before the key is looked at, so only a console_toggle_key
    // key can change it.
    boot.console_toggle_key = 167;
    if (const char* v = data::GetParam(node, "console_toggle_key")) boot.console_toggle_key = input_code_of_name(v);
    if (const char* v = data::GetParam(node, "force_variant")) boot.forced_variant = v;
    // Sets the program size at once. It also makes read_variant skip the resolution list.
    if (const char* v = data::GetParam(node, "force_resolution")) {
        boot.forced_resolution = true;
        read_size(v, boot.forced_width, boot.forced_height);
        prog->width = boot.forced_width;
        prog->height = boot.forced_height;
    }
    if (const char* v = data::GetParam(node, "force_windowed")) prog->windowed = boolean_of(v) ? 1 : 0;
    if (const char* v = data::GetParam(node, "pak_folder")) {
        boot.pak_folder = v;
        // Makes sure the folder ends in a slash: "paks" becomes "paks/", and an empty value
        // becomes "/".
        if (boot.pak_folder.empty() || boot.pak_folder.back() != '/') boot.pak_folder += '/';
    }
}

// Run only in developer mode. Each variant can raise one popup for the id METRO and one for each
// of the three keys it holds.
void report_deprecated(const DatamanArray* variants) {
    for (int32_t i = 0; i < data::GetItemCount(variants); ++i) {
        const DatamanNode* node = data::GetItem(variants, i);
        if (node->id != nullptr && std::strcmp(node->id, "METRO") == 0)
            ShowPopup(MV_LEVEL_WARNING, "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
        for (const char* key : {"program_library", "music_format", "sound_fx_format"}) {
            if (data::GetParam(node, key) == nullptr) continue;
            char text[128];
            std::snprintf(text, sizeof text, "Deprecated parm '%s' in prog.xml. Remove it.", key);
            ShowPopup(MV_LEVEL_WARNING, text);
        }
    }
}

int32_t platform_number(const std::string& id) {
    // Matched as prefixes in this order, so WINDOWS_RT and WINDOWS_PHONE must stay before WINDOWS
    // or they would come out as 1. "ANDROID/LARGE" gives 5. Matching is case-sensitive, so
    // "windows" gives 0.
    static constexpr std::pair<const char*, int32_t> kPrefixes[] = {
        {"WINDOWS_RT", 11}, {"WINDOWS_PHONE", 12}, {"WINDOWS", 1}, {"MAC", 2},     {"IOS", 3},
        {"BADA", 4},        {"ANDROID", 5},        {"QT", 6},      {"WEBOS", 7},   {"QNX", 8},
        {"PS_VITA", 9},     {"LINUX", 10},         {"FLASH", 13},  {"TIZEN", 14}};
    for (const auto& [prefix, number] : kPrefixes)
        if (id.rfind(prefix, 0) == 0) return number;
    return 0;
}

struct SoundFormats {
    const char* music;
    const char* effects;
};

SoundFormats standard_formats(int32_t platform) {
    // The numbers are those of platform_number. 4, 7, 8, 11, 12 and 14 fall to the default pair.
    switch (platform) {
        case 0: return {"UNKNOWN", "UNKNOWN"};
        case 1: case 2: return {"OGG_44100", "OGG_44100"};
        case 3: return {"MP3_44100", "WAV_22050"};
        case 5: case 6: return {"MP3_44100", "WAV_22050_MONO"};
        case 9: case 10: return {"OGG_44100", "WAV_22050_MONO"};
        case 13: return {"MP3_44100", "MP3_44100"};
        default: return {"MP3_22050_STEREO", "WAV_22050_MONO"};
    }
}

// The package of one sound kind: the platform's standard, or the deprecated key's
// value with its popup.
std::string sound_package(const DatamanNode* variant, const char* key, const char* prefix, const char* standard,
                          const char* kind_name) {
    // With no key the standard is used: "data-music-" and "OGG_44100" give "data-music-OGG_44100".
    // When the key is present it always raises a popup, and its value is used even when it equals
    // the standard.
    const char* value = data::GetParam(variant, key);
    if (value == nullptr) return std::string(prefix) + standard;
    char text[1024];
    if (std::strcmp(value, standard) == 0) {
        std::snprintf(text, sizeof text,
                      "prog.xml:%s defines deprecated '%s' parameter '%s'. Just remove it.\n\nThis platform "
                      "always uses %s format '%s'.\n\nSee MIRVO/docs/audio-formats-per-platform.txt for more info.",
                      variant->id, key, value, kind_name, standard);
    } else {
        std::snprintf(text, sizeof text,
                      "prog.xml:%s defines deprecated '%s' parameter '%s' but the value differs from platform "
                      "standard ('%s'). To fix the issue:\n1) Remove '%s' from prog.xml for this variant, and\n2) "
                      "Add %s%s to addon_packages.\n\nSee MIRVO/docs/audio-formats-per-platform.txt for more info.",
                      variant->id, key, value, standard, key, prefix, value);
    }
    ShowPopup(MV_LEVEL_WARNING, text);
    std::string format = value;
    // A leading "@open:" is dropped, so "@open:MP3_44100" gives "data-music-MP3_44100".
    if (format.rfind("@open:", 0) == 0) format = format.substr(6);
    return prefix + format;
}

void read_variant(const DatamanNode* variant) {
    CoreState& state = core();
    BootSettings& boot = state.boot;
    ProgramInterface* prog = program();
    if (const char* v = data::GetParam(variant, "name")) copy_field(prog->title, sizeof prog->title, v);
    if (const char* v = data::GetParam(variant, "developer"))
        copy_field(prog->developer_name, sizeof prog->developer_name, v);
    if (const char* v = data::GetParam(variant, "version")) copy_field(prog->version, sizeof prog->version, v);
    // The renderer library is loaded as soon as the key is read, before the rest of the variant.
    if (const char* v = data::GetParam(variant, "renderer_implementation")) {
        boot.renderer_library = library_name(v);
        platform::load_renderer_library();
    }
    // The whole value, commas and all, becomes one name in the first slot.
    if (const char* v = data::GetParam(variant, "input_implementations")) boot.input_libraries[0] = library_name(v);
    if (data::GetParam(variant, "input_implementation") != nullptr)
        Popup(MV_LEVEL_WARNING,
              "In prog.xml parameter input_implementation is not in use: use input_implementations instead "
              "(note the s).");
    if (const char* v = data::GetParam(variant, "reference_resolution"))
        read_size(v, prog->reference_width, prog->reference_height);
    if (const char* v = data::GetParam(variant, "locale")) set_locale(v);
    // A forced resolution leaves the list unset. Otherwise a variant with no list gets "*".
    if (!boot.forced_resolution) {
        const char* v = data::GetParam(variant, "resolutions");
        boot.resolution_list = v != nullptr ? v : "*";
        boot.has_resolution_list = true;
    }
    // A forced variant always means a window, over force_windowed.
    if (!boot.forced_variant.empty()) prog->windowed = 1;
    Print("Supported resolutions: '%s'.", boot.has_resolution_list ? boot.resolution_list.c_str() : "");
    if (const char* v = data::GetParam(variant, "features")) {
        state.variant_features = v;
        state.has_variant_features = true;
    }

    // The formats follow the forced variant when there is one, else the variant's own id.
    // "IOS/LARGE" gives 3, and so MP3_44100 music and WAV_22050 effects.
    int32_t platform = platform_number(boot.forced_variant.empty() ? variant->id : boot.forced_variant);
    SoundFormats formats = standard_formats(platform);
    boot_state().package_lists[3] = sound_package(variant, "music_format", "data-music-", formats.music, "music");
    boot_state().package_lists[2] =
        sound_package(variant, "sound_fx_format", "data-sfx-", formats.effects, "sound effect");

    if (const char* v = data::GetParam(variant, "addon_packages")) boot_state().package_lists[1] = v;
    // An empty name asks for no sound library at all.
    if (const char* v = data::GetParam(variant, "sound_implementation"))
        boot.sound_library = *v != '\0' ? library_name(v) : std::string();
    if (const char* v = data::GetParam(variant, "manifest")) load_manifests(v);
}

}  // namespace

// The defaults are set before prog is checked, so they hold even when false comes back.
bool read_boot_configuration() {
    // Nothing the configuration files report may go unsaid, though the log is not open.
    data::StartupReports startup_reports;
    CoreState& state = core();
    const host::PlatformIdentity identity = host::current().platform_identity();
    state.boot.renderer_library = identity.default_renderer;
    state.boot.sound_library = identity.default_sound;
    state.boot.byte_order = 1234;
    // Clears the manifests, package lists and nodes of any earlier read.
    boot_state() = BootConfigState{};
    ProgramInterface* prog = program();
    if (prog == nullptr) return false;

    if (!can_open("res://prog.xml")) {
        ShowPopup(MV_LEVEL_ERROR, "Cannot find prog.xml. It should be located in res://.");
        return false;
    }
    // A fault found here is reported, but the file is still read.
    const bool prog_xml_broken = report_xml_problem("res://prog.xml");
    const DatamanFile* prog_xml = data::GetDatamanFile("res://prog.xml");
    if (!prog_xml->loaded) {
        report_start_problem(MV_LEVEL_ERROR, "prog.xml cannot be read: every setting keeps its default.");
        return false;
    }

    const platform::PlatformInformation& info = platform::platform_information();
    std::string platform = platform_name(info.platform_id);
    // The first key joins platform and size class, as in "ANDROID/MEDIUM". If no variant has that
    // id, the bare platform name is tried next.
    std::string first_key = platform + "/" + size_class_name(info.size_class);

    const DatamanArray* parameters = data::FindArray(prog_xml, "PARAMETERS");
    if (const DatamanNode* application = data::FindNode(parameters, "APPLICATION")) {
        boot_state().application = application;
        read_application(application);
    }
    // The developer node is read after the application, so its features are added to those of the
    // application.
    const DatamanNode* developer = developer_node(prog_xml);
    if (developer != nullptr) read_developer(developer);

    const DatamanArray* variants = data::FindArray(prog_xml, "VARIANTS");
    if (state.boot.developer_mode) report_deprecated(variants);

    // A forced variant replaces both keys, so its id is the only one looked up.
    if (!state.boot.forced_variant.empty()) first_key = platform = state.boot.forced_variant;
    const DatamanNode* variant = data::FindNode(variants, first_key.c_str());
    if (variant == nullptr) variant = data::FindNode(variants, platform.c_str());
    if (variant == nullptr) {
        Popup(MV_LEVEL_ERROR,
              "No build variant found for current platform id '%s'.\n\nUse force_variant to use another "
              "platform for development purposes.",
              platform.c_str());
        // The popup shows in developer mode only; the reason for ending is said anyway,
        // with what the file holds and how to fix it.
        const std::string keys = first_key == platform ? "'" + platform + "'"
                                                       : "'" + first_key + "' or '" + platform + "'";
        std::string ids;
        for (int32_t i = 0; i < data::GetItemCount(variants); ++i) {
            const DatamanNode* node = data::GetItem(variants, i);
            // Builds a list such as "A", "B" of every variant id. A node without an id shows as
            // "".
            ids += std::string(ids.empty() ? "\"" : ", \"") + (node->id != nullptr ? node->id : "") + "\"";
        }
        const std::string fix =
            prog_xml_broken ? " as far as the reader got past the XML fault said above: fix that fault first."
                            : "; ids are case-sensitive: add <node id=\"" + platform +
                                  "\" renderer_implementation=\"ri_soft\" ... />.";
        report_start_problem(MV_LEVEL_ERROR,
                             "prog.xml has no build variant " + keys + " (array VARIANTS): the game cannot start. " +
                                 fs::host_path("res://prog.xml") + " holds the variant ids " +
                                 (ids.empty() ? std::string("none") : ids) + fix);
        // The process ends here with -1.
        host::current().exit_process(-1);
    }
    state.boot.variant_name = variant->id;
    boot_state().variant = variant;
    read_variant(variant);

    // Developer packages count only in developer mode, and are read after the variant.
    if (state.boot.developer_mode && developer != nullptr)
        if (const char* v = data::GetParam(developer, "developer_packages")) boot_state().package_lists[4] = v;
    return true;
}

std::optional<int32_t> frame_ms_of_fps_limit(double fps) {
    // The divisor is fps + 2: 60 gives 1000 / 62, which truncates to 16 ms, and 0 gives 500 ms.
    // NaN fails the test and gives no frame time.
    if (!(fps + 2 > 0)) return std::nullopt;
    // A limit just above -2 asks for more than an int32 holds: the longest frame
    // time an int32 holds stands in.
    double frame_ms = 1000.0 / (fps + 2);
    if (frame_ms >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    // The cast truncates toward zero, so a very large limit gives 0 ms.
    return static_cast<int32_t>(frame_ms);
}

const DatamanNode* find_manifest_entry(const char* name) {
    if (name == nullptr) return nullptr;
    const auto& manifests = boot_state().manifests;
    auto find = [&](const std::string& id) -> const DatamanNode* {
        for (const DatamanArray* array : manifests)
            if (const DatamanNode* node = data::FindNode(array, id.c_str())) return node;
        return nullptr;
    };
    // The exact name is tried first. Only a name whose last part has no dot is then tried with
    // each extension in order: "gfx/hero" tries "gfx/hero.png", then ".jpg", ".tga" and ".bms",
    // while a missing "gfx/hero.png" gives null.
    if (const DatamanNode* node = find(name)) return node;
    std::string base = name;
    size_t slash = base.rfind('/');
    if (base.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos) return nullptr;
    for (const char* extension : {".png", ".jpg", ".tga", ".bms"})
        if (const DatamanNode* node = find(base + extension)) return node;
    return nullptr;
}

// The variant's value wins. The application's value is used only when the variant has none.
const char* GetProductValue(const char* key) {
    if (const char* value = data::GetParam(boot_state().variant, key)) return value;
    return data::GetParam(boot_state().application, key);
}

}  // namespace mirvo::runtime
