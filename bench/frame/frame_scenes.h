/* The scenes of the whole-frame benchmark, generated the same way by the benchmark
   program (C, run by mirvo) and by the SDL peer (C++), so that both draw exactly the
   same rectangles, sprites, lines, meshes and text at 1280x720. */
#ifndef MIRVO_FRAME_SCENES_H
#define MIRVO_FRAME_SCENES_H

#include <stdint.h>
#include <string.h>

#define FRAME_WIDTH 1280
#define FRAME_HEIGHT 720
#define FRAME_CLEAR_COLOUR 0x203040u

#define RECT_COUNT 10000
#define RECT_SIZE 32
#define RECT_ALPHA 127 /* SetAlpha(0.5) gives 0.5 x 255, truncated */
#define LINE_COUNT 5000
#define LINE_REACH 100 /* a line ends up to this many pixels away in each axis */
#define MESH_COUNT 100
#define MESH_CELLS 10 /* a mesh is a grid of MESH_CELLS x MESH_CELLS quads */
#define MESH_CELL 12  /* pixels */
#define MESH_VERTICES ((MESH_CELLS + 1) * (MESH_CELLS + 1))
#define MESH_INDICES (MESH_CELLS * MESH_CELLS * 6)
#define SPRITE_COUNT 10000 /* drawn at the rectangles' places */
#define SPRITE_SIZE 32
#define SPRITE_FILE "data/sprite.png" /* in the game folder, written by the benchmark */
#define TEXT_FONT_FILE "data/text.mft" /* DejaVu Sans, 16 pixels, bytes 0 to 255 */
#define TEXT_FONT_PIXELS 16
#define TEXT_ROWS 40
#define TEXT_COLUMNS 80
#define TEXT_LINE_STEP 18 /* pixels from one line's top to the next */

/* Eight colours, 0xRRGGBB. */
static const uint32_t frame_palette[8] = {0xE04030u, 0x30C060u, 0x3070E0u, 0xE0C030u,
                                          0xC040C0u, 0x40C0C0u, 0xF08040u, 0xA0A0A0u};

/* A small linear congruential generator: the same numbers in C and C++. */
typedef struct FrameRandom {
    uint32_t state;
} FrameRandom;

static inline uint32_t frame_random(FrameRandom* r, uint32_t range) {
    r->state = r->state * 1664525u + 1013904223u;
    return (r->state >> 8) % range;
}

typedef struct FrameRect {
    int32_t x, y;
    uint32_t colour; /* 0xRRGGBB */
} FrameRect;

typedef struct FrameLine {
    int32_t x1, y1, x2, y2;
    uint32_t colour; /* 0xRRGGBB */
} FrameLine;

/* A mesh vertex: pixel position and colour 0xAARRGGBB. */
typedef struct FrameMeshVertex {
    float x, y;
    uint32_t colour;
} FrameMeshVertex;

typedef struct FrameMesh {
    FrameMeshVertex vertices[MESH_VERTICES];
} FrameMesh;

static inline void frame_make_rects(FrameRect* rects) {
    FrameRandom r = {2024u};
    int i;
    for (i = 0; i < RECT_COUNT; ++i) {
        rects[i].x = (int32_t)frame_random(&r, FRAME_WIDTH - RECT_SIZE);
        rects[i].y = (int32_t)frame_random(&r, FRAME_HEIGHT - RECT_SIZE);
        rects[i].colour = frame_palette[i % 8];
    }
}

static inline void frame_make_lines(FrameLine* lines) {
    FrameRandom r = {7u};
    int i;
    for (i = 0; i < LINE_COUNT; ++i) {
        lines[i].x1 = (int32_t)frame_random(&r, FRAME_WIDTH);
        lines[i].y1 = (int32_t)frame_random(&r, FRAME_HEIGHT);
        lines[i].x2 = lines[i].x1 + (int32_t)frame_random(&r, 2 * LINE_REACH + 1) - LINE_REACH;
        lines[i].y2 = lines[i].y1 + (int32_t)frame_random(&r, 2 * LINE_REACH + 1) - LINE_REACH;
        lines[i].colour = frame_palette[i % 8];
    }
}

