// Tests of the Linux host: libraries, folders, message boxes, messages, clock and exit.
#include "host/linux/linux_host.h"
#include "host/linux/signals.h"
#include "scoped_env.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mirvo::host {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    // mkdtemp replaces XXXXXX in the buffer in place and creates the folder, so afterwards pattern
    // holds the real path. On failure it throws, and the test errors instead of running without a
    // folder.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "mirvo-host-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Parent folders are made first, so a file deep below a fresh home is written in one call. The
// content is written as raw bytes.
void write_file(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every test runs headless and never waits for a person: no display and no
// interactive boxes, whatever the machine running the tests has. The host starts
// on first use, after a test has arranged its environment.
// The process's signal handling, started once for this test program; the forced
// end is not tried here (it ends the process), see tests/e2e/signals_test.cpp.
void handle_signals_once() {
    // A function-local static runs its initialiser only once, so signal handling starts once per
    // test program however many tests call this. The callback given does nothing.
    static const bool started = [] {
        start_signal_handling([](int, const char*) {});
        return true;
    }();
    (void)started;
}

// The next message, waiting a little for the signal thread to pass one on.
std::optional<Message> next_message(LinuxHost& host) {
    // Up to 200 tries 5 ms apart, about a second in all, before reporting that no message came.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (std::optional<Message> message = host.poll_message()) return message;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

class LinuxHostTest : public testing::Test {
  protected:
    // The display variables are cleared so SDL finds no display, and MIRVO_NONINTERACTIVE keeps
    // message boxes from waiting. A test may change env_ further before its first call to host().
    LinuxHostTest() {
        env_.set("DISPLAY", std::nullopt);
        env_.set("WAYLAND_DISPLAY", std::nullopt);
        env_.set("SDL_VIDEODRIVER", std::nullopt);
        env_.set("MIRVO_NONINTERACTIVE", "1");
    }

    // The host is built on first use, so the environment a test sets before that call is the one
    // the host sees when it starts.
    LinuxHost& host() {
        if (!host_) host_ = std::make_unique<LinuxHost>();
        return *host_;
    }

    ScopedEnv env_;
    std::unique_ptr<LinuxHost> host_;  // after env_: ends before the environment is restored
};

// --- Libraries -------------------------------------------------------------------

TEST(LibraryFileName, MapsWindowsNamesToSharedObjects) {
    // A final ".dll" becomes ".so", and a name without an extension gains ".so". An existing ".so"
    // stays, and folders are kept. A ".dll" that is not at the end is left alone, and ".so" is
    // appended.
    const std::pair<const char*, const char*> cases[] = {
        {"prog.dll", "prog.so"},
        {"prog", "prog.so"},
        {"prog.so", "prog.so"},
        {"core/ri_soft.dll", "core/ri_soft.so"},
        {"name.dll.txt", "name.dll.txt.so"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(library_file_name(name), file) << name;
}

TEST_F(LinuxHostTest, LoadsALibraryAndFindsItsFunction) {
    // The fixture's mirvo_fixture_answer returns 42. A successful load leaves error code 0 and an
    // empty error text.
    LibraryHandle library = host().load_library(MIRVO_HOST_FIXTURE);
    ASSERT_NE(library, nullptr) << host().last_library_error();
    EXPECT_EQ(host().last_library_error_code(), 0);
    EXPECT_EQ(host().last_library_error(), "");

    using Answer = int (*)();
    auto answer = reinterpret_cast<Answer>(host().find_symbol(library, "mirvo_fixture_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // A symbol the library lacks gives null, not an error.
    EXPECT_EQ(host().find_symbol(library, "mirvo_fixture_absent"), nullptr);
    host().unload_library(library);
}

TEST_F(LinuxHostTest, FindsAWindowsNamedLibraryBesideTheExecutable) {
    // game_folder ends with '/', so names can be appended directly. It must be the fixture's
    // folder, compared after both paths are resolved.
    const std::string folder = host().game_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::path(MIRVO_HOST_FIXTURE).parent_path()));

    // The working folder is elsewhere, so only the executable's folder can supply it.
    TempFolder elsewhere;
    const fs::path working = fs::current_path();
    // The working folder is restored before the ASSERT below. A failing ASSERT returns at once and
    // would otherwise leave later tests running in a removed folder.
    fs::current_path(elsewhere.path());
    LibraryHandle library = host().load_library("mirvo_host_fixture.dll");
    fs::current_path(working);
    ASSERT_NE(library, nullptr) << host().last_library_error();
    EXPECT_NE(host().find_symbol(library, "mirvo_fixture_answer"), nullptr);
    host().unload_library(library);
}

TEST_F(LinuxHostTest, FallsBackToTheSystemSearch) {
    // The test executable itself needs SDL, so the system can find it by name.
    LibraryHandle library = host().load_library("libSDL2");
    ASSERT_NE(library, nullptr) << host().last_library_error();
    EXPECT_NE(host().find_symbol(library, "SDL_GetVersion"), nullptr);
    host().unload_library(library);
}

// Each failure sets a code and a text naming the file tried. In the missing-file case the text
// names the mapped absent.so, not the .dll asked for. Missing files share one code, files that are
// not shared objects share another, and an unresolved function gets a third.
TEST_F(LinuxHostTest, ReportsWhyALibraryDidNotLoad) {
    TempFolder temp;
    write_file(temp.path() + "/text.so", "this is not a shared object\n");
    write_file(temp.path() + "/empty.so", "");
    struct Case {
        const char* what;
        std::string name;
        int32_t code;
        std::string in_error;
    };
    const Case cases[] = {
        {"missing file", temp.path() + "/absent.dll", 126, "absent.so"},
        {"missing name on no search path", "mirvo_no_such_library", 126,
         "mirvo_no_such_library.so"},
        {"text file", temp.path() + "/text.dll", 193, "text.so"},
        {"empty file", temp.path() + "/empty.so", 193, "empty.so"},
        {"unresolved function", MIRVO_HOST_FIXTURE_UNRESOLVED, 127, "mirvo_fixture_missing"},
    };
    // SCOPED_TRACE adds the case name to every failure in the loop body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host().load_library(c.name), nullptr);
        EXPECT_EQ(host().last_library_error_code(), c.code);
        EXPECT_NE(host().last_library_error().find(c.in_error), std::string::npos)
            << host().last_library_error();

        // A later success clears the error.
        LibraryHandle library = host().load_library(MIRVO_HOST_FIXTURE);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(host().last_library_error_code(), 0);
        EXPECT_EQ(host().last_library_error(), "");
        host().unload_library(library);
    }
}

// A null handle yields no symbol, and unloading it does nothing. The test passes as long as
// neither call crashes.
TEST_F(LinuxHostTest, IgnoresANullLibrary) {
    EXPECT_EQ(host().find_symbol(nullptr, "mirvo_fixture_answer"), nullptr);
    host().unload_library(nullptr);
}

// --- Folders ---------------------------------------------------------------------

// In the table, a leading "~" stands for the temporary home folder.
std::string at_home(const std::string& home, const std::string& path) {
    // Only a leading '~' is replaced, so "~/data" becomes "<home>/data" and absolute paths pass
    // through unchanged.
    return !path.empty() && path[0] == '~' ? home + path.substr(1) : path;
}

// The cases expect these rules: trailing slashes are removed ("~/data/" gives "~/data"), and
// relative or empty XDG variables fall back to the defaults. Only the first absolute entry of
// XDG_DATA_DIRS counts. Documents and Desktop default to home folders of those names only when
// they exist. A user folder that is missing or equals home comes out empty.
TEST_F(LinuxHostTest, NamesFoldersByTheXdgRules) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> env;
        std::vector<const char*> folders;  // made below home
        std::string user_dirs_file;        // below home; empty: none
        std::string user_dirs;
        SystemFolders expected;
    };
    const std::string dirs_file = ".config/user-dirs.dirs";
    const Case cases[] = {
        {"nothing set, no user folders",
         {},
         {},
         "",
         "",
         {"~/.local/share", "/usr/local/share", "", ""}},
        {"nothing set, user folders present",
         {},
         {"Documents", "Desktop"},
         "",
         "",
         {"~/.local/share", "/usr/local/share", "~/Documents", "~/Desktop"}},
        {"data variables set",
         {{"XDG_DATA_HOME", "~/data/"}, {"XDG_DATA_DIRS", "relative/share:/opt/share/:/usr/share"}},
         {},
         "",
         "",
         {"~/data", "/opt/share", "", ""}},
        {"relative or empty data variables ignored",
         {{"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", ""}},
         {},
         "",
         "",
         {"~/.local/share", "/usr/local/share", "", ""}},
        {"user-dirs with $HOME, desktop is home",
         {},
         {"Docs", "Desktop"},
         dirs_file,
         "# written by xdg-user-dirs-update\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/\"\n",
         {"~/.local/share", "/usr/local/share", "~/Docs", ""}},
        {"user-dirs under XDG_CONFIG_HOME, absolute and missing folders",
         {{"XDG_CONFIG_HOME", "~/cfg"}},
         {"abs/docs", "Desktop"},
         "cfg/user-dirs.dirs",
         "XDG_DOCUMENTS_DIR=\"~/abs/docs/\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n",
         {"~/.local/share", "/usr/local/share", "~/abs/docs", ""}},
        {"documents equal to home",
         {},
         {"Documents"},
         dirs_file,
         "XDG_DOCUMENTS_DIR=\"$HOME\"\n",
         {"~/.local/share", "/usr/local/share", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own home and environment, both undone at the end of the iteration.
        // The fixture's host is reused, so later cases pass only if system_folders reads the
        // environment afresh on each call.
        TempFolder home;
        const std::string& h = home.path();
        ScopedEnv env;
        env.set("HOME", h);
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME"}) {
            env.set(name, std::nullopt);
        }
        for (const auto& [name, value] : c.env) env.set(name, at_home(h, value));
        for (const char* folder : c.folders) fs::create_directories(h + "/" + folder);
        if (!c.user_dirs_file.empty()) {
            std::string text = c.user_dirs;
            // Each '~' right after a quote is replaced with the home path, so "~/abs/docs/"
            // becomes "<home>/abs/docs/". The search restarts from the beginning each time, and
            // the loop ends because each replaced '~' is gone.
            for (size_t at = text.find("\"~"); at != std::string::npos; at = text.find("\"~")) {
                text.replace(at + 1, 1, h);
            }
            write_file(h + "/" + c.user_dirs_file, text);
        }

        const SystemFolders folders = host().system_folders();
        EXPECT_EQ(folders.roaming_data, at_home(h, c.expected.roaming_data));
        EXPECT_EQ(folders.common_data, at_home(h, c.expected.common_data));
        EXPECT_EQ(folders.documents, at_home(h, c.expected.documents));
        EXPECT_EQ(folders.desktop, at_home(h, c.expected.desktop));
    }
}

TEST_F(LinuxHostTest, TakesHomeFromThePasswordFileWithoutHOME) {
    // The password entry gives the home folder the host should fall back to once HOME is unset.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    env_.set("HOME", std::nullopt);
    env_.set("XDG_DATA_HOME", std::nullopt);
    std::string home = entry->pw_dir;
    // A home of "/" is cleared so the expectation is "/.local/share" rather than "//.local/share".
    if (home == "/") home.clear();
    EXPECT_EQ(host().system_folders().roaming_data, home + "/.local/share");
}

// --- Message boxes and start-up ----------------------------------------------------

struct BoxCase {
    BoxButtons buttons;
    BoxIcon icon;
    BoxAnswer first;
};
// Each case pairs a button set with the answer of its first button, which is what an unattended
// box returns. The icon does not change the output.
const BoxCase kBoxCases[] = {
    {BoxButtons::Ok, BoxIcon::None, BoxAnswer::Ok},
    {BoxButtons::OkCancel, BoxIcon::Warning, BoxAnswer::Ok},
    {BoxButtons::YesNoCancel, BoxIcon::Warning, BoxAnswer::Yes},
};

TEST_F(LinuxHostTest, NoninteractiveBoxesGoToStderrAndAnswerTheFirstButton) {
    // The host is started before capturing, so any start-up output stays out of the captured text.
    host();
    for (const BoxCase& c : kBoxCases) {
        testing::internal::CaptureStderr();
        const BoxAnswer answer =
            host().message_box("Mirvo", "Cannot load prog.dll", c.buttons, c.icon);
        // The box prints "[title] text" and a newline to stderr.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Mirvo] Cannot load prog.dll\n");
        EXPECT_EQ(answer, c.first);
    }
}

TEST_F(LinuxHostTest, ChoosesTheVideoDriverAndNeverWaitsHeadless) {
    struct Case {
        std::optional<std::string> requested;
        const char* started;
    };
    // With no display, an unset SDL_VIDEODRIVER starts the offscreen driver, while a requested
    // driver is used as given.
    const Case cases[] = {{std::nullopt, "offscreen"}, {"dummy", "dummy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        ScopedEnv env;
        // MIRVO_NONINTERACTIVE is removed, so the headless state alone must keep the box from
        // waiting.
        env.set("MIRVO_NONINTERACTIVE", std::nullopt);
        env.set("SDL_VIDEODRIVER", c.requested);
        // A second host, built inside the loop, starts under this case's environment.
        LinuxHost headless;
        ASSERT_NE(SDL_GetCurrentVideoDriver(), nullptr);
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), c.started);

        testing::internal::CaptureStderr();
        const BoxAnswer answer =
            headless.message_box("Title", "Text", BoxButtons::YesNoCancel, BoxIcon::None);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Title] Text\n");
        EXPECT_EQ(answer, BoxAnswer::Yes);
    }
}

