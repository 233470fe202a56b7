// OpenFile and the file slots. Every slot is one call on the handle's inner file;
// the count of open files only feeds the report at shutdown.
#include "fs/open_files.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "fs/file_openers.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

// Rises for each handle open_file returns and falls in each close_file; internal handles never
// change it.
std::atomic<int32_t> g_open_files{0};

// "r", "w" and "a" stand for their binary forms; null for any other mode.
const char* checked_mode(const char* mode) {
    if (mode == nullptr) return nullptr;
    if (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0) return "rb";
    if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wb") == 0) return "wb";
    if (std::strcmp(mode, "a") == 0 || std::strcmp(mode, "ab") == 0) return "ab";
    return nullptr;
}

InnerFile* offer(const char* name, const char* mode, bool searchable_only) {
    // Openers are asked in chain order and the first non-null inner file wins; with
    // searchable_only, openers reporting themselves not searchable are skipped.
    for (FileOpener* opener : file_openers()) {
        if (searchable_only && !opener->ops->searchable(opener)) continue;
        if (InnerFile* inner = opener->ops->open(opener, name, mode)) return inner;
    }
    return nullptr;
}

InnerFile* resolve(const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    // A name for which has_prefix holds is offered to every opener as written, in any mode, and no
    // search path is used.
    if (has_prefix(name)) return offer(name, mode, false);
    // Relative names are looked up for reading only.
    if (std::strcmp(mode, "rb") != 0) return nullptr;
    for (const std::string& path : search_paths()) {
        // The path is joined to the name with nothing added, so "data/" and "a.txt" give
        // "data/a.txt"; the first search path that yields a file wins.
        const std::string candidate = path + name;
        if (InnerFile* inner = offer(candidate.c_str(), mode, true)) return inner;
    }
    return nullptr;
}

FileHandle* handle_for(InnerFile* inner) {
    if (inner == nullptr) return nullptr;
    // The handle takes its name and size from the inner file at open time and keeps the inner
    // file, which the close calls close.
    return new FileHandle{inner->ops->name(inner), inner->ops->size(inner), inner};
}

// Bytes of size x count, or -1 when that is negative or beyond one call's reach.
int32_t item_bytes(int32_t item_size, int32_t item_count) {
    if (item_size < 0 || item_count < 0) return -1;
    // The product is taken in 64 bits, so 65536 items of 65536 bytes (4294967296) give -1 instead
    // of wrapping.
    const int64_t total = static_cast<int64_t>(item_size) * item_count;
    return total > INT32_MAX ? -1 : static_cast<int32_t>(total);
}

}  // namespace

FileHandle* open_file(const char* name, const char* mode) {
    FileHandle* file = handle_for(resolve(name, mode));
    // Only a successful open is counted, so a failed one needs no close_file.
    if (file != nullptr) g_open_files.fetch_add(1);
    return file;
}

void close_file(FileHandle* file) {
    if (file == nullptr) return;
    if (g_open_files.load() < 0)
        runtime::Popup(MV_LEVEL_WARNING, "CloseFile closing too many file handles!\n");
    // The count drops for every non-null handle, before the inner file is checked below.
    g_open_files.fetch_sub(1);
    if (file->inner == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "CloseFile: inner file should always exist!\n");
        return;
    }
    file->inner->ops->close(file->inner);
    delete file;
}

FileHandle* open_internal_file(const char* name, const char* mode) {
    return handle_for(resolve(name, mode));
}

void close_internal_file(FileHandle* file) {
    if (file == nullptr) return;
    // Unlike close_file, this leaves the open-file count alone.
    if (file->inner != nullptr) file->inner->ops->close(file->inner);
    delete file;
}

int32_t open_file_count() {
    return g_open_files.load();
}
void reset_open_file_count() {
    // Sets the count to zero whatever handles are still open.
    g_open_files.store(0);
}

FileHandle* OpenFile(const char* name, const char* mode) {
    // The name is checked before the mode, so an illegal name is reported alone, even when the
    // mode is also illegal.
    if (!legal_name(name)) {
        report_illegal_name("OpenFile", name);
        return nullptr;
    }
    // "r" becomes "rb", the only mode that resolve tries along the search paths and the only one
    // the HTTP opener serves.
    const char* binary_mode = checked_mode(mode);
    if (binary_mode == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "mv->OpenFile: Illegal mode '%s' while opening file '%s'\nValid modes are "
                       "read (\"r\"), write (\"w\"), and append (\"a\").",
                       mode != nullptr ? mode : "(null)", name);
        return nullptr;
    }
    return open_file(name, binary_mode);
}

void CloseFile(FileHandle* file) {
    close_file(file);
}

// A null handle or a null buffer reads, writes and moves nothing.
int32_t ReadFile(void* buffer, int32_t length, FileHandle* file) {
    // A non-positive length returns 0 without calling the inner file.
    if (file == nullptr || file->inner == nullptr || buffer == nullptr || length <= 0) return 0;
    return file->inner->ops->read(file->inner, buffer, length);
}

int32_t WriteFile(const void* data, int32_t length, FileHandle* file) {
    if (file == nullptr || file->inner == nullptr || data == nullptr || length <= 0) return 0;
    return file->inner->ops->write(file->inner, data, length);
}

void FlushFile(FileHandle* file) {
    if (file != nullptr && file->inner != nullptr) file->inner->ops->flush(file->inner);
}

int32_t TellFile(FileHandle* file) {
    // -1 stands for no file here, while SeekFile answers 0 for the same case.
    if (file == nullptr || file->inner == nullptr) return -1;
    return file->inner->ops->tell(file->inner);
}

bool8 SeekFile(FileHandle* file, int32_t offset, int32_t origin) {
    if (file == nullptr || file->inner == nullptr) return 0;
    return file->inner->ops->seek(file->inner, offset, origin);
}

int32_t ReadFileByte(FileHandle* file) {
    unsigned char byte = 0;
    // A zero byte and a failed read both return 0, so the result cannot tell end of file from a
    // zero byte.
    return ReadFile(&byte, 1, file) == 1 ? byte : 0;
}

int32_t ReadFileItems(void* buffer, int32_t item_size, int32_t item_count, FileHandle* file) {
    const int32_t length = item_bytes(item_size, item_count);
    // The result is ReadFile's count of bytes, not of items; a negative or too large product reads
    // nothing and returns 0.
    return length < 0 ? 0 : ReadFile(buffer, length, file);
}

int32_t WriteFileItems(const void* data, int32_t item_size, int32_t item_count, FileHandle* file) {
    const int32_t length = item_bytes(item_size, item_count);
    return length < 0 ? 0 : WriteFile(data, length, file);
}

}  // namespace mirvo::fs
