// Resolution selection and autoscaling: the resolution list, the choice of a size
// for a desktop, the typical screens of forced variants, the settled program size
// and orientation, the autoscale factors and offsets and their inverse.
#include "runtime/resolution.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "core_harness.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "scripted_renderer.h"

namespace mirvo::test {
namespace {

using runtime::ResolutionEntry;

// Joins a piece end to end the given number of times; a count of 0 or less gives "".
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(ResolutionList, EntriesAreReadLikeTheCLibraryUpTo32) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::tuple<int32_t, int32_t, bool>> entries;  // width, height, native
    };
    // Thirty-two 1x1 entries: the most the parser returns, however long the list.
    const std::vector<std::tuple<int32_t, int32_t, bool>> thirty_two(32, {1, 1, false});
    // 127 repeats of "1x1," make 508 characters. Adding "1x1" gives 511, which is still read;
    // adding "1x11" gives 512, which is read as an empty list.
    const Case cases[] = {
        {"two sizes", "800x600,1024x768", {{800, 600, false}, {1024, 768, false}}},
        {"native first", "*,640x480", {{0, 0, true}, {640, 480, false}}},
        {"anything after a star", "*x123", {{0, 0, true}}},
        {"trailing separator ends the list", "800x600,", {{800, 600, false}}},
        {"empty entry in front", ",800x600", {{0, 0, false}, {800, 600, false}}},
        {"white space before numbers", " 800x 600", {{800, 600, false}}},
        {"capital X separates nothing", "800X600", {{800, 0, false}}},
        {"no height", "800", {{800, 0, false}}},
        {"unreadable width", "abcx600", {{0, 600, false}}},
        {"sign kept", "-800x600", {{-800, 600, false}}},
        {"empty list", "", {}},
        {"only 32 looked at", repeated("1x1,", 40), thirty_two},
        {"511 characters still read", repeated("1x1,", 127) + "1x1", thirty_two},
        {"512 characters read as empty", repeated("1x1,", 127) + "1x11", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<int32_t, int32_t, bool>> got;
        // Each entry is reduced to width, height and native, so the comparison covers only these
        // three fields.
        for (const ResolutionEntry& entry : runtime::resolution_list_entries(c.list))
            got.emplace_back(entry.width, entry.height, entry.native);
        EXPECT_EQ(got, c.entries) << c.name;
    }
}

TEST(ResolutionList, TypicalScreensOfForcedVariants) {
    struct Case {
        const char* id;
        int32_t width, height;
    };
    const Case cases[] = {
        {"WINDOWS", 1280, 720},
        {"WINDOWS_RT", 1280, 720},
        {"WINDOWS_PHONE", 800, 480},
        {"MAC", 1280, 720},
        {"LINUX/LARGE", 1280, 720},
        {"TIZEN", 1280, 720},
        {"IOS", 1024, 768},
        {"IOS/SMALL", 960, 640},
        {"IOS/SMALLER", 1024, 768},
        {"WEBOS/SMALL", 480, 320},
        {"WEBOS/MEDIUM", 1024, 768},
        {"BADA", 800, 480},
        {"ANDROID/SMALL", 854, 480},
        {"QT", 640, 360},
        {"QNX", 1024, 600},
        {"PS_VITA", 960, 544},
        {"FLASH", 550, 400},
        {"XBOX", 800, 600},
        {"", 800, 600},
    };
    for (const Case& c : cases) {
        int32_t width = 0, height = 0;
        // Every id not in the table, including "", falls back to 800x600.
        runtime::typical_fallback_resolution(c.id, width, height);
        EXPECT_EQ(width, c.width) << c.id;
        EXPECT_EQ(height, c.height) << c.id;
    }
}

// The log lines written since `from` entries.
std::vector<std::string> lines_since(size_t from) {
    std::vector<std::string> lines;
    // from is an index into the current history. Lines before it are skipped.
    std::vector<runtime::LogEntry> history = runtime::log_history();
    for (size_t i = from; i < history.size(); ++i) lines.push_back(history[i].text);
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ResolutionSelection, ChoosesForTheDesktopTheListAndTheWindowMode) {
    struct Case {
        const char* name;
        int32_t screen_width, screen_height;
        const char* list;  // null: a forced resolution, no list
        bool windowed;
        const char* forced_variant;
        int32_t native_width, native_height;
        std::function<bool(int32_t, int32_t)> supports;  // the renderer, asked in full screen
        bool result;
        int32_t width, height;  // requested afterwards; 111x222 is "left as it was"
        const char* line;       // logged by the choice (empty: nothing logged at all)
    };
    // all and none stand for a renderer that supports every full-screen size or none of them.
    auto all = [](int32_t, int32_t) { return true; };
    auto none = [](int32_t, int32_t) { return false; };
    // The 0.03 case works like this. 1280/768 gives 1.667 and 1280/780 gives 1.641, against a
    // desktop of 1.60. Their distances, 0.067 and 0.041, differ by 0.026, which is under 0.03, so
    // the earlier entry stays. A window needs 50 pixels of width and 70 of height free: 1024 - 50
    // = 974 and 768 - 70 = 698.
    const Case cases[] = {
        {"closest aspect wins", 1920, 1080, "800x600,1024x768,1280x720", false, "", 0, 0, all, true,
         1280, 720, "Closest supported aspect ratio is 1280x720 (aspect 1.78 vs desktop 1.78)"},
        {"aspects within 0.03 keep the earlier", 1920, 1200, "1280x768,1280x780", false, "", 0, 0,
         all, true, 1280, 768,
         "Closest supported aspect ratio is 1280x768 (aspect 1.67 vs desktop 1.60)"},
        {"windowed needs room for the frame", 1024, 768, "1024x768,800x600", true, "", 0, 0, none,
         true, 800, 600, "Closest supported aspect ratio is 800x600 (aspect 1.33 vs desktop 1.33)"},
        {"a window needs 50 by 70 pixels free", 1024, 768, "974x698,640x360", true, "", 0, 0, none,
         true, 974, 698, "Closest supported aspect ratio is 974x698 (aspect 1.40 vs desktop 1.33)"},
        {"one pixel wider does not fit", 1024, 768, "975x698,640x360", true, "", 0, 0, none, true,
         640, 360, "Closest supported aspect ratio is 640x360 (aspect 1.78 vs desktop 1.33)"},
        {"one pixel higher does not fit", 1024, 768, "974x699,640x360", true, "", 0, 0, none, true,
         640, 360, "Closest supported aspect ratio is 640x360 (aspect 1.78 vs desktop 1.33)"},
        {"unsupported full-screen sizes are passed over", 1920, 1080, "1280x720,1024x768", false,
         "", 0, 0, [](int32_t w, int32_t) { return w != 1280; }, true, 1024, 768,
         "Closest supported aspect ratio is 1024x768 (aspect 1.33 vs desktop 1.78)"},
        {"star is the native size once known", 1920, 1080, "*,800x600", false, "", 1280, 720, all,
         true, 1280, 720,
         "Closest supported aspect ratio is 1280x720 (aspect 1.78 vs desktop 1.78)"},
        {"star before the native size is the reference size", 1920, 1080, "*", true, "", 0, 0, none,
         true, 640, 480, "Device screen size not set. Using typical fallback resolution 640x480."},
        {"forced variant takes its typical screen untested", 1920, 1080, "*", false, "IOS/SMALL", 0,
         0, none, true, 960, 640, "Selected resolution 960x640."},
        {"forced variant takes the first entry untested", 1920, 1080, "4000x3000,800x600", false,
         "ANDROID", 0, 0, none, true, 4000, 3000, "Selected resolution 4000x3000."},
        {"desktop unknown asks the renderer", 0, 0, "800x600", true, "", 0, 0, all, true, 800, 600,
         "Requested resolution 800x600 (windowed=1) is supported."},
        {"full screen with nothing supported fails", 1920, 1080, "1280x720", false, "", 0, 0, none,
         false, 111, 222, "No resolution found in MVI_SelectOptimalResolution!"},
        {"windowed with nothing fitting takes the smallest", 800, 600, "1280x1024,1024x768", true,
         "", 0, 0, none, true, 1024, 768, "Trying to select the smallest possible resolution."},
        {"windowed with no usable entry fails", 800, 600, "0x0,abc,-640x-480", true, "", 0, 0, all,
         false, 111, 222, "No resolution found in MVI_SelectOptimalResolution!"},
        {"no list fails silently", 1920, 1080, nullptr, true, "", 0, 0, all, false, 111, 222, ""},
    };

    // All cases run inside one harness's init, where the core state and the scripted renderer are
    // live. That avoids a full start-up per case.
    CoreHarness harness;
    scripted_renderer().install(harness);
    harness.configure = [](ProgramInterface& record) {
        // The 640x480 reference is the size "*" takes before a native size is known.
        record.reference_width = 640;
        record.reference_height = 480;
    };
    harness.frames = 1;
    harness.on_init = [&] {
        runtime::CoreState& state = runtime::core();
        // The desktop and boot settings are saved here and restored after the cases, so the rest
        // of the run sees the start-up values again.
        const DesktopInfo saved_desktop = state.desktop;
        const runtime::BootSettings saved_boot = state.boot;
        for (const Case& c : cases) {
            state.desktop.screen_width = c.screen_width;
            state.desktop.screen_height = c.screen_height;
            state.desktop.native_width = c.native_width;
            state.desktop.native_height = c.native_height;
            state.boot.has_resolution_list = c.list != nullptr;
            state.boot.resolution_list = c.list != nullptr ? c.list : "";
            state.boot.forced_variant = c.forced_variant;
            // The renderer's support answer is replaced per case.
            scripted_renderer().supports = c.supports;
            // The 111x222 marker shows whether a failed choice left the requested size untouched.
            state.requested_parameters.width = 111;
            state.requested_parameters.height = 222;
            // Only history entries added after this mark belong to the current case.
            const size_t mark = runtime::log_history().size();

            EXPECT_EQ(runtime::MVI_SelectOptimalResolution(c.windowed, false), c.result) << c.name;
            EXPECT_EQ(state.requested_parameters.width, c.width) << c.name;
            EXPECT_EQ(state.requested_parameters.height, c.height) << c.name;
            std::vector<std::string> lines = lines_since(mark);
            // An empty expected line means the choice must log nothing at all.
            if (*c.line == '\0') {
                EXPECT_TRUE(lines.empty()) << c.name;
            } else {
                EXPECT_TRUE(has_line(lines, c.line))
                    << c.name << ": " << ::testing::PrintToString(lines);
            }
            // The window mode is checked only when a list is given; the no-list case is not
            // checked for it.
            if (c.list != nullptr) {
                EXPECT_EQ(state.requested_parameters.windowed, c.windowed ? 1 : 0) << c.name;
            }
        }
        // Restoring the values is needed so the rest of the run is not left with the last case's
        // desktop and list.
        state.desktop = saved_desktop;
        state.boot = saved_boot;
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
}

TEST(ResolutionSelection, StartUpSettlesSizeAndOrientation) {
    struct Case {
        const char* name;
        host::ScreenSize screen;
        std::string application, variant, developer;
        int32_t width, height;  // the program's at init; also the native size
        int32_t boot_width, boot_height;
        int32_t program_orientation, device_orientation;
        const char* program_line;
        const char* device_line;
    };
    const Case cases[] = {
        {"landscape",
         {1920, 1080},
         "reference_resolution=\"800x600\"",
         "resolutions=\"800x600\"",
         "",
         800,
         600,
         800,
         600,
         8,
         4,
         "Program orientation: LANDSCAPE.",
         "Native device screen buffer orientation: LANDSCAPE."},
        {"portrait",
         {1920, 1080},
         "reference_resolution=\"480x800\"",
         "resolutions=\"480x800\"",
         "",
         480,
         800,
         480,
         800,
         1,
         1,
         "Program orientation: PORTRAIT.",
         "Native device screen buffer orientation: PORTRAIT."},
        {"square reference is landscape, square screen portrait",
         {1000, 1000},
         "reference_resolution=\"600x600\"",
         "resolutions=\"600x600\"",
         "",
         600,
         600,
         600,
         600,
         8,
         4,
         "Program orientation: LANDSCAPE.",
         "Native device screen buffer orientation: LANDSCAPE."},
        {"forced resolution keeps the desktop's orientation",
         {768, 1024},
         "reference_resolution=\"640x480\"",
         "",
         "force_resolution=\"1024x768\"",
         1024,
         768,
         1024,
         768,
         8,
         1,
         "Program orientation: LANDSCAPE.",
         "Native device screen buffer orientation: PORTRAIT."},
    };
    // Each case boots a fresh harness with its own screen size and game description.
    for (const Case& c : cases) {
        CoreHarness harness;
        scripted_renderer().install(harness);
        harness.host.set_screen_size(c.screen);
        // The application, variant and developer strings become attributes in the game's XML.
        harness.prog_xml = scripted_game_xml(c.application, c.variant, c.developer);
        harness.frames = 1;
        DesktopInfo desktop{};
        int32_t boot_width = 0, boot_height = 0, orientation = 0;
        int32_t width = 0, height = 0;
        // Init runs after start-up has settled the size, so the values are read there.
        harness.on_init = [&] {
            desktop = runtime::core().desktop;
            boot_width = runtime::core().boot_width;
            boot_height = runtime::core().boot_height;
            orientation = runtime::core().current_orientation;
            width = harness.program()->width;
            height = harness.program()->height;
            return true;
        };
        ASSERT_EQ(harness.run(), 0) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        // In every case the native size equals the program's size at init.
        EXPECT_EQ(desktop.native_width, c.width) << c.name;
        EXPECT_EQ(desktop.native_height, c.height) << c.name;
        EXPECT_EQ(desktop.screen_width, c.screen.width) << c.name;
        EXPECT_EQ(boot_width, c.boot_width) << c.name;
        EXPECT_EQ(boot_height, c.boot_height) << c.name;
        EXPECT_EQ(orientation, c.program_orientation) << c.name;
        EXPECT_EQ(desktop.device_orientation, c.device_orientation) << c.name;
        // The logged orientation lines are checked next to the numeric fields, for both the
        // program and the device.
        EXPECT_TRUE(harness.logged(c.program_line)) << c.name;
        EXPECT_TRUE(harness.logged(c.device_line)) << c.name;
    }
}

// Autoscaling computed on the core state directly, with a program record of the
// test's own.
class Autoscale : public ::testing::Test {
  protected:
    // Each test starts from a reset core that uses this fixture's own program record.
    void SetUp() override {
        runtime::reset_core_state();
        runtime::set_program(&program_);
    }
    // The reset is repeated on teardown so no scaling state reaches later tests.
    void TearDown() override { runtime::reset_core_state(); }

    // Sets only the native size and device orientation. The scaling calls read these as the
    // screen.
    void screen(int32_t native_width, int32_t native_height, int32_t device_orientation) {
        runtime::core().desktop.native_width = native_width;
        runtime::core().desktop.native_height = native_height;
        runtime::core().desktop.device_orientation = device_orientation;
    }
    void reference(int32_t width, int32_t height) {
        // The reference size is written both to the program record and to the applied parameters.
        program_.reference_width = runtime::core().applied_parameters.reference_width = width;
        program_.reference_height = runtime::core().applied_parameters.reference_height = height;
    }
    void retain_aspect_ratio(bool retain) {
        // Setting has_features is needed for the features text to count.
        runtime::core().features = retain ? "AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO" : "AUTOSCALE";
        runtime::core().has_features = true;
    }

    ProgramInterface program_{};
};

TEST_F(Autoscale, FactorsAndWholePixelOffsetsWithAndWithoutRetainedAspect) {
    struct Case {
        const char* name;
        int32_t reference_width, reference_height;
        int32_t native_width, native_height, device_orientation;
        bool retain;
        float scale_x, scale_y, offset_x, offset_y;
    };
    // Retained: 800x600 on 1280x720 takes min(1.6, 1.2) = 1.2, a 960-wide canvas and a margin of
    // (1280 - 960)/2 = 160. A 1281-wide screen gives 321/2, which truncates to 160. Bars above and
    // below: 640x480 on 1280x1024 gives min(2.0, 2.13) = 2.0 and (1024 - 960)/2 = 32. A portrait
    // program sees the screen turned: 720/600 = 1.2 and 1280/800 = 1.6.
    const Case cases[] = {
        {"stretched", 800, 600, 1280, 720, 4, false, 1.6f, 1.2f, 0, 0},
        {"retained, bars left and right", 800, 600, 1280, 720, 4, true, 1.2f, 1.2f, 160, 0},
        {"retained, bars above and below", 640, 480, 1280, 1024, 4, true, 2.0f, 2.0f, 0, 32},
        {"retained, same aspect", 800, 600, 1024, 768, 4, true, 1.28f, 1.28f, 0, 0},
        {"odd margin rounds toward zero", 800, 600, 1281, 720, 4, true, 1.2f, 1.2f, 160, 0},
        {"portrait program on a landscape screen", 600, 800, 1280, 720, 4, false, 1.2f, 1.6f, 0, 0},
        {"no reference size scales nothing", 0, 0, 1280, 720, 4, false, 1, 1, 0, 0},
        {"no screen size yet scales nothing", 800, 600, 0, 0, 0, false, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        runtime::CoreState& state = runtime::core();
        state.autoscale = true;
        reference(c.reference_width, c.reference_height);
        screen(c.native_width, c.native_height, c.device_orientation);
        retain_aspect_ratio(c.retain);
        // The factors, offsets and inverses are all recomputed from the state set just above.
        runtime::UpdateScreenScaling();
        EXPECT_FLOAT_EQ(state.scale_x, c.scale_x) << c.name;
        EXPECT_FLOAT_EQ(state.scale_y, c.scale_y) << c.name;
        EXPECT_EQ(state.offset_x, c.offset_x) << c.name;
        EXPECT_EQ(state.offset_y, c.offset_y) << c.name;
        EXPECT_FLOAT_EQ(state.inverse_scale_x, 1.0f / c.scale_x) << c.name;
        EXPECT_FLOAT_EQ(state.inverse_scale_y, 1.0f / c.scale_y) << c.name;
    }
}

TEST_F(Autoscale, ScreenToProgramUndoesScaleOffsetAndZoom) {
    struct Case {
        const char* name;
        bool autoscale, retain;
        float zoom;
        int32_t screen_x, screen_y;    // a pointer on the screen
        int32_t program_x, program_y;  // where the program drew what is under it
    };
    // Reference 800x600 on a 1280x720 screen.
    const Case cases[] = {
        {"stretched centre", true, false, 1, 640, 360, 400, 300},
        {"stretched corner", true, false, 1, 1280, 720, 800, 600},
        {"retained centre", true, true, 1, 640, 360, 400, 300},
        {"retained canvas edge", true, true, 1, 160, 0, 0, 0},
        {"retained left margin is outside", true, true, 1, 0, 0, -133, 0},
        {"fraction rounds toward zero", true, false, 1, 1, 1, 0, 0},
        {"zoom keeps the centre", false, false, 0.5f, 640, 360, 640, 360},
        {"zoom 0.5 corner", false, false, 0.5f, 320, 180, 0, 0},
        {"zoom 2 corner", false, false, 2.0f, 0, 0, 320, 180},
        {"zoom 0 maps no further", false, false, 0.0f, 700, 400, 60, 40},
    };
    for (const Case& c : cases) {
        runtime::CoreState& state = runtime::core();
        state.autoscale = c.autoscale;
        reference(800, 600);
        screen(1280, 720, 4);
        retain_aspect_ratio(c.retain);
        runtime::UpdateScreenScaling();
        // The zoom is set after the scaling update and uses the 1280x720 screen size.
        runtime::SetScreenZoom(c.zoom);
        int32_t x = c.screen_x, y = c.screen_y;
        runtime::ScreenToProgram(x, y);
        EXPECT_EQ(x, c.program_x) << c.name;
        EXPECT_EQ(y, c.program_y) << c.name;
    }
}

TEST_F(Autoscale, ZoomOffsetsCentreTheZoomedPicture) {
    // The offsets are (1 - zoom) × screen size / 2. At 0.5 that is 1280 × 0.5 / 2 = 320 and 720 ×
    // 0.5 / 2 = 180. At 1.5 the same formula gives -320 and -180.
    reference(800, 600);
    screen(1280, 720, 4);
    runtime::SetScreenZoom(0.5f);
    EXPECT_EQ(runtime::core().zoom_offset_x, 320);
    EXPECT_EQ(runtime::core().zoom_offset_y, 180);
    runtime::SetScreenZoom(1.5f);
    EXPECT_EQ(runtime::core().zoom_offset_x, -320);
    EXPECT_EQ(runtime::core().zoom_offset_y, -180);
    // A portrait program on a landscape screen sees the screen turned.
    reference(600, 800);
    // With the turned screen, the 720 and 1280 swap, giving 180 and 320.
    runtime::SetScreenZoom(0.5f);
    EXPECT_EQ(runtime::core().zoom_offset_x, 180);
    EXPECT_EQ(runtime::core().zoom_offset_y, 320);
}

TEST(AutoscaleSetUp, ProgramSeesItsReferenceSizeOrScalingIsSwitchedOff) {
    struct Case {
        const char* name;
        std::string application;
        int32_t width, height;  // the program's at init
        bool autoscale;
        std::vector<std::string> lines;
        const char* box = "";
    };
    // With AUTOSCALE and a reference size, the program sees its reference size. A matching size or
    // a missing reference turns scaling off, and a missing reference also shows a box. Without the
    // feature, the program gets the selected 1280x720.
    const Case cases[] = {
        {"stretched",
         "features=\"AUTOSCALE\" reference_resolution=\"800x600\"",
         800,
         600,
         true,
         {"Setting up autoscaling from 800x600 -> 1280x720.", "Offset x=0.00 y=0.00",
          "Scale x=1.60 y=1.20"}},
        {"retained",
         "features=\"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO\" reference_resolution=\"800x600\"",
         800,
         600,
         true,
         {"Setting up autoscaling from 800x600 -> 1280x720.", "Offset x=160.00 y=0.00",
          "Scale x=1.20 y=1.20"}},
        {"same size",
         "features=\"AUTOSCALE\" reference_resolution=\"1280x720\"",
         1280,
         720,
         false,
         {"Setting up autoscaling from 1280x720 -> 1280x720.",
          "Target resolution matches source, no need for scaling."}},
        {"no reference size",
         "features=\"AUTOSCALE\"",
         1280,
         720,
         false,
         {"Setting up autoscaling from 0x0 -> 1280x720."},
         "AUTOSCALE needs a reference size: 0x0 cannot be scaled. Autoscaling is off."},
        {"off", "reference_resolution=\"800x600\"", 1280, 720, false, {}},
    };
    for (const Case& c : cases) {
        CoreHarness harness;
        scripted_renderer().install(harness);
        harness.prog_xml = scripted_game_xml(c.application, "resolutions=\"1280x720\"");
        harness.frames = 1;
        int32_t width = 0, height = 0;
        bool autoscale = false;
        harness.on_init = [&] {
            width = harness.program()->width;
            height = harness.program()->height;
            autoscale = runtime::core().autoscale;
            return true;
        };
        ASSERT_EQ(harness.run(), 0) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(autoscale, c.autoscale) << c.name;
        std::vector<std::string> texts = harness.log_texts();
        // The autoscale set-up lines are expected right after the "Endianness: 1234." line.
        auto first = std::find(texts.begin(), texts.end(), "Endianness: 1234.");
        ASSERT_NE(first, texts.end()) << c.name;
        // Only as many lines as the case expects are compared. A case with none checks nothing
        // here.
        std::vector<std::string> after(first + 1,
                                       first + 1 + static_cast<std::ptrdiff_t>(c.lines.size()));
        EXPECT_EQ(after, c.lines) << c.name;
        bool boxed = false;
        for (const auto& box : harness.host.boxes()) boxed = boxed || box.text == c.box;
        // A case with an empty box text expects no box holding that text.
        EXPECT_EQ(boxed, *c.box != '\0') << c.name;
        // The renderer's first Init gets the selected 1280x720 in every case, whatever size the
        // program sees.
        EXPECT_EQ(scripted_renderer().calls_starting("Init(").front(), "Init(1280, 720, 1)")
            << "the back buffer keeps the selected size: " << c.name;
    }
}

}  // namespace
}  // namespace mirvo::test
