// Bitmap.flags holds bits kept under two locks: the table's (fetched once) and the
// bitmap's own (reloadable, alpha), so a thread loading a bitmap and another asking
// for it by name may touch the byte at the same time. Each change and test of a bit
// is one atomic operation on the byte.
#pragma once

#include <atomic>
#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

inline uint8_t bitmap_flags(Bitmap* bitmap) {
    return std::atomic_ref<uint8_t>(bitmap->flags).load(std::memory_order_relaxed);
}
inline void set_bitmap_flags(Bitmap* bitmap, uint8_t bits) {
    std::atomic_ref<uint8_t>(bitmap->flags).fetch_or(bits, std::memory_order_relaxed);
}
inline void clear_bitmap_flags(Bitmap* bitmap, uint8_t bits) {
    std::atomic_ref<uint8_t>(bitmap->flags).fetch_and(static_cast<uint8_t>(~bits), std::memory_order_relaxed);
}
inline void store_bitmap_flags(Bitmap* bitmap, uint8_t flags) {
    std::atomic_ref<uint8_t>(bitmap->flags).store(flags, std::memory_order_relaxed);
}

}  // namespace mirvo::image
