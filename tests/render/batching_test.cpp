// The draw batcher against the scripted renderer: how quads become batches, what
// each primitive writes, which state changes flush, the vertex filter stack and
// the developer's overdraw view.
#include <cmath>
#include <thread>

#include "draw_fixture.h"
#include "render/draw_batcher.h"
#include "render/vertex_filters.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// Sixty-five quads of an 8 by 8 sprite: the first 64 fill one batch and the 65th starts a second.
// In each DrawIndexed line the last two numbers are the vertex and triangle counts: 64 quads give
// 64 × 4 = 256 vertices and 64 × 2 = 128 triangles, with 64 × 6 = 384 indices. The first number
// moves from 0 to 1 for the second batch.
TEST(Batching, SixtyFourQuadsMakeOneBatchAndTheNextStartsTheNextRingBuffer) {
    DrawRun run;
    TestBitmap sprite(run.renderer, "A", 8, 8);
    run.draw([&](MirvoInterface& mv) {
        for (int i = 0; i < 65; ++i) mv.DrawBitmap(sprite.get(), static_cast<float>(i), 0.0f);
        render::Flush();
    });
    EXPECT_EQ(run.drawn_starting("DrawIndexed"),
              (Lines{"DrawIndexed(0, 256, 128)", "DrawIndexed(1, 4, 2)"}));
    // One bind at the first draw, plus one send for each of the two batches, gives three identical
    // SetTexture lines.
    EXPECT_EQ(run.drawn_starting("SetTexture"),
              (Lines{"SetTexture(0, A)", "SetTexture(0, A)", "SetTexture(0, A)"}))
        << "bound once, then sent with each batch";
    ASSERT_EQ(run.batches.size(), 2u);
    EXPECT_EQ(run.batches[0].indices.size(), 384u);
    // The last quad of the first batch and the only quad of the second.
    EXPECT_EQ(run.batches[0].vertices[252].x, 63.0f);
    // Quad 64 is alone in the second batch, so its top-left corner is vertex 0.
    EXPECT_EQ(run.batches[1].vertices[0].x, 64.0f);
    // Vertex 3 is the bottom-right corner: x = 64 + 8 and y = 0 + 8.
    EXPECT_EQ(run.batches[1].vertices[3].x, 72.0f);
    EXPECT_EQ(run.batches[1].vertices[3].y, 8.0f);
}

// Drawing A and B in turn means the texture changes at every call, so each quad is flushed as its
// own one-quad batch. The 34 batches count 0 to 31, then start again at 0 and 1.
TEST(Batching, EveryTextureChangeFlushesAndTheRingWrapsAfterThirtyTwoBatches) {
    DrawRun run;
    TestBitmap a(run.renderer, "A", 4, 4);
    TestBitmap b(run.renderer, "B", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        for (int i = 0; i < 34; ++i) mv.DrawBitmap(i % 2 == 0 ? a.get() : b.get(), 0.0f, 0.0f);
        render::Flush();
    });
    const Lines draws = run.drawn_starting("DrawIndexed");
    ASSERT_EQ(draws.size(), 34u) << "one batch a call";
    EXPECT_EQ(Lines(draws.begin(), draws.begin() + 2),
              (Lines{"DrawIndexed(0, 4, 2)", "DrawIndexed(1, 4, 2)"}));
    // Batches 32, 33 and 34 sit at indexes 31 to 33. After 31 the first number wraps to 0 and then
    // 1.
    EXPECT_EQ(Lines(draws.begin() + 31, draws.end()),
              (Lines{"DrawIndexed(31, 4, 2)", "DrawIndexed(0, 4, 2)", "DrawIndexed(1, 4, 2)"}));
}

