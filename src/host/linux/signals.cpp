// One thread waits for the process's signals with sigwait, so none of the work is
// done inside a signal handler: it counts the close requests for the message
// queue and, on the third request within three seconds, lets the core write its
// last log line and ends the process with the signal's own default action.
#include "host/linux/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mirvo::host {

namespace {

constexpr int64_t kForcedEndWindowMs = 3000;

std::atomic<int32_t> g_close_requests{0};
std::atomic<int32_t> g_boxes_open{0};
ForcedEndHook* g_before_forced_end = nullptr;  // set once, before the thread starts
pthread_t g_signal_thread;

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    // Each asks to close: the interrupt, the termination, the terminal's hang-up and
    // its quit key.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    return set;
}

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void end_with_signal(int signal) {
    std::fflush(nullptr);
    // The default action of the signal itself, so the parent sees how it ended.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(signal, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);  // not reached unless the signal is ignored by the system
}

void wait_for_signals() {
    sigset_t set = handled_signals();
    SignalTimes times;
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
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

// Threads that existed before the handling started do not block the signals, so
// one may be chosen to take them: it hands them on to the waiting thread.
void hand_on(int signal) { pthread_kill(g_signal_thread, signal); }

}  // namespace

bool SignalTimes::third_within(int64_t now_ms) {
    bool third = recent[0] >= 0 && now_ms - recent[0] <= kForcedEndWindowMs;
    recent[0] = recent[1];
    recent[1] = now_ms;
    return third;
}

void start_signal_handling(ForcedEndHook before_forced_end) {
    g_before_forced_end = new ForcedEndHook(std::move(before_forced_end));
    sigset_t set = handled_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread waiter(wait_for_signals);
    g_signal_thread = waiter.native_handle();
    waiter.detach();
    struct sigaction action {};
    action.sa_handler = hand_on;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
    // A write to a pipe nobody reads (standard error, a socket) or past the file-size
    // limit then fails with an error the writer reports, instead of ending the game.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int32_t take_close_requests() { return g_close_requests.exchange(0, std::memory_order_relaxed); }

bool close_requests_waiting() { return g_close_requests.load(std::memory_order_relaxed) > 0; }

void set_message_box_open(bool open) { g_boxes_open.fetch_add(open ? 1 : -1); }

}  // namespace mirvo::host
