// The band workers: threads that sleep between batches and share out band numbers.
#include "workers.h"

namespace mirvo::soft {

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

bool Workers::claim(int32_t job) {
    return !claimed_[job].exchange(true, std::memory_order_acq_rel);
}

// Thread `index` first runs its own share, a run of consecutive jobs, then whatever
// the others have not started.
void Workers::take_jobs(int32_t index) {
    const int32_t threads = this->threads();
    const int32_t first = static_cast<int32_t>(int64_t{count_} * index / threads);
    const int32_t last = static_cast<int32_t>(int64_t{count_} * (index + 1) / threads);
    for (int32_t job = first; job < last; ++job)
        if (claim(job)) (*job_)(job);
    for (int32_t job = 0; job < count_; ++job)
        if (claim(job)) (*job_)(job);
}

void Workers::work(int32_t index) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        take_jobs(index);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }
}

void Workers::run(int32_t count, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    if (pool_.empty() || count == 1 || count > kMaxJobs) {
        for (int32_t i = 0; i < count; ++i) job(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t i = 0; i < count; ++i) claimed_[i].store(false, std::memory_order_relaxed);
        job_ = &job;
        count_ = count;
        busy_ = static_cast<int32_t>(pool_.size());
        ++generation_;
    }
    wake_.notify_all();
    take_jobs(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
}

}  // namespace mirvo::soft