TEST_F(LinuxHostTest, KeepsGoingWhenVideoCannotStart) {
    // An unknown driver makes video fail to start. The host must still be built, print exactly one
    // line saying so, and answer boxes through stderr.
    env_.set("SDL_VIDEODRIVER", "mirvo-no-such-driver");
    env_.set("MIRVO_NONINTERACTIVE", std::nullopt);
    testing::internal::CaptureStderr();
    host();
    const std::string start_up = testing::internal::GetCapturedStderr();
    EXPECT_NE(start_up.find("SDL video did not start"), std::string::npos) << start_up;
    EXPECT_EQ(std::count(start_up.begin(), start_up.end(), '\n'), 1) << start_up;

    testing::internal::CaptureStderr();
    EXPECT_EQ(host().message_box("T", "x", BoxButtons::OkCancel, BoxIcon::None), BoxAnswer::Ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[T] x\n");
    // The signals do not depend on SDL (EveryInterruptAndTerminationAsksToClose).
}

// --- Messages ----------------------------------------------------------------------

SDL_Event quit_event() {
    // The event is zero-initialised so every field the code doesn't set reads as zero.
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    return event;
}

// Draining the messages lets the host see a size change and put the window back to the size last
// given through create_window or keep_window_layout.
TEST_F(LinuxHostTest, AWindowKeepsTheSizeTheCoreGaveItLast) {
    env_.set("SDL_VIDEODRIVER", "offscreen");
    WindowSpec spec;
    spec.title = "resize";
    spec.client_width = 800;
    spec.client_height = 600;
    spec.maximise_box = true;
    ASSERT_TRUE(host().create_window(spec));
    auto* window = static_cast<SDL_Window*>(host().native_window());
    // Polls until the queue is empty, then reads the window's actual size.
    auto drain_and_size = [&] {
        while (host().poll_message()) {
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return std::make_pair(w, h);
    };
    // A drag to another size is undone.
    SDL_SetWindowSize(window, 700, 500);
    // A 700x500 size set without telling the host is undone to the spec's 800x600.
    EXPECT_EQ(drain_and_size(), std::make_pair(800, 600));
    // The renderer resizes for a new video mode and the core keeps that size.
    struct Case {
        int width, height;
        bool resizable;
    };
    for (const Case& c : {Case{1024, 768, true}, Case{320, 240, false}}) {
        SDL_SetWindowSize(window, c.width, c.height);
        WindowSpec kept = spec;
        kept.client_width = c.width;
        kept.client_height = c.height;
        kept.maximise_box = c.resizable;
        // keep_window_layout records the size the window already has, so draining leaves it there.
        host().keep_window_layout(kept);
        EXPECT_EQ(drain_and_size(), std::make_pair(c.width, c.height));
        // (Whether the window may be resized follows too, where the video driver
        // can change that; the offscreen one cannot.)
    }
    host().destroy_window();
}

TEST_F(LinuxHostTest, PointerPositionsFollowTheStretchOfTheFrame) {
    env_.set("SDL_VIDEODRIVER", "offscreen");
    WindowSpec spec;
    spec.title = "stretch";
    spec.client_width = 320;  // the back buffer
    spec.client_height = 240;
    ASSERT_TRUE(host().create_window(spec));
    auto* window = static_cast<SDL_Window*>(host().native_window());
    // Start-up messages are drained so the host knows the first size.
    while (host().poll_message()) {
    }
    struct Case {
        int window_width, window_height;
        int x, y;              // in the window
        int32_t mapped_x, mapped_y;  // in the back buffer
    };
    // Each axis is scaled on its own by back buffer over window, with the fraction dropped. At
    // 1280x720, x 1279 gives 1279*320/1280 = 319.75, so 319. Likewise y 719 gives 719*240/720,
    // about 239.7, so 239.
    const Case cases[] = {
        {320, 240, 100, 50, 100, 50},   // same size: as they come
        {640, 480, 100, 50, 50, 25},    // twice as large: halved
        {1280, 720, 1279, 719, 319, 239},  // another aspect ratio: each axis on its own
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, c.window_width, c.window_height);
        // Draining after each resize lets the host learn the new window size before the motion
        // arrives.
        while (host().poll_message()) {
        }
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window);
        motion.motion.x = c.x;
        motion.motion.y = c.y;
        ASSERT_EQ(SDL_PushEvent(&motion), 1);
        std::optional<Message> message = host().poll_message();
        while (message && message->kind != MessageKind::MouseMove) message = host().poll_message();
        ASSERT_TRUE(message.has_value()) << c.window_width;
        EXPECT_EQ(message->a, c.mapped_x) << c.window_width;
        EXPECT_EQ(message->b, c.mapped_y) << c.window_width;
    }
    host().destroy_window();
}