// Each primitive's corners (top-left, top-right, bottom-left, bottom-right) and
// texture coordinates.
TEST(Batching, PrimitivesWriteTheirCornersAndTextureCoordinates) {
    // One primitive call with the four corners it should write. The arrays follow the corner order
    // in the test's heading.
    struct Case {
        const char* name;
        std::function<void(MirvoInterface&, Bitmap*)> draw;
        float x[4], y[4], u[4], v[4];
    };
    const float h = 1.0f / std::sqrt(2.0f);  // sin and cos of 45 degrees
    // Traced cases. FillRect(10, 20, 30, 40) spans x 10 to 40 and y 20 to 60, and every texture
    // coordinate is 0.5. DrawBitmapPart on the 10 by 6 bitmap takes source 2 to 7 across and 3 to
    // 6 down: u 0.2 to 0.7, v 0.5 to 1, a 5 by 3 quad placed at (1, 2). The segment from (0, 0) to
    // (10, 10) with widths 2 and 4 moves each end by half its width along the unit perpendicular
    // (−h, h).
    const Case cases[] = {
        {"FillRect", [](MirvoInterface& mv, Bitmap*) { mv.FillRect(10, 20, 30, 40); },
         {10, 40, 10, 40}, {20, 20, 60, 60}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"DrawBitmap", [](MirvoInterface& mv, Bitmap* b) { mv.DrawBitmap(b, 5, 6); },
         {5, 15, 5, 15}, {6, 6, 12, 12}, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"DrawBitmapRotated, odd sizes move the centre by half a scaled pixel",
         [](MirvoInterface& mv, Bitmap* b) { mv.DrawBitmapRotated(b, 100, 50, 0.0f, 2.0f); },
         {90, 108, 90, 108}, {44, 44, 54, 54}, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"DrawBitmapRotated by a quarter turn",
         [](MirvoInterface& mv, Bitmap* b) {
             // The bitmap is 10 by 6 at scale 1. Turned a quarter around (100, 50), it stands 6
             // wide and 10 tall, and its top-left corner lands at (103, 45).
             mv.DrawBitmapRotated(b, 100, 50, static_cast<float>(M_PI / 2), 1.0f);
         },
         {103, 103, 97, 97}, {45, 55, 45, 55}, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"DrawBitmapPart",
         [](MirvoInterface& mv, Bitmap* b) { mv.DrawBitmapPart(b, 1, 2, 2, 3, 7, 6); },
         {1, 6, 1, 6}, {2, 2, 5, 5}, {0.2f, 0.7f, 0.2f, 0.7f}, {0.5f, 0.5f, 1, 1}},
        {"DrawBitmapSegment",
         [](MirvoInterface& mv, Bitmap* b) {
             // The widths come before the eight colour values. At (0, 0) the corners are ±1 along
             // the perpendicular, and at (10, 10) they are ±2.
             mv.DrawBitmapSegment(b, 0, 0, 10, 10, 2, 4, 1, 1, 1, 1, 1, 1, 1, 1);
         },
         {-h, h, 10 - 2 * h, 10 + 2 * h}, {h, -h, 10 + 2 * h, 10 - 2 * h}, {0, 1, 0, 1}, {0, 0, 1, 1}},
    };
    // Each case gets a fresh run and bitmap, so no state from one case carries into the next.
    for (const Case& c : cases) {
        DrawRun run;
        TestBitmap bitmap(run.renderer, "B", 10, 6);
        // Only the rotated "odd" case shrinks the bitmap to 9 by 5. At scale 2 that is 18 by 10;
        // centred, it would span 91 to 109 and 45 to 55. The expected quad is one unit (half of a
        // 2-unit pixel) up and left of that. The texture still spans 0 to 1.
        if (std::string(c.name).find("odd") != std::string::npos) bitmap.record.width = 9;
        if (std::string(c.name).find("odd") != std::string::npos) bitmap.record.height = 5;
        run.draw([&](MirvoInterface& mv) {
            c.draw(mv, bitmap.get());
            render::Flush();
        });
        ASSERT_EQ(run.batches.size(), 1u) << c.name;
        const auto& quad = run.batches[0].vertices;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(quad[i].x, c.x[i], 0.01f) << c.name << " corner " << i;
            EXPECT_NEAR(quad[i].y, c.y[i], 0.01f) << c.name << " corner " << i;
            EXPECT_NEAR(quad[i].u, c.u[i], 1e-6f) << c.name << " corner " << i;
            EXPECT_NEAR(quad[i].v, c.v[i], 1e-6f) << c.name << " corner " << i;
            // No case sets a depth, so every corner carries 0.5, the depth also seen before any
            // SetDepth call.
            EXPECT_EQ(quad[i].z, 0.5f) << c.name;
        }
    }
}

