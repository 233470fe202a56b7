// The string store: texts are appended to the current block; a text larger than a
// block gets a block of its own.
#include "data/string_store.h"

#include <cstring>

namespace mirvo::data {

const char* StringStore::copy(const char* text, size_t length) {
    size_t needed = length + 1;
    char* target;
    if (needed > kBlockSize / 4) {
        blocks_.emplace_back(new char[needed]);
        target = blocks_.back().get();
    } else {
        if (needed > room_) {
            blocks_.emplace_back(new char[kBlockSize]);
            free_ = blocks_.back().get();
            room_ = kBlockSize;
        }
        target = free_;
        free_ += needed;
        room_ -= needed;
    }
    if (length > 0) std::memcpy(target, text, length);
    target[length] = '\0';
    return target;
}

}  // namespace mirvo::data
