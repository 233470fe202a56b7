// Pointer input: the read mark of the input states, the system mouse's events on
// their way to the program, and raw multi-mouse input driven by injected records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <algorithm>
#include <functional>

#include "core_harness.h"
#include "platform/input_state.h"
#include "platform/main_window.h"
#include "platform/raw_input.h"

namespace mirvo::test {
namespace {

using host::make_message;
using host::MessageKind;

// Codes below 800 read 3 on the first read after a press is written and 2 on every read after
// that, while writing 3 again makes the press new again. Codes from 800 upward, such as gamepad
// buttons and the value at 1610, read back exactly what was written, however often they are read.
TEST(InputStates, PressesReadNewOnceBelow800AndGamepadCodesKeepTheirState) {
    // The tables are reached through free functions rather than through a running core, so they
    // are cleared first and the first read of 'W' sees only what the steps write.
    platform::reset_input_tables();
    struct Step {
        int32_t code;
        int32_t write;  // -1: only read
        // The value GetInputState must return right after this step.
        int32_t read;
    };
    const Step steps[] = {
        {'W', 3, 3},  {'W', -1, 2},  {'W', -1, 2},  // held: new once, then held
        {'W', 0, 0},                                // released
        {'W', 3, 3},  {'W', 3, 3},   {'W', -1, 2},  // each repeat is new again
        {799, 3, 3},  {799, -1, 2},                 // the last code with the read mark
        {800, 3, 3},  {800, -1, 3},  {800, -1, 3},  // a gamepad button
        {1610, 5, 5}, {1610, -1, 5},
    };
    for (const Step& step : steps) {
        // A step with a negative write only reads, which is how the fall from 3 to 2 on the second
        // read of a held code is checked.
        if (step.write >= 0) platform::SetInputState(step.code, step.write);
        EXPECT_EQ(platform::GetInputState(step.code), step.read) << "code " << step.code;
    }
}

// Runs the core and hands each frame's render to `body` until it returns false,
// recording the pointer events the program receives.
struct InputRun {
    // With frames at -1 the run is ended from inside the render, when body returns false and Quit
    // is called; messages pushed during one frame are seen by the program before the next frame
    // renders.
    void run(const std::function<bool(int frame)>& body) {
        harness.frames = -1;
        // Only the four pointer event types are kept, so key, activation and start-up events never
        // reach the recorded list.
        harness.on_event = [&](const CoreEvent& event) -> int32_t {
            if (event.type == MV_EVENT_POINTER_MOVE || event.type == MV_EVENT_WHEEL ||
                event.type == MV_EVENT_BUTTON_UP || event.type == MV_EVENT_BUTTON_DOWN)
                events.push_back(event);
            return 0;
        };
        harness.on_render = [&](float) {
            // The frame number handed to body is the count of frames already rendered, so the
            // first call gets 0.
            if (!body(harness.frames_rendered)) harness.mv()->Quit();
        };
        ASSERT_EQ(harness.run(), 0);
    }
    // Both readers go through the program-facing interface, the same path a program would use,
    // rather than through the platform functions directly.
    int32_t state(int32_t code) const { return harness.mv()->GetInputState(code); }
    float value(int32_t code) const { return harness.mv()->GetInputValue(code); }

