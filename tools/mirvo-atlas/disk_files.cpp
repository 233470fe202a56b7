// Host files for the sequence builder.
#include "disk_files.h"

#include <cstdio>
#include <memory>

#include "image/image_loaders.h"

namespace mirvo::atlas_tool {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The deleter is fclose, so the file closes when the pointer goes out of scope; a failed fopen
// gives a null pointer, and unique_ptr never passes null to its deleter.
FilePtr open_for_reading(const std::string& name) {
    return FilePtr(std::fopen(name.c_str(), "rb"), &std::fclose);
}

}  // namespace

// The test is whether the file opens at all; it closes again at once.
bool DiskFiles::opens(const std::string& name) { return open_for_reading(name) != nullptr; }

bool DiskFiles::read_all(const std::string& name, std::vector<uint8_t>& bytes) {
    FilePtr file = open_for_reading(name);
    if (file == nullptr) return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t read;
    // The loop reads 64 KiB blocks until fread returns 0, which happens at end of file or on an
    // error; ferror then tells these apart, so a read error returns false even after some bytes
    // were appended.
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    return std::ferror(file.get()) == 0;
}

bool DiskFiles::load_image(Bitmap* frame, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!read_all(name, bytes)) return false;
    // A decode that reports success but leaves no pixels still counts as a failure.
    return image::decode_image(frame, bytes.data(), bytes.size(), name.c_str()) && frame->pixels != nullptr;
}

}  // namespace mirvo::atlas_tool
