// The shader table and its sub-table against the scripted renderer: records found by
// name and loaded once, the built-in flag, the popup when the table is full, and the
// forwarding operations, with the shaded bitmap drawn outside the batch.
#include "render/shader_cache.h"

#include <cmath>
#include <string>
#include <thread>

#include "draw_fixture.h"

namespace mirvo::test {
namespace {

// The cache is reset on entry and on exit, so each test starts with an empty table and
// shader_count counts only that test's records.
struct ShaderRun : DrawRun {
    ShaderRun() { render::reset_shader_cache(); }
    ~ShaderRun() { render::reset_shader_cache(); }
};

// Three lookups but only two records and two LoadShader lines: repeating "glow" finds the existing
// record, while "Glow" is a different name.
TEST(ShaderCache, OneNameGivesOneRecordLoadedOnce) {
    ShaderRun run;
    Shader* first = nullptr;
    Shader* again = nullptr;
    Shader* other = nullptr;
    run.draw([&](MirvoInterface& mv) {
        first = mv.ShaderTable->GetShader("glow");
        again = mv.ShaderTable->GetShader("glow");
        other = mv.ShaderTable->GetShader("Glow");  // names compare byte for byte
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(run.drawn_starting("LoadShader"), (Lines{"LoadShader(glow)", "LoadShader(Glow)"}));
    EXPECT_STREQ(first->name, "glow");
    EXPECT_EQ(first->in_use, 1);
    EXPECT_EQ(render::shader_count(), 2);
    EXPECT_TRUE(run.harness.logged("..caching shader 'glow'"));
}

// One name case: what GetShader is asked for, the name the record should get, and the built-in
// flag it should carry.
struct NameCase {
    const char* asked;     // null: no name
    const char* recorded;  // the record's name
    uint16_t builtin;
};

TEST(ShaderCache, TheBuiltInFlagMarksExactlyTheDirectionalLight) {
    const NameCase cases[] = {
        {"!DOT3_DIRECTIONAL", "!DOT3_DIRECTIONAL", 1},
        {"!DOT3_DIRECTIONAL ", "!DOT3_DIRECTIONAL ", 0},
        {"!dot3_directional", "!dot3_directional", 0},
        {"", "", 0},
        {nullptr, "!NONE", 0},
    };
    // A fresh ShaderRun per case keeps each table empty, so the second lookup can only hit the
    // record the first one made.
    for (const NameCase& c : cases) {
        ShaderRun run;
        Shader* shader = nullptr;
        Shader* by_name = nullptr;
        run.draw([&](MirvoInterface& mv) {
            shader = mv.ShaderTable->GetShader(c.asked);
            by_name = mv.ShaderTable->GetShader(c.recorded);
        });
        ASSERT_NE(shader, nullptr) << c.recorded;
        EXPECT_STREQ(shader->name, c.recorded);
        EXPECT_EQ(shader->builtin, c.builtin) << c.recorded;
        EXPECT_EQ(by_name, shader) << "a null name is the shader named !NONE";
    }
}

// The table holds 32 records. The 33rd new name shows the popup, returns null and loads nothing,
// while names already in the full table are still found.
TEST(ShaderCache, TheThirtyThirdNameGivesThePopupAndNull) {
    ShaderRun run;
    std::vector<Shader*> shaders;
    Shader* extra = nullptr;
    Shader* known = nullptr;
    run.draw([&](MirvoInterface& mv) {
        for (int i = 0; i < 32; ++i)
            shaders.push_back(mv.ShaderTable->GetShader(("s" + std::to_string(i)).c_str()));
        extra = mv.ShaderTable->GetShader("one too many");
        known = mv.ShaderTable->GetShader("s31");  // a full table still finds its names
    });
    for (Shader* shader : shaders) EXPECT_NE(shader, nullptr);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(known, shaders[31]);
    EXPECT_TRUE(run.popped(" ! Mirvo out of free shaders.\n"));
    EXPECT_EQ(run.drawn_starting("LoadShader").size(), 32u) << "nothing loaded for the 33rd";
    EXPECT_EQ(render::shader_count(), 32);
}

// Four threads look up one new name at once, and the test expects a single record that all four
// share.
TEST(ShaderCache, ThreadsAskingForOneNameShareOneRecord) {
    ShaderRun run;
    Shader* found[4] = {};
    run.draw([&](MirvoInterface& mv) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { found[i] = mv.ShaderTable->GetShader("shared"); });
        for (std::thread& thread : threads) thread.join();
    });
    for (Shader* shader : found) EXPECT_EQ(shader, found[0]);
    EXPECT_EQ(render::shader_count(), 1);
}

// DrawBitmap leaves its quad pending, and the shader calls that follow reach the renderer at once
// without flushing it, so no draw of A appears. SetShader(nullptr) shows as "none" and clears the
// current shader.
TEST(ShaderCache, SetShaderAndItsTextureAndParametersGoStraightToTheRenderer) {
    ShaderRun run;
    TestBitmap sprite(run.renderer, "A", 8, 8);
    TestBitmap normals(run.renderer, "N", 8, 8);
    Shader* shader = nullptr;
    run.draw([&](MirvoInterface& mv) {
        shader = mv.ShaderTable->GetShader("lit");
        mv.DrawBitmap(sprite.get(), 0, 0);  // pending in the batch
        mv.ShaderTable->SetShader(shader);
        mv.ShaderTable->SetShaderTexture(1, normals.get());
        mv.ShaderTable->SetShaderParameter(1, 2, 0xFFFFFFFFu);
        mv.ShaderTable->SetShader(nullptr);
    });
    EXPECT_EQ(run.drawn,
              (Lines{"LoadShader(lit)", "SetTexture(0, A)", "SetShader(lit)", "SetTexture(1, N)",
                     "SetShaderParameter(1, 2, 4294967295)", "SetShader(none)"}))
        << "no flush: the pending quad is not drawn";
    EXPECT_EQ(render::current_shader(), nullptr);
}

// Trace of the first quad: 5x4 scaled by 2 is 10x8. The odd width shifts the centre by half a
// scaled pixel, from x 20 to 19, so x runs from 14 to 24 and y from 6 to 14. u reaches the
// bitmap's u_right of 0.5. An alpha of 0 still draws, leaving 0 in the colour's top byte.
TEST(ShaderCache, DrawShadedBitmapIsOneUnbatchedQuadPlacedAsARotatedBitmap) {
    ShaderRun run;
    TestBitmap sprite(run.renderer, "A", 5, 4);  // an odd width moves half a pixel
    TestBitmap other(run.renderer, "B", 4, 4);
    sprite.record.hw.u_right = 0.5f;
    run.draw([&](MirvoInterface& mv) {
        mv.DrawBitmap(other.get(), 0, 0);
        mv.SetAlpha(0.0f);  // no alpha check: still drawn
        mv.ShaderTable->DrawShadedBitmap(sprite.get(), 20, 10, 0.0f, 2.0f);
        sprite.record.state = MV_BITMAP_LOADING;  // no state check either
        // At scale 1 the centre is at (19.5, 10). The corner offset (-2.5, -2) turned a quarter
        // turn becomes (2, -2.5), which gives the (21.5, 7.5) checked below.
        mv.ShaderTable->DrawShadedBitmap(sprite.get(), 20, 10, static_cast<float>(M_PI / 2), 1.0f);
        // A null bitmap draws nothing, so only two shaded quads are recorded.
        mv.ShaderTable->DrawShadedBitmap(nullptr, 0, 0, 0, 1);  // nothing to draw
    });
    EXPECT_EQ(run.drawn_starting("DrawIndexed").size(), 0u) << "the batch is not flushed";
    EXPECT_EQ(run.drawn_starting("DrawShadedBitmap"),
              (Lines{"DrawShadedBitmap(A)", "DrawShadedBitmap(A)"}));
    ASSERT_EQ(run.renderer.shaded_quads.size(), 2u);
    const auto& q = run.renderer.shaded_quads[0];
    // 10 x 8 around (19, 10): the centre moved by half a scaled pixel.
    const float expected[4][4] = {
        {14, 6, 0, 0}, {24, 6, 0.5f, 0}, {14, 14, 0, 1}, {24, 14, 0.5f, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(q[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(q[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(q[i].v, expected[i][3]) << i;
        EXPECT_EQ(q[i].colour >> 24, 0u) << "the current colour and alpha";
    }
    const auto& r = run.renderer.shaded_quads[1];  // a quarter turn
    EXPECT_NEAR(r[0].x, 21.5f, 1e-4);
    EXPECT_NEAR(r[0].y, 7.5f, 1e-4);
}

// A vertex filter that moves every vertex 100 to the right; the context pointer is unused.
void shift_right(Vertex* vertices, int32_t count, void*) {
    for (int32_t i = 0; i < count; ++i) vertices[i].x += 100;
}

// A 4x4 bitmap at (10, 10) has its left edge at x 8, and the pushed filter moves it to 108. This
// shows the shaded quad passes through the vertex filter stack.
TEST(ShaderCache, DrawShadedBitmapRunsTheVertexFilters) {
    ShaderRun run;
    TestBitmap sprite(run.renderer, "A", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        mv.PushVertexFilter(shift_right, nullptr);
        mv.ShaderTable->DrawShadedBitmap(sprite.get(), 10, 10, 0.0f, 1.0f);
        mv.PopVertexFilter();
    });
    ASSERT_EQ(run.renderer.shaded_quads.size(), 1u);
    EXPECT_FLOAT_EQ(run.renderer.shaded_quads[0][0].x, 108.0f);
}

}  // namespace
}  // namespace mirvo::test
