// Hostile game folders, user folders and environments run through the real
// executable: each run is bounded in time, has a scratch folder of its own, and
// must end with its exit code and a line on standard error saying why, creating
// nothing outside the game and user folders. Signals are real signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_process.h"

namespace {

namespace fs = std::filesystem;
using mirvo::e2e::read_file;
using Clock = std::chrono::steady_clock;

// A minimal valid prog.xml: console and logging on, developer mode off, and one LINUX/LARGE
// variant using ri_soft. Cases copy it and then edit or replace it.
constexpr char kStandardProgXml[] = R"(<?xml version="1.0" encoding="utf-8"?>
<prog>
<array id="PARAMETERS">
  <node id="DEVELOPER" developer_mode="0" console="1" logging="1" />
</array>
<array id="VARIANTS">
  <node id="LINUX/LARGE" renderer_implementation="ri_soft" />
</array>
</prog>
)";

// Creates any missing parent folders first. The stream is binary, so the bytes are written exactly
// as given, including NULs and byte-order marks.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The standard configuration with one attribute text added to the application node.
std::string prog_xml_with_application(const std::string& attributes) {
    // The APPLICATION node goes right after the PARAMETERS opening tag. For example,
    // "fps_limit=\"30\"" gives <node id="APPLICATION" fps_limit="30" /> as that array's first
    // node.
    std::string text = kStandardProgXml;
    const std::string anchor = "<array id=\"PARAMETERS\">\n";
    text.insert(text.find(anchor) + anchor.size(), "  <node id=\"APPLICATION\" " + attributes + " />\n");
    return text;
}

std::string prog_xml_with_renderer(const std::string& renderer) {
    // Only the first renderer_implementation attribute is rewritten, and the standard text has
    // just one, in its single variant.
    std::string text = kStandardProgXml;
    const std::string old = "renderer_implementation=\"ri_soft\"";
    text.replace(text.find(old), old.size(), "renderer_implementation=\"" + renderer + "\"");
    return text;
}

// Writes the value least significant byte first, four bytes in all; 16 becomes 10 00 00 00 in hex.
void put_u32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// A package whose entries are all empty, under the given names.
std::string empty_entries_package(const std::vector<std::string>& names) {
    // The directory is a 32-bit entry count, then for each name the name's bytes, a NUL, and four
    // 32-bit values: 16, 0, 0, 0.
    std::string directory;
    put_u32(directory, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        directory += name;
        directory.push_back('\0');
        put_u32(directory, 16);
        put_u32(directory, 0);
        put_u32(directory, 0);
        put_u32(directory, 0);
    }
    // The header is 16 bytes: 8 magic bytes plus two 32-bit values. The first value equals that
    // length, where the directory begins, and the second is where the directory ends, which is
    // also the total length of the result.
    std::string bytes("PAK\0V11\0", 8);
    put_u32(bytes, 16);
    put_u32(bytes, static_cast<uint32_t>(16 + directory.size()));
    return bytes + directory;
}

// One scratch folder: the game folder (the working folder of the run), the user's
// home and data home, and whatever a case adds beside them.
struct Scratch {
    // Everything a case creates lives below root, and the Hostile fixture removes the whole folder
    // afterwards.
    fs::path root;
    fs::path game() const { return root / "game"; }
    fs::path data() const { return root / "data"; }
    // The user folder of the hostile fixture program, below the data home.
    fs::path user() const { return data() / "Mirvo_Tests" / "E2E_Hostile"; }
    // %.4d pads to four digits: 1 gives mirvo-0001.log and 42 gives mirvo-0042.log.
    fs::path log(int number = 1) const {
        char name[32];
        std::snprintf(name, sizeof name, "mirvo-%.4d.log", number);
        return user() / "logs" / name;
    }
};

struct RunOptions {
    // Arguments after ./mirvo, which the hostile fixture reads as the action to take and its
    // operands.
    std::vector<std::string> arguments;
    std::optional<fs::path> data_home;  // else the scratch data folder
    // When set, the child runs with RLIMIT_FSIZE at this many bytes, so writes past it fail.
    std::optional<rlim_t> file_size_limit;
    bool errors_to_closed_pipe = false;  // standard error is a pipe nobody reads
};

