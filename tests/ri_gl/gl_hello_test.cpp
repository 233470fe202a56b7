// End to end: the built hello game run headless on ri_soft and on ri_gl (its
// prog.xml naming each in turn) leaves screenshots that agree within the tolerance
// of the golden comparisons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "soft_fixture.h"
#include "test_files.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// Runs a copy of hello's folder whose prog.xml names `renderer`; its screenshot.
Image run_hello(const stdfs::path& root, const std::string& renderer) {
    const stdfs::path game = root / ("hello-" + renderer);
    stdfs::copy(MIRVO_HELLO_DIR, game, stdfs::copy_options::recursive);
    const std::string xml = std::regex_replace(read_text(game / "prog.xml"),
                                               std::regex(R"(renderer_implementation="[^"]*")"),
                                               "renderer_implementation=\"" + renderer + "\"");
    std::ofstream(game / "prog.xml", std::ios::binary) << xml;
    const stdfs::path home = root / ("home-" + renderer);
    const std::string command = "cd '" + game.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.string() +
                                "' XDG_DATA_HOME='" + (home / "data").string() +
                                "' MIRVO_NONINTERACTIVE=1 ASAN_OPTIONS=detect_leaks=0"
                                " ./mirvo 3 user://shots/frame.png > /dev/null 2> '" +
                                (root / "stderr.txt").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0)
        << renderer << ": " << read_text(root / "stderr.txt");
    const std::string log = read_text(find_file(home / "data", "mirvo-0001.log"));
    EXPECT_NE(log.find("hello: screenshot 'user://shots/frame.png': OK"), std::string::npos)
        << renderer << ": " << log;
    return read_png(find_file(home / "data", "frame.png"));
}

TEST(GlHello, TheScreenshotMatchesTheSoftwareRenderersWithinTheTolerance) {
    const stdfs::path root =
        stdfs::temp_directory_path() / ("ri_gl_hello_" + std::to_string(::getpid()));
    stdfs::remove_all(root);
    stdfs::create_directories(root);
    const Image soft = run_hello(root, "ri_soft");
    const Image gl = run_hello(root, "ri_gl");
    ASSERT_FALSE(soft.empty());
    ASSERT_TRUE(write_png(root / "hello.png", soft));
    EXPECT_TRUE(matches_within_tolerance(gl, "hello", {root, RI_SOFT_OUTPUT_DIR}));
    stdfs::remove_all(root);
}

}  // namespace
}  // namespace mirvo::test