// With both ends at (3, 4) there is no direction to offset along. The width of 8 is ignored and
// all four corners sit on the point.
TEST(Batching, ASegmentOfNoLengthCollapsesOntoItsPoint) {
    DrawRun run;
    TestBitmap bitmap(run.renderer, "B", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        mv.DrawBitmapSegment(bitmap.get(), 3, 4, 3, 4, 8, 8, 1, 1, 1, 1, 1, 1, 1, 1);
        render::Flush();
    });
    ASSERT_EQ(run.batches.size(), 1u);
    for (const Vertex& corner : run.batches[0].vertices) {
        EXPECT_EQ(corner.x, 3.0f);
        EXPECT_EQ(corner.y, 4.0f);
    }
}

TEST(Batching, ColourAlphaAndDepthTravelInTheVerticesInTheRenderersOrder) {
    DrawRun run;  // the scripted renderer asks for red, green, blue, alpha
    TestBitmap bitmap(run.renderer, "B", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        mv.SetColor(1.0f, 0.5f, 0.25f);
        mv.SetAlpha(0.5f);
        mv.SetDepth(0.75f);
        mv.FillRect(0, 0, 1, 1);
        // Segment edges carry their own colours; the quad after it has the current one.
        mv.DrawBitmapSegment(bitmap.get(), 0, 0, 5, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0.2f);
        // FillRect is untextured and the sprites use the bitmap, so the texture change ends the
        // first batch. The segment and this bitmap share the second batch.
        mv.DrawBitmap(bitmap.get(), 0, 0);
        render::Flush();
    });
    EXPECT_EQ(run.drawn_starting("DrawIndexed").size(), 2u) << "no flush for colour or depth";
    ASSERT_EQ(run.batches.size(), 2u);
    const auto& rect = run.batches[0].vertices;
    // Depth 0.75 lands in z without a flush.
    EXPECT_EQ(colour_bytes(rect[0]), (std::vector<int>{255, 127, 63, 127}));
    EXPECT_EQ(rect[3].z, 0.75f);
    const auto& sprites = run.batches[1].vertices;
    // The segment's first edge is opaque blue from the first four colour values. Its far edge is
    // red with alpha 0.2 × 255 = 51.
    EXPECT_EQ(colour_bytes(sprites[0]), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(colour_bytes(sprites[3]), (std::vector<int>{255, 0, 0, 51}));
    // Vertex 4 is the first corner of the DrawBitmap quad that follows the segment's four
    // vertices.
    EXPECT_EQ(colour_bytes(sprites[4]), (std::vector<int>{255, 127, 63, 127}))
        << "the next quad is back to the current colour";
}

