// Gem Rain's demo end to end: the built game folder, copied with a developer.xml that
// forces a 480x360 window (the 960x540 canvas scaled to half and centred between
// black bars), runs `mirvo demo` headless. The demo plays a scripted round and leaves
// three screenshots, compared with the golden images; it starts from the best score
// the test leaves in the player's folder and writes the new one back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e_process.h"
#include "golden_image.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// The game folder as the build lays it out, files linked where the file system
// allows it (the executable and the back ends are large), else copied.
void copy_game_folder(const stdfs::path& from, const stdfs::path& to) {
    stdfs::create_directories(to);
    for (const auto& entry : stdfs::recursive_directory_iterator(from)) {
        const stdfs::path target = to / stdfs::relative(entry.path(), from);
        if (entry.is_directory()) {
            stdfs::create_directories(target);
            continue;
        }
        std::error_code linked;
        stdfs::create_hard_link(entry.path(), target, linked);
        if (linked) stdfs::copy_file(entry.path(), target);
    }
}

void write_text(const stdfs::path& file, const std::string& text) {
    stdfs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ShowcaseDemo, PlaysItsScriptedRoundAndMatchesTheGoldenImages) {
    const stdfs::path root = stdfs::path(SHOWCASE_RUNS_DIR) / std::to_string(::getpid());
    stdfs::remove_all(root);
    const stdfs::path game = root / "game";
    copy_game_folder(SHOWCASE_DIR, game);
    write_text(game / "developer.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
               "  <node id=\"DEVELOPER\" developer_mode=\"0\" console=\"1\" logging=\"1\"\n"
               "        logging_verbose_level=\"INFO\" force_resolution=\"480x360\" "
               "force_windowed=\"1\" />\n"
               "</array>\n</prog>\n");
    const stdfs::path player = root / "data" / "Mirvo" / "Gem_Rain";
    write_text(player / "save" / "demo_best.txt", "120\n");

    const pid_t pid =
        e2e::spawn({(game / "mirvo").string(), "demo"},
                   {"HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
                    "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "MIRVO_NONINTERACTIVE=1",
                    "LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS},
                   (root / "output.txt").string());
    ASSERT_GT(pid, 0);
    const e2e::Ending ending = e2e::wait_for_end(pid, std::chrono::seconds(100));
    const std::string output = e2e::read_file(root / "output.txt");
    ASSERT_TRUE(ending.ended) << "the demo did not end\n" << output;
    EXPECT_FALSE(ending.signalled) << output;
    EXPECT_EQ(ending.code, 0) << output;

    const std::string log = e2e::read_file(player / "logs" / "mirvo-0001.log");
    EXPECT_NE(log.find("Setting up autoscaling from 960x540 -> 480x360."), std::string::npos)
        << log;
    EXPECT_NE(log.find("gem rain: round over (time), score 190, 6 gems, longest run 6"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("gem rain: demo done"), std::string::npos) << log;
    // The round beat the best score the player's folder held, and replaced it.
    EXPECT_EQ(e2e::read_file(player / "save" / "demo_best.txt"), "190\n");

    const GoldenFolders folders{SHOWCASE_GOLDEN_DIR, SHOWCASE_OUTPUT_DIR};
    for (const char* shot : {"title", "play", "over"}) {
        const Image picture = read_png(player / "demo" / (std::string(shot) + ".png"));
        ASSERT_FALSE(picture.empty()) << "no screenshot '" << shot << "'\n" << log;
        EXPECT_EQ(picture.width, 480);
        EXPECT_EQ(picture.height, 360);
        EXPECT_TRUE(matches_golden(picture, std::string("showcase_") + shot, folders));
    }
    if (!HasFailure()) stdfs::remove_all(root);
}

}  // namespace
}  // namespace mirvo::test