    CoreHarness harness;
    std::vector<CoreEvent> events;
};

// A move to 100,50 and a press of button 1 at 110,60 are handled together; the release at 120,70
// follows a frame later, so the reads in frame 1 see the press and the reads in frame 2 see the
// release.
TEST(SystemPointer, EventsCarryThePreviousPositionAndPressesMark510) {
    InputRun run;
    std::vector<int32_t> after_right_press, after_right_release;
    run.run([&](int frame) {
        switch (frame) {
            case 0:
                run.harness.host.push_message(make_message(MessageKind::MouseMove, 100, 50));
                run.harness.host.push_message(make_message(MessageKind::ButtonDown, 110, 60, 1));
                return true;
            case 1:
                // Taken after one frame: 510 has already been read as new once and reads 2, 511 is
                // read for the first time and reads 3, and 504 and 505 hold the press position.
                after_right_press = {run.state(510), run.state(511), run.state(504),
                                     run.state(505)};
                run.harness.host.push_message(make_message(MessageKind::ButtonUp, 120, 70, 1));
                return true;
            default:
                after_right_release = {run.state(510), run.state(511)};
                return false;
        }
    });
    EXPECT_EQ(after_right_press, (std::vector<int32_t>{2, 3, 110, 60}))
        << "510 held but not new, 511 new";
    // After the release both 510 and 511 read 0.
    EXPECT_EQ(after_right_release, (std::vector<int32_t>{0, 0}));
    ASSERT_EQ(run.events.size(), 3u);
    // Each event's previous position is the position of the event before it; the first event, with
    // nothing before it, starts from 0,0.
    const int32_t previous[3][2] = {{0, 0}, {100, 50}, {110, 60}};
    for (size_t i = 0; i < 3; ++i) {
        // The system mouse's events carry 0 as their pointer number; raw mice use 1 and 2.
        EXPECT_EQ(run.events[i].arg.i, 0) << i;
        EXPECT_EQ(run.events[i].prev_x, previous[i][0]) << i;
        EXPECT_EQ(run.events[i].prev_y, previous[i][1]) << i;
    }
    // The third event is the release, which reports button 1 as code 511.
    EXPECT_EQ(run.events[2].button, 511);
    // The float values 524 and 525, and 504, hold the last position the system pointer reported.
    EXPECT_EQ(run.value(524), 120.0f);
    EXPECT_EQ(run.value(525), 70.0f);
    EXPECT_EQ(run.value(504), 120.0f);
}

// The previous position a move event reports comes from the values the program left in 524 and
// 525, so out-of-range writes there must come out as whole numbers: NaN becomes 0, values past
// either end are held at INT32_MAX or INT32_MIN, and -7.9 is cut toward zero to -7.
TEST(SystemPointer, PositionsTheProgramWroteOutOfRangeBecomeWholeNumbersInRange) {
    struct Case {
        float written;
        int32_t previous;
    };
    const Case cases[] = {
        {std::nanf(""), 0},
        {1e30f, INT32_MAX},
        {-1e30f, INT32_MIN},
        {-7.9f, -7},
    };
    for (const Case& c : cases) {
        // Each case needs its own run, so the previous position is only what this case wrote.
        InputRun run;
        run.run([&](int frame) {
            if (frame == 0) {
                run.harness.mv()->SetInputValue(524, c.written);
                run.harness.mv()->SetInputValue(525, c.written);
                run.harness.host.push_message(make_message(MessageKind::MouseMove, 10, 20));
            }
            // Returning true for frame 0 alone lets exactly one more frame render, in which the
            // pushed move is handled.
            return frame < 1;
        });
        ASSERT_EQ(run.events.size(), 1u) << c.written;
        EXPECT_EQ(run.events[0].prev_x, c.previous) << c.written;
        EXPECT_EQ(run.events[0].prev_y, c.previous) << c.written;
    }
}

// A game drawn at 320x240 and shown in a 640x480 window: pointer positions halve.
const char* const kAutoscaleProgXml = R"(<?xml version="1.0"?>
<prog>
<array id="PARAMETERS">
  <node id="APPLICATION" features="AUTOSCALE" reference_resolution="320x240"/>
  <node id="DEVELOPER" developer_mode="0" logging="1" console="1" logging_verbose_level="INFO"/>
</array>
<array id="VARIANTS">
  <node id="LINUX/LARGE" resolutions="640x480"/>
  <node id="WINDOWS" resolutions="640x480"/>
</array>
</prog>
)";

// With autoscaling, a move to 100,50 in the 640x480 window reaches the 320x240 program as 50,25,
// and a wheel message that carries 0,0 must still report the position of the move before it.
TEST(SystemPointer, WheelAfterAMoveReportsTheSamePositionWithAutoscaling) {
    InputRun run;
    run.harness.prog_xml = kAutoscaleProgXml;
    bool scaled = false;
    run.run([&](int frame) {
        if (frame == 0) {
            // Recorded during the run but asserted only after the event checks, so those checks
            // still report when autoscaling failed to set the reference size.
            scaled = run.harness.program()->width == 320;
            run.harness.host.push_message(make_message(MessageKind::MouseMove, 100, 50));
            // A wheel turn of 120 whose message position is 0,0.
            run.harness.host.push_message(make_message(MessageKind::Wheel, 0, 0, 120));
        }
        return frame < 1;
    });
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[1].type, MV_EVENT_WHEEL);
    EXPECT_EQ(run.events[1].x.i, run.events[0].x.i);
    EXPECT_EQ(run.events[1].y.i, run.events[0].y.i);
    EXPECT_EQ(run.events[1].prev_x, run.events[0].x.i);
    ASSERT_TRUE(scaled) << "autoscaling did not set the program to its reference size";
    EXPECT_EQ(run.events[0].x.i, 50);
    EXPECT_EQ(run.events[0].y.i, 25);
}