struct Outcome {
    // For example, a run killed after timing out gives -9 (SIGKILL).
    int exit_code = -1;  // -signal when a signal ended the process
    bool timed_out = false;
    // The time from fork to reaping, measured on the steady clock.
    double seconds = 0;
    std::string errors;
};

class Child {
  public:
    // Starts mirvo at once, in the game folder, with an environment of only these five variables,
    // so anything in the test's own environment, such as DISPLAY, never reaches the run. Standard
    // output goes to /dev/null and standard error to stderr.txt, or to a pipe that has no reader.
    Child(const Scratch& scratch, const RunOptions& options) : errors_path_(scratch.root / "stderr.txt") {
        const fs::path data = options.data_home.value_or(scratch.data());
        std::vector<std::string> environment = {
            "HOME=" + (scratch.root / "home").string(), "XDG_DATA_HOME=" + data.string(),
            "MIRVO_NONINTERACTIVE=1", "PATH=/usr/bin:/bin",
            "LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS};
        std::vector<std::string> arguments = {"./mirvo"};
        arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
        // argv and envp point into the two string vectors, which exist in the child's copy of
        // memory until execve.
        std::vector<char*> argv, envp;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string game = scratch.game().string();
        const std::string errors = errors_path_.string();

        int pipe_ends[2] = {-1, -1};
        // If the pipe cannot be made, no process starts and pid_ stays -1, so the destructor kills
        // nothing.
        if (options.errors_to_closed_pipe && ::pipe(pipe_ends) != 0) return;
        // The clock starts before fork, so the time limit in wait covers the whole start-up.
        start_ = Clock::now();
        pid_ = ::fork();
        if (pid_ == 0) {
            // 120 and 121 mark a failure to enter the game folder or to start the executable, set
            // apart from mirvo's own codes.
            if (::chdir(game.c_str()) != 0) ::_exit(120);
            const int null_out = ::open("/dev/null", O_WRONLY);
            ::dup2(null_out, 1);
            if (options.errors_to_closed_pipe) {
                ::dup2(pipe_ends[1], 2);
                ::close(pipe_ends[0]);
            } else {
                ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            }
            if (options.file_size_limit) {
                // Soft and hard limits are set to the same value, and both are inherited across
                // execve.
                const rlimit limit = {*options.file_size_limit, *options.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(121);
        }
        // The parent keeps no end of the pipe, and the child's copy of the read end is closed, so
        // once the write end has been duplicated onto descriptor 2 there is no reader left.
        if (options.errors_to_closed_pipe) {
            ::close(pipe_ends[0]);  // nobody reads: a write gives SIGPIPE or EPIPE
            ::close(pipe_ends[1]);
        }
    }

    // A run a failed assertion left behind is ended, never left running.
    ~Child() {
        // Only a child that was started and not yet reaped by wait is killed, so a finished run's
        // process id is never signalled.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Used to send a signal to the running game.
    pid_t pid() const { return pid_; }

    // Waits for the end of the process, killing it after `limit`.
    Outcome wait(std::chrono::milliseconds limit) {
        Outcome run;
        int status = 0;
        // Polls every 5 ms without blocking. Past the limit, it kills the child and collects it,
        // so wait always returns.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() - start_ > limit) {
                run.timed_out = true;
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Marks the child as collected, so the destructor will not signal a process id that may
        // already have been reused.
        reaped_ = true;
        run.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        // A normal exit gives its code; a death by signal gives the signal number negated.
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        // Standard error is read from the file. When it went to a pipe, this file was never opened
        // for this run.
        run.errors = read_file(errors_path_);
        return run;
    }

  private:
    fs::path errors_path_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    Clock::time_point start_;
};

// Every path below the scratch folder except the game, home and data folders and
// the captured standard error.
std::set<std::string> outside_listing(const Scratch& scratch) {
    // Only the top-level name of each path decides whether it is allowed, so anything at any depth
    // inside game, home or data is left out.
    std::set<std::string> paths;
    const std::set<std::string> allowed = {"game", "home", "data", "stderr.txt"};
    for (auto it = fs::recursive_directory_iterator(scratch.root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = it->path().lexically_relative(scratch.root);
        if (allowed.count(relative.begin()->string()) != 0) {
            // The path equals its own first component only at the top level, so recursion into an
            // allowed folder is skipped there. An allowed file such as stderr.txt has nothing to
            // recurse into.
            if (it->is_directory() && relative == *relative.begin()) it.disable_recursion_pending();
            continue;
        }
        // case.txt is written before the first listing, so it shows up in both listings and never
        // counts as a change.
        paths.insert(relative.string());
    }
    return paths;
}

class Hostile : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const fs::path& root : roots_) fs::remove_all(root);
    }

    // A fresh scratch folder with a runnable game that uses the standard configuration.
    Scratch make_scratch(const std::string& name) {
        Scratch scratch;
        // The process id and the number of scratch folders made so far give each case in a test a
        // folder of its own.
        scratch.root = fs::temp_directory_path() /
                       ("mirvo-hostile-" + std::to_string(::getpid()) + "-" + std::to_string(roots_.size()));
        // Recorded before anything is created, so TearDown removes the folder even if a later step
        // throws.
        roots_.push_back(scratch.root);
        fs::remove_all(scratch.root);
        fs::create_directories(scratch.game() / "core");
        fs::create_directories(scratch.root / "home");
        fs::copy_file(MIRVO_EXE, scratch.game() / "mirvo");
        fs::copy_file(PROG_HOSTILE, scratch.game() / "prog.so");
        fs::copy_file(RI_SOFT, scratch.game() / "core" / "ri_soft.so");
        write_file(scratch.game() / "prog.xml", kStandardProgXml);
        // case.txt holds the case's name, which helps when looking at a folder left behind.
        write_file(scratch.root / "case.txt", name);
        return scratch;
    }

    std::vector<fs::path> roots_;
};

struct HostileCase {
    const char* title;
    // Edits the fresh scratch folder and fills in the run options before the run.
    std::function<void(Scratch&, RunOptions&)> prepare;
    int exit_code;
    std::vector<std::string> errors_have;   // on standard error
    std::vector<std::string> errors_lack;
    // Runs after the common checks; empty when the exit code and standard error checks are enough.
    std::function<void(const Scratch&, const Outcome&)> check;  // more, where a case needs it
};

TEST_F(Hostile, GameFoldersEndWithAClearMessageInBoundedTime) {
    const HostileCase cases[] = {
        {"a back-end name with a path is refused and its library never loaded",
         [](Scratch& s, RunOptions& o) {
             // The renderer name climbs out of the game folder to a real library placed there. The
             // refusal must come before any load, and the check below looks for an evil-ran file
             // in the game folder.
             write_file(s.game() / "prog.xml", prog_xml_with_renderer("../../outside/evil"));
             fs::create_directories(s.root / "outside");
             fs::copy_file(EVIL_BACKEND, s.root / "outside" / "evil.so");
             o.arguments = {"frames", "1"};
         },
         1,
         {"RendImp Library name '../../outside/evil.dll' refused", "Core initialization failed."},
         {},
         [](const Scratch& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.game() / "evil-ran")); }},
        {"a screenshot to an http name writes nothing",
         [](Scratch&, RunOptions& o) { o.arguments = {"shot", "http://shot.png"}; },
         0,
         {"log written to"},
         {},
         [](const Scratch& s, const Outcome&) {
             EXPECT_FALSE(fs::exists(s.game() / "http"));
             EXPECT_NE(read_file(s.log()).find("hostile screenshot answer (none)"), std::string::npos);
         }},
        {"a picture saved under names that leave the game's folders writes nothing there",
         [](Scratch& s, RunOptions& o) {
             // A 1 x 1 TGA as the game's picture "pic".
             write_file(s.game() / "pic.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\x20\1\2\3", 21));
             fs::create_directories(s.root / "outside");
             o.arguments = {"save", "res://../outside/a.png", "user://../../b.png", "../outside/c.tga",
                            (s.root / "outside" / "d.jpg").string(), "user://kept.png"};
         },
         0,
         {"log written to"},
         {},
         [](const Scratch& s, const Outcome&) {
             const std::string log = read_file(s.log());
             for (const std::string& name : std::vector<std::string>{"res://../outside/a.png", "user://../../b.png", "../outside/c.tga",
                                            (s.root / "outside" / "d.jpg").string()})
                 EXPECT_NE(log.find("hostile saved '" + name + "' 0"), std::string::npos) << name << "\n" << log;
             EXPECT_NE(log.find("hostile saved 'user://kept.png' 1"), std::string::npos) << log;
             EXPECT_TRUE(fs::exists(s.user() / "kept.png"));
             // The outside folder exists before the run, so it must still be empty afterwards.
             EXPECT_TRUE(fs::is_empty(s.root / "outside"));
             EXPECT_FALSE(fs::exists(s.data() / "b.png"));
         }},
        {"a file search cannot climb out of the search paths' folders, and ./ is dropped",
         [](Scratch& s, RunOptions& o) {
             write_file(s.root / "secret" / "key.txt", "secret");
             write_file(s.game() / "data" / "sfx" / "a.ogg", "sound");
             // One search climbs to a secret folder beside the game; the other starts with ./ and
             // must find the same file as sfx would.
             o.arguments = {"find", "../../secret", "./sfx"};
         },
         0,
         {"log written to"},
         {},
         [](const Scratch& s, const Outcome&) {
             const std::string log = read_file(s.log());
             EXPECT_EQ(log.find("key.txt"), std::string::npos) << log;
             EXPECT_NE(log.find("hostile found 0 names in '../../secret'"), std::string::npos) << log;
             EXPECT_NE(log.find("hostile found 'sfx/a.ogg'"), std::string::npos) << log;
             EXPECT_NE(log.find("hostile found 1 names in './sfx'"), std::string::npos) << log;
         }},
        {"an fps_limit that is not a number keeps the program's frame time",
         [](Scratch& s, RunOptions& o) {
             // fps_limit is not a number, so the frame time stays at the program's 8 ms, and that
             // is said on standard error and in the log.
             write_file(s.game() / "prog.xml", prog_xml_with_application("fps_limit=\"abc\""));
             o.arguments = {"frames", "1"};
         },
         0,
         {"fps_limit 'abc' is not a number; the frame time stays 8 ms."},
         {},
         [](const Scratch& s, const Outcome&) {
             const std::string log = read_file(s.log());
             EXPECT_NE(log.find("] hostile frame time 8\n"), std::string::npos) << log;
             EXPECT_NE(log.find("fps_limit 'abc' is not a number"), std::string::npos) << log;
         }},
        {"a prog.xml that is not XML is said, and the game starts with defaults",
         [](Scratch& s, RunOptions& o) {
             // Bytes that do not begin with '<'. The parser's message must be passed on, and the
             // game must run with defaults and exit with 0.
             write_file(s.game() / "prog.xml", "\x7f" "ELF garbage");
             o.arguments = {"frames", "1"};
         },
        0,
         {"First non-whitespace char in XML document needs to be '<'",
          "prog.xml cannot be read: every setting keeps its default."},
         {},
         {}},
        {"a prog.xml cut before its variants ends with the reason",
         [](Scratch& s, RunOptions& o) {
             std::string text = kStandardProgXml;
             // The text is cut just before the VARIANTS array, so it stays well formed but offers
             // no variant, and the run ends with 255.
             write_file(s.game() / "prog.xml", text.substr(0, text.find("<array id=\"VARIANTS\">")));
             o.arguments = {"frames", "1"};
         },
         255,
         {"prog.xml has no build variant 'LINUX/LARGE' or 'LINUX' (array VARIANTS)"},
         {},
         {}},
        {"a damaged developer.xml is reported",
         [](Scratch& s, RunOptions& o) {
             // The DEVELOPER node has an attribute with no value. The parser's error must be
             // reported, and the run still ends with 0.
             write_file(s.game() / "developer.xml",
                        "<?xml version=\"1.0\"?><d><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" console /><x/></array></d>");
             o.arguments = {"frames", "1"};
         },
         0,
         {"MV_XMLReader Parsing Error1"},
         {},
         {}},
        {"a UTF-8 byte-order mark is skipped",
         [](Scratch& s, RunOptions& o) {
             // With the three bytes of a UTF-8 byte-order mark in front, the file must be read as
             // usual, with no parse error.
             write_file(s.game() / "prog.xml", std::string("\xEF\xBB\xBF") + kStandardProgXml);
             o.arguments = {"frames", "1"};
         },
         0,
         {"log written to"},
         {"First non-whitespace"},
         {}},
        {"a UTF-16 prog.xml is refused by name",
         [](Scratch& s, RunOptions& o) {
             std::string wide = "\xFF\xFE";
             // Each character followed by a NUL, after an FF FE mark, gives UTF-16 little endian
             // for this text, which is all ASCII.
             for (char c : std::string(kStandardProgXml)) wide += std::string(1, c) + '\0';
             write_file(s.game() / "prog.xml", wide);
             o.arguments = {"frames", "1"};
         },
        0,
         {"is encoded as UTF-16 (little endian), which is not supported: save it as UTF-8."},
         {},
         {}},
        {"attributes cut at the end of a long tag are reported",
         [](Scratch& s, RunOptions& o) {
             // An attribute of 5000 characters pushes fps_limit past the end of what the parser
             // reads; the cut must be reported, not silently dropped.
             write_file(s.game() / "prog.xml",
                        prog_xml_with_application("note=\"" + std::string(5000, 'n') + "\" fps_limit=\"30\""));
             o.arguments = {"frames", "1"};
         },
         0,
         {"Parsing error (buffer overrun)"},
         {},
         {}},
        {"an unusable user folder is said and no log is claimed",
         [](Scratch& s, RunOptions& o) {
             // A plain file where the data home's parent folder should be, so no user folder and
             // no log file can be created.
             write_file(s.root / "home" / "not-a-folder", "file");
             o.data_home = s.root / "home" / "not-a-folder" / "data";
             o.arguments = {"frames", "1"};
         },
         0,
         {"cannot create the log file", "this run has no log"},
         {"log written to"},
         {}},
        {"every log number taken: the oldest file is reused, the last run's log is kept",
         [](Scratch& s, RunOptions& o) {
             fs::create_directories(s.user() / "logs");
             // Every number from 0001 to 9999 is taken, so a new log must reuse one of the files.
             for (int number = 1; number <= 9999; ++number) write_file(s.log(number), "old");
             const auto now = fs::last_write_time(s.log(1));
             // Every log is set 10 s older than the first one's time, except 0042 at 100 s, and
             // then 9999 is set back to that time, making it the newest. So 0042 is the oldest and
             // is reused, while 9999, the last run's log, keeps "old".
             for (int number = 1; number <= 9999; ++number)
                 fs::last_write_time(s.log(number), now - std::chrono::seconds(number == 42 ? 100 : 10));
             fs::last_write_time(s.log(9999), now);
             o.arguments = {"frames", "1"};
         },
         0,
         {"log written to"},
         {},
         [](const Scratch& s, const Outcome& run) {
             EXPECT_EQ(read_file(s.log(9999)), "old");
             const std::string log = read_file(s.log(42));
             EXPECT_NE(log.find("reusing the oldest log file, 'user://logs/mirvo-0042.log'"), std::string::npos)
                 << log;
             EXPECT_NE(run.errors.find("mirvo-0042.log"), std::string::npos);
         }},
        {"a crafted logs package in the user folder does not slow the start",
         [](Scratch& s, RunOptions& o) {
             std::vector<std::string> names;
             // 200000 names outside the four-digit range plus the names 0001 to 9998, all as empty
             // entries of a logs.pak package in the user folder.
             for (int i = 0; i < 200000; ++i) names.push_back("mirvo-" + std::to_string(1000000 + i) + ".log");
             char name[32];
             for (int number = 1; number <= 9998; ++number) {
                 std::snprintf(name, sizeof name, "mirvo-%.4d.log", number);
                 names.push_back(name);
             }
             write_file(s.user() / "logs.pak", empty_entries_package(names));
             o.arguments = {"frames", "1"};
         },
         0,
         {"log written to"},
         {},
         [](const Scratch& s, const Outcome& run) {
             // Log 0001 must still be created on disk, and the run must stay under 5 s.
             EXPECT_TRUE(fs::exists(s.log(1)));
             EXPECT_LT(run.seconds, 5.0) << "a generous bound; the start takes well under a second";
         }},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case gets a new scratch folder, so no case sees another's files.
        Scratch scratch = make_scratch(c.title);
        RunOptions options;
        c.prepare(scratch, options);
        // The listing is taken after prepare, so folders a case creates on purpose, such as
        // outside or secret, are not counted as made by the run.
        const std::set<std::string> before = outside_listing(scratch);
        // The Child is a temporary; after wait has collected the process, its destructor sends no
        // signal.
        Outcome run = Child(scratch, options).wait(std::chrono::seconds(30));
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
        for (const std::string& text : c.errors_have)
            EXPECT_NE(run.errors.find(text), std::string::npos) << "missing: " << text << "\n" << run.errors;
        for (const std::string& text : c.errors_lack)
            EXPECT_EQ(run.errors.find(text), std::string::npos) << "unexpected: " << text << "\n" << run.errors;
        // Any path that appears or disappears outside game, home and data fails the case.
        EXPECT_EQ(outside_listing(scratch), before) << "something was created outside the game and user folders";
        if (c.check) c.check(scratch, run);
    }
}

