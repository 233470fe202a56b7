/* Gem Rain's pictures (draw.h). Sprites come from two bitmap sequences of the data
   package: sprites/gems.bms, an atlas of five gems of six frames each and four
   frames of a bomb, and sprites/ufo.bms, the saucer's eight frames. Text is drawn
   in three fonts made from DejaVu at build time, with colour and picture markup. */
#include "draw.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "random.h"

#define PI_F 3.14159265f
/* Gem kind k uses atlas frames k*6 to k*6+5, and the bomb's four frames follow every gem kind's
   frames. */
#define GEM_FRAMES 6
#define BOMB_FIRST_FRAME (GEM_KINDS * GEM_FRAMES)
#define BOMB_FRAMES 4
#define UFO_FRAMES 8
#define STAR_COUNT 110

static MirvoInterface* mv;
static Bitmap* gems;
static Bitmap* ufo;
static Bitmap* heart;
static Font* title_font;
static Font* text_font;
static Font* small_font;

/* Star positions, a size of 1 to 3 pixels that also scales brightness and parallax, and the rate
   and phase of the twinkle. */
static struct { float x, y, size, rate, phase; } stars[STAR_COUNT];

/* Returns true only when every resource loaded and both sequences have at least the frames that
   draw_item and draw_ufo index. */
int draw_init(MirvoInterface* core) {
    Random random;
    int i;
    mv = core;
    gems = mv->GetBitmap("sprites/gems.bms");
    ufo = mv->GetBitmap("sprites/ufo.bms");
    heart = mv->GetBitmap("ui/heart");
    title_font = mv->GetFont("fonts/title.mft");
    text_font = mv->GetFont("fonts/text.mft");
    small_font = mv->GetFont("fonts/small.mft");
    /* The sky is the same every run. */
    random_seed(&random, 20261213u);
    for (i = 0; i < STAR_COUNT; ++i) {
        stars[i].x = random_range(&random, 0.0f, CANVAS_W);
        stars[i].y = random_range(&random, 0.0f, 380.0f);
        /* The second draw happens only when the first is 0.15 or more, so about 15% of stars get
           size 3 and the rest split evenly between 2 and 1. The number of draws per star varies,
           but the fixed seed keeps the whole sky the same. */
        stars[i].size =
            random_unit(&random) < 0.15f ? 3.0f : (random_unit(&random) < 0.5f ? 2.0f : 1.0f);
        stars[i].rate = random_range(&random, 1.0f, 3.5f);
        stars[i].phase = random_range(&random, 0.0f, 2.0f * PI_F);
    }
    return gems != NULL && gems->frame_count >= BOMB_FIRST_FRAME + BOMB_FRAMES && ufo != NULL &&
           ufo->frame_count >= UFO_FRAMES && heart != NULL && title_font != NULL &&
           text_font != NULL && small_font != NULL;
}

/* --- small helpers ------------------------------------------------------------------ */

/* A vertex colour, 0xAARRGGBB. */
static uint32_t argb(float r, float g, float b, float a) {
    /* Alpha comes first, so after four shifts of 8 bits it sits in the top byte. Each channel is
       clamped to 0..1 and rounded: argb(1, 0, 0, 1) gives 0xFFFF0000, and 0.5 becomes 128. */
    const float channels[4] = {a, r, g, b};
    uint32_t colour = 0;
    int i;
    for (i = 0; i < 4; ++i) {
        const float c = channels[i] < 0.0f ? 0.0f : (channels[i] > 1.0f ? 1.0f : channels[i]);
        colour = colour << 8 | (uint32_t)(c * 255.0f + 0.5f);
    }
    return colour;
}

static Vertex vertex(float x, float y, uint32_t colour) {
    Vertex v;
    v.x = x;
    v.y = y;
    /* Texture coordinates stay zero; every caller here passes no bitmap to DrawTriangles. */
    v.z = 0.5f;
    v.colour = colour;
    v.u = 0.0f;
    v.v = 0.0f;
    return v;
}

