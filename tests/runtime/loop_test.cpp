// The main loop on the virtual clock: pacing for several frame times, quitting
// from update, a failed init, window messages and the exit codes of the routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "core_harness.h"

namespace mirvo::test {
namespace {

// Only the kind is set; the other fields keep their defaults.
host::Message window_message(host::MessageKind kind) {
    host::Message message;
    message.kind = kind;
    return message;
}

// Each case gives a frame time and whether the host is expected to sleep between two frame starts.
struct PacingCase {
    int32_t frame_ms;
    bool sleeps_before_frames;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

// Each gap between render starts must lie within 1000 µs of the frame time. Frame times of 0, 1
// and 2 ms pace with no sleep between frames; 16 ms sleeps.
TEST_P(Pacing, FramesStartWithinAMillisecondOfTheirTarget) {
    const PacingCase c = GetParam();
    CoreHarness harness;
    harness.frames = 6;
    // The configure hook does nothing, so the record keeps the harness's defaults.
    harness.configure = [&](ProgramInterface&) {};
    std::vector<uint64_t> starts;
    std::vector<size_t> sleeps_at_start;
    harness.on_init = [&] {
        harness.program()->frame_ms = c.frame_ms;  // the core wrote 8 at binding
        return true;
    };
    harness.on_render = [&](float) {
        // The start time and the number of sleeps so far are recorded at the start of each render.
        // The next render tells whether any sleep came in between.
        starts.push_back(harness.host.time_us());
        sleeps_at_start.push_back(harness.host.sleeps().size());
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(starts.size(), 6u);
    for (size_t i = 1; i < starts.size(); ++i) {
        int64_t gap_us = static_cast<int64_t>(starts[i] - starts[i - 1]);
        EXPECT_GE(gap_us, c.frame_ms * 1000 - 1000) << "frame " << i;
        // max(frame_ms, 1) lets a 0 ms frame take up to 2000 µs, the same bound as a 1 ms frame.
        EXPECT_LE(gap_us, std::max<int64_t>(c.frame_ms, 1) * 1000 + 1000) << "frame " << i;
        bool slept = sleeps_at_start[i] != sleeps_at_start[i - 1];
        EXPECT_EQ(slept, c.sleeps_before_frames) << "frame " << i;
    }
    // Every sleep the host received was either 1 ms or 50 ms long.
    for (uint32_t ms : harness.host.sleeps()) EXPECT_TRUE(ms == 1 || ms == 50) << ms;
}

// The test names read frame_ms_0, frame_ms_1, frame_ms_2 and frame_ms_16.
INSTANTIATE_TEST_SUITE_P(FrameTimes, Pacing,
                         ::testing::Values(PacingCase{0, false}, PacingCase{1, false},
                                           PacingCase{2, false}, PacingCase{16, true}),
                         [](const auto& info) { return "frame_ms_" + std::to_string(info.param.frame_ms); });

TEST(MainLoop, ProgramMayChangeItsFrameTimeWhileRunning) {
    CoreHarness harness;
    harness.frames = 4;
    std::vector<uint64_t> starts;
    harness.on_render = [&](float) {
        starts.push_back(harness.host.time_us());
        // The render writes the new frame time. Only the last gap, between the third and fourth
        // starts, is checked against 33 ms.
        harness.program()->frame_ms = 33;
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_NEAR(static_cast<double>(starts[3] - starts[2]), 33000.0, 1000.0);
}

TEST(MainLoop, FrameTimesAboveASecondWaitOneSecond) {
    // 999 waits 999 ms, and every larger value waits 1000 ms. The program's own value is never
    // rewritten.
    for (int32_t frame_ms : {999, 1000, 1001, 500000, INT32_MAX}) {
        SCOPED_TRACE(frame_ms);
        CoreHarness harness;
        harness.frames = 3;
        std::vector<uint64_t> starts;
        harness.on_init = [&] {
            harness.program()->frame_ms = frame_ms;
            return true;
        };
        harness.on_render = [&](float) { starts.push_back(harness.host.time_us()); };
        ASSERT_EQ(harness.run(), 0);
        ASSERT_EQ(starts.size(), 3u);
        // The minimum is taken before multiplying by 1000, so INT32_MAX does not overflow. For
        // example, 500000 gives 1000 × 1000 = 1,000,000 µs, and 999 gives 999,000 µs.
        const double expected_us = std::min(frame_ms, 1000) * 1000.0;
        EXPECT_NEAR(static_cast<double>(starts[2] - starts[1]), expected_us, 1000.0);
        EXPECT_EQ(harness.program()->frame_ms, frame_ms) << "the program's own value is kept";
    }
}

// A close request, or a quit from another thread, arriving while the loop waits
// for the frame time ends the wait: the next frame, and shutdown, follow at once.
TEST(MainLoop, ACloseRequestOrAQuitEndsTheWaitForTheFrame) {
    for (bool close_message : {true, false}) {
        SCOPED_TRACE(close_message ? "close message" : "quit");
        CoreHarness harness;
        // A value of -1 sets no frame limit. Here only the close message or the quit ends the run.
        harness.frames = -1;
        std::vector<uint64_t> starts;
        harness.on_init = [&] {
            harness.program()->frame_ms = 1000;
            return true;
        };
        harness.on_render = [&](float) { starts.push_back(harness.host.time_us()); };
        size_t sleeps_in_frame = 0;
        harness.host.on_sleep([&](uint32_t) {
            // The hook acts once: on the hundredth sleep after the first render, well inside the
            // 1000 ms wait.
            if (starts.size() != 1 || ++sleeps_in_frame != 100) return;
            if (close_message)
                harness.host.push_message(window_message(host::MessageKind::Close));
            else
                harness.mv()->Quit();
        });
        ASSERT_EQ(harness.run(), 0);
        ASSERT_GE(starts.size(), 2u);
        EXPECT_LE(starts.size(), 3u);
        // Under 200,000 µs between the first and last starts shows the wait was cut short instead
        // of running a full second.
        EXPECT_LT(starts.back() - starts[0], 200000u) << "not a whole second later";
        EXPECT_TRUE(harness.exit_called);
    }
}

TEST(MainLoop, QuitFromUpdateEndsAfterThatFrameAndExitIsCalled) {
    CoreHarness harness;
    harness.frames = -1;
    harness.on_update = [&](float) {
        // The counter already includes the current call, so Quit is raised during the second
        // update.
        if (harness.updates == 2) harness.mv()->Quit();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.updates, 2);
    // The frame whose update quit still renders before the loop ends.
    EXPECT_EQ(harness.frames_rendered, 2) << "the frame that quit still renders";
    EXPECT_TRUE(harness.exit_called);
}

// init returning false is a failed start: no frames, no exit, the shutdown
// sequence, and 1.
TEST(MainLoop, FailedInitEndsTheRunWithOneWithoutFramesOrExit) {
    CoreHarness harness;
    // Developer mode is on so that the failure shows a box as well as the log line.
    harness.boot.developer_mode = true;
    harness.frames = 3;
    harness.on_init = [] { return false; };
    ASSERT_EQ(harness.run(), 1);
    EXPECT_EQ(harness.frames_rendered, 0);
    EXPECT_EQ(harness.updates, 0);
    EXPECT_FALSE(harness.exit_called);
    EXPECT_TRUE(harness.logged("MIRVO Shutdown."));
    // The failure is written to the log file as an ERROR line.
    EXPECT_NE(harness.log_file_text().find("ERROR: the program's init returned false"), std::string::npos);
    ASSERT_FALSE(harness.host.boxes().empty());
    EXPECT_EQ(harness.host.boxes()[0].text, "Program initialization failed.");
}

TEST(MainLoop, UpdateGetsElapsedSecondsAndIsSkippedWhenNoTimePassed) {
    CoreHarness harness;
    harness.frames = 4;
    std::vector<float> seconds;
    harness.on_init = [&] {
        harness.program()->frame_ms = 20;
        return true;
    };
    harness.on_update = [&](float s) { seconds.push_back(s); };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(seconds.size(), 4u);
    // Only gaps after the first update are checked. Each gap is 20 ms, within 1.1 ms.
    for (size_t i = 1; i < seconds.size(); ++i) EXPECT_NEAR(seconds[i], 0.020f, 0.0011f);

    CoreHarness zero;
    zero.host.set_read_step_us(0);  // a clock that never moves: no time ever passes
    zero.frames = 3;
    zero.on_init = [&] {
        zero.program()->frame_ms = 0;
        return true;
    };
    ASSERT_EQ(zero.run(), 0);
    // On a clock that never moves, the renders still happen but update is skipped every time.
    EXPECT_EQ(zero.frames_rendered, 3);
    EXPECT_EQ(zero.updates, 0);
}

TEST(WindowMessages, QuitMessageOnlyEndsDrainingAndCloseRespectsTheProgram) {
    CoreHarness harness;
    harness.frames = -1;
    int closes = 0;
    std::vector<int> closes_seen_by_render;
    // The first close is answered with MV_CLOSE_KEEP_OPEN, so the run goes on. Every later close
    // returns 0, which lets the window close.
    harness.on_event = [&](const CoreEvent& event) -> int32_t {
        if (event.type != MV_EVENT_CLOSE) return 0;
        return ++closes == 1 ? MV_CLOSE_KEEP_OPEN : 0;
    };
    harness.on_render = [&](float) {
        closes_seen_by_render.push_back(closes);
        // The Quit message ends that frame's message draining, so the Close behind it waits for
        // the next drain.
        if (harness.frames_rendered == 0) {
            harness.host.push_message(window_message(host::MessageKind::Quit));
            harness.host.push_message(window_message(host::MessageKind::Close));  // waits for the next drain
        }
        // The third render pushes the second close, which the handler lets through.
        if (harness.frames_rendered == 2) harness.host.push_message(window_message(host::MessageKind::Close));
    };
    ASSERT_EQ(harness.run(), 0);
    // The closes seen are traced frame by frame. Render 0 sees none. Render 1 sees none, because
    // the drain after render 0 stopped at Quit. Render 2 sees the kept-open close. Render 3 sees
    // the accepted close, so the frame after an accepted close still renders before the run ends.
    EXPECT_EQ(closes_seen_by_render, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_TRUE(harness.exit_called);
}

}  // namespace
}  // namespace mirvo::test
