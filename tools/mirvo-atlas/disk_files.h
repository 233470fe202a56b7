// The sequence builder's files on the disk, by host path: what the core reads through
// its file system at run time, the tool reads here.
#pragma once

#include <string>
#include <vector>

#include "image/bitmap_sequence.h"

namespace mirvo::atlas_tool {

class DiskFiles final : public image::SequenceFiles {
  public:
    bool opens(const std::string& name) override;
    bool load_image(Bitmap* frame, const std::string& name) override;
    bool read_all(const std::string& name, std::vector<uint8_t>& bytes) override;
};

}  // namespace mirvo::atlas_tool
