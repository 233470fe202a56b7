// Helpers of the file-system tests: files in the harness's folders, package bytes
// made with the format's own writer, and the texts of the message boxes shown.
#pragma once

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core_harness.h"
#include "fs/pak_format.h"

namespace mirvo::test {

inline std::filesystem::path res_folder(const CoreHarness& harness) {
    return harness.folder / "res";
}
inline std::filesystem::path user_folder(const CoreHarness& harness) {
    return harness.folder / "data" / "Testers" / "Test_Game";
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A package holding the entries in the given order, data right after the header.
inline std::string package_bytes(const std::vector<std::pair<std::string, std::string>>& contents) {
    namespace pak = fs::pak;
    std::vector<pak::Entry> entries;
    std::string data;
    for (const auto& [name, bytes] : contents) {
        pak::Entry entry;
        entry.name = name;
        entry.offset = pak::kHeaderSize + static_cast<uint32_t>(data.size());
        entry.size = static_cast<uint32_t>(bytes.size());
        entries.push_back(entry);
        data += bytes;
    }
    const uint32_t directory_offset = pak::kHeaderSize + static_cast<uint32_t>(data.size());
    const uint32_t total = directory_offset + static_cast<uint32_t>(pak::directory_size(entries));
    auto header = pak::header_bytes(directory_offset, total);
    auto directory = pak::directory_bytes(entries);
    return std::string(header.begin(), header.end()) + data +
           std::string(directory.begin(), directory.end());
}

// Little-endian 32-bit value written over four bytes of a package.
inline void patch_u32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// How many message boxes showed exactly this text.
inline int box_count(const CoreHarness& harness, const std::string& text) {
    int count = 0;
    for (const auto& box : harness.host.boxes()) count += box.text == text ? 1 : 0;
    return count;
}

inline std::string illegal_name_text(const std::string& operation, const std::string& name) {
    return "mv->" + operation + ": Illegal file name '" + name +
           "'.\nValid name can start with either res://, user://, or relative path like ('ui/'). "
           "It must "
           "not contain other characters than alphanumerocal and / - _ characters.";
}

// Reads what is left of an open file.
inline std::string read_rest(MirvoInterface* mv, FileHandle* file) {
    std::string bytes;
    char buffer[256];
    for (int32_t got; (got = mv->ReadFile(buffer, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

// Reads a whole file through OpenFile; "(null)" when it does not open.
inline std::string open_and_read(MirvoInterface* mv, const std::string& name, const char* mode = "r") {
    FileHandle* file = mv->OpenFile(name.c_str(), mode);
    if (file == nullptr) return "(null)";
    std::string bytes = read_rest(mv, file);
    mv->CloseFile(file);
    return bytes;
}

// Runs `body` in the program's first update, once the core has started.
inline void run_after_start(CoreHarness& harness, const std::function<void(MirvoInterface*)>& body) {
    harness.frames = 1;
    bool done = false;
    harness.on_update = [&](float) {
        if (done) return;
        done = true;
        body(harness.mv());
    };
    ASSERT_EQ(harness.run(), 0);
}

}  // namespace mirvo::test