/* Meshes are grids placed at random, their vertex colours varying over the grid
   (alpha 200, so every pixel blends). Indices are shared by all meshes. */
static inline void frame_make_meshes(FrameMesh* meshes, uint16_t* indices) {
    const int span = MESH_CELLS * MESH_CELL;
    FrameRandom r = {99u};
    int m, row, column, k = 0;
    for (m = 0; m < MESH_COUNT; ++m) {
        const float left = (float)frame_random(&r, FRAME_WIDTH - span);
        const float top = (float)frame_random(&r, FRAME_HEIGHT - span);
        const uint32_t base = frame_palette[m % 8];
        for (row = 0; row <= MESH_CELLS; ++row)
            for (column = 0; column <= MESH_CELLS; ++column) {
                FrameMeshVertex* v = &meshes[m].vertices[row * (MESH_CELLS + 1) + column];
                const uint32_t shift = (uint32_t)(row * 12 + column * 7) & 0x7F;
                v->x = left + (float)(column * MESH_CELL);
                v->y = top + (float)(row * MESH_CELL);
                v->colour = 200u << 24 | ((base + (shift << 16) + (shift << 0)) & 0xFFFFFFu);
            }
    }
    for (row = 0; row < MESH_CELLS; ++row)
        for (column = 0; column < MESH_CELLS; ++column) {
            const uint16_t a = (uint16_t)(row * (MESH_CELLS + 1) + column);
            const uint16_t b = (uint16_t)(a + 1);
            const uint16_t c = (uint16_t)(a + MESH_CELLS + 1);
            const uint16_t d = (uint16_t)(c + 1);
            indices[k++] = a;
            indices[k++] = b;
            indices[k++] = c;
            indices[k++] = b;
            indices[k++] = d;
            indices[k++] = c;
        }
}

/* The sprite: a round glow, 0xAARRGGBB, clear at the corners and half transparent
   over most of its area, so that nearly every pixel blends. */
static inline void frame_make_sprite(uint32_t* pixels) {
    int x, y;
    for (y = 0; y < SPRITE_SIZE; ++y)
        for (x = 0; x < SPRITE_SIZE; ++x) {
            const int dx = 2 * x + 1 - SPRITE_SIZE, dy = 2 * y + 1 - SPRITE_SIZE;
            const int d2 = dx * dx + dy * dy, r2 = SPRITE_SIZE * SPRITE_SIZE;
            const uint32_t alpha = d2 >= r2 ? 0u : (uint32_t)(255 * (r2 - d2) / r2);
            pixels[y * SPRITE_SIZE + x] =
                alpha << 24 | (uint32_t)(0xFF - 2 * y) << 16 | (uint32_t)(0x80 + 2 * x) << 8 | 0x40u;
        }
}

/* The text: TEXT_ROWS lines of exactly TEXT_COLUMNS characters of words, line by line
   into `text` (TEXT_ROWS x (TEXT_COLUMNS + 1) bytes, each line ended by a zero). */
static inline void frame_make_text(char* text) {
    static const char* const words[] = {"engine", "text", "quad", "glyph", "frame", "batch",
                                        "font", "layout", "line", "wrap", "sample", "Mirvo"};
    FrameRandom r = {314u};
    int row;
    for (row = 0; row < TEXT_ROWS; ++row) {
        char* line = text + row * (TEXT_COLUMNS + 1);
        int length = 0;
        while (length < TEXT_COLUMNS) {
            const char* word = words[frame_random(&r, 12)];
            int n = (int)strlen(word);
            if (length + n + 1 > TEXT_COLUMNS) { /* fill the rest with letters */
                memset(line + length, 'x', (size_t)(TEXT_COLUMNS - length));
                length = TEXT_COLUMNS;
                break;
            }
            memcpy(line + length, word, (size_t)n);
            line[length + n] = ' ';
            length += n + 1;
        }
        line[TEXT_COLUMNS] = 0;
    }
}

#endif
