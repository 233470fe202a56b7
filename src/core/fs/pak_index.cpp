// The package name index: open addressing with linear probing over a seeded hash
// of the lower-cased name. The seed is drawn once a process, so names crafted to
// collide cannot turn every lookup back into a walk.
#include "fs/pak_index.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace mirvo::fs {

namespace {

uint64_t process_seed() {
    static const uint64_t seed = [] {
        std::random_device device;
        return (uint64_t{device()} << 32) ^ device();
    }();
    return seed;
}

}  // namespace

PakIndex::PakIndex(const pak::Directory& directory)
    : directory_(&directory), seed_(process_seed()) {
    const size_t count = directory.entries.size();
    slots_.assign(std::bit_ceil(count * 2 + 2), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t index = 0; index < count; ++index) {
        const std::string& name = directory.entries[index].name;
        for (size_t slot = hash(name) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = static_cast<uint32_t>(index + 1);
                break;
            }
            // A later entry of the same name is never found: the first one wins.
            if (pak::same_name(directory.entries[slots_[slot] - 1].name, name)) break;
        }
    }
}

uint64_t PakIndex::hash(std::string_view name) const {
    char lowered[pak::kNameFieldLimit];
    const size_t length = std::min(name.size(), sizeof lowered);
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return XXH3_64bits_withSeed(lowered, length, seed_);
}

const pak::Entry* PakIndex::find(std::string_view name) const {
    if (name.size() > pak::kMaxNameLength) return nullptr;  // longer than any entry name
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(name) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const pak::Entry& entry = directory_->entries[slots_[slot] - 1];
        if (pak::same_name(entry.name, name)) return &entry;
    }
    return nullptr;
}

}  // namespace mirvo::fs
