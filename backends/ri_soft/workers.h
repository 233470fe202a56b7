// A small pool of threads that, together with the calling thread, run the bands of
// a batch. Each thread owns a fixed share of the bands, so the same rows stay in the
// same core's caches from frame to frame, and takes over bands of the others once
// its own are done, so a slow or busy thread does not hold up the frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvo::soft {

class Workers {
  public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Threads in all, counting the caller (1: the caller alone). Joins the old ones.
    void start(int32_t threads);
    void stop();
    int32_t threads() const { return static_cast<int32_t>(pool_.size()) + 1; }

    // job(i) for every i in [0, count), spread over the threads; returns when all are done.
    void run(int32_t count, const std::function<void(int32_t)>& job);

  private:
    void work(int32_t index);
    void take_jobs(int32_t index);
    bool claim(int32_t job);

    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    int32_t busy_ = 0;  // pool threads still inside the current run
    int32_t count_ = 0;
    const std::function<void(int32_t)>* job_ = nullptr;
    static constexpr int32_t kMaxJobs = 1024;
    std::atomic<bool> claimed_[kMaxJobs];
};

}  // namespace mirvo::soft