// Each device is named after its handle, so a test's devices can be told apart in logs.
host::RawDevice device(host::RawDeviceHandle handle, host::RawDeviceType type) {
    return {handle, type, "device " + std::to_string(handle)};
}
constexpr auto kMouse = host::RawDeviceType::Mouse;
constexpr auto kKeyboard = host::RawDeviceType::Keyboard;
constexpr auto kOther = host::RawDeviceType::Other;

// A run with multi-mouse input: devices 11 and 13 are raw mice 1 and 2.
struct RawRun : InputRun {
    // The devices are listed as mouse 11, keyboard 12, mouse 13; mice are numbered in list order,
    // so 11 is raw mouse 1 and 13 is raw mouse 2. Setting multitouch in configure is what asks for
    // multi-mouse input, and without it the offered devices are never opened.
    explicit RawRun(int32_t speed = 10) {
        script.devices = std::vector<host::RawDevice>{device(11, kMouse), device(12, kKeyboard),
                                                      device(13, kMouse)};
        script.mouse_speed = speed;
        harness.host.offer_raw_input(script);
        harness.configure = [](ProgramInterface& record) { record.multitouch = 1; };
    }
    // The record carries the device handle, the movement counts on each axis and a bit set of
    // button changes.
    void inject(host::RawDeviceHandle handle, int32_t dx, int32_t dy, uint32_t buttons = 0) {
        harness.host.inject_raw_input({handle, dx, dy, buttons});
    }
    // Kept on the run so a test can change the device list and offer it again before a refresh.
    host::ScriptedHost::RawInputScript script;
};

// The first row entry of raw mouse n.
constexpr int32_t row(int32_t n) {
    // Mouse 1's row starts at 540 and mouse 2's at 560. A button's entry is its system code less
    // 500 past the start, so 510 maps to 10 and 514 to 14.
    return 520 + 20 * n;
}

// Of twelve listed devices only mice with a non-zero handle among the first ten are counted, so
// the three mice at entries 1, 4 and 9 count, and the handle-0 mouse at entry 6 and the mouse at
// entry 10 do not.
TEST(RawInputSetup, OutcomesAndTheirMessages) {
    std::vector<host::RawDevice> twelve;
    for (int32_t i = 0; i < 12; ++i) twelve.push_back(device(20 + i, kOther));
    twelve[1].type = twelve[4].type = twelve[9].type = kMouse;
    twelve[6] = device(0, kMouse);  // a device without a handle is no mouse
    twelve[10].type = kMouse;       // beyond the first ten entries
    struct Case {
        const char* name;
        bool multitouch;
        std::optional<host::ScriptedHost::RawInputScript> script;
        bool ready;
        int32_t mice;
        const char* line;  // null: no raw input message at all
    };
    // Each script is the device list, a registration error code and a mouse speed; a non-zero code
    // refuses registration and is logged as eight hex digits, an unreadable list logs nothing and
    // leaves no mice.
    const Case cases[] = {
        {"three of the first ten", true, host::ScriptedHost::RawInputScript{twelve, 0, 10}, true, 3,
         "Raw Input Register device successful: 3 mice devices found."},
        {"no mouse at all", true,
         host::ScriptedHost::RawInputScript{std::vector<host::RawDevice>{}, 0, 10}, true, 0,
         "Raw Input Register device successful: 0 mice devices found."},
        {"registration refused", true, host::ScriptedHost::RawInputScript{twelve, 0x57, 10}, false,
         3, "RegisterRawInputDevices_f failed: 0x00000057"},
        {"device list unreadable", true, host::ScriptedHost::RawInputScript{std::nullopt, 0, 10},
         false, 0, nullptr},
        {"no raw input on this system", true, std::nullopt, false, 0, nullptr},
        {"not asked for", false, host::ScriptedHost::RawInputScript{twelve, 0, 10}, false, 0,
         nullptr},
    };
    for (const Case& c : cases) {
        InputRun run;
        // Without a script the host offers no raw input at all.
        if (c.script) run.harness.host.offer_raw_input(*c.script);
        const bool multitouch = c.multitouch;
        run.harness.configure = [multitouch](ProgramInterface& record) {
            record.multitouch = multitouch;
        };
        // Both results start at values that fail the checks, so a body that never ran cannot pass.
        bool ready = !c.ready;
        int32_t mice = -1;
        // Returning false at once reads the state left by start-up alone.
        run.run([&](int) {
            ready = runtime::core().raw_input_ready;
            mice = platform::raw_mouse_count();
            return false;
        });
        EXPECT_EQ(ready, c.ready) << c.name;
        EXPECT_EQ(mice, c.mice) << c.name;
        // Counts lines that begin with either prefix, so exactly one raw input line is allowed per
        // case.
        int32_t raw_lines = 0;
        for (const std::string& line : run.harness.log_texts())
            if (line.rfind("Raw Input", 0) == 0 || line.rfind("RegisterRawInputDevices_f", 0) == 0)
                ++raw_lines;
        EXPECT_EQ(raw_lines, c.line != nullptr ? 1 : 0) << c.name;
        if (c.line != nullptr) {
            EXPECT_TRUE(run.harness.logged(c.line)) << c.name;
        }
        // A failed list leaves raw input reset: nothing stays open.
        EXPECT_EQ(run.harness.host.raw_input_open(), c.line != nullptr) << c.name;
        // Raw input is opened once exactly when the program asked for it and the host offers it.
        EXPECT_EQ(run.harness.host.raw_input_opens(), c.multitouch && c.script ? 1 : 0) << c.name;
    }
}

