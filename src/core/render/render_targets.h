// Where drawing lands: the screen or a render-target bitmap, chosen through a stack
// whose bottom entry is the screen; the drawing rectangle (viewport) in program
// coordinates; and clearing.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"
#include "mirvo/types.h"

namespace mirvo::render {

// Interface slots 94 to 99.
void Clear(uint32_t value1, uint32_t value2, uint32_t value3);
bool8 SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void ResetViewport();
bool8 SetRenderTarget(Bitmap* bitmap);
bool8 PushRenderTarget(Bitmap* bitmap);
bool8 PopRenderTarget();

// The bitmap drawn into now, or null for the screen (the bitmap manager refuses to
// release it).
Bitmap* current_render_target();
// Entries on the render-target stack.
int32_t render_target_depth();
// Pushes the screen as the bottom entry of the render-target stack (start-up).
void push_screen_target();
// Forgets both the stack and the current target (a new run).
void reset_render_targets();

}  // namespace mirvo::render
