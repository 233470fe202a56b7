// The signal handler only writes the signal's number into a pipe; one thread reads
// it and does the work outside any handler: it counts the close requests for the
// message queue and, on the third request within three seconds, lets the core
// write its last log line and ends the process with the signal's own default
// action. No signal mask is changed, so child processes start with the usual one.
#include "host/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mirvo::host {

namespace {

constexpr int64_t kForcedEndWindowMs = 3000;
// Each asks to close: the interrupt, the termination, the terminal's hang-up and
// its quit key.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int32_t> g_close_requests{0};
std::atomic<int32_t> g_boxes_open{0};
ForcedEndHook* g_before_forced_end = nullptr;  // set once, before the thread starts
int g_pipe[2] = {-1, -1};

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A write to a pipe nobody reads (standard error, a socket) or past the file-size
// limit: with a handler in place the write fails with an error its writer reports,
// instead of the signal ending the game. A handler, unlike ignoring the signal, is
// not passed on to child processes.
void write_failure_signal(int) {}

void note_signal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    ssize_t written = write(g_pipe[1], &number, 1);  // a full pipe drops it: enough are queued
    (void)written;
    errno = saved;
}

[[noreturn]] void end_with_signal(int signal) {
    std::fflush(nullptr);
    // The default action of the signal itself, so the parent sees how it ended.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);  // not reached unless the signal is blocked or ignored
}

void wait_for_signals() {
    SignalTimes times;
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(g_pipe[0], &number, 1);
        if (got != 1) {
            if (got < 0 && errno == EINTR) continue;
            return;
        }
        const int signal = number;
        if (g_boxes_open.load() > 0) {
            std::fprintf(stderr, "mirvo: signal %d while a message box was open; ending at once\n", signal);
            if (g_before_forced_end != nullptr && *g_before_forced_end)
                (*g_before_forced_end)(signal, "while a message box was open");
            end_with_signal(signal);
        }
        if (times.third_within(steady_ms())) {
            std::fprintf(stderr, "mirvo: signal %d a third time within 3 seconds; ending at once\n", signal);
            if (g_before_forced_end != nullptr && *g_before_forced_end)
                (*g_before_forced_end)(signal, "a third time within 3 seconds");
            end_with_signal(signal);
        }
        g_close_requests.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

bool SignalTimes::third_within(int64_t now_ms) {
    bool third = recent[0] >= 0 && now_ms - recent[0] <= kForcedEndWindowMs;
    recent[0] = recent[1];
    recent[1] = now_ms;
    return third;
}

void start_signal_handling(ForcedEndHook before_forced_end) {
    struct sigaction failed_write {};
    failed_write.sa_handler = write_failure_signal;
    sigemptyset(&failed_write.sa_mask);
    sigaction(SIGPIPE, &failed_write, nullptr);
    sigaction(SIGXFSZ, &failed_write, nullptr);
    if (pipe2(g_pipe, O_CLOEXEC) != 0) {
        std::perror("mirvo: no pipe for the signals");
        return;
    }
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    g_before_forced_end = new ForcedEndHook(std::move(before_forced_end));
    std::thread(wait_for_signals).detach();
    struct sigaction action {};
    action.sa_handler = note_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : kHandledSignals) sigaction(signal, &action, nullptr);
}

int32_t take_close_requests() { return g_close_requests.exchange(0, std::memory_order_relaxed); }

bool close_requests_waiting() { return g_close_requests.load(std::memory_order_relaxed) > 0; }

void set_message_box_open(bool open) { g_boxes_open.fetch_add(open ? 1 : -1); }

}  // namespace mirvo::host