// Each axis moves by speed · factor · counts · 0.1, with the factor worked out from that axis's
// own counts. The expected values fit a factor of 1 + (counts − 6)² · 0.005 above 6 counts and 1 −
// (counts − 6)² · 0.005 below it; at 30 counts that is 1 + 24² · 0.005 = 3.88.
TEST(RawMovement, FollowsTheMouseSpeedAndTheAccelerationCurve) {
    struct Case {
        int32_t speed, dx, dy;
        float x, y;
    };
    const Case cases[] = {
        {10, 10, 1, 10.8f, 0.875f},   // 10 · 1.08 · 10 · 0.1 and 10 · 0.875 · 1 · 0.1
        {10, 6, 0, 6.0f, 0.0f},       // no change at 6 counts
        {20, 6, 2, 12.0f, 3.68f},     // 20 · 0.92 · 2 · 0.1
        {1, 30, 3, 11.64f, 0.2865f},  // 1 · 3.88 · 30 · 0.1 and 1 · 0.955 · 3 · 0.1
    };
    for (const Case& c : cases) {
        // Handle 13 is raw mouse 2, so the results are read from row(2).
        RawRun run(c.speed);
        std::vector<int32_t> states;
        float x = -1, y = -1, last_dx = 0;
        run.run([&](int frame) {
            if (frame == 0) run.inject(13, c.dx, c.dy);
            if (frame < 1) return true;
            const int32_t b = row(2);
            // Entries 4 and 5 hold the position as floats, and entry 0 holds the last horizontal
            // count.
            x = run.value(b + 4);
            y = run.value(b + 5);
            last_dx = run.value(b);
            // The integer reads return the raw counts and the positions cut toward zero, for
            // example 10.8 as 10; entry 18 reads 3 after a move.
            states = {run.state(b), run.state(b + 1), run.state(b + 4), run.state(b + 5),
                      run.state(b + 18)};
            return false;
        });
        std::string name = "speed " + std::to_string(c.speed) + " by " + std::to_string(c.dx) +
                           "," + std::to_string(c.dy);
        EXPECT_NEAR(x, c.x, 1e-4) << name;
        EXPECT_NEAR(y, c.y, 1e-4) << name;
        EXPECT_EQ(last_dx, static_cast<float>(c.dx)) << name;
        EXPECT_EQ(states, (std::vector<int32_t>{c.dx, c.dy, static_cast<int32_t>(c.x),
                                                static_cast<int32_t>(c.y), 3}))
            << name;
        ASSERT_EQ(run.events.size(), 1u) << name;
        // The single move event names the mouse by its number and reports the position cut toward
        // zero.
        EXPECT_EQ(run.events[0].arg.i, 2) << name;
        EXPECT_EQ(run.events[0].x.i, static_cast<int32_t>(c.x)) << name;
    }
}

