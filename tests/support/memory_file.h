// An open file over bytes in memory, read through the core's file slots without a
// running core: for the readers' unit tests and fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirvo/file.h"

namespace mirvo::test {

// Wraps a byte vector as a FileHandle whose inner file dispatches through kOps. Each static op
// gets back to this object through Inner::self. Copying is deleted, which also removes the
// implicit move, so handle_.inner and inner_.self keep pointing into this one object for its whole
// life.
class MemoryFile {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        // The handle points at inner_.file, and self lets every static op recover this object from
        // that pointer.
        inner_.file.ops = &kOps;
        inner_.self = this;
        handle_.name = "memory";
        handle_.size = static_cast<int32_t>(bytes_.size());
        handle_.inner = &inner_.file;
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    FileHandle* handle() { return &handle_; }
    int32_t position() const { return position_; }

private:
    struct Inner {
        InnerFile file;
        MemoryFile* self;
    };
    // The InnerFile the core passes in is inner_.file, the first member of Inner, so its address
    // is also the Inner's address.
    static MemoryFile& of(InnerFile* file) { return *reinterpret_cast<Inner*>(file)->self; }

    static void destroy(InnerFile*, bool8) {}
    // Any origin other than MV_SEEK_SET or MV_SEEK_CUR counts from the end. With 10 bytes and
    // position 4, seek(-5, MV_SEEK_CUR) gives -1, which is refused with 0 and leaves the position
    // unchanged. seek(0, end) gives 10, which is allowed.
    static bool8 seek(InnerFile* file, int32_t offset, int32_t origin) {
        MemoryFile& m = of(file);
        const int64_t base = origin == MV_SEEK_SET ? 0 : origin == MV_SEEK_CUR ? m.position_ : int64_t(m.bytes_.size());
        const int64_t target = base + offset;
        if (target < 0 || target > int64_t(m.bytes_.size())) return 0;
        m.position_ = static_cast<int32_t>(target);
        return 1;
    }
    static int32_t tell(InnerFile* file) { return of(file).position_; }
    static int32_t size(InnerFile* file) { return static_cast<int32_t>(of(file).bytes_.size()); }
    static const char* name(InnerFile*) { return "memory"; }
    static void flush(InnerFile*) {}
    // Reads at most what remains: with 10 bytes, position 8 and length 5, it copies 2. At the end,
    // or with a non-positive length, it returns 0 and moves nothing.
    static int32_t read(InnerFile* file, void* buffer, int32_t length) {
        MemoryFile& m = of(file);
        const int32_t count = std::min<int32_t>(length, int32_t(m.bytes_.size()) - m.position_);
        if (count <= 0) return 0;
        std::memcpy(buffer, m.bytes_.data() + m.position_, size_t(count));
        m.position_ += count;
        return count;
    }
    // Writes are refused, and destroy and close free nothing, because the object owns its bytes.
    static int32_t write(InnerFile*, const void*, int32_t) { return 0; }
    static void close(InnerFile*) {}

    static constexpr InnerFileOps kOps = {destroy, seek, tell, size, name, flush, read, write, close};

    std::vector<uint8_t> bytes_;
    int32_t position_ = 0;
    Inner inner_{};
    FileHandle handle_{};
};

}  // namespace mirvo::test
