// The package reader on bytes in memory: a written package reads back, every kind
// of damage is named without reading outside the bytes, and over-long names are cut.
#include "fs/pak_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fs_test_support.h"

namespace mirvo::test {
namespace {

namespace pak = fs::pak;

// Serves bytes from memory and fails any access outside them.
class MemorySource : public pak::Source {
  public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
    bool seek(uint32_t position) override {
        if (position > bytes_.size()) return false;
        position_ = position;
        return true;
    }
    size_t read(void* buffer, size_t length) override {
        const size_t count = std::min(length, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }

  private:
    const std::string& bytes_;
    size_t position_ = 0;
};

pak::ReadResult read(const std::string& bytes) {
    MemorySource source(bytes);
    return pak::read_directory(source, bytes.size());
}

TEST(PakFormat, AWrittenPackageReadsBack) {
    const std::string bytes =
        package_bytes({{"a.txt", "hello"}, {"ui/B.png", "xyz"}, {"empty", ""}});
    pak::ReadResult result = read(bytes);
    ASSERT_EQ(result.problem, pak::Problem::None);
    ASSERT_EQ(result.directory.entries.size(), 3u);
    const pak::Entry& b = result.directory.entries[1];
    EXPECT_EQ(b.name, "ui/B.png");
    EXPECT_EQ(bytes.substr(b.offset, b.size), "xyz");
    EXPECT_EQ(pak::find_entry(result.directory, "UI/b.PNG"), &b);
    EXPECT_EQ(pak::find_entry(result.directory, "ui/b.pn"), nullptr);
}

TEST(PakFormat, TheFirstOfTwoNamesDifferingInCaseIsFound) {
    pak::ReadResult result = read(package_bytes({{"Readme", "1"}, {"README", "2"}}));
    ASSERT_EQ(result.problem, pak::Problem::None);
    EXPECT_EQ(pak::find_entry(result.directory, "readme"), &result.directory.entries[0]);
}

struct DamageCase {
    const char* what;
    std::string bytes;
    pak::Problem problem;
};

std::string with_u32(std::string bytes, size_t at, uint32_t value) {
    patch_u32(bytes, at, value);
    return bytes;
}

TEST(PakFormat, DamagedPackagesAreRefusedWithTheirProblem) {
    const std::string good = package_bytes({{"abc", "0123456789"}});
    // header 16, data 10, count at 26, name at 30, numbers at 34 (offset, size, ...)
    // A 30-letter name whose zero lies past a cut at 50 bytes.
    std::string short_directory = package_bytes({{std::string(30, 'n'), "0123456789"}});
    short_directory.resize(50);
    patch_u32(short_directory, 12, 50);
    const DamageCase cases[] = {
        {"empty file", "", pak::Problem::BadMagic},
        {"wrong magic", with_u32(good, 0, 0x004b4150u + 1), pak::Problem::BadMagic},
        {"header cut", good.substr(0, 12), pak::Problem::ShortHeader},
        {"stored size", with_u32(good, 12, static_cast<uint32_t>(good.size() - 1)),
         pak::Problem::SizeMismatch},
        {"directory past the end", with_u32(good, 8, static_cast<uint32_t>(good.size() - 3)),
         pak::Problem::DirectoryOutside},
        {"huge count", with_u32(good, 26, 0xffffffffu), pak::Problem::TooManyEntries},
        {"one entry too many", with_u32(good, 26, 2), pak::Problem::TooManyEntries},
        {"directory cut", short_directory, pak::Problem::DirectoryTruncated},
        {"offset past the end", with_u32(good, 34, static_cast<uint32_t>(good.size())),
         pak::Problem::EntryOutside},
        {"size overflowing 32 bits", with_u32(good, 38, 0xfffffff8u), pak::Problem::EntryOutside},
    };
    for (const DamageCase& c : cases) EXPECT_EQ(read(c.bytes).problem, c.problem) << c.what;
}

// A package of `size` bytes that exists only as its first bytes: everything after
// them reads as zeros, as a sparse file does, without taking memory here.
class SparseSource : public pak::Source {
  public:
    SparseSource(std::string head, uint64_t size) : head_(std::move(head)), size_(size) {}
    bool seek(uint32_t position) override {
        if (position > size_) return false;
        position_ = position;
        return true;
    }
    size_t read(void* buffer, size_t length) override {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(length, size_ - position_));
        auto* out = static_cast<unsigned char*>(buffer);
        for (size_t i = 0; i < count; ++i, ++position_)
            out[i] = position_ < head_.size() ? static_cast<unsigned char>(head_[position_]) : 0;
        return count;
    }

