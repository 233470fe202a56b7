// The sample game's console commands: lines typed into the console reach hello as
// console command events and run its commands.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core_harness.h"
#include "host/host.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

TEST(HelloConsole, EnteredLinesRunHellosCommands) {
    CoreHarness harness;
    harness.host.allow_real_libraries(true);
    harness.builtin_renderer = false;
    harness.prog_xml =
        "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
        "  <node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"1\" console=\"1\"/>\n"
        "</array>\n<array id=\"VARIANTS\">\n"
        "  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_soft\" resolutions=\"640x480\"/>\n"
        "</array>\n</prog>\n";
    const stdfs::path res = harness.folder / "res";
    stdfs::create_directories(res / "core");
    stdfs::copy_file(RI_SOFT_LIBRARY, res / "core" / "ri_soft.so");
    stdfs::copy_file(MIRVO_HELLO_PROG, res / "prog.so");
    const stdfs::path data = stdfs::path(MIRVO_HELLO_PROG).parent_path() / "data";
    if (stdfs::exists(data)) stdfs::copy(data, res / "data", stdfs::copy_options::recursive);
    void* hello = ::dlopen((res / "prog.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(hello, nullptr) << ::dlerror();
    harness.program_exports["MV_GetProgramInterface"] = ::dlsym(hello, "MV_GetProgramInterface");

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

}  // namespace
}  // namespace mirvo::test
