// What the drawing tests share: a core run on the scripted renderer whose body
// draws at the first frame, bitmaps made by hand with named textures, and the
// renderer's record read as batches.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mirvo/mirvo.h"
#include "render_run.h"

namespace mirvo::test {

using Lines = std::vector<std::string>;

// A ready bitmap whose texture the scripted renderer records as `texture`; the
// texture covers the bitmap's whole picture.
struct TestBitmap {
    Bitmap record{};
    std::string texture;

    TestBitmap(ScriptedRenderer& renderer, const std::string& texture_name, int32_t width,
               int32_t height)
        : texture(texture_name) {
        record.name = const_cast<char*>(texture.c_str());
        record.width = width;
        record.height = height;
        record.state = MV_BITMAP_READY;
        record.hw.loaded = 1;
        record.hw.u_left = 0.0f;
        record.hw.v_top = 0.0f;
        record.hw.u_right = 1.0f;
        record.hw.v_bottom = 1.0f;
        record.hw.renderer_data = &record;
        renderer.texture_names[&record] = texture;
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;
    Bitmap* get() { return &record; }
};

// Runs the core and calls `draw` once, at the first frame's render, with the
// renderer's record emptied just before; the record then holds what the drawing
// did (the frame's own calls after it are cut off).
struct DrawRun : RenderRun {
    Lines drawn;  // the calls made while `draw` ran
    std::vector<ScriptedRenderer::Draw> batches;
    std::vector<Matrix> transforms;  // sent while `draw` ran

    void draw(const std::function<void(MirvoInterface& mv)>& body) {
        run([&](int frame) {
            if (frame > 0) return false;
            renderer.calls.clear();
            renderer.draws.clear();
            renderer.transforms.clear();
            renderer.lines.clear();
            body(*harness.mv());
            drawn = renderer.calls;
            batches = renderer.draws;
            transforms = renderer.transforms;
            return false;
        });
    }

    // The calls made while drawing that start with `prefix`.
    Lines drawn_starting(const std::string& prefix) const {
        Lines found;
        for (const std::string& call : drawn)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    // Whether a popup (shown as a box in developer mode) had exactly this text.
    bool popped(const std::string& text) const { return boxed(text); }
};

// The colour bytes of a vertex in memory order.
inline std::vector<int> colour_bytes(const Vertex& vertex) {
    return {static_cast<int>(vertex.colour & 0xFF), static_cast<int>(vertex.colour >> 8 & 0xFF),
            static_cast<int>(vertex.colour >> 16 & 0xFF), static_cast<int>(vertex.colour >> 24)};
}

}  // namespace mirvo::test