// Markup sets colours as bytes: the same state as SetColor of byte / 255, in both
// vertex colour orders.
TEST(Batching, ColoursGivenAsBytesAreTheColoursSetColorPacks) {
    // The colour order is global, so it is saved here and restored at the end.
    const bool order = render::draw_state().blue_first;
    // Every byte value is tried in both orders. Green is its complement and blue stays 0.
    for (const bool blue_first : {false, true}) {
        render::set_vertex_colour_order(blue_first);
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<uint8_t>(value);
            const auto other = static_cast<uint8_t>(255 - value);
            if (blue_first) render::SetColorBlueFirst(value / 255.0f, other / 255.0f, 0.0f);
            else render::SetColorRedFirst(value / 255.0f, other / 255.0f, 0.0f);
            // This is a copy taken before set_colour_bytes overwrites the state. The reference on
            // the next line then reads the state after the byte call.
            const render::DrawState packed = render::draw_state();
            render::set_colour_bytes(byte, other, 0);
            const render::DrawState& bytes = render::draw_state();
            ASSERT_EQ(bytes.packed_colour, packed.packed_colour) << value << " " << blue_first;
            ASSERT_EQ(bytes.quad_template[3].colour, packed.quad_template[3].colour);
            // The float components must match too, not just the packed word and the quad
            // template's colour.
            ASSERT_EQ((std::vector<float>{bytes.red, bytes.green, bytes.blue}),
                      (std::vector<float>{packed.red, packed.green, packed.blue}));
        }
    }
    // Resetting and restoring the order keep later tests from inheriting the last colour set here.
    render::reset_draw_state();
    render::set_vertex_colour_order(order);
}

// A negative alpha drops FillRect and DrawBitmap. DrawBitmapRotated is still drawn, with its alpha
// byte stored as 0.
TEST(Batching, NoAlphaSuppressesFillRectAndDrawBitmapOnly) {
    DrawRun run;
    TestBitmap bitmap(run.renderer, "B", 4, 4);
    float depth_read = 0;
    run.draw([&](MirvoInterface& mv) {
        mv.SetAlpha(-1.0f);
        mv.FillRect(0, 0, 10, 10);
        mv.DrawBitmap(bitmap.get(), 0, 0);
        mv.DrawBitmapRotated(bitmap.get(), 5, 5, 0, 1);
        // The depth read back is still the default 0.5.
        depth_read = mv.GetDepth();
        render::Flush();
    });
    ASSERT_EQ(run.batches.size(), 1u);
    EXPECT_EQ(run.batches[0].vertices.size(), 4u) << "only the rotated bitmap";
    // In memory order alpha is the last byte, the top 8 bits of the packed colour.
    EXPECT_EQ(run.batches[0].vertices[0].colour >> 24, 0u) << "alpha stored as 0";
    EXPECT_EQ(depth_read, 0.5f);
}

// Each bitmap primitive is fed a null bitmap, a loading one and one that was never uploaded, and
// none of them adds a vertex.
TEST(Batching, BitmapsThatAreNotReadyDrawNothing) {
    DrawRun run;
    TestBitmap loading(run.renderer, "L", 4, 4);
    loading.record.state = MV_BITMAP_LOADING;
    TestBitmap not_uploaded(run.renderer, "U", 4, 4);
    not_uploaded.record.hw.loaded = 0;
    // Vertex fields in order: x, y, z, packed colour, u, v.
    const Vertex triangle[3] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                                {4, 0, 0.5f, 0xFFFFFFFF, 1, 0},
                                {0, 4, 0.5f, 0xFFFFFFFF, 0, 1}};
    const uint16_t indices[3] = {0, 1, 2};
    run.draw([&](MirvoInterface& mv) {
        for (Bitmap* bitmap : {static_cast<Bitmap*>(nullptr), loading.get(), not_uploaded.get()}) {
            mv.DrawBitmap(bitmap, 0, 0);
            mv.DrawBitmapRotated(bitmap, 0, 0, 1, 1);
            mv.DrawBitmapPart(bitmap, 0, 0, 0, 0, 2, 2);
            mv.DrawBitmapSegment(bitmap, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
        }
        // Only a null bitmap means untextured triangles; one not ready draws nothing.
        mv.DrawTriangles(loading.get(), triangle, 3, indices, 3);
        mv.DrawTriangles(not_uploaded.get(), triangle, 3, indices, 3);
        render::Flush();
    });
    EXPECT_TRUE(run.batches.empty());
}

