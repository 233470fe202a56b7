// A hash index over the entry names of one package: a lookup costs one hash and a
// few comparisons instead of a walk through every name. Names compare ignoring
// ASCII letter case, and the first entry of a name in directory order wins, as in
// a walk.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fs/pak_format.h"

namespace mirvo::fs {

class PakIndex {
  public:
    // Indexes the entries of `directory`, which must outlive the index unchanged.
    explicit PakIndex(const pak::Directory& directory);

    // The first entry, in directory order, whose name equals `name` ignoring case.
    const pak::Entry* find(std::string_view name) const;

  private:
    uint64_t hash(std::string_view name) const;

    const pak::Directory* directory_;
    uint64_t seed_;
    // Open addressing: entry index + 1, 0 for a free slot; the size is a power of two.
    std::vector<uint32_t> slots_;
};

}  // namespace mirvo::fs
