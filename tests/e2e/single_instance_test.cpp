// Two real processes of a single-instance program on an X display of their own:
// the second finds the first's window by its title and ends with 0 before it
// creates a window; the first ends normally on a termination signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_process.h"

namespace {

using mirvo::e2e::read_file;
using mirvo::e2e::spawn;
using mirvo::e2e::wait_until;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first instance's exit code, or -1000 when it did not end in time.
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
    // Maps the ending to one int: -1000 when the process had not ended within limit, -1001 when a
    // signal ended it, otherwise its exit code.
    mirvo::e2e::Ending ending = mirvo::e2e::wait_for_end(pid, limit);
    if (!ending.ended) return -1000;
    return ending.signalled ? -1001 : ending.code;
}

// Starts a private Xvfb server and gives its display name, or an empty name when no server could
// be started. The destructor stops the server.
class XDisplay {
public:
    XDisplay() {
        // Tries display numbers 91 through 119. A number whose lock file exists is skipped as
        // taken, and the loop stops once pid_ is no longer negative.
        for (int number = 91; number < 120 && pid_ < 0; ++number) {
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            std::string name = ":" + std::to_string(number);
            pid_ = spawn({"/usr/bin/Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                         {}, "/dev/null");
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // A display counts as up only once its socket file appears within 5 seconds. Otherwise
            // the server is killed and reaped, and pid_ goes back to -1 so the loop tries the next
            // number.
            if (pid_ > 0 && wait_until([&] { return fs::exists(socket); }, 5000ms)) {
                name_ = name;
            } else if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
    }
    ~XDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Reaping the server here keeps it from outliving the test.
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST(SingleInstance, SecondProcessFindsTheFirstWindowAndEnds) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no X display could be started";

    fs::path root = fs::temp_directory_path() / ("mirvo-single-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game");
    fs::create_directories(root / "run");
    // owner_all replaces the folder's permissions with 0700 before it is given as XDG_RUNTIME_DIR.
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy_file(MIRVO_EXE, root / "game" / "mirvo");
    fs::copy_file(PROG_SINGLE, root / "game" / "prog.so");
    fs::copy_file(PROG_XML, root / "game" / "prog.xml");
    fs::create_directories(root / "game" / "core");
    fs::copy_file(RI_SOFT, root / "game" / "core" / "ri_soft.so");
    // Both instances get the same environment, so their logs land in one folder and are numbered
    // 0001 and 0002 by start order.
    const std::vector<std::string> environment = {
        "DISPLAY=" + display.name(), "HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_RUNTIME_DIR=" + (root / "run").string(), "MIRVO_NONINTERACTIVE=1",
        "LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS};
    const std::string exe = (root / "game" / "mirvo").string();
    fs::path logs = root / "data" / "Mirvo_Tests" / "E2E_Single" / "logs";

    pid_t first = spawn({exe}, environment, (root / "first.txt").string());
    ASSERT_GT(first, 0);
    // The second instance is started only after the first has logged its window, so there is a
    // window for it to find.
    bool window_up = wait_until(
        [&] { return read_file(logs / "mirvo-0001.log").find("= Mirvo Created Window") != std::string::npos; },
        20000ms);
    // The first instance is killed and reaped before FAIL, which returns from the test, so no
    // process is left running.
    if (!window_up) {
        ::kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        FAIL() << "the first instance did not create its window\n" << read_file(root / "first.txt");
    }

    pid_t second = spawn({exe, "5"}, environment, (root / "second.txt").string());
    ASSERT_GT(second, 0);
    // The second instance must exit with 0 within 20 seconds, log no created window, and still log
    // the library unload.
    int second_code = wait_for(second, 20000ms);
    EXPECT_EQ(second_code, 0) << read_file(root / "second.txt");
    std::string second_log = read_file(logs / "mirvo-0002.log");
    EXPECT_EQ(second_log.find("Created Window"), std::string::npos) << second_log;
    EXPECT_NE(second_log.find("Unloading ProgImp Library."), std::string::npos) << second_log;

    ::kill(first, SIGTERM);  // asks the window to close
    int first_code = wait_for(first, 20000ms);
    EXPECT_EQ(first_code, 0) << read_file(root / "first.txt");
    // Exit code 0 alone does not show a clean close, so the first log must also record that the
    // window was destroyed.
    EXPECT_NE(read_file(logs / "mirvo-0001.log").find("Mirvo Destroying Window."), std::string::npos);
    fs::remove_all(root);
}

// A report raised at the end of every frame opens its box once and is only logged
// after that; a termination signal while that box waits ends the process, the log
// already written. Where SDL cannot show a box on the display (no fonts), boxes are
// written to standard error instead: then only the once-a-run rule is checked.
TEST(MessageBoxes, AReportEveryFrameIsBoxedOnceAndASignalEndsAnOpenBox) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    XDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no X display could be started";

    fs::path root = fs::temp_directory_path() / ("mirvo-box-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game" / "core");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::copy_file(MIRVO_EXE, root / "game" / "mirvo");
    fs::copy_file(PROG_LEFTOVER, root / "game" / "prog.so");
    fs::copy_file(RI_SOFT, root / "game" / "core" / "ri_soft.so");
    // The configuration turns on developer mode, console and logging, and gives an empty
    // sound_implementation.
    std::ofstream(root / "game" / "prog.xml")
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"DEVELOPER\" developer_mode=\"1\" console=\"1\" logging=\"1\"/>\n</array>\n"
           "<array id=\"VARIANTS\">\n  <node id=\"LINUX\" renderer_implementation=\"ri_soft\" "
           "sound_implementation=\"\"/>\n</array>\n</prog>\n";
    // Unlike the other tests, MIRVO_NONINTERACTIVE is not set here.
    const std::vector<std::string> environment = {
        "DISPLAY=" + display.name(), "HOME=" + root.string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_RUNTIME_DIR=" + (root / "run").string(),
        "LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS};
    const fs::path log = root / "data" / "Mirvo_Tests" / "E2E_Leftover" / "logs" / "mirvo-0001.log";
    const std::string report = "Transform stack is not empty at frame end: there are 1 more";
    // Counts matches of part in text. The search restarts one character after each match, so
    // overlapping matches count: "aa" occurs twice in "aaa".
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };

    pid_t game = spawn({(root / "game" / "mirvo").string()}, environment, (root / "output.txt").string());
    ASSERT_GT(game, 0);
    // Three logged copies of the report show that frames kept running and reporting after the
    // first.
    const bool reported = wait_until([&] { return count(read_file(log), report) >= 3; }, 20000ms);
    // Finding the box title in output.txt means the box went to standard error rather than onto
    // the display.
    const bool box_written = read_file(root / "output.txt").find("[E2E Leftover Warning]") != std::string::npos;
    std::this_thread::sleep_for(300ms);
    ::kill(game, SIGTERM);
    const int code = wait_for(game, 10000ms);
    const std::string output = read_file(root / "output.txt");
    const std::string text = read_file(log);
    // A box written as text does not block, so the run must still end with code 0 on the
    // termination signal. Across three or more reports, the box text and the [POPUP] log line must
    // each appear exactly once.
    if (box_written) {
        ASSERT_TRUE(reported) << output;
        EXPECT_EQ(count(output, "[E2E Leftover Warning] " + report), 1) << output;
        EXPECT_EQ(count(text, "[POPUP] " + report), 1) << text;
        EXPECT_EQ(code, 0) << "the close request ends the run\n" << output;
    } else {
        // The box is open on the display: the frames wait for it.
        EXPECT_NE(code, -1000) << "the process hung on its box\n" << output;
        // Signal 15 is SIGTERM on Linux. It must be reported both on the output and in the log,
        // which shows the log was written before the process ended.
        EXPECT_NE(output.find("while a message box was open; ending at once"), std::string::npos) << output;
        EXPECT_NE(text.find("Signal 15 while a message box was open: ending at once."), std::string::npos)
            << text;
    }
    fs::remove_all(root);
}

}  // namespace