// The quad template starts in the packed colour (opaque white) and the depth, so a
// quad drawn before the first frame (here in init) looks like a line drawn there.
TEST(Batching, AQuadDrawnBeforeTheFirstFrameIsOpaqueWhite) {
    DrawRun run;
    // The init hook draws before any frame has begun, and flushes there so the quad reaches the
    // renderer at once.
    run.harness.on_init = [&] {
        run.harness.mv()->FillRect(1, 2, 3, 4);
        render::Flush();
        return true;
    };
    // The frame body stops the run at once, so the only drawing recorded is the one from init.
    run.run([](int) { return false; });
    ASSERT_FALSE(run.renderer.draws.empty());
    const std::vector<Vertex>& quad = run.renderer.draws.front().vertices;
    ASSERT_EQ(quad.size(), 4u);
    for (const Vertex& corner : quad) {
        EXPECT_EQ(corner.colour, 0xFFFFFFFFu);
        EXPECT_EQ(corner.z, 0.5f);
    }
    // FillRect(1, 2, 3, 4) puts the bottom-right corner at (1 + 3, 2 + 4).
    EXPECT_EQ(quad[3].x, 4.0f);
    EXPECT_EQ(quad[3].y, 6.0f);
}

// A pending quad must reach DrawIndexed before any renderer call that a state change makes.
TEST(Batching, StateChangesFlushFirstAndAnUnchangedModeDoesNot) {
    struct Case {
        const char* name;
        std::function<void(MirvoInterface&)> change;
        const char* call;  // the renderer call the change makes, after the flush
    };
    // Static, so the lambdas can use it without capturing anything.
    static Bitmap target_bitmap{};
    // The bitmap's name field is a non-const char pointer, and the recorded call prints it as T.
    target_bitmap.name = const_cast<char*>("T");
    const Case cases[] = {
        {"blend mode", [](MirvoInterface& mv) { mv.SetBlendMode(2); }, "SetBlendMode(2)"},
        {"draw mode", [](MirvoInterface& mv) { mv.SetDrawMode(0); }, "SetDrawMode(0)"},
        {"renderer mode", [](MirvoInterface& mv) { mv.SetRendererMode(3); }, "SetRendererMode(3)"},
        {"depth test", [](MirvoInterface& mv) { mv.SetRenderStateb(10, 1); }, "SetRenderState10(1)"},
        {"filtering", [](MirvoInterface& mv) { mv.SetRenderStateb(11, 0); }, "SetRenderState11(0)"},
        {"addressing", [](MirvoInterface& mv) { mv.SetRenderStatei(12, 2); }, "SetRenderState12(2)"},
        {"depth range", [](MirvoInterface& mv) { mv.SetDepthRange(0, 0.5f, 0.05f); },
         "SetDepthRange(0.1, 0.5, 0.1)"},
        {"push transform", [](MirvoInterface& mv) { mv.PushTransform(nullptr); }, "SetTransform()"},
        {"pop transform", [](MirvoInterface& mv) { mv.PopTransform(); }, "SetTransform()"},
        {"viewport", [](MirvoInterface& mv) { mv.SetViewport(1, 2, 3, 4); }, "SetViewport(1, 2, 3, 4)"},
        {"reset viewport", [](MirvoInterface& mv) { mv.ResetViewport(); }, "ResetViewport()"},
        {"clear", [](MirvoInterface& mv) { mv.Clear(7, 0, 0); }, "Clear(7, 0, 0)"},
        {"render target", [](MirvoInterface& mv) { mv.SetRenderTarget(&target_bitmap); },
         "SetRenderTarget(T)"},
        {"line", [](MirvoInterface& mv) { mv.DrawLine(0, 0, 1, 1); }, "DrawLine(0, 0, 1, 1)"},
    };
    // In each case a single quad waits in the batch while the change runs.
    for (const Case& c : cases) {
        DrawRun run;
        run.draw([&](MirvoInterface& mv) {
            mv.FillRect(0, 0, 1, 1);
            // These match the modes each scene starts with (SetBlendMode(0), SetDrawMode(1) in the
            // frame test), so they must not flush.
            mv.SetBlendMode(0);  // the mode in force: no flush
            mv.SetDrawMode(1);
            ASSERT_TRUE(run.renderer.calls_starting("DrawIndexed").empty()) << c.name;
            c.change(mv);
            // The render target is set back to null before the body returns.
            if (std::string(c.name) == "render target") mv.SetRenderTarget(nullptr);
        });
        // With only one quad pending, the flush appears as DrawIndexed(0, 4, 2).
        auto draw = std::find(run.drawn.begin(), run.drawn.end(), "DrawIndexed(0, 4, 2)");
        auto call = std::find(run.drawn.begin(), run.drawn.end(), c.call);
        ASSERT_NE(draw, run.drawn.end()) << c.name;
        ASSERT_NE(call, run.drawn.end()) << c.name;
        EXPECT_LT(draw, call) << c.name << ": the pending quad is drawn first";
    }
}

