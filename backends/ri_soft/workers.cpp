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
            pool_.emplace_back([this] { work(); });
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

void Workers::take_jobs() {
    for (int32_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*job_)(i);
}

void Workers::work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        take_jobs();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }
}

void Workers::run(int32_t count, const std::function<void(int32_t)>& job) {
    if (count <= 0) return;
    if (pool_.empty() || count == 1) {
        for (int32_t i = 0; i < count; ++i) job(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        next_.store(0);
        busy_ = static_cast<int32_t>(pool_.size());
        ++generation_;
    }
    wake_.notify_all();
    take_jobs();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
}

}  // namespace mirvo::soft
