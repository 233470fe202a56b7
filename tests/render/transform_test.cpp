// The transform stack and the render-target stack: products in the right order,
// limits and the messages on imbalance, the viewport's conversion to screen pixels
// and the zoom kept apart from render targets.
#include "draw_fixture.h"
#include "render/render_targets.h"
#include "render/transforms.h"
#include "runtime/core_state.h"
#include "runtime/resolution.h"

namespace mirvo::test {
namespace {

// Shorthand for render::translation; the matrices built with it are pushed by the tests below.
Matrix translate(float x, float y) { return render::translation(x, y); }

// Where a matrix puts a point.
std::pair<float, float> place(const Matrix& m, float x, float y) {
    // Reads m[0], m[1], m[3] as the x row and m[4], m[5], m[7] as the y row, so the translation
    // sits in entries 3 and 7 and z is ignored.
    return {m.m[0] * x + m.m[1] * y + m.m[3], m.m[4] * x + m.m[5] * y + m.m[7]};
}

// Compares all 16 entries within 1e-5, because a product computed here can differ from the one the
// stack built in the last float bits.
bool same(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.m[i] - b.m[i]) > 1e-5f) return false;
    return true;
}

// The top after pushing move and then scale must equal base × move × scale, so the newest matrix
// is applied to a point first. A null push yields the identity itself rather than top × identity.
TEST(Transforms, PushMultipliesOntoTheTopSoTheNewMatrixActsFirst) {
    DrawRun run;
    Matrix base{}, top{}, after_null{};
    int32_t depth = 0;
    const Matrix move = translate(10, 0);
    const Matrix scale = render::scaling(2, 2);
    run.draw([&](MirvoInterface& mv) {
        mv.GetTransform(&base);  // the frame's base transform
        mv.PushTransform(&move);
        // The depth returned counts the frame's base entry, so the second push reports 3.
        depth = mv.PushTransform(&scale);
        mv.GetTransform(&top);
        mv.PushTransform(nullptr);
        mv.GetTransform(&after_null);
        mv.PopTransform();
        mv.PopTransform();
        // Three pops undo the three pushes and leave only the base for the frame's own pop.
        mv.PopTransform();
    });
    EXPECT_EQ(depth, 3) << "base, move, scale";
    EXPECT_TRUE(same(top, render::multiply(render::multiply(base, move), scale)));
    // Scale first, then move: (1, 1) -> (2, 2) -> (12, 2).
    auto [x, y] = place(render::multiply(move, scale), 1, 1);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_TRUE(same(after_null, render::identity_matrix())) << "null pushes the identity";
    // The entries follow the calls in order: index 1 is the scale push, 2 the null push, then each
    // of the three pops sends the new top. Index 0, from the first push, is not checked.
    ASSERT_EQ(run.transforms.size(), 6u) << "every push and pop sends the top";
    EXPECT_TRUE(same(run.transforms[1], top));
    EXPECT_TRUE(same(run.transforms[2], render::identity_matrix()));
    EXPECT_TRUE(same(run.transforms[3], top));
    EXPECT_TRUE(same(run.transforms[4], render::multiply(base, move)));
    EXPECT_TRUE(same(run.transforms[5], base));
}

// The stack holds 32 entries. With the base popped, 32 pushes of a one-pixel move fill it, so m[3]
// is 32. The 33rd push reports depth 32 and leaves the top as it was.
TEST(Transforms, ThirtyThreePushesLeaveThirtyTwoEntries) {
    DrawRun run;
    int32_t depth = 0;
    Matrix top{};
    run.draw([&](MirvoInterface& mv) {
        const Matrix move = translate(1, 0);
        // Emptying the stack first lets the 32 pushes reach the cap without counting the base.
        mv.PopTransform();  // the base: the program owns the stack now
        for (int i = 0; i < 32; ++i) mv.PushTransform(&move);
        depth = mv.PushTransform(&move);
        mv.GetTransform(&top);
        for (int i = 0; i < 32; ++i) mv.PopTransform();
        mv.PushTransform(nullptr);  // balance the frame's own pop
    });
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(top.m[3], 32.0f) << "the 33rd push changed nothing";
    EXPECT_EQ(run.drawn_starting("SetTransform").size(), 66u);
}