// State ids 5, 3 and 7 are refused through the typed setter each one goes to. The popup echoes the
// values as given (true, 1.5, -2), and the renderer never receives a SetRenderState call.
TEST(Batching, UnsupportedRenderStatesArePoppedUp) {
    DrawRun run;
    run.draw([&](MirvoInterface& mv) {
        mv.SetRenderStateb(5, 1);
        mv.SetRenderStatef(3, 1.5f);
        mv.SetRenderStatei(7, -2);
    });
    EXPECT_TRUE(run.popped("SetRenderStateb (5, true) state not supported with this method."));
    EXPECT_TRUE(run.popped("SetRenderStatef (3, 1.5) state not supported with this method."));
    EXPECT_TRUE(run.popped("SetRenderStatei (7, -2) state not supported with this method."));
    EXPECT_TRUE(run.drawn_starting("SetRenderState").empty());
}

// Either count above 32768 refuses the whole call. Exactly 32768 vertices with 32766 indices
// (10922 triangles) is drawn.
TEST(Batching, DrawTrianglesTakesAtMost32768VerticesAndIndices) {
    struct Case {
        int32_t vertices, indices;
        const char* popup;  // empty: drawn
    };
    const Case cases[] = {
        {32768, 32766, ""},
        {32769, 3,
         "Too many vertices (32769) for DrawTriangles call. Maximum is 32768. Not drawing anything "
         "for this call."},
        {3, 32769,
         "Too many indices (32769) for DrawTriangles call. Maximum is 32768. Not drawing anything "
         "for this call."},
    };
    for (const Case& c : cases) {
        DrawRun run;
        TestBitmap bitmap(run.renderer, "B", 4, 4);
        std::vector<Vertex> vertices(static_cast<size_t>(c.vertices));
        std::vector<uint16_t> indices(static_cast<size_t>(c.indices));
        // The indices repeat 0, 1, 2, so every triangle uses the first three vertices.
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % 3);
        // This marks vertex 2 so the copy in the second batch can be checked.
        vertices[2].x = 42.0f;
        run.draw([&](MirvoInterface& mv) {
            mv.FillRect(0, 0, 1, 1);
            mv.DrawTriangles(bitmap.get(), vertices.data(), c.vertices, indices.data(), c.indices);
        });
        // An empty popup text means the case is expected to draw.
        if (*c.popup == '\0') {
            EXPECT_EQ(run.drawn_starting("DrawIndexed"),
                      (Lines{"DrawIndexed(0, 4, 2)", "DrawIndexed(34, 32768, 10922)"}));
            ASSERT_EQ(run.batches.size(), 2u);
            EXPECT_EQ(run.batches[1].vertices[2].x, 42.0f);
            // The triangles bind their own bitmap.
            EXPECT_EQ(run.drawn_starting("SetTexture").back(), "SetTexture(0, B)");
            EXPECT_EQ(run.drawn_starting("LockVertexBuffer").back(), "LockVertexBuffer(1)")
                << "the ring buffer is locked again for the next quads";
        } else {
            // A refused call still leaves the earlier quad drawn, and nothing more.
            EXPECT_TRUE(run.popped(c.popup)) << c.popup;
            EXPECT_EQ(run.drawn_starting("DrawIndexed"), (Lines{"DrawIndexed(0, 4, 2)"}));
        }
    }
}

