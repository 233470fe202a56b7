// The dispatch order of ExtensionCommand and the core's own commands: the language
// on the command line, developer-only commands, platform and program facts, and
// which commands end the call with no text rather than going on to the back ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "command_run.h"
#include "console/console_commands.h"
#include "fs/roots.h"
#include "host/host.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::test {
namespace {

// The word matched earliest in the core's own list of languages wins, whatever its place on the
// line, and flags are ignored as words. Trace: German wins over Japanese although it comes later,
// Mandarin over Russian and Chinese, and English over Spanish.
TEST(ExtensionDispatch, GetLanguageTakesTheEarliestListedLanguageOnTheCommandLine) {
    struct Case {
        const char* command_line;
        Answer language;
    };
    const Case cases[] = {
        {"-lang Japanese -voice German", "de"},
        {"Russian Mandarin Chinese", "mdr"},
        {"Spanish English", "en"},
        {"Klingon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        CommandRun run;
        Answer result = "not run";
        run.run([&] { result = run.command("GetLanguage", nullptr); }, c.command_line);
        EXPECT_EQ(result, c.language) << c.command_line;
        // A command line naming no language leaves the command to the back ends.
        const std::vector<std::string> asked = run.renderer().extension_calls;
        // Only a command line with no language sends the command on, and the renderer then gets a
        // null argument.
        EXPECT_EQ(asked, c.language ? std::vector<std::string>{} : std::vector<std::string>{"GetLanguage(null)"})
            << c.command_line;
    }
}

TEST(ExtensionDispatch, GetLanguageWithoutLanguageTakesTheRenderersAnswer) {
    CommandRun run;
    run.renderer().extension_answer = [](const char*, const char*) { return "xx"; };
    Answer result;
    run.run([&] { result = run.command("GetLanguage", nullptr); }, "no language here");
    EXPECT_EQ(result, "xx");
}

// Readiness is checked at each call: while the renderer is not ready the command gives null and
// nothing is recorded, and once it is ready it gets the command.
TEST(ExtensionDispatch, UnknownCommandsReachTheRendererOnlyOnceItIsReady) {
    CommandRun run;
    run.renderer().extension_answer = [](const char*, const char*) { return "rendered"; };
    Answer before, after;
    run.run([&] {
        run.harness.program()->renderer_ready = 0;
        before = run.command("Wave", "hi");
        run.harness.program()->renderer_ready = 1;
        after = run.command("Wave", "hi");
    });
    EXPECT_EQ(before, std::nullopt);
    EXPECT_EQ(after, "rendered");
    EXPECT_EQ(run.renderer().extension_calls, std::vector<std::string>{"Wave(hi)"});
}

// In developer mode the core answers the ad and social commands itself and logs each one with its
// argument. An unknown ADS_ command gives null but is still logged. Outside developer mode all
// five go on to the back ends, which give null here.
TEST(ExtensionDispatch, AdCommandsAreTheCoresOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        CommandRun run;
        run.harness.boot.developer_mode = developer;
        Answer shown, showing, hidden, social, other;
        run.run([&] {
            shown = run.command("ADS_ShowFullscreenAd", "Sale");
            showing = run.command("ADS_IsShowingFullscreenAd", nullptr);
            hidden = run.command("ADS_HideAd", nullptr);
            social = run.command("Twitter_IsAvailable", nullptr);
            other = run.command("ADS_Unknown", "1,2");
        });
        const Answer ok = developer ? Answer("OK") : std::nullopt;
        EXPECT_EQ(shown, ok) << developer;
        EXPECT_EQ(showing, developer ? Answer("YES") : std::nullopt) << developer;
        EXPECT_EQ(hidden, ok) << developer;
        EXPECT_EQ(social, developer ? Answer("YES") : std::nullopt) << developer;
        EXPECT_EQ(other, std::nullopt) << developer;
        EXPECT_EQ(run.harness.logged("ADS Ext: ADS_ShowFullscreenAd (Sale)"), developer);
        EXPECT_EQ(run.harness.logged("ADS Ext: ADS_Unknown (1,2)"), developer);
        // Outside developer mode every one of them is the back ends' to answer.
        EXPECT_EQ(run.renderer().extension_calls.size(), developer ? 1u : 5u) << developer;
    }
}

// The full-screen flag is set by ADS_ShowFullscreenAd and cleared by ADS_ShowAd or ADS_HideAd.
// Trace: no, yes, cleared by the banner, then shown and hidden again gives no.
TEST(ExtensionDispatch, AFullScreenAdIsShownUntilHiddenOrReplaced) {
    CommandRun run;
    run.harness.boot.developer_mode = true;
    std::vector<Answer> showing;
    run.run([&] {
        showing.push_back(run.command("ADS_IsShowingFullscreenAd", nullptr));
        run.command("ADS_ShowFullscreenAd", nullptr);
        showing.push_back(run.command("ADS_IsShowingFullscreenAd", nullptr));
        run.command("ADS_ShowAd", "1,2,300,50,banner");  // a banner replaces it
        showing.push_back(run.command("ADS_IsShowingFullscreenAd", nullptr));
        run.command("ADS_ShowFullscreenAd", "again");
        run.command("ADS_HideAd", nullptr);
        showing.push_back(run.command("ADS_IsShowingFullscreenAd", nullptr));
    });
    EXPECT_EQ(showing, (std::vector<Answer>{std::nullopt, "YES", std::nullopt, std::nullopt}));
    // Only ad actions are logged; the query is not.
    EXPECT_FALSE(run.harness.logged("ADS Ext: ADS_IsShowingFullscreenAd ((null))"));
}

// A forced variant is "PLATFORM" or "PLATFORM/SIZE". A known platform stays and any other becomes
// UNKNOWN, and the size is LARGE when none is given. Trace: "" gives LINUX and LARGE,
// "AMIGA/LARGE" gives UNKNOWN and LARGE, "QNX/HUGE" gives QNX and SMALL.
TEST(ExtensionDispatch, PlatformIdAndScreenSizeFollowAForcedVariant) {
    struct Case {
        const char* forced;
        const char* platform;
        const char* size;
    };
    const Case cases[] = {
        {"", "LINUX", "LARGE"},
        {"ANDROID", "ANDROID", "LARGE"},
        {"IOS/SMALL", "IOS", "SMALL"},
        {"WINDOWS_PHONE/MEDIUM", "WINDOWS_PHONE", "MEDIUM"},
        {"QNX/HUGE", "QNX", "SMALL"},
        {"AMIGA/LARGE", "UNKNOWN", "LARGE"},
    };
    for (const Case& c : cases) {
        CommandRun run;
        Answer platform, size;
        run.run([&] {
            // Set inside the run, so the variant is read at each command rather than once at boot.
            runtime::core().boot.forced_variant = c.forced;
            platform = run.command("PlatformInfo", "PlatformId");
            size = run.command("PlatformInfo", "ScreenSizeId");
        });
        EXPECT_EQ(platform, c.platform) << c.forced;
        EXPECT_EQ(size, c.size) << c.forced;
    }
}

// Developer mode turns removed and unimplemented commands into logged popups; both of them still
// give null. Desktop size comes from the host as decimal text, and the Hacks command sets a flag
// in the core state.
TEST(ExtensionDispatch, PlatformAndProgramFacts) {
    CommandRun run;
    run.harness.boot.developer_mode = true;  // shows the popups
    run.harness.host.set_screen_size({1600, 900, 0, 0});
    run.harness.host.set_epoch_seconds(1767323045);  // 2026-01-02 03:04:05 UTC
    // TZ is set for the whole process, so the date and time stamp come out in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    Answer model, width, height, id, date, stamp, removed, keyboard;
    run.run([&] {
        model = run.command("PlatformInfo", "DeviceModel");
        width = run.command("PlatformInfo", "DesktopWidth");
        height = run.command("PlatformInfo", "DesktopHeight");
        id = run.command("ProgramInfo", "ProgramId");
        date = run.command("GetDate", nullptr);
        stamp = run.command("GetTimeStamp", nullptr);
        removed = run.command("PlatformInfo", "OSMajor");
        keyboard = run.command("UI", "BeginKeyboardInput");
        run.command("Hacks", "AllowAllResolutions");
    });
    EXPECT_TRUE(runtime::core().allow_all_resolutions);
    EXPECT_EQ(model, "PC");
    EXPECT_EQ(width, "1600");
    EXPECT_EQ(height, "900");
    EXPECT_EQ(id, std::string(run.harness.program()->id));
    EXPECT_EQ(date, "2026-01-02");
    EXPECT_EQ(stamp, "2026-01-02:03-04");
    EXPECT_EQ(removed, std::nullopt);
    EXPECT_EQ(keyboard, std::nullopt);
    EXPECT_TRUE(run.harness.logged("[POPUP] PlatformInfo.OSMajor is removed."));
    EXPECT_TRUE(run.harness.logged("[POPUP] Unimplemented."));
}

// The developer's list is appended after the program's, joined by a comma. The variant's own
// features never appear: the LINUX node's VARIANT_ONLY is absent in every case.
TEST(ExtensionDispatch, FeaturesJoinTheProgramsAndTheDevelopersLists) {
    struct Case {
        const char* application;  // the attribute, or none
        const char* developer;
        const char* features;
    };
    const Case cases[] = {
        {"features=\"HD,SOUND\"", "", "HD,SOUND"},
        {"features=\"HD\"", "features=\"CHEATS\"", "HD,CHEATS"},
        {"", "features=\"CHEATS\"", "CHEATS"},
    };
    for (const Case& c : cases) {
        CommandRun run;
        // Each case puts its attribute, or nothing, into otherwise equal APPLICATION and DEVELOPER
        // nodes.
        run.harness.prog_xml = std::string("<?xml version=\"1.0\"?>\n<prog><array id=\"PARAMETERS\">") +
                               "<node id=\"APPLICATION\" " + c.application + "/>" + "<node id=\"DEVELOPER\" " +
                               c.developer + "/></array><array id=\"VARIANTS\"><node id=\"LINUX\" " +
                               "features=\"VARIANT_ONLY\"/></array></prog>";
        Answer features;
        run.run([&] { features = run.command("ProgramInfo", "Features"); });
        EXPECT_EQ(features, c.features) << c.application << " " << c.developer;
    }
}

// Commands of the core's own table whose null answer is final: the back ends never
// see them. The others go on to the back ends when the core has no text for them.
TEST(ExtensionDispatch, OnlyTheCommandsThatEndTheCallKeepTheBackEndsOut) {
    struct Case {
        const char* name;
        const char* argument;
        bool ends;
    };
    const Case cases[] = {
        {"Console_AddCommand", "spawn", true},
        {"GetProductValue", "no_such_key", true},
        {"RefreshMemUsageEstimates", nullptr, true},
        {"ListResourceUsage", nullptr, true},
        {"SwitchProgramBasePath", "..", true},
        {"SwitchUserDataPath", "/tmp/mirvo-switched", true},
        {"SwitchSharedUserDataPath", nullptr, true},
        {"SetOverlayZoom", "1", true},
        {"Renderer", "Stereo", false},
        {"ProgramInfo", "Version", false},
        {"PlatformInfo", "MirvoImp", false},
        {"PlatformInfo", "OSMinor", false},
        {"Hacks", "AllowAllResolutions", false},
        {"UI", "EndKeyboardInput", false},
        {"Clipboard_SetText", "copied", false},
        {"RawInput", "Refresh", false},
    };
    // The renderer answers "back end" to anything, so the result and call count show whether the
    // core ended the call: a final command gives null and zero calls.
    for (const Case& c : cases) {
        CommandRun run;
        run.renderer().extension_answer = [](const char*, const char*) { return "back end"; };
        Answer result;
        run.run([&] { result = run.command(c.name, c.argument); });
        EXPECT_EQ(result, c.ends ? std::nullopt : Answer("back end")) << c.name;
        EXPECT_EQ(run.renderer().extension_calls.size(), c.ends ? 0u : 1u) << c.name;
    }
}

// A key on the variant node wins over the same key on the application node, and a key found only
// on the application still answers. Trace: store gives "linux", price gives "3", a null key gives
// null.
TEST(ExtensionDispatch, ProductValuesComeFromTheVariantBeforeTheApplication) {
    CommandRun run;
    run.harness.prog_xml =
        "<?xml version=\"1.0\"?>\n<prog><array id=\"PARAMETERS\"><node id=\"APPLICATION\" store=\"app\" "
        "price=\"3\"/></array><array id=\"VARIANTS\"><node id=\"LINUX\" store=\"linux\"/></array></prog>";
    Answer store, price, missing;
    run.run([&] {
        store = run.command("GetProductValue", "store");
        price = run.command("GetProductValue", "price");
        missing = run.command("GetProductValue", nullptr);
    });
    EXPECT_EQ(store, "linux");
    EXPECT_EQ(price, "3");
    EXPECT_EQ(missing, std::nullopt);
}

// The zoom starts at 1. A number that is not finite and positive, or empty, is refused and the
// last zoom stays, while a null argument sets it back to 1. Trace: 1, then 0.5, still 0.5 after
// six bad values, then 1.
TEST(ExtensionDispatch, OverlayZoomIsSetReadAndKeptOnBadInput) {
    CommandRun run;
    std::vector<Answer> zooms;
    float offset = -1.0f;
    run.run([&] {
        zooms.push_back(run.command("GetOverlayZoom", nullptr));
        run.command("SetOverlayZoom", "0.5");
        zooms.push_back(run.command("GetOverlayZoom", nullptr));
        // Read right after setting 0.5, because the null call below sets the zoom back to 1.
        offset = static_cast<float>(runtime::core().zoom_offset_x);
        for (const char* bad : {"abc", "0", "-2", "nan", "inf", ""}) run.command("SetOverlayZoom", bad);
        zooms.push_back(run.command("GetOverlayZoom", nullptr));
        run.command("SetOverlayZoom", nullptr);
        zooms.push_back(run.command("GetOverlayZoom", nullptr));
    });
    EXPECT_EQ(zooms, (std::vector<Answer>{"1", "0.5", "0.5", "1"}));
    EXPECT_GT(offset, 0.0f);  // the picture was centred again
    EXPECT_TRUE(run.harness.logged("SetOverlayZoom: 'abc' is not a zoom (a positive number); the zoom stays."));
}

// A relative escape, a null or a 600-character name is refused with the same warning, and the user
// root stays. A good name replaces the root's last folder, and SwitchUserDataPath turns
// backslashes into slashes and drops the trailing one.
TEST(ExtensionDispatch, TheProgramFolderOfTheUserRootsCanBeSwitched) {
    CommandRun run;
    std::string before, after_bad, after_long, after_good, shared, user_switched, user_emptied;
    bool logs_made = false;
    int warnings = 0;
    run.run([&] {
        before = fs::root(fs::kUserRoot);
        run.command("SwitchProgramBasePath", "../escape");
        run.command("SwitchProgramBasePath", nullptr);
        after_bad = fs::root(fs::kUserRoot);
        run.command("SwitchProgramBasePath", std::string(600, 'x').c_str());
        after_long = fs::root(fs::kUserRoot);
        run.command("SwitchProgramBasePath", "Episode2");
        after_good = fs::root(fs::kUserRoot);
        logs_made = std::filesystem::is_directory(after_good + "/logs");
        shared = fs::root(fs::kSharedRoot);
        run.command("SwitchUserDataPath", "C:\\saves\\");
        user_switched = fs::root(fs::kUserRoot);
        run.command("SwitchUserDataPath", nullptr);
        user_emptied = fs::root(fs::kUserRoot);
        // The log file followed the user folder: its lines are read from memory.
        for (const runtime::LogEntry& entry : runtime::log_history())
            if (entry.text.find("SwitchProgramBasePath new path parameter invalid.") != std::string::npos)
                ++warnings;
    });
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after_bad, before);
    EXPECT_EQ(after_long, before);
    // Three warnings: one each for "../escape", the null argument and the 600-character name.
    EXPECT_EQ(warnings, 3);
    // Trace: the text after the last '/' of the old root is replaced by "Episode2".
    EXPECT_EQ(after_good, before.substr(0, before.rfind('/')) + "/Episode2");
    EXPECT_TRUE(logs_made);  // the log file goes on in the new folder
    EXPECT_TRUE(shared.empty() || shared.ends_with("/Episode2")) << shared;
    EXPECT_EQ(user_switched, "C:/saves");
    EXPECT_EQ(user_emptied, "");
}

