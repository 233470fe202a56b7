// The frame driver: the order of the back ends' hooks, scenes and program
// callbacks in mono and stereo frames, the elapsed-time clamp, the base transform
// and the borders drawn around a zoomed picture.
#include <algorithm>

#include "draw_fixture.h"
#include "render/frame.h"
#include "render/transforms.h"
#include "runtime/core_state.h"
#include "runtime/resolution.h"

namespace mirvo::test {
namespace {

// A run whose game also loads the recording input and sound back ends.
struct FrameRun : DrawRun {
    // The renderer's frame hooks are installed here, recording ones or empty ones. The game
    // description names the test input and sound back ends and a 640 by 480 reference resolution.
    explicit FrameRun(bool empty_hooks = false) {
        ScriptedRenderer::install_frame_hooks(harness, empty_hooks);
        harness.prog_xml = scripted_game_xml(
            "reference_resolution=\"640x480\"",
            "resolutions=\"640x480\" input_implementations=\"in_test\" "
            "sound_implementation=\"so_test\"");
    }
};

// Vertex-buffer and draw calls are left out, so the comparison sees only the order of hooks,
// scenes and callbacks.
bool is_buffer_work(const std::string& call) {
    for (const char* prefix : {"LockVertexBuffer", "UnlockVertexBuffer", "SetTexture", "DrawIndexed"})
        if (call.rfind(prefix, 0) == 0) return true;
    return false;
}

// In stereo, update runs once, and then each eye gets its own BeginScene, reset modes and
// SetTransform before and after the program's render.
TEST(Frame, MonoAndStereoFramesCallEverythingInOrder) {
    struct Case {
        bool stereo;
        Lines order;
    };
    const Case cases[] = {
        {false,
         {"InputFrameBegin()", "SoundFrameBegin()", "BeginScene(0)", "SetBlendMode(0)",
          "SetDrawMode(1)", "update", "SetTransform()", "render eye 0 Mono", "SetTransform()",
          "SoundFrameEnd()", "EndScene()", "InputFrameEnd()"}},
        {true,
         {"InputFrameBegin()", "SoundFrameBegin()", "BeginScene(1)", "SetBlendMode(0)",
          "SetDrawMode(1)", "update", "SetTransform()", "render eye 1 Left", "SetTransform()",
          "BeginScene(2)", "SetBlendMode(0)", "SetDrawMode(1)", "SetTransform()", "render eye 2 Right",
          "SetTransform()", "SoundFrameEnd()", "EndScene()", "InputFrameEnd()"}},
    };
    for (const Case& c : cases) {
        FrameRun run;
        run.harness.on_update = [&](float) { run.renderer.calls.push_back("update"); };
        size_t second_frame = 0;
        run.run([&](int frame) {
            // Each render records the eye it ran for and the renderer's EyeMode answer.
            run.renderer.calls.push_back(
                "render eye " + std::to_string(render::current_eye()) + " " +
                run.harness.mv()->ExtensionCommand("Renderer", "EyeMode"));
            // Stereo is switched on during frame 0, so only the next frame is compared. The call
            // count marks where that frame's calls begin.
            if (frame == 0) {
                runtime::core().render_stereo = c.stereo;
                second_frame = run.renderer.calls.size();
            }
            // Stereo lets the body run once more, since each stereo frame calls it for both eyes.
            return frame < 1 + (c.stereo ? 1 : 0);
        });
        const Lines& calls = run.renderer.calls;
        auto begin = std::find(calls.begin() + static_cast<long>(second_frame), calls.end(),
                               "InputFrameBegin()");
        auto end = std::find(begin, calls.end(), "InputFrameEnd()");
        ASSERT_NE(end, calls.end()) << c.stereo;
        Lines order;
        // `end + 1` keeps the closing InputFrameEnd in the compared order.
        std::copy_if(begin, end + 1, std::back_inserter(order),
                     [](const std::string& call) { return !is_buffer_work(call); });
        EXPECT_EQ(order, c.order) << (c.stereo ? "stereo" : "mono");
        // After the run, the current eye is back to 0.
        EXPECT_EQ(render::current_eye(), 0) << "no eye outside the passes";
    }
}

// With empty hooks, frames still run: the body stops after frame 2, so three are rendered. No
// InputFrame or SoundFrame call is made.
TEST(Frame, BackEndsWithoutFrameHooksStillRunFrames) {
    FrameRun run(/*empty_hooks=*/true);
    run.run([&](int frame) { return frame < 2; });
    EXPECT_EQ(run.harness.frames_rendered, 3);
    EXPECT_TRUE(run.harness.logged("SoundImp initialized.")) << "the hookless sound back end is in use";
    EXPECT_TRUE(run.renderer.calls_starting("InputFrame").empty());
    EXPECT_TRUE(run.renderer.calls_starting("SoundFrame").empty());
}

// Traced cases. -5 ms logs a warning and updates with 0.001 s, and 0 ms makes no update call. Up
// to 200 ms the time is passed as it is. 201 or 250 ms is replaced by 0.03 s. Every case still
// renders once.
TEST(Frame, ElapsedTimeIsClamped) {
    struct Case {
        int32_t ms;
        int updates;     // update calls the frame made
        float seconds;   // what update received
        bool warning;    // the negative-time warning was logged
    };
    const Case cases[] = {
        {-5, 1, 0.001f, true}, {0, 0, 0.0f, false}, {16, 1, 0.016f, false},
        {200, 1, 0.2f, false}, {201, 1, 0.03f, false}, {250, 1, 0.03f, false},
    };
    for (const Case& c : cases) {
        FrameRun run;
        std::vector<float> seconds, ours;
        int renders = 0;
        bool called = false;
        run.harness.configure = [](ProgramInterface& prog) { prog.frame_ms = 16; };
        run.harness.on_update = [&](float s) { seconds.push_back(s); };
        // Between two frames of the loop (while it waits), one frame of our own.
        run.harness.host.on_sleep([&](uint32_t) {
            // The extra frame runs once, and only after the loop has rendered its first frame.
            if (called || run.harness.frames_rendered == 0) return;
            called = true;
            // This drops the loop's own updates, so only those from the MVI_Frame call below are
            // kept.
            seconds.clear();
            const int before = run.harness.frames_rendered;
            render::MVI_Frame(c.ms);
            renders = run.harness.frames_rendered - before;
            ours = seconds;
            // Quit ends the loop after the frame made here.
            run.harness.mv()->Quit();
        });
        run.harness.frames = -1;
        run.harness.on_render = [](float) {};
        run.harness.run();
        // The number of update calls is checked first, so an update-less case compares no seconds.
        EXPECT_EQ(static_cast<int>(ours.size()), c.updates) << c.ms;
        if (!ours.empty()) {
            EXPECT_FLOAT_EQ(ours[0], c.seconds) << c.ms;
        }
        EXPECT_EQ(renders, 1) << "rendered whatever the time: " << c.ms;
        bool warned = false;
        for (const std::string& line : run.harness.log_texts())
            if (line.find("********************* Found negative time delta in MVI_Frame: -5") !=
                std::string::npos)
                warned = true;
        EXPECT_EQ(warned, c.warning) << c.ms;
    }
}

// Where the base transform puts the program's corners, for zoom, autoscaling and a
// device standing the other way round.
TEST(Frame, TheBaseTransformCentresScalesAndTurnsTheProgram) {
    // Traced cases. At zoom 0.5 the 640 by 480 picture shrinks to 320 by 240 centred: (160, 120)
    // to (480, 360). On the turned device x' = 80 + y and y' = 560 − x, so (640, 480) lands at
    // (560, −80).
    struct Case {
        const char* name;
        float zoom;
        bool fixed;          // the device has a fixed screen buffer
        int32_t device;      // its orientation
        int32_t current;     // the orientation in force
        float top_left[2];   // where (0, 0) lands
        float bottom_right[2];  // where (640, 480) lands
    };
    const Case cases[] = {
        {"plain", 1.0f, false, MV_ORIENTATION_LANDSCAPE_LEFT, MV_ORIENTATION_LANDSCAPE_LEFT,
         {0, 0}, {640, 480}},
        {"zoom 0.5", 0.5f, false, MV_ORIENTATION_LANDSCAPE_LEFT, MV_ORIENTATION_LANDSCAPE_LEFT,
         {160, 120}, {480, 360}},
        {"turned device", 1.0f, true, MV_ORIENTATION_PORTRAIT, MV_ORIENTATION_LANDSCAPE_LEFT,
         {80, 560}, {560, -80}},
    };
    for (const Case& c : cases) {
        FrameRun run;
        Matrix base{};
        run.draw([&](MirvoInterface&) {
            runtime::CoreState& state = runtime::core();
            // The desktop, orientation and zoom are changed only long enough to read the
            // transform, then restored for later cases and tests.
            const DesktopInfo saved = state.desktop;
            const int32_t saved_orientation = state.current_orientation;
            runtime::SetScreenZoom(c.zoom);
            state.desktop.fixed_resolution = c.fixed ? 1 : 0;
            state.desktop.device_orientation = c.device;
            state.current_orientation = c.current;
            base = render::base_transform();
            state.desktop = saved;
            state.current_orientation = saved_orientation;
            runtime::SetScreenZoom(1.0f);
        });
        // This applies the matrix's first two rows to a point, with the translation in the fourth
        // column (m[3], m[7]).
        auto place = [&](float x, float y) {
            return std::pair{base.m[0] * x + base.m[1] * y + base.m[3],
                             base.m[4] * x + base.m[5] * y + base.m[7]};
        };
        auto [x0, y0] = place(0, 0);
        auto [x1, y1] = place(640, 480);
        EXPECT_NEAR(x0, c.top_left[0], 1e-3f) << c.name;
        EXPECT_NEAR(y0, c.top_left[1], 1e-3f) << c.name;
        EXPECT_NEAR(x1, c.bottom_right[0], 1e-3f) << c.name;
        EXPECT_NEAR(y1, c.bottom_right[1], 1e-3f) << c.name;
    }
    // Each of these orientation values maps to a fixed angle in degrees.
    EXPECT_EQ(render::orientation_angle(1), 0.0f);
    EXPECT_EQ(render::orientation_angle(2), 180.0f);
    EXPECT_EQ(render::orientation_angle(4), -90.0f);
    EXPECT_EQ(render::orientation_angle(8), 90.0f);
}

// Zoom 0.5 is set in frame 0, so the next frame draws the program's red rectangle and then the
// black borders.
TEST(Frame, AZoomedOutPictureGetsBlackBordersAfterTheProgramsDrawing) {
    FrameRun run;
    run.run([&](int frame) {
        if (frame == 0) {
            runtime::SetScreenZoom(0.5f);
            return true;
        }
        // Clearing here leaves only the second frame's batch in the record.
        run.renderer.draws.clear();
        run.harness.mv()->SetColor(1, 0, 0);
        run.harness.mv()->FillRect(0, 0, 10, 10);
        return false;
    });
    ASSERT_FALSE(run.renderer.draws.empty());
    const auto& vertices = run.renderer.draws[0].vertices;
    // 4 rectangle vertices plus 4 border quads of 4 vertices each make 20.
    ASSERT_EQ(vertices.size(), 20u) << "the program's rectangle and four borders in one batch";
    EXPECT_EQ(colour_bytes(vertices[0]), (std::vector<int>{255, 0, 0, 255}));
    for (size_t i = 4; i < vertices.size(); ++i)
        EXPECT_EQ(colour_bytes(vertices[i]), (std::vector<int>{0, 0, 0, 255})) << i;
    // The left border reaches from the screen's edge (-160 / 0.5 = -320) to the picture.
    EXPECT_EQ(vertices[12].x, -322.0f);
    EXPECT_EQ(vertices[13].x, 0.0f);
}

// F9 is first pressed during frame 0's render, so only frame 1's pass starts with the overdraw
// view's Clear.
TEST(Frame, TheOverdrawViewClearsEachPassInDeveloperMode) {
    FrameRun run;
    run.run([&](int frame) {
        run.harness.mv()->SetInputState(120, 2);
        return frame < 1;
    });
    EXPECT_EQ(run.renderer.calls_starting("Clear(").size(), 1u)
        << "the second frame began with F9 held";
}

}  // namespace
}  // namespace mirvo::test