// A line flushes the pending quad and is drawn untextured. DrawLine takes the current colour and
// depth, and DrawLineVertices sends its vertices as given.
TEST(Batching, LinesDrawAfterTheBatchWithoutTexture) {
    DrawRun run;
    TestBitmap bitmap(run.renderer, "B", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        mv.DrawBitmap(bitmap.get(), 0, 0);
        mv.SetColor(0, 1, 0);
        mv.SetDepth(0.25f);
        mv.DrawLine(1, 2, 3, 4);
        const Vertex pair[2] = {{5, 6, 0.9f, 0x11223344u, 0, 0}, {7, 8, 0.9f, 0x11223344u, 0, 0}};
        mv.DrawLineVertices(pair);
    });
    EXPECT_EQ(run.drawn_starting("DrawIndexed"), (Lines{"DrawIndexed(0, 4, 2)"}));
    EXPECT_EQ(run.drawn_starting("SetTexture"),
              (Lines{"SetTexture(0, B)", "SetTexture(0, B)", "SetTexture(0, null)"}));
    ASSERT_EQ(run.renderer.lines.size(), 2u);
    const Vertex& from = run.renderer.lines[0].first;
    EXPECT_EQ(from.x, 1.0f);
    EXPECT_EQ(from.z, 0.25f);
    EXPECT_EQ(colour_bytes(from), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(run.renderer.lines[1].second.colour, 0x11223344u);
}

// A vertex filter that adds the float pointed to by `amount` to each x.
void shift_right(Vertex* vertices, int32_t count, void* amount) {
    for (int32_t i = 0; i < count; ++i) vertices[i].x += *static_cast<float*>(amount);
}
// A vertex filter that sets every colour to bytes 255, 0, 0, 255.
void paint_red(Vertex* vertices, int32_t count, void*) {
    for (int32_t i = 0; i < count; ++i) vertices[i].colour = 0xFF0000FFu;
}

// The filter stack is global, so it is emptied before and after this test.
TEST(VertexFilters, TheStackRulesForPushPopRemoveAndHiding) {
    render::reset_vertex_filters();
    float one = 1, ten = 10;
    Vertex vertex{};
    auto apply = [&] {
        vertex.x = 0;
        render::ApplyVertexFilter(&vertex);
        return vertex.x;
    };
    render::PushVertexFilter(shift_right, &one);
    render::PushVertexFilter(shift_right, &ten);
    // Both entries apply: 1 + 10.
    EXPECT_EQ(apply(), 11.0f);
    render::PushVertexFilter(nullptr, nullptr);
    EXPECT_EQ(apply(), 0.0f) << "a null entry hides the two below it";
    render::PushVertexFilter(shift_right, &ten);
    // Only the entry above the null one applies.
    EXPECT_EQ(apply(), 10.0f);
    render::PopVertexFilter();
    render::PopVertexFilter();
    EXPECT_EQ(apply(), 11.0f) << "popping the null entry brings them back";

    // An entry is matched on both callback and data, so the right callback with the wrong data
    // finds nothing.
    EXPECT_FALSE(render::RemoveVertexFilter(shift_right, &vertex)) << "same callback, other data";
    EXPECT_TRUE(render::RemoveVertexFilter(shift_right, &ten)) << "the top entry is found";
    EXPECT_EQ(apply(), 1.0f);
    // A top index of 0 means one entry is left, and -1 means the stack is empty.
    EXPECT_EQ(render::vertex_filter_top(), 0);
    render::PopVertexFilter();
    render::PopVertexFilter();  // empty: ignored
    EXPECT_EQ(render::vertex_filter_top(), -1);

    // The stack holds 16 entries, so the 17th push is dropped and x reaches 16 × 1.
    for (int i = 0; i < 17; ++i) render::PushVertexFilter(shift_right, &one);
    EXPECT_EQ(render::vertex_filter_top(), 15) << "the 17th push is ignored";
    EXPECT_EQ(apply(), 16.0f);
    render::reset_vertex_filters();
}