// Frame 0 pops below empty and frames 1 and 2 leave a push behind, so one run must raise both
// messages.
TEST(Transforms, PoppingAnEmptyStackAndLeavingEntriesAreReported) {
    DrawRun run;
    run.run([&](int frame) {
        MirvoInterface& mv = *run.harness.mv();
        if (frame == 0) {
            mv.PopTransform();
            mv.PopTransform();  // one more than the frame pushed
            // Puts an entry back so the frame's own end-of-frame pop still finds one.
            mv.PushTransform(nullptr);
            return true;
        }
        mv.PushTransform(nullptr);  // one left over at the frame's end
        // Returning frame < 2 runs frames 0, 1 and 2.
        return frame < 2;
    });
    EXPECT_TRUE(run.popped("Calling MV_PopTransform() too many times! Check your code!"));
    EXPECT_TRUE(run.popped("Transform stack is not empty at frame end: there are 1 more "
                           "mv->PushTransform calls than mv->PopTransform calls."));
}

// Each of the three frames leaves one push. Every frame still starts at depth 1 with the same
// base, so a leftover never builds up under the next frame. The message is boxed once, logged as a
// popup once, and then logged plainly for the two later frames.
TEST(Transforms, ALeftoverEveryFrameIsBoxedOnceThenLoggedAndEveryFrameStartsFromItsBase) {
    const std::string text =
        "Transform stack is not empty at frame end: there are 1 more mv->PushTransform calls "
        "than mv->PopTransform calls.";
    DrawRun run;
    std::vector<Matrix> starts;
    std::vector<int32_t> depths;
    const Matrix move = translate(5, 0);
    run.run([&](int frame) {
        MirvoInterface& mv = *run.harness.mv();
        Matrix start{};
        mv.GetTransform(&start);
        starts.push_back(start);
        depths.push_back(mv.PushTransform(&move));  // never popped
        return frame < 2;
    });
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(depths, (std::vector<int32_t>{2, 2, 2})) << "the base and this frame's push";
    EXPECT_TRUE(same(starts[2], starts[0])) << "no leftover under the third frame's base";
    int boxes = 0;
    // Counts only boxes whose text begins with "Transform stack", not those that merely contain
    // it.
    for (const auto& box : run.harness.host.boxes()) boxes += box.text.find("Transform stack") == 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(run.popped(text));
    const std::vector<std::string> texts = run.harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[POPUP] " + text), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 2) << "the later frames log it";
}

