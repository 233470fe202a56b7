// Renderer start-up: the modes tried, the rollback to the last working mode, the
// failure count across starts and its popup, the batcher's buffers, the bitmaps and
// font atlases put back on a new device, and shutdown.
#include <gtest/gtest.h>

#include "mirvo/core_locks.h"
#include "render/draw_batcher.h"
#include "render/renderer_init.h"
#include "render/renderer_residents.h"
#include "render_run.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

using Lines = std::vector<std::string>;

// The popup text expected whenever start-up gives up; the fallback test expects it as the first of
// three boxes, and the rollback tests only check that it was shown.
const char* const kUnable =
    "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and "
    "rebooting.";

// Writes the mode that the next render::InitRenderer call tries first. Each test calls it just
// before InitRenderer, so every attempt starts from a known width, height and windowed flag.
void request(int32_t width, int32_t height, bool8 windowed) {
    ParameterBlock& requested = runtime::core().requested_parameters;
    requested.width = width;
    requested.height = height;
    requested.windowed = windowed;
}

// All cases run inside the first frame's body, so the renderer is already up and each InitRenderer
// first shuts it down, which is why the "ready state" line is logged. The cases expect a
// full-screen mode narrower or shorter than 640x480 to be passed as windowed, any non-zero
// windowed value such as 7 to be passed as 1, and a non-empty forced variant to force windowed.
TEST(RendererStart, SmallFullScreenModesAndForcedVariantsRunWindowed) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool8 windowed;
        const char* forced_variant;
        const char* init;
    };
    const Case cases[] = {
        {"640x480 full screen", 640, 480, 0, "", "Init(640, 480, 0)"},
        {"639x480 full screen runs windowed", 639, 480, 0, "", "Init(639, 480, 1)"},
        {"640x479 full screen runs windowed", 640, 479, 0, "", "Init(640, 479, 1)"},
        {"windowed is passed as 1", 800, 600, 7, "", "Init(800, 600, 1)"},
        {"a forced variant runs windowed", 800, 600, 0, "ANDROID", "Init(800, 600, 1)"},
    };
    RenderRun run;
    run.run([&](int) {
        for (const Case& c : cases) {
            runtime::core().boot.forced_variant = c.forced_variant;
            request(c.width, c.height, c.windowed);
            // Cleared before each attempt so calls_starting sees only this attempt's Init line and
            // not the previous case's.
            run.renderer.calls.clear();
            EXPECT_TRUE(render::InitRenderer()) << c.name;
            EXPECT_EQ(run.renderer.calls_starting("Init("), Lines{c.init}) << c.name;
        }
        // Puts back the empty variant before the body ends the run, so the forced "ANDROID" from
        // the last case does not stay in the core state.
        runtime::core().boot.forced_variant.clear();
        // Returning false makes the body quit after this one frame.
        return false;
    });
    EXPECT_TRUE(run.harness.logged("Renderer in ready state, shutting it down before new init."));
    EXPECT_TRUE(run.harness.logged("Renderer Initializing: 639x480 windowed.."));
    EXPECT_TRUE(run.harness.logged("Renderer Initializing: 640x480 fullscreen.."));
}

// The requested mode is already the fallback 640x480 windowed, so the single failed Init leads to
// no rollback. The run exits with code 1 and shows three popups in order, and no window is made
// and no frame is rendered.
TEST(RendererStart, AFirstFailureWithTheFallbackModeGivesUpAtOnce) {
    RenderRun run;
    // Only the first Init fails; an empty queue would answer true, but no second Init is expected.
    run.renderer.init_answers = {false};
    // The body is never reached because start-up fails, so it only has to return something.
    EXPECT_EQ(run.run([](int) { return false; }), 1);
    EXPECT_EQ(run.renderer.calls_starting("Init("), Lines{"Init(640, 480, 1)"});
    EXPECT_FALSE(run.harness.logged("Rolling back parms.."));
    EXPECT_TRUE(run.harness.logged(
        "Unable to initialize the renderer ('ri_test.dll'). Tried all listed renderers but was "
        "unable to initialize any."));
    auto boxes = run.harness.host.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, kUnable);
    EXPECT_EQ(boxes[1].text,
              "Unable to initialize the graphics (640x480 windowed). Please try restarting the "
              "application.\nIf that doesn't help, consider updating your display adapter driver "
              "software.\nFor more information on how to do this, please see your hardware "
              "\nmanufacturer's support page.");
    EXPECT_EQ(boxes[2].text, "Core initialization failed.");
    EXPECT_FALSE(run.harness.host.window().has_value());
    EXPECT_EQ(run.harness.frames_rendered, 0);
}

