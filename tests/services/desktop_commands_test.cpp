// The desktop service commands against the scripted host: the clipboard, links,
// the region, and the file, edit and properties dialogs with their limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_run.h"
#include "fs/roots.h"
#include "services/desktop_commands.h"

namespace mirvo::test {
namespace {

using host::DialogAnswer;
using host::DialogStatus;

// Builds a confirmed answer carrying the chosen values; the third member stays empty, since only
// an Unavailable answer carries text, the reason that ends up in the log.
DialogAnswer confirmed(std::vector<std::string> values) {
    return {DialogStatus::Confirmed, std::move(values), {}};
}

// The clipboard keeps what is set, but a text of 1023 characters or more reads back as empty.
// Trace: a fresh clipboard reads "", "copied" round-trips, 1022 'a' round-trips, and 1023 'b'
// reads "".
TEST(DesktopCommands, ClipboardTextsOf1023CharactersOrMoreReadAsEmpty) {
    CommandRun run;
    std::vector<Answer> read;
    run.run([&] {
        read.push_back(run.command("Clipboard_GetText", nullptr));
        run.command("Clipboard_SetText", "copied");
        read.push_back(run.command("Clipboard_GetText", nullptr));
        // 1022 characters is the longest text that still reads back; the next step uses one more
        // to cross the boundary.
        run.command("Clipboard_SetText", std::string(1022, 'a').c_str());
        read.push_back(run.command("Clipboard_GetText", nullptr));
        run.command("Clipboard_SetText", std::string(1023, 'b').c_str());
        read.push_back(run.command("Clipboard_GetText", nullptr));
        run.command("Clipboard_SetText", nullptr);  // leaves the clipboard alone
        // Expected empty because the 1023-character text set before is still held, and it reads as
        // empty.
        read.push_back(run.command("Clipboard_GetText", nullptr));
    });
    EXPECT_EQ(read, (std::vector<Answer>{"", "copied", std::string(1022, 'a'), "", ""}));
}

// The link goes to the host byte for byte, quotes and shell characters included, and none of these
// commands gives a text back.
TEST(DesktopCommands, LinksReachTheDesktopAsTheyAre) {
    CommandRun run;
    const std::string hostile = "http://example.invalid/?q=1&x=$(touch /tmp/x);`id`|cat 'a\" b";
    std::vector<Answer> results;
    run.run([&] {
        results.push_back(run.command("OpenURL", hostile.c_str()));
        // IPHONE_OpenURL and ComposeMail take the same path as OpenURL, so their arguments are
        // also recorded as opened targets.
        results.push_back(run.command("IPHONE_OpenURL", "https://example.invalid/"));
        results.push_back(run.command("ComposeMail", "mailto:someone@example.invalid?subject=Hi"));
        results.push_back(run.command("OpenURL", nullptr));
    });
    // Only three targets are recorded: the null OpenURL opens nothing and logs instead.
    EXPECT_EQ(run.harness.host.opened_targets(),
              (std::vector<std::string>{hostile, "https://example.invalid/",
                                        "mailto:someone@example.invalid?subject=Hi"}));
    EXPECT_EQ(results, std::vector<Answer>(4, std::nullopt));
    EXPECT_TRUE(run.harness.logged("OpenURL: nothing to open."));
}

// When the host refuses a link, its reason is quoted after the link in the log line, and the
// command still answers with no text.
TEST(DesktopCommands, ALinkTheDesktopRefusesIsLogged) {
    CommandRun run;
    run.harness.host.set_open_refusal("a link may not begin with '-'");
    run.run([&] { run.command("OpenURL", "--help"); });
    EXPECT_TRUE(run.harness.logged("OpenURL: cannot open '--help': a link may not begin with '-'."));
}

// A non-empty host region is the answer; an empty one lets the command go on to the back ends.
// Trace: "FI" gives "FI", "" gives the renderer's "ZZ".
TEST(DesktopCommands, RegionComesFromTheHostOrFromTheBackEnds) {
    for (const std::string region : {"FI", ""}) {
        CommandRun run;
        run.harness.host.set_locale_region(region);
        // The renderer answers "ZZ" to any command, so a "ZZ" result shows that the core passed
        // the command on.
        run.renderer().extension_answer = [](const char*, const char*) { return "ZZ"; };
        Answer result;
        run.run([&] { result = run.command("GetRegion", nullptr); });
        EXPECT_EQ(result, region.empty() ? "ZZ" : region);
    }
}

// A list is a description text, a zero, a text of patterns split by ';', a zero, and so on, ending
// with a double zero. Blanks around each pattern are trimmed, and a description with no patterns
// drops the whole list.
TEST(DesktopCommands, FilterListsBecomeDescriptionsWithPatterns) {
    struct Case {
        const char* what;
        std::string list;  // as the program hands it over, up to the first byte past the list
        std::vector<host::FileFilter> filters;
    };
    const Case cases[] = {
        {"two filters", std::string("Images\0*.png;*.jpg\0All files\0*.*\0\0", 35),
         {{"Images", {"*.png", "*.jpg"}}, {"All files", {"*.*"}}}},
        {"blanks around patterns", std::string("Levels\0 *.lvl ; *.txt \0\0", 24), {{"Levels", {"*.lvl", "*.txt"}}}},
        // Without its double zero the list is refused whole, at the first byte that
        // belongs to no text.
        {"no double zero", std::string("Images\0*.png\0\x01\x7f garbage", 22), {}},
        {"a description without patterns", std::string("Images\0\0", 8), {}},
        {"empty", std::string("\0\0", 2), {}},
    };
    for (const Case& c : cases) {
        // With only the pointer given, the parser has to find the end of the list by itself.
        const std::vector<host::FileFilter> filters = services::parse_filter_list(c.list.data());
        ASSERT_EQ(filters.size(), c.filters.size()) << c.what;
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].name, c.filters[i].name) << c.what;
            EXPECT_EQ(filters[i].patterns, c.filters[i].patterns) << c.what;
        }
    }
    // A null list gives no filters.
    EXPECT_TRUE(services::parse_filter_list(nullptr).empty());
    // A list that never ends is read no further than 4096 bytes.
    const std::string endless(8192, 'x');
    bool refused = false;
    // The three-argument form takes a byte limit and reports a refusal through the flag; 8192
    // bytes with no zero inside the limit are refused and give nothing.
    EXPECT_TRUE(services::parse_filter_list(endless.c_str(), services::kFilterListLimit, &refused).empty());
    EXPECT_TRUE(refused);
    // Lists held in buffers of their own size, one of them with a single closing
    // zero: nothing past the buffer is read, and that one is refused.
    const struct {
        std::string bytes;
        bool refused;
        size_t filters;
    } sized[] = {
        {std::string("Images\0*.png\0", 13), true, 0},
        {std::string("Images\0", 7), true, 0},
        {std::string("Images", 6), true, 0},
        {std::string("Images\0*.png\0\0", 14), false, 1},
    };
    // The last case expects false after three that expected true, so each call sets the flag both
    // ways instead of leaving it as it was.
    for (const auto& c : sized) {
        const std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(services::parse_filter_list(buffer.data(), buffer.size(), &refused).size(), c.filters);
        EXPECT_EQ(refused, c.refused) << c.bytes.size();
    }
}