// Each raw mouse keeps its own position, held inside the program's 640x480 area. Records from the
// keyboard's handle and from a handle that was never listed produce neither movement nor events.
TEST(RawMovement, TwoMiceMoveTwoPointersEachKeptOnTheProgram) {
    RawRun run;
    std::vector<float> positions;
    run.run([&](int frame) {
        if (frame == 0) {
            run.inject(11, 5000, 5000);  // far past the right and bottom edges
            run.inject(13, -50, 30);     // past the left edge
            run.inject(12, 10, 10);      // a keyboard: not a raw mouse
            run.inject(99, 10, 10);      // a device that was not listed
            return true;
        }
        positions = {run.value(row(1) + 4), run.value(row(1) + 5), run.value(row(2) + 4),
                     run.value(row(2) + 5)};
        return false;
    });
    // 30 counts: 10 · (1 + 24² · 0.005) · 30 · 0.1 = 116.4.
    EXPECT_EQ(positions[0], 640.0f);
    EXPECT_EQ(positions[1], 480.0f);
    EXPECT_EQ(positions[2], 0.0f);
    EXPECT_NEAR(positions[3], 116.4f, 1e-3);
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].type, MV_EVENT_POINTER_MOVE);
    EXPECT_EQ(run.events[0].arg.i, 1);
    EXPECT_EQ(run.events[0].x.i, 640);
    EXPECT_EQ(run.events[0].y.i, 480);
    EXPECT_EQ(run.events[1].arg.i, 2);
    EXPECT_EQ(run.events[1].x.i, 0);
    // 116.4 is cut toward zero to 116 in the event.
    EXPECT_EQ(run.events[1].y.i, 116);
    EXPECT_EQ(run.events[1].prev_x, 0) << "raw events carry no previous position";
    // Raw movement leaves the system pointer's entries alone.
    EXPECT_EQ(run.state(504), 0) << "the system pointer stays where it was";
}

// NaN written into mouse 1's position is replaced by 0,0 when the next record arrives, even a
// record that does not move.
TEST(RawMovement, APositionTheProgramSpoiltStartsAgainFromTheEdge) {
    RawRun run;
    std::vector<float> position;
    run.run([&](int frame) {
        if (frame == 0) {
            run.harness.mv()->SetInputValue(row(1) + 4, std::nanf(""));
            run.harness.mv()->SetInputValue(row(1) + 5, std::nanf(""));
            run.inject(11, 0, 0);
            return true;
        }
        position = {run.value(row(1) + 4), run.value(row(1) + 5)};
        return false;
    });
    EXPECT_EQ(position, (std::vector<float>{0.0f, 0.0f}));
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].x.i, 0);
    EXPECT_EQ(run.events[0].y.i, 0);
}

