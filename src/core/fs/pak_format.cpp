// Reading and writing the package format. The reader pulls the directory through a
// small buffer and checks every offset against the file's size before it is used.
#include "fs/pak_format.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mirvo::fs::pak {

namespace {

// Little-endian: the bytes 0x10 0x00 0x00 0x00 give 16; `put_u32` writes the same order.
uint32_t get_u32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the source in order through a buffer, never past the file's size.
class Cursor {
  public:
    Cursor(Source& source, uint64_t file_size) : source_(source), file_size_(file_size) {}

    bool failed() const { return failed_; }

    // The file's size itself is accepted (the end), anything past it is not. Emptying the buffer
    // makes the next read refill from the new place. A failure sets `failed_`, which stays set, so
    // every later refill refuses.
    bool jump(uint64_t position) {
        if (position > file_size_ || !source_.seek(static_cast<uint32_t>(position))) {
            failed_ = true;
            return false;
        }
        position_ = position;
        index_ = filled_ = 0;
        return true;
    }

    // The next byte; false at the end of the file or on a failed read.
    bool next(unsigned char& byte) {
        // The source is read only once the buffered bytes are used up.
        if (index_ == filled_ && !refill()) return false;
        byte = buffer_[index_++];
        ++position_;
        return true;
    }

    // Up to `length` bytes; returns how many there were.
    size_t take(unsigned char* out, size_t length) {
        // A short count means the end of the file or a failed read; callers tell them apart with
        // `failed()`.
        size_t count = 0;
        while (count < length && next(out[count])) ++count;
        return count;
    }

  private:
    // Never asks for more than is left, so `position_` cannot pass the file's size: at 4096 of a
    // 5000-byte file, `want` is 904. Reaching the end returns false without failing; only a read
    // that yields nothing marks the cursor failed.
    bool refill() {
        if (failed_ || position_ >= file_size_) return false;
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(sizeof buffer_, file_size_ - position_));
        filled_ = source_.read(buffer_, want);
        index_ = 0;
        if (filled_ == 0) failed_ = true;
        return filled_ > 0;
    }

    Source& source_;
    uint64_t file_size_;
    uint64_t position_ = 0;
    unsigned char buffer_[4096];
    size_t index_ = 0;
    size_t filled_ = 0;
    bool failed_ = false;
};

// The result is taken by value and comes back with the entries read so far.
ReadResult failure(ReadResult result, Problem problem, size_t entry = 0) {
    result.problem = problem;
    result.entry = entry;
    return result;
}

}  // namespace

const char* describe(Problem problem) {
    switch (problem) {
        case Problem::None:
            return "no problem";
        case Problem::BadMagic:
            return "not a package file (wrong magic)";
        case Problem::ShortHeader:
            return "the file ends inside the header";
        case Problem::SizeMismatch:
            return "the stored size differs from the file's size";
        case Problem::DirectoryOutside:
            return "the directory lies outside the file";
        case Problem::TooManyEntries:
            return "the entry count is larger than the directory can hold";
        case Problem::DirectoryTruncated:
            return "the directory runs past the end of the file";
        case Problem::EntryOutside:
            return "an entry's data lies outside the file";
        case Problem::ReadFailed:
            return "the file could not be read";
        case Problem::EmptyName:
            return "an entry of the directory has an empty name";
        case Problem::OutOfMemory:
            return "not enough memory for the directory";
    }
    // Reached only for a value outside the enumerators.
    return "unknown problem";
}