// Each SDL quit on its own becomes Close. A window close gives Close, and the SDL quit right after
// it gives Quit. A further quit after that is a Close again. Events with no mapping give nothing.
TEST(EventTranslator, GivesEachQuitAndWindowCloseOneClose) {
    const SDL_Event quit = quit_event();
    const SDL_Event close = window_event(SDL_WINDOWEVENT_CLOSE);
    const SDL_Event moved = window_event(SDL_WINDOWEVENT_MOVED);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    using Kind = std::optional<MessageKind>;
    const Kind none;
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<Kind> expected;
    };
    const Case cases[] = {
        {"repeated quits each ask to close",
         {quit, quit, quit},
         {MessageKind::Close, MessageKind::Close, MessageKind::Close}},
        {"window close, then SDL's quit", {close, quit}, {MessageKind::Close, MessageKind::Quit}},
        {"window close, SDL's quit, then another quit",
         {close, quit, quit},
         {MessageKind::Close, MessageKind::Quit, MessageKind::Close}},
        {"window closed twice",
         {close, quit, close, quit},
         {MessageKind::Close, MessageKind::Quit, MessageKind::Close, MessageKind::Quit}},
        {"events without a message", {moved, key}, {none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh translator is used per case, because its state links a window close to the quit
        // that follows.
        EventTranslator translator;
        for (size_t i = 0; i < c.events.size(); ++i) {
            // A fresh queue per event checks that each event gives at most one message.
            std::deque<Message> out;
            translator.translate(c.events[i], out);
            EXPECT_LE(out.size(), 1u);
            EXPECT_EQ(out.empty() ? none : Kind(out.front().kind), c.expected[i]) << "event " << i;
        }
    }
}

// Builds a keyboard event with the given scancode, keycode and modifiers, all other fields zero.
SDL_Event key_event(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

struct Translated {
    MessageKind kind;
    int32_t a;
};

// One translator sees all the events, so state carries from each to the next, and the messages
// keep their order.
std::vector<Translated> translate_all(const std::vector<SDL_Event>& events) {
    EventTranslator translator;
    std::deque<Message> out;
    for (const SDL_Event& event : events) translator.translate(event, out);
    std::vector<Translated> result;
    for (const Message& message : out) result.push_back({message.kind, message.a});
    return result;
}

TEST(EventTranslator, KeysGiveVirtualKeyCodesAndControlCharacters) {
    struct Case {
        const char* what;
        SDL_Event event;
        std::vector<Translated> expected;
    };
    // Letters give their upper-case code. Backspace, tab, return and escape also give a Char of
    // the same value, and Ctrl+C adds Char 3. With Alt held, the key is SysKeyDown and gives no
    // Char. A key with no code gives no message.
    const Case cases[] = {
        {"letter", key_event(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0), {{MessageKind::KeyDown, 'A'}}},
        {"letter up", key_event(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, 0), {{MessageKind::KeyUp, 'A'}}},
        {"right shift", key_event(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0), {{MessageKind::KeyDown, 16}}},
        {"left control", key_event(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0), {{MessageKind::KeyDown, 17}}},
        {"right alt", key_event(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), {{MessageKind::SysKeyDown, 18}}},
        {"F9", key_event(SDL_KEYDOWN, SDL_SCANCODE_F9, SDLK_F9, 0), {{MessageKind::KeyDown, 120}}},
        {"backspace", key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0),
         {{MessageKind::KeyDown, 8}, {MessageKind::Char, 8}}},
        {"tab", key_event(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, 0), {{MessageKind::KeyDown, 9}, {MessageKind::Char, 9}}},
        {"return", key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0),
         {{MessageKind::KeyDown, 13}, {MessageKind::Char, 13}}},
        {"escape", key_event(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0),
         {{MessageKind::KeyDown, 27}, {MessageKind::Char, 27}}},
        {"ctrl+c", key_event(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
         {{MessageKind::KeyDown, 'C'}, {MessageKind::Char, 3}}},
        {"alt+return", key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
         {{MessageKind::SysKeyDown, 13}}},
        {"unknown key", key_event(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0), {}},
    };
    for (const Case& c : cases) {
        auto got = translate_all({c.event});
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.what;
            EXPECT_EQ(got[i].a, c.expected[i].a) << c.what;
        }
    }
}