// With zoom 0.5 the 320x240 picture is offset by (160, 120). So (10, 20, 100, 50) becomes (160 +
// 10·0.5, 120 + 20·0.5, 50, 25) = (165, 130, 50, 25). A rectangle that covers the whole back
// buffer is passed through unzoomed.
TEST(Viewport, ProgramRectanglesAreZoomedExceptTheWholeBackBuffer) {
    struct Case {
        const char* name;
        float zoom;
        int32_t rect[4];
        const char* call;
    };
    // The run's back buffer is 640x480; a zoom of 0.5 centres a 320x240 picture.
    const Case cases[] = {
        {"no zoom", 1.0f, {10, 20, 100, 50}, "SetViewport(10, 20, 100, 50)"},
        {"zoomed", 0.5f, {10, 20, 100, 50}, "SetViewport(165, 130, 50, 25)"},
        {"whole back buffer", 0.5f, {0, 0, 640, 480}, "SetViewport(0, 0, 640, 480)"},
    };
    for (const Case& c : cases) {
        DrawRun run;
        bool8 result = 0;
        run.draw([&](MirvoInterface& mv) {
            // The zoom lives in the shared core state, so it is set back to 1 before the next
            // case's run.
            runtime::SetScreenZoom(c.zoom);
            result = mv.SetViewport(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
            mv.ResetViewport();
            runtime::SetScreenZoom(1.0f);
        });
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(run.drawn_starting("SetViewport"), Lines{c.call}) << c.name;
        EXPECT_EQ(run.drawn_starting("ResetViewport").size(), 1u) << c.name;
    }
}

TEST(Viewport, AutoscalingMapsTheRectangleOntoTheScaledCanvas) {
    DrawRun run;
    run.draw([&](MirvoInterface& mv) {
        runtime::CoreState& state = runtime::core();
        const bool autoscale = state.autoscale;
        const float scale_x = state.scale_x, scale_y = state.scale_y;
        const float offset_x = state.offset_x, offset_y = state.offset_y;
        state.autoscale = true;
        state.scale_x = state.scale_y = 1.5f;
        state.offset_x = 40.0f;
        state.offset_y = 0.0f;
        mv.SetViewport(10, 10, 101, 20);
        // The core state outlives this draw, so every field changed above is put back.
        state.autoscale = autoscale;
        state.scale_x = scale_x;
        state.scale_y = scale_y;
        state.offset_x = offset_x;
        state.offset_y = offset_y;
    });
    EXPECT_EQ(run.drawn_starting("SetViewport"), Lines{"SetViewport(55, 15, 151, 30)"});
}

TEST(RenderTargets, LeavingTheScreenPushesOneIdentityAndReturningRestoresTheZoom) {
    DrawRun run;
    Bitmap a{}, b{};
    a.name = const_cast<char*>("A");
    b.name = const_cast<char*>("B");
    std::vector<int32_t> depths;
    std::vector<float> zooms;
    bool8 results[3] = {};
    run.draw([&](MirvoInterface& mv) {
        runtime::SetScreenZoom(0.5f);
        depths.push_back(render::transform_depth());
        results[0] = mv.SetRenderTarget(&a);
        depths.push_back(render::transform_depth());
        zooms.push_back(runtime::core().screen_zoom);
        results[1] = mv.SetRenderTarget(&b);
        depths.push_back(render::transform_depth());
        zooms.push_back(runtime::core().screen_zoom);
        results[2] = mv.SetRenderTarget(nullptr);
        depths.push_back(render::transform_depth());
        zooms.push_back(runtime::core().screen_zoom);
        // A second switch to the screen still succeeds, and it sends no renderer call: only three
        // SetRenderTarget lines are recorded.
        EXPECT_TRUE(mv.SetRenderTarget(nullptr)) << "already the screen";
        runtime::SetScreenZoom(1.0f);
    });
    EXPECT_EQ(depths, (std::vector<int32_t>{1, 2, 2, 1}));
    EXPECT_EQ(zooms, (std::vector<float>{1.0f, 1.0f, 0.5f}));
    EXPECT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_EQ(run.drawn_starting("SetRenderTarget"),
              (Lines{"SetRenderTarget(A)", "SetRenderTarget(B)", "SetRenderTarget(screen)"}));
}

// The stack's bottom entry is the screen (nullptr) and can never be popped. The first pop fails
// with the message, and after A and B are popped a third pop fails again, leaving depth 1.
TEST(RenderTargets, TheStackReturnsToTheEntryBelowAndKeepsItsScreenBottom) {
    DrawRun run;
    Bitmap a{}, b{};
    a.name = const_cast<char*>("A");
    b.name = const_cast<char*>("B");
    bool8 first_pop = 1;
    std::vector<Bitmap*> currents;
    run.draw([&](MirvoInterface& mv) {
        first_pop = mv.PopRenderTarget();
        currents.push_back(render::current_render_target());
        mv.PushRenderTarget(&a);
        mv.PushRenderTarget(&b);
        currents.push_back(render::current_render_target());
        EXPECT_TRUE(mv.PopRenderTarget());
        currents.push_back(render::current_render_target());
        EXPECT_TRUE(mv.PopRenderTarget());
        currents.push_back(render::current_render_target());
        EXPECT_FALSE(mv.PopRenderTarget());
        EXPECT_EQ(render::render_target_depth(), 1);
    });
    EXPECT_FALSE(first_pop);
    EXPECT_TRUE(run.popped(
        "PopRenderTarget: Render Target Stack is empty! You're calling too many times "
        "PopRenderStack. Make sure you're calling same amount of PushRenderTarget and "
        "PopRenderTarget calls during a render frame."));
    EXPECT_EQ(currents, (std::vector<Bitmap*>{nullptr, &b, &a, nullptr}));
}

// The renderer refuses the target, so the push returns false, yet the entry is on the stack (depth
// 2). A later pop is therefore still needed to balance it.
TEST(RenderTargets, ARefusedTargetIsStillPushedAndReportedFalse) {
    DrawRun run;
    run.renderer.target_answer = false;
    Bitmap a{};
    a.name = const_cast<char*>("A");
    bool8 pushed = 1;
    int32_t depth = 0;
    run.draw([&](MirvoInterface& mv) {
        pushed = mv.PushRenderTarget(&a);
        depth = render::render_target_depth();
        // Balances the refused push, which stayed on the stack.
        mv.PopRenderTarget();
    });
    EXPECT_FALSE(pushed);
    EXPECT_EQ(depth, 2);
}

}  // namespace
}  // namespace mirvo::test
