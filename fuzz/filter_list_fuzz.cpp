// Arbitrary bytes as a file dialog's filter list, in a heap buffer exactly their
// size: the parser never reads past it (AddressSanitizer would stop it), keeps only
// a list closed by its double zero inside the buffer, and gives filters that each
// have a description and at least one pattern.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "services/desktop_commands.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Whether the bytes hold the closing zero: an empty text where a description or
// the patterns would start.
bool closed(const char* bytes, size_t size) {
    size_t start = 0;
    for (size_t i = 0; i < size && i < mirvo::services::kFilterListLimit; ++i) {
        if (bytes[i] != 0) continue;
        if (i == start) return true;
        start = i + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    std::unique_ptr<char[]> list(new char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(list.get(), data, size);
    bool refused = false;
    const auto filters = services::parse_filter_list(list.get(), size, &refused);
    if (!refused) require(closed(list.get(), size));
    if (refused) require(filters.empty());
    for (const host::FileFilter& filter : filters) {
        require(!filter.name.empty() && !filter.patterns.empty());
        for (const auto& pattern : filter.patterns) require(!pattern.empty());
    }
    return 0;
}
