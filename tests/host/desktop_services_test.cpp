// The Linux host's desktop services: xdg-open started without a shell and reaped,
// the region from the locale variables, and the dialogs through zenity, checked
// with stand-in programs first on PATH that record what they were given, and with
// the real zenity under Xvfb where it is installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/linux/child_process.h"
#include "host/linux/linux_host.h"
#include "host/linux/zenity_dialogs.h"
#include "scoped_env.h"
#include "xvfb_server.h"

namespace mirvo::host {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using Environment = test::ScopedEnv;

// A folder of stand-in programs put first on PATH. Each writes its arguments,
// each followed by a zero byte, to the file named by FAKE_RECORD (renaming it
// into place once complete), then prints FAKE_ANSWER and exits with FAKE_STATUS.
class FakePrograms {
  public:
    // The counter, shared by every instance, together with the process id gives each instance a
    // folder of its own.
    explicit FakePrograms(const std::vector<std::string>& names)
        : folder_(stdfs::temp_directory_path() / ("mirvo-fakes-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter_++))) {
        stdfs::create_directories(folder_);
        for (const std::string& name : names) {
            const stdfs::path program = folder_ / name;
            // Writing each argument with a zero after it means arguments holding spaces, quotes or
            // newlines are read back unchanged.
            std::ofstream(program) << "#!/bin/sh\n"
                                      "printf '%s\\0' \"$@\" > \"$FAKE_RECORD.part\"\n"
                                      "mv \"$FAKE_RECORD.part\" \"$FAKE_RECORD\"\n"
                                      "printf '%s' \"$FAKE_ANSWER\"\n"
                                      "exit \"${FAKE_STATUS:-0}\"\n";
            stdfs::permissions(program, stdfs::perms::owner_all);
        }
        environment_.set("PATH", folder_.string() + ":/usr/bin:/bin");
        environment_.set("FAKE_RECORD", record().string());
        environment_.set("FAKE_ANSWER", "");
        environment_.set("FAKE_STATUS", "0");
    }
    // The error_code overload keeps the destructor from throwing if removal fails.
    ~FakePrograms() {
        std::error_code error;
        stdfs::remove_all(folder_, error);
    }
    // The scripts read these variables each time they run, so the next run prints this text and
    // exits with this status.
    void answer(const std::string& text, int status = 0) {
        setenv("FAKE_ANSWER", text.c_str(), 1);
        setenv("FAKE_STATUS", std::to_string(status).c_str(), 1);
    }
    stdfs::path record() const { return folder_ / "record"; }
    const stdfs::path& folder() const { return folder_; }

    // The arguments recorded, once the program has written them (a started
    // program is waited for, for at most ten seconds).
    std::optional<std::vector<std::string>> arguments(bool wait) const {
        // With wait, up to 1000 looks 10 ms apart, which is the ten seconds; without it, one look.
        for (int attempt = 0; attempt < (wait ? 1000 : 1); ++attempt) {
            std::ifstream file(record(), std::ios::binary);
            // The file exists only after the rename, so a file that opens here holds the complete
            // list.
            if (file) {
                std::vector<std::string> arguments;
                std::string argument;
                while (std::getline(file, argument, '\0')) arguments.push_back(argument);
                return arguments;
            }
            if (wait) std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

  private:
    static inline int counter_ = 0;
    stdfs::path folder_;
    Environment environment_;
};

// A process stays in /proc until its parent has reaped it, so a missing entry also means no zombie
// is left.
bool process_exists(pid_t pid) { return stdfs::exists("/proc/" + std::to_string(pid)); }

// Each link carries $(...), backticks, a pipe and a redirection; run through a shell they would
// create marker, so its absence and a single recorded argument equal to the link show that the
// text went straight to the program.
TEST(DesktopOpen, TheTextReachesXdgOpenAsOneArgumentAndNoShellSeesIt) {
    FakePrograms fakes({"xdg-open"});
    const stdfs::path marker = fakes.folder() / "ran";
    const std::vector<std::string> links = {
        "http://example.invalid/?a=1&b=$(touch " + marker.string() + ");`touch " + marker.string() + "` | cat > x",
        "mailto:someone@example.invalid?subject=Hello world&body='quoted' \"too\"",
    };
    LinuxHost host;
    for (const std::string& link : links) {
        // Removing the record first makes arguments(true) wait for this link's run instead of
        // reading the previous one.
        stdfs::remove(fakes.record());
        // An empty answer means success.
        EXPECT_EQ(host.open_with_desktop(link), "");
        EXPECT_EQ(fakes.arguments(true), std::vector<std::string>{link});
    }
    EXPECT_FALSE(stdfs::exists(marker));
}

TEST(DesktopOpen, ALinkThatXdgOpenWouldTakeForAnOptionIsRefused) {
    FakePrograms fakes({"xdg-open"});
    LinuxHost host;
    // Links starting with '-', and the empty link, must get a reason, and the record's absence
    // shows xdg-open was never started.
    for (const char* link : {"--help", "-x http://example.invalid/", ""})
        EXPECT_NE(host.open_with_desktop(link), "") << link;
    EXPECT_EQ(fakes.arguments(false), std::nullopt);
}

TEST(DesktopOpen, WithoutXdgOpenTheReasonIsGiven) {
    Environment environment;
    const stdfs::path empty = stdfs::temp_directory_path() / ("mirvo-empty-" + std::to_string(::getpid()));
    stdfs::create_directories(empty);
    // With only an empty folder on PATH the lookup fails and the exact reason is returned.
    environment.set("PATH", empty.string());
    LinuxHost host;
    EXPECT_EQ(host.open_with_desktop("http://example.invalid/"), "xdg-open is not installed");
    stdfs::remove_all(empty);
}

TEST(DesktopOpen, AStartedProgramIsWaitedForAndLeavesNoZombie) {
    std::string error;
    // true exits at once, so its entry leaves /proc only when its status has been collected; the
    // loop allows up to ten seconds for that.
    const pid_t pid = start_detached({"true"}, error);
    ASSERT_GT(pid, 0) << error;
    bool gone = false;
    for (int attempt = 0; attempt < 1000 && !gone; ++attempt) {
        gone = !process_exists(pid);
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone) << "the child stayed in the process table";
}

// LC_ALL, then LC_MESSAGES, then LANG: the first that is set and not empty decides, so "" for
// LC_ALL passes on to LC_MESSAGES, while "C" decides with no region.
TEST(LocaleRegion, TheFirstLocaleVariableSetNamesTheCountry) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::string region;
    };
    // es_419 shows a numeric region and sr_rs a lowercase one given back uppercase, with the
    // encoding or @modifier dropped; "pt" has no region, and text with shell characters gives
    // none.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "fi_FI.UTF-8", "FI"},
        {"", "de_AT@euro", "fi_FI.UTF-8", "AT"},
        {"C", std::nullopt, "fi_FI.UTF-8", ""},
        {std::nullopt, std::nullopt, "es_419.UTF-8", "419"},
        {std::nullopt, std::nullopt, "sr_rs@latin", "RS"},
        {std::nullopt, std::nullopt, "pt", ""},
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "xx_$(id).UTF-8", ""},
    };
    LinuxHost host;
    for (const Case& c : cases) {
        Environment environment;
        environment.set("LC_ALL", c.all);
        environment.set("LC_MESSAGES", c.messages);
        environment.set("LANG", c.lang);
        EXPECT_EQ(host.locale_region(), c.region) << c.lang.value_or("-");
    }
}

