/*
 * A background thread rewrites an elapsed-time line every second until finish. The thread is
 * created only when stderr is a terminal. finish sets the flag under the mutex, wakes the thread,
 * joins it, and ends the line if one was shown.
 */
#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace mirvo::font_tool {

Progress::Progress(std::string action) : action_(std::move(action)) {
    // When stderr is not a terminal no thread exists, and finish finds nothing to join.
    if (::isatty(STDERR_FILENO) == 1) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() {
    finish();
}

void Progress::update(int done, int total) {
    done_ = done;
    total_ = total;
}

void Progress::finish() {
    {
        std::lock_guard lock(mutex_);
        // A second call returns here, so the destructor's call after an explicit finish does
        // nothing.
        if (finished_) return;
        finished_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // shown_ is read only after join, so the thread's last write to it is visible.
    if (shown_) std::fputc('\n', stderr);
}

void Progress::run() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    // The wait times out every second while finished_ is false, so the first line appears after
    // one second; it returns true, ending the loop, once finish sets the flag.
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; })) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        std::fprintf(stderr, "\rmirvo-font: %s... %llds", action_.c_str(),
                     static_cast<long long>(seconds));
        if (total_ > 0) std::fprintf(stderr, " (%d/%d)", done_.load(), total_.load());
        std::fflush(stderr);
        shown_ = true;
    }
}

}  // namespace mirvo::font_tool
