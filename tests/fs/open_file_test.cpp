// OpenFile and the file slots on a running core: name and mode checks, relative
// names along the search list, the disk file's sizes and reads, CloseFile's count
// and warnings, and the report of files left open at shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fs_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// mode may be null. opens says whether OpenFile must return a handle for it.
struct ModeCase {
    const char* mode;
    bool opens;
};

// r, rb, a and ab open. r+, R, rt, the empty string and null are refused, and each refused mode
// raises exactly one box with the text below. Opening the file for append and closing it without
// writing must leave its content as it was.
TEST(OpenFile, AcceptsTheThreeModesInBothSpellingsAndRefusesOthers) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    write_file(res_folder(harness) / "f.txt", "data");
    const ModeCase cases[] = {{"r", true},   {"rb", true},  {"a", true},
                              {"ab", true},  {"r+", false}, {"R", false},
                              {"rt", false}, {"", false},   {nullptr, false}};
    std::vector<bool> opened;
    harness.on_init = [&] {
        for (const ModeCase& c : cases) {
            FileHandle* file = harness.mv()->OpenFile("res://f.txt", c.mode);
            opened.push_back(file != nullptr);
            if (file != nullptr) harness.mv()->CloseFile(file);
        }
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A null mode is named "(null)" in the expected warning text.
        const std::string mode = cases[i].mode != nullptr ? cases[i].mode : "(null)";
        EXPECT_EQ(opened[i], cases[i].opens) << mode;
        const std::string text =
            "mv->OpenFile: Illegal mode '" + mode +
            "' while opening file 'res://f.txt'\nValid modes are read (\"r\"), write (\"w\"), "
            "and append (\"a\").";
        EXPECT_EQ(box_count(harness, text), cases[i].opens ? 0 : 1) << mode;
    }
    EXPECT_EQ(read_file(res_folder(harness) / "f.txt"), "data") << "append opens change nothing";
}

// The four names hold a parent step, an absolute path, a backslash and an unknown scheme, and each
// raises one illegal-name box. The relative name opened for writing returns null without a box;
// the total of four boxes shows this.
TEST(OpenFile, IllegalNamesRaiseTheWarningAndRelativeWritesFailQuietly) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    std::vector<bool> opened;
    harness.on_init = [&] {
        for (const char* name : {"res://../x", "/etc/passwd", "a\\b", "file://x"})
            opened.push_back(harness.mv()->OpenFile(name, "r") != nullptr);
        opened.push_back(harness.mv()->OpenFile("saves/new.sav", "w") != nullptr);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(opened, std::vector<bool>(5, false));
    for (const char* name : {"res://../x", "/etc/passwd", "a\\b", "file://x"})
        EXPECT_EQ(box_count(harness, illegal_name_text("OpenFile", name)), 1) << name;
    EXPECT_EQ(harness.host.boxes().size(), 4u) << "the relative write raises nothing";
}

TEST(OpenFile, HttpNamesNeverReachTheDisk) {
    CoreHarness harness;
    harness.frames = 1;
    // Run from a scratch working folder: an "http" name must not land below it.
    const stdfs::path work = res_folder(harness).parent_path() / "working-folder";
    stdfs::create_directories(work);
    const stdfs::path previous = stdfs::current_path();
    stdfs::current_path(work);
    std::vector<bool> opened;
    harness.on_init = [&] {
        for (const char* mode : {"w", "a", "r"})
            opened.push_back(harness.mv()->OpenFile("http://host/shot.png", mode) != nullptr);
        return true;
    };
    const int code = harness.run();
    stdfs::current_path(previous);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(opened, std::vector<bool>(3, false));
    EXPECT_TRUE(stdfs::is_empty(work)) << "nothing is created below the working folder";
}

TEST(OpenFile, RelativeNamesPreferTheUserFolderOverResources) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "cfg" / "both.txt", "from res");
    write_file(res_folder(harness) / "cfg" / "res-only.txt", "res only");
    std::string both, res_only, both_name;
    harness.on_init = [&] {
        write_file(user_folder(harness) / "cfg" / "both.txt", "from user");
        MirvoInterface* mv = harness.mv();
        FileHandle* file = mv->OpenFile("cfg/both.txt", "r");
        both = read_rest(mv, file);
        both_name = file->name;
        mv->CloseFile(file);
        file = mv->OpenFile("cfg/res-only.txt", "r");
        res_only = read_rest(mv, file);
        mv->CloseFile(file);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(both, "from user");
    EXPECT_EQ(both_name, "user://cfg/both.txt");
    EXPECT_EQ(res_only, "res only");
}

