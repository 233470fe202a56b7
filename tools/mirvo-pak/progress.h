// Progress of a long create or extract, shown on standard error when it is a
// terminal and the work is large; silent otherwise (scripts, pipes, small folders).
#pragma once

#include <cstdint>
#include <string>

namespace mirvo::pak_tool {

class Progress {
  public:
    Progress(std::string action, uint64_t total_bytes, uint64_t total_files);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Work done so far.
    void update(uint64_t done_bytes, uint64_t done_files);
    // Ends the progress line, before the command prints its result.
    void finish();

  private:
    std::string action_;
    uint64_t total_bytes_;
    uint64_t total_files_;
    bool shown_;
    int last_percent_ = -1;
    bool finished_ = false;
};

}  // namespace mirvo::pak_tool
