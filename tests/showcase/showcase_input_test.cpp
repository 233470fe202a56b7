// Gem Rain on the scripted host and the software renderer: keys, a mouse click and
// console lines injected into the window by the virtual clock drive it through its
// screens, and its console commands answer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_harness.h"
#include "host/host.h"
#include "mirvo/keys.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// The built game in the harness's resource folder, in a 480x270 window; `dlclose`
// the returned library after the run.
void* set_up_showcase(CoreHarness& harness) {
    harness.host.allow_real_libraries(true);
    harness.builtin_renderer = false;
    harness.prog_xml =
        "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
        "  <node id=\"APPLICATION\" reference_resolution=\"960x540\" packages=\"data\"\n"
        "        features=\"AUTOSCALE,AUTOSCALE_RETAIN_ASPECT_RATIO\"/>\n"
        "  <node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"1\" console=\"1\"/>\n"
        "</array>\n<array id=\"VARIANTS\">\n"
        "  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_soft\" resolutions=\"480x270\"/>\n"
        "</array>\n</prog>\n";
    const stdfs::path game = SHOWCASE_DIR;
    const stdfs::path res = harness.folder / "res";
    stdfs::create_directories(res / "core");
    stdfs::copy_file(game / "core" / "ri_soft.so", res / "core" / "ri_soft.so");
    for (const char* package :
         {"data.pak", "data-sfx-WAV_22050_MONO.pak", "data-music-OGG_44100.pak"})
        stdfs::copy_file(game / package, res / package);
    stdfs::copy_file(game / "prog.so", res / "prog.so");
    void* library = ::dlopen((res / "prog.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr)
        harness.program_exports["MV_GetProgramInterface"] =
            ::dlsym(library, "MV_GetProgramInterface");
    return library;
}

TEST(ShowcaseInput, KeysAClickAndConsoleLinesDriveTheGame) {
    CoreHarness harness;
    harness.frames = -1;  // the game quits by itself, from its title
    void* library = set_up_showcase(harness);
    ASSERT_NE(library, nullptr) << ::dlerror();

    // Down and up before the next frame: the game still sees the press.
    const auto key = [&](int32_t code) {
        harness.host.push_message(host::make_message(host::MessageKind::KeyDown, code));
        harness.host.push_message(host::make_message(host::MessageKind::KeyUp, code));
    };
    const auto chars = [&](const std::string& text) {
        for (unsigned char c : text)
            harness.host.push_message(host::make_message(host::MessageKind::Char, c));
    };
    // Each step once its time (virtual milliseconds after the game started) has come.
    struct Step {
        uint64_t ms;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {100, [&] { key(MV_KEY_SPACE); }},            // the title: play
        {300, [&] { key(MV_KEY_A + ('P' - 'A')); }},  // pause
        {500, [&] { chars("\xA7lives 5\rlives 9\rbest\rbest reset\rnope\r\xA7"); }},
        {700, [&] { key(MV_KEY_SPACE); }},    // go on
        {900, [&] { key(MV_KEY_ESCAPE); }},   // pause again
        {1100, [&] { key(MV_KEY_ESCAPE); }},  // to the title
        {1300,
         [&] {  // a click plays
             harness.host.push_message(
                 host::make_message(host::MessageKind::ButtonDown, 240, 135, 0));
             harness.host.push_message(
                 host::make_message(host::MessageKind::ButtonUp, 240, 135, 0));
         }},
        {1500, [&] { key(MV_KEY_ESCAPE); }},
        {1700, [&] { key(MV_KEY_ESCAPE); }},
        {1900, [&] { key(MV_KEY_ESCAPE); }},  // the title: leave
    };
    size_t next = 0;
    uint64_t start_us = 0;
    harness.host.on_sleep([&](uint32_t) {
        if (!runtime::core().init_done || next == steps.size()) return;
        const uint64_t now = harness.host.time_us();
        if (start_us == 0) start_us = now;
        if ((now - start_us) / 1000 >= steps[next].ms) steps[next++].act();
    });
    EXPECT_EQ(harness.run(), 0) << harness.log_file_text();
    ::dlclose(library);
    EXPECT_EQ(next, steps.size()) << harness.log_file_text();

    std::vector<std::string> screens;
    for (const std::string& text : harness.log_texts())
        if (text.rfind("gem rain: screen '", 0) == 0)
            screens.push_back(text.substr(18, text.size() - 19));
    EXPECT_EQ(screens, (std::vector<std::string>{"title", "play", "paused", "play", "paused",
                                                 "title", "play", "paused", "title"}))
        << harness.log_file_text();
    EXPECT_TRUE(harness.logged("gem rain: 5 lives"));
    EXPECT_TRUE(harness.logged("gem rain: 'lives' wants a number from 1 to 5, not '9'"));
    EXPECT_TRUE(harness.logged("gem rain: best score 0"));
    EXPECT_TRUE(harness.logged("gem rain: best score cleared"));
    EXPECT_TRUE(harness.logged("gem rain: no command 'nope' (try 'help')"));
    EXPECT_TRUE(harness.logged("gem rain: leaving from the title"));
}

}  // namespace
}  // namespace mirvo::test
