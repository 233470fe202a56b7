// Feeds arbitrary bytes to the package loader and to entry reads: the bytes become
// res://data.pak, and every entry the shared reader accepts is opened through the
// opener chain, read whole, sought and read again. Reads must return exactly the
// entry's bytes and never anything beyond them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fs/file_openers.h"
#include "fs/open_files.h"
#include "fs/pak_format.h"
#include "fs/roots.h"
#include "host/scripted/scripted_host.h"

namespace {

namespace pak = mirvo::fs::pak;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class MemorySource : public pak::Source {
  public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool seek(uint32_t position) override {
        if (position > size_) return false;
        position_ = position;
        return true;
    }
    size_t read(void* buffer, size_t length) override {
        const size_t count = std::min(length, size_ - position_);
        if (count > 0) std::memcpy(buffer, data_ + position_, count);
        position_ += count;
        return count;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

struct Setup {
    mirvo::host::ScriptedHost host;
    std::filesystem::path folder;

    Setup() {
        folder = std::filesystem::temp_directory_path() /
                 ("mirvo-fuzz-pak-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "res");
        host.set_game_folder((folder / "res").string() + "/");
        mirvo::host::install(&host);
        mirvo::fs::build_roots();
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Opens one entry by name and checks what it reads against the entry the lookup
// picks: the first of the directory with that name in any letter case.
void read_entry(const pak::Directory& directory, const std::string& entry_name,
                const uint8_t* data) {
    using namespace mirvo::fs;
    const std::string name = "res://data/" + entry_name;
    FileHandle* file = OpenFile(name.c_str(), "rb");
    if (file == nullptr) return;  // a name the legal-name rule refuses
    const pak::Entry* expected = pak::find_entry(directory, entry_name);
    check(expected != nullptr && file->size == static_cast<int32_t>(expected->size));
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (int32_t got; (got = ReadFile(buffer, sizeof buffer, file)) > 0;) {
        check(got <= static_cast<int32_t>(sizeof buffer));
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    check(bytes.size() == expected->size);
    check(bytes.empty() || std::memcmp(bytes.data(), data + expected->offset, bytes.size()) == 0);
    check(SeekFile(file, 0, MV_SEEK_END) && ReadFile(buffer, 1, file) == 0);
    check(!SeekFile(file, -1, MV_SEEK_SET));
    if (file->size > 0) {
        check(SeekFile(file, -1, MV_SEEK_END) && TellFile(file) == file->size - 1);
        check(ReadFileItems(buffer, 2, 2, file) == 1);
    }
    CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    using namespace mirvo::fs;
    {
        std::FILE* out = std::fopen((setup.folder / "res" / "data.pak").c_str(), "wb");
        if (out == nullptr) return 0;
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    register_file_openers();  // an empty package table for every input

    MemorySource source(data, size);
    const pak::ReadResult result = pak::read_directory(source, size);
    if (result.problem != pak::Problem::None) {
        // A refused package serves nothing, whatever its directory says.
        for (const pak::Entry& entry : result.directory.entries)
            check(OpenFile(("res://data/" + entry.name).c_str(), "rb") == nullptr);
    } else {
        size_t tried = 0;
        for (const pak::Entry& entry : result.directory.entries) {
            check(uint64_t{entry.offset} + entry.size <= size);
            if (++tried > 16) break;
            read_entry(result.directory, entry.name, data);
        }
    }
    close_file_openers();
    check(open_file_count() == 0);
    return 0;
}
