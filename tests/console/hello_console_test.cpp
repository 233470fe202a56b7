// The sample game's console commands: lines typed into the console reach hello as
// console command events and run its commands.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core_harness.h"
#include "golden_image.h"
#include "host/host.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// The sample game on the software renderer with the console on, in or out of
// developer mode; `dlclose` the returned library after the run.
void* set_up_hello(CoreHarness& harness, bool developer_mode) {
    harness.host.allow_real_libraries(true);
    harness.builtin_renderer = false;
    harness.prog_xml = std::string("<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n") +
                       "  <node id=\"DEVELOPER\" developer_mode=\"" + (developer_mode ? "1" : "0") +
                       "\" logging=\"1\" console=\"1\"/>\n"
                       "</array>\n<array id=\"VARIANTS\">\n"
                       "  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_soft\" "
                       "resolutions=\"640x480\"/>\n"
                       "</array>\n</prog>\n";
    const stdfs::path res = harness.folder / "res";
    stdfs::create_directories(res / "core");
    stdfs::copy_file(RI_SOFT_LIBRARY, res / "core" / "ri_soft.so");
    if (stdfs::exists(MIRVO_CONSOLE_FONT_FILE))
        stdfs::copy_file(MIRVO_CONSOLE_FONT_FILE, res / "core" / "console.mft");
    stdfs::copy_file(MIRVO_HELLO_PROG, res / "prog.so");
    const stdfs::path data = stdfs::path(MIRVO_HELLO_PROG).parent_path() / "data";
    if (stdfs::exists(data)) stdfs::copy(data, res / "data", stdfs::copy_options::recursive);
    void* hello = ::dlopen((res / "prog.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hello != nullptr)
        harness.program_exports["MV_GetProgramInterface"] = ::dlsym(hello, "MV_GetProgramInterface");
    return hello;
}

TEST(HelloConsole, EnteredLinesRunHellosCommands) {
    CoreHarness harness;
    void* hello = set_up_hello(harness, false);
    ASSERT_NE(hello, nullptr) << ::dlerror();

    // Typed once the game runs: lines entered before it started would not reach it.
    bool typed = false;
    harness.host.on_sleep([&](uint32_t) {
        if (typed || !runtime::core().init_done) return;
        typed = true;
        for (unsigned char c : std::string("\xA7"
                                           "echo console works\rfps 30\rfps 0\rnope\r\xA7"))
            harness.host.push_message(host::make_message(host::MessageKind::Char, c));
    });
    EXPECT_EQ(harness.run("20"), 0) << harness.log_file_text();
    ::dlclose(hello);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(harness.logged("echo console works")) << "the entered line is logged";
    EXPECT_TRUE(harness.logged("hello: console works"));
    EXPECT_TRUE(harness.logged("hello: 30 frames a second (33 ms a frame)"));
    EXPECT_TRUE(harness.logged("hello: fps wants a rate from 1 to 240, not '0'"));
    EXPECT_TRUE(harness.logged("hello: no command 'nope' (try 'help')"));
}

// hello in developer mode: the console opened over the running game with a command
// entered, then closed again with F10's statistics line and the memory and frame-time
// graphs held on. The two pictures are kept in the build folder (console/pictures/),
// where the README's pictures of the console come from.
TEST(HelloConsole, TheConsoleAndTheOverlaysDrawOverTheRunningGame) {
    if (!stdfs::exists(MIRVO_CONSOLE_FONT_FILE)) GTEST_SKIP() << "no console font was made";
    CoreHarness harness;
    void* hello = set_up_hello(harness, true);
    ASSERT_NE(hello, nullptr) << ::dlerror();

    const auto chars = [&](const std::string& text) {
        for (unsigned char c : text)
            harness.host.push_message(host::make_message(host::MessageKind::Char, c));
    };
    const auto key_down = [&](int32_t code) {
        harness.host.push_message(host::make_message(host::MessageKind::KeyDown, code));
    };
    // Steps by the virtual clock once the game runs: type, shoot, close and hold the
    // developer keys, shoot again.
    std::vector<std::string> shots;
    uint64_t start_us = 0;
    int step = 0;
    harness.host.on_sleep([&](uint32_t) {
        if (!runtime::core().init_done) return;
        const uint64_t now = harness.host.time_us();
        if (start_us == 0) start_us = now;
        const uint64_t ms = (now - start_us) / 1000;
        const auto shoot = [&](const std::string& name) {
            const char* result = harness.mv()->ExtensionCommand(
                "Screenshot", ("user://pictures/" + name + ".png").c_str());
            if (result != nullptr && std::string(result) == "OK") shots.push_back(name);
        };
        if (step == 0 && ms >= 100) {
            chars("\xA7" "echo console works\rhelp\r");
            ++step;
        } else if (step == 1 && ms >= 600) {
            shoot("console");
            chars("\xA7");
            key_down(MV_KEY_F1 + 9);  // F10: the statistics line
            key_down(MV_KEY_F1 + 1);  // F2: the memory graphs
            key_down(MV_KEY_F1 + 2);  // F3: the frame times
            ++step;
        } else if (step == 2 && ms >= 1200) {
            shoot("overlays");
            ++step;
        }
    });
    EXPECT_EQ(harness.run("200"), 0) << harness.log_file_text();
    ::dlclose(hello);
    ASSERT_EQ(shots, (std::vector<std::string>{"console", "overlays"})) << harness.log_file_text();
    EXPECT_TRUE(harness.logged("hello: console works"));

    const stdfs::path out = stdfs::path(MIRVO_GOLDEN_OUTPUT_DIR).parent_path() / "pictures";
    stdfs::create_directories(out);
    std::map<std::string, Image> pictures;
    std::error_code error;
    for (const auto& entry : stdfs::recursive_directory_iterator(harness.folder, error)) {
        if (entry.path().parent_path().filename() != "pictures") continue;
        pictures[entry.path().stem().string()] = read_png(entry.path());
        stdfs::copy_file(entry.path(), out / entry.path().filename(),
                         stdfs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(pictures.size(), 2u);
    const auto pixel = [](const Image& image, int32_t x, int32_t y) {
        return image.at(x, y) & 0xFFFFFFu;
    };
    // The console's scroll track at the right edge is the panel's blue.
    const uint32_t track = pixel(pictures["console"], 636, 20);
    EXPECT_GT(track & 0xFF, (track >> 16 & 0xFF) + 40) << std::hex << track;
    // F10's strip is opaque black where its text does not reach; the console is up.
    EXPECT_EQ(pixel(pictures["overlays"], 440, 30), 0u);
    EXPECT_NE(pixel(pictures["overlays"], 636, 20), track);
}

}  // namespace
}  // namespace mirvo::test