// Every command the core knows, with no argument and with one far longer than any
// buffer: no crash, and no answer longer than its buffer.
TEST(ExtensionDispatch, NullAndHugeArgumentsAreSafe) {
    const char* names[] = {"Clipboard_SetText", "Clipboard_GetText", "OpenURL", "ComposeMail", "GetRegion",
                           "OpenFileDialog", "SaveFileDialog", "EditValueHuge", "EditUIComp", "GetLanguage",
                           "ADS_PreloadAd", "ADS_ShowAd", "ADS_ShowFullscreenAd", "ADS_HideAd",
                           "Console_AddCommand", "Renderer", "ProgramInfo", "GetProductValue", "PlatformInfo",
                           "GetDate", "Hacks", "UI", "SwitchProgramBasePath", "SwitchUserDataPath",
                           "SwitchSharedUserDataPath", "GetOverlayZoom", "SetOverlayZoom", "RawInput"};
    const std::string huge(100000, '9');
    CommandRun run;
    // Developer mode sends the ad commands down the core's own path, so they too meet the null and
    // huge arguments.
    run.harness.boot.developer_mode = true;
    Answer clipboard;
    std::string user_root;
    run.run([&] {
        const std::string before = fs::root(fs::kUserRoot);
        for (const char* name : names) {
            run.command(name, nullptr);
            run.command(name, huge.c_str());
        }
        // 100000 characters is far past the 1022 that read back, so the clipboard reads empty.
        run.command("Clipboard_SetText", huge.c_str());
        clipboard = run.command("Clipboard_GetText", nullptr);
        // Puts the user root back first, since SwitchUserDataPath with null in the loop empties
        // it.
        run.command("SwitchUserDataPath", before.c_str());
        run.command("SwitchUserDataPath", huge.c_str());  // too long for a folder name: kept
        user_root = fs::root(fs::kUserRoot);
        // Hides the ad and clears the console commands the loop added, so what follows starts
        // without them.
        run.command("ADS_HideAd", nullptr);
        console::clear_console_commands();
    });
    EXPECT_EQ(clipboard, "");
    EXPECT_FALSE(user_root.empty());
    EXPECT_TRUE(run.harness.logged(
        "SwitchUserDataPath: the folder name is longer than 511 characters; the folder stays."));
}

// Adding a name already present and adding null both change nothing, and the names keep the order
// they were added in.
TEST(ExtensionDispatch, ConsoleCommandsAreAddedOnce) {
    CommandRun run;
    std::vector<std::string> names;
    run.run([&] {
        console::clear_console_commands();  // what earlier runs in this process added
        run.command("Console_AddCommand", "spawn");
        run.command("Console_AddCommand", "spawn");
        run.command("Console_AddCommand", nullptr);
        run.command("Console_AddCommand", "god");
        names = console::console_commands();
    });
    EXPECT_EQ(names, (std::vector<std::string>{"spawn", "god"}));
}

}  // namespace
}  // namespace mirvo::test