  private:
    std::string head_;
    uint64_t size_;
    uint64_t position_ = 0;
};

TEST(PakFormat, ASparsePackageClaimingMillionsOfEntriesTakesNoMemoryForThem) {
    struct SparseCase {
        const char* what;
        uint64_t size;
        int real_entries;  // entries named "e" before the zeros start
        pak::Problem problem;
    };
    const SparseCase cases[] = {
        {"200 MB of zeros", 200u << 20, 0, pak::Problem::EmptyName},
        {"the largest package, a few real entries", pak::kLargestPackage, 5, pak::Problem::EmptyName},
    };
    for (const SparseCase& c : cases) {
        std::vector<unsigned char> head = pak::header_bytes(pak::kHeaderSize, static_cast<uint32_t>(c.size));
        const uint64_t room = c.size - pak::kHeaderSize - 4;
        pak::put_u32(head, static_cast<uint32_t>(room / pak::kSmallestEntry));  // as many as could fit
        for (int i = 0; i < c.real_entries; ++i) {
            head.push_back('e');
            head.push_back(0);
            for (int word = 0; word < 4; ++word) pak::put_u32(head, 0);
        }
        SparseSource source(std::string(head.begin(), head.end()), c.size);
        pak::ReadResult result = pak::read_directory(source, c.size);
        EXPECT_EQ(result.problem, c.problem) << c.what;
        EXPECT_EQ(result.entry, static_cast<size_t>(c.real_entries)) << c.what;
        EXPECT_LE(result.directory.entries.capacity(), 4096u) << c.what << ": room made for the claimed count";
    }
}

TEST(PakFormat, AnEntryCountNeedsEighteenBytesAnEntry) {
    // One entry "abc" takes 20 bytes of directory after the count: one more entry
    // of the smallest size (18 bytes) cannot fit beside it.
    const std::string good = package_bytes({{"abc", "0123456789"}});
    EXPECT_EQ(read(with_u32(good, 26, 2)).problem, pak::Problem::TooManyEntries);
    // 34 bytes of directory hold two entries of 17 bytes, but names are never
    // empty: the second entry cannot fit.
    std::string padded = good + std::string(14, 'x');
    patch_u32(padded, 12, static_cast<uint32_t>(padded.size()));
    EXPECT_EQ(read(with_u32(padded, 26, 2)).problem, pak::Problem::TooManyEntries);
}

TEST(PakFormat, ANameWithoutZeroWithin511BytesIsCutTo510) {
    // One entry whose name field is 511 letters with no zero, then its numbers.
    std::string bytes(pak::kHeaderSize, '\0');
    bytes += "DATA";
    const uint32_t directory_offset = static_cast<uint32_t>(bytes.size());
    std::vector<unsigned char> directory;
    pak::put_u32(directory, 1);
    directory.insert(directory.end(), 511, 'n');
    for (uint32_t value : {pak::kHeaderSize, 4u, 7u, 9u}) pak::put_u32(directory, value);
    bytes.append(directory.begin(), directory.end());
    auto header = pak::header_bytes(directory_offset, static_cast<uint32_t>(bytes.size()));
    std::copy(header.begin(), header.end(), bytes.begin());

    pak::ReadResult result = read(bytes);
    ASSERT_EQ(result.problem, pak::Problem::None);
    ASSERT_EQ(result.directory.entries.size(), 1u);
    const pak::Entry& entry = result.directory.entries[0];
    EXPECT_EQ(entry.name, std::string(510, 'n'));
    EXPECT_TRUE(entry.name_cut);
    EXPECT_EQ(entry.offset, pak::kHeaderSize);
    EXPECT_EQ(entry.size, 4u);
    EXPECT_EQ(entry.reserved[0], 7u);
    EXPECT_EQ(entry.reserved[1], 9u);
}

}  // namespace
}  // namespace mirvo::test
