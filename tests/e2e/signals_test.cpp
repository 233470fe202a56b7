// Interrupts and terminations sent to the real executable: each asks the window
// to close, and the third within three seconds ends a game that keeps refusing.
#include <gtest/gtest.h>

#include "e2e_process.h"

namespace mirvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own folder, named by process id and test name, so tests in one run never
// share files.
class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("mirvo-signals-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "game" / "core");
        fs::copy_file(MIRVO_EXE, root_ / "game" / "mirvo");
        fs::copy_file(PROG_SIGNALS, root_ / "game" / "prog.so");
        fs::copy_file(PROG_XML, root_ / "game" / "prog.xml");
        fs::copy_file(RI_SOFT, root_ / "game" / "core" / "ri_soft.so");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The argument goes to the executable as is. output.txt, named as the third argument, is what
    // a test prints when the fixture never reports ready.
    pid_t start(const std::string& argument) {
        return spawn({(root_ / "game" / "mirvo").string(), argument},
                     {"HOME=" + root_.string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
                      "MIRVO_NONINTERACTIVE=1", "LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS},
                     (root_ / "output.txt").string());
    }
    // The path depends on XDG_DATA_HOME as set in start; the log only exists under root because of
    // that variable.
    std::string log() const {
        return read_file(root_ / "data" / "Mirvo_Tests" / "E2E_Signals" / "logs" / "mirvo-0001.log");
    }
    bool log_has(const std::string& text) {
        // Rereads the whole log on each poll. It returns false when the text has not appeared
        // within 20 seconds.
        return wait_until([&] { return log().find(text) != std::string::npos; }, 20000ms);
    }

    fs::path root_;
};

// With argument 2 the fixture leaves after two close requests. An interrupt and then a termination
// must both count as requests and lead to a normal exit with code 0, not a death by signal.
TEST_F(Signals, EveryInterruptOrTerminationAsksToClose) {
    pid_t game = start("2");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(log_has("signals fixture ready")) << read_file(root_ / "output.txt");
    ::kill(game, SIGINT);
    // Waiting for the first request in the log before the second signal keeps the two signals from
    // arriving together.
    ASSERT_TRUE(log_has("close request 1")) << log();
    ::kill(game, SIGTERM);
    Ending ending = wait_for_end(game, 20000ms);
    ASSERT_TRUE(ending.ended);
    EXPECT_FALSE(ending.signalled);
    EXPECT_EQ(ending.code, 0) << read_file(root_ / "output.txt");
    std::string text = log();
    EXPECT_NE(text.find("close request 2"), std::string::npos) << text;
    EXPECT_NE(text.find("signals fixture exit after 2 requests"), std::string::npos) << text;
    EXPECT_NE(text.find("MIRVO log:"), std::string::npos) << text;
}

// With argument 0 the fixture keeps refusing. The third interrupt must end the process by SIGINT
// itself, so ending.code holds the signal number, and no third request is logged.
TEST_F(Signals, TheThirdWithinThreeSecondsEndsAtOnceAfterTheLog) {
    pid_t game = start("0");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(log_has("signals fixture ready")) << read_file(root_ / "output.txt");
    ::kill(game, SIGINT);
    ASSERT_TRUE(log_has("close request 1")) << log();
    ::kill(game, SIGINT);
    ASSERT_TRUE(log_has("close request 2")) << log();
    ::kill(game, SIGINT);
    Ending ending = wait_for_end(game, 20000ms);
    ASSERT_TRUE(ending.ended) << "the game did not end";
    EXPECT_TRUE(ending.signalled);
    EXPECT_EQ(ending.code, SIGINT);
    std::string text = log();
    EXPECT_EQ(text.find("close request 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Signal 2 a third time within 3 seconds: ending at once."), std::string::npos) << text;
}

}  // namespace
}  // namespace mirvo::e2e
