// Package files on a running core: entries found by their first folder and by any
// letter case, reads kept inside the entry, independent opens, fallback to loose
// files for packages that are missing or damaged, and opens from several threads.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "fs_test_support.h"

namespace mirvo::test {
namespace {

// Three entries, with ui/next.bin stored right after ui/x.png, so a read that ran past the 7 bytes
// of x.png would pick up "NEXT" and show in the results.
const std::string kPackage =
    package_bytes({{"ui/x.png", "PNGDATA"}, {"ui/next.bin", "NEXT"}, {"top.txt", "T"}});

// The defaults describe a failed open: not opened, size -1, empty name and bytes.
struct OpenResult {
    bool opened = false;
    std::string name;
    int32_t size = -1;
    std::string bytes;
};

// Opens for reading, copies the handle's name, size and remaining bytes, then closes it, so
// callers never hold a handle and the harness's count of files left open stays at zero; a failed
// open returns the defaults untouched.
OpenResult open_and_read(MirvoInterface* mv, const char* name) {
    OpenResult result;
    FileHandle* file = mv->OpenFile(name, "r");
    if (file == nullptr) return result;
    // Name and size are taken from the handle while it is still open, before CloseFile below.
    result = {true, file->name, file->size, read_rest(mv, file)};
    mv->CloseFile(file);
    return result;
}

TEST(Package, EntriesAreFoundUnderTheirFolderInAnyLetterCase) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "data.pak", kPackage);
    std::vector<OpenResult> results;
    harness.on_init = [&] {
        for (const char* name : {"res://data/ui/x.png", "res://data/UI/X.PNG", "data/ui/x.png",
                                 "res://data/none.png", "res://data.pak/ui/x.png"})
            results.push_back(open_and_read(harness.mv(), name));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(results[i].opened) << i;
        EXPECT_EQ(results[i].bytes, "PNGDATA") << i;
        EXPECT_EQ(results[i].size, 7) << i;
    }
    // The handle keeps the name in the caller's letter case, not the stored one, as results[1]
    // shows.
    EXPECT_EQ(results[0].name, "ui/x.png") << "the entry name as asked for";
    EXPECT_EQ(results[1].name, "UI/X.PNG");
    EXPECT_FALSE(results[3].opened);
    EXPECT_FALSE(results[4].opened);
    auto texts = harness.log_texts();
    // Exactly one such line: the package is opened on the first lookup and reused for the other
    // four, misses included.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Opening new pak 'res://data.pak'."), 1);
}

TEST(Package, ARelativeNameIsLookedUpUserBeforeResourcesPackageBeforeLooseFile) {
    // Each source holds data/x.txt with its own text; the first present one serves.
    enum Source { UserPackage, UserLoose, ResourcePackage, ResourceLoose };
    struct Case {
        std::vector<Source> present;
        const char* served;
    };
    // The expected winner is the first present source in the order user package, user loose,
    // resource package, resource loose; the last two rows leave gaps, so user loose beats resource
    // loose and user package beats resource loose with nothing between.
    const Case cases[] = {
        {{UserPackage, UserLoose, ResourcePackage, ResourceLoose}, "user package"},
        {{UserLoose, ResourcePackage, ResourceLoose}, "user loose"},
        {{ResourcePackage, ResourceLoose}, "resource package"},
        {{ResourceLoose}, "resource loose"},
        {{UserLoose, ResourceLoose}, "user loose"},
        {{UserPackage, ResourceLoose}, "user package"},
    };
    for (const Case& c : cases) {
        // A new harness per case, so files written for one case are not present in the next.
        CoreHarness harness;
        harness.frames = 1;
        for (Source source : c.present) {
            switch (source) {
                case UserPackage:
                    // The package named "data.pak" stands for the folder "data", so "data/x.txt"
                    // is served by its entry "x.txt".
                    write_file(user_folder(harness) / "data.pak", package_bytes({{"x.txt", "user package"}}));
                    break;
                case UserLoose:
                    write_file(user_folder(harness) / "data" / "x.txt", "user loose");
                    break;
                case ResourcePackage:
                    write_file(res_folder(harness) / "data.pak", package_bytes({{"x.txt", "resource package"}}));
                    break;
                case ResourceLoose:
                    write_file(res_folder(harness) / "data" / "x.txt", "resource loose");
                    break;
            }
        }
        OpenResult result;
        harness.on_init = [&] {
            result = open_and_read(harness.mv(), "data/x.txt");
            return true;
        };
        ASSERT_EQ(harness.run(), 0);
        EXPECT_TRUE(result.opened) << c.served;
        EXPECT_EQ(result.bytes, c.served);
    }
}

