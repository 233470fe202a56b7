// The package file format (".pak"): a 16-byte header, raw entry data and a directory
// of named entries. The one reader and writer of the format, shared by the core's
// package opener and the mirvo-pak tool; it needs nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo::fs::pak {

// "PAK", a zero byte, "V11", a zero byte.
inline constexpr unsigned char kMagic[8] = {'P', 'A', 'K', 0, 'V', '1', '1', 0};
inline constexpr uint32_t kHeaderSize = 16;
// A name field holds at most 511 bytes with its terminating zero.
inline constexpr size_t kNameFieldLimit = 511;
inline constexpr size_t kMaxNameLength = kNameFieldLimit - 1;
// After its name an entry holds data offset, data size and two reserved words.
inline constexpr uint32_t kEntryNumbersSize = 16;
// The fewest bytes an entry takes: a name of one character, its zero, the numbers.
inline constexpr uint32_t kSmallestEntry = 2 + kEntryNumbersSize;
// File sizes and positions are 32-bit signed in the file interface, so no package
// larger than this can be opened.
inline constexpr uint32_t kLargestPackage = 0x7fffffff;

struct Entry {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t reserved[2] = {0, 0};
    bool name_cut = false;  // no zero within 511 bytes: the name was cut to 510 characters
};

struct Directory {
    uint32_t directory_offset = 0;
    uint32_t stored_size = 0;
    std::vector<Entry> entries;
};

enum class Problem {
    None,
    BadMagic,            // the first 8 bytes are not the magic
    ShortHeader,         // the file ends inside the header
    SizeMismatch,        // the stored total size is not the file's size
    DirectoryOutside,    // the directory offset or the entry count lies outside the file
    TooManyEntries,      // the entry count cannot fit in the bytes that follow it
    DirectoryTruncated,  // an entry of the directory runs past the end of the file
    EntryOutside,        // an entry's data lies outside the file
    ReadFailed,          // the file could not be read
    EmptyName,           // an entry has an empty name: no directory is written so
    OutOfMemory,         // the directory does not fit in the memory there is
};

// A short English text for a problem, for tools and tests.
const char* describe(Problem problem);

// Where the reader takes its bytes from.
class Source {
  public:
    virtual ~Source() = default;
    // Moves to a position from the start; false on failure.
    virtual bool seek(uint32_t position) = 0;
    // Reads up to `length` bytes at the position; returns how many were read.
    virtual size_t read(void* buffer, size_t length) = 0;
};

// On a problem the directory holds what was read before it, the entry at fault
// included for EntryOutside; a package with any problem must not be used.
struct ReadResult {
    Problem problem = Problem::None;
    size_t entry = 0;  // the entry concerned by DirectoryTruncated or EntryOutside
    Directory directory;
};

// Reads and checks the header and the directory of a package of `file_size` bytes.
// Nothing is read outside the file and no more entries are kept than the file can
// hold; memory grows with the entries read, not with the count the file claims,
// and running out of it is a problem like any other (nothing is thrown). A name
// without a zero within 511 bytes is cut and flagged, not refused.
ReadResult read_directory(Source& source, uint64_t file_size);

// ASCII comparison ignoring letter case, as entry names are looked up.
bool same_name(std::string_view a, std::string_view b);
// The first entry, in directory order, whose name equals `name` ignoring case.
const Entry* find_entry(const Directory& directory, std::string_view name);

// Writing. A writer lays out header, data and directory and fills in the offsets.
void put_u32(std::vector<unsigned char>& out, uint32_t value);
std::vector<unsigned char> header_bytes(uint32_t directory_offset, uint32_t total_size);
std::vector<unsigned char> directory_bytes(const std::vector<Entry>& entries);
// Bytes the directory of these entries takes.
uint64_t directory_size(const std::vector<Entry>& entries);

}  // namespace mirvo::fs::pak
