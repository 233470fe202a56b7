// The path entries of the interface on a running core: GetPath and its ring,
// GetPathEx, CreateDir, DeleteFile and the search-path list with its messages.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "fs/search_paths.h"
#include "fs_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// One GetPath kind and the full text that kind is expected to give for the same formatted name.
struct KindCase {
    int32_t kind;
    const char* path;
};

TEST(GetPath, PrefixFollowsTheKindAndTheTextIsFormatted) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<std::string> paths;
    const KindCase cases[] = {{0, "user://saves/3.sav"}, {1, "user://saves/3.sav"},
                              {2, "user://saves/3.sav"}, {3, "res://saves/3.sav"},
                              {4, "res://saves/3.sav"},  {7, "saves/3.sav"}};
    // GetPath is called inside on_init, while the core runs, and each result is copied into a
    // std::string at once because the returned pointer is a buffer that later calls reuse.
    harness.on_init = [&] {
        for (const KindCase& c : cases)
            paths.push_back(harness.mv()->GetPath(c.kind, "saves/%d.sav", 3));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(paths[i], cases[i].path) << "kind " << cases[i].kind;
}

// Each GetPath result points into a ring of sixteen buffers: results 0 to 15 are checked just
// after the sixteenth call, before any is overwritten, and call 16 hands back the same pointer as
// call 0.
TEST(GetPath, SixteenResultsStayValidAndTheSeventeenthReusesTheFirstBuffer) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<const char*> results;
    bool first_sixteen_intact = true;
    std::string long_path;
    harness.on_init = [&] {
        for (int i = 0; i < 17; ++i) {
            results.push_back(harness.mv()->GetPath(0, "%d", i));
            if (i == 15)
                for (int j = 0; j < 16; ++j)
                    first_sixteen_intact &= results[j] == "user://" + std::to_string(j);
        }
        long_path = harness.mv()->GetPath(3, "%s", std::string(400, 'x').c_str());
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(first_sixteen_intact);
    // Pointer equality, not text: the seventeenth call wrapped round to the first buffer.
    EXPECT_EQ(results[16], results[0]);
    EXPECT_EQ(long_path, "res://" + std::string(253, 'x')) << "cut to 259 characters";
}

// GetPath called off the main thread still returns the right text, but in developer mode it raises
// the warning box, expected exactly once.
TEST(GetPath, FromAnotherThreadWarnsAndStillBuildsThePath) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 2;
    std::string path;
    harness.on_render = [&](float) {
        // Only the first rendered frame starts a worker, so exactly one off-thread call is made
        // and one box is expected.
        if (harness.frames_rendered > 0) return;
        // Joining before on_render returns keeps the captured path alive and makes the call finish
        // inside the frame.
        std::thread worker([&] { path = harness.mv()->GetPath(3, "x"); });
        worker.join();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(path, "res://x");
    EXPECT_EQ(
        box_count(
            harness,
            "Unsafe call to MIRVO interface method GetPath. Only main thread can call the method. "
            "Use GetPathEx instead."),
        1);
}

