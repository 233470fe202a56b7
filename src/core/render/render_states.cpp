// Render states. The blend and draw modes are cached so that setting the mode in
// force costs nothing and keeps the batch going.
#include "render/render_states.h"

#include <algorithm>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "runtime/log.h"

namespace mirvo::render {

namespace {

// invalidate_cached_modes stores this in both caches, so a later mode call with any other value
// fails the equality check and reaches the renderer.
constexpr int32_t kInvalidMode = 16;

// These are the only ids the render-state setters pass on; any other id gets a warning.
enum RenderStateId : int32_t { kDepthTest = 10, kSmoothFiltering = 11, kTextureAddressing = 12 };

}  // namespace

void SetBlendMode(int32_t mode) {
    // Forced before the cache check, so the cache holds 1 while the overdraw view is on.
    if (overdraw_view()) mode = 1;  // additive: overlapping quads add up
    DrawBatcher& b = batcher();
    if (mode == b.blend_mode) return;
    // Pending quads are drawn with the old mode before it changes; the cache updates even when
    // there is no renderer.
    Flush();
    b.blend_mode = mode;
    if (RendImp* renderer = platform::renderer_imp()) renderer->ops->SetBlendMode(renderer, mode);
}

void SetDrawMode(int32_t mode) {
    DrawBatcher& b = batcher();
    if (mode == b.draw_mode) return;
    Flush();
    b.draw_mode = mode;
    if (RendImp* renderer = platform::renderer_imp()) renderer->ops->SetDrawMode(renderer, mode);
}

void invalidate_cached_modes() {
    batcher().blend_mode = kInvalidMode;
    batcher().draw_mode = kInvalidMode;
}

void SetDepthRange(float min_depth, float mid_depth, float max_depth) {
    Flush();
    DepthState& depth = depth_state();
    // The minimum is at least 0.1 and the maximum at least the minimum, while the middle is passed
    // as given; (0, 5, -1) becomes (0.1, 5, 0.1).
    depth.range_min = std::max(min_depth, 0.1f);
    depth.range_mid = mid_depth;
    depth.range_max = std::max(max_depth, depth.range_min);
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetDepthRange(renderer, depth.range_min, depth.range_mid, depth.range_max);
}

void SetDepth(float depth) {
    depth_state().depth = depth;
    // Only the template's z changes, with no flush, so quads made from now on take the new depth.
    for (Vertex& vertex : draw_state().quad_template) vertex.z = depth;
}

float GetDepth() {
    return depth_state().depth;
}

void SetRendererMode(int32_t mode) {
    Flush();
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetRendererMode(renderer, mode);
}

void SetRenderStateb(int32_t id, bool8 value) {
    Flush();
    RendImp* renderer = platform::renderer_imp();
    // Each setter flushes even for an id it rejects; with no renderer, a supported id is silently
    // dropped.
    if (id == kDepthTest || id == kSmoothFiltering) {
        if (renderer == nullptr) return;
        if (id == kDepthTest)
            renderer->ops->SetRenderState10(renderer, value);
        else
            renderer->ops->SetRenderState11(renderer, value);
        return;
    }
    runtime::Popup(MV_LEVEL_WARNING,
                   "SetRenderStateb (%d, %s) state not supported with this method.", id,
                   value ? "true" : "false");
}

void SetRenderStatef(int32_t id, float value) {
    // No float state is supported, so every call warns and nothing flushes.
    runtime::Popup(MV_LEVEL_WARNING,
                   "SetRenderStatef (%d, %g) state not supported with this method.", id,
                   static_cast<double>(value));
}

void SetRenderStatei(int32_t id, int32_t value) {
    Flush();
    if (id == kTextureAddressing) {
        if (RendImp* renderer = platform::renderer_imp())
            renderer->ops->SetRenderState12(renderer, value);
        return;
    }
    runtime::Popup(MV_LEVEL_WARNING,
                   "SetRenderStatei (%d, %d) state not supported with this method.", id, value);
}

}  // namespace mirvo::render
