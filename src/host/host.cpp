// What every host shares: the installed host, library file names, thread ids.
#include "host/host.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace mirvo::host {

namespace {
// Set by install and read by current; nothing here locks it.
Host* g_host = nullptr;

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// Aborts rather than hand out a reference to nothing when no host is installed.
Host& current() {
    if (g_host == nullptr) std::abort();  // the entry installs a host before anything runs
    return *g_host;
}

void install(Host* host) { g_host = host; }

// Example: "ri_d3d8.dll" becomes "ri_d3d8.so", "libx.so" stays as it is, and "foo" becomes
// "foo.so". Both suffix tests are case-sensitive, so "X.DLL" becomes "X.DLL.so".
std::string library_file_name(const std::string& name) {
    std::string file = name;
    if (ends_with(file, ".dll")) file.resize(file.size() - 4);
    if (!ends_with(file, ".so")) file += ".so";
    return file;
}

int64_t Host::epoch_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::tm Host::local_time(int64_t epoch_seconds) {
    std::time_t t = static_cast<std::time_t>(epoch_seconds);
    std::tm result{};
    // localtime_r fills the caller's struct rather than a shared static one, so concurrent callers
    // do not overwrite each other's result.
    localtime_r(&t, &result);
    return result;
}

// gettid through syscall gives the kernel's id of this thread, which differs between threads of
// one process, unlike getpid.
uint32_t Host::current_thread_id() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

}  // namespace mirvo::host

namespace mirvo::host {

namespace {
// The answer every dialog of this base class gives: only the reason is set, and the other fields
// keep their defaults.
DialogAnswer no_dialogs() {
    DialogAnswer answer;
    answer.reason = "this system shows no dialogs";
    return answer;
}
}  // namespace

std::string Host::open_with_desktop(const std::string&) {
    return "this system has no desktop to open it with";
}
DialogAnswer Host::file_dialog(FileDialogKind, const std::vector<FileFilter>&) { return no_dialogs(); }
DialogAnswer Host::edit_dialog(const std::string&, const std::string&, const std::string&) {
    return no_dialogs();
}
DialogAnswer Host::properties_dialog(const std::string&) { return no_dialogs(); }

// Example: "es_419.UTF-8" keeps "es_419" and gives "419", and "en_us@euro" gives "US". "C" or
// "POSIX" have no underscore and give empty, as do regions longer than three characters or holding
// anything but letters and digits.
std::string region_of_locale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    const size_t end = locale.find_first_of(".@");
    // find_first_of gives npos when neither separator occurs, and substr(0, npos) then keeps the
    // whole string.
    const std::string name = locale.substr(0, end);
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos) return {};
    std::string region = name.substr(underscore + 1);
    if (region.empty() || region.size() > 3) return {};
    for (char& c : region) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';  // UN M.49 areas such as es_419
        if (!letter && !digit) return {};
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return region;
}

}  // namespace mirvo::host
