// The open console over a scene on the software renderer, with the console font of
// the game folders: the panel, coloured levels, a highlighted filter and the caret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core_harness.h"
#include "fs/roots.h"
#include "golden_image.h"
#include "host/host.h"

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

TEST(ConsoleGolden, TheOpenConsoleOverAScene) {
    if (!stdfs::exists(MIRVO_CONSOLE_FONT_FILE)) GTEST_SKIP() << "no console font was made";
    // Log times are local: one zone for every machine.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    CoreHarness harness;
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

    harness.frames = 50;  // the console is fully down after about 32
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
    std::string shot_result = "(not taken)";
    harness.on_exit = [&] {
        const char* result =
            harness.mv()->ExtensionCommand("Screenshot", "user://golden/console.png");
        shot_result = result != nullptr ? result : "(null)";
    };
    ASSERT_EQ(harness.run(), 0) << harness.log_file_text();
    ASSERT_EQ(shot_result, "OK") << harness.log_file_text();
    Image image;
    std::error_code error;
    for (const auto& entry : stdfs::recursive_directory_iterator(harness.folder / "data", error))
        if (entry.path().filename() == "console.png") image = read_png(entry.path());
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(matches_golden(image, "console_open", {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR}));
}

}  // namespace
}  // namespace mirvo::test
