// End to end: the built hello game on an Xvfb display with si_sdl playing into
// SDL's "disk" audio driver. Its music plays quietly from the start; a pointer
// click made through the XTEST extension plays the click, which the output file
// shows above the music.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "xvfb_server.h"

// After the test headers: Xlib defines plain names such as None and Bool.
#include <X11/Xlib.h>

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

using mirvo::test::read_text;

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// A click through XTEST, whose library is loaded at run time (only its shared
// object is installed), at the centre of the first window shown on the screen.
class Clicker {
public:
    explicit Clicker(const std::string& display_name) {
        library_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        motion_ = reinterpret_cast<Motion>(::dlsym(library_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<Button>(::dlsym(library_, "XTestFakeButtonEvent"));
        display_ = XOpenDisplay(display_name.c_str());
    }
    ~Clicker() {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (library_ != nullptr) ::dlclose(library_);
    }
    Clicker(const Clicker&) = delete;
    Clicker& operator=(const Clicker&) = delete;

    bool usable() const { return display_ != nullptr && motion_ != nullptr && button_ != nullptr; }

    // The centre of a mapped top-level window, once there is one.
    bool find_window(int& x, int& y) {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(display_, root, &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && attributes.width >= 100) {
                    x = attributes.x + attributes.width / 2;
                    y = attributes.y + attributes.height / 2;
                    found = true;
                }
            }
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    void click(int x, int y) {
        motion_(display_, 0, x, y, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(50ms);
        button_(display_, 1, True, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(50ms);
        button_(display_, 1, False, 0);
        XSync(display_, False);
    }

private:
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* library_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
    Display* display_ = nullptr;
};

// Whether hello's log holds the text yet.
bool logged(const stdfs::path& root, const std::string& text) {
    std::error_code error;
    for (const auto& entry : stdfs::recursive_directory_iterator(root / "data", error))
        if (entry.path().filename() == "mirvo-0001.log" && read_text(entry.path()).find(text) != std::string::npos)
            return true;
    return false;
}

double peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int top = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) top = std::max(top, std::abs(int{samples[i]}));
    return top / 32767.0;
}

TEST(HelloSound, TheClickIsHeardOverTheQuietMusic) {
    if (!stdfs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    mirvo::test::Xvfb display("1024x768x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb started";
    Clicker clicker(display.name());
    if (!clicker.usable()) GTEST_SKIP() << "no XTEST on this machine";

    const stdfs::path root = stdfs::temp_directory_path() / ("hello_sound_" + std::to_string(::getpid()));
    stdfs::remove_all(root);
    stdfs::create_directories(root);
    const stdfs::path output = root / "output.raw";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (root / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string game = MIRVO_HELLO_DIR;
    // hello runs until it is asked to close, which the test does once the click
    // was heard and has had time to reach the output.
    const pid_t hello = spawn({"/bin/sh", "-c", "cd '" + game + "' && exec ./mirvo"},
                              {"DISPLAY=" + display.name(), "HOME=" + root.string(),
                               "XDG_DATA_HOME=" + (root / "data").string(), "MIRVO_NONINTERACTIVE=1",
                               "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output.string(),
                               // Leaks are looked for by the other runs of hello; the
                               // display libraries make the check slow here.
                               "ASAN_OPTIONS=detect_leaks=0"},
                              &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(hello, 0);

    int x = 0, y = 0;
    const bool shown = wait_until([&] { return clicker.find_window(x, y); }, 20000ms);
    // A second of music fading in before the click, so the click is heard over it.
    std::this_thread::sleep_for(1000ms);
    // A window just shown may not take input yet: click again until hello says it
    // heard one.
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool asked_to_close = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (shown && logged(root, "hello: click (")) {
            if (!asked_to_close) {
                std::this_thread::sleep_for(500ms);  // the click's sound reaches the output
                ::kill(hello, SIGTERM);
                asked_to_close = true;
            }
        } else if (shown) {
            clicker.click(x, y);
        }
        ended = wait_until([&] { return ::waitpid(hello, &status, WNOHANG) == hello; }, 500ms);
    }
    if (!ended) {
        ::kill(hello, SIGKILL);
        ::waitpid(hello, &status, 0);
    }
    ASSERT_TRUE(shown) << "hello's window appeared";
    ASSERT_TRUE(ended) << "hello closed when asked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(root / "stderr.txt");

    std::string log;
    for (const auto& entry : stdfs::recursive_directory_iterator(root / "data"))
        if (entry.path().filename() == "mirvo-0001.log") log = read_text(entry.path());
    EXPECT_NE(log.find("si_sdl: playing through SDL audio driver 'disk'"), std::string::npos) << log;
    EXPECT_NE(log.find("hello: click (playing)"), std::string::npos) << log;

    std::vector<int16_t> samples(stdfs::file_size(output) / sizeof(int16_t));
    std::ifstream(output, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    // The click (0.8) stands out of the music (about 0.07).
    size_t click = 0;
    while (click < samples.size() && std::abs(int{samples[click]}) < 0.4 * 32767) ++click;
    ASSERT_LT(click, samples.size()) << "the click is in the output";
    // The music alone: up to 10 ms before the click's rise.
    const size_t music_end = click > 882 ? click - 882 : 0;
    EXPECT_GT(peak(samples, 0, music_end), 0.01) << "music plays before the click";
    EXPECT_LT(peak(samples, 0, music_end), 0.15) << "quietly";
    EXPECT_GT(peak(samples, click, click + 44100 / 10 * 2), 0.7) << "the click at its level";
    stdfs::remove_all(root);
}

}  // namespace