// Traced: the first InitRenderer fails at 1024x768 (count 1) and rolls back to 640x480, which
// works, so it succeeds with the fallback width and keeps the count at 1. The second call fails at
// 1024x768 (count 2), the rollback fails too, and it fails again at 1024x768 (count 3). That makes
// three Init lines, and the renderer is left not ready.
TEST(RendererStart, ARollbackThatWorksKeepsTheFailureCountForTheNextStart) {
    RenderRun run;
    run.run([&](int) {
        runtime::CoreState& state = runtime::core();
        request(1024, 768, 1);
        run.renderer.calls.clear();
        run.renderer.init_answers = {false, true};
        EXPECT_TRUE(render::InitRenderer());
        EXPECT_EQ(run.renderer.calls_starting("Init("),
                  (Lines{"Init(1024, 768, 1)", "Init(640, 480, 1)"}));
        EXPECT_EQ(state.init_failures, 1);
        EXPECT_EQ(state.applied_parameters.width, 640);
        EXPECT_TRUE(state.renderer_ready);

        // Counting on from 1, the third failed first attempt ends it.
        run.renderer.calls.clear();
        // More false answers are queued than are used, so the Init lines, not the queue running
        // dry, show where the retries stop.
        run.renderer.init_answers = {false, false, false, false, false, false};
        EXPECT_FALSE(render::InitRenderer());
        EXPECT_EQ(run.renderer.calls_starting("Init("),
                  (Lines{"Init(1024, 768, 1)", "Init(640, 480, 1)", "Init(1024, 768, 1)"}));
        EXPECT_EQ(state.init_failures, 3);
        EXPECT_FALSE(state.renderer_ready);
        return false;
    });
    EXPECT_TRUE(run.harness.logged("Rolling back parms.."));
    EXPECT_TRUE(run.boxed(kUnable));
}

// Starting from 0, the count only grows on the requested-mode attempts: 1024 fails (1), 640 fails,
// 1024 fails (2), 640 fails, 1024 fails (3). That is five Init lines before it gives up and shows
// the popup. A later call still tries the requested mode first.
TEST(RendererStart, ThreeFailedAttemptsGiveThePopupAndASuccessClearsTheCount) {
    RenderRun run;
    run.run([&](int) {
        runtime::CoreState& state = runtime::core();
        request(1024, 768, 1);
        run.renderer.calls.clear();
        run.renderer.init_answers = {false, false, false, false, false, false};
        EXPECT_FALSE(render::InitRenderer());
        EXPECT_EQ(run.renderer.calls_starting("Init("),
                  (Lines{"Init(1024, 768, 1)", "Init(640, 480, 1)", "Init(1024, 768, 1)",
                         "Init(640, 480, 1)", "Init(1024, 768, 1)"}));
        EXPECT_EQ(state.init_failures, 3);
        EXPECT_TRUE(run.boxed(kUnable));

        // An empty queue makes every Init succeed, so 1024x768 works at once; the count drops to 0
        // and the applied width is 1024.
        run.renderer.init_answers.clear();
        EXPECT_TRUE(render::InitRenderer());
        EXPECT_EQ(state.init_failures, 0);
        EXPECT_EQ(state.applied_parameters.width, 1024);
        return false;
    });
}

