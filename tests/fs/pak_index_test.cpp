// The package name index against a walk through the directory: the same entry, the
// first of its name ignoring letter case, for names present, absent and look-alike.
#include "fs/pak_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvo::test {
namespace {

namespace pak = fs::pak;

pak::Directory directory_of(const std::vector<std::string>& names) {
    pak::Directory directory;
    uint32_t offset = 16;
    for (const std::string& name : names) {
        pak::Entry entry;
        entry.name = name;
        entry.offset = offset++;
        directory.entries.push_back(entry);
    }
    return directory;
}

// The walk the index must agree with: the first entry of the name, any letter case.
const pak::Entry* walk(const pak::Directory& directory, const std::string& name) {
    for (const pak::Entry& entry : directory.entries)
        if (pak::same_name(entry.name, name)) return &entry;
    return nullptr;
}

TEST(PakIndex, FindsWhatAWalkFinds) {
    struct LookupCase {
        const char* name;
        int entry;  // index in the directory, -1 for none
    };
    const pak::Directory directory =
        directory_of({"ui/x.png", "UI/X.PNG", "ui/y.png", "", "a", "A/B", "ui/x.png"});
    const LookupCase cases[] = {
        {"ui/x.png", 0},  {"Ui/X.pNg", 0}, {"ui/y.png", 2}, {"UI/Y.PNG", 2}, {"", 3},
        {"a", 4},         {"A", 4},        {"a/b", 5},      {"ui/z.png", -1}, {"ui/x.pn", -1},
        {"ui/x.png ", -1}, {"b", -1},
    };
    const fs::PakIndex index(directory);
    for (const LookupCase& c : cases) {
        const pak::Entry* expected = c.entry < 0 ? nullptr : &directory.entries[c.entry];
        EXPECT_EQ(index.find(c.name), expected) << c.name;
        EXPECT_EQ(walk(directory, c.name), expected) << c.name;
    }
}

TEST(PakIndex, ManyLookAlikeNamesAreEachFoundAtTheirFirstEntry) {
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) names.push_back("logs/mirvo-" + std::to_string(i % 15000) + ".log");
    const pak::Directory directory = directory_of(names);
    const fs::PakIndex index(directory);
    for (int i = 0; i < 15000; ++i) {
        const std::string name = "LOGS/Mirvo-" + std::to_string(i) + ".LOG";
        ASSERT_EQ(index.find(name), &directory.entries[i]) << name;
    }
    EXPECT_EQ(index.find("logs/mirvo-15000.log"), nullptr);
}

TEST(PakIndex, EmptyDirectoriesAndOverlongNamesFindNothing) {
    const pak::Directory empty;
    EXPECT_EQ(fs::PakIndex(empty).find("x"), nullptr);
    const std::string longest(pak::kMaxNameLength, 'n');
    const pak::Directory directory = directory_of({longest});
    const fs::PakIndex index(directory);
    EXPECT_EQ(index.find(longest), &directory.entries[0]);
    EXPECT_EQ(index.find(longest + "n"), nullptr);
}

}  // namespace
}  // namespace mirvo::test
