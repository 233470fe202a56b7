// The game window on an X display of the test's own: the single-instance search
// finds it several levels below the root (as managers that reparent twice leave
// it) and through the window manager's client list, and its class is the
// program's id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/linux/linux_host.h"
#include "xvfb_server.h"

#include <SDL.h>

// Last: Xlib's macros would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mirvo::host {
namespace {

class WindowSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(xvfb_.name().empty()) << "no X display could be started";
        const char* previous = std::getenv("DISPLAY");
        if (previous != nullptr) previous_display_ = previous;
        ::setenv("DISPLAY", xvfb_.name().c_str(), 1);
        display_ = XOpenDisplay(xvfb_.name().c_str());
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (previous_display_) ::setenv("DISPLAY", previous_display_->c_str(), 1);
        else ::unsetenv("DISPLAY");
    }

    Window make_window(Window parent, const char* title) {
        Window window = XCreateSimpleWindow(display_, parent, 0, 0, 50, 50, 0, 0, 0);
        if (title != nullptr) XStoreName(display_, window, title);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }

    test::Xvfb xvfb_;
    Display* display_ = nullptr;
    std::optional<std::string> previous_display_;
};

TEST_F(WindowSearch, FindsTheGameWindowAtAnyDepth) {
    Window root = DefaultRootWindow(display_);
    Window frame = make_window(root, nullptr);      // the manager's outer frame
    Window inner = make_window(frame, nullptr);     // its second reparenting level
    make_window(inner, "Deep Game");                // the game's own window
    LinuxHost host;
    EXPECT_TRUE(host.raise_window_titled("Deep Game"));
    EXPECT_FALSE(host.raise_window_titled("Deep"));
}

TEST_F(WindowSearch, ReadsTheWindowManagersClientList) {
    Window root = DefaultRootWindow(display_);
    Window listed = make_window(make_window(make_window(root, nullptr), nullptr), "Listed Game");
    Atom client_list = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    unsigned long windows[] = {listed};
    XChangeProperty(display_, root, client_list, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(windows), 1);
    XSync(display_, False);
    LinuxHost host;
    EXPECT_TRUE(host.raise_window_titled("Listed Game"));
}

TEST_F(WindowSearch, TheGameWindowCarriesTheProgramsIdAsItsClass) {
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        LinuxHost host;
        WindowSpec spec;
        spec.title = "Classy Game";
        spec.class_name = "e2e.classy";
        spec.client_width = 64;
        spec.client_height = 48;
        ASSERT_TRUE(host.create_window(spec));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(host.native_window()), &info));
        XClassHint hint{};
        ASSERT_NE(XGetClassHint(display_, info.info.x11.window, &hint), 0);
        EXPECT_STREQ(hint.res_name, "e2e.classy");
        EXPECT_STREQ(hint.res_class, "e2e.classy");
        XFree(hint.res_name);
        XFree(hint.res_class);
        host.destroy_window();
    }
    ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace mirvo::host