// Button bits in a record are turned into row entries 10 to 14: left 510, right 511, button 4 513
// and button 5 514. The system mouse's 510 never changes.
TEST(RawButtons, PressesThenReleasesInTheMouseRowWithEvents) {
    RawRun run;
    std::vector<int32_t> held, released;
    run.run([&](int frame) {
        switch (frame) {
            case 0:
                // Two records in one frame: the first only moves, the second only presses, yet
                // both produce a move event first.
                run.inject(13, 10, 0);
                run.inject(13, 0, 0,
                           host::kRawRightDown | host::kRawLeftDown | host::kRawButton5Down);
                return true;
            case 1:
                for (int32_t k = 10; k <= 14; ++k) held.push_back(run.state(row(2) + k));
                held.push_back(run.state(510));
                // The third record releases left and right and presses button 4 in one set of
                // bits.
                run.inject(13, 0, 0, host::kRawLeftUp | host::kRawRightUp | host::kRawButton4Down);
                return true;
            default:
                for (int32_t k = 10; k <= 14; ++k) released.push_back(run.state(row(2) + k));
                return false;
        }
    });
    // Held buttons read 3 because the reads happen in the frame after the presses.
    EXPECT_EQ(held, (std::vector<int32_t>{3, 3, 0, 0, 3, 0}))
        << "the system mouse's 510 is not touched";
    // Button 4 was pressed in frame 1 and reads 3; button 5 is still held and reads 2 because it
    // was read in frame 1.
    EXPECT_EQ(released, (std::vector<int32_t>{0, 0, 0, 3, 2}))
        << "the fifth was read as new before";
    struct Expected {
        int32_t type, button;
    };
    // Every record moves first; presses come before releases, each in button order.
    const Expected expected[] = {
        {MV_EVENT_POINTER_MOVE, 0},  {MV_EVENT_POINTER_MOVE, 0},  {MV_EVENT_BUTTON_DOWN, 510},
        {MV_EVENT_BUTTON_DOWN, 511}, {MV_EVENT_BUTTON_DOWN, 514}, {MV_EVENT_POINTER_MOVE, 0},
        {MV_EVENT_BUTTON_DOWN, 513}, {MV_EVENT_BUTTON_UP, 510},   {MV_EVENT_BUTTON_UP, 511},
    };
    ASSERT_EQ(run.events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(run.events[i].type, expected[i].type) << i;
        EXPECT_EQ(run.events[i].button, expected[i].button) << i;
        EXPECT_EQ(run.events[i].arg.i, 2) << i;
        // Every event carries the one position reached by the first record's 10 counts.
        EXPECT_EQ(run.events[i].x.i, 10) << i;  // 10 counts at speed 10
    }
    // Codes outside 510 to 514, such as 509 and 518, leave the row unchanged.
    for (int32_t code : {509, 518}) {
        platform::RawMouseButton(1, code, true);
        EXPECT_EQ(run.state(row(1) + code - 500), 0) << code;
    }
}

// A refresh lists the devices again, so after device 13 is dropped only one mouse remains and its
// records are ignored. After ResetRawInput no record reaches a mouse, whether handed in directly
// or injected through the host.
TEST(RawInputRefresh, ListsTheMiceAgainAndResetStopsTheRecords) {
    RawRun run;
    std::vector<int32_t> mice_after_refresh;
    size_t events_before_reset = 0;
    run.run([&](int frame) {
        switch (frame) {
            case 0:
                // Device 13 is unplugged: the mouse that was 2 is gone after a refresh.
                run.script.devices = std::vector<host::RawDevice>{device(11, kMouse)};
                run.harness.host.offer_raw_input(run.script);
                // The extension command answers nothing and registers the mice again.
                mice_after_refresh.push_back(
                    run.harness.mv()->ExtensionCommand("RawInput", "Refresh") == nullptr
                        ? platform::raw_mouse_count()
                        : -1);
                // Handle 13 is no longer listed, so only the record from 11 gives an event.
                run.inject(13, 5, 5);
                run.inject(11, 5, 5);
                return true;
            case 1:
                events_before_reset = run.events.size();
                platform::ResetRawInput();
                // A record the system had already queued is not handled any more.
                platform::HandleRawInput({11, 5, 5, 0});
                run.inject(11, 5, 5);
                return true;
            default:
                return false;
        }
    });
    // Two opens in all: one at start-up and one for the refresh; the reset leaves none open.
    EXPECT_EQ(mice_after_refresh, (std::vector<int32_t>{1}));
    EXPECT_EQ(run.harness.host.raw_input_opens(), 2);
    EXPECT_FALSE(run.harness.host.raw_input_open());
    ASSERT_EQ(events_before_reset, 1u);
    EXPECT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].arg.i, 1);
    auto texts = run.harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Raw Input Register device successful: 2 mice devices found."),
              1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Raw Input Register device successful: 1 mice devices found."),
              1);
}

// configure is cleared, so the program never asks for multi-mouse input; the refresh still
// succeeds and registers the devices, but the injected record gives no event.
TEST(RawInputRefresh, RecordsReachTheMiceOnlyWhileMultiMouseInputIsReady) {
    // Refreshing registers the mice but does not make raw input ready: a program
    // that did not ask for multi-mouse input keeps its records ignored.
    RawRun run;
    run.harness.configure = nullptr;
    bool refreshed = false;
    run.run([&](int frame) {
        if (frame == 0) {
            refreshed = platform::refresh_raw_input();
            run.inject(11, 5, 5);
            return true;
        }
        return false;
    });
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(run.harness.host.raw_input_registered());
    EXPECT_TRUE(run.events.empty());
}

}  // namespace
}  // namespace mirvo::test
