// The overlays: the frames-per-second counter, the memory samples and their rule,
// the frame-time ring and its graph, and the platform names of the information page.
#include "console/overlay.h"

#include "console/info_page.h"
#include "console_run.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// One mebibyte in bytes.
constexpr int64_t kMB = 1048576;

// Time is counted in whole milliseconds, so 93 frames give 93 × 16 = 1488 ms, below 1500 ms; the
// 94th reaches 1504 ms, which sets the value to 94 / 1.504 ≈ 62.5 and resets both the count and
// the elapsed time.
TEST(Overlay, TheCounterCountsWholeMillisecondsAndRenewsAfterOneAndAHalfSeconds) {
    console::FpsCounter fps;
    for (int i = 0; i < 93; ++i) fps.tick(0.0169f);  // 16 ms each
    EXPECT_EQ(fps.value, 0.0f) << "1.488 s: not yet";
    EXPECT_EQ(fps.frames, 93);
    fps.tick(0.0169f);
    EXPECT_NEAR(fps.value, 94.0f / 1.504f, 0.01f);
    EXPECT_EQ(fps.frames, 0);
    EXPECT_EQ(fps.elapsed, 0.0f);
}

TEST(Overlay, AMemorySampleIsSkippedOnlyWhenTheLastFourTotalsEqualIt) {
    console::MemoryGraph graph;
    // The fifth and sixth 5s repeat the four before them and are skipped; after the 6, four more
    // 5s are kept, because the window still holds the 6, and only the last 5 is dropped.
    const int64_t totals[] = {5, 5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 5};
    std::vector<bool> recorded;
    // The renderer figure is half the total and the third figure is 1, so their peaks are 6 MB and
    // 3 MB.
    for (int64_t total : totals) recorded.push_back(graph.record(total * kMB, total * kMB / 2, 1));
    EXPECT_EQ(recorded, (std::vector<bool>{true, true, true, true, false, false, true, true, true,
                                           true, true, false}));
    EXPECT_EQ(graph.total.size(), 9u);
    EXPECT_EQ(graph.renderer.size(), 9u) << "the three figures stay in step";
    EXPECT_EQ(graph.total_peak, 6 * kMB);
    EXPECT_EQ(graph.renderer_peak, 3 * kMB);
    // Drops the oldest sample from every figure at once.
    graph.drop_oldest();
    EXPECT_EQ(graph.total.size(), 8u);
    EXPECT_EQ(graph.npot.size(), 8u);
}

TEST(Overlay, TheFrameTimeRingWrapsAndGivesItsSamplesOldestFirst) {
    console::FrameTimeGraph ring;
    // With a length of 3, five additions leave only the newest three.
    for (int i = 1; i <= 5; ++i) ring.add(static_cast<float>(i), 3);
    EXPECT_EQ(ring.oldest_first(3), (std::vector<float>{3.0f, 4.0f, 5.0f}));
    // Shrinking the length to 2 must still end with the newest sample.
    ring.add(6.0f, 2);  // the ring got shorter (a narrower window)
    EXPECT_EQ(ring.oldest_first(2).size(), 2u);
    EXPECT_EQ(ring.oldest_first(2).back(), 6.0f);
}

TEST(Overlay, MemoryIsSampledEveryThirtiethFrameInDeveloperMode) {
    ConsoleRun run;
    size_t samples = 0;
    int32_t counted = 0;
    run.run([&](int frame) {
        // Frames before 62 just keep the run going; frame 62 reads the state and ends it.
        if (frame < 62) return true;
        samples = console::overlay_state().memory.total.size();
        counted = console::overlay_state().frame_counter;
        return false;
    });
    // Frames 0, 30 and 60 sampled; the figures of an idle program do not change, and
    // three equal ones are still recorded.
    EXPECT_EQ(counted, 62);
    EXPECT_EQ(samples, 3u);
}

// The red mark sits at y = 77, 33 pixels above the baseline at 110, so one pixel stands for one
// millisecond.
TEST(Overlay, HoldingF3DrawsTheFrameTimesUnderThe33MillisecondMark) {
    ConsoleRun run;
    std::vector<std::pair<Vertex, Vertex>> lines;
    run.steps({
        [&] { run.renderer.lines.clear(); },
        [&] {
            EXPECT_TRUE(run.renderer.lines.empty()) << "nothing without the key";
            // State 2 holds F3; the lines are cleared right after, so the next step sees only the
            // frame drawn with the key held.
            run.harness.mv()->SetInputState(MV_KEY_F1 + 2, 2);
            run.renderer.lines.clear();
        },
        [&] {
            lines = run.renderer.lines;
            // Released again, so the frames after the script draw no graph.
            run.harness.mv()->SetInputState(MV_KEY_F1 + 2, 0);
        },
    });
    // 640 - 20 samples: 619 joins, after the red mark across the graph.
    ASSERT_EQ(lines.size(), 620u);
    EXPECT_EQ(lines[0].first.x, 10.0f);
    EXPECT_EQ(lines[0].first.y, 77.0f);
    EXPECT_EQ(lines[0].second.x, 630.0f);
    EXPECT_EQ(lines[1].first.y, 110.0f) << "the oldest samples are still empty";
    EXPECT_LT(lines.back().second.y, 110.0f) << "the newest is this frame's time";
    // The samples join from x = 10 up to 629, one pixel apart.
    EXPECT_EQ(lines.back().second.x, 629.0f);
}

TEST(Overlay, PlatformNamesFollowTheirCodes) {
    EXPECT_STREQ(console::platform_name(1), "WINDOWS");
    EXPECT_STREQ(console::platform_name(10), "LINUX");
    EXPECT_STREQ(console::platform_name(14), "TIZEN");
    EXPECT_STREQ(console::platform_name(0), "UNKNOWN");
    // Codes outside the known range, here 0 and 15, fall back to UNKNOWN.
    EXPECT_STREQ(console::platform_name(15), "UNKNOWN");
}

}  // namespace
}  // namespace mirvo::test
