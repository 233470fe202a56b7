// Zero-terminated copies of texts kept together in large blocks, for records that
// live until the process ends.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace mirvo::data {

class StringStore {
  public:
    // A copy of `length` bytes and a zero byte; stays valid as long as the store.
    const char* copy(const char* text, size_t length);

  private:
    static constexpr size_t kBlockSize = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t room_ = 0;
};

}  // namespace mirvo::data
