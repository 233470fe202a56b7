// The band workers: threads that sleep between batches and share out band numbers.
#include "workers.h"

namespace mirvo::soft {

namespace {

// Rounds of polling for the last bands before the caller sleeps: a band takes
// microseconds, a sleep and wake-up about as long again.
constexpr int kSpins = 2000;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

Workers::~Workers() {
    stop();
}

void Workers::start(int32_t threads) {
    stop();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
    for (int32_t i = 1; i < threads; ++i) {
        try {
            pool_.emplace_back([this, i] { work(i); });
        } catch (...) {
            break;  // fewer threads draw the same picture
        }
    }
}

void Workers::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pool_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : pool_) thread.join();
    pool_.clear();
}

// Takes job `job` for run `number`, unless that run or a later one has it already.
// A thread still looking at an earlier run finds every one of its jobs taken, since
// the caller returns only when all of them are finished.
bool Workers::claim(int32_t job, uint64_t number) {
    uint64_t seen = claimed_[job].load(std::memory_order_relaxed);
    while (seen < number)
        if (claimed_[job].compare_exchange_weak(seen, number, std::memory_order_acq_rel,
                                                std::memory_order_relaxed))
            return true;
    return false;
}

void Workers::finish_one() {
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining_.notify_one();
}

// Thread `index` first runs its own share, a run of consecutive jobs, then whatever
// the others have not started.
void Workers::take_jobs(int32_t index, const Run& run) {
    const int32_t threads = this->threads();
    const int32_t first = static_cast<int32_t>(int64_t{run.count} * index / threads);
    const int32_t last = static_cast<int32_t>(int64_t{run.count} * (index + 1) / threads);
    for (int32_t job = first; job < last; ++job)
        if (claim(job, run.number)) {
            (*run.job)(job);
            finish_one();
        }
    for (int32_t job = 0; job < run.count; ++job)
        if (claim(job, run.number)) {
            (*run.job)(job);
            finish_one();
        }
}

void Workers::work(int32_t index) {
    uint64_t seen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = current_.number;  // runs before this thread started are finished
    }
    for (;;) {
        Run run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || current_.number != seen; });
            if (stopping_) return;
            run = current_;
            seen = run.number;
        }
        take_jobs(index, run);
    }
}

void Workers::run(int32_t count, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    if (pool_.empty() || count == 1 || count > kMaxJobs) {
        for (int32_t i = 0; i < count; ++i) job(i);
        return;
    }
    Run run;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        remaining_.store(count, std::memory_order_relaxed);
        current_ = {current_.number + 1, count, &job};
        run = current_;
    }
    wake_.notify_all();
    take_jobs(0, run);
    // The others may still be drawing their last bands.
    for (int spin = 0; spin < kSpins && remaining_.load(std::memory_order_acquire) != 0; ++spin)
        pause();
    for (int32_t left = remaining_.load(std::memory_order_acquire); left != 0;
         left = remaining_.load(std::memory_order_acquire))
        remaining_.wait(left, std::memory_order_acquire);
}

}  // namespace mirvo::soft
