// FindFiles over a fixture with two search paths that have folders: a package and
// loose files under res://data/, loose files under user://mods/. Order, duplicates,
// recursion, the wildcard rules and the refused folders.
#include "fs/file_search.h"

#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "mirvo/file_search.h"

namespace mirvo::test {
namespace {

// Package entries in their stored order. "sfx/.ogg" has an empty stem, so "*" lists it but "*.ogg"
// does not. "sfxtra/d.ogg" shares the "sfx" prefix and must never match a search of folder "sfx".
// "sfx/sub/c.ogg" appears only when recursing.
const std::vector<std::pair<std::string, std::string>> kSearchPackage = {
    {"sfx/a.ogg", "pa"},     {"sfx/b.wav", "pb"},    {"sfx/.ogg", "dot"},
    {"sfx/sub/c.ogg", "pc"}, {"sfxtra/d.ogg", "pd"}, {"music/m.ogg", "pm"},
};

void write_fixture(CoreHarness& harness) {
    const auto res = res_folder(harness);
    write_file(res / "data.pak", package_bytes(kSearchPackage));
    for (const char* name : {"a.ogg", "e.ogg", "UP.OGG", "x.png", "deep/f.ogg", ".hidden/g.ogg"})
        write_file(res / "data" / "sfx" / name, "disk");
    write_file(res / "sfx" / "top.ogg", "outside every search path with a folder");
    for (const char* name : {"h.ogg", "a.ogg"})
        write_file(user_folder(harness) / "mods" / "sfx" / name, "mod");
}

std::vector<std::string> names_of(const FoundFiles& found) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < found.count; ++i) names.emplace_back(found.names[i]);
    return names;
}

struct Search {
    const char* folder;
    const char* wildcard;
    bool recurse;
};

struct Outcome {
    bool result;
    std::vector<std::string> names;
};

// Runs the searches on a started core with the fixture's search paths.
std::vector<Outcome> run_searches(CoreHarness& harness, const std::vector<Search>& searches,
                                  bool add_paths = true) {
    // Developer mode is on for every search, including the refused ones whose message boxes are
    // compared in the refusal test.
    harness.boot.developer_mode = true;
    harness.frames = 1;
    write_fixture(harness);
    std::vector<Outcome> outcomes;
    // All searches run inside on_init in a single core start, one after another, once the search
    // paths are added.
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        if (add_paths) {
            mv->AddSearchPath("res://data", 0);
            mv->AddSearchPath("user://mods/", 1);
        }
        for (const Search& search : searches) {
            // Zeroed so that a refused search still leaves count 0 and names null for names_of and
            // FreeFoundFiles.
            FoundFiles found{};
            const bool result =
                mv->FindFiles(&found, search.folder, search.wildcard, search.recurse);
            outcomes.push_back({result, names_of(found)});
            mv->FreeFoundFiles(&found);
            // FreeFoundFiles must reset the structure after every search, whether it found names
            // or not.
            EXPECT_EQ(found.count, 0);
            EXPECT_EQ(found.names, nullptr);
        }
        return true;
    };
    EXPECT_EQ(harness.run(), 0);
    return outcomes;
}

using Names = std::vector<std::string>;

TEST(FindFiles, ListsEachSearchPathsPackageThenDiskInSearchOrder) {
    struct Case {
        Search search;
        Names expected;
    };
    // Each expected list follows this order: the mods folder's loose files, then the data
    // package's entries in stored order, then the data folder's loose files sorted by byte value
    // ("UP.OGG" before "a.ogg", "deep/f.ogg" before "e.ogg"). Duplicates such as the three
    // "sfx/a.ogg" are all kept.
    const Case cases[] = {
        {{"sfx", "*.ogg", false},
         {"sfx/a.ogg", "sfx/h.ogg", "sfx/a.ogg", "sfx/a.ogg", "sfx/e.ogg"}},
        {{"sfx/", "*.ogg", true},
         {"sfx/a.ogg", "sfx/h.ogg", "sfx/a.ogg", "sfx/sub/c.ogg", "sfx/a.ogg", "sfx/deep/f.ogg",
          "sfx/e.ogg"}},
        {{"sfx", "*", false},
         {"sfx/a.ogg", "sfx/h.ogg", "sfx/a.ogg", "sfx/b.wav", "sfx/.ogg", "sfx/UP.OGG", "sfx/a.ogg",
          "sfx/e.ogg", "sfx/x.png"}},
        {{"sfx", "*.*", false},
         {"sfx/a.ogg", "sfx/h.ogg", "sfx/a.ogg", "sfx/b.wav", "sfx/.ogg", "sfx/UP.OGG", "sfx/a.ogg",
          "sfx/e.ogg", "sfx/x.png"}},
        {{"sfx", "*.png", false}, {"sfx/x.png"}},
        {{"sfx", "*.OGG", false}, {"sfx/UP.OGG"}},
        {{"sfx", "*.", false}, {}},
        {{"music", "*.ogg", false}, {"music/m.ogg"}},
        // A leading "./" or "/" is dropped from the folder, so package entries match too.
        {{"./sfx", "*.ogg", false},
         {"sfx/a.ogg", "sfx/h.ogg", "sfx/a.ogg", "sfx/a.ogg", "sfx/e.ogg"}},
        {{"/./sfx/", "*.png", false}, {"sfx/x.png"}},
        {{"./music", "*.ogg", true}, {"music/m.ogg"}},
        {{"nothing-here", "*", true}, {}},
    };
    // All cases share one harness, so the pak-opening log and the empty box list are checked
    // across every search together.
    std::vector<Search> searches;
    for (const Case& c : cases) searches.push_back(c.search);
    CoreHarness harness;
    const std::vector<Outcome> outcomes = run_searches(harness, searches);
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string what = std::string(c.search.folder) + " " + c.search.wildcard;
        EXPECT_EQ(outcomes[i].names, c.expected) << what;
        // FindFiles returns true exactly when it found at least one name, so "nothing-here" and
        // "*." give false.
        EXPECT_EQ(outcomes[i].result, !c.expected.empty()) << what;
    }
    EXPECT_TRUE(harness.logged("Opening new pak 'res://data.pak'."));
    EXPECT_TRUE(harness.host.boxes().empty()) << "none of these is refused";
}