// An append open reports the existing 5 bytes, and WriteFileItems with 5 items of 2 returns 10,
// making the file 15 bytes. ReadFileItems asking 3 items of 4 bytes from a 10-byte file returns
// 10, a byte count. SeekFile(-1, 2) lands on the last byte, read as 255. The next read at the end
// gives 0, and TellFile2 gives 10. Origin 3 is refused, and "w" truncates the file to 0.
TEST(DiskFile, SizesAcrossAppendAndWriteAndTheReadSlots) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "ten.bin",
               std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\xff", 10));
    write_file(res_folder(harness) / "log.txt", "12345");
    int32_t append_size = -1, reopened_size = -1, written = -1, truncated_size = -1;
    int32_t items = -1, last_byte = -1, byte_at_end = -1, tell_after = -1;
    bool seek_ok = false, bad_origin = true;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        FileHandle* file = mv->OpenFile("res://log.txt", "a");
        append_size = file->size;
        written = mv->WriteFileItems("abcdefghij", 5, 2, file);
        mv->CloseFile(file);
        file = mv->OpenFile("res://log.txt", "rb");
        reopened_size = file->size;
        mv->CloseFile(file);

        file = mv->OpenFile("res://ten.bin", "rb");
        char buffer[16];
        items = mv->ReadFileItems(buffer, 4, 3, file);
        seek_ok = mv->SeekFile(file, -1, 2);
        last_byte = mv->ReadFileByte(file);
        byte_at_end = mv->ReadFileByte(file);
        tell_after = mv->TellFile2(file);
        bad_origin = mv->SeekFile2(file, 0, 3);
        mv->CloseFile(file);

        file = mv->OpenFile("res://ten.bin", "w");
        truncated_size = file->size;
        mv->CloseFile(file);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(append_size, 5);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(reopened_size, 15);
    EXPECT_EQ(read_file(res_folder(harness) / "log.txt"), "12345abcdefghij");
    EXPECT_EQ(items, 10) << "bytes, not items";
    EXPECT_TRUE(seek_ok);
    EXPECT_EQ(last_byte, 255);
    EXPECT_EQ(byte_at_end, 0);
    EXPECT_EQ(tell_after, 10);
    EXPECT_FALSE(bad_origin);
    EXPECT_EQ(truncated_size, 0);
    EXPECT_EQ(stdfs::file_size(res_folder(harness) / "ten.bin"), 0u);
}

// A folder, a FIFO and a symlink to a device are refused in all three modes. A read open of the
// FIFO must not wait for a writer, or the run would never return.
TEST(DiskFile, OnlyRegularFilesOpen) {
    CoreHarness harness;
    harness.frames = 1;
    stdfs::create_directories(res_folder(harness) / "folder");
    ASSERT_EQ(::mkfifo((res_folder(harness) / "pipe").c_str(), 0600), 0);
    stdfs::create_symlink("/dev/zero", res_folder(harness) / "device");
    std::vector<bool> opened;
    harness.on_init = [&] {
        for (const char* name : {"res://folder", "res://pipe", "res://device"})
            for (const char* mode : {"r", "w", "a"})
                opened.push_back(harness.mv()->OpenFile(name, mode) != nullptr);
        return true;
    };
    ASSERT_EQ(harness.run(), 0) << "opening the pipe must not block";
    EXPECT_EQ(opened, std::vector<bool>(9, false));
}

TEST(OpenFiles, ShutdownReportsTheFilesLeftOpen) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "a.txt", "a");
    write_file(res_folder(harness) / "b.txt", "b");
    FileHandle* left_open = nullptr;
    harness.on_init = [&] {
        left_open = harness.mv()->OpenFile("res://a.txt", "r");
        harness.mv()->CloseFile(harness.mv()->OpenFile("b.txt", "r"));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    harness.mv()->CloseFile(left_open);
    auto texts = harness.log_texts();
    auto closing = std::find(texts.begin(), texts.end(), "Closing File Openers...");
    ASSERT_NE(closing, texts.end());
    EXPECT_NE(std::find(closing, texts.end(), "1 files left open.."), texts.end());
}

// An inner file of the test's own, through the published C tables.
struct CountingFile {
    InnerFile inner;
    int closes = 0;
};
int32_t zero_int(InnerFile*) {
    return 0;
}
const char* no_name(InnerFile*) {
    return "counting";
}
void count_close(InnerFile* file) {
    ++reinterpret_cast<CountingFile*>(file)->closes;
}
// count_close sits in the last slot, which is reached when a file closes; counting.closes ending
// at 2 bears this out. The other slots are null or return constants.
const InnerFileOps kCountingOps = {nullptr, nullptr, zero_int, zero_int,   no_name,
                                   nullptr, nullptr, nullptr,  count_close};

// Two handles that were never opened through OpenFile are closed, taking the open count from 0 to
// -1 and then -2. Only one too-many box is raised across both closes. Both still reach
// count_close. The handle without an inner file raises its own box and lowers the count once more,
// so shutdown reports -3.
TEST(CloseFile, WarnsWhenClosingMoreThanWasOpenedAndWithoutAnInnerFile) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    CountingFile counting{{&kCountingOps}};
    FileHandle without_inner{"x", 0, nullptr};
    harness.on_init = [&] {
        harness.mv()->CloseFile(new FileHandle{"counting", 0, &counting.inner});  // count 0 -> -1
        harness.mv()->CloseFile(
            new FileHandle{"counting", 0, &counting.inner});  // already below zero
        harness.mv()->CloseFile(&without_inner);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(counting.closes, 2);
    EXPECT_EQ(box_count(harness, "CloseFile closing too many file handles!\n"), 1);
    EXPECT_EQ(box_count(harness, "CloseFile: inner file should always exist!\n"), 1);
    EXPECT_TRUE(harness.logged("-3 files left open.."));
}

}  // namespace
}  // namespace mirvo::test
