// The progress line: one line rewritten in place, only when the percentage moves.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace mirvo::pak_tool {

namespace {
// Below these a run is over before a progress line would help.
constexpr uint64_t kLargeBytes = 64ull << 20;
constexpr uint64_t kLargeFileCount = 2000;
}  // namespace

Progress::Progress(std::string action, uint64_t total_bytes, uint64_t total_files)
    : action_(std::move(action)),
      total_bytes_(total_bytes),
      total_files_(total_files),
      shown_(::isatty(STDERR_FILENO) == 1 &&
             (total_bytes >= kLargeBytes || total_files >= kLargeFileCount)) {}

Progress::~Progress() {
    finish();
}

void Progress::finish() {
    if (shown_ && last_percent_ >= 0 && !finished_) std::fputc('\n', stderr);
    finished_ = true;
}

void Progress::update(uint64_t done_bytes, uint64_t done_files) {
    if (!shown_ || finished_) return;
    // Bytes measure the work, unless there are none (a folder of empty files).
    const int percent = total_bytes_ > 0   ? static_cast<int>(done_bytes * 100 / total_bytes_)
                        : total_files_ > 0 ? static_cast<int>(done_files * 100 / total_files_)
                                           : 100;
    if (percent == last_percent_) return;
    last_percent_ = percent;
    std::fprintf(stderr, "\rmirvo-pak: %s %3d%% (%llu/%llu files)", action_.c_str(), percent,
                 static_cast<unsigned long long>(done_files),
                 static_cast<unsigned long long>(total_files_));
    std::fflush(stderr);
}

}  // namespace mirvo::pak_tool
