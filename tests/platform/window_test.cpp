// The main window: its layout, creation and destruction, the window procedure's
// handling of host messages, activation, and the named cursors.
#include <gtest/gtest.h>

#include "core_harness.h"
#include "platform/input_state.h"
#include "platform/main_window.h"
#include "platform/window_layout.h"

namespace mirvo::test {
namespace {

using host::MessageKind;
using host::make_message;

// One expected layout: the requested client size, whether the window is windowed, the style flags
// and the top-left position.
struct LayoutCase {
    const char* name;
    int32_t width, height;
    bool windowed;
    bool maximise_box, borderless, fullscreen;
    int32_t x, y;
};

// With side frames of 4 and a title bar of 23, a 639x479 client is 647x510 outside. The maximise
// box appears once the width reaches 640 or the height reaches 480, a window at least as tall as
// the screen loses its border, and full screen sits at the screen's corner.
TEST(WindowLayout, StyleAndCentringFollowTheSizeAndTheScreen) {
    const host::ScreenSize screen{1280, 1024};
    const host::FrameMetrics frame{4, 4, 23};
    const LayoutCase cases[] = {
        {"639x479", 639, 479, true, false, false, false, (1280 - 647) / 2, (1024 - 510) / 2},
        {"640x479", 640, 479, true, true, false, false, (1280 - 648) / 2, (1024 - 510) / 2},
        {"639x480", 639, 480, true, true, false, false, (1280 - 647) / 2, (1024 - 511) / 2},
        {"as tall as the screen", 800, 1024, true, false, true, false, 240, 0},
        {"taller than the screen", 800, 1100, true, false, true, false, 240, -38 - 11},
        {"full screen", 800, 600, false, false, true, true, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        // layout_window works only from its arguments, so no window or host is needed.
        host::WindowSpec spec = platform::layout_window(c.width, c.height, c.windowed, screen, frame);
        EXPECT_EQ(spec.maximise_box, c.maximise_box) << c.name;
        EXPECT_EQ(spec.borderless, c.borderless) << c.name;
        EXPECT_EQ(spec.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(spec.x, c.x) << c.name;
        EXPECT_EQ(spec.y, c.y) << c.name;
        // The client width is always the one asked for, whatever the style.
        EXPECT_EQ(spec.client_width, c.width) << c.name;
    }
}

// The screen's origin is added to every position, both for the centred window and for full screen.
TEST(WindowLayout, ADisplayAwayFromTheOriginHoldsTheWindow) {
    // A second display right of a 1920-wide one, a little lower.
    const host::ScreenSize screen{1280, 1024, 1920, 56};
    const host::FrameMetrics frame{4, 4, 23};
    const LayoutCase cases[] = {
        {"centred on it", 640, 480, true, true, false, false, 1920 + (1280 - 648) / 2, 56 + (1024 - 511) / 2},
        {"full screen at its corner", 800, 600, false, false, true, true, 1920, 56},
    };
    for (const LayoutCase& c : cases) {
        host::WindowSpec spec = platform::layout_window(c.width, c.height, c.windowed, screen, frame);
        EXPECT_EQ(spec.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(spec.x, c.x) << c.name;
        EXPECT_EQ(spec.y, c.y) << c.name;
    }
}

// The window exists while on_init runs and is gone after shutdown, and exactly one window is
// created. Its title, class name and 640x480 client come from the applied parameters, and dropped
// files are accepted because developer mode is on.
TEST(MainWindow, CreatedForTheAppliedParametersAndDestroyedAtShutdown) {
    CoreHarness harness;
    harness.frames = 1;
    harness.boot.developer_mode = true;
    bool window_during_run = false;
    harness.on_init = [&] {
        window_during_run = harness.host.window().has_value();
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(window_during_run);
    EXPECT_FALSE(harness.host.window().has_value());
    auto windows = harness.host.created_windows();
    ASSERT_EQ(windows.size(), 1u);
    const host::WindowSpec& spec = windows[0];
    EXPECT_EQ(spec.title, "Test Game");
    EXPECT_EQ(spec.class_name, "mirvo.test") << "windows are grouped by the program's id";
    EXPECT_EQ(spec.client_width, 640);
    EXPECT_EQ(spec.client_height, 480);
    EXPECT_TRUE(spec.accept_dropped_files) << "developer mode accepts dropped files";
    EXPECT_TRUE(harness.logged("= Mirvo Created Window (640x480)."));
    EXPECT_TRUE(harness.logged("Mirvo Destroying Window."));
}

// When the host refuses the window, the run returns 1 before any frame is rendered, showing two
// message boxes in order, and exit is not called.
TEST(MainWindow, FailedCreationEndsWithCoreInitializationFailed) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.host.fail_window_creation(true);
    EXPECT_EQ(harness.run(), 1);
    EXPECT_EQ(harness.frames_rendered, 0);
    auto boxes = harness.host.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Unable to create window. Please try rebooting your system.");
    EXPECT_EQ(boxes[1].text, "Core initialization failed.");
    EXPECT_EQ(boxes[1].title, "MIRVO");
    EXPECT_TRUE(harness.logged("! Mirvo FAILED to Create Window."));
    EXPECT_FALSE(harness.exit_called);
}

// Runs the core and hands each frame's render to `body` until it returns false,
// recording every event the program receives.
struct ProcedureRun {
    // Unlike InputRun, every event except the start-up parameter check is kept, and a close event
    // returns close_result, letting a test decide whether the window stays open.
    void run(const std::function<bool(int frame)>& body) {
        harness.frames = -1;
        harness.on_event = [&](const CoreEvent& event) -> int32_t {
            if (event.type == MV_EVENT_PARAMETER_CHECK) return 0;  // start-up, not the window
            events.push_back(event);
            return event.type == MV_EVENT_CLOSE ? close_result : 0;
        };
        harness.on_render = [&](float) {
            if (!body(harness.frames_rendered)) harness.mv()->Quit();
        };
        // Checked with EXPECT rather than ASSERT, so the events gathered are still checked after a
        // failed run.
        EXPECT_EQ(harness.run(), 0);
    }
    // The recorded event types in the order they arrived.
    std::vector<int32_t> types() const {
        std::vector<int32_t> result;
        for (const CoreEvent& event : events) result.push_back(event.type);
        return result;
    }
    CoreHarness harness;
    std::vector<CoreEvent> events;
    int32_t close_result = 0;
};

// Joins the test base with ProcedureRun, so each TEST_F body calls run, harness and events
// directly.
class WindowProcedure : public ::testing::Test, public ProcedureRun {};

// A key press reads 3 once and then 2; a repeated KeyDown makes it new again and reads 3, and
// KeyUp makes it 0. Each message sends its own event, including the repeat.
TEST_F(WindowProcedure, KeysWriteStatesThatReadNewOnceAndSendEvents) {
    std::vector<int32_t> reads;
    run([&](int frame) {
        MirvoInterface* mv = harness.mv();
        switch (frame) {
            case 0: harness.host.push_message(make_message(MessageKind::KeyDown, 'W')); return true;
            case 1:
                reads.push_back(mv->GetInputState('W'));
                reads.push_back(mv->GetInputState('W'));
                harness.host.push_message(make_message(MessageKind::KeyDown, 'W'));  // a repeat
                return true;
            case 2:
                reads.push_back(mv->GetInputState('W'));
                harness.host.push_message(make_message(MessageKind::KeyUp, 'W'));
                return true;
            default:
                reads.push_back(mv->GetInputState('W'));
                return false;
        }
    });
    EXPECT_EQ(reads, (std::vector<int32_t>{3, 2, 3, 0}));
    EXPECT_EQ(types(), (std::vector<int32_t>{MV_EVENT_KEY_DOWN, MV_EVENT_KEY_DOWN, MV_EVENT_KEY_UP}));
    EXPECT_EQ(events[0].arg.i, 'W');
}

// A key or button pressed and let go between two frames: the poll that follows
// still sees the press once; a key held across frames is unchanged.
TEST_F(WindowProcedure, TapsShorterThanAFrameReadThreeOnce) {
    // Escape and the left button are each pressed and released before the frame that reads them,
    // yet the first read still returns 3 and the second returns 0.
    std::vector<int32_t> reads;
    run([&](int frame) {
        MirvoInterface* mv = harness.mv();
        switch (frame) {
            case 0:
                harness.host.push_message(make_message(MessageKind::KeyDown, 27));
                harness.host.push_message(make_message(MessageKind::KeyUp, 27));
                harness.host.push_message(make_message(MessageKind::ButtonDown, 10, 10, 0));
                harness.host.push_message(make_message(MessageKind::ButtonUp, 10, 10, 0));
                return true;
            case 1:
                reads.push_back(mv->GetInputState(27));
                reads.push_back(mv->GetInputState(27));
                reads.push_back(mv->GetInputState(MV_MOUSE_BUTTON_LEFT));
                reads.push_back(mv->GetInputState(MV_MOUSE_BUTTON_LEFT));
                // Read, then let go: nothing more to report.
                harness.host.push_message(make_message(MessageKind::KeyDown, 'Q'));
                return true;
            case 2:
                reads.push_back(mv->GetInputState('Q'));
                harness.host.push_message(make_message(MessageKind::KeyUp, 'Q'));
                return true;
            default:
                reads.push_back(mv->GetInputState('Q'));
                return false;
        }
    });
    EXPECT_EQ(reads, (std::vector<int32_t>{3, 0, 3, 0, 3, 0}));
}

// Each message is handed straight to handle_window_message in a fresh run, checking the value
// returned to the host and the events sent. Alt alone sends nothing, alt+F4 and most mouse
// messages go on to default processing, and a right button release returns 1.
TEST(WindowProcedureResults, MessageResultsAndEvents) {
    struct Case {
        const char* name;
        host::Message message;
        int32_t result;
        std::vector<int32_t> event_types;
    };
    const Case cases[] = {
        {"character", make_message(MessageKind::Char, 0xE9), 0, {MV_EVENT_CHAR}},
        {"alt alone", make_message(MessageKind::SysKeyDown, 18), 0, {}},
        {"alt released", make_message(MessageKind::SysKeyUp, 18), 0, {}},
        {"alt+F4 goes on to the system", make_message(MessageKind::SysKeyDown, 0x73), platform::kDefaultProcessing, {}},
        {"left button down", make_message(MessageKind::ButtonDown, 5, 6, 0), platform::kDefaultProcessing,
         {MV_EVENT_BUTTON_DOWN}},
        {"right button up", make_message(MessageKind::ButtonUp, 5, 6, 1), 1, {MV_EVENT_BUTTON_UP}},
        {"middle button up", make_message(MessageKind::ButtonUp, 5, 6, 2), platform::kDefaultProcessing,
         {MV_EVENT_BUTTON_UP}},
        {"move", make_message(MessageKind::MouseMove, 100, 200), platform::kDefaultProcessing,
         {MV_EVENT_POINTER_MOVE}},
    };
    for (const Case& c : cases) {
        ProcedureRun one;
        // 99 is none of the expected results, so a call that never happened fails.
        int32_t result = 99;
        one.run([&](int) {
            result = platform::handle_window_message(c.message);
            return false;
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(one.types(), c.event_types) << c.name;
    }
}

// The button message sets the pointer position that the following wheel event reports. Wheel turns
// add up in 507: 120 − 360 = −240.
TEST_F(WindowProcedure, ButtonsCarryTheirCodeAndPositionAndTheWheelAddsUp) {
    std::vector<int32_t> states;
    run([&](int frame) {
        switch (frame) {
            case 0:
                harness.host.push_message(make_message(MessageKind::ButtonDown, 30, 40, 1));
                harness.host.push_message(make_message(MessageKind::Wheel, 0, 0, 120));
                harness.host.push_message(make_message(MessageKind::Wheel, 0, 0, -360));
                return true;
            default:
                states.push_back(harness.mv()->GetInputState(511));
                states.push_back(harness.mv()->GetInputState(507));
                return false;
        }
    });
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].button, 511);
    EXPECT_EQ(events[0].x.i, 30);
    EXPECT_EQ(events[0].y.i, 40);
    EXPECT_EQ(events[1].type, MV_EVENT_WHEEL);
    EXPECT_EQ(events[1].wheel, 120);
    EXPECT_EQ(events[1].x.i, 30) << "the wheel reports the last pointer position";
    EXPECT_EQ(states, (std::vector<int32_t>{3, -240}));
}

// Losing activation clears held keys, so 'A' reads 0, and tells the program with argument 1. A
// repeated loss sends nothing, an activation message whose second argument is 1 changes nothing,
// and the next one sends a gain with argument 0.
TEST_F(WindowProcedure, LosingActivationReleasesKeysAndTellsTheProgram) {
    int32_t held_after = -1;
    run([&](int frame) {
        switch (frame) {
            case 0:
                harness.host.push_message(make_message(MessageKind::KeyDown, 'A'));
                harness.host.push_message(make_message(MessageKind::Activate, 0, 0));
                harness.host.push_message(make_message(MessageKind::Activate, 0, 0));  // no change
                return true;
            case 1:
                held_after = harness.mv()->GetInputState('A');
                harness.host.push_message(make_message(MessageKind::Activate, 1, 1));  // minimised
                harness.host.push_message(make_message(MessageKind::Activate, 1, 0));
                return true;
            default:
                return false;
        }
    });
    EXPECT_EQ(held_after, 0);
    EXPECT_EQ(types(), (std::vector<int32_t>{MV_EVENT_KEY_DOWN, MV_EVENT_ACTIVATION, MV_EVENT_ACTIVATION}));
    EXPECT_EQ(events[1].arg.i, 1) << "1: lost";
    EXPECT_EQ(events[2].arg.i, 0) << "0: gained (the minimised message changed nothing)";
}

// The first close is kept open by the program's answer; the second, answered with 0, ends the loop
// once its frame is done, so three frames render although body would go on to ten.
TEST_F(WindowProcedure, CloseKeptOpenByTheProgramThenClosedOnce) {
    close_result = MV_CLOSE_KEEP_OPEN;
    run([&](int frame) {
        if (frame == 0) harness.host.push_message(make_message(MessageKind::Close));
        if (frame == 1) {
            close_result = 0;
            harness.host.push_message(make_message(MessageKind::Close));
        }
        return frame < 10;
    });
    EXPECT_EQ(types(), (std::vector<int32_t>{MV_EVENT_CLOSE, MV_EVENT_CLOSE}));
    EXPECT_EQ(harness.frames_rendered, 3) << "the second close ended the loop after its frame";
}

// Alt+Return (key 13) and a maximise message each ask for reinitialisation, so the request line is
// logged twice.
TEST_F(WindowProcedure, AltReturnAndMaximiseAskForAnotherWindowMode) {
    run([&](int frame) {
        if (frame == 0) {
            harness.host.push_message(make_message(MessageKind::SysKeyDown, 13));
            harness.host.push_message(make_message(MessageKind::Maximize, 1280, 1000));
        }
        return frame < 1;
    });
    EXPECT_TRUE(harness.logged("Window maximized: size 1280x1000.."));
    auto texts = harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Attempting to reinitialize with parameters: 640x480 windowed=0"),
              2);
}

TEST_F(WindowProcedure, DroppedFileReachesTheProgramWithForwardSlashes) {
    run([&](int frame) {
        if (frame == 0) harness.host.push_message(make_message(MessageKind::DropFile, 0, 0, 0, "C:\\art\\hero.png"));
        return frame < 1;
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MV_EVENT_FILE_DROPPED);
    EXPECT_STREQ(static_cast<const char*>(events[0].arg.p), "FILE_DRAGGED");
    EXPECT_STREQ(static_cast<const char*>(events[0].x.p), "C:/art/hero.png");
    EXPECT_STREQ(static_cast<const char*>(events[0].y.p), "");
    EXPECT_TRUE(harness.logged("Dropped file 'C:\\art\\hero.png'"));
}

// Writes to codes outside the tables, such as -1 and 2048, are dropped and read back 0. Gamepad
// code 800 keeps its 3 over repeated reads, and ClearInputStates zeroes keys and buttons alike.
TEST(InputTables, CodesOutsideTheTablesAndGamepadCodes) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<int32_t> reads;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        mv->SetInputState(-1, 3);
        mv->SetInputState(2048, 3);
        reads.push_back(mv->GetInputState(-1));
        reads.push_back(mv->GetInputState(2048));
        mv->SetInputState(800, 3);  // a gamepad button keeps its state
        reads.push_back(mv->GetInputState(800));
        reads.push_back(mv->GetInputState(800));
        mv->SetInputValue(1610, 0.5f);
        // 0.5 is scaled by 10 and cut to an integer, so it compares as 5.
        reads.push_back(static_cast<int32_t>(mv->GetInputValue(1610) * 10));
        mv->SetInputState(13, 3);
        mv->SetInputState(512, 3);
        platform::ClearInputStates();
        reads.push_back(mv->GetInputState(13));
        reads.push_back(mv->GetInputState(512));
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(reads, (std::vector<int32_t>{0, 0, 3, 3, 5, 0, 0}));
}

// Names are looked up case-sensitively; an unknown name, including "arrow" in lower case, falls
// back to the arrow, while "NULL" or a null name hides the cursor.
TEST(Cursors, NamedCursorsFallBackToTheArrowAndNullHides) {
    CoreHarness harness;
    harness.frames = 1;
    std::vector<host::CursorHandle> shown;
    // Starts non-null, so only a call that really returned null passes.
    void* before_load = reinterpret_cast<void*>(1);
    harness.on_init = [&] {
        // Before the table is loaded no name is found, and there is no arrow to fall back to.
        before_load = harness.mv()->SetMouseCursor("IBEAM");
        return true;
    };
    harness.on_render = [&](float) {
        MirvoInterface* mv = harness.mv();
        for (const char* name : {"IBEAM", "arrow", "HELP", "NULL", "FINGER_POINT"}) {
            mv->SetMouseCursor(name);
            shown.push_back(harness.host.shown_cursor());
        }
        mv->SetMouseCursor(nullptr);
        shown.push_back(harness.host.shown_cursor());
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(before_load, nullptr);
    ASSERT_EQ(shown.size(), 6u);
    using Shape = host::CursorShape;
    EXPECT_EQ(host::ScriptedHost::shape_of(shown[0]), Shape::IBeam);
    EXPECT_EQ(host::ScriptedHost::shape_of(shown[1]), Shape::Arrow) << "names are case-sensitive";
    EXPECT_EQ(host::ScriptedHost::shape_of(shown[2]), Shape::Help);
    EXPECT_EQ(shown[3], nullptr);
    EXPECT_EQ(host::ScriptedHost::shape_of(shown[4]), Shape::FingerPoint);
    EXPECT_EQ(shown[5], nullptr);
}

// With hide_cursor set, even the arrow is shown as no cursor.
TEST(Cursors, HideCursorFeatureAlwaysHides) {
    CoreHarness harness;
    harness.frames = 1;
    // Starts non-null, so the check fails unless the cursor really was hidden.
    host::CursorHandle shown = reinterpret_cast<void*>(1);
    harness.on_render = [&](float) {
        runtime::core().hide_cursor = true;
        harness.mv()->SetMouseCursor("ARROW");
        shown = harness.host.shown_cursor();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(shown, nullptr);
}

}  // namespace
}  // namespace mirvo::test