static void translate(float x, float y) {
    Matrix m;
    memset(&m, 0, sizeof m);
    /* Identity with the offset in m[3] and m[7]. Each push needs a PopTransform; draw_frame makes
       exactly one push and one pop per frame. */
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[3] = x;
    m.m[7] = y;
    mv->PushTransform(&m);
}

/* A quad whose top edge has one colour and bottom edge another. */
static void vertical_gradient(float x, float y, float w, float h, uint32_t top, uint32_t bottom) {
    /* Vertices are top-left, top-right, bottom-left, bottom-right, and the indices split the quad
       into triangles 0-1-2 and 1-3-2. */
    const Vertex v[4] = {vertex(x, y, top), vertex(x + w, y, top), vertex(x, y + h, bottom),
                         vertex(x + w, y + h, bottom)};
    static const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    mv->DrawTriangles(NULL, v, 4, indices, 6);
}

/* A soft light: full colour in the middle fading to nothing at the rim. */
#define GLOW_SEGMENTS 24
/* A triangle fan: v[0] is the centre and rims 1 to 25 run a full turn, the last one at 2π on top
   of the first so the fan closes. The colour is interpolated from alpha at the centre to 0 at the
   rim. That makes 26 vertices and 72 indices. */
static void glow(float x, float y, float radius, float r, float g, float b, float alpha) {
    Vertex v[GLOW_SEGMENTS + 2];
    uint16_t indices[GLOW_SEGMENTS * 3];
    const uint32_t edge = argb(r, g, b, 0.0f);
    int i;
    v[0] = vertex(x, y, argb(r, g, b, alpha));
    for (i = 0; i <= GLOW_SEGMENTS; ++i) {
        const float a = 2.0f * PI_F * (float)i / (float)GLOW_SEGMENTS;
        v[i + 1] = vertex(x + radius * cosf(a), y + radius * sinf(a), edge);
    }
    for (i = 0; i < GLOW_SEGMENTS; ++i) {
        indices[3 * i] = 0;
        indices[3 * i + 1] = (uint16_t)(i + 1);
        indices[3 * i + 2] = (uint16_t)(i + 2);
    }
    mv->DrawTriangles(NULL, v, GLOW_SEGMENTS + 2, indices, GLOW_SEGMENTS * 3);
}

static void solid(float r, float g, float b, float a) {
    mv->SetColor(r, g, b);
    mv->SetAlpha(a);
}

/* Text centred on x, in white unless its markup says otherwise. */
static void centred_text(Font* font, float x, float y, float alpha, const char* text) {
    /* Passes the text through "%s" so a '%' in it is not read as a format, while colour and
       picture markup still apply. It restores alignment and colour for the next caller. */
    solid(1.0f, 1.0f, 1.0f, alpha);
    mv->SetTextAlignment(8);
    mv->DrawText(font, x, y, "%s", text);
    mv->SetTextAlignment(0);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}

/* --- the scenery -------------------------------------------------------------------- */

