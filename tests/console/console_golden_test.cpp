// The overlays on the software renderer with the console font of the game folders:
// the open console over a scene (the panel, coloured levels, a highlighted filter,
// the caret), and the information page over the frame-time graph.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core_harness.h"
#include "fs/roots.h"
#include "golden_image.h"
#include "host/host.h"
#include "mirvo/keys.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

std::string console_game_xml() {
    return "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\"/>\n"
           "</array>\n<array id=\"VARIANTS\">\n"
           "  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_soft\" "
           "resolutions=\"640x480\"/>\n"
           "</array>\n</prog>\n";
}

// A few shapes for the console to slide over.
void draw_scene(MirvoInterface& mv) {
    mv.SetColor(0.1f, 0.45f, 0.3f);
    mv.FillRect(0, 0, 640, 480);
    mv.SetColor(0.9f, 0.7f, 0.2f);
    mv.FillRect(60, 260, 200, 160);
    mv.SetColor(0.8f, 0.2f, 0.3f);
    mv.FillRect(380, 120, 180, 300);
    mv.SetColor(1, 1, 1);
    for (int i = 0; i < 16; ++i) mv.DrawLine(0, 30.0f * i, 640, 480 - 30.0f * i);
}

// A 640x480 game on the software renderer with the console font, in developer mode.
struct ConsoleScene {
    ConsoleScene() {
        // Log times are local: one zone for every machine.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        harness.host.allow_real_libraries(true);
        harness.host.set_epoch_seconds(1700000000);  // 22:13 UTC
        harness.builtin_renderer = false;
        harness.prog_xml = console_game_xml();
        harness.configure = [](ProgramInterface& record) {
            record.width = 640;
            record.height = 480;
        };
        const stdfs::path core = harness.folder / "res" / "core";
        stdfs::create_directories(core);
        stdfs::copy_file(RI_SOFT_LIBRARY, core / "ri_soft.so");
        stdfs::copy_file(MIRVO_CONSOLE_FONT_FILE, core / "console.mft");
        harness.on_exit = [this] {
            const char* result =
                harness.mv()->ExtensionCommand("Screenshot", "user://golden/shot.png");
            shot_result = result != nullptr ? result : "(null)";
        };
    }

    // Runs `frames` frames and returns the last one.
    Image run(int frames) {
        harness.frames = frames;
        EXPECT_EQ(harness.run(), 0) << harness.log_file_text();
        EXPECT_EQ(shot_result, "OK") << harness.log_file_text();
        Image image;
        std::error_code error;
        for (const auto& entry :
             stdfs::recursive_directory_iterator(harness.folder / "data", error))
            if (entry.path().filename() == "shot.png") image = read_png(entry.path());
        return image;
    }

    CoreHarness harness;
    std::string shot_result = "(not taken)";
};

TEST(ConsoleGolden, TheOpenConsoleOverAScene) {
    if (!stdfs::exists(MIRVO_CONSOLE_FONT_FILE)) GTEST_SKIP() << "no console font was made";
    ConsoleScene scene;
    CoreHarness& harness = scene.harness;
    harness.on_render = [&](float) {
        MirvoInterface& mv = *harness.mv();
        draw_scene(mv);
        if (harness.frames_rendered != 0) return;
        mv.Print("demo: an information line");
        mv.Log(MV_LEVEL_WARNING, "demo: a warning with a | bar");
        mv.Log(MV_LEVEL_ERROR, "demo: an error");
        mv.Log(MV_LEVEL_SYSTEM, "demo: a system line");
        mv.Print("demo, and demo again");
        for (const char c : std::string("\xA7"
                                        "demo"))
            harness.host.push_message(
                host::make_message(host::MessageKind::Char, static_cast<unsigned char>(c)));
    };
    const Image image = scene.run(50);  // the console is fully down after about 32
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(matches_golden(image, "console_open", {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR}));
}

// The information page (F6) and the frame-time graph (F3), each over the scene.
TEST(ConsoleGolden, TheInformationPageAndTheFrameTimeGraph) {
    if (!stdfs::exists(MIRVO_CONSOLE_FONT_FILE)) GTEST_SKIP() << "no console font was made";
    struct Case {
        int32_t key;
        const char* golden;
    };
    for (const Case& c :
         {Case{MV_KEY_F1 + 5, "overlay_info_page"}, Case{MV_KEY_F1 + 2, "overlay_frame_times"}}) {
        ConsoleScene scene;
        CoreHarness& harness = scene.harness;
        harness.on_render = [&](float) {
            draw_scene(*harness.mv());
            harness.mv()->SetInputState(c.key, 2);  // held from the start
        };
        const Image image = scene.run(10);
        ASSERT_FALSE(image.empty());
        EXPECT_TRUE(matches_golden(image, c.golden, {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR}));
    }
}

}  // namespace
}  // namespace mirvo::test