namespace {

ReadResult read_checked_directory(Source& source, uint64_t file_size) {
    ReadResult result;
    Cursor cursor(source, file_size);
    // The cursor starts its count at 0 without moving the source, so this jump puts the source at
    // the start before the header is read.
    if (!cursor.jump(0)) return failure(result, Problem::ReadFailed);

    unsigned char header[kHeaderSize];
    const size_t got = cursor.take(header, kHeaderSize);
    if (cursor.failed()) return failure(result, Problem::ReadFailed);
    // The magic is checked before the length, so a 3-byte file is BadMagic, while a 12-byte file
    // that starts with the magic is ShortHeader.
    if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return failure(result, Problem::BadMagic);
    if (got < kHeaderSize) return failure(result, Problem::ShortHeader);

    Directory& directory = result.directory;
    directory.directory_offset = get_u32(header + 8);
    directory.stored_size = get_u32(header + 12);
    if (directory.stored_size != file_size) return failure(result, Problem::SizeMismatch);
    // The sum is taken in 64 bits so that an offset near 0xFFFFFFFF cannot wrap past the check.
    // The count needs 4 bytes at the offset.
    if (directory.directory_offset < kHeaderSize ||
        uint64_t{directory.directory_offset} + 4 > file_size)
        return failure(result, Problem::DirectoryOutside);

    unsigned char count_bytes[4];
    if (!cursor.jump(directory.directory_offset) || cursor.take(count_bytes, 4) != 4)
        return failure(result, Problem::ReadFailed);
    const uint32_t count = get_u32(count_bytes);
    // Every entry takes at least a one-character name, its zero and its numbers.
    const uint64_t room = file_size - directory.directory_offset - 4;
    // With 180 bytes of room and 18 bytes for the smallest entry, at most 10 entries are accepted.
    if (count > room / kSmallestEntry) return failure(result, Problem::TooManyEntries);

    // Room for the entries the file claims is made as they are read: a count that
    // fits the file's size may still not be backed by entries (a sparse file).
    directory.entries.reserve(std::min<uint32_t>(count, 4096));
    for (size_t index = 0; index < count; ++index) {
        Entry entry;
        bool terminated = false;
        unsigned char byte = 0;
        for (size_t taken = 0; taken < kNameFieldLimit; ++taken) {
            // No byte while reading the name: a failed read is ReadFailed, while the end of the
            // file is DirectoryTruncated.
            if (!cursor.next(byte))
                return failure(result,
                               cursor.failed() ? Problem::ReadFailed : Problem::DirectoryTruncated,
                               index);
            if (byte == 0) {
                terminated = true;
                break;
            }
            entry.name.push_back(static_cast<char>(byte));
        }
        if (!terminated) {
            entry.name.resize(kMaxNameLength);
            entry.name_cut = true;
        }
        // A zero as the first byte of the name field leaves the name empty.
        if (entry.name.empty()) return failure(result, Problem::EmptyName, index);

        unsigned char numbers[kEntryNumbersSize];
        if (cursor.take(numbers, kEntryNumbersSize) != kEntryNumbersSize)
            return failure(
                result, cursor.failed() ? Problem::ReadFailed : Problem::DirectoryTruncated, index);
        entry.offset = get_u32(numbers);
        entry.size = get_u32(numbers + 4);
        entry.reserved[0] = get_u32(numbers + 8);
        entry.reserved[1] = get_u32(numbers + 12);
        // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass. The entry is stored before the return, so the result includes the entry at fault.
        const bool outside = uint64_t{entry.offset} + entry.size > file_size;
        directory.entries.push_back(std::move(entry));
        if (outside) return failure(result, Problem::EntryOutside, index);
    }
    return result;
}

}  // namespace

// Allocation failures anywhere in the read become OutOfMemory in a fresh result, so no partial
// directory is returned for them.
ReadResult read_directory(Source& source, uint64_t file_size) {
    try {
        return read_checked_directory(source, file_size);
    } catch (const std::bad_alloc&) {
        ReadResult result;
        result.problem = Problem::OutOfMemory;
        return result;
    } catch (const std::length_error&) {
        ReadResult result;
        result.problem = Problem::OutOfMemory;
        return result;
    }
}

// Only ASCII A to Z are folded; every other byte must match exactly, so "Map.TXT" equals "map.txt"
// but letters outside ASCII differ by case.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A walk in directory order, so among names equal ignoring case the earliest entry wins.
const Entry* find_entry(const Directory& directory, std::string_view name) {
    for (const Entry& entry : directory.entries)
        if (same_name(entry.name, name)) return &entry;
    return nullptr;
}

// Lowest byte first, the order `get_u32` reads back.
void put_u32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// 8 bytes of magic, then the offset at byte 8 and the total size at byte 12: 16 bytes, the header
// size the reader expects.
std::vector<unsigned char> header_bytes(uint32_t directory_offset, uint32_t total_size) {
    std::vector<unsigned char> out(std::begin(kMagic), std::end(kMagic));
    put_u32(out, directory_offset);
    put_u32(out, total_size);
    return out;
}

// Each name is followed by its zero and the four 32-bit numbers, the layout the reader parses. It
// is written after the count, in the order given.
std::vector<unsigned char> directory_bytes(const std::vector<Entry>& entries) {
    std::vector<unsigned char> out;
    put_u32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(0);
        put_u32(out, entry.offset);
        put_u32(out, entry.size);
        put_u32(out, entry.reserved[0]);
        put_u32(out, entry.reserved[1]);
    }
    return out;
}

// Matches the length of `directory_bytes`: entries "a" and "bc" take 4 + (1+1+16) + (2+1+16) = 41
// bytes.
uint64_t directory_size(const std::vector<Entry>& entries) {
    uint64_t size = 4;
    for (const Entry& entry : entries) size += entry.name.size() + 1 + kEntryNumbersSize;
    return size;
}

}  // namespace mirvo::fs::pak