TEST(EventTranslator, TextBecomesWindows1252CharactersAndDropsReportTheirFirstFile) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a\xc3\xa9\xe2\x82\xac\xe4\xbd\xa0?");  // a, e-acute, euro, a CJK character, ?
    auto got = translate_all({text});
    std::vector<int32_t> characters;
    for (const auto& t : got) characters.push_back(t.a);
    // Five characters give four: é becomes 0xE9 and € becomes 0x80. The CJK character has no
    // Windows-1252 code and is dropped.
    EXPECT_EQ(characters, (std::vector<int32_t>{'a', 0xE9, 0x80, '?'}));

    std::vector<SDL_Event> drop;
    SDL_Event begin{};
    begin.type = SDL_DROPBEGIN;
    drop.push_back(begin);
    for (const char* name : {"/tmp/one.png", "/tmp/two.png", "/tmp/three.png"}) {
        SDL_Event file{};
        file.type = SDL_DROPFILE;
        file.drop.file = SDL_strdup(name);
        drop.push_back(file);
    }
    SDL_Event complete{};
    complete.type = SDL_DROPCOMPLETE;
    drop.push_back(complete);
    EventTranslator translator;
    std::deque<Message> out;
    for (const SDL_Event& event : drop) translator.translate(event, out);
    // Three files dropped between begin and complete give one DropFile message that holds only the
    // first name.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, MessageKind::DropFile);
    EXPECT_EQ(out[0].text, "/tmp/one.png");
}