static void draw_sky(float clock, float parallax) {
    int i;
    /* Both gradients share the colour at y = 300, so the two bands meet without a seam. */
    vertical_gradient(0.0f, 0.0f, CANVAS_W, 300.0f, argb(0.03f, 0.04f, 0.14f, 1.0f),
                      argb(0.15f, 0.09f, 0.32f, 1.0f));
    vertical_gradient(0.0f, 300.0f, CANVAS_W, 240.0f, argb(0.15f, 0.09f, 0.32f, 1.0f),
                      argb(0.48f, 0.20f, 0.40f, 1.0f));
    mv->SetBlendMode(MV_BLEND_ADD);
    for (i = 0; i < STAR_COUNT; ++i) {
        /* Twinkle swings between 0.1 and 1.0. Multiplied by 0.4 + 0.2*size, a size-3 star peaks at
           full alpha and a size-1 star at 0.6. */
        const float twinkle = 0.55f + 0.45f * sinf(stars[i].phase + clock * stars[i].rate);
        /* Bigger stars move further with the saucer, so they seem nearer. */
        const float x = stars[i].x - parallax * stars[i].size * 0.5f;
        solid(0.85f, 0.9f, 1.0f, twinkle * (0.4f + 0.2f * stars[i].size));
        mv->FillRect(x, stars[i].y, stars[i].size, stars[i].size);
    }
    /* the moon, its halo added onto the sky */
    glow(770.0f - parallax, 105.0f, 120.0f, 0.55f, 0.5f, 0.9f, 0.35f);
    mv->SetBlendMode(MV_BLEND_ALPHA);
    solid(1.0f, 0.96f, 0.82f, 1.0f);
    /* Two stacked opaque-centred discs of radii 38 and 30 make the middle of the moon more solid
       than a single fade would. */
    glow(770.0f - parallax, 105.0f, 38.0f, 1.0f, 0.97f, 0.85f, 1.0f);
    glow(770.0f - parallax, 105.0f, 30.0f, 1.0f, 0.97f, 0.85f, 1.0f);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}

/* A range of hills: a ridge of summed waves over a strip that darkens downwards. */
#define RIDGE_POINTS 33
static void draw_hills(float base, float height, float shift, float seed, uint32_t top,
                       uint32_t bottom) {
    Vertex v[RIDGE_POINTS * 2];
    uint16_t indices[(RIDGE_POINTS - 1) * 6];
    int i;
    for (i = 0; i < RIDGE_POINTS; ++i) {
        /* The ridge spans from 40 pixels left of the canvas to 40 past its right edge. */
        const float x = -40.0f + (CANVAS_W + 80.0f) * (float)i / (float)(RIDGE_POINTS - 1);
        const float u = (x + shift) * 0.006f + seed;
        /* The wave sum lies between 0.1 and 1.0. For the front range (base 530, height 70), the
           ridge stays between y 460 and 523. The shift enters the wave's argument, so the shape
           slides instead of the vertices moving. */
        const float ridge =
            base - height * (0.55f + 0.3f * sinf(u * 1.7f) + 0.15f * sinf(u * 4.3f + 1.0f));
        /* Even vertices trace the ridge and odd ones sit on the canvas bottom, forming one strip. */
        v[2 * i] = vertex(x, ridge, top);
        v[2 * i + 1] = vertex(x, CANVAS_H, bottom);
    }
    for (i = 0; i < RIDGE_POINTS - 1; ++i) {
        const uint16_t a = (uint16_t)(2 * i);
        /* Two triangles join column i to column i+1. */
        const uint16_t quad[6] = {a,
                                  (uint16_t)(a + 2),
                                  (uint16_t)(a + 1),
                                  (uint16_t)(a + 2),
                                  (uint16_t)(a + 3),
                                  (uint16_t)(a + 1)};
        memcpy(&indices[6 * i], quad, sizeof quad);
    }
    mv->DrawTriangles(NULL, v, RIDGE_POINTS * 2, indices, (RIDGE_POINTS - 1) * 6);
}

static void draw_scenery(float clock, float ufo_x) {
    /* Zero with the saucer at the centre; 100 pixels right of it gives 3. The stars shift by half
       their size times this, the moon by 1x, the back hills by 2x and the front hills by 5x, so
       nearer layers move more. */
    const float parallax = (ufo_x - CANVAS_W * 0.5f) * 0.03f;
    draw_sky(clock, parallax);
    draw_hills(470.0f, 120.0f, parallax * 2.0f, 0.0f, argb(0.22f, 0.12f, 0.36f, 1.0f),
               argb(0.12f, 0.07f, 0.22f, 1.0f));
    draw_hills(530.0f, 70.0f, parallax * 5.0f, 2.5f, argb(0.10f, 0.06f, 0.18f, 1.0f),
               argb(0.04f, 0.02f, 0.08f, 1.0f));
}