// With MIRVO_NONINTERACTIVE set, every dialog comes back Unavailable with a reason naming
// non-interactive.
TEST(ZenityDialogs, AreAnsweredAsCancelledWhenNobodyCanAnswer) {
    Environment environment;
    environment.set("MIRVO_NONINTERACTIVE", "1");
    LinuxHost host;
    for (const DialogAnswer& answer :
         {host.file_dialog(FileDialogKind::Open, {}), host.edit_dialog("t", "p", "x"), host.properties_dialog("n")}) {
        EXPECT_EQ(answer.status, DialogStatus::Unavailable);
        EXPECT_NE(answer.reason.find("non-interactive"), std::string::npos) << answer.reason;
    }
}

TEST(ZenityDialogs, FileSelectionGetsTheFiltersAndGivesThePath) {
    FakePrograms fakes({"zenity"});
    // The trailing newline printed with the answer is removed from the value.
    fakes.answer("/home/someone/My Levels/level 1.lvl\n");
    const DialogAnswer answer = zenity_file_dialog(
        FileDialogKind::Open, {{"Levels | maps", {"*.lvl", "*.map"}}, {"All files", {"*.*"}}});
    ASSERT_EQ(answer.status, DialogStatus::Confirmed);
    EXPECT_EQ(answer.values, std::vector<std::string>{"/home/someone/My Levels/level 1.lvl"});
    EXPECT_EQ(fakes.arguments(false),
              (std::vector<std::string>{"--file-selection", "--title=Open", "--file-filter=Levels / maps | *.lvl *.map",
                                        "--file-filter=All files | *"}));

    // Exit status 1 reads as Cancelled, and 255 as Unavailable.
    fakes.answer("", 1);
    const DialogAnswer cancelled = zenity_file_dialog(FileDialogKind::Save, {});
    EXPECT_EQ(cancelled.status, DialogStatus::Cancelled);
    EXPECT_EQ(fakes.arguments(false), (std::vector<std::string>{"--file-selection", "--save", "--title=Save As"}));

    fakes.answer("", 255);
    EXPECT_EQ(zenity_file_dialog(FileDialogKind::Open, {}).status, DialogStatus::Unavailable);
}

