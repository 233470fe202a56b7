// The single-instance rule on Linux: an exclusive advisory lock on a file named
// after the program id, and a search of the X display's windows by title.
// The host's own headers come first: Xlib defines macros (None, Success, Status)
// that would clash with names in them.
#include "host/codepage.h"
#include "host/linux/linux_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mirvo::host {

namespace {

// The id as a file name: characters other than letters, digits, '.', '-' and '_'
// become '_', so no id can name a path outside the lock folder.
std::string lock_file_name(const std::string& id) {
    std::string name = "mirvo-instance-";
    for (char c : id) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    return name + ".lock";
}

// $XDG_RUNTIME_DIR, or a folder of this user's own under the temporary folder
// (refused when someone else owns it or can write into it).
std::string lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/mirvo-" +
                         std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

std::string window_title(Display* display, Window window, Atom net_wm_name, Atom utf8_string) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8_string, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type == utf8_string && format == 8) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return utf8_to_cp1252(title);
    }
    if (data != nullptr) XFree(data);
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;  // WM_NAME is Latin-1, which Windows-1252 extends
        XFree(name);
    }
    return title;
}

// The client windows the window manager lists (_NET_CLIENT_LIST): the game's
// window wherever the manager has put it. None without such a manager.
std::vector<Window> managed_clients(Display* display) {
    std::vector<Window> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), client_list, 0, 1 << 16, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_WINDOW && format == 32) {
        // Format 32 items come as longs, whatever their size on the wire.
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        out.assign(windows, windows + count);
    }
    if (data != nullptr) XFree(data);
    return out;
}

// Every window below `parent`, at any depth: managers that reparent twice (or
// more) put the game's window several levels below the root.
void collect_all(Display* display, Window parent, std::vector<Window>& out) {
    Window root = 0, parent_of = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return;
    std::vector<Window> level(children, children + count);
    if (children != nullptr) XFree(children);
    for (Window child : level) {
        out.push_back(child);
        collect_all(display, child, out);
    }
}

void activate(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMapRaised(display, window);  // restores a minimised window and raises it
    XFlush(display);
}

}  // namespace

InstanceLock LinuxHost::open_or_create_instance_lock(const std::string& id) {
    std::string folder = lock_folder();
    if (folder.empty()) return InstanceLock::Created;  // no safe place: nothing to share
    std::string path = folder + "/" + lock_file_name(id);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock::Created;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Created;  // held until exit
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLock::Exists : InstanceLock::Created;
}

// Windows can vanish while they are being looked at; such errors are expected
// here and must not end the process (Xlib's default handler would).
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

bool LinuxHost::raise_window_titled(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XErrorHandler previous = XSetErrorHandler(ignore_x_errors);
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    // The manager's own list first; a full walk of the tree when it has no such
    // list or the window is not on it.
    auto find_in = [&](const std::vector<Window>& windows) {
        for (Window window : windows) {
            std::string name = window_title(display, window, net_wm_name, utf8_string);
            if (name.size() > 511) name.resize(511);
            if (!name.empty() && name == title) {
                activate(display, window);
                return true;
            }
        }
        return false;
    };
    bool found = find_in(managed_clients(display));
    if (!found) {
        std::vector<Window> windows;
        collect_all(display, DefaultRootWindow(display), windows);
        found = find_in(windows);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

}  // namespace mirvo::host