TEST(EventTranslator, MouseButtonsAndWheel) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 10;
    down.button.y = 20;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    EventTranslator translator;
    std::deque<Message> out;
    translator.translate(down, out);
    translator.translate(wheel, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, MessageKind::ButtonDown);
    // The right button comes out as 1 in c, and its y of 20 in b. A wheel y of -2 comes out as
    // -240 in c.
    EXPECT_EQ(out[0].c, 1);
    EXPECT_EQ(out[0].b, 20);
    EXPECT_EQ(out[1].kind, MessageKind::Wheel);
    EXPECT_EQ(out[1].c, -240);
}

TEST_F(LinuxHostTest, EveryInterruptAndTerminationAsksToClose) {
    handle_signals_once();
    host();
    // Two, one of each: a third within three seconds would end this test program.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Sending the signal to its own process goes through the signal thread, which is why
        // next_message waits for the result.
        kill(getpid(), signal);
        std::optional<Message> message = next_message(host());
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->kind, MessageKind::Close);
    }
    // Each signal gave exactly one Close, and nothing more is queued.
    EXPECT_FALSE(host().poll_message().has_value());
}

// A signal forces the end when it is the third within 3000 ms, inclusive, of the signal two before
// it. 100, 1000, 3100 spans 3000 and forces the end; 3101 spans 3001 and does not. For 0, 5000,
// 5100 the span is 5100, but adding 5200 makes 5000 to 5200 span 200.
TEST(SignalTimes, TheThirdWithinThreeSecondsEndsAtOnce) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;  // of the signals, in ms
        bool last_is_forced_end;
    };
    const Case cases[] = {
        {"one", {0}, false},
        {"two at once", {0, 0}, false},
        {"three within a second", {0, 500, 1000}, true},
        {"three within exactly three seconds", {100, 1000, 3100}, true},
        {"the third just too late", {100, 1000, 3101}, false},
        {"a slow start, then two quick", {0, 5000, 5100}, false},
        {"a slow start, then three quick", {0, 5000, 5100, 5200}, true},
    };
    for (const Case& c : cases) {
        SignalTimes times;
        bool forced = false;
        // Only the result for the last time is kept and compared.
        for (int64_t time : c.times) forced = times.third_within(time);
        EXPECT_EQ(forced, c.last_is_forced_end) << c.what;
    }
}