/* --- sprites ---------------------------------------------------------------------- */

static void draw_item(const Item* item, float clock) {
    /* A sway of at most 0.18 each way, driven by the item's own age, phase and rate. */
    const float tilt = 0.18f * sinf(item->phase + item->age * item->sway_rate * 1.3f);
    if (item->kind == ITEM_HEART) {
        /* The heart's scale breathes between 1.13 and 1.37. */
        const float pulse = 1.25f + 0.12f * sinf(clock * 8.0f);
        mv->SetBlendMode(MV_BLEND_ADD);
        glow(item->x, item->y, 30.0f, 1.0f, 0.4f, 0.55f, 0.45f);
        mv->SetBlendMode(MV_BLEND_ALPHA);
        solid(1.0f, 1.0f, 1.0f, 1.0f);
        mv->DrawBitmapRotated(heart, item->x, item->y, tilt, pulse);
        return;
    }
    if (item->kind == ITEM_BOMB) {
        /* The bomb cycles its four frames at 10 a second. */
        mv->SetBitmapFrame(gems, BOMB_FIRST_FRAME + (int32_t)(item->age * 10.0f) % BOMB_FRAMES);
    } else {
        /* the glint crosses the stone once every 1.5 seconds */
        const int step = (int)((item->age + item->phase) * 12.0f) % 18;
        const float* c = gem_colours[item->kind];
        mv->SetBlendMode(MV_BLEND_ADD);
        glow(item->x, item->y, 34.0f, c[0], c[1], c[2], 0.35f);
        mv->SetBlendMode(MV_BLEND_ALPHA);
        /* The glint plays frames 0 to 5 during the first 6 of 18 steps at 12 steps a second, then
           rests on frame 0 for the other 12. */
        mv->SetBitmapFrame(gems, item->kind * GEM_FRAMES + (step < GEM_FRAMES ? step : 0));
    }
    solid(1.0f, 1.0f, 1.0f, 1.0f);
    mv->DrawBitmapRotated(gems, item->x, item->y, tilt, 1.0f);
}

static void draw_ufo(float x, float y, float vx, float beam, float clock) {
    /* the tractor beam, brighter for a moment after a catch */
    const float strength = 0.12f + 0.3f * beam + 0.03f * sinf(clock * 9.0f);
    /* The cone runs from 32 pixels wide under the saucer to 116 at the canvas bottom, and its
       alpha falls to 0 there. */
    const Vertex cone[4] = {vertex(x - 16.0f, y + 20.0f, argb(0.4f, 1.0f, 0.9f, strength)),
                            vertex(x + 16.0f, y + 20.0f, argb(0.4f, 1.0f, 0.9f, strength)),
                            vertex(x - 58.0f, CANVAS_H, argb(0.4f, 1.0f, 0.9f, 0.0f)),
                            vertex(x + 58.0f, CANVAS_H, argb(0.4f, 1.0f, 0.9f, 0.0f))};
    static const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    mv->SetBlendMode(MV_BLEND_ADD);
    mv->DrawTriangles(NULL, cone, 4, indices, 6);
    mv->SetBlendMode(MV_BLEND_ALPHA);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
    /* The saucer cycles its eight frames at 10 a second. */
    mv->SetBitmapFrame(ufo, (int32_t)(clock * 10.0f) % UFO_FRAMES);
    /* The tilt follows the horizontal speed: 0.16 at 600 pixels a second. */
    mv->DrawBitmapRotated(ufo, x, y, vx / 600.0f * 0.16f, 1.0f);
}

