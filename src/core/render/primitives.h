// What the program draws: bitmaps whole, rotated, as segments and in parts,
// rectangles of the current colour, lines and indexed triangle lists.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"
#include "mirvo/records.h"

namespace mirvo::render {

// Interface slots 107 to 110 and 112 to 114 and 116.
void DrawBitmap(Bitmap* bitmap, float x, float y);
void DrawBitmapRotated(Bitmap* bitmap, float center_x, float center_y, float angle, float scale);
void DrawBitmapSegment(Bitmap* bitmap, float x1, float y1, float x2, float y2, float width1,
                       float width2, float red1, float green1, float blue1, float alpha1,
                       float red2, float green2, float blue2, float alpha2);
void DrawBitmapPart(Bitmap* bitmap, float x, float y, float start_x, float start_y, float end_x,
                    float end_y);
void FillRect(float x, float y, float width, float height);
void DrawLine(float x1, float y1, float x2, float y2);
void DrawLineVertices(const Vertex* vertices);
void DrawTriangles(Bitmap* bitmap, const Vertex* vertices, int32_t vertex_count,
                   const uint16_t* indices, int32_t index_count);

// A bitmap can be drawn: it exists, is ready and its texture is on the renderer.
inline bool drawable(const Bitmap* bitmap) {
    return bitmap != nullptr && bitmap->state == MV_BITMAP_READY && bitmap->hw.loaded != 0;
}

}  // namespace mirvo::render