TEST(DesktopCommands, FileDialogsGiveResourceNamesForFilesInTheResourceFolder) {
    CommandRun run;
    std::vector<Answer> results;
    std::string resources;
    run.run([&] {
        // Read while the core runs; the same value builds the queued paths and the expected third
        // result.
        resources = fs::root(fs::kResourceRoot);
        auto& host = run.harness.host;
        host.queue_dialog_answer(confirmed({resources + "/levels/../ui/button.png"}));
        host.queue_dialog_answer(confirmed({"/home/someone/saves/one.sav"}));
        host.queue_dialog_answer(confirmed({resources + "-old/x.png"}));
        host.queue_dialog_answer({DialogStatus::Cancelled, {}, {}});
        host.queue_dialog_answer({DialogStatus::Unavailable, {}, "zenity is not installed"});
        // One slash plus 259 characters makes 260, one past the limit in the log line.
        host.queue_dialog_answer(confirmed({"/" + std::string(259, 'p')}));
        // The literal's own closing zero makes the double zero, so this list parses to the one
        // "Images" filter the first request shows.
        const char filters[] = "Images\0*.png\0";
        results.push_back(run.command("OpenFileDialog", filters));
        results.push_back(run.command("SaveFileDialog", nullptr));
        results.push_back(run.command("OpenFileDialog", nullptr));
        results.push_back(run.command("OpenFileDialog", nullptr));
        results.push_back(run.command("SaveFileDialog", nullptr));
        results.push_back(run.command("OpenFileDialog", nullptr));
    });
    EXPECT_EQ(results, (std::vector<Answer>{"res://ui/button.png", "/home/someone/saves/one.sav",
                                            resources + "-old/x.png", std::nullopt, std::nullopt,
                                            std::nullopt}));
    // Every dialog shown is recorded, the cancelled and unavailable ones too, and its kind follows
    // the command: "open" or "save".
    const auto requests = run.harness.host.dialog_requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].dialog, "open");
    EXPECT_EQ(requests[1].dialog, "save");
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].name, "Images");
    EXPECT_TRUE(run.harness.logged(
        "SaveFileDialog: no dialog could be shown (zenity is not installed); taken as cancelled."));
    EXPECT_TRUE(run.harness.logged(
        "OpenFileDialog: the path chosen is longer than 259 characters; taken as cancelled."));
}

