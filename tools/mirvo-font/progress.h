// A progress line for work that may take a while: on a terminal, after the first
// second, one line on standard error that says what is being done and for how
// long, rewritten in place; nothing when standard error is not a terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mirvo::font_tool {

class Progress {
  public:
    explicit Progress(std::string action);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The part done so far, as "n/total", shown after the time when total > 0.
    void update(int done, int total);
    // Ends the line before the command prints its result.
    void finish();

  private:
    void run();

    std::string action_;
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    bool shown_ = false;
    std::thread thread_;
};

}  // namespace mirvo::font_tool