// --- Clock and exit ----------------------------------------------------------------

TEST_F(LinuxHostTest, ClockAdvancesBySleeps) {
    // now_ms is a 32-bit count, and the unsigned subtraction survives a wrap: from 4294967290 to 5
    // it gives 11.
    const uint32_t before = host().now_ms();
    host().sleep_ms(5);
    const uint32_t slept = host().now_ms() - before;  // unsigned: right across the wrap
    // At least the 5 ms asked for, with a wide upper bound to allow for slow machines.
    EXPECT_GE(slept, 5u);
    EXPECT_LT(slept, 1000u);
}

// volatile sig_atomic_t, so the handler's write is seen by the test after the sleep.
volatile sig_atomic_t g_alarms = 0;
void count_alarm(int) {
    g_alarms = g_alarms + 1;
}

TEST_F(LinuxHostTest, SleepLastsThroughASignal) {
    struct sigaction action {};
    action.sa_handler = count_alarm;  // no SA_RESTART: the sleep is interrupted
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    g_alarms = 0;
    itimerval timer{};
    // it_interval stays zero, so the timer fires once, 2 ms into the 15 ms sleep.
    timer.it_value.tv_usec = 2000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

    const auto start = std::chrono::steady_clock::now();
    host().sleep_ms(15);
    const auto slept = std::chrono::steady_clock::now() - start;
    // The previous handler is restored before the checks, so a failing check does not leave
    // count_alarm installed.
    sigaction(SIGALRM, &previous, nullptr);

    // One alarm arrived and the sleep still lasted the full 15 ms, so sleep_ms keeps sleeping
    // after being interrupted.
    EXPECT_EQ(g_alarms, 1);
    EXPECT_GE(slept, std::chrono::milliseconds(15));
}

void exit_with_buffered_output(LinuxHost& host) {
    // Buffered output must be written; handlers registered with atexit must not run.
    static char buffer[256];
    // A fully buffered stderr holds "buffered line" in memory until it is flushed. The buffer is
    // static so it outlives this call through the exit.
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    // If this handler ran, " atexit ran" would follow the buffered text.
    std::atexit([] { std::fputs(" atexit ran", stderr); });
    std::fputs("buffered line", stderr);
    host.exit_process(3);
}

TEST_F(LinuxHostTest, ExitsAtOnceWithTheCode) {
    // The threadsafe style runs the death test in a fresh run of this test program instead of
    // forking a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern requires stderr to end with "buffered line". That proves the buffer was flushed
    // and the atexit handler did not run, and the exit code must be 3.
    EXPECT_EXIT(exit_with_buffered_output(host()), testing::ExitedWithCode(3), "buffered line$");
}

}  // namespace
}  // namespace mirvo::host
