// The disk opener and DiskFile, the inner file over a host file. Only regular files
// are opened: a folder, a pipe or a device is refused, so the size measured at open
// is real and no open blocks.
#include "fs/disk_opener.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fs/roots.h"

namespace mirvo::fs {

namespace {

// size is measured once at open, and disk_size returns it unchanged after writes.
struct DiskFile : InnerFile {
    std::string name;  // the virtual name it was opened under
    std::string host_path;
    std::FILE* stream = nullptr;
    int32_t size = 0;
};

DiskFile* self(InnerFile* file) {
    return static_cast<DiskFile*>(file);
}

// Any other origin gives −1, so disk_seek returns 0 without touching the stream.
int seek_origin(int32_t origin) {
    switch (origin) {
        case MV_SEEK_SET:
            return SEEK_SET;
        case MV_SEEK_CUR:
            return SEEK_CUR;
        case MV_SEEK_END:
            return SEEK_END;
        default:
            return -1;
    }
}

// Always deletes the object. disk_destroy, by contrast, closes the stream and nulls it, deleting
// only when asked.
void disk_close(InnerFile* file) {
    DiskFile* disk = self(file);
    if (disk->stream != nullptr) std::fclose(disk->stream);
    delete disk;
}

void disk_destroy(InnerFile* file, bool8 delete_object) {
    DiskFile* disk = self(file);
    if (disk->stream != nullptr) std::fclose(disk->stream);
    disk->stream = nullptr;
    if (delete_object) delete disk;
}

bool8 disk_seek(InnerFile* file, int32_t offset, int32_t origin) {
    const int whence = seek_origin(origin);
    if (whence < 0) return 0;
    return std::fseek(self(file)->stream, offset, whence) == 0 ? 1 : 0;
}

int32_t disk_tell(InnerFile* file) {
    const long position = std::ftell(self(file)->stream);
    // A position beyond INT32_MAX reports −1, as does ftell's own failure.
    return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int32_t disk_size(InnerFile* file) {
    return self(file)->size;
}
const char* disk_name(InnerFile* file) {
    return self(file)->name.c_str();
}
void disk_flush(InnerFile* file) {
    std::fflush(self(file)->stream);
}

int32_t disk_read(InnerFile* file, void* buffer, int32_t length) {
    // A length of zero or less reads nothing. Otherwise the result is the number of bytes actually
    // read, which falls short at end of file.
    if (length <= 0) return 0;
    return static_cast<int32_t>(
        std::fread(buffer, 1, static_cast<size_t>(length), self(file)->stream));
}

int32_t disk_write(InnerFile* file, const void* data, int32_t length) {
    if (length <= 0) return 0;
    return static_cast<int32_t>(
        std::fwrite(data, 1, static_cast<size_t>(length), self(file)->stream));
}

constexpr InnerFileOps kDiskFileOps = {disk_destroy, disk_seek, disk_tell,  disk_size, disk_name,
                                       disk_flush,   disk_read, disk_write, disk_close};

// Only these three binary modes open; "r" or "wb+" is refused.
bool known_mode(const char* mode) {
    return std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "wb") == 0 ||
           std::strcmp(mode, "ab") == 0;
}

InnerFile* disk_open(FileOpener*, const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr || !known_mode(mode)) return nullptr;
    std::string path = host_path(name);
    if (path.empty()) return nullptr;

    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // When status fails, for example because the path does not exist yet, exists is false. A "wb"
    // or "ab" open can then still create the file.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return nullptr;

    std::FILE* stream = std::fopen(path.c_str(), mode);
    if (stream == nullptr) return nullptr;
    long size = -1;
    // The size is found by seeking to the end; the stream is then rewound. In "ab" mode, writes
    // still append whatever the position.
    if (std::fseek(stream, 0, SEEK_END) == 0) size = std::ftell(stream);
    // The size and every position must fit the handle's 32-bit fields.
    if (size < 0 || size > INT32_MAX || std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }

    // The caller owns the object, which disk_close or disk_destroy deletes.
    DiskFile* file = new DiskFile;
    file->ops = &kDiskFileOps;
    file->name = name;
    file->host_path = std::move(path);
    file->stream = stream;
    file->size = static_cast<int32_t>(size);
    return file;
}

// The opener is a static object, so destroy and release have nothing to free, and both queries
// answer 1.
void disk_opener_destroy(FileOpener*, bool8) {}
bool8 answer_true(FileOpener*) {
    return 1;
}
void disk_release(FileOpener*) {}

constexpr FileOpenerOps kDiskOpenerOps = {disk_opener_destroy, disk_open, answer_true, disk_release,
                                          answer_true};

FileOpener g_disk_opener = {&kDiskOpenerOps};

}  // namespace

FileOpener* disk_opener() {
    return &g_disk_opener;
}

// Only a handle whose inner file uses the disk operations table is checked, by the stream's error
// indicator. Any other handle gives false.
bool write_failed(FileHandle* file) {
    if (file == nullptr || file->inner == nullptr || file->inner->ops != &kDiskFileOps) return false;
    std::FILE* stream = self(file->inner)->stream;
    return stream != nullptr && std::ferror(stream) != 0;
}

}  // namespace mirvo::fs
