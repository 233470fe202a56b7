// End to end: the built hello game, run headless with a frame count and a screenshot
// name, leaves a valid PNG of its window's size in its user folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "soft_fixture.h"
#include "test_files.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

TEST(HelloScreenshot, ARunLeavesAPngOfTheWindowsSize) {
    const stdfs::path root =
        stdfs::temp_directory_path() / ("ri_soft_hello_" + std::to_string(::getpid()));
    stdfs::remove_all(root);
    stdfs::create_directories(root);
    const std::string command =
        "cd '" MIRVO_HELLO_DIR "' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + root.string() +
        "' XDG_DATA_HOME='" + (root / "data").string() +
        "' MIRVO_NONINTERACTIVE=1 LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS
        " ./mirvo 3 user://shots/frame.png > /dev/null 2> '" +
        (root / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << read_text(root / "stderr.txt");

    const std::string log = read_text(find_file(root / "data", "mirvo-0001.log"));
    EXPECT_NE(log.find("hello: screenshot 'user://shots/frame.png': OK"), std::string::npos) << log;
    std::smatch window;
    ASSERT_TRUE(std::regex_search(log, window, std::regex(R"(Created Window \((\d+)x(\d+)\))")))
        << log;

    const Image shot = read_png(find_file(root / "data", "frame.png"));
    EXPECT_EQ(shot.width, std::stoi(window[1])) << "a PNG the size of the window";
    EXPECT_EQ(shot.height, std::stoi(window[2]));
    EXPECT_FALSE(shot.pixels.empty());
    stdfs::remove_all(root);
}

}  // namespace
}  // namespace mirvo::test