// Polls a file until it holds `text`, for at most `limit`.
bool file_gets(const fs::path& path, const std::string& text, std::chrono::milliseconds limit) {
    // The file is read again every 10 ms; a file that does not exist yet does not stop the
    // polling.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A frame time of minutes (an fps_limit just above -2) is cut to a second, and each
// signal that asks to close is acted on within the wait: a clean shutdown with the
// log's summary, in far less than the frame time.
TEST_F(Hostile, SignalsThatAskToCloseEndAMinuteLongFrameCleanly) {
    // Each signal gets its own scratch folder and its own run.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        Scratch scratch = make_scratch(strsignal(signal));
        // An fps_limit just above -2, which the log below must show as a frame time of 1000000000.
        write_file(scratch.game() / "prog.xml", prog_xml_with_application("fps_limit=\"-1.999999\""));
        RunOptions options;
        // The forever action keeps the game running until something ends it.
        options.arguments = {"forever"};
        Child child(scratch, options);
        // The signal is sent only after the fixture logs that it is running, so it arrives during
        // a frame rather than during start-up. If that line never appears, the test stops and
        // shows standard error.
        ASSERT_TRUE(file_gets(scratch.log(), "hostile running", std::chrono::seconds(20)))
            << read_file(scratch.root / "stderr.txt");
        // The time is measured from the signal, not from the start, so the bound covers only the
        // shutdown.
        const auto sent = Clock::now();
        ::kill(child.pid(), signal);
        Outcome run = child.wait(std::chrono::seconds(30));
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        // A frame time of minutes would go far past this bound if the wait were not cut.
        EXPECT_LT(seconds, 5.0) << "a generous bound; the wait for a frame is one second at most";
        const std::string log = read_file(scratch.log());
        EXPECT_NE(log.find("hostile frame time 1000000000"), std::string::npos) << log;
        // The summary is written only by the normal shutdown path.
        EXPECT_NE(log.find("MIRVO log:"), std::string::npos) << log;
    }
}

