// Video mode changes: SetVideoMode's checks, the re-initialisation the frame applies
// (reset, or window and renderer rebuilt), its events, the native size and scaling
// that follow, Alt+Return, and the wait for a renderer being replaced.
#include <gtest/gtest.h>

#include <optional>

#include "host/scripted/scripted_host.h"
#include "platform/implementation_libraries.h"
#include "render/renderer_init.h"
#include "render_run.h"
#include "runtime/core_state.h"
#include "runtime/resolution.h"

namespace mirvo::test {
namespace {

using host::make_message;
using host::MessageKind;
using Lines = std::vector<std::string>;

// Copies the program's current parameter block and overrides only the size and the windowed flag.
// Every other field, such as no_sound, keeps the program's value unless a test changes it
// afterwards.
ParameterBlock program_block(const CoreHarness& harness, int32_t width, int32_t height,
                             bool8 windowed) {
    ParameterBlock block = harness.program()->parameters;
    block.width = width;
    block.height = height;
    block.windowed = windowed;
    return block;
}

// Each case runs in its own RenderRun. Frame 0 applies the case's settings and calls SetVideoMode.
// Frame 1 collects the Reset calls made when the pending change is applied. Returning true from
// frame 0 is what lets that second frame run.
TEST(SetVideoMode, TakesTheSizeFromTheListUnlessAllResolutionsAreAllowed) {
    struct Case {
        const char* name;
        bool allow_all;
        const char* list;  // null: as configured; "": a forced resolution (no list)
        int32_t width, height;
        bool8 windowed;
        bool result;
        const char* reset;  // the renderer call that follows, or ""
        const char* line;   // logged by the request
    };
    const Case cases[] = {
        {"full screen from the list", false, nullptr, 640, 480, 0, true, "Reset(640, 480, 0)",
         "Selected resolution 640x480"},
        {"the block's own size is not used", false, nullptr, 1000, 700, 1, true, "",
         "Attempting to reinitialize with parameters: 1000x700 windowed=1"},
        {"all resolutions allowed keeps a windowed size", true, nullptr, 1000, 700, 1, true,
         "Reset(1000, 700, 1)", "Allowing all resolutions."},
        {"all resolutions allowed, full screen still uses the list", true, nullptr, 1000, 700, 0,
         true, "Reset(640, 480, 0)", "Selected resolution 640x480"},
        {"a size that never fits", false, "4000x3000", 640, 480, 1, false, "",
         "Requested resolution 4000x3000 (windowed=1) not available."},
        {"no list", false, "", 640, 480, 0, false, "",
         "Attempting to reinitialize with parameters: 640x480 windowed=0"},
    };
    // The expected values show that a 1000x700 windowed request succeeds with no Reset unless all
    // resolutions are allowed, and that a full-screen request lands on the list's 640x480 even
    // when all resolutions are allowed.
    for (const Case& c : cases) {
        RenderRun run;
        bool result = false;
        ParameterBlock requested{};
        bool pending = false;
        Lines calls;
        run.run([&](int frame) {
            runtime::CoreState& state = runtime::core();
            if (frame == 0) {
                // The list is written only when the case gives one, so a null list keeps whatever
                // the harness configured.
                if (c.allow_all) runtime::allow_all_resolutions();
                if (c.list != nullptr) {
                    state.boot.resolution_list = c.list;
                    state.boot.has_resolution_list = *c.list != '\0';
                }
                // Clearing here drops the Reset calls made during start-up, so that only calls
                // caused by this request are counted on the next frame.
                run.renderer.calls.clear();
                result = run.harness.mv()->SetVideoMode(
                             program_block(run.harness, c.width, c.height, c.windowed)) != 0;
                // Both values are captured right after the request and before the next frame
                // applies it, so they show what SetVideoMode itself stored.
                requested = state.requested_parameters;
                pending = state.reinit_pending;
                return true;
            }
            calls = run.renderer.calls_starting("Reset(");
            return false;
        });
        EXPECT_EQ(result, c.result) << c.name;
        // A successful request always leaves a re-initialisation pending, and a refused one never
        // does, so the expected result doubles as the expected flag.
        EXPECT_EQ(pending, c.result) << c.name;
        EXPECT_EQ(calls, *c.reset != '\0' ? Lines{c.reset} : Lines{}) << c.name;
        EXPECT_TRUE(run.harness.logged(c.line)) << c.name;
        // When 4000x3000 is refused, the requested parameters are not left at the request's
        // 640x480. They hold the mode already in use, which is also 640x480 windowed here.
        if (std::string(c.name) == "a size that never fits") {
            EXPECT_EQ(requested.width, 640) << "restored from the applied mode";
            EXPECT_EQ(requested.height, 480);
            EXPECT_EQ(requested.windowed, 1);
        }
    }
}

// Two refusals are checked. With the core state reset there is no program, and the call returns 0
// without setting reinit_pending. With a program but the renderer library unloaded, the call
// returns 0 before it logs its attempt.
TEST(SetVideoMode, WithoutAProgramOrARendererNothingChanges) {
    runtime::reset_core_state();
    EXPECT_EQ(runtime::SetVideoMode(ParameterBlock{}), 0);
    EXPECT_FALSE(runtime::core().reinit_pending);

    RenderRun run;
    bool8 result = 1;
    run.run([&](int) {
        platform::unload_renderer_library();
        result = run.harness.mv()->SetVideoMode(program_block(run.harness, 640, 480, 0));
        // The library is reloaded at once, so the rest of the run still has a renderer to draw and
        // shut down.
        platform::load_renderer_library();
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(
        run.harness.logged("Attempting to reinitialize with parameters: 640x480 windowed=0"));
}

// The case table encodes the fallback. When Reset succeeds, the one window and device are kept.
// When it fails, the renderer is shut down and initialised again on a second, full-screen window.
TEST(ReInit, ResetKeepsTheDeviceOrWindowAndRendererAreRebuilt) {
    struct Case {
        const char* name;
        bool reset_works;
        Lines calls;  // the renderer's device calls, in order
        size_t windows;
    };
    const Case cases[] = {
        {"reset works", true, {"Reset(640, 480, 0)"}, 1},
        {"reset fails", false, {"Reset(640, 480, 0)", "Shutdown()", "Init(640, 480, 0)"}, 2},
    };
    for (const Case& c : cases) {
        RenderRun run;
        // This is the renderer's answer to the Reset call, which decides which branch of the
        // re-initialisation is taken.
        run.renderer.reset_answers = {c.reset_works};
        Lines calls;
        bool8 windowed = 1;
        int32_t key = -1, created_buffers = -1;
        run.run([&](int frame) {
            if (frame == 0) {
                // An input state is set before the change so that frame 1 can show the
                // re-initialisation cleared it back to 0.
                run.harness.mv()->SetInputState('A', 3);
                EXPECT_TRUE(
                    run.harness.mv()->SetVideoMode(program_block(run.harness, 640, 480, 0)));
                // Calls and events are cleared after the request, so frame 1 sees only what
                // applying the change produced.
                run.renderer.calls.clear();
                run.events.clear();
                return true;
            }
            // rfind with position 0 is a prefix test. It keeps only the device calls Reset, Init
            // and Shutdown, in the order they were made.
            for (const std::string& call : run.renderer.calls)
                if (call.rfind("Reset(", 0) == 0 || call.rfind("Init(", 0) == 0 ||
                    call == "Shutdown()")
                    calls.push_back(call);
            created_buffers = static_cast<int32_t>(run.renderer.calls_starting("Create").size());
            windowed = run.harness.program()->windowed;
            key = run.harness.mv()->GetInputState('A');
            return false;
        });
        EXPECT_EQ(calls, c.calls) << c.name;
        // A rebuild is expected to make 35 Create calls, while a successful Reset makes none.
        EXPECT_EQ(created_buffers, c.reset_works ? 0 : 35) << c.name;
        EXPECT_EQ(windowed, 0) << c.name;
        EXPECT_EQ(key, 0) << "input states cleared: " << c.name;
        auto windows = run.harness.host.created_windows();
        ASSERT_EQ(windows.size(), c.windows) << c.name;
        // Only the rebuilt window is required to be full screen. When Reset works, the single
        // window is kept, and its flag is not checked here.
        EXPECT_TRUE(windows.back().fullscreen || c.reset_works) << c.name;
        EXPECT_TRUE(run.harness.logged("Applying ReInit: 640x480 (w) -> 640x480 (fs)")) << c.name;

        auto reinit = run.events_of(MV_EVENT_REINIT);
        ASSERT_EQ(reinit.size(), 2u) << c.name;
        // Exactly two REINIT events are sent. The first carries 0 in its low byte and the second
        // carries 1.
        EXPECT_EQ(reinit[0].arg.i & 0xFF, 0) << c.name;
        EXPECT_EQ(reinit[1].arg.i & 0xFF, 1) << c.name;
        auto size = run.events_of(MV_EVENT_SIZE_CHANGED);
        ASSERT_EQ(size.size(), 1u) << c.name;
        EXPECT_EQ(size[0].arg.pair[0], 640) << c.name;
        EXPECT_EQ(size[0].arg.pair[1], 480) << c.name;
        // After either branch, the size event is sent once with 640x480 and after every other
        // event.
        EXPECT_EQ(run.events.back().type, MV_EVENT_SIZE_CHANGED)
            << "the size comes last: " << c.name;
    }
}

// Windowed requests that Reset accepts keep the one window and give it the new client size. The
// maximise box is on at 1280x720 and off at 320x240.
TEST(ReInit, AResetWindowKeepsTheNewSizeAndItsMaximiseRule) {
    struct Case {
        int32_t width, height;
        bool maximise_box;
    };
    const Case cases[] = {{1280, 720, true}, {320, 240, false}};
    for (const Case& c : cases) {
        RenderRun run;
        run.harness.prog_xml = scripted_game_xml("reference_resolution=\"640x480\"",
                                                 "resolutions=\"640x480,1280x720,320x240\"");
        run.renderer.reset_answers = {true};
        std::optional<host::WindowSpec> kept;
        run.run([&](int frame) {
            if (frame == 0) {
                EXPECT_TRUE(run.harness.mv()->SetVideoMode(program_block(run.harness, c.width, c.height, 1)));
                return true;
            }
            kept = run.harness.host.window();
            return false;
        });
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(run.harness.host.created_windows().size(), 1u) << "the window was kept";
        EXPECT_EQ(kept->client_width, c.width);
        EXPECT_EQ(kept->client_height, c.height);
        EXPECT_EQ(kept->maximise_box, c.maximise_box) << c.width << "x" << c.height;
    }
}

// Reset fails, and then window creation is made to fail, so the rebuild cannot complete. The run
// returns 0 and shows the message box. Only one Init call is seen in the whole run.
TEST(ReInit, AWindowThatCannotBeRebuiltEndsTheRun) {
    RenderRun run;
    run.renderer.reset_answers = {false};
    EXPECT_EQ(run.run([&](int frame) {
        if (frame == 0) {
            EXPECT_TRUE(run.harness.mv()->SetVideoMode(program_block(run.harness, 640, 480, 0)));
            run.harness.host.fail_window_creation(true);
        }
        // Asking for frames up to 3 shows that the failure itself ends the loop, since only one
        // frame is rendered.
        return frame < 3;
    }),
              0);
    EXPECT_EQ(run.harness.frames_rendered, 1) << "the loop ended after the frame";
    EXPECT_TRUE(run.boxed("Reinitialization failed. Please restart the application."));
    EXPECT_EQ(run.renderer.calls_starting("Init(").size(), 1u);
}

// Every frame asks for the same 640x480 windowed mode with sound turned on. No Reset, REINIT event
// or "Applying ReInit" line follows. Still, no_sound drops to 0, and sound is started only once
// over the three frames.
TEST(ReInit, AnUnchangedModeChangesNothingButMayTurnTheSoundOn) {
    RenderRun run;
    // The program starts with sound off, which produces the "Sounds disabled" line checked below.
    run.harness.configure = [](ProgramInterface& record) { record.no_sound = 1; };
    bool8 no_sound = 1;
    run.run([&](int frame) {
        ParameterBlock block = program_block(run.harness, 640, 480, 1);
        block.no_sound = 0;
        EXPECT_TRUE(run.harness.mv()->SetVideoMode(block));
        no_sound = run.harness.program()->no_sound;
        return frame < 2;
    });
    EXPECT_TRUE(run.harness.logged("Sounds disabled. Null Sound Implementation in use."));
    EXPECT_EQ(no_sound, 0);
    auto texts = run.harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "No Sound Implementation available."), 1)
        << "the sound is started once";
    EXPECT_TRUE(run.renderer.calls_starting("Reset(").empty());
    EXPECT_TRUE(run.events_of(MV_EVENT_REINIT).empty());
    // No log text may start with "Applying ReInit", since an unchanged mode must not be applied.
    for (const std::string& text : texts)
        EXPECT_EQ(text.rfind("Applying ReInit", 0), std::string::npos);
}

// The windowed flag is recorded at the start of each frame. The key pushed in frame 0 is read
// before frame 1, and the mode changes after frame 1, so frame 2 sees 0. The key pushed in frame 2
// makes frame 4 see 1 again. The result is two Resets, first to full screen and then back to
// windowed.
TEST(ReInit, AltReturnTogglesFullScreenThroughARealReInit) {
    RenderRun run;
    Lines windowed;
    // The key is read before the next frame; the mode changes after that frame.
    run.run([&](int frame) {
        windowed.push_back(std::to_string(run.harness.program()->windowed));
        if (frame == 0 || frame == 2)
            run.harness.host.push_message(make_message(MessageKind::SysKeyDown, 13));
        return frame < 4;
    });
    EXPECT_EQ(windowed, (Lines{"1", "1", "0", "0", "1"}));
    EXPECT_EQ(run.renderer.calls_starting("Reset("),
              (Lines{"Reset(640, 480, 0)", "Reset(640, 480, 1)"}));
    EXPECT_TRUE(run.harness.logged("Applying ReInit: 640x480 (w) -> 640x480 (fs)"));
    EXPECT_TRUE(run.harness.logged("Applying ReInit: 640x480 (fs) -> 640x480 (w)"));
}

// Full screen cannot use 640x480, so 1280x720 is chosen. This becomes the native size. In the
// first case the program keeps its 800x600 reference, and the scale is 1280/800 = 1.6 by 720/600 =
// 1.2. In the second case autoscale stays off, so the program takes 1280x720 at a scale of 1.
TEST(ReInit, AnotherSizeMovesTheNativeSizeAndTheScalingFollows) {
    struct Case {
        const char* name;
        const char* reference;
        bool autoscale;         // after the change
        int32_t width, height;  // the program's, and the size event's
        float scale_x, scale_y;
    };
    const Case cases[] = {
        {"scaled", "800x600", true, 800, 600, 1.6f, 1.2f},
        {"scaling switched off at start stays off", "640x480", false, 1280, 720, 1, 1},
    };
    for (const Case& c : cases) {
        RenderRun run;
        run.harness.prog_xml = scripted_game_xml(
            "features=\"AUTOSCALE\" reference_resolution=\"" + std::string(c.reference) + "\"",
            "resolutions=\"640x480,1280x720\"");
        // Full screen cannot do 640x480: the list's 1280x720 is chosen.
        run.renderer.supports = [](int32_t width, int32_t) { return width != 640; };
        DesktopInfo desktop{};
        int32_t width = 0, height = 0;
        bool autoscale = false;
        float scale_x = 0, scale_y = 0;
        run.run([&](int frame) {
            if (frame == 0) {
                EXPECT_TRUE(
                    run.harness.mv()->SetVideoMode(program_block(run.harness, 640, 480, 0)));
                return true;
            }
            runtime::CoreState& state = runtime::core();
            desktop = state.desktop;
            width = run.harness.program()->width;
            height = run.harness.program()->height;
            autoscale = state.autoscale;
            scale_x = state.scale_x;
            scale_y = state.scale_y;
            return false;
        });
        EXPECT_EQ(run.renderer.calls_starting("Reset("), Lines{"Reset(1280, 720, 0)"}) << c.name;
        EXPECT_EQ(desktop.native_width, 1280) << c.name;
        EXPECT_EQ(desktop.native_height, 720) << c.name;
        EXPECT_EQ(desktop.device_orientation, MV_ORIENTATION_LANDSCAPE_LEFT) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(autoscale, c.autoscale) << c.name;
        EXPECT_FLOAT_EQ(scale_x, c.scale_x) << c.name;
        EXPECT_FLOAT_EQ(scale_y, c.scale_y) << c.name;
        auto size = run.events_of(MV_EVENT_SIZE_CHANGED);
        ASSERT_EQ(size.size(), 1u) << c.name;
        EXPECT_EQ(size[0].arg.pair[0], c.width) << c.name;
        EXPECT_EQ(size[0].arg.pair[1], c.height) << c.name;
    }
}

// With a renderer bound, RegainRenderer returns true without sleeping. Once the library is
// unloaded, it sleeps 100 ms up to ten times and then gives up. With the library reloaded during
// the third sleep, it stops after three sleeps and logs try #3.
TEST(RegainRenderer, WaitsUpToTenTimesAHundredMillisecondsForTheRenderer) {
    RenderRun run;
    bool present = false, lost = true, reclaimed = false;
    std::vector<uint32_t> lost_sleeps, reclaim_sleeps;
    run.run([&](int) {
        size_t before = run.harness.host.sleeps().size();
        present = render::RegainRenderer();
        EXPECT_EQ(run.harness.host.sleeps().size(), before) << "no wait while a renderer is bound";

        platform::unload_renderer_library();
        lost = render::RegainRenderer();
        auto sleeps = run.harness.host.sleeps();
        // Only the sleeps recorded after `before` belong to this call.
        lost_sleeps.assign(sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end());

        before = sleeps.size();
        run.harness.host.on_sleep([&](uint32_t) {
            // The expected three sleeps show that the count already includes the sleep being made
            // when the hook runs, so the library returns during the third wait.
            if (run.harness.host.sleeps().size() == before + 3) platform::load_renderer_library();
        });
        reclaimed = render::RegainRenderer();
        // The hook is removed, so later sleeps in the run do not reload the library again.
        run.harness.host.on_sleep({});
        sleeps = run.harness.host.sleeps();
        reclaim_sleeps.assign(sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end());
        return false;
    });
    EXPECT_TRUE(present);
    EXPECT_FALSE(lost);
    EXPECT_EQ(lost_sleeps, std::vector<uint32_t>(10, 100));
    EXPECT_TRUE(reclaimed);
    EXPECT_EQ(reclaim_sleeps, std::vector<uint32_t>(3, 100));
    EXPECT_TRUE(run.harness.logged("Renderer implementation lost, trying to regain..."));
    EXPECT_TRUE(run.harness.logged("Renderer reclaimed at try #3."));
}

}  // namespace
}  // namespace mirvo::test
