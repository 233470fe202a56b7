// A small pool of threads that, together with the calling thread, run the bands of
// a batch. Each thread owns a fixed share of the bands, so the same rows stay in the
// same core's caches from frame to frame, and takes over bands of the others once
// its own are done, so a slow or busy thread does not hold up the frame.
//
// The caller returns as soon as every band is drawn, without waiting for threads
// that woke late (or not yet) to look at a run whose bands are all taken: on a busy
// machine a sleeping thread may take a whole scheduler slice to wake. Such a thread
// finds nothing left to claim, since every claim is tagged with its run's number.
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
    // What a thread learnt of the run it joined.
    struct Run {
        uint64_t number;
        int32_t count;
        const std::function<void(int32_t)>* job;
    };
    void work(int32_t index);
    void take_jobs(int32_t index, const Run& run);
    bool claim(int32_t job, uint64_t number);
    void finish_one();

    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Run current_{0, 0, nullptr};  // guarded by mutex_
    static constexpr int32_t kMaxJobs = 1024;
    // The number of the run that claimed each job last; runs count up from 1.
    std::atomic<uint64_t> claimed_[kMaxJobs] = {};
    std::atomic<int32_t> remaining_{0};  // jobs of the current run not finished
};

}  // namespace mirvo::soft