// The on_init hook runs when the program is initialised, after the renderer has started. It takes
// a snapshot of the calls, live buffers, colour orders and batcher state at that point, and the
// test compares them with what remains after shutdown.
TEST(RendererStart, BatcherBuffersAreMadeFilledAndReleasedAtShutdown) {
    RenderRun run;
    Lines start;
    int32_t live_at_init = 0, pixel_order = -1, vertex_color_order = -1;
    bool8 program_ready = 0;
    bool writing = false;
    run.harness.on_init = [&] {
        start = run.renderer.calls;
        live_at_init = run.renderer.live_buffers;
        pixel_order = runtime::core().pixel_order;
        vertex_color_order = runtime::core().vertex_color_order;
        program_ready = run.harness.program()->renderer_ready;
        writing = render::batcher().write_pointer != nullptr;
        return true;
    };
    ASSERT_EQ(run.run([](int) { return false; }), 0);

    // Expected start-up: default blend, draw mode and texture, then 32 small vertex buffers, two
    // index buffers and a large vertex buffer. The 384-entry index buffer is filled between its
    // lock and unlock, and the vertex buffer is left locked for writing.
    Lines expected = {"Init(640, 480, 1)", "SetBlendMode(0)", "SetDrawMode(1)",
                      "SetTexture(0, null)"};
    expected.insert(expected.end(), 32, "CreateVertexBuffer(256)");
    expected.insert(expected.end(),
                    {"CreateIndexBuffer(384)", "CreateIndexBuffer(32768)",
                     "CreateVertexBuffer(32768)", "LockIndexBuffer()", "UnlockIndexBuffer()",
                     "LockVertexBuffer(0)", "SetDepthRange(0.1, 0.5, 1)"});
    // Only the calls from the Init on are compared; anything the harness recorded before it is
    // ignored.
    auto init = std::find(start.begin(), start.end(), "Init(640, 480, 1)");
    ASSERT_NE(init, start.end());
    EXPECT_EQ(Lines(init, start.end()), expected);

    // 384 indices are 64 quads of six, each drawn as two triangles over four vertices; quad 1, for
    // example, is 4,5,6 and 5,6,7.
    std::vector<uint16_t> quads;
    for (uint16_t q = 0; q < 64; ++q) {
        const uint16_t first = static_cast<uint16_t>(4 * q);
        quads.insert(quads.end(),
                     {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                      static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                      static_cast<uint16_t>(first + 3)});
    }
    EXPECT_EQ(run.renderer.quad_indices, quads);
    // 32 + 2 + 1 = 35 buffers, all made by the end of start-up.
    EXPECT_EQ(live_at_init, 35);
    EXPECT_TRUE(writing);
    EXPECT_EQ(pixel_order, 1);
    EXPECT_EQ(vertex_color_order, 0);
    EXPECT_EQ(program_ready, 1);

    // Shutdown releases exactly the 35 buffers made at start-up, and the device's Shutdown is the
    // last call recorded.
    EXPECT_EQ(run.renderer.live_buffers, 0);
    EXPECT_EQ(run.renderer.calls.back(), "Shutdown()");
    EXPECT_EQ(run.renderer.calls_starting("Release").size(), 35u);
    EXPECT_TRUE(run.harness.logged("Mirvo RendImp Shutdown."));
}

// Bitmap and font tables of the test's own, recording what is done to them.
class FakeTables final : public render::RendererResidents {
  public:
    // Six bitmap slots, each a separate case: slot 1 has no name, "hibernated" has a reference
    // count of 0, "target" is a render target, and "picture" has cache mode 2. Atlas 1 gets
    // pixels.
    FakeTables() {
        const char* names[] = {"!builtin", nullptr, "hibernated", "queued", "target", "picture"};
        for (int i = 0; i < 6; ++i) {
            bitmaps[i].name = const_cast<char*>(names[i]);
            bitmaps[i].ref_count = 1;
        }
        bitmaps[2].ref_count = 0;
        bitmaps[4].flags = MV_BITMAP_RENDER_TARGET;
        bitmaps[5].cache_mode = 2;
        atlases[1].pixels = &pixel;
    }

    int32_t bitmap_capacity() override { return 6; }
    Bitmap* bitmap_entry(int32_t index) override { return &bitmaps[index]; }
    bool queued_for_upload(Bitmap* bitmap) override {
        return std::string(bitmap->name) == "queued";
    }
    // The old value goes into the record as well, so the test sees what the core had set before
    // restoring; in every expected line it is 255.
    void set_cache_mode(Bitmap* bitmap, uint8_t mode) override {
        record.push_back("cache " + std::string(bitmap->name) + " " + std::to_string(mode) +
                         " (was " + std::to_string(bitmap->cache_mode) + ")");
        bitmap->cache_mode = mode;
    }
    void set_frame(Bitmap* bitmap, int32_t frame) override {
        record.push_back("frame " + std::string(bitmap->name) + " " + std::to_string(frame));
    }
    void drop_hardware_data(Bitmap* bitmap) override {
        record.push_back("drop " + std::string(bitmap->name));
    }
    int32_t font_capacity() override { return 3; }
    // Capacity 3 with only two fonts, so the core also meets an empty third slot. The ints serve
    // only as distinct addresses.
    Font* font_entry(int32_t index) override {
        return index < 2 ? reinterpret_cast<Font*>(&fonts[index]) : nullptr;
    }
    // Only font 1 has a name, so only its atlas is freed and recreated.
    bool font_has_name(Font* font) override { return font == font_entry(1); }
    void recreate_font_atlas(Font* font) override {
        record.push_back("recreate font " + std::to_string(font == font_entry(1)));
    }
    Bitmap* font_atlas(Font* font) override { return &atlases[font == font_entry(1) ? 1 : 0]; }
    void free_on_renderer(Bitmap* bitmap) override {
        record.push_back("free atlas " + std::to_string(bitmap == &atlases[1]));
    }

