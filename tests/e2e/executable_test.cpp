// Runs the real mirvo executable, headless, in a temporary game folder with a
// fixture program library, and checks its exit code, messages and log file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_process.h"

namespace {

namespace fs = std::filesystem;
using mirvo::e2e::read_file;

// Outcome of one headless run: the exit code (-1000 when the process did not exit normally), the
// captured standard error, and where the run's data home was, so a test can find its log under it.
struct RunResult {
    int exit_code;
    std::string errors;  // standard error
    fs::path data;       // the XDG data home of the run
};

// Each test gets its own temporary game folder holding a copy of the executable, the fixture
// prog.xml and the software renderer under core/; a test adds its program library with
// install_program and starts it with run.
class Executable : public ::testing::Test {
protected:
    // The folder is rebuilt from nothing for every test, so a case never sees files an earlier
    // test left, and TearDown removes it again.
    void SetUp() override {
        // The process id and the test's name keep runs of different test processes, and different
        // tests, in separate folders.
        root_ = fs::temp_directory_path() / ("mirvo-e2e-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed earlier run with the same process id and test name may have left,
        // because copy_file below fails when its target already exists.
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        // The executable is run as ./mirvo from inside the game folder, so it has to sit there
        // beside prog.so and prog.xml.
        fs::copy_file(MIRVO_EXE, root_ / "game" / "mirvo");
        fs::copy_file(PROG_XML, root_ / "game" / "prog.xml");
        fs::create_directories(root_ / "game" / "core");
        // The renderer goes in core/, the first place the renderer search tries; the "renderer
        // misspelled" case below expects that order.
        fs::copy_file(RI_SOFT, root_ / "game" / "core" / "ri_soft.so");
    }
    void TearDown() override { fs::remove_all(root_); }

    // copy_file throws if prog.so already exists, so a test that installs a second library first
    // removes the old one, as the failed-start loop does.
    void install_program(const char* library) { fs::copy_file(library, root_ / "game" / "prog.so"); }

    // `environment`: more "NAME=value" words for the run's environment.
    RunResult run(const std::string& arguments = "", const std::string& environment = "") {
        // Both paths lie below root_, so the log and the captured errors vanish with the folder in
        // TearDown.
        fs::path data = root_ / "data";
        fs::path errors = root_ / "stderr.txt";
        // A crash a test provokes leaves no core file behind.
        std::string command = "ulimit -c 0; cd '" + (root_ / "game").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              "-u SDL_VIDEODRIVER  HOME='" + root_.string() + "' XDG_DATA_HOME='" +
                              data.string() + "' MIRVO_NONINTERACTIVE=1 LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS " " + environment + " ./mirvo " + arguments +
                              " > /dev/null 2> '" + errors.string() + "'";
        // The shell's exit status stands for mirvo's. When mirvo dies of a signal, the shell
        // itself exits normally with 128 plus the signal number, and that is the code the crash
        // test below expects.
        int status = std::system(command.c_str());
        // -1000 is outside 0 to 255, so it never matches a real exit code in an EXPECT_EQ.
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        return {code, read_file(errors), data};
    }

    fs::path root_;
};

// Five frames, then a clean end: the log must open with the version banner and hold the worker
// thread's line, the fixture's exit line and the window's creation and destruction. Standard error
// must name the log's path.
TEST_F(Executable, RunsFramesAndWritesItsLog) {
    install_program(PROG_FRAMES);
    RunResult result = run("5");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    // A fresh data home gives the first log number, 0001. The folder below Mirvo_Tests is the
    // program's name with blanks as underscores, as in E2E_Frames.
    fs::path log = result.data / "Mirvo_Tests" / "E2E_Frames" / "logs" / "mirvo-0001.log";
    ASSERT_TRUE(fs::exists(log)) << result.errors;
    std::string text = read_file(log);
    // rfind with a start of 0 can match only at position 0, so this checks that the log begins
    // with the banner, not merely contains it.
    EXPECT_EQ(text.rfind("Mirvo (API 1226 + core 2301)\n--------------------------------\n", 0), 0u);
    EXPECT_NE(text.find("] [Worker]> worker says hi\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] fixture exit after 5 frames\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] SYSTEM: Unloading ProgImp Library.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] = Mirvo Created Window (320x240).\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] SYSTEM: Mirvo Destroying Window.\n"), std::string::npos) << text;
    EXPECT_NE(result.errors.find("mirvo: log written to " + log.string()), std::string::npos) << result.errors;
}

// No prog.so is installed, so the start-up's own message about the missing library must reach
// standard error, with exit code 1.
TEST_F(Executable, MissingProgramLibraryEndsWithOne) {
    RunResult result = run();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.errors.find("Could not locate Program library file. Please download and install the "
                                 "application again."),
              std::string::npos)
        << result.errors;
}

// A failed start: the system's message, then our line saying what to fix, and a
// non-zero exit code.
struct FailedStart {
    // The case's label, which SCOPED_TRACE shows when one of its expectations fails.
    const char* name;
    const char* library;  // the program library; null: none
    std::string prog_xml; // empty: the fixture's
    // 255 is how an exit(-1) of the executable shows up through the shell.
    int exit_code;
    std::vector<std::string> said;  // in this order on standard error
    // Texts that must not appear anywhere on standard error, such as generic driver advice.
    std::vector<std::string> never_said = {};
    // Extra NAME=value words passed to run, used here to pick the mistakes fixture's behaviour.
    std::string environment = {};
};

// A minimal prog.xml with one variant node whose id is LINUX, carrying the given attribute text
// unchanged. For example, variant_xml("resolutions=\"1x1\"") yields <node id="LINUX"
// resolutions="1x1" />.
std::string variant_xml(const std::string& variant_keys) {
    return "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"VARIANTS\">\n  <node id=\"LINUX\" " + variant_keys +
           " />\n</array>\n</prog>\n";
}

// One table of start-up failures run through the same shared game folder: each case sets up its
// own prog.so and prog.xml, runs once and checks exit code, message order, duplicates and
// forbidden text.
TEST_F(Executable, EveryFailedStartSaysWhatToFixAndEndsNonZero) {
    // The game folder's absolute path, which the expected messages quote in full.
    const std::string game = (root_ / "game").string();
    const FailedStart cases[] = {
        {"no program library", nullptr, "", 1,
         {"Could not locate Program library file.", "mirvo: cannot load the program library " + game +
                                                        "/prog.so"}},
        {"misspelled export", PROG_NO_EXPORTS, "", 1,
         {"Program library file bad: Interface not found.",
          "mirvo: " + game + "/prog.so exports no MV_GetProgramInterface",
          "Failed to initialize the application. You can try the following: 1) Reboot your system, "
          "2) Update your drivers, 3) Restart the application.\n"}},
        {"program refuses", PROG_REFUSES, "", 1,
         {"Program library file bad: Program couldn't be created.",
          "mirvo: MV_GetProgramInterface of " + game + "/prog.so returned 0"}},
        {"null record", PROG_NULL_RECORD, "", 1,
         {"Program library file bad: Program couldn't be created.", "mirvo: MV_GetInterface of"}},
        {"old interface", PROG_OLD_VERSION, "", 1,
         {"Program library uses incompatible MIRVO interface (1225 instead of 1226).",
          "mirvo: " + game + "/prog.so reports interface version 1225; this engine needs 1226"}},
        {"no variant for the platform", PROG_FRAMES,
         "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"VARIANTS\">\n"
         "  <node id=\"linux\" renderer_implementation=\"ri_soft\"/>\n"
         "  <node id=\"WINDOWS\" renderer_implementation=\"ri_soft\"/>\n</array>\n</prog>\n",
         255,
         {"mirvo: prog.xml has no build variant 'LINUX/LARGE' or 'LINUX' (array VARIANTS): the game "
          "cannot start. " + game + "/prog.xml holds the variant ids \"linux\", \"WINDOWS\"; ids are "
          "case-sensitive"}},
        // Every place tried, once, with the fix; no code of another system, no
        // advice about display drivers.
        {"renderer misspelled", PROG_FRAMES, variant_xml("renderer_implementation=\"ri_sfot\""), 1,
         {"mirvo: the renderer library 'ri_sfot.dll' (renderer_implementation in prog.xml) is not there: "
          "tried " + game + "/core/ri_sfot.so, " + game + "/ri_sfot.so, " +
              (root_ / "lib" / "mirvo" / "core" / "ri_sfot.so").string() + ": No such file.",
          "(it holds ri_soft.so).", "the renderer library 'ri_sfot.dll' could not be loaded",
          "Core initialization failed."},
         {"error code", "display adapter"}},
        {"a quote left open in prog.xml", PROG_FRAMES,
         "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
         "  <node id=\"DEVELOPER\" developer_mode=\"1 console=\"1\" />\n</array>\n<array id=\"VARIANTS\">\n"
         "  <node id=\"LINUX\" renderer_implementation=\"ri_soft\" />\n</array>\n</prog>\n",
         255,
         {"mirvo: " + game + "/prog.xml:4:51: a blank, '/>' or '>' must follow an attribute's value in <node> "
          "(is a quote missing?)",
          "mirvo: prog.xml has no build variant", "fix that fault first."},
         {"add <node id="}},
        {"init returns false", PROG_MISTAKES, "", 1,
         {"mirvo: the program's init returned false (program 'E2E Mistakes'): the game did not start."},
         {}, "MIRVO_E2E_MISTAKE=init-false"},
        {"sizes written with a star", PROG_FRAMES,
         variant_xml("renderer_implementation=\"ri_soft\" resolutions=\"640*480\""), 0,
         {"mirvo: resolutions=\"640*480\" of the variant: \"640*480\" is not a size: write each size as WxH"}},
        {"a size the screen cannot hold", PROG_FRAMES,
         variant_xml("renderer_implementation=\"ri_soft\" resolutions=\"20000x20000\""), 1,
         {"mirvo: the main window (20000x20000, windowed) cannot be created; the desktop is ",
          "resolutions=\"20000x20000\" of the variant", "Core initialization failed."}},
        {"renderer missing", PROG_FRAMES, variant_xml("renderer_implementation=\"ri_none\""), 1,
         {"Core initialization failed."}},
        // Last: the game's core/ folder goes.
        {"no core folder", PROG_FRAMES, "", 1,
         {"mirvo: the renderer library 'ri_soft.dll' (renderer_implementation in prog.xml) is not there",
          "(the game has no core/ folder, or it holds no libraries).", "Core initialization failed."}},
    };
    // Cases run in table order in one folder, so each starts by undoing the previous case's
    // prog.so and prog.xml. The core folder is not restored, which is why "no core folder" comes
    // last.
    for (const FailedStart& c : cases) {
        // Tags every failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        // Removing first lets install_program copy without meeting an existing file; a null
        // library leaves the game with no prog.so at all.
        fs::remove(root_ / "game" / "prog.so");
        if (c.library != nullptr) install_program(c.library);
        fs::remove(root_ / "game" / "prog.xml");
        // An empty prog_xml restores the fixture's file; any other text replaces it completely.
        if (c.prog_xml.empty()) fs::copy_file(PROG_XML, root_ / "game" / "prog.xml");
        else std::ofstream(root_ / "game" / "prog.xml") << c.prog_xml;
        // Only this case removes core/, so the renderer search finds no library folder at all.
        if (std::string(c.name) == "no core folder") fs::remove_all(root_ / "game" / "core");
        // A case with its own prog.xml gets the argument "2", as in the other runs that pass a
        // frame count; a case that uses the fixture's prog.xml gets none.
        RunResult result = run(c.prog_xml.empty() ? "" : "2", c.environment);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.errors;
        // Each search starts where the last text was found, so the said texts must appear in the
        // listed order. For example, with "A" then "B", a "B" that is printed only before "A" is
        // not accepted.
        size_t at = 0;
        for (const std::string& text : c.said) {
            at = result.errors.find(text, at);
            EXPECT_NE(at, std::string::npos) << text << "\n---\n" << result.errors;
            // Stops at the first missing text, so one failure is reported and the later texts are
            // not searched for.
            if (at == std::string::npos) break;
        }
        // Our own lines are said once, however often the start-up tries.
        for (const std::string& text : c.said) {
            // Only lines that begin with "mirvo: " are checked for repeats; messages from the rest
            // of the system may appear more than once.
            if (text.rfind("mirvo: ", 0) != 0) continue;
            const size_t first = result.errors.find(text);
            if (first != std::string::npos) {
                // A second match found from one past the first means the line was printed twice.
                EXPECT_EQ(result.errors.find(text, first + 1), std::string::npos) << "twice: " << text;
            }
        }
        for (const std::string& text : c.never_said)
            EXPECT_EQ(result.errors.find(text), std::string::npos) << text << "\n---\n" << result.errors;
    }
}

// A fixture built the old way must still bind and run, and it logs the frame time it received.
TEST_F(Executable, AnOlderProgramBindsThroughItsOwnRecord) {
    install_program(PROG_OLD_STYLE);
    RunResult result = run();
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    std::string text = read_file(result.data / "Mirvo_Tests" / "E2E_Old_Style" / "logs" / "mirvo-0001.log");
    EXPECT_NE(text.find("] old-style program bound, frame time 8\n"), std::string::npos) << text;
}

// A prog.so that is there but is no library for this engine: what is wrong with the
// file and what to build, not "could not locate".
TEST_F(Executable, AProgramLibraryThatIsThereButWrongSaysWhatIsWrong) {
    // The path of prog.so, which the expected messages quote in full.
    const std::string library = (root_ / "game" / "prog.so").string();
    struct Case {
        const char* name;
        std::string said;
    };
    // A text file that is not an ELF object at all, and a real 64-bit library whose class byte
    // says 32-bit: both must be called unloadable, with a reason, and never "could not locate".
    const Case cases[] = {
        {"text", "mirvo: cannot load the program library " + library + ": not an ELF file"},
        {"32-bit", "mirvo: " + library + " is 32-bit but this engine is 64-bit: build it for the engine's "
                   "architecture (without -m32)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a new prog.so, so the previous case's file is removed first.
        fs::remove(library);
        if (std::string(c.name) == "text") {
            std::ofstream(library) << "this is not a shared object";
        } else {
            // A 64-bit library marked as 32-bit in its identification bytes.
            install_program(PROG_FRAMES);
            // Opening with in and out together keeps the file's contents; only the single byte
            // written below changes.
            std::fstream file(library, std::ios::in | std::ios::out | std::ios::binary);
            // Offset 4 of an ELF file's identification holds its class, 1 for 32-bit and 2 for
            // 64-bit.
            file.seekp(4);
            file.put(1);  // ELFCLASS32
        }
        RunResult result = run();
        EXPECT_EQ(result.exit_code, 1) << result.errors;
        EXPECT_NE(result.errors.find("Program library file bad: Program couldn't be loaded."), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
        // Failing to load a file that exists must not be reported as a missing file.
        EXPECT_EQ(result.errors.find("Could not locate"), std::string::npos) << result.errors;
    }
}

// The lingering fixture's threads outlast the shutdown wait. The core must log how many threads
// still run, keep the libraries they use loaded, still write the log's summary, and end with exit
// code 0.
TEST_F(Executable, ThreadsThatOutliveTheShutdownWaitDoNotCrashTheEnd) {
    // Besides a thread of its own, the program's threads keep using a sound (played
    // by si_sdl into a file), a bitmap and a font while the core shuts down.
    install_program(PROG_LINGERING_THREAD);
    // The SDL sound back end and the three assets the fixture's threads use are added beside the
    // game.
    fs::copy_file(SI_SDL, root_ / "game" / "core" / "si_sdl.so");
    fs::copy_file(LINGERING_SOUND, root_ / "game" / "click.wav");
    fs::copy_file(LINGERING_BITMAP, root_ / "game" / "gem.png");
    fs::copy_file(LINGERING_FONT, root_ / "game" / "font.mft");
    // std::ios::trunc replaces the fixture's prog.xml. This variant is LINUX/LARGE and names both
    // the renderer and the sound back end.
    std::ofstream(root_ / "game" / "prog.xml", std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"DEVELOPER\" developer_mode=\"0\" console=\"1\" logging=\"1\" />\n</array>\n"
           "<array id=\"VARIANTS\">\n  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_soft\" "
           "sound_implementation=\"si_sdl\" />\n</array>\n</prog>\n";
    // SDL's disk driver writes the sound into a file under root_, so no sound device is needed.
    // The quotes keep that path one word in the shell command that run builds.
    RunResult result =
        run("", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + (root_ / "audio.raw").string() + "'");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    std::string text = read_file(result.data / "Mirvo_Tests" / "E2E_Lingering" / "logs" / "mirvo-0001.log");
    EXPECT_NE(text.find("si_sdl: playing through SDL audio driver 'disk'"), std::string::npos) << text;
    // Four threads are expected to be still running when the shutdown wait times out.
    EXPECT_NE(text.find("Time out: 4 threads left running!"), std::string::npos) << result.errors;
    EXPECT_NE(text.find("lingering fixture exit"), std::string::npos);
    EXPECT_NE(text.find("Keeping bitmaps, sounds, fonts and their libraries: 4 threads still run."),
              std::string::npos);
    EXPECT_NE(text.find("Keeping the program library loaded: 4 threads still run in it."), std::string::npos);
    // The sound library must stay loaded while threads may still use it.
    EXPECT_EQ(text.find("Unloading SoundImp Library."), std::string::npos);
    EXPECT_NE(text.find("MIRVO log: "), std::string::npos) << "the summary is written";
    // Only the end of the summary's open-file line is matched, so any count of open files passes.
    EXPECT_NE(text.find(" files left open..\n"), std::string::npos);
}

// With ri_soft.so removed from core/, no renderer can start, and start-up must fail with exit code
// 1.
TEST_F(Executable, AFailedInitialisationEndsWithOne) {
    install_program(PROG_FRAMES);
    fs::remove(root_ / "game" / "core" / "ri_soft.so");  // no renderer can start
    RunResult result = run();
    EXPECT_EQ(result.exit_code, 1) << result.errors;
    EXPECT_NE(result.errors.find("Core initialization failed."), std::string::npos) << result.errors;
}

// A prog.xml that has only a WINDOWS variant gives this platform nothing to run. The run must end
// with 255 before any window is made.
TEST_F(Executable, NoBuildVariantForThePlatformEndsWithMinusOne) {
    install_program(PROG_FRAMES);
    std::ofstream(root_ / "game" / "prog.xml", std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"VARIANTS\">\n"
           "  <node id=\"WINDOWS\" renderer_implementation=\"ri_soft\" />\n</array>\n</prog>\n";
    RunResult result = run();
    // An exit status of -1 is reported by the system as 255.
    EXPECT_EQ(result.exit_code, 255) << "-1 as the system reports it\n" << result.errors;
    EXPECT_EQ(result.errors.find("Created Window"), std::string::npos);
}

// The fixture needs a symbol no library defines. The message must name that symbol, say what to
// link, and still carry the generic "couldn't be loaded" line.
TEST_F(Executable, LoadErrorsCarryTheLoadersOwnText) {
    // A program library that needs a function nothing defines.
    install_program(PROG_UNRESOLVED);
    RunResult result = run();
    EXPECT_EQ(result.exit_code, 1) << result.errors;
    EXPECT_NE(result.errors.find("Program library file bad: Program couldn't be loaded."), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("prog.so needs the symbol e2e_fixture_nowhere_defined"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("link the library that defines it"), std::string::npos) << result.errors;
}

// The LINUX variant names no renderer and no sound back end. The run must still finish two frames,
// and the log must name si_sdl as the sound library that was picked.
TEST_F(Executable, WithoutARendererNameLinuxUsesItsOwn) {
    install_program(PROG_FRAMES);
    std::ofstream(root_ / "game" / "prog.xml", std::ios::trunc)
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"DEVELOPER\" console=\"1\" logging=\"1\" />\n</array>\n"
           "<array id=\"VARIANTS\">\n  <node id=\"LINUX\" />\n</array>\n</prog>\n";
    RunResult result = run("2");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    std::string text = read_file(result.data / "Mirvo_Tests" / "E2E_Frames" / "logs" / "mirvo-0001.log");
    EXPECT_NE(text.find("] fixture exit after 2 frames\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SoundImp Library: 'si_sdl.dll'"), std::string::npos) << text;
}

TEST_F(Executable, WithoutAHomeTheUserFolderIsRefused) {
    // setpriv needs root to switch to a user id, and 54321 is used as an id with no password
    // entry.
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as a user without a password entry (setpriv as root)";
    install_program(PROG_FRAMES);
    // Grants every permission on everything below root_ so the unprivileged user can enter the
    // folders, run the copied executable and write files.
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::path errors = root_ / "stderr.txt";
    // env -i empties the environment, so HOME and XDG_DATA_HOME are both unset. Leak detection is
    // turned off for this run.
    std::string command = "cd '" + (root_ / "game").string() +
                          "' && env -i MIRVO_NONINTERACTIVE=1 ASAN_OPTIONS=detect_leaks=0 "
                          "setpriv --reuid=54321 --regid=54321 --clear-groups ./mirvo 2 > /dev/null 2> '" +
                          errors.string() + "'";
    int status = std::system(command.c_str());
    std::string text = read_file(errors);
    // The run must still end with 0; only the user folder is refused.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("HOME is not set and the user has no password entry"), std::string::npos) << text;
    // If an unset HOME were taken as empty, the user folder would be made under /.local/share or
    // straight under /. Neither may appear.
    EXPECT_FALSE(fs::exists("/.local/share/Mirvo_Tests")) << "the user folder landed at the top";
    EXPECT_FALSE(fs::exists("/Mirvo_Tests"));
}

// The executable's own command line: which game folder runs (given with --game or
// as the first argument, else the folder mirvo was started from, a link's own
// folder included), what the program receives, and what mirvo answers itself.
TEST_F(Executable, TheCommandLineChoosesTheGameFolder) {
    // prog.so in the main game folder, for the --game and "folder first" cases.
    install_program(PROG_FRAMES);
    const std::string game = (root_ / "game").string();
    // A second game whose mirvo is a link to the first's, and whose renderer comes
    // from beside the real executable: its log lands under its own program name.
    const fs::path linked = root_ / "linked";
    // The linked game has no core/ folder of its own, so its renderer can only come from the
    // folder of the real executable the link points to.
    fs::create_directories(linked);
    fs::copy_file(PROG_FRAMES, linked / "prog.so");
    std::ofstream(linked / "prog.xml")
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"APPLICATION\" name=\"Linked\" />\n"
           "  <node id=\"DEVELOPER\" console=\"1\" logging=\"1\" />\n</array>\n<array id=\"VARIANTS\">\n"
           "  <node id=\"LINUX\" renderer_implementation=\"ri_soft\" />\n</array>\n</prog>\n";
    // A symbolic link to the first game's mirvo. Started through it, mirvo must take the link's
    // folder as the game folder, not the target's.
    fs::create_symlink(root_ / "game" / "mirvo", linked / "mirvo");
    // A game that answers --help itself.
    const fs::path own_help = root_ / "own_help";
    // A complete second game whose prog.xml sets game_handles_help, so --help has to reach the
    // program instead of being answered by mirvo.
    fs::create_directories(own_help / "core");
    fs::copy_file(PROG_FRAMES, own_help / "prog.so");
    fs::copy_file(RI_SOFT, own_help / "core" / "ri_soft.so");
    std::ofstream(own_help / "prog.xml")
        << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"APPLICATION\" name=\"Own Help\" game_handles_help=\"1\" />\n"
           "  <node id=\"DEVELOPER\" console=\"1\" logging=\"1\" />\n</array>\n<array id=\"VARIANTS\">\n"
           "  <node id=\"LINUX\" renderer_implementation=\"ri_soft\" />\n</array>\n</prog>\n";
    // An existing folder without prog.so, for the last case.
    fs::create_directories(root_ / "empty");

    // Unlike run, these cases start from root_ and give their own command line, so relative folder
    // arguments resolve against root_.
    struct Case {
        const char* what;
        std::string command;  // run from root_
        int exit_code;
        std::string said;     // on standard output or error
        std::string log;      // the run's log file below the data home; empty: none
        // Text that must appear in that log; checked only when log is set.
        std::string logged;
    };
    const std::string frames_log = "Mirvo_Tests/E2E_Frames/logs/mirvo-0001.log";
    // The first four cases check how the game folder is chosen, the next three how --help and
    // --version are answered, and the last four the refusals for bad folder arguments.
    const Case cases[] = {
        {"--game", "game/mirvo --game " + game + " 4", 0, "", frames_log, "fixture exit after 4 frames"},
        {"folder first", "game/mirvo ./game 4", 0, "", frames_log, "fixture exit after 4 frames"},
        {"started from a link", "linked/mirvo 2", 0, "", "Mirvo_Tests/Linked/logs/mirvo-0001.log",
         "fixture exit after 2 frames"},
        {"a link found along PATH", "PATH='" + linked.string() + "':\"$PATH\" mirvo 2", 0, "",
         "Mirvo_Tests/Linked/logs/mirvo-0001.log", "fixture exit after 2 frames"},
        {"--help", "game/mirvo --help", 0, "Usage: mirvo [--game DIR | DIR]", "", ""},
        {"--version", "game/mirvo --game " + game + " --version", 0, "interface version 1226", "", ""},
        {"the game's own --help", "game/mirvo --game own_help --help", 0, "",
         "Mirvo_Tests/Own_Help/logs/mirvo-0001.log", "fixture exit after 1 frames"},
        {"--game without a folder", "game/mirvo --game", 1, "mirvo: --game needs the game's folder", "", ""},
        {"--game with an empty name", "game/mirvo --game '' 3", 1, "mirvo: --game needs the game's folder", "", ""},
        {"a folder that is not there", "game/mirvo --game nowhere 3", 1,
         "mirvo: no game folder nowhere: give the folder that holds the game's prog.so", "", ""},
        {"a folder without prog.so", "game/mirvo empty", 1,
         "mirvo: the game folder " + (root_ / "empty").string() + "/ holds no prog.so", "", ""},
    };
    for (const Case& c : cases) {
        const fs::path data = root_ / "data";
        // Each case starts with no data home, so a game that runs writes log 0001, and a case that
        // runs no game can be checked by the data folder never appearing.
        fs::remove_all(data);
        const fs::path output = root_ / "output.txt";
        // The same headless environment as run, but with standard output and standard error merged
        // into one file, since usage and version text may go to standard output.
        const std::string command = "cd '" + root_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    "-u SDL_VIDEODRIVER HOME='" + root_.string() + "' XDG_DATA_HOME='" +
                                    data.string() + "' MIRVO_NONINTERACTIVE=1 LSAN_OPTIONS=suppressions=" +
                                    MIRVO_LSAN_SUPPRESSIONS " " + c.command + " > '" + output.string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string said = read_file(output);
        // A process that did not exit normally yields -1000, which no case expects.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1000, c.exit_code) << c.what << "\n" << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << "\n" << said;
        if (c.log.empty()) {
            // Only the cases that run no game leave the log empty, and for them not even the data
            // home may be created.
            EXPECT_FALSE(fs::exists(data)) << c.what << ": no game ran";
        } else {
            EXPECT_NE(read_file(data / c.log).find(c.logged), std::string::npos) << c.what << "\n" << said;
        }
    }
}

}  // namespace

namespace {

// Counts the places where part starts in text. Each search restarts one character past the last
// match, so overlapping matches all count; "aa" in "aaa" gives 2.
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A misspelled image, a missing sound and font, a sound file that is text and a
// broken colour tag, in developer mode: each is one line naming the file, in the log
// and on standard error; the game runs on.
TEST_F(Executable, MissingAssetsAndBrokenMarkupAreSaid) {
    // The mistakes fixture, told by MIRVO_E2E_MISTAKE=assets, asks for assets that are misspelled,
    // missing or unreadable, and draws a text with a broken colour tag.
    install_program(PROG_MISTAKES);
    std::string xml = read_file(PROG_XML);
    // 18 is the length of developer_mode="0". The flag is turned to 1 in the fixture's own
    // prog.xml text, and everything else stays as it is.
    xml.replace(xml.find("developer_mode=\"0\""), 18, "developer_mode=\"1\"");
    std::ofstream(root_ / "game" / "prog.xml", std::ios::trunc) << xml;
    fs::create_directories(root_ / "game" / "sounds");
    // A .wav file that holds text, so the sound is found but cannot be read.
    std::ofstream(root_ / "game" / "sounds" / "text.wav") << "not a sound\n";
    RunResult result = run("", "MIRVO_E2E_MISTAKE=assets");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    const std::string log =
        read_file(result.data / "Mirvo_Tests" / "E2E_Mistakes" / "logs" / "mirvo-0001.log");
    const std::string game = (root_ / "game").string();
    // The expected warning texts. Each begins with the asset's kind and name, and the ones for
    // missing files list every extension that was tried.
    const std::vector<std::string> lines = {
        "Bitmap 'data/gme' cannot be loaded: no such file; tried data/gme.png, data/gme.jpg, data/gme.tga, "
        "data/gme.bms along the search paths user:// (",
        "Sound 'sounds/click' cannot be loaded: no such file; tried sounds/click.wav, sounds/click.ogg, "
        "sounds/click.mp3 along the search paths",
        "Sound 'sounds/text' cannot be loaded: sounds/text.wav (" + game +
            "/sounds/text.wav) is not a sound file it can read",
        "Font 'fonts/missing.mft' cannot be loaded: no such file; tried fonts/missing.mft, fonts/missing.mft.xml",
    };
    for (const std::string& line : lines) {
        // The first 40 characters identify each warning. With the log's "] WARNING: " prefix it
        // must appear exactly once, so a failed load is not repeated.
        EXPECT_EQ(count_of(log, "] WARNING: " + line.substr(0, 40)), 1u) << line << "\n" << log;
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        // The same warning, led by "mirvo: ", must also reach standard error.
        EXPECT_NE(result.errors.find("mirvo: " + line.substr(0, 40)), std::string::npos) << result.errors;
    }
    EXPECT_NE(log.find("res:// (" + game + "/)"), std::string::npos) << log;
    // Drawn every frame, said once.
    EXPECT_EQ(count_of(log, "] WARNING: Text markup: the colour tag \"|gg0000|\""), 1u) << log;
    EXPECT_NE(log.find("at column 1 of \"|gg0000|broken\""), std::string::npos) << log;
    EXPECT_NE(log.find("] WARNING: [POPUP] Unable to load bitmap 'data/gme'."), std::string::npos) << log;
}

// A crash inside the program library, before the log opens and after: one line on
// standard error (and in the log once it is open) naming the signal and prog.so; the
// process still ends by the signal.
TEST_F(Executable, ACrashInTheProgramSaysWhereBeforeTheProcessEnds) {
    // Two crashes: bind-crash before the log file opens and frame-crash after it. Each must print
    // one line naming the signal and prog.so, and still end by the signal.
    install_program(PROG_MISTAKES);
    for (const char* mistake : {"bind-crash", "frame-crash"}) {
        SCOPED_TRACE(mistake);
        // A fresh data home for each crash, so frame-crash's log is 0001 and the bind-crash check
        // sees no log at all.
        fs::remove_all(root_ / "data");
        RunResult result = run("", std::string("MIRVO_E2E_MISTAKE=") + mistake);
        // The shell running mirvo reports its death by signal as 128 plus the signal number.
        EXPECT_EQ(result.exit_code, 128 + SIGSEGV) << result.errors;
        const std::string line = "mirvo: crash: SIGSEGV (invalid memory access) at address 0x0; program counter ";
        // The crash line must appear exactly once, not once per handler or thread.
        EXPECT_EQ(count_of(result.errors, line), 1u) << result.errors;
        EXPECT_NE(result.errors.find("inside the program library prog.so; backtrace: "), std::string::npos)
            << result.errors;
        // The backtrace gives places as offsets into prog.so.
        EXPECT_NE(result.errors.find(" prog.so+0x"), std::string::npos) << result.errors;
        const fs::path log = result.data / "Mirvo_Tests" / "E2E_Mistakes" / "logs" / "mirvo-0001.log";
        if (std::string(mistake) == "frame-crash") {
            // Only the frame crash is a call to address 0. The line must also name the place in
            // prog.so it was called from, and the same crash must reach the log, which is already
            // open by then.
            EXPECT_NE(result.errors.find("(no code there: a call through a bad function pointer?), called from "
                                         "prog.so+0x"),
                      std::string::npos)
                << result.errors;
            EXPECT_NE(read_file(log).find("] ERROR: crash: SIGSEGV"), std::string::npos) << read_file(log);
        } else {
            // The log is missing because bind-crash happens before the log file is opened.
            EXPECT_FALSE(fs::exists(log)) << "the crash came before the log";
        }
    }
}

}  // namespace