TEST(FindFiles, RefusesOtherPrefixesAndWildcardsWithTheirWarnings) {
    const std::string other_prefix =
        "MVFS_FindFiles should be passed only res:// paths or paths without prefix. 'user://' "
        "not permitted. Returning 0 files.\n";
    const std::string recursing =
        "FindFiles subdir recursing is not implemented yet for external files. Forcing parm "
        "recurse_subdirs to false.\n";
    const std::string prefixes = "FindFiles with prefixes is not implemented yet.'\n";
    const std::string bad_wildcard =
        "FindFiles wildcard 'png' is not implemented yet for file paks. Please use simple "
        "wildcards like '*.ogg'\n";
    // The same text that illegal_name_text builds for "FindFiles".
    const auto illegal = [](const std::string& name) {
        return "mv->FindFiles: Illegal file name '" + name +
               "'.\nValid name can start with either res://, user://, or relative path like ('ui/'). It "
               "must not contain other characters than alphanumerocal and / - _ characters.";
    };
    struct Case {
        Search search;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {{"user://sfx", "*.ogg", false}, {other_prefix}},
        {{"res://data/sfx", "*.ogg", true}, {recursing, prefixes}},
        {{"sfx", "png", false}, {bad_wildcard}},
        // The names OpenFile refuses: nothing outside the search paths' folders is listed.
        {{"../../../../etc", "*", false}, {illegal("../../../../etc")}},
        {{"sfx/../../..", "*.ogg", true}, {illegal("sfx/../../..")}},
        {{"./../data", "*", false}, {illegal("./../data")}},
        {{"sfx\\..\\..", "*", false}, {illegal("sfx\\..\\..")}},
    };
    // A fresh harness per case keeps one case's message boxes out of the next case's list.
    for (const Case& c : cases) {
        CoreHarness harness;
        const std::vector<Outcome> outcomes = run_searches(harness, {c.search});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].result) << c.search.folder;
        EXPECT_TRUE(outcomes[0].names.empty()) << c.search.folder;
        std::vector<std::string> boxes;
        for (const auto& box : harness.host.boxes()) boxes.push_back(box.text);
        EXPECT_EQ(boxes, c.boxes) << c.search.folder;
    }
}

// With no AddSearchPath call, "sfx" finds nothing although the fixture holds res/sfx/top.ogg and
// res/data.pak. An empty folder name finds nothing either.
TEST(FindFiles, SearchPathsWithoutAFolderAndMissingArgumentsFindNothing) {
    CoreHarness harness;
    const std::vector<Outcome> outcomes =
        run_searches(harness, {{"sfx", "*", true}, {"", "*", true}}, false);
    for (const Outcome& outcome : outcomes) {
        EXPECT_FALSE(outcome.result);
        EXPECT_TRUE(outcome.names.empty());
    }
    // A second run, without the fixture, checks null arguments. Each FindFiles call gives false,
    // and FreeFoundFiles accepts both a structure no search filled and a null pointer, with the
    // run still ending in 0.
    CoreHarness again;
    again.frames = 1;
    bool null_result = true, null_folder = true, null_wildcard = true;
    again.on_init = [&] {
        MirvoInterface* mv = again.mv();
        FoundFiles found{};
        null_result = mv->FindFiles(nullptr, "sfx", "*", 0);
        null_folder = mv->FindFiles(&found, nullptr, "*", 0);
        null_wildcard = mv->FindFiles(&found, "sfx", nullptr, 0);
        mv->FreeFoundFiles(&found);
        mv->FreeFoundFiles(nullptr);
        return true;
    };
    ASSERT_EQ(again.run(), 0);
    EXPECT_FALSE(null_result || null_folder || null_wildcard);
}

// "*" and "*.*" take any name, even one without a dot. "*.ext" needs a non-empty stem and the
// whole tail matched with case, so ".ogg", "a.OGG" and "a.ogg.bak" fail. "*.", a wildcard without
// a leading star, and the empty wildcard match none of these names, while a two-dot suffix works.
TEST(FindFiles, WildcardRules) {
    struct Case {
        const char* wildcard;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "anything", true},       {"*.*", "noext", true},    {"*.ogg", "a.ogg", true},
        {"*.ogg", ".ogg", false},      {"*.ogg", "a.OGG", false}, {"*.OGG", "a.OGG", true},
        {"*.ogg", "a.ogg.bak", false}, {"*.", "a.", false},       {"png", "a.png", false},
        {"*.png", "png", false},       {"", "a", false},          {"*.tar.gz", "x.tar.gz", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::wildcard_matches(c.wildcard, c.name), c.matches)
            << c.wildcard << " " << c.name;
}

}  // namespace
}  // namespace mirvo::test