static void draw_particles(const World* world) {
    int i;
    mv->SetBlendMode(MV_BLEND_ADD);
    for (i = 0; i < MAX_PARTICLES; ++i) {
        const Particle* p = &world->particles[i];
        /* Particles with no life left are skipped; the rest fade with the share of life remaining. */
        if (p->life <= 0.0f) continue;
        solid(p->r, p->g, p->b, p->life / p->max_life);
        mv->FillRect(p->x - p->size * 0.5f, p->y - p->size * 0.5f, p->size, p->size);
    }
    mv->SetBlendMode(MV_BLEND_ALPHA);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}

static void draw_popups(const World* world) {
    int i;
    for (i = 0; i < MAX_POPUPS; ++i) {
        const Popup* popup = &world->popups[i];
        if (popup->age <= 0.0f) continue;
        /* Alpha is 1 minus age squared, so the fade speeds up: 0.75 at age 0.5 and 0 at age 1. */
        centred_text(text_font, popup->x, popup->y, 1.0f - popup->age * popup->age, popup->text);
    }
}

/* --- the heads-up display ------------------------------------------------------------ */

static void draw_hud(const World* world) {
    const float left = world->round_length - world->round_time;
    /* Seconds round up, so 0.2 s left still shows 0:01. Only once the time is out do the label and
       bar reach zero. */
    const int seconds = left > 0.0f ? (int)ceilf(left) : 0;
    const float fraction = left > 0.0f ? left / world->round_length : 0.0f;
    int i;
    solid(0.02f, 0.02f, 0.08f, 0.55f);
    mv->FillRect(0.0f, 0.0f, CANVAS_W, 46.0f);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
    mv->DrawText(text_font, 18.0f, 9.0f, "|9fb4ff|SCORE |ffffff|%d", world->score);
    if (world_multiplier(world) > 1)
        mv->DrawText(small_font, 20.0f, 52.0f, "|ffd040|\xC3\x97%d |ffffff|combo",
                     world_multiplier(world));
    solid(1.0f, 1.0f, 1.0f, 1.0f);

    /* the round's clock: a bar that empties, red for the last five seconds */
    solid(1.0f, 1.0f, 1.0f, 0.18f);
    mv->FillRect(380.0f, 33.0f, 200.0f, 6.0f);
    /* Red covers the last five shown seconds, including 0. */
    if (seconds <= 5)
        solid(1.0f, 0.35f, 0.3f, 1.0f);
    else
        solid(0.45f, 0.9f, 1.0f, 1.0f);
    mv->FillRect(380.0f, 33.0f, 200.0f * fraction, 6.0f);
    {
        char text[16];
        /* Minutes and seconds, so 75 seconds reads "1:15". */
        snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
        centred_text(text_font, 480.0f, 3.0f, 1.0f, text);
    }

    /* Hearts run leftwards from x 932, 32 pixels apart, one per life. */
    for (i = 0; i < world->lives; ++i)
        mv->DrawBitmapRotated(heart, 932.0f - (float)i * 32.0f, 23.0f, 0.0f, 1.0f);
}

/* --- screens ------------------------------------------------------------------------ */

static void dim(float alpha) {
    solid(0.02f, 0.01f, 0.06f, alpha);
    mv->FillRect(0.0f, 0.0f, CANVAS_W, CANVAS_H);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}

static void panel(float x, float y, float w, float h) {
    solid(0.04f, 0.03f, 0.12f, 0.78f);
    mv->FillRect(x, y, w, h);
    solid(0.55f, 0.45f, 1.0f, 0.9f);
    /* Thin bars on the panel's top and bottom edges. */
    mv->FillRect(x, y, w, 2.0f);
    mv->FillRect(x, y + h - 2.0f, w, 2.0f);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}