TEST(Package, ReadsStopAtTheEntrysEndAndSeeksAreMeasuredFromItsStart) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "data.pak", kPackage);
    std::string whole, after_end_seek, from_one;
    int32_t past_end = -1, tell_start = -1, tell_end = -1, written = -1;
    bool before_start = true, beyond_end = false;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        FileHandle* file = mv->OpenFile("res://data/ui/x.png", "r");
        // Positions are counted from the entry's first byte, not from the package's start, where
        // the header comes first.
        tell_start = mv->TellFile(file);
        char buffer[64];
        // The 64-byte buffer is larger than the entry, yet only 7 bytes come back, because the
        // read is capped at the entry's end.
        whole.assign(buffer, mv->ReadFile(buffer, sizeof buffer, file));
        past_end = mv->ReadFile(buffer, sizeof buffer, file);
        // Origins follow fseek: 0 is the start and 2 the end, so this leaves the position at 7,
        // the entry size.
        mv->SeekFile(file, 0, 2);
        tell_end = mv->TellFile(file);
        after_end_seek.assign(buffer, mv->ReadFile(buffer, sizeof buffer, file));
        before_start = mv->SeekFile(file, -1, 0);
        beyond_end = mv->SeekFile(file, 100, 0);
        mv->SeekFile(file, 1, 0);
        // Three items of one byte from position 1 of "PNGDATA" give bytes 1 to 3, "NGD".
        from_one.assign(buffer, mv->ReadFileItems(buffer, 1, 3, file));
        // The entry is opened with "r", and writing to it moves no bytes.
        written = mv->WriteFile("x", 1, file);
        mv->CloseFile(file);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(tell_start, 0);
    EXPECT_EQ(whole, "PNGDATA");
    EXPECT_EQ(past_end, 0);
    EXPECT_EQ(tell_end, 7);
    EXPECT_EQ(after_end_seek, "") << "the next entry's bytes stay out of reach";
    EXPECT_FALSE(before_start);
    EXPECT_TRUE(beyond_end);
    EXPECT_EQ(from_one, "NGD");
    EXPECT_EQ(written, 0);
}

TEST(Package, TwoOpensOfOneEntryKeepTheirOwnPositions) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "data.pak", kPackage);
    std::string first, second, first_again;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        FileHandle* a = mv->OpenFile("res://data/ui/x.png", "r");
        FileHandle* b = mv->OpenFile("res://data/ui/x.png", "r");
        char buffer[8];
        // Handle a reads 3 bytes ("PNG"); b then starts from its own position 0 ("PN"); a
        // continues from 3 with "DA", unaffected by b.
        first.assign(buffer, mv->ReadFile(buffer, 3, a));
        second.assign(buffer, mv->ReadFile(buffer, 2, b));
        first_again.assign(buffer, mv->ReadFile(buffer, 2, a));
        mv->CloseFile(a);
        mv->CloseFile(b);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(first, "PNG");
    EXPECT_EQ(second, "PN");
    EXPECT_EQ(first_again, "DA");
}

TEST(Package, AnEntryLeftOpenCountsAsOneFile) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "data.pak", kPackage);
    FileHandle* left_open = nullptr;
    harness.on_init = [&] {
        left_open = harness.mv()->OpenFile("res://data/top.txt", "r");
        // Returning false on a failed open makes the run fail, instead of passing with nothing
        // left open.
        return left_open != nullptr;
    };
    ASSERT_EQ(harness.run(), 0);
    // The handle is closed only after the run has logged its count of open files.
    harness.mv()->CloseFile(left_open);
    EXPECT_TRUE(harness.logged("1 files left open.."));
}

// A label for messages and a change made to a copy of the intact package.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

