// The crash line. Everything in the handler is async-signal-safe: the text is put
// together in a stack buffer by hand, the libraries behind the addresses are read
// from /proc/self/maps with open and read, and only write(2) goes out. The
// backtrace's unwinder is loaded once at installation, so taking one in the
// handler allocates nothing.
#include "host/linux/fatal_signals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace mirvo::host {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kMostFrames = 24;

std::atomic<int> g_log_fd{-1};

// A fixed buffer that texts and numbers are appended to.
struct Line {
    char text[4096];
    size_t size = 0;

    void add(const char* part) {
        for (; *part != '\0' && size < sizeof text - 1; ++part) text[size++] = *part;
    }
    void add(const char* part, size_t length) {
        for (size_t i = 0; i < length && size < sizeof text - 1; ++i) text[size++] = part[i];
    }
    void add_decimal(uint64_t value) {
        char digits[24];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + value % 10);
        while ((value /= 10) != 0);
        while (n > 0 && size < sizeof text - 1) text[size++] = digits[--n];
    }
    void add_hex(uint64_t value) {
        add("0x");
        char digits[20];
        int n = 0;
        do digits[n++] = "0123456789abcdef"[value & 15];
        while ((value >>= 4) != 0);
        while (n > 0 && size < sizeof text - 1) text[size++] = digits[--n];
    }
};

const char* signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic error, such as an integer division by zero)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGABRT: return "SIGABRT (abort)";
        default: return "signal";
    }
}

uint64_t parse_hex(const char*& p, const char* end) {
    uint64_t value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

// The library (file name without folders) and offset into its file of an
// address, from /proc/self/maps; false when no file mapping holds it.
struct Place {
    char library[256];
    uint64_t offset;
};

bool place_of(uint64_t address, Place& place) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    char line[1024];
    size_t line_size = 0;
    bool found = false;
    ssize_t got;
    while (!found && (got = read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (buffer[i] != '\n') {
                if (line_size < sizeof line - 1) line[line_size++] = buffer[i];
                continue;
            }
            // "start-end perms offset dev inode path"
            const char* p = line;
            const char* end = line + line_size;
            const uint64_t start = parse_hex(p, end);
            ++p;
            const uint64_t stop = parse_hex(p, end);
            line_size = 0;
            if (address < start || address >= stop) continue;
            while (p < end && *p != ' ') ++p;  // to the permissions' end
            ++p;
            while (p < end && *p != ' ') ++p;  // past them
            ++p;
            const uint64_t file_offset = parse_hex(p, end);
            const char* path = nullptr;
            for (const char* q = p; q < end; ++q)
                if (*q == '/' || *q == '[') {
                    path = q;
                    break;
                }
            if (path == nullptr) return close(fd), false;
            const char* base = path;
            for (const char* q = path; q < end; ++q)
                if (*q == '/') base = q + 1;
            size_t n = 0;
            for (; base + n < end && n < sizeof place.library - 1; ++n) place.library[n] = base[n];
            place.library[n] = '\0';
            place.offset = address - start + file_offset;
            found = true;
        }
    }
    close(fd);
    return found;
}

void add_place(Line& line, uint64_t address) {
    Place place{};
    if (place_of(address, place)) {
        line.add(place.library);
        line.add("+");
        line.add_hex(place.offset);
    } else {
        line.add_hex(address);
    }
}

// The return address on top of the stack: where a call through a bad function
// pointer came from, when the program counter itself lies in no mapping.
uint64_t return_address(void* context) {
#if defined(__x86_64__)
    const auto* stack =
        reinterpret_cast<const uint64_t*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
    Place place{};
    return stack != nullptr && place_of(reinterpret_cast<uintptr_t>(stack), place) ? *stack : 0;
#else
    (void)context;
    return 0;
#endif
}

uint64_t program_counter(void* context) {
#if defined(__x86_64__)
    return static_cast<uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<ucontext_t*>(context)->uc_mcontext.pc;
#else
    (void)context;
    return 0;
#endif
}

void write_all(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written <= 0) return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    Line line;
    line.add("mirvo: crash: ");
    line.add(signal_name(signal));
    if (signal != SIGABRT) {
        line.add(" at address ");
        line.add_hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    const uint64_t pc = program_counter(context);
    Place place{};
    if (place_of(pc, place)) {
        line.add("; program counter ");
        add_place(line, pc);
        line.add(std::strcmp(place.library, "prog.so") == 0 ? ", inside the program library prog.so"
                                                            : ", not inside prog.so");
    } else {
        // A jump or call to an address where nothing is mapped (a null function
        // pointer): the caller is the place to look.
        line.add("; program counter ");
        line.add_hex(pc);
        line.add(" (no code there: a call through a bad function pointer?)");
        const uint64_t caller = return_address(context);
        if (caller != 0) {
            line.add(", called from ");
            add_place(line, caller);
            const bool in_program = place_of(caller, place) && std::strcmp(place.library, "prog.so") == 0;
            line.add(in_program ? ", inside the program library prog.so" : ", not inside prog.so");
        }
    }
    void* frames[kMostFrames];
    const int count = backtrace(frames, kMostFrames);
    line.add("; backtrace:");
    for (int i = 0; i < count; ++i) {
        line.add(" ");
        add_place(line, reinterpret_cast<uintptr_t>(frames[i]));
    }
    line.add("\n");
    write_all(STDERR_FILENO, line.text, line.size);
    const int log = g_log_fd.load();
    if (log >= 0) {
        // The log's own line form, without the time a handler cannot safely read.
        static constexpr char kStamp[] = "0000: [--:--.--] ERROR: ";
        write_all(log, kStamp, sizeof kStamp - 1);
        write_all(log, line.text + 7, line.size - 7);  // without "mirvo: "
    }
    errno = saved;
    // SA_RESETHAND has put the default action back: raised again, it ends the
    // process as the signal would have, once this handler returns.
    raise(signal);
}

}  // namespace

void install_fatal_signal_handlers() {
    static char* alt_stack = new char[kAltStackSize];
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = kAltStackSize;
    sigaltstack(&stack, nullptr);
    // The first backtrace loads the unwinder; never in the handler.
    void* frames[2];
    backtrace(frames, 2);
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

void set_fatal_signal_log(const std::string& path) {
    const int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int old = g_log_fd.exchange(fd);
    if (old >= 0) close(old);
}

}  // namespace mirvo::host