TEST(GetPathEx, WritesAtMostTheBufferSizeWithItsZero) {
    CoreHarness harness;
    harness.frames = 1;
    char buffer[12];
    char* result = nullptr;
    harness.on_init = [&] {
        // Filling with '#' first makes any byte written past the given size visible afterwards.
        std::memset(buffer, '#', sizeof buffer);
        result = harness.mv()->GetPathEx(buffer, 8, 3, "abc");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(result, buffer);
    EXPECT_STREQ(buffer, "res://a");
    // Bytes 8 to 11 of the 12-byte buffer must still be '#'.
    EXPECT_EQ(std::string(buffer + 8, 4), "####") << "nothing written past the size";
}

// CreateDir answers 1 when the folder exists afterwards, also when it was there already, and 0
// when a file blocks the way, for a name without prefix, or for a name that climbs out of its
// root, which also raises the illegal-name box.
TEST(CreateDir, CreatesEveryFolderAlongTheNameAndAnswersWhetherTheFolderIsThere) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    std::vector<int> results;
    harness.on_init = [&] {
        results.push_back(harness.mv()->CreateDir("user://a/b/c"));
        results.push_back(harness.mv()->CreateDir("user://a/b/c"));  // there already
        write_file(user_folder(harness) / "file", "x");
        results.push_back(harness.mv()->CreateDir("user://file/below"));  // a file in the way
        // A name without prefix is logged as an attempt but creates nothing under the resource
        // folder.
        results.push_back(harness.mv()->CreateDir("ui/relative"));
        results.push_back(harness.mv()->CreateDir("user://../escaped"));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_TRUE(stdfs::is_directory(user_folder(harness) / "a" / "b" / "c"));
    EXPECT_TRUE(harness.logged("Creating Directory: 'user://a/b/c'.."));
    EXPECT_TRUE(harness.logged("Creating Directory: 'ui/relative'.."));
    EXPECT_FALSE(stdfs::exists(res_folder(harness) / "ui"));
    // The place the ".." would have reached must stay empty.
    EXPECT_FALSE(stdfs::exists(harness.folder / "data" / "Testers" / "escaped"));
    EXPECT_EQ(box_count(harness, illegal_name_text("CreateDir", "user://../escaped")), 1);
}

// DeleteFile answers 1 only for an existing file under a prefixed legal name: a second delete of
// the same file, a relative name, a folder and an escaping name all give 0 and leave the host
// files in place.
TEST(DeleteFile, DeletesHostFilesOfPrefixedLegalNamesOnly) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    // These two files exist before the core starts; the user file is written in on_init, while the
    // core runs.
    write_file(res_folder(harness) / "ui" / "x.png", "x");
    write_file(harness.folder / "data" / "Testers" / "outside.txt", "keep");
    std::vector<int> results;
    harness.on_init = [&] {
        write_file(user_folder(harness) / "save.dat", "s");
        stdfs::create_directories(user_folder(harness) / "folder");
        MirvoInterface* mv = harness.mv();
        results = {mv->DeleteFile("user://save.dat"), mv->DeleteFile("user://save.dat"),
                   mv->DeleteFile("ui/x.png"), mv->DeleteFile("user://folder"),
                   mv->DeleteFile("user://../outside.txt")};
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(results, (std::vector<int>{1, 0, 0, 0, 0}));
    EXPECT_FALSE(stdfs::exists(user_folder(harness) / "save.dat"));
    EXPECT_TRUE(stdfs::exists(res_folder(harness) / "ui" / "x.png"));
    EXPECT_TRUE(stdfs::is_directory(user_folder(harness) / "folder"));
    EXPECT_TRUE(stdfs::exists(harness.folder / "data" / "Testers" / "outside.txt"));
    EXPECT_EQ(box_count(harness, illegal_name_text("DeleteFile", "user://../outside.txt")), 1);
}

// Every game's search list ends with the platform's sound packages.
const std::string kMusic = "res://data-music-OGG_44100/";
const std::string kEffects = "res://data-sfx-WAV_22050_MONO/";

// Reads the whole search list through the interface, index 0 first, so tests can compare it as one
// vector.
std::vector<std::string> listed(MirvoInterface* mv) {
    std::vector<std::string> paths;
    for (int32_t i = 0; i < mv->GetSearchPathCount(); ++i) paths.push_back(mv->GetSearchPath(i));
    return paths;
}

TEST(SearchPaths, StartAsUserThenResourcesAndEachAdditionIsLogged) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<std::string> at_init;
    // Both slots start as "x" so that a null afterwards can only come from GetSearchPath.
    const char* out_of_range[2] = {"x", "x"};
    harness.on_init = [&] {
        at_init = listed(harness.mv());
        out_of_range[0] = harness.mv()->GetSearchPath(-1);
        // 4 is one past the last index of the four-entry list.
        out_of_range[1] = harness.mv()->GetSearchPath(4);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(at_init, (std::vector<std::string>{"user://", "res://", kMusic, kEffects}));
    EXPECT_EQ(out_of_range[0], nullptr);
    EXPECT_EQ(out_of_range[1], nullptr);
    const std::vector<std::string> expected = {
        "Adding search path 'res://'.", "Search path priority #1: 'res://'.",
        "Search path priority #2: '" + kMusic + "'.", "Search path priority #3: '" + kEffects + "'.",
        "Adding search path 'user://'.", "Search path priority #1: 'user://'.",
        "Search path priority #2: 'res://'."};
    auto texts = harness.log_texts();
    // The block is found by its first line, so messages logged before it do not matter; the seven
    // lines from there must match in order.
    auto start = std::find(texts.begin(), texts.end(), expected[0]);
    ASSERT_NE(start, texts.end());
    EXPECT_EQ(std::vector<std::string>(start, start + expected.size()), expected);
}

// Priority 1 puts a path at the front and 0 at the end; names are stored with forward slashes and
// a trailing slash, an existing entry is removed before it is added again, and removing an
// unlisted or null name changes nothing.
TEST(SearchPaths, AddRemoveDuplicatesAndRefusals) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    std::vector<std::vector<std::string>> states;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        mv->AddSearchPath("user://mods\\extra", 1);
        states.push_back(listed(mv));
        // Removal matches the stored form although the name is given without the trailing slash.
        mv->RemoveSearchPath("user://mods/extra");
        mv->RemoveSearchPath("res://not/listed/");
        mv->RemoveSearchPath(nullptr);
        states.push_back(listed(mv));
        mv->AddSearchPath("user://", 0);  // already first: moves to the end
        states.push_back(listed(mv));
        // Both additions are refused, one for the missing prefix and one for the escape, so the
        // list stays as it was.
        mv->AddSearchPath("mods/", 1);
        mv->AddSearchPath("res://../elsewhere", 1);
        states.push_back(listed(mv));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(states[0], (std::vector<std::string>{"user://mods/extra/", "user://", "res://", kMusic, kEffects}));
    EXPECT_EQ(states[1], (std::vector<std::string>{"user://", "res://", kMusic, kEffects}));
    EXPECT_EQ(states[2], (std::vector<std::string>{"res://", kMusic, kEffects, "user://"}));
    EXPECT_EQ(states[3], states[2]);
    EXPECT_TRUE(harness.logged("Duplicate search path, removing the old one: 'user://'"));
    EXPECT_TRUE(harness.logged("Search path priority #4: 'user://'."));
    EXPECT_EQ(
        box_count(harness,
                  "mv->AddSearchPath ('mods/'): path name needs to include file system target "
                  "prefix such as res:// or user://."),
        1);
    EXPECT_EQ(box_count(harness, illegal_name_text("AddSearchPath", "res://../elsewhere")), 1);
}

// With true, locate_in_search_paths returns the first listed place where the file exists, or null;
// with false it returns the first place where the file could be created, which it probes by
// creating the file and deleting it again.
TEST(SearchPaths, LocateFindsAnExistingFileOrTheFirstPlaceToCreateOne) {
    CoreHarness harness;
    harness.frames = 1;
    write_file(res_folder(harness) / "fonts" / "a.ttf", "font");
    std::string existing, creatable, missing = "unset";
    harness.on_init = [&] {
        stdfs::create_directories(user_folder(harness) / "fonts");
        existing = fs::locate_in_search_paths("fonts/a.ttf", true);
        creatable = fs::locate_in_search_paths("fonts/b.mft", false);
        const char* none = fs::locate_in_search_paths("fonts/b.mft", true);
        missing = none == nullptr ? "null" : none;
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(existing, "res://fonts/a.ttf");
    EXPECT_EQ(creatable, "user://fonts/b.mft");
    EXPECT_EQ(missing, "null");
    EXPECT_FALSE(stdfs::exists(user_folder(harness) / "fonts" / "b.mft"))
        << "the probe file is deleted again";
}

}  // namespace
}  // namespace mirvo::test