TEST(Package, ADamagedPackageIsNeverUsedAndTheLooseFileServes) {
    // Offset 12 holds the stored size and offset 8 the directory offset. The data is 7 + 4 + 1 =
    // 12 bytes after the header, so the count sits at kHeaderSize + 12. Skipping the 4-byte count
    // and the 9 bytes of "ui/x.png" with its zero lands on the first entry's offset field.
    const Damage damages[] = {
        {"stored size one byte off",
         [](std::string& p) { patch_u32(p, 12, static_cast<uint32_t>(p.size()) + 1); }},
        {"wrong magic", [](std::string& p) { p[5] = '2'; }},
        {"truncated header", [](std::string& p) { p.resize(10); }},
        {"directory past the end",
         [](std::string& p) { patch_u32(p, 8, static_cast<uint32_t>(p.size())); }},
        {"directory inside the header", [](std::string& p) { patch_u32(p, 8, 4); }},
        {"huge entry count",
         [](std::string& p) { patch_u32(p, fs::pak::kHeaderSize + 7 + 4 + 1, 0xffffffffu); }},
        {"entry data past the end",
         [](std::string& p) { patch_u32(p, fs::pak::kHeaderSize + 12 + 4 + 9, 0xfffffff0u); }},
    };
    for (const Damage& damage : damages) {
        CoreHarness harness;
        harness.frames = 1;
        // Each damage starts from a fresh copy of the intact package.
        std::string bytes = kPackage;
        damage.apply(bytes);
        write_file(res_folder(harness) / "data.pak", bytes);
        // The loose file holds different text, so the result shows which source served the read.
        write_file(res_folder(harness) / "data" / "ui" / "x.png", "loose");
        std::string read;
        harness.on_init = [&] {
            read = open_and_read(harness.mv(), "res://data/ui/x.png").bytes;
            return true;
        };
        ASSERT_EQ(harness.run(), 0) << damage.what;
        EXPECT_EQ(read, "loose") << damage.what;
        EXPECT_FALSE(harness.logged("Opening new pak 'res://data.pak'.")) << damage.what;
        // Said once, with what to do about it.
        const auto texts = harness.log_texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& text) {
                                    // rfind with position 0 matches only at the start, so this
                                    // tests that the text begins with the prefix.
                                    return text.rfind("Package 'res://data.pak' is damaged (", 0) == 0 &&
                                           text.find("Check it with 'mirvo-pak verify'") != std::string::npos;
                                }),
                  1)
            << damage.what;
    }
}

TEST(Package, AFailedLoadIsRememberedForTheWholeRun) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "data" / "ui" / "x.png", "loose");
    std::string before, after;
    harness.on_init = [&] {
        before = open_and_read(harness.mv(), "res://data/ui/x.png").bytes;
        // The package appears only after the first open found none, and the second open still gets
        // the loose file.
        write_file(res_folder(harness) / "data.pak", kPackage);
        after = open_and_read(harness.mv(), "res://data/ui/x.png").bytes;
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(before, "loose");
    EXPECT_EQ(after, "loose");
}

TEST(Package, ThreadsOpenEntriesOfOnePackageWhileTheLogWrites) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<std::pair<std::string, std::string>> contents;
    // Entry i holds 100 + i copies of letter 'a' + i (e3 is 103 'd's), so a read from the wrong
    // entry or of the wrong length does not match.
    for (int i = 0; i < 8; ++i)
        contents.push_back({"e" + std::to_string(i), std::string(100 + i, 'a' + i)});
    write_file(res_folder(harness) / "many.pak", package_bytes(contents));
    std::vector<int> good(8, 0);
    harness.on_init = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) {
                    // Each thread starts at a different entry, so within a round the eight threads
                    // open eight different entries, and across 20 rounds every thread visits each
                    // entry at least twice.
                    const int i = (t + round) % 8;
                    // The upper-case "E" also sends every lookup through the
                    // letter-case-insensitive match.
                    const std::string name = "res://many/E" + std::to_string(i);
                    OpenResult result = open_and_read(harness.mv(), name.c_str());
                    // Logging between opens makes log writes interleave with package access.
                    harness.mv()->Print("thread %d read %s", t, name.c_str());
                    // Each thread writes only its own slot of good, so the counters need no lock.
                    good[t] += result.bytes == contents[i].second ? 1 : 0;
                }
            });
        }
        // All threads are joined before on_init returns, so their work ends inside the run.
        for (std::thread& thread : threads) thread.join();
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(good, std::vector<int>(8, 20));
    EXPECT_TRUE(harness.logged("Opening new pak 'res://many.pak'."));
    // Every open_and_read closes its handle, so none remain after the 160 opens.
    EXPECT_TRUE(harness.logged("0 files left open.."));
}

}  // namespace
}  // namespace mirvo::test
