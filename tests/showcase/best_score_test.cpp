// Gem Rain's best score file against an in-memory player's folder: what each kind of
// file content loads as, and what saving does when the folder, the file or the write
// fails.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mirvo/mirvo.h"
extern "C" {
#include "best_score.h"
}

namespace mirvo::test {
namespace {

// The folder the fake table serves: files by name, and switches for failures.
struct Folder {
    // Each file's whole content, keyed by its full name; writes append here and reads copy from
    // here.
    std::map<std::string, std::string> files;
    std::vector<std::string> made_folders;
    bool folders_fail = false;
    bool opening_for_writing_fails = false;
    // With a limit of 1, a write of "60\n" stores only "6" and returns 1, so the caller sees a
    // short write.
    int write_limit = -1;  // bytes a write may store; -1: all
    int warnings = 0;

    // One record per open file; its handle is the first member, so a FileHandle pointer can be
    // cast back to its record.
    struct Open {
        FileHandle handle{};
        std::string name;
        size_t position = 0;
        bool writing = false;
    };
    // Each record is held by a unique_ptr, so the handle addresses handed out stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Open>> open;
};

// The free functions below reach the current test's folder through this pointer, which is only set
// between SetUp and TearDown.
Folder* folder = nullptr;

Folder::Open* open_of(FileHandle* file) {
    return reinterpret_cast<Folder::Open*>(file);
}

FileHandle* open_file(const char* name, const char* mode) {
    // Only a mode starting with 'w' writes; any other mode reads.
    const bool writing = mode[0] == 'w';
    if (writing && folder->opening_for_writing_fails) return nullptr;
    // Reading a name that is not in the map gives null, which stands for a file that does not
    // exist yet.
    if (!writing && folder->files.count(name) == 0) return nullptr;
    // Opening for writing empties the existing content first, so a short write leaves only what it
    // stored.
    if (writing) folder->files[name].clear();
    auto open = std::make_unique<Folder::Open>();
    open->name = name;
    open->writing = writing;
    Folder::Open* raw = open.get();
    folder->open.push_back(std::move(open));
    static_assert(offsetof(Folder::Open, handle) == 0);
    return &raw->handle;
}

void close_file(FileHandle* file) {
    // Closing removes the record, which lets TearDown catch a file left open; an unknown or
    // already closed handle fails the test.
    for (auto it = folder->open.begin(); it != folder->open.end(); ++it)
        if (it->get() == open_of(file)) {
            folder->open.erase(it);
            return;
        }
    ADD_FAILURE() << "a file closed twice or never opened";
}

int32_t read_file(void* buffer, int32_t length, FileHandle* file) {
    Folder::Open* open = open_of(file);
    const std::string& text = folder->files[open->name];
    // Copies what is left from the position; for "120\n" and a 16-byte buffer the first read
    // returns 4 and the next returns 0.
    const size_t count = std::min(static_cast<size_t>(length), text.size() - open->position);
    std::memcpy(buffer, text.data() + open->position, count);
    open->position += count;
    return static_cast<int32_t>(count);
}

int32_t write_file(const void* data, int32_t length, FileHandle* file) {
    const int32_t stored =
        folder->write_limit >= 0 && folder->write_limit < length ? folder->write_limit : length;
    folder->files[open_of(file)->name].append(static_cast<const char*>(data),
                                              static_cast<size_t>(stored));
    return stored;
}

bool8 create_dir(const char* name) {
    folder->made_folders.emplace_back(name);
    return folder->folders_fail ? 0 : 1;
}

// Printed text is dropped; only the count of warnings from log matters to the tests.
int32_t print(const char*, ...) {
    return 0;
}
int32_t log(LogLevel level, const char*, ...) {
    if (level == MV_LEVEL_WARNING) ++folder->warnings;
    return 0;
}

struct BestScore : ::testing::Test {
    Folder state;
    MirvoInterface mv{};
    // Only the slots the best score code calls are filled; the rest of the value-initialized table
    // stays empty.
    void SetUp() override {
        folder = &state;
        mv.OpenFile = open_file;
        mv.CloseFile = close_file;
        mv.ReadFile = read_file;
        mv.WriteFile = write_file;
        mv.CreateDir = create_dir;
        mv.Print = print;
        mv.Log = log;
    }
    void TearDown() override {
        EXPECT_TRUE(state.open.empty()) << "a file was left open";
        folder = nullptr;
    }
};

constexpr char kFile[] = "user://save/best.txt";

TEST_F(BestScore, LoadsADecimalLineAndTakesAnythingElseForNone) {
    struct Case {
        const char* content;
        int score;
        bool warned;
    };
    // The empty file loads as 0 with no warning, while a lone line feed warns; nine digits load,
    // but ten are refused.
    const Case cases[] = {
        {"120\n", 120, false},
        {"120", 120, false},
        {"120\r\n", 120, false},
        {"0\n", 0, false},
        {"999999999\n", 999999999, false},
        {"1000000000\n", 0, true},
        {"99999999999999999999\n", 0, true},
        {"abc\n", 0, true},
        {"12x\n", 0, true},
        {"-5\n", 0, true},
        {"\n", 0, true},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        state.files[kFile] = c.content;
        state.warnings = 0;
        EXPECT_EQ(best_score_load(&mv, kFile), c.score) << "'" << c.content << "'";
        EXPECT_EQ(state.warnings > 0, c.warned) << "'" << c.content << "'";
    }
    // With no files, opening for reading returns null, which the loader takes as no score at all.
    state.files.clear();
    state.warnings = 0;
    EXPECT_EQ(best_score_load(&mv, kFile), 0) << "no file yet: no score, and nothing to warn about";
    EXPECT_EQ(state.warnings, 0);
}

TEST_F(BestScore, SavingMakesTheFolderAndWritesTheScoreBack) {
    EXPECT_TRUE(best_score_save(&mv, kFile, 1230));
    EXPECT_EQ(state.made_folders, std::vector<std::string>{"user://save"});
    EXPECT_EQ(state.files[kFile], "1230\n");
    EXPECT_EQ(best_score_load(&mv, kFile), 1230);
    EXPECT_TRUE(best_score_save(&mv, kFile, -4)) << "a negative score is stored as 0";
    EXPECT_EQ(state.files[kFile], "0\n");
}

TEST_F(BestScore, SavingReportsEveryFailure) {
    state.files[kFile] = "50\n";
    state.folders_fail = true;
    EXPECT_FALSE(best_score_save(&mv, kFile, 60));
    EXPECT_EQ(state.files[kFile], "50\n") << "nothing is touched without the folder";
    state.folders_fail = false;

    // The folder now succeeds, so this failure comes only from opening the file for writing.
    state.opening_for_writing_fails = true;
    EXPECT_FALSE(best_score_save(&mv, kFile, 60));
    state.opening_for_writing_fails = false;

    // With one byte allowed, "60\n" is cut to "6"; the save returns false and logs exactly one
    // warning.
    state.write_limit = 1;
    state.warnings = 0;
    EXPECT_FALSE(best_score_save(&mv, kFile, 60)) << "a short write is a failure";
    EXPECT_EQ(state.warnings, 1);
}

}  // namespace
}  // namespace mirvo::test
