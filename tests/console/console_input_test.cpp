// Console input: the toggle character, editing keys, history with the unfinished
// line, Tab completion, clipboard keys, entered lines reaching the program, and
// which events the open console keeps from the program.
#include <algorithm>

#include "console/console_commands.h"
#include "console_run.h"
#include "runtime/log.h"

namespace mirvo::test {
namespace {

// The "a" typed before the toggle reaches the program, "bc" goes into the console line, and "d"
// after the second toggle reaches the program again, so only "ad" is received.
TEST(ConsoleInput, TheToggleCharacterOpensAndClosesAndNeverReachesTheProgram) {
    ConsoleRun run;
    std::vector<int> visible;
    run.steps({
        [&] { run.type(std::string("a") + kToggle + "bc"); },
        [&] {
            visible.push_back(run.harness.program()->console_visible);
            EXPECT_EQ(run.console().input, "bc");
            run.type(kToggle);
            run.type("d");
        },
        [&] { visible.push_back(run.harness.program()->console_visible); },
    });
    EXPECT_EQ(visible, (std::vector<int>{1, 0}));
    EXPECT_EQ(run.chars_received(), "ad") << "typed into the open console: kept from the program";
}

TEST(ConsoleInput, WithoutTheConsoleSettingTheToggleCharacterIsStillKept) {
    ConsoleRun run;
    const std::string on = "console=\"1\"";
    // The default XML must contain the exact text console="1"; otherwise find gives npos and
    // replace throws std::out_of_range.
    run.harness.prog_xml.replace(run.harness.prog_xml.find(on), on.size(), "console=\"0\"");
    // Starts true, so the test also fails if the reading step never runs.
    bool shown = true;
    run.steps({
        [&] { run.type(std::string("x") + kToggle + "y"); },
        [&] { shown = run.console().shown || run.harness.program()->console_visible; },
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(run.chars_received(), "xy");
}

TEST(ConsoleInput, EditingKeysMoveTheCaretAndChangeTheLine) {
    struct Case {
        const char* what;
        std::function<void(ConsoleRun&)> keys;
        std::string line;
        int32_t cursor;
    };
    const Case cases[] = {
        {"typed", [](ConsoleRun& r) { r.type("helo"); }, "helo", 4},
        {"insert after left",
         [](ConsoleRun& r) {
             r.type("helo");
             r.key(MV_KEY_LEFT);
             r.type("l");
         },
         "hello", 4},
        {"home then type",
         [](ConsoleRun& r) {
             r.type("bc");
             r.key(MV_KEY_HOME);
             r.type("a");
         },
         "abc", 1},
        {"backspace at end and at start",
         [](ConsoleRun& r) {
             // The first "\b" removes "c"; the second, with the caret at 0, removes nothing,
             // leaving "ab" with the caret at 0.
             r.type("abc\b");
             r.key(MV_KEY_HOME);
             r.type("\b");
         },
         "ab", 0},
        {"caret stays within the text",
         [](ConsoleRun& r) {
             // Right at the end and Left at the start do nothing; End then puts the caret back at
             // 2.
             r.type("ab");
             r.key(MV_KEY_RIGHT);
             r.key(MV_KEY_HOME);
             r.key(MV_KEY_LEFT);
             r.key(MV_KEY_END);
         },
         "ab", 2},
        {"control characters are not typed",
         [](ConsoleRun& r) {
             // The string is split so that "\x1b" and "b" are not read as one hex escape; both
             // control characters are dropped.
             r.type(
                 "a\x16\x1b"
                 "b");
         },
         "ab", 2},
    };
    for (const Case& c : cases) {
        ConsoleRun run;
        std::string line;
        // Starts at -1, so a read that never happens fails the check.
        int32_t cursor = -1;
        run.steps({
            [&] {
                run.type(kToggle);
                c.keys(run);
            },
            [&] {
                line = run.console().input;
                cursor = run.console().cursor;
            },
        });
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(cursor, c.cursor) << c.what;
    }
}

TEST(ConsoleInput, TheLineKeepsAtMost510Characters) {
    ConsoleRun run;
    size_t length = 0;
    run.steps({
        [&] {
            run.type(kToggle);
            run.type(std::string(600, 'x'));
            run.key(MV_KEY_HOME);
            // With the line already at 510 characters, an insertion at the start still leaves the
            // length at 510.
            run.type("y");
        },
        [&] { length = run.console().input.size(); },
    });
    EXPECT_EQ(length, 510u);
}

TEST(ConsoleInput, AnEnteredLineIsLoggedKeptAndSentToTheProgramAsACommand) {
    ConsoleRun run;
    run.record_commands();
    std::string line_after = "?";
    run.steps({
        [&] { run.type(std::string(kToggle) + "spawn 3 %s\r"); },
        [&] { line_after = run.console().input; },
    });
    EXPECT_EQ(run.commands, (std::vector<std::string>{"spawn 3 %s"}));
    EXPECT_TRUE(run.harness.logged("spawn 3 %s")) << "logged as typed, not read as a format";
    EXPECT_EQ(line_after, "");
}

TEST(ConsoleInput, UpAndDownWalkTheHistoryKeepingTheUnfinishedLineUntilEntered) {
    ConsoleRun run;
    run.record_commands();
    std::vector<std::string> shown;
    std::vector<std::string> history;
    auto look = [&] { shown.push_back(run.console().input); };
    run.steps({
        [&] {
            run.type(kToggle);
            // With no history, Up leaves the line empty; this is the first "" in the expected
            // list.
            run.key(MV_KEY_UP);  // nothing yet to walk
        },
        [&] {
            look();
            // After "first" and "second" are entered, "draft" is left unfinished; Up shows
            // "second", a second Up shows "first", then two Downs give "second" and finally the
            // kept "draft".
            run.type("first\rsecond\rdraft");
            run.key(MV_KEY_UP);
        },
        [&] {
            look();
            run.key(MV_KEY_UP);
        },
        [&] {
            look();
            run.key(MV_KEY_DOWN);
        },
        [&] {
            look();
            run.key(MV_KEY_DOWN);
        },
        [&] {
            look();
            run.key(MV_KEY_UP);
            run.key(MV_KEY_UP);
            // From "draft", three Ups give "second", "first" and then wrap round to "draft".
            run.key(MV_KEY_UP);
        },
        [&] {
            look();
            run.type("\r");
        },
        [&] { history = run.console().history; },
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"", "second", "first", "second", "draft", "draft"}))
        << "up past the oldest wraps round to the kept line";
    EXPECT_EQ(history, (std::vector<std::string>{"first", "second", "draft"}))
        << "the kept line is dropped when a line is entered";
    EXPECT_EQ(run.commands, (std::vector<std::string>{"first", "second", "draft"}));
}

TEST(ConsoleInput, TabCompletesFromTheCommandNamesIgnoringCaseOfLetters) {
    struct Case {
        std::string typed;
        std::string line;
    };
    const Case cases[] = {
        {"sp", "Spawn"}, {"SPAWN_", "spawn_boss"},         {"", "Spawn"},
        {"zz", "zz"},    {"spawn_boss_x", "spawn_boss_x"},
    };
    for (const Case& c : cases) {
        ConsoleRun run;
        std::string line;
        size_t names = 0;
        run.steps({
            [&] {
                console::add_console_command("Spawn");
                console::add_console_command("spawn_boss");
                console::add_console_command("Spawn");
                names = console::console_commands().size();
                run.type(kToggle + c.typed);
                run.key(MV_KEY_TAB);
            },
            [&] { line = run.console().input; },
        });
        EXPECT_EQ(names, 2u) << "a name added twice is kept once";
        EXPECT_EQ(line, c.line) << c.typed;
        // The names are kept outside ConsoleRun, so each case clears them for the next case and
        // for later tests.
        console::clear_console_commands();
    }
}

TEST(ConsoleInput, WithTabAsToggleKeyTabTogglesAndNeverCompletes) {
    // The extra text is an attribute added to the program settings, making Tab the toggle key.
    ConsoleRun run("console_toggle_key=\"TAB\"");
    std::vector<bool> shown;
    std::string line;
    run.steps({
        [&] {
            console::add_console_command("spawn");
            // A Tab press: the key and its character, as the window sends them.
            run.key_down(MV_KEY_TAB);
            run.type("\t");
            run.key_up(MV_KEY_TAB);
        },
        [&] {
            shown.push_back(run.console().shown);
            run.type("sp");
            run.key_down(MV_KEY_TAB);
            // This second Tab closes the console, so "sp" is never completed.
            run.type("\t");
        },
        [&] {
            shown.push_back(run.console().shown);
            line = run.console().input;
        },
    });
    console::clear_console_commands();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(line, "sp");
    // Both Tab characters and the "sp" typed while the console was open are kept from the program.
    EXPECT_EQ(run.chars_received(), "") << "the toggle character is kept from the program";
}

// A pad button as the toggle: its press toggles (read from the pad's input state),
// and the character whose code is the button code's low byte ('4' for 820) goes on
// to the program.
TEST(ConsoleInput, APadButtonAsToggleKeyTogglesAndLeavesItsDigitToTheProgram) {
    ConsoleRun run("console_toggle_key=\"GAMEPAD_0_BUTTON_START\"");
    constexpr int32_t kStart = 820;
    std::vector<bool> shown;
    run.steps({
        [&] { run.type("4"); },
        [&] {
            shown.push_back(run.console().shown);
            run.harness.mv()->SetInputState(kStart, 3);  // as the pad back end writes a press
        },
        [&] {
            shown.push_back(run.console().shown);
            run.harness.mv()->SetInputState(kStart, 2);  // held: no second toggle
        },
        [&] {
            shown.push_back(run.console().shown);
            run.harness.mv()->SetInputState(kStart, 0);
        },
        [&] { run.harness.mv()->SetInputState(kStart, 3); },
        [&] { shown.push_back(run.console().shown); },
    });
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(run.chars_received(), "4");
}

TEST(ConsoleInput, ControlVPastesOncePerHoldOfControlAndControlCCopiesTheLog) {
    ConsoleRun run;
    std::string line;
    std::string copied;
    run.steps({
        [&] {
            run.harness.host.set_clipboard_text("ab\ncd");
            run.type(kToggle);
            run.key_down(MV_KEY_CONTROL);
            // Holding Control, two V presses paste once ("abcd"); a second hold pastes again,
            // making "abcdabcd".
            run.key('V');
            run.key('V');
            run.key_up(MV_KEY_CONTROL);
            run.key_down(MV_KEY_CONTROL);
            run.key('V');
            run.key_up(MV_KEY_CONTROL);
            run.key('V');  // without control: nothing
        },
        [&] {
            line = run.console().input;
            // Logged just before the copy, so the copied log must hold it as a line of its own.
            run.harness.mv()->Print("copy me");
            run.key_down(MV_KEY_CONTROL);
            run.key('C');
            run.key_up(MV_KEY_CONTROL);
        },
        [&] { copied = run.harness.host.clipboard_text(); },
    });
    EXPECT_EQ(line, "abcdabcd") << "the line break is not typed";
    EXPECT_NE(copied.find("Logging started on"), std::string::npos);
    EXPECT_NE(copied.find("\ncopy me\n"), std::string::npos) << copied;
}

TEST(ConsoleInput, TheOpenConsoleKeepsInputButWindowEventsReachTheProgram) {
    ConsoleRun run;
    run.steps({
        [&] {
            // Drops the events from earlier steps so that only those caused here are checked.
            run.events.clear();
            run.type(kToggle);
            run.key(MV_KEY_A);
            run.harness.host.push_message(host::make_message(host::MessageKind::MouseMove, 5, 6));
            run.harness.host.push_message(
                host::make_message(host::MessageKind::ButtonDown, 5, 6, 0));
            run.harness.host.push_message(host::make_message(host::MessageKind::ButtonUp, 5, 6, 0));
            run.wheel(120);
            run.harness.host.push_message(host::make_message(host::MessageKind::Activate, 0));
            run.harness.host.push_message(host::make_message(host::MessageKind::Activate, 1));
        },
        [&] {},
    });
    std::vector<int32_t> types;
    for (const CoreEvent& event : run.events) types.push_back(event.type);
    // Key, mouse, button and wheel input is kept from the program; only the two activation
    // messages arrive.
    EXPECT_EQ(types, (std::vector<int32_t>{MV_EVENT_ACTIVATION, MV_EVENT_ACTIVATION}));
}

}  // namespace
}  // namespace mirvo::test