// Standard error a pipe nobody reads, and a file-size limit the log outgrows: the
// writes fail and are said where they can be, and the game ends normally.
TEST_F(Hostile, BrokenPipesAndFileSizeLimitsFailWritesInsteadOfEndingTheGame) {
    {
        // Writes to standard error fail with EPIPE or raise SIGPIPE. The game must still exit with
        // 0, and the log, a file, must be complete up to its summary.
        SCOPED_TRACE("standard error is a pipe without a reader");
        Scratch scratch = make_scratch("pipe");
        RunOptions options;
        options.arguments = {"frames", "1"};
        options.errors_to_closed_pipe = true;
        Outcome run = Child(scratch, options).wait(std::chrono::seconds(30));
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(read_file(scratch.log()).find("MIRVO log:"), std::string::npos);
    }
    {
        SCOPED_TRACE("a file-size limit smaller than the log");
        Scratch scratch = make_scratch("limit");
        RunOptions options;
        options.arguments = {"frames", "1"};
        // 1500 bytes is set below the size of a full log here; the check below expects the log to
        // stay at or under it.
        options.file_size_limit = 1500;
        Outcome run = Child(scratch, options).wait(std::chrono::seconds(30));
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        // Standard error must say both that writing the log failed and that the log is incomplete.
        EXPECT_NE(run.errors.find("cannot write to the log file"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("is incomplete:"), std::string::npos) << run.errors;
        // A log that is known to be incomplete must not be reported as written.
        EXPECT_EQ(run.errors.find("log written to"), std::string::npos) << run.errors;
        // The limit is enforced by the system: the file cannot grow past 1500 bytes.
        EXPECT_LE(fs::file_size(scratch.log()), 1500u);
    }
}

}  // namespace