/* Gems drifting down behind the title, placed by the clock alone. */
static void draw_title_rain(float clock) {
    int i;
    for (i = 0; i < 14; ++i) {
        Item item;
        /* Periods from 4.0 to 6.8 seconds in five steps, offset per gem so they don't fall
           together. */
        const float period = 4.0f + (float)(i % 5) * 0.7f;
        const float t = fmodf(clock + (float)i * 1.37f, period) / period;
        /* Zeroing gives the unused fields defined values. */
        memset(&item, 0, sizeof item);
        /* Gems 3 and 10 are bombs; the others cycle through the gem kinds. */
        item.kind = i % 7 == 3 ? ITEM_BOMB : i % GEM_KINDS;
        item.x = 40.0f + fmodf((float)i * 263.0f, CANVAS_W - 80.0f);
        /* Falls from 30 pixels above the canvas to 30 below it, so each gem enters and leaves out
           of sight. */
        item.y = -30.0f + t * (CANVAS_H + 60.0f);
        item.age = clock + (float)i;
        item.phase = (float)i;
        item.sway_rate = 1.0f;
        draw_item(&item, clock);
    }
}

static void draw_title(const View* view) {
    /* The saucer bobs 6 pixels each way, and the prompt's alpha blinks between 0.2 and 1.0. */
    const float bob = 6.0f * sinf(view->clock * 2.0f);
    const float blink = 0.6f + 0.4f * sinf(view->clock * 4.0f);
    draw_title_rain(view->clock);
    dim(0.3f);
    /* On the title the beam value swings between 0 and 0.8. */
    draw_ufo(CANVAS_W * 0.5f, UFO_Y + bob, 0.0f, 0.4f + 0.4f * sinf(view->clock * 3.0f),
             view->clock);

    centred_text(title_font, 480.0f, 46.0f, 1.0f,
                 "|ff4d6a|G|4dff88|E|4d9dff|M |ffd24d|R|c77dff|A|ff4d6a|I|4dff88|N");
    centred_text(text_font, 480.0f, 140.0f, 1.0f,
                 "Catch the falling gems \xE2\x80\x94 dodge the bombs!");
    panel(230.0f, 186.0f, 500.0f, 140.0f);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
    mv->DrawText(
        small_font, 256.0f, 198.0f,
        "|ffd24d|Move|ffffff|    \xE2\x86\x90 \xE2\x86\x92 or A D  \xC2\xB7  mouse  \xC2\xB7  "
        "stick or d-pad");
    mv->DrawText(small_font, 256.0f, 226.0f,
                 "|ffd24d|Start|ffffff|    Space  \xC2\xB7  Enter  \xC2\xB7  click  \xC2\xB7  (A)");
    mv->DrawText(small_font, 256.0f, 254.0f,
                 "|ffd24d|Pause|ffffff|   Esc  \xC2\xB7  P  \xC2\xB7  Start");
    mv->DrawText(small_font, 256.0f, 282.0f,
                 "|ffd24d|Score|ffffff|   |ff4d6a|10 |4dff88|20 |4d9dff|30 |ffd24d|50 |c77dff|100"
                 "|ffffff|, \xC3\x97"
                 "2 to \xC3\x97"
                 "5 for a run of catches");
    {
        char text[96];
        snprintf(text, sizeof text, "|i 'ui/star' scale=0.8| |ffe080|Best score %d", view->best);
        centred_text(text_font, 480.0f, 340.0f, 1.0f, text);
    }
    centred_text(text_font, 480.0f, 384.0f, blink, "Press Space, click or (A) to play");
    centred_text(small_font, 480.0f, 512.0f, 0.75f,
                 "Ker\xC3\xA4\xC3\xA4 jalokivet!  \xC2\xB7  Sammle die Edelsteine!  \xC2\xB7  "
                 "\xD0\xA1\xD0\xBE\xD0\xB1\xD0\xB5\xD1\x80\xD0\xB8 \xD1\x81\xD0\xB0\xD0\xBC\xD0\xBE"
                 "\xD1\x86\xD0\xB2\xD0\xB5\xD1\x82\xD1\x8B!");
}