    Bitmap bitmaps[6] = {};
    Bitmap atlases[2] = {};
    int fonts[2] = {};
    uint32_t pixel = 0;
    Lines record;
};

// InitRenderer runs twice, first with reference counting and then without, and the shutdown that
// follows is recorded as a third list. Each time, every named bitmap's hardware data is dropped
// and the named font's atlas is freed. On restore, "!builtin" and "queued" are not put back, the
// target gets a new render target and an event, and "picture" gets back its cache mode 2.
TEST(RendererStart, LiveBitmapsAndFontAtlasesArePutBackOnANewDevice) {
    RenderRun run;
    FakeTables tables;
    // Set through configure so that counting is already on when the program starts.
    run.harness.configure = [](ProgramInterface& record) { record.reference_counting = 1; };
    Lines with_counting, without_counting;
    run.run([&](int) {
        render::install_renderer_residents(&tables);
        run.events.clear();
        run.renderer.calls.clear();
        EXPECT_TRUE(render::InitRenderer());
        with_counting = tables.record;

        tables.record.clear();
        // With counting off, the second start-up also restores "hibernated", setting its cache
        // mode to 0.
        run.harness.program()->reference_counting = 0;
        EXPECT_TRUE(render::InitRenderer());
        without_counting = tables.record;
        tables.record.clear();
        return false;
    });
    // The record was cleared at the end of the body, so it now holds only what shutdown did: the
    // drops, with no restores.
    Lines at_shutdown = tables.record;
    // Uninstalled before tables, a local, goes out of scope.
    render::install_renderer_residents(nullptr);

    const Lines dropped = {"drop !builtin", "drop hibernated", "drop queued",
                           "drop target",   "drop picture",    "free atlas 1"};
    Lines expected = dropped;
    expected.insert(expected.end(), {"frame target 0", "cache picture 2 (was 255)",
                                     "frame picture 0", "recreate font 1"});
    EXPECT_EQ(with_counting, expected);
    EXPECT_EQ(run.renderer.calls_starting("CreateRenderTarget("),
              (Lines{"CreateRenderTarget(target)", "CreateRenderTarget(target)"}));
    auto recreated = run.events_of(MV_EVENT_TARGET_RECREATED);
    ASSERT_EQ(recreated.size(), 2u);
    EXPECT_EQ(recreated[0].arg.p, &tables.bitmaps[4]);
    EXPECT_TRUE(run.harness.logged("Bitmap 'queued' already queued for upload."));

    // Without reference counting a bitmap at count 0 is live too.
    expected = dropped;
    expected.insert(expected.end(),
                    {"cache hibernated 0 (was 255)", "frame hibernated 0", "frame target 0",
                     "cache picture 2 (was 255)", "frame picture 0", "recreate font 1"});
    EXPECT_EQ(without_counting, expected);
    EXPECT_EQ(at_shutdown, dropped);
}

// Installing the tables from inside the renderer's first Init makes start-up's restore find the
// target, so the program gets one event before its initialisation ends. Frame 0 then switches to
// full screen, and the next frame lists the events that switch caused.
TEST(RendererStart, RenderTargetEventsReachTheProgramDuringStartUpAndBeforeEachNewSize) {
    RenderRun run;
    FakeTables tables;
    // The tables stand in for the bitmap manager's from the renderer's first Init on,
    // so its start-up finds the target before initialisation has ended.
    run.renderer.on_init = [&] { render::install_renderer_residents(&tables); };
    // The single Reset needed for the mode change succeeds.
    run.renderer.reset_answers = {true};
    std::vector<int32_t> types_after_mode_change;
    run.run([&](int frame) {
        if (frame == 0) {
            EXPECT_EQ(run.events_of(MV_EVENT_TARGET_RECREATED).size(), 1u)
                << "sent at start-up, before init ended";
            run.events.clear();
            // A copy of the current parameters with only windowed changed, so the switch is to
            // full screen at the same size.
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            EXPECT_TRUE(run.harness.mv()->SetVideoMode(block));
            return true;
        }
        for (const CoreEvent& event : run.events) types_after_mode_change.push_back(event.type);
        return false;
    });
    render::install_renderer_residents(nullptr);
    // The size change is told after the render target it concerns.
    const std::vector<int32_t> expected = {MV_EVENT_REINIT, MV_EVENT_REINIT, MV_EVENT_TARGET_RECREATED,
                                           MV_EVENT_SIZE_CHANGED};
    EXPECT_EQ(types_after_mode_change, expected);
}

}  // namespace
}  // namespace mirvo::test
