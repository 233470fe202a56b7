// The boot configuration: a table of prog.xml files against the settings they give,
// the package lists and their conditions, the variant choice and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <fstream>
#include <functional>

#include "core_harness.h"
#include "fs/search_paths.h"
#include "data/dataman.h"
#include "runtime/boot_config.h"

namespace mirvo::test {
namespace {

// Builds a prog.xml text. The attribute strings and the variants text go in verbatim, and an empty
// application or developer argument leaves that node out entirely.
std::string prog_xml(const std::string& application, const std::string& developer,
                     const std::string& variants) {
    std::string xml = "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n";
    if (!application.empty()) xml += "  <node id=\"APPLICATION\" " + application + "/>\n";
    if (!developer.empty()) xml += "  <node id=\"DEVELOPER\" " + developer + "/>\n";
    xml += "</array>\n<array id=\"VARIANTS\">\n" + variants + "</array>\n</prog>\n";
    return xml;
}

// The tests treat LINUX/LARGE as the variant chosen on this platform; "platform name alone" shows
// that a plain LINUX node also matches.
std::string linux_variant(const std::string& keys = "") {
    return "  <node id=\"LINUX/LARGE\" " + keys + "/>\n";
}

// What a run leaves behind: the settings as init sees them.
struct Settings {
    // A copy of the core's boot settings taken inside init, so it survives after the harness has
    // finished.
    runtime::BootSettings boot;
    int32_t frame_ms = 0;
    std::string title;
    bool developer_mode = false;
    std::string features;
    // The search path list as it stands when init runs, in search order.
    std::vector<std::string> search_paths;
    int32_t width = 0, height = 0;
    bool windowed = false;
};

Settings run_with(CoreHarness& harness, const std::string& xml) {
    Settings settings;
    harness.prog_xml = xml;
    harness.frames = 1;
    harness.on_init = [&] {
        settings.boot = runtime::core().boot;
        ProgramInterface* prog = harness.program();
        settings.frame_ms = prog->frame_ms;
        settings.title = prog->title;
        settings.developer_mode = prog->developer_mode;
        settings.features = runtime::core().features;
        settings.search_paths = fs::search_paths();
        settings.width = prog->width;
        settings.height = prog->height;
        settings.windowed = prog->windowed;
        return true;
    };
    EXPECT_EQ(harness.run(), 0);
    return settings;
}

// check receives what run_with captured and runs its own expectations on it.
struct ConfigCase {
    const char* name;
    std::string xml;
    std::function<void(const Settings&)> check;
};

// The expected values fit 1000 / (fps + 2), truncated. For example, 60 gives 1000/62 = 16, 0 gives
// 500, -1.5 gives 1000/0.5 = 2000, and -1.9999999999 would give 1e13, so it is clamped. -2 or less
// and NaN give no frame time at all.
TEST(BootConfiguration, FpsLimitGivesAFrameTimeThatFitsItsField) {
    struct FpsCase {
        double fps;
        std::optional<int32_t> frame_ms;
    };
    const FpsCase cases[] = {
        {60, 16},
        {0, 500},
        {-1.5, 2000},
        {-1.9999999999, INT32_MAX},  // 1000 / 1e-10 would overflow an int32
        {-2, std::nullopt},
        {-50, std::nullopt},
        {std::nan(""), std::nullopt},
        {1e9, 0},
    };
    // The double is streamed into the failure message so a failing case shows which fps it was.
    for (const FpsCase& c : cases) EXPECT_EQ(runtime::frame_ms_of_fps_limit(c.fps), c.frame_ms) << c.fps;
}

// One table of whole prog.xml files. Each case gets a fresh harness, so no setting carries over
// from the previous case.
TEST(BootConfiguration, FilesGiveTheirSettings) {
    const ConfigCase cases[] = {
        {"no developer node: defaults", prog_xml("", "", linux_variant()),
         [](const Settings& s) {
             // No developer node at all leaves every switch off and the default libraries and
             // toggle key in place.
             EXPECT_FALSE(s.boot.developer_mode);
             EXPECT_FALSE(s.boot.console);
             EXPECT_FALSE(s.boot.logging);
             EXPECT_EQ(s.boot.sound_library, "si_ramp.dll");
             EXPECT_EQ(s.boot.renderer_library, "ri_d3d8.dll");
             EXPECT_EQ(s.boot.console_toggle_key, 167);
         }},
        {"booleans", prog_xml("", "developer_mode=\"true\" console=\"1\" logging=\"yes\"", linux_variant()),
         [](const Settings& s) {
             // "true" and "1" both count as on. Developer mode also switches the sound library to
             // si_bass.dll and adds DEVELOPER_MODE to the feature list.
             EXPECT_TRUE(s.boot.developer_mode);
             EXPECT_TRUE(s.developer_mode) << "written into the program record";
             EXPECT_TRUE(s.boot.console);
             EXPECT_FALSE(s.boot.logging) << "\"yes\" is off";
             EXPECT_EQ(s.boot.sound_library, "si_bass.dll");
             EXPECT_EQ(s.features, "DEVELOPER_MODE");
         }},
        {"developer features follow the application's",
         prog_xml("features=\"HD\"", "developer_mode=\"1\" features=\"X,Y\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.features, "HD,DEVELOPER_MODE,X,Y"); }},
        {"verbose WARNINGS", prog_xml("", "logging_verbose_level=\"WARNINGS\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.logging_verbose_level, 1); }},
        {"verbose LEVEL_ERROR", prog_xml("", "logging_verbose_level=\"LEVEL_ERROR\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.logging_verbose_level, 2); }},
        {"verbose debug", prog_xml("", "logging_verbose_level=\"debug\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.logging_verbose_level, 0); }},
        {"verbose names are tried in list order, not text order",
         prog_xml("", "logging_verbose_level=\"ERROR_INFO\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.logging_verbose_level, 0); }},
        {"verbose SYSTEM_WARNING is WARNING",
         prog_xml("", "logging_verbose_level=\"SYSTEM_WARNING\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.logging_verbose_level, 1); }},
        {"fps_limit 60", prog_xml("fps_limit=\"60\"", "", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.frame_ms, 16); }},
        {"fps_limit 0", prog_xml("fps_limit=\"0\"", "", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.frame_ms, 500); }},
        {"fps_limit -2 leaves the frame time", prog_xml("fps_limit=\"-2\"", "", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.frame_ms, 8); }},
        {".dll appended unless present",
         prog_xml("", "", linux_variant("renderer_implementation=\"ri_d3d8\" sound_implementation=\"si_x.dll\"")),
         [](const Settings& s) {
             // The suffix is added only when missing, so si_x.dll is not doubled.
             EXPECT_EQ(s.boot.renderer_library, "ri_d3d8.dll");
             EXPECT_EQ(s.boot.sound_library, "si_x.dll");
         }},
        {"an empty sound_implementation names no library",
         prog_xml("", "", linux_variant("sound_implementation=\"\"")),
         [](const Settings& s) { EXPECT_EQ(s.boot.sound_library, ""); }},
        {"identity from the application, then the variant",
         prog_xml("name=\"Base Name\" version=\"2.0\"", "", linux_variant("name=\"Variant Name\"")),
         [](const Settings& s) { EXPECT_EQ(s.title, "Variant Name"); }},
        {"over-long values are cut to their field",
         prog_xml("name=\"" + std::string(300, 'T') + "\"", "", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.title, std::string(127, 'T')); }},
        {"toggle key by name", prog_xml("", "console_toggle_key=\"F\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.console_toggle_key, 'F'); }},
        {"toggle key unknown", prog_xml("", "console_toggle_key=\"NOPE\"", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.console_toggle_key, 0); }},
        {"forced resolution and windowed",
         prog_xml("", "force_resolution=\"800x600\" force_windowed=\"0\"", linux_variant("resolutions=\"*\"")),
         [](const Settings& s) {
             // The forced size and windowed flag reach the program record even though the variant
             // lists "*".
             EXPECT_EQ(s.width, 800);
             EXPECT_EQ(s.height, 600);
             EXPECT_FALSE(s.windowed);
             EXPECT_FALSE(s.boot.has_resolution_list) << "a forced resolution ignores the list";
         }},
        {"resolutions default to *", prog_xml("", "", linux_variant()),
         [](const Settings& s) { EXPECT_EQ(s.boot.resolution_list, "*"); }},
        {"Linux sound packages",
         prog_xml("", "", linux_variant()),
         [](const Settings& s) {
             EXPECT_EQ(s.search_paths,
                       (std::vector<std::string>{"user://", "res://", "res://data-music-OGG_44100/",
                                                 "res://data-sfx-WAV_22050_MONO/"}));
         }},
        {"forced ANDROID variant",
         prog_xml("", "force_variant=\"ANDROID\"",
                  linux_variant() + "  <node id=\"ANDROID\" name=\"On Android\"/>\n"),
         [](const Settings& s) {
             // The forced variant supplies the name, makes the run windowed and switches music
             // from OGG to MP3, while the sound-effect package stays the same.
             EXPECT_EQ(s.boot.variant_name, "ANDROID");
             EXPECT_EQ(s.title, "On Android");
             EXPECT_TRUE(s.windowed) << "a forced variant runs windowed";
             EXPECT_EQ(s.search_paths,
                       (std::vector<std::string>{"user://", "res://", "res://data-music-MP3_44100/",
                                                 "res://data-sfx-WAV_22050_MONO/"}));
         }},
        {"platform name alone when no size-class variant",
         prog_xml("", "", "  <node id=\"LINUX\" name=\"Plain\"/>\n"),
         [](const Settings& s) { EXPECT_EQ(s.boot.variant_name, "LINUX"); }},
    };
    // SCOPED_TRACE tags every failure inside check with the case name.
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHarness harness;
        c.check(run_with(harness, c.xml));
    }
}

// developer.xml in res replaces the DEVELOPER node outright: only its logging is set. console and
// developer_mode from prog.xml are not merged in, so both end up off.
TEST(BootConfiguration, DeveloperXmlReplacesTheDeveloperNodeWhole) {
    CoreHarness harness;
    std::ofstream(harness.folder / "res" / "developer.xml")
        << "<?xml version=\"1.0\"?>\n<dev>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" logging=\"1\"/>\n"
           "</array>\n</dev>\n";
    Settings s = run_with(harness, prog_xml("", "console=\"1\" developer_mode=\"1\"", linux_variant()));
    EXPECT_TRUE(s.boot.logging);
    EXPECT_FALSE(s.boot.console) << "no merging with prog.xml's node";
    EXPECT_FALSE(s.boot.developer_mode);
}

// A missing file shows one box but does not stop the run: a frame is still drawn with the default
// renderer.
TEST(BootConfiguration, MissingFileKeepsTheDefaultsAndStartUpGoesOn) {
    CoreHarness harness;
    harness.write_prog_xml = false;
    harness.frames = 1;
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.frames_rendered, 1);
    ASSERT_FALSE(harness.host.boxes().empty());
    EXPECT_EQ(harness.host.boxes()[0].text, "Cannot find prog.xml. It should be located in res://.");
    EXPECT_EQ(runtime::core().boot.renderer_library, "ri_d3d8.dll");
}

// Unparsable text is not reported as missing here; the run still draws a frame with the defaults.
TEST(BootConfiguration, UnparsableFileKeepsTheDefaults) {
    CoreHarness harness;
    harness.frames = 1;
    harness.prog_xml = "this is not XML at all";
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.frames_rendered, 1);
    EXPECT_FALSE(runtime::core().boot.console);
}

struct NoVariantCase {
    const char* name;
    std::string xml;
};

// A file with no node for the running platform ends the run with -1 before any frame. The
// developer-mode run adds a box naming the platform id, checked as the last box shown.
TEST(BootConfiguration, NoVariantForThePlatformEndsWithMinusOne) {
    const NoVariantCase cases[] = {
        {"empty file", " "},
        {"other platforms only", prog_xml("", "developer_mode=\"1\"", "  <node id=\"WINDOWS\"/>\n")},
    };
    for (const NoVariantCase& c : cases) {
        CoreHarness harness;
        harness.prog_xml = c.xml;
        EXPECT_EQ(harness.run(), -1) << c.name;
        EXPECT_EQ(harness.frames_rendered, 0) << c.name;
    }
    CoreHarness developer;
    developer.prog_xml = prog_xml("", "developer_mode=\"1\"", "  <node id=\"WINDOWS\"/>\n");
    EXPECT_EQ(developer.run(), -1);
    ASSERT_FALSE(developer.host.boxes().empty());
    EXPECT_EQ(developer.host.boxes().back().text,
              "No build variant found for current platform id 'LINUX'.\n\nUse force_variant to use another "
              "platform for development purposes.");
}

// One variant carries two deprecated keys and a METRO node is added. The test only checks that
// each message appears among the boxes, not their order.
TEST(BootConfiguration, DeprecatedKeysRaiseTheirPopupsInDeveloperMode) {
    CoreHarness harness;
    Settings s = run_with(
        harness, prog_xml("", "developer_mode=\"1\"",
                          linux_variant("music_format=\"OGG_44100\" input_implementation=\"x\"") +
                              "  <node id=\"METRO\"/>\n"));
    std::vector<std::string> texts;
    for (const auto& box : harness.host.boxes()) texts.push_back(box.text);
    auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has("Deprecated parm 'music_format' in prog.xml. Remove it."));
    EXPECT_TRUE(has("Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT."));
    EXPECT_TRUE(has("In prog.xml parameter input_implementation is not in use: use input_implementations "
                    "instead (note the s)."));
    EXPECT_TRUE(has("prog.xml:LINUX/LARGE defines deprecated 'music_format' parameter 'OGG_44100'. Just remove "
                    "it.\n\nThis platform always uses music format 'OGG_44100'.\n\nSee "
                    "MIRVO/docs/audio-formats-per-platform.txt for more info."));
}

struct ConditionCase {
    const char* condition;
    int32_t width, height;
    bool holds;
};

// The cases show that both dimensions are compared (1280x720 fails >=1024x768 on its height) and
// "*" matches any width. "=" or no operator means equality, and "resolution" also accepts the
// swapped size. "open" always holds and an unknown word never does.
TEST(PackageLists, Conditions) {
    const ConditionCase cases[] = {
        {"res==*x600", 800, 600, true},   {"res==*x600", 1024, 600, true}, {"res==*x600", 800, 601, false},
        {"res>=1024x768", 1280, 720, false}, {"res>=1024x768", 1280, 800, true}, {"res<=800x600", 640, 480, true},
        {"res=640x480", 640, 480, true},  {"res640x480", 640, 480, true},  {"res>800x600", 1024, 768, true},
        {"resolution=600x800", 800, 600, true}, {"resolution800x600", 800, 600, true},
        {"resolution=600x800", 800, 601, false}, {"open", 1, 1, true},  {"unknown", 1, 1, false},
    };
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    std::vector<bool> results;
    // Conditions are evaluated inside init, while the core runs in developer mode, so reports
    // about them appear as boxes.
    harness.on_init = [&] {
        for (const ConditionCase& c : cases)
            results.push_back(runtime::package_condition_holds(c.condition, c.width, c.height));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].holds) << cases[i].condition;
    // The single expected box comes from "res>800x600", which is reported yet still holds for
    // 1024x768.
    EXPECT_EQ(harness.host.boxes().size(), 1u) << "the lone '>' is reported";
}

// On 1280x720 with feature HD, b1 and d1 pass their conditions and a1 has none, while c1 and x do
// not appear. The kept entries are searched in reverse list order after the variant's addon
// package.
TEST(PackageLists, TheExampleListOnA1280x720Program) {
    CoreHarness harness;
    harness.configure = [](ProgramInterface& record) {
        record.width = 1280;
        record.height = 720;
    };
    Settings s = run_with(harness, prog_xml("packages=\"a1,@feature=HD:b1,@res>=1024x768:c1,x,@open:d1\" "
                                            "features=\"HD\"",
                                            "", linux_variant("addon_packages=\"addon\"")));
    EXPECT_EQ(s.search_paths,
              (std::vector<std::string>{"user://", "res://", "res://data-music-OGG_44100/",
                                        "res://data-sfx-WAV_22050_MONO/", "res://addon/", "res://d1/",
                                        "res://b1/", "res://a1/"}));
}

// Runs once with developer mode off and once on; developer_packages may only end the search list
// when it is on.
TEST(PackageLists, DeveloperPackagesGoLastAndOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        CoreHarness harness;
        std::string flag = developer ? "1" : "0";
        Settings s = run_with(harness, prog_xml("", "developer_mode=\"" + flag + "\" developer_packages=\"devpak\"",
                                                linux_variant()));
        bool last = !s.search_paths.empty() && s.search_paths.back() == "res://devpak/";
        EXPECT_EQ(last, developer);
    }
}

// m2 comes from the variant and is searched before m1, so ui/b.png reports width 2. A name without
// an extension finds its .png or .jpg entry, and names with no entry give "-".
TEST(Manifests, LaterManifestsFirstAndImageExtensionsTried) {
    CoreHarness harness;
    std::ofstream(harness.folder / "res" / "m1.xml")
        << "<?xml version=\"1.0\"?>\n<m>\n<array id=\"M\">\n<node id=\"ui/a.png\" w=\"1\"/>\n"
           "<node id=\"ui/b.png\" w=\"1\"/>\n</array>\n</m>\n";
    std::ofstream(harness.folder / "res" / "m2.xml")
        << "<?xml version=\"1.0\"?>\n<m>\n<array id=\"M\">\n<node id=\"ui/b.png\" w=\"2\"/>\n"
           "<node id=\"ui/c.jpg\" w=\"2\"/>\n</array>\n</m>\n";
    harness.prog_xml = prog_xml("manifest=\"m1.xml\"", "", linux_variant("manifest=\"m2.xml\""));
    harness.frames = 1;
    std::vector<std::string> widths;
    harness.on_init = [&] {
        for (const char* name : {"ui/a.png", "ui/b.png", "ui/c", "ui/a", "ui.d/e", "nothing"}) {
            const data::DatamanNode* node = runtime::find_manifest_entry(name);
            widths.push_back(node != nullptr ? data::GetParam(node, "w") : "-");
        }
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(widths, (std::vector<std::string>{"1", "2", "2", "1", "-", "-"}));
}

struct NameCase {
    const char* name;
    int32_t code;
};

// A single-letter name is case-insensitive ("a" gives 'A'), but longer names are not ("return"
// gives 0). Gamepad index 4, a missing underscore, an empty name and punctuation all give 0.
TEST(InputNames, NamesGiveTheirCodes) {
    const NameCase cases[] = {
        {"RETURN", 13},          {"BACKSPACE", 8},  {"a", 'A'},   {"Z", 'Z'},  {"7", '7'},
        {"MOUSE_BUTTON_LEFT", 510}, {"MOUSE_BUTTON_7", 517}, {"ACCELEROMETER_Z", 1612},
        {"MENU", 300},           {"GAMEPAD_0_BUTTON_A", 826}, {"GAMEPAD_3_DPAD_UP", 800 + 192 + 10},
        {"GAMEPAD_4_BUTTON_A", 0}, {"GAMEPAD_1BUTTON_A", 0}, {"return", 0}, {"", 0}, {"!", 0},
    };
    for (const NameCase& c : cases) EXPECT_EQ(runtime::input_code_of_name(c.name), c.code) << c.name;
}

// A key set on the variant wins over the application's, a key set only on the application is still
// found, and an unknown key returns null.
TEST(ProductValue, VariantFirstThenApplication) {
    CoreHarness harness;
    harness.prog_xml = prog_xml("store=\"base\" only_app=\"yes\"", "", linux_variant("store=\"linux\""));
    harness.frames = 1;
    std::vector<std::string> values;
    harness.on_init = [&] {
        for (const char* key : {"store", "only_app", "missing"}) {
            const char* v = runtime::GetProductValue(key);
            values.push_back(v != nullptr ? v : "null");
        }
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"linux", "yes", "null"}));
}

TEST(Locale, AutoTakesTheLanguageNamedOnTheCommandLine) {
    CoreHarness harness;
    harness.prog_xml = prog_xml("locale=\"auto\"", "", linux_variant());
    harness.frames = 1;
    std::string locale;
    harness.on_init = [&] {
        locale = harness.program()->locale != nullptr ? harness.program()->locale : "null";
        return true;
    };
    // Japanese is named first on the command line, yet "de" is expected, so the choice follows the
    // core's language list rather than the command-line order.
    ASSERT_EQ(harness.run("--lang Japanese German"), 0);
    EXPECT_EQ(locale, "de") << "the earlier name of the list wins";
}

}  // namespace
}  // namespace mirvo::test