static void draw_paused(void) {
    dim(0.55f);
    centred_text(title_font, 480.0f, 180.0f, 1.0f, "Paused");
    centred_text(text_font, 480.0f, 290.0f, 1.0f,
                 "Space, P or (A) to go on  \xC2\xB7  Esc or (B) for the title");
}

static void draw_over(const World* world, const View* view) {
    /* The end screen fades in over its first third of a second. */
    const float fade = view->screen_time * 3.0f < 1.0f ? view->screen_time * 3.0f : 1.0f;
    char text[128];
    dim(0.5f * fade);
    panel(250.0f, 110.0f, 460.0f, 300.0f);
    centred_text(title_font, 480.0f, 118.0f, fade,
                 world->ended == END_LIVES ? "Out of lives" : "Time's up!");
    snprintf(text, sizeof text, "|9fb4ff|Score |ffffff|%d", world->score);
    centred_text(text_font, 480.0f, 212.0f, fade, text);
    snprintf(text, sizeof text, "|i 'ui/star' scale=0.8| |ffe080|Best %d", view->best);
    centred_text(text_font, 480.0f, 252.0f, fade, text);
    if (view->new_best) {
        const float pulse = 0.7f + 0.3f * sinf(view->clock * 6.0f);
        centred_text(text_font, 480.0f, 290.0f, fade * pulse, "|ffd24d|New best!");
    }
    snprintf(text, sizeof text, "%d gems caught  \xC2\xB7  longest run %d", world->caught,
             world->best_combo);
    centred_text(small_font, 480.0f, 336.0f, fade, text);
    centred_text(small_font, 480.0f, 372.0f, fade * 0.85f,
                 "Space, click or (A) to play again  \xC2\xB7  Esc for the title");
}

void draw_frame(const World* world, const View* view) {
    /* Paused and over screens still draw the round's world frozen behind them. The title draws
       only the scenery, with the parallax centred. */
    const int playing = view->screen != SCREEN_TITLE;
    const float ufo_x = playing ? world->ufo_x : CANVAS_W * 0.5f;
    int i;
    mv->Clear(0x000000u, 0, 0);
    solid(1.0f, 1.0f, 1.0f, 1.0f);
    mv->SetTextWrapWidth(0.0f); /* no limit */

    /* The shake offset is up to 10 times shake pixels on each axis. The identity push in the other
       branch keeps the PopTransform below always matched. */
    if (world->shake > 0.0f) {
        /* a bomb shakes the world, not the display */
        const float amount = 10.0f * world->shake;
        translate(amount * sinf(view->clock * 71.0f), amount * cosf(view->clock * 53.0f));
    } else {
        translate(0.0f, 0.0f);
    }
    draw_scenery(view->clock, ufo_x);
    if (playing) {
        for (i = 0; i < MAX_ITEMS; ++i)
            if (world->items[i].alive) draw_item(&world->items[i], view->clock);
        draw_ufo(world->ufo_x, UFO_Y, world->ufo_vx, world->beam, view->clock);
        draw_particles(world);
        draw_popups(world);
    }
    /* Popping here leaves the flash, the HUD and the screens unshaken. */
    mv->PopTransform();

    if (world->flash > 0.0f) {
        /* An orange overlay whose alpha is 1.6 times the flash value. */
        solid(1.0f, 0.45f, 0.2f, world->flash * 1.6f);
        mv->FillRect(0.0f, 0.0f, CANVAS_W, CANVAS_H);
    }
    /* The HUD is drawn before the paused and over screens, so their dimming covers it. */
    switch (view->screen) {
        case SCREEN_TITLE:
            draw_title(view);
            break;
        case SCREEN_PLAY:
            draw_hud(world);
            break;
        case SCREEN_PAUSED:
            draw_hud(world);
            draw_paused();
            break;
        case SCREEN_OVER:
            draw_hud(world);
            draw_over(world, view);
            break;
    }
    /* Leaves opaque white for whatever draws after this frame. */
    solid(1.0f, 1.0f, 1.0f, 1.0f);
}