// Filters change the vertices copied into the batch. The quad template, and so the next quad, is
// left as it was.
TEST(VertexFilters, FiltersChangeTheBatchedQuadButNotTheNextOne) {
    DrawRun run;
    float offset = 100;
    run.draw([&](MirvoInterface& mv) {
        mv.PushVertexFilter(shift_right, &offset);
        mv.PushVertexFilter(paint_red, nullptr);
        mv.FillRect(0, 0, 1, 1);
        mv.PopVertexFilter();
        mv.PopVertexFilter();
        mv.FillRect(0, 0, 1, 1);
        render::Flush();
    });
    ASSERT_EQ(run.batches.size(), 1u);
    const auto& vertices = run.batches[0].vertices;
    EXPECT_EQ(vertices[0].x, 100.0f);
    EXPECT_EQ(vertices[0].colour, 0xFF0000FFu);
    // Vertex 4 is the first corner of the second quad, drawn after both pops.
    EXPECT_EQ(vertices[4].x, 0.0f);
    EXPECT_EQ(vertices[4].colour, 0xFFFFFFFFu) << "the template kept the current colour";
}

// Input 120 in state 2 is F9 held. While it is held, quads are drawn untextured in white with
// alpha byte 25, whatever the colour set. The view also sends blend mode 1 where 0 was asked for.
TEST(Batching, TheOverdrawViewPaintsEveryQuadFaintWhiteWhileF9IsHeld) {
    DrawRun run;
    TestBitmap bitmap(run.renderer, "B", 4, 4);
    run.draw([&](MirvoInterface& mv) {
        mv.SetInputState(120, 2);  // F9 held
        mv.SetColor(1, 0, 0);
        mv.SetBlendMode(0);
        mv.DrawBitmap(bitmap.get(), 0, 0);
        render::Flush();
        // Releasing F9 and asking for blend mode 0 again puts the normal colour, texture and blend
        // mode back on the next quad.
        mv.SetInputState(120, 0);
        mv.SetBlendMode(0);
        mv.DrawBitmap(bitmap.get(), 0, 0);
        render::Flush();
    });
    ASSERT_EQ(run.batches.size(), 2u);
    EXPECT_EQ(colour_bytes(run.batches[0].vertices[0]), (std::vector<int>{255, 255, 255, 25}));
    EXPECT_EQ(colour_bytes(run.batches[1].vertices[0]), (std::vector<int>{255, 0, 0, 255}))
        << "released: normal colours at once";
    EXPECT_EQ(run.drawn_starting("SetBlendMode"), (Lines{"SetBlendMode(1)", "SetBlendMode(0)"}));
    EXPECT_EQ(run.drawn_starting("SetTexture"),
              (Lines{"SetTexture(0, null)", "SetTexture(0, B)", "SetTexture(0, B)"}))
        << "untextured while held";
}

// A Flush from another thread is refused with a popup. The quad stays pending, and the renderer
// thread's Flush draws it exactly once.
TEST(Batching, AFlushFromAnotherThreadIsRefusedInDeveloperMode) {
    DrawRun run;
    run.draw([&](MirvoInterface& mv) {
        mv.FillRect(0, 0, 1, 1);
        std::thread([] { render::Flush(); }).join();
        EXPECT_TRUE(run.renderer.calls_starting("DrawIndexed").empty());
        render::Flush();
    });
    EXPECT_TRUE(run.popped("Call to Flush from non-renderer thread."));
    EXPECT_EQ(run.drawn_starting("DrawIndexed"), (Lines{"DrawIndexed(0, 4, 2)"}));
}

}  // namespace
}  // namespace mirvo::test
