// Binding the program library: its exports, the interface version, the fields the
// core writes, the folder names and the failures with their messages and codes.
#include <gtest/gtest.h>

#include <cstdio>

#include "core_harness.h"
#include "runtime/program_binding.h"

namespace mirvo::test {
namespace {

// The record old_style_interface fills and hands back; OlderProgramsBindThroughMVGetInterface
// checks that the core keeps using this very object and writes its core table and command line
// into it.
ProgramInterface g_own_record;

// Stands in for an MV_GetInterface export, which takes no arguments: the harness fills the
// file-scope record at MV_API_VERSION, and null is returned if the harness refuses.
ProgramInterface* old_style_interface() {
    bool8 ok = harness_get_program_interface(&g_own_record, MV_API_VERSION);
    return ok ? &g_own_record : nullptr;
}
// Used twice in the failure table: under MV_GetInterface it hands back no record ("couldn't be
// created"), and under an unrelated name it leaves the binder with no known export ("Interface not
// found").
ProgramInterface* null_interface() { return nullptr; }
// Has the MV_GetProgramInterface shape (record and version) and answers 0, which the failure table
// expects to end with "Program couldn't be created".
bool8 refusing_program(ProgramInterface*, int32_t) { return 0; }
// Fills the record normally, then overwrites its version with 1225, so the expected message reads
// "1225 instead of 1226".
bool8 old_version_program(ProgramInterface* record, int32_t version) {
    harness_get_program_interface(record, version);
    record->api_version = 1225;
    return 1;
}

// Only MV_GetInterface is exported here, so binding must go through the old-style entry and still
// reach init, exit and a clean exit code.
TEST(Binding, OlderProgramsBindThroughMVGetInterface) {
    CoreHarness harness;
    harness.program_exports["MV_GetInterface"] = reinterpret_cast<void*>(&old_style_interface);
    harness.frames = 1;
    ProgramInterface* seen = nullptr;
    harness.on_init = [&] {
        seen = harness.program();
        return true;
    };
    // The text after the program name reaches the record's command_line unchanged.
    ASSERT_EQ(harness.run("--level 3"), 0);
    ASSERT_EQ(seen, &g_own_record) << "the program's own record is used";
    EXPECT_EQ(g_own_record.core, harness.mv());
    EXPECT_STREQ(g_own_record.command_line, "--level 3");
    EXPECT_TRUE(harness.exit_called);
}

// configure writes 99 into frame_ms, yet init sees 8, so the core overwrites the field after the
// program has filled its record. With no arguments, command_line is an empty string, not null.
TEST(Binding, CoreWritesTableCommandLineAndFrameTime) {
    CoreHarness harness;
    harness.configure = [](ProgramInterface& record) { record.frame_ms = 99; };
    harness.frames = 1;
    int32_t frame_ms = 0;
    harness.on_init = [&] {
        frame_ms = harness.program()->frame_ms;
        EXPECT_EQ(harness.program()->core, harness.mv());
        EXPECT_STREQ(harness.program()->command_line, "");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(frame_ms, 8);
}

// present false means the library file is absent; exports maps symbol names to functions; box_text
// is the first box's text; unloads is the expected library unload count.
struct FailureCase {
    const char* name;
    std::map<std::string, void*> exports;
    bool present;
    int exit_code;
    const char* box_text;
    int unloads;
};

// Each case runs a fresh harness and checks its exit code, its first box, its follow-up box, its
// unload count and that no frame was drawn.
TEST(Binding, FailuresShowTheirMessageAndEndWithTheirCode) {
    // No log file is written before the program is bound, so the box points to none.
    const char* kFailed =
        "Failed to initialize the application. You can try the following: 1) Reboot your system, "
        "2) Update your drivers, 3) Restart the application.";
    // Unload counts differ per case: only "no exports" and "old interface" expect one unload, and
    // "missing library" has nothing to unload.
    const FailureCase cases[] = {
        {"missing library", {}, false, 1,
         "Could not locate Program library file. Please download and install the application again.", 0},
        {"no exports", {{"SomethingElse", reinterpret_cast<void*>(&null_interface)}}, true, 1,
         "Program library file bad: Interface not found. Please download and install the "
         "application again.", 1},
        {"program refuses", {{"MV_GetProgramInterface", reinterpret_cast<void*>(&refusing_program)}},
         true, 1,
         "Program library file bad: Program couldn't be created. Please download and install the "
         "application again.", 0},
        {"null record", {{"MV_GetInterface", reinterpret_cast<void*>(&null_interface)}}, true, 1,
         "Program library file bad: Program couldn't be created. Please download and install the "
         "application again.", 0},
        {"old interface", {{"MV_GetProgramInterface", reinterpret_cast<void*>(&old_version_program)}},
         true, 1,
         "Program library uses incompatible MIRVO interface (1225 instead of 1226). This program "
         "cannot run.\n\nUpdate your headers: build the game against this engine's include/mirvo/ "
         "(include/mirvo/types.h defines MV_API_VERSION 1226) and rebuild your binaries.", 1},
    };
    for (const FailureCase& c : cases) {
        CoreHarness harness;
        harness.program_exports = c.exports;
        harness.program_present = c.present;
        EXPECT_EQ(harness.run(), c.exit_code) << c.name;
        auto boxes = harness.host.boxes();
        ASSERT_FALSE(boxes.empty()) << c.name;
        EXPECT_EQ(boxes[0].text, c.box_text) << c.name;
        // rfind with position 0 only matches at the start, so this checks that the title begins
        // with MIRVO; MissingLibraryBoxIsAPlainOkBox checks the exact title.
        EXPECT_EQ(boxes[0].title.rfind("MIRVO", 0), 0u) << c.name;
        // Binding failures (not the two that end the process) end pre-initialisation.
        const std::string name = c.name;
        // Cases are told apart by name, so renaming a case in the table changes which branch it
        // takes.
        bool ends_process = name == "missing library" || name == "old interface";
        if (!ends_process) {
            // The second box is the generic kFailed text shown when pre-initialisation ends.
            ASSERT_EQ(boxes.size(), 2u) << c.name;
            EXPECT_EQ(boxes[1].text, kFailed) << c.name;
        } else {
            EXPECT_EQ(boxes.size(), 1u) << c.name;
        }
        EXPECT_EQ(harness.host.unload_count(), c.unloads) << c.name;
        EXPECT_EQ(harness.frames_rendered, 0) << c.name;
    }
}

// Each case nulls some callbacks but always keeps render. The run must still exit 0, draw both
// frames and log no init failure, so a missing init counts as success.
TEST(Binding, NullCallbacksAreNotCalledAndANullInitSucceeds) {
    const struct {
        const char* name;
        void (*clear)(ProgramInterface&);
    } cases[] = {
        {"init", [](ProgramInterface& p) { p.init = nullptr; }},
        {"update", [](ProgramInterface& p) { p.update = nullptr; }},
        {"exit", [](ProgramInterface& p) { p.exit = nullptr; }},
        {"event", [](ProgramInterface& p) { p.event = nullptr; }},
        {"all but render", [](ProgramInterface& p) {
             p.init = nullptr;
             p.update = nullptr;
             p.exit = nullptr;
             p.event = nullptr;
         }},
    };
    for (const auto& c : cases) {
        CoreHarness harness;
        harness.frames = 2;
        harness.configure = c.clear;
        EXPECT_EQ(harness.run(), 0) << c.name;
        EXPECT_EQ(harness.frames_rendered, 2) << c.name;
        EXPECT_FALSE(harness.logged("Program initialization failed.")) << c.name;
    }
}

TEST(Binding, MissingLibraryBoxIsAPlainOkBox) {
    CoreHarness harness;
    harness.program_present = false;
    EXPECT_EQ(harness.run(), 1);
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    EXPECT_EQ(harness.host.boxes()[0].buttons, host::BoxButtons::Ok);
    EXPECT_EQ(harness.host.boxes()[0].title, "MIRVO");
}

struct FolderCase {
    const char* title;
    const char* folder;
};

// Each character other than a letter, digit or dash becomes one underscore. For example, "My Game:
// Deluxe!" has a space, a colon, a space and a bang, which gives four underscores. A single byte
// above ASCII also becomes one underscore, and an empty title gives "unknown".
TEST(Binding, ProgramFolderNameReplacesEverythingButLettersDigitsAndDash) {
    const FolderCase cases[] = {
        {"My Game: Deluxe!", "My_Game__Deluxe_"},
        {"", "unknown"},
        {"Space-Race 2", "Space-Race_2"},
        {"caf\xe9", "caf_"},
    };
    for (const FolderCase& c : cases) EXPECT_EQ(runtime::program_folder_name(c.title), c.folder) << c.title;
}

// The same cleaning means dots and slashes cannot survive: the six characters of "../../" become
// six underscores. An empty name gives "Mirvo".
TEST(Binding, DeveloperFolderNameIsCleanedLikeTheTitle) {
    const FolderCase cases[] = {
        {"../../etc", "______etc"},
        {"Acme/Games", "Acme_Games"},
        {"..", "__"},
        {"", "Mirvo"},
        {"Mirvo Tests", "Mirvo_Tests"},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(runtime::developer_folder_name(c.title), c.folder) << c.title;
}

// An end-to-end check of the cleaning above: the developer folder is created as
// data/______escaped, and nothing named escaped appears beside or above the harness folder.
TEST(Binding, ADeveloperNameWithUpReferencesStaysInsideTheDataFolder) {
    CoreHarness harness;
    harness.frames = 1;
    harness.configure = [](ProgramInterface& record) {
        std::snprintf(record.developer_name, sizeof record.developer_name, "../../escaped");
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(harness.folder / "data" / "______escaped"));
    EXPECT_FALSE(std::filesystem::exists(harness.folder / "escaped"));
    EXPECT_FALSE(std::filesystem::exists(harness.folder.parent_path() / "escaped"));
}

// With all four identity fields emptied, the folders fall back to the defaults shown in the
// name-cleaning tests (Mirvo, then unknown). Developer mode shows one warning per field, in the
// order title, id, version, developer.
TEST(Binding, MissingIdentityGivesDefaultFoldersAndFourWarningsInOrder) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    harness.configure = [](ProgramInterface& record) {
        record.title[0] = record.id[0] = record.version[0] = record.developer_name[0] = '\0';
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(harness.folder / "data" / "Mirvo" / "unknown" / "logs"));
    auto boxes = harness.host.boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Program doesn't have parm title set: set value prog->title");
    EXPECT_EQ(boxes[1].text, "Program doesn't have parm id set: set value prog->id");
    EXPECT_EQ(boxes[2].text, "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"");
    EXPECT_EQ(boxes[3].text, "Program doesn't have parm developer: set value prog->developer_name");
}

// The handler writes width 800 through the block it receives. Init must then see 800 both in the
// program record and in the core's applied parameters.
TEST(Binding, ParameterCheckEventCarriesTableAndTheProgramsOwnBlock) {
    CoreHarness harness;
    harness.frames = 1;
    int32_t width_in_init = 0;
    harness.on_event = [&](const CoreEvent& event) -> int32_t {
        // Every other event type is ignored and answered with 0.
        if (event.type == MV_EVENT_PARAMETER_CHECK) {
            EXPECT_EQ(event.arg.p, harness.mv());
            EXPECT_EQ(event.x.p, &harness.program()->parameters);
            static_cast<ParameterBlock*>(event.x.p)->width = 800;
        }
        return 0;
    };
    harness.on_init = [&] {
        width_in_init = harness.program()->width;
        EXPECT_EQ(runtime::core().applied_parameters.width, 800);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(width_in_init, 800);
    EXPECT_TRUE(harness.logged("Checking parameters with the program before video init."));
}

}  // namespace
}  // namespace mirvo::test
