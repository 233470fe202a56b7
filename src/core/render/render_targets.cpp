// Render targets and the viewport. Drawing into a bitmap starts from the identity
// transform at a zoom of 1; returning to the screen restores both.
#include "render/render_targets.h"

#include <vector>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/transforms.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/resolution.h"

namespace mirvo::render {

namespace {

// Holds the target in force, the pushed targets with the screen as bottom entry, and the screen
// zoom saved while drawing is away from the screen.
struct RenderTargets {
    Bitmap* current = nullptr;  // null: the screen
    std::vector<Bitmap*> stack;
    float saved_zoom = 1.0f;
};

RenderTargets g_targets;

// Both a renderer object and the core's ready flag are needed before any renderer call here.
bool renderer_ready() {
    return platform::renderer_imp() != nullptr && runtime::core().renderer_ready;
}

}  // namespace

void Clear(uint32_t value1, uint32_t value2, uint32_t value3) {
    Flush();
    if (!renderer_ready()) return;
    RendImp* renderer = platform::renderer_imp();
    renderer->ops->Clear(renderer, value1, value2, value3);
}

bool8 SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Flush();
    const runtime::CoreState& state = runtime::core();
    const bool bound = runtime::program() != nullptr;
    // Program coordinates become back-buffer pixels: with scale 2 and offset 10, x = 5 becomes 20
    // and a width of 100 becomes 200.
    if (state.autoscale && bound) {
        x = runtime::truncate_to_int32(static_cast<float>(x) * state.scale_x + state.offset_x);
        y = runtime::truncate_to_int32(static_cast<float>(y) * state.scale_y + state.offset_y);
        width = runtime::truncate_to_int32(static_cast<float>(width) * state.scale_x);
        height = runtime::truncate_to_int32(static_cast<float>(height) * state.scale_y);
    }
    const float zoom = state.screen_zoom;
    // Tested after autoscaling, so a rectangle covering the applied back buffer gets no zoom.
    const bool whole_back_buffer = x == 0 && y == 0 && width == state.applied_parameters.width &&
                                   height == state.applied_parameters.height;
    if (zoom != 1.0f && bound && !whole_back_buffer) {
        x = runtime::truncate_to_int32(static_cast<float>(x) * zoom +
                                       static_cast<float>(state.zoom_offset_x));
        y = runtime::truncate_to_int32(static_cast<float>(y) * zoom +
                                       static_cast<float>(state.zoom_offset_y));
        width = runtime::truncate_to_int32(static_cast<float>(width) * zoom);
        height = runtime::truncate_to_int32(static_cast<float>(height) * zoom);
    }
    if (!renderer_ready()) return 0;
    RendImp* renderer = platform::renderer_imp();
    // A refused viewport returns 0 and leaves the transform alone; on success the top transform is
    // sent again.
    if (!renderer->ops->SetViewport(renderer, x, y, width, height)) return 0;
    send_top_transform();
    return 1;
}

void ResetViewport() {
    Flush();
    if (!renderer_ready()) return;
    RendImp* renderer = platform::renderer_imp();
    renderer->ops->ResetViewport(renderer);
    send_top_transform();
}

bool8 SetRenderTarget(Bitmap* bitmap) {
    RenderTargets& targets = g_targets;
    // Setting the same target again returns success without flushing.
    if (bitmap == targets.current) return 1;
    const bool ready = renderer_ready();
    if (ready) Flush();
    RendImp* renderer = platform::renderer_imp();
    // The renderer call is skipped when it is not ready, yet the zoom, transform and current
    // target below still change, so later calls see the new target.
    const bool8 result = ready ? renderer->ops->SetRenderTarget(renderer, bitmap) : 0;
    // Leaving the screen saves its zoom and starts from zoom 1 with a pushed identity transform,
    // and coming back restores both; switching from one bitmap to another changes neither.
    if (targets.current == nullptr && bitmap != nullptr) {
        targets.saved_zoom = runtime::core().screen_zoom;
        runtime::SetScreenZoom(1.0f);
        PushTransform(nullptr);
    } else if (targets.current != nullptr && bitmap == nullptr) {
        runtime::SetScreenZoom(targets.saved_zoom);
        PopTransform();
    }
    targets.current = bitmap;
    send_top_transform();
    return result;
}

bool8 PushRenderTarget(Bitmap* bitmap) {
    const bool8 result = SetRenderTarget(bitmap);
    std::vector<Bitmap*>& stack = g_targets.stack;
    // Capacity grows to 32 first, then doubles; the bitmap is pushed even when setting it failed.
    if (stack.size() == stack.capacity()) stack.reserve(stack.empty() ? 32 : 2 * stack.capacity());
    stack.push_back(bitmap);
    return result;
}

bool8 PopRenderTarget() {
    std::vector<Bitmap*>& stack = g_targets.stack;
    // The bottom entry, the screen pushed by push_screen_target, is never popped. With [screen, A,
    // B], the target becomes A and B is removed.
    if (stack.size() <= 1) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "PopRenderTarget: Render Target Stack is empty! You're calling too many "
                       "times PopRenderStack. Make sure you're calling same amount of "
                       "PushRenderTarget and PopRenderTarget calls during a render frame.");
        return 0;
    }
    Flush();
    const bool8 result = SetRenderTarget(stack[stack.size() - 2]);
    stack.pop_back();
    return result;
}

Bitmap* current_render_target() {
    return g_targets.current;
}
int32_t render_target_depth() {
    return static_cast<int32_t>(g_targets.stack.size());
}

void push_screen_target() {
    std::vector<Bitmap*>& stack = g_targets.stack;
    if (stack.capacity() < 32) stack.reserve(32);
    stack.push_back(nullptr);
}

void reset_render_targets() {
    g_targets.current = nullptr;
    // The screen entry goes too, so push_screen_target must run again before PopRenderTarget can
    // pop anything.
    g_targets.stack.clear();
    g_targets.saved_zoom = 1.0f;
}

}  // namespace mirvo::render