TEST(ZenityDialogs, TheEditDialogSpeaksUtf8ToZenityAndTheCodePageToTheCore) {
    FakePrograms fakes({"zenity"});
    // The UTF-8 answer comes back in the code page: \xc3\xa9 becomes \xe9, while & and <b> pass
    // unchanged.
    fakes.answer("caf\xc3\xa9 & <b>\n");
    // The initial text goes the other way, \xef to \xc3\xaf, and the backslash-n stays two literal
    // characters.
    const DialogAnswer answer = zenity_edit_dialog("EditValue", "Enter new value:", "na\xefve \\n");
    ASSERT_EQ(answer.status, DialogStatus::Confirmed);
    EXPECT_EQ(answer.values, std::vector<std::string>{"caf\xe9 & <b>"});
    EXPECT_EQ(fakes.arguments(false),
              (std::vector<std::string>{"--entry", "--title=EditValue", "--text=Enter new value:",
                                        "--entry-text=na\xc3\xafve \\n"}));
}

TEST(ZenityDialogs, ThePropertiesFormGivesItsThreeFields) {
    FakePrograms fakes({"zenity"});
    // Fields are split at \x1f; the literal is broken in two so that the second \x1f is not read
    // together with the hex digits b and a of "base" as one escape.
    fakes.answer("\x1fpanel\x1f" "base\n");  // the name left empty keeps the component's
    const DialogAnswer answer = zenity_properties_dialog("ok_button");
    ASSERT_EQ(answer.status, DialogStatus::Confirmed);
    EXPECT_EQ(answer.values, (std::vector<std::string>{"ok_button", "panel", "base"}));
    const auto arguments = fakes.arguments(false);
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->at(0), "--forms");
    // Argument 1 is not checked; argument 2 must name the component in quotes, and arguments 3 to
    // 5 are the three entries in order.
    EXPECT_NE(arguments->at(2).find("'ok_button'"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(arguments->begin() + 3, arguments->begin() + 6),
              (std::vector<std::string>{"--add-entry=Name:", "--add-entry=Parent:", "--add-entry=Inherit:"}));
}

// The real zenity under Xvfb: each dialog is shown with our arguments (zenity
// ends at once, with an error, on arguments it does not take) and stays up until
// it is closed; closing it here reads as a dialog that could not be answered.
TEST(ZenityDialogs, TheRealZenityShowsEachDialog) {
    // Skipped where zenity or Xvfb is missing.
    const std::string zenity = find_on_path("zenity");
    if (zenity.empty()) GTEST_SKIP() << "zenity is not installed";
    test::Xvfb display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb did not start";
    Environment environment;
    environment.set("DISPLAY", display.name());
    // Unsetting WAYLAND_DISPLAY leaves zenity only the Xvfb display.
    environment.set("WAYLAND_DISPLAY", std::nullopt);

    using Dialog = std::function<DialogAnswer()>;
    const std::vector<std::pair<const char*, Dialog>> dialogs = {
        {"--file-selection",
         [] { return zenity_file_dialog(FileDialogKind::Open, {{"Images", {"*.png", "*.jpg"}}}); }},
        {"--entry", [] { return zenity_edit_dialog("EditValue", "Enter new value:", "hello"); }},
        {"--forms", [] { return zenity_properties_dialog("ok_button"); }},
    };
    for (const auto& [option, dialog] : dialogs) {
        // std::async runs the blocking dialog on another thread while this one looks for its
        // zenity.
        auto shown = std::async(std::launch::async, dialog);
        // Our child zenity with this dialog's option, still running after a while.
        pid_t child = -1;
        // Up to 500 scans of the numeric /proc entries, 10 ms apart, which is five seconds.
        for (int attempt = 0; attempt < 500 && child < 0; ++attempt) {
            for (const auto& entry : stdfs::directory_iterator("/proc")) {
                const std::string name = entry.path().filename();
                if (name.find_first_not_of("0123456789") != std::string::npos) continue;
                std::ifstream status(entry.path() / "stat");
                std::string pid, command, state, parent;
                // The first four fields of stat are pid, command, state and parent pid; only
                // children of this test process are considered.
                if (!(status >> pid >> command >> state >> parent) || parent != std::to_string(::getpid()))
                    continue;
                std::ifstream line(entry.path() / "cmdline", std::ios::binary);
                std::stringstream text;
                text << line.rdbuf();
                // cmdline separates arguments by zero bytes, so the option followed by a zero
                // matches it only as a whole argument.
                if (text.str().find(std::string(option) + '\0') != std::string::npos)
                    child = static_cast<pid_t>(std::stoi(name));
            }
            if (child < 0) std::this_thread::sleep_for(10ms);
        }
        ASSERT_GT(child, 0) << option << ": zenity was not started";
        // Still running after 500 ms shows zenity took the arguments; SIGTERM then ends it, and
        // the call must come back within ten seconds as Unavailable.
        EXPECT_EQ(shown.wait_for(500ms), std::future_status::timeout) << option << ": zenity did not take its arguments";
        ::kill(child, SIGTERM);
        ASSERT_EQ(shown.wait_for(10s), std::future_status::ready) << option;
        EXPECT_EQ(shown.get().status, DialogStatus::Unavailable) << option;
    }
}

}  // namespace
}  // namespace mirvo::host
