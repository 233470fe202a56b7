// Virtual names and roots: the legal-name rule, the path text services, where the
// roots are, and the mapping of names to host paths and back.
#include "fs/virtual_paths.h"

#include <gtest/gtest.h>

#include "fs/roots.h"
#include "fs_test_support.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// A virtual name and whether legal_name should accept it.
struct NameCase {
    const char* name;
    bool legal;
};

// Legal: relative names and those with a known lowercase prefix word, http included. Refused: a
// leading slash, a drive letter, ".." that climbs above the root, a backslash, an unknown or too
// long word, and null.
TEST(LegalName, AcceptsPrefixedAndRelativeNamesAndRefusesEscapes) {
    const NameCase cases[] = {
        {"ui/x.png", true},
        {"res://ui/x.png", true},
        {"user://saves/1.sav", true},
        {"http://host/x", true},
        {"/ui/x.png", false},
        {"C:/x", false},
        {"res://../x", false},
        {"ui/../../x", false},
        {"a\\b", false},
        {"file://x", false},
        {"RES://x", false},  // the words are case-sensitive
        {"abcdefghijklmnop:x", false},
        {nullptr, false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(fs::legal_name(c.name), c.legal) << (c.name != nullptr ? c.name : "(null)");
}

TEST(Prefix, CountsOnlyAMarkerWithinTheFirstSixteenCharacters) {
    EXPECT_TRUE(fs::has_prefix("res://x"));
    // Fifteen letters put "://" at index 15, the last place still counted; sixteen letters put it
    // at 16.
    EXPECT_TRUE(fs::has_prefix("abcdefghijklmno://x"));    // starts at 15
    EXPECT_FALSE(fs::has_prefix("abcdefghijklmnop://x"));  // starts at 16
    EXPECT_FALSE(fs::has_prefix("ui/x.png"));
    EXPECT_FALSE(fs::has_prefix(static_cast<const char*>(nullptr)));
    EXPECT_EQ(fs::prefix_word("user://a/b"), "user");
    // No prefix gives an empty word.
    EXPECT_EQ(fs::prefix_word("ui/a"), "");
}

struct TextCase {
    const char* in;
    const char* out;
};

// Each name/.. pair is removed; a leading ".." has nothing to cancel and stays.
TEST(PathText, CollapseUpReferences) {
    const TextCase cases[] = {
        {"a/b/../c", "a/c"},
        {"fonts/a/../b/../c.ttf", "fonts/c.ttf"},
        {"../x", "../x"},
        {"x/y", "x/y"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(fs::collapse_up_references(c.in), c.out) << c.in;
}

// Backslashes become slashes and each whole ".." removes the folder before it, also at the end of
// the path.
TEST(PathText, NormaliseHostPathAndFolderPart) {
    const TextCase cases[] = {
        {"C:\\games\\x\\..\\y", "C:/games/y"},
        {"/opt/game/bin/..", "/opt/game"},
        {"/a/b/../../c", "/c"},
        {"/a/..b/c", "/a/..b/c"},  // only a whole ".." goes up
    };
    for (const TextCase& c : cases) EXPECT_EQ(fs::normalise_host_path(c.in), c.out) << c.in;
    EXPECT_EQ(fs::folder_part("res://ui/x.png"), "res://ui");
    EXPECT_EQ(fs::folder_part("x.png"), "");
}

// Each test gets host folders under its harness folder and the folder names Dev and Game; those
// names live in the global core state, so TearDown clears them for the tests that follow.
class Roots : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string base = harness_.folder.string();
        harness_.host.set_system_folders({base + "/home/.local/share/", base + "/shared",
                                          base + "/home/Documents", base + "/home/Desktop"});
        // The game folder has "bin/.." and a trailing slash to show that both are cleaned up in
        // the resource root.
        harness_.host.set_game_folder(base + "/home/Documents/games/bin/../mygame/");
        runtime::core().developer_folder = "Dev";
        runtime::core().program_folder = "Game";
        // Runs last, once the host folders and names it reads are set.
        fs::build_roots();
    }
    void TearDown() override {
        runtime::core().developer_folder.clear();
        runtime::core().program_folder.clear();
    }
    std::string base() const { return harness_.folder.string(); }
    CoreHarness harness_;
};

// The user and shared roots add Dev/Game to their system folder; the others take theirs as given,
// the resource root normalised.
TEST_F(Roots, AreBuiltFromTheHostFoldersAndTheProgramsFolderNames) {
    EXPECT_EQ(fs::root(fs::kUserRoot), base() + "/home/.local/share/Dev/Game");
    EXPECT_EQ(fs::root(fs::kSharedRoot), base() + "/shared/Dev/Game");
    EXPECT_EQ(fs::root(fs::kDocumentsRoot), base() + "/home/Documents");
    EXPECT_EQ(fs::root(fs::kResourceRoot), base() + "/home/Documents/games/mygame");
    EXPECT_EQ(fs::root(fs::kDesktopRoot), base() + "/home/Desktop");

    EXPECT_EQ(fs::host_path("res://ui/x.png"), base() + "/home/Documents/games/mygame/ui/x.png");
    EXPECT_EQ(fs::host_path("user://saves/1.sav"),
              base() + "/home/.local/share/Dev/Game/saves/1.sav");
    // Names with http, no prefix or an unknown word have no host path and give an empty string.
    EXPECT_EQ(fs::host_path("http://host/x"), "");
    EXPECT_EQ(fs::host_path("ui/x.png"), "");
    EXPECT_EQ(fs::host_path("file://x"), "");
}

// With every system folder empty the user root is empty too, and host_path refuses rather than
// returning "/logs/x.log"; the reverse mapping of "/Dev/Game/x" also gives nothing.
TEST_F(Roots, AMissingUserFolderGivesNoHostPathRatherThanOneAtTheTop) {
    harness_.host.set_system_folders({"", "", "", ""});
    fs::build_roots();
    EXPECT_EQ(fs::root(fs::kUserRoot), "");
    EXPECT_EQ(fs::host_path("user://logs/x.log"), "");
    EXPECT_EQ(fs::virtual_from_host("/Dev/Game/x"), "");
}

// A root matches only when the path starts with it and continues with "/" or ends there, so
// "/home/Desktopper" matches no root.
TEST_F(Roots, VirtualFromHostMatchesARootOnlyAtTheStartAndAtAFolderBoundary) {
    const TextCase cases[] = {
        {"/home/.local/share/Dev/Game/saves/1.sav", "user://saves/1.sav"},
        {"/shared/Dev/Game/x", "user://x"},
        {"/home/Desktop/x", "res://x"},
        {"/home/Desktop", "res://"},
        {"/home/Desktopper/x", ""},
        {"/elsewhere/x", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(fs::virtual_from_host(base() + c.in), c.out) << c.in;
    // A root that occurs later in the path does not count.
    EXPECT_EQ(fs::virtual_from_host("/mnt" + base() + "/home/Desktop/x"), "");
}

}  // namespace
}  // namespace mirvo::test
