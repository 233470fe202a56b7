// Blend and draw modes, depth, renderer mode and render states: each change that
// alters how the renderer draws flushes the pending quads first.
#pragma once

#include <cstdint>

#include "mirvo/types.h"

namespace mirvo::render {

// Interface slots 100, 101 and 120 to 126.
void SetBlendMode(int32_t mode);
void SetDrawMode(int32_t mode);
void SetDepthRange(float min_depth, float mid_depth, float max_depth);
void SetDepth(float depth);
float GetDepth();
void SetRendererMode(int32_t mode);
void SetRenderStateb(int32_t id, bool8 value);
void SetRenderStatef(int32_t id, float value);
void SetRenderStatei(int32_t id, int32_t value);

// A value no mode call uses, so the next blend and draw mode calls always reach the
// renderer (the start of each render pass).
void invalidate_cached_modes();

}  // namespace mirvo::render