TEST(DesktopCommands, TheOpenAndSaveDialogsKeepTheirOwnResults) {
    CommandRun run;
    std::string open_text, save_text;
    run.run([&] {
        run.harness.host.queue_dialog_answer(confirmed({"/a/opened"}));
        run.harness.host.queue_dialog_answer(confirmed({"/b/saved"}));
        // Raw pointers are kept, not copied, so the open text is read only after the save call. It
        // still holds "/a/opened", so each command answers from storage of its own.
        const char* opened = run.harness.mv()->ExtensionCommand("OpenFileDialog", nullptr);
        const char* saved = run.harness.mv()->ExtensionCommand("SaveFileDialog", nullptr);
        open_text = opened;
        save_text = saved;
    });
    EXPECT_EQ(open_text, "/a/opened");
    EXPECT_EQ(save_text, "/b/saved");
}

// Any name beginning with EditValue opens the edit dialog, titled with the full name. The text
// shown is escaped, but the answer comes back as typed, so "\\n" stays two characters. Trace: 511
// characters are kept, 512 are refused with a log line.
TEST(DesktopCommands, TheEditDialogShowsTheTextEscapedAndLimitsTheAnswer) {
    CommandRun run;
    std::vector<Answer> results;
    run.run([&] {
        auto& host = run.harness.host;
        host.queue_dialog_answer(confirmed({"typed \\n as is"}));
        host.queue_dialog_answer(confirmed({std::string(511, 'k')}));
        host.queue_dialog_answer(confirmed({std::string(512, 'k')}));
        results.push_back(run.command("EditValue_Speed", "a\"b\\c\td\ne\rf\bg"));
        results.push_back(run.command("EditValue", nullptr));
        results.push_back(run.command("EditValueX", "x"));
        // No answer is queued for this fourth dialog; it is still shown and recorded, and it gives
        // no text.
        results.push_back(run.command("EditValueX", "cancelled"));
    });
    EXPECT_EQ(results, (std::vector<Answer>{"typed \\n as is", std::string(511, 'k'), std::nullopt, std::nullopt}));
    const auto requests = run.harness.host.dialog_requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].dialog, "edit");
    EXPECT_EQ(requests[0].title, "EditValue_Speed");
    EXPECT_EQ(requests[0].prompt, "Enter new value:");
    // Trace: the quote, backslash, tab, newline, carriage return and backspace each become a
    // backslash and a letter or the character itself.
    EXPECT_EQ(requests[0].text, "a\\\"b\\\\c\\td\\ne\\rf\\bg");
    // With no argument the dialog shows a placeholder text.
    EXPECT_EQ(requests[1].text, "<insert text here>");
    EXPECT_TRUE(run.harness.logged("EditValueX: the text entered is longer than 511 characters; taken as cancelled."));
}

// The dialog answers with name, parent and inherited name, in that order. Each is logged as a
// quoted field, and only the third is the command's answer.
TEST(DesktopCommands, ThePropertiesDialogPrintsItsFieldsAndGivesTheInheritedName) {
    CommandRun run;
    std::vector<Answer> results;
    run.run([&] {
        run.harness.host.queue_dialog_answer(confirmed({"ok_button", "panel", "base_button"}));
        results.push_back(run.command("EditUIComp", "ok_button"));
        results.push_back(run.command("EditUIComp", "ok_button"));  // cancelled
    });
    EXPECT_EQ(results, (std::vector<Answer>{"base_button", std::nullopt}));
    EXPECT_EQ(run.harness.host.dialog_requests()[0].text, "ok_button");
    for (const char* line : {"Name: 'ok_button'", "Parent: 'panel'", "Inherit: 'base_button'"})
        EXPECT_TRUE(run.harness.logged(line)) << line;
}

// SystemInfo gives a fixed text and no longer reports anything.
TEST(DesktopCommands, SystemInfoIsDeprecated) {
    CommandRun run;
    Answer result;
    run.run([&] { result = run.command("SystemInfo", nullptr); });
    EXPECT_EQ(result, "DEPRECATED");
}

}  // namespace
}  // namespace mirvo::test
