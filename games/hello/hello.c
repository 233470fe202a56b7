/* hello: the sample Mirvo program. It draws a small animated scene with every kind of
   drawing the core offers (filled rectangles, lines, coloured triangles, alpha and
   additive blending, nested transforms), moves a ship with the arrow keys or the first gamepad and marks
   the mouse pointer. Command line "<frames> [<screenshot name>]": it quits after that
   many frames (runs for ever without a count) and, given a name such as
   "user://shots/frame.png", writes a screenshot of the last frame when it ends.
   Built only against the public headers. */
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "hello_console.h"
#include "hello_gamepad.h"
#include "hello_sound.h"
#include "hello_images.h"
#include "hello_text.h"
#include "hello_sequence.h"
#include "mirvo/mirvo.h"

/* The scene is laid out on a 640x480 canvas, fitted into whatever size the window has. */
#define CANVAS_W 640.0f
#define CANVAS_H 480.0f
#define PI_F 3.14159265f
#define SHIP_SPEED 180.0f /* canvas units a second */
#define FIXED_STEP (1.0f / 60.0f)

/* The arrow keys, and the input values of the pointer's position (mirvo/keys.h). */
enum { KEY_LEFT = MV_KEY_LEFT, KEY_UP = MV_KEY_UP, KEY_RIGHT = MV_KEY_RIGHT, KEY_DOWN = MV_KEY_DOWN };
enum { POINTER_X = MV_MOUSE_X, POINTER_Y = MV_MOUSE_Y };

/* hello_download.c: fetches a URL the game folder names, if any. */
void hello_download_update(MirvoInterface* mv);
void hello_download_draw(MirvoInterface* mv);
void hello_download_exit(void);

static ProgramInterface* prog;
static MirvoInterface* mv;
static long frames_wanted; /* 0: run until the window closes */
static long frames_done;
static char screenshot_name[256]; /* empty: no screenshot */

static float clock_seconds; /* animation time */
static float ship_x = 380.0f, ship_y = 390.0f, ship_heading = -PI_F / 2;
static int ship_moving;
static int keys_held[4]; /* left, up, right, down */
static int pointer_seen;
static float ripple_x, ripple_y, ripple_age = -1.0f; /* canvas position; age < 0: none */

/* The canvas's placement on the screen, updated every frame. */
static float canvas_scale = 1.0f, canvas_x, canvas_y;

/* "<frames> [<screenshot name>]": the name runs to the end of the line, spaces at
   either end left out. */
static void read_command_line(const char* line) {
    char* rest = NULL;
    size_t length;
    if (line == NULL) return;
    frames_wanted = strtol(line, &rest, 10);
    if (frames_wanted < 0) frames_wanted = 0;
    while (*rest != '\0' && isspace((unsigned char)*rest)) ++rest;
    length = strlen(rest);
    while (length > 0 && isspace((unsigned char)rest[length - 1])) --length;
    if (length >= sizeof screenshot_name) length = sizeof screenshot_name - 1;
    memcpy(screenshot_name, rest, length);
    screenshot_name[length] = '\0';
}

/* --- drawing helpers ------------------------------------------------------------------ */

/* A vertex colour, 0xAARRGGBB: the bytes B, G, R, A in memory, as the software
   renderer takes them. */
static uint32_t rgba(float r, float g, float b, float a) {
    const float channels[4] = {a, r, g, b};
    uint32_t colour = 0;
    int i;
    for (i = 0; i < 4; ++i) {
        float c = channels[i] < 0.0f ? 0.0f : (channels[i] > 1.0f ? 1.0f : channels[i]);
        colour = colour << 8 | (uint32_t)(c * 255.0f + 0.5f);
    }
    return colour;
}

/* A fully saturated colour of hue h (0 to 1 around the wheel: red, yellow, green, cyan,
   blue, magenta). */
static uint32_t hue(float h, float alpha) {
    const float six = (h - floorf(h)) * 6.0f;
    return rgba(fabsf(six - 3.0f) - 1.0f, 2.0f - fabsf(six - 2.0f), 2.0f - fabsf(six - 4.0f),
                alpha);
}

static Vertex vertex(float x, float y, uint32_t colour) {
    Vertex v;
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.colour = colour;
    v.u = 0.0f;
    v.v = 0.0f;
    return v;
}

/* Translation, then rotation and uniform scale about the new origin:
   T(x, y) x R(angle) x S(scale), rows first. */
static void push_placement(float x, float y, float angle, float scale) {
    Matrix m;
    const float c = cosf(angle) * scale, s = sinf(angle) * scale;
    memset(&m, 0, sizeof m);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[3] = x;
    m.m[4] = s;
    m.m[5] = c;
    m.m[7] = y;
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    mv->PushTransform(&m);
}

/* A fan of `segments` triangles around (x, y): the centre in one colour, the rim in
   colours from `rim`. */
#define MAX_SEGMENTS 48
static void draw_fan(float x, float y, float radius, int segments, uint32_t centre,
                     uint32_t (*rim)(int index, int count, const void* data), const void* data) {
    Vertex vertices[MAX_SEGMENTS + 2];
    uint16_t indices[MAX_SEGMENTS * 3];
    int i;
    if (segments > MAX_SEGMENTS) segments = MAX_SEGMENTS;
    vertices[0] = vertex(x, y, centre);
    for (i = 0; i <= segments; ++i) {
        const float a = 2.0f * PI_F * (float)i / (float)segments;
        vertices[i + 1] =
            vertex(x + radius * cosf(a), y + radius * sinf(a), rim(i, segments, data));
    }
    for (i = 0; i < segments; ++i) {
        indices[3 * i] = 0;
        indices[3 * i + 1] = (uint16_t)(i + 1);
        indices[3 * i + 2] = (uint16_t)(i + 2);
    }
    mv->DrawTriangles(NULL, vertices, segments + 2, indices, segments * 3);
}

static uint32_t rim_hue(int index, int count, const void* data) {
    (void)data;
    return hue((float)index / (float)count, 1.0f);
}

static uint32_t rim_same(int index, int count, const void* data) {
    (void)index;
    (void)count;
    return *(const uint32_t*)data;
}

/* A quad with a colour at each corner, in the order top-left, top-right,
   bottom-left, bottom-right. */
static void draw_gradient(float x, float y, float w, float h, const uint32_t corners[4]) {
    const Vertex vertices[4] = {vertex(x, y, corners[0]), vertex(x + w, y, corners[1]),
                                vertex(x, y + h, corners[2]), vertex(x + w, y + h, corners[3])};
    static const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    mv->DrawTriangles(NULL, vertices, 4, indices, 6);
}

static void draw_circle_outline(float x, float y, float radius, int segments) {
    int i;
    for (i = 0; i < segments; ++i) {
        const float a0 = 2.0f * PI_F * (float)i / (float)segments;
        const float a1 = 2.0f * PI_F * (float)(i + 1) / (float)segments;
        mv->DrawLine(x + radius * cosf(a0), y + radius * sinf(a0), x + radius * cosf(a1),
                     y + radius * sinf(a1));
    }
}

/* --- the scene -------------------------------------------------------------------- */

static void draw_backdrop(void) {
    static const uint32_t sky[4] = {0xFF10203Au, 0xFF1A1840u, 0xFF281A3Cu, 0xFF0E2A3Au};
    float x, y;
    draw_gradient(0.0f, 0.0f, CANVAS_W, CANVAS_H, sky);
    /* A faint grid of lines. */
    mv->SetColor(0.45f, 0.65f, 1.0f);
    mv->SetAlpha(0.18f);
    for (x = 0.0f; x <= CANVAS_W; x += 32.0f) mv->DrawLine(x, 0.0f, x, CANVAS_H);
    for (y = 0.0f; y <= CANVAS_H; y += 32.0f) mv->DrawLine(0.0f, y, CANVAS_W, y);
}

/* "HELLO" in blocks, and a wave of lines that runs along the header. */
static void draw_header(void) {
    /* Each letter: rectangles in a 5x7 cell of 4-unit blocks. */
    static const float letters[5][4][4] = {
        {{0, 0, 1, 7}, {4, 0, 1, 7}, {1, 3, 3, 1}, {0, 0, 0, 0}}, /* H */
        {{0, 0, 1, 7}, {1, 0, 4, 1}, {1, 3, 3, 1}, {1, 6, 4, 1}}, /* E */
        {{0, 0, 1, 7}, {1, 6, 4, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, /* L */
        {{0, 0, 1, 7}, {1, 6, 4, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, /* L */
        {{0, 0, 1, 7}, {4, 0, 1, 7}, {1, 0, 3, 1}, {1, 6, 3, 1}}, /* O */
    };
    const float block = 4.0f, top = 6.0f;
    int letter, part, i;

    mv->SetColor(0.08f, 0.12f, 0.22f);
    mv->SetAlpha(0.85f);
    mv->FillRect(0.0f, 0.0f, CANVAS_W, 40.0f);
    mv->SetColor(0.35f, 0.8f, 1.0f);
    mv->SetAlpha(1.0f);
    mv->FillRect(0.0f, 40.0f, CANVAS_W, 2.0f);

    for (letter = 0; letter < 5; ++letter) {
        const float left = 20.0f + (float)letter * 28.0f;
        mv->SetColor(1.0f, 0.85f - 0.1f * (float)letter, 0.3f + 0.12f * (float)letter);
        for (part = 0; part < 4; ++part) {
            const float* r = letters[letter][part];
            if (r[2] > 0.0f)
                mv->FillRect(left + r[0] * block, top + r[1] * block, r[2] * block, r[3] * block);
        }
    }

    /* The wave: one line segment every 8 units, its colour walking through the hues. */
    for (i = 0; i < 56; ++i) {
        const float x0 = 180.0f + (float)i * 8.0f, x1 = x0 + 8.0f;
        const float y0 = 20.0f + 10.0f * sinf(x0 * 0.03f - clock_seconds * 3.0f);
        const float y1 = 20.0f + 10.0f * sinf(x1 * 0.03f - clock_seconds * 3.0f);
        const uint32_t c = hue((float)i / 56.0f, 1.0f);
        mv->SetColor((float)(c >> 16 & 255) / 255.0f, (float)(c >> 8 & 255) / 255.0f,
                     (float)(c & 255) / 255.0f);
        mv->DrawLine(x0, y0, x1, y1);
    }
}

static void draw_panel(float x, float y, float w, float h) {
    mv->SetColor(0.05f, 0.07f, 0.12f);
    mv->SetAlpha(0.65f);
    mv->FillRect(x, y, w, h);
    mv->SetColor(0.35f, 0.55f, 0.9f);
    mv->SetAlpha(0.8f);
    mv->DrawLine(x, y, x + w, y);
    mv->DrawLine(x + w, y, x + w, y + h);
    mv->DrawLine(x + w, y + h, x, y + h);
    mv->DrawLine(x, y + h, x, y);
}

/* A colour wheel of vertex colours, turning under its own transform. */
static void draw_colour_wheel(void) {
    const uint32_t white = 0xFFFFFFFFu;
    push_placement(160.0f, 180.0f, clock_seconds * 0.6f, 1.0f);
    draw_fan(0.0f, 0.0f, 100.0f, 36, white, rim_hue, NULL);
    /* A dark hub at a little over half alpha, with a mark that shows the turning. */
    {
        const uint32_t hub = rgba(0.05f, 0.07f, 0.12f, 0.6f);
        draw_fan(0.0f, 0.0f, 18.0f, 24, hub, rim_same, &hub);
    }
    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->SetAlpha(0.9f);
    mv->FillRect(-2.0f, -14.0f, 4.0f, 10.0f);
    mv->PopTransform();
}

/* A light: a disc of full colour that fades out to nothing over a ring around it. */
#define GLOW_SEGMENTS 40
static void draw_glow(float x, float y, float inner, float outer, float r, float g, float b) {
    Vertex vertices[1 + 2 * (GLOW_SEGMENTS + 1)];
    uint16_t indices[GLOW_SEGMENTS * 9];
    const uint32_t full = rgba(r, g, b, 1.0f), none = rgba(r, g, b, 0.0f);
    int i, n = 0;
    vertices[0] = vertex(x, y, full);
    for (i = 0; i <= GLOW_SEGMENTS; ++i) {
        const float a = 2.0f * PI_F * (float)i / (float)GLOW_SEGMENTS;
        const float c = cosf(a), s = sinf(a);
        vertices[1 + 2 * i] = vertex(x + inner * c, y + inner * s, full);
        vertices[2 + 2 * i] = vertex(x + outer * c, y + outer * s, none);
    }
    for (i = 0; i < GLOW_SEGMENTS; ++i) {
        const uint16_t in0 = (uint16_t)(1 + 2 * i), out0 = (uint16_t)(in0 + 1);
        const uint16_t in1 = (uint16_t)(in0 + 2), out1 = (uint16_t)(in0 + 3);
        const uint16_t triangles[9] = {0, in0, in1, in0, out0, in1, in1, out0, out1};
        memcpy(&indices[n], triangles, sizeof triangles);
        n += 9;
    }
    mv->DrawTriangles(NULL, vertices, 1 + 2 * (GLOW_SEGMENTS + 1), indices, n);
}

/* Three coloured lights circling: additive blending turns their overlaps white. */
static void draw_lights(void) {
    static const float colours[3][3] = {
        {1.0f, 0.1f, 0.1f}, {0.1f, 1.0f, 0.1f}, {0.15f, 0.25f, 1.0f}};
    int i;
    mv->SetBlendMode(1);
    for (i = 0; i < 3; ++i) {
        const float a = clock_seconds * 0.8f + (float)i * 2.0f * PI_F / 3.0f;
        const float x = 480.0f + 30.0f * cosf(a), y = 180.0f + 30.0f * sinf(a);
        draw_glow(x, y, 36.0f, 70.0f, colours[i][0], colours[i][1], colours[i][2]);
    }
    mv->SetBlendMode(0);
}

/* Translucent squares: plain alpha blending, for comparison with the lights. */
static void draw_glass(void) {
    static const float colours[3][3] = {
        {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.4f}, {0.35f, 0.5f, 1.0f}};
    int i;
    mv->SetAlpha(0.5f);
    for (i = 0; i < 3; ++i) {
        mv->SetColor(colours[i][0], colours[i][1], colours[i][2]);
        mv->FillRect(180.0f + (float)i * 34.0f, 346.0f + (float)(i % 2) * 30.0f, 64.0f, 64.0f);
    }
}

/* Sun, planet and moon: each body placed by a transform pushed on its parent's. */
static void draw_orrery(void) {
    const float t = clock_seconds;
    push_placement(530.0f, 390.0f, t * 0.5f, 1.0f);
    mv->SetAlpha(1.0f);
    mv->SetColor(1.0f, 0.75f, 0.2f);
    mv->FillRect(-16.0f, -16.0f, 32.0f, 32.0f);
    mv->SetColor(1.0f, 0.75f, 0.2f);
    mv->SetAlpha(0.35f);
    draw_circle_outline(0.0f, 0.0f, 46.0f, 32);

    push_placement(46.0f, 0.0f, t * 1.7f, 0.5f); /* the planet: half the sun's size */
    mv->SetAlpha(1.0f);
    mv->SetColor(0.3f, 0.7f, 1.0f);
    mv->FillRect(-16.0f, -16.0f, 32.0f, 32.0f);

    push_placement(32.0f, 0.0f, t * 3.0f, 0.5f); /* the moon: half the planet's */
    mv->SetColor(0.85f, 0.85f, 0.9f);
    mv->FillRect(-16.0f, -16.0f, 32.0f, 32.0f);
    mv->PopTransform();
    mv->PopTransform();
    mv->PopTransform();
}

/* The four arrow keys, lit while held. */
static void draw_key_pad(void) {
    /* left, up, right, down: centre and pointing angle */
    static const float pads[4][3] = {{52.0f, 410.0f, PI_F},
                                     {92.0f, 370.0f, -PI_F / 2},
                                     {132.0f, 410.0f, 0.0f},
                                     {92.0f, 410.0f, PI_F / 2}};
    int i;
    for (i = 0; i < 4; ++i) {
        const uint32_t colour = keys_held[i] ? 0xFFFFE070u : 0xFF5A6A88u;
        const Vertex arrow[3] = {vertex(12.0f, 0.0f, colour), vertex(-8.0f, -11.0f, colour),
                                 vertex(-8.0f, 11.0f, colour)};
        static const uint16_t indices[3] = {0, 1, 2};
        mv->SetColor(0.12f, 0.16f, 0.26f);
        mv->SetAlpha(1.0f);
        mv->FillRect(pads[i][0] - 17.0f, pads[i][1] - 17.0f, 34.0f, 34.0f);
        push_placement(pads[i][0], pads[i][1], pads[i][2], 1.0f);
        mv->DrawTriangles(NULL, arrow, 3, indices, 3);
        mv->PopTransform();
    }
}

static void draw_ship(void) {
    static const uint16_t hull_indices[6] = {0, 1, 2, 0, 2, 3};
    const Vertex hull[4] = {vertex(18.0f, 0.0f, 0xFFFFFFFFu), vertex(-12.0f, -12.0f, 0xFF40A0FFu),
                            vertex(-6.0f, 0.0f, 0xFF2050A0u), vertex(-12.0f, 12.0f, 0xFF40A0FFu)};
    push_placement(ship_x, ship_y, ship_heading, 1.0f);
    if (ship_moving) {
        /* The engine's flame, added onto what is behind it. */
        const float flicker = 0.75f + 0.25f * sinf(clock_seconds * 40.0f);
        const Vertex flame[3] = {vertex(-7.0f, -6.0f, 0xFFFF8020u),
                                 vertex(-7.0f, 6.0f, 0xFFFF8020u),
                                 vertex(-7.0f - 18.0f * flicker, 0.0f, 0x00FF2000u)};
        static const uint16_t flame_indices[3] = {0, 1, 2};
        mv->SetBlendMode(1);
        mv->DrawTriangles(NULL, flame, 3, flame_indices, 3);
        mv->SetBlendMode(0);
    }
    mv->DrawTriangles(NULL, hull, 4, hull_indices, 6);
    mv->PopTransform();
}

/* Cross-hairs on the pointer and the ring a click leaves behind. */
static void draw_pointer(void) {
    if (ripple_age >= 0.0f) {
        mv->SetBlendMode(1);
        mv->SetColor(0.4f, 0.9f, 1.0f);
        mv->SetAlpha(1.0f - ripple_age);
        draw_circle_outline(ripple_x, ripple_y, 6.0f + 60.0f * ripple_age, 32);
        mv->SetBlendMode(0);
    }
    if (pointer_seen) {
        const float x = (mv->GetInputValue(POINTER_X) - canvas_x) / canvas_scale;
        const float y = (mv->GetInputValue(POINTER_Y) - canvas_y) / canvas_scale;
        const uint32_t edge = 0x00FFFFFFu;
        mv->SetBlendMode(1);
        draw_fan(x, y, 14.0f, 16, 0x60FFFFFFu, rim_same, &edge);
        mv->SetBlendMode(0);
        mv->SetColor(1.0f, 1.0f, 1.0f);
        mv->SetAlpha(1.0f);
        mv->DrawLine(x - 12.0f, y, x - 3.0f, y);
        mv->DrawLine(x + 3.0f, y, x + 12.0f, y);
        mv->DrawLine(x, y - 12.0f, x, y - 3.0f);
        mv->DrawLine(x, y + 3.0f, x, y + 12.0f);
    }
}

/* --- the program's callbacks ---------------------------------------------------------- */

static bool8 hello_init(void) {
    mv = prog->core;
    read_command_line(prog->command_line);
    mv->Print("hello: init, %ld frames wanted (0: until closed)", frames_wanted);
    hello_sound_init(mv);
    hello_images_init(mv);
    hello_text_init(mv);
    hello_console_init(mv, prog);
    hello_sequence_init(mv);
    return 1;
}

static void hello_update(float seconds) {
    (void)seconds;
    keys_held[0] = mv->GetInputState(KEY_LEFT) != 0;
    keys_held[1] = mv->GetInputState(KEY_UP) != 0;
    keys_held[2] = mv->GetInputState(KEY_RIGHT) != 0;
    keys_held[3] = mv->GetInputState(KEY_DOWN) != 0;
    hello_download_update(mv);
}

/* Moves the world on by one frame. With a frame count the step is a fixed 1/60 s,
   so that the picture after N frames is always the same. */
static void step(float seconds) {
    float dx = (float)(keys_held[2] - keys_held[0]);
    float dy = (float)(keys_held[3] - keys_held[1]);
    const float dt = frames_wanted > 0 ? FIXED_STEP : (seconds > 0.1f ? 0.1f : seconds);
    hello_gamepad_steer(mv, &dx, &dy);
    clock_seconds += dt;
    ship_moving = dx != 0.0f || dy != 0.0f;
    if (ship_moving) {
        /* Full speed at most; a thumb pushed part way moves slower. */
        const float length = sqrtf(dx * dx + dy * dy);
        const float scale = length > 1.0f ? 1.0f / length : 1.0f;
        ship_x += SHIP_SPEED * dt * dx * scale;
        ship_y += SHIP_SPEED * dt * dy * scale;
        ship_heading = atan2f(dy, dx);
        if (ship_x < 12.0f) ship_x = 12.0f;
        if (ship_x > CANVAS_W - 12.0f) ship_x = CANVAS_W - 12.0f;
        if (ship_y < 54.0f) ship_y = 54.0f;
        if (ship_y > CANVAS_H - 12.0f) ship_y = CANVAS_H - 12.0f;
    }
    if (ripple_age >= 0.0f) {
        ripple_age += dt;
        if (ripple_age >= 1.0f) ripple_age = -1.0f;
    }
}

/* The canvas as large as the screen allows, centred. */
static void place_canvas(void) {
    const float sx = (float)prog->width / CANVAS_W, sy = (float)prog->height / CANVAS_H;
    canvas_scale = sx < sy ? sx : sy;
    if (canvas_scale <= 0.0f) canvas_scale = 1.0f;
    canvas_x = ((float)prog->width - CANVAS_W * canvas_scale) * 0.5f;
    canvas_y = ((float)prog->height - CANVAS_H * canvas_scale) * 0.5f;
}

static void hello_render(float seconds) {
    /* The simulation steps here, once a drawn frame: the core skips update for a
       frame of no time but always renders. */
    step(seconds);
    place_canvas();

    /* With a frame count every run shows the same: the panorama is ready from frame 1. */
    if (frames_wanted > 0 && frames_done == 0) hello_images_wait();
    hello_images_prepare(clock_seconds);

    /* The frame leaves the screen as it was: start from black. */
    mv->Clear(0x000000u, 0, 0);
    push_placement(canvas_x, canvas_y, 0.0f, canvas_scale);
    draw_backdrop();
    draw_header();
    draw_panel(20.0f, 60.0f, 280.0f, 240.0f);
    draw_panel(340.0f, 60.0f, 280.0f, 240.0f);
    draw_panel(20.0f, 320.0f, 600.0f, 140.0f);
    hello_images_draw(clock_seconds);
    draw_colour_wheel();
    draw_lights();
    draw_glass();
    draw_orrery();
    draw_key_pad();
    draw_ship();
    hello_sequence_draw(clock_seconds);
    hello_download_draw(mv);
    hello_text_draw(clock_seconds);
    draw_pointer();
    mv->PopTransform();

    ++frames_done;
    if (frames_wanted > 0 && frames_done >= frames_wanted) {
        mv->Print("hello: %ld frames done, quitting", frames_done);
        mv->Quit();
    }
}

static int32_t hello_event(CoreEvent event) {
    if (event.type == MV_EVENT_POINTER_MOVE && (event.arg.i & 0xFF) == 0) {
        pointer_seen = 1;
    } else if (event.type == MV_EVENT_BUTTON_DOWN) {
        place_canvas(); /* events may come before the first frame, or after a resize */
        ripple_x = ((float)event.x.i - canvas_x) / canvas_scale;
        ripple_y = ((float)event.y.i - canvas_y) / canvas_scale;
        ripple_age = 0.0f;
        hello_sound_click(ripple_x / CANVAS_W);
    } else if (event.type == MV_EVENT_CONSOLE_COMMAND) {
        hello_console_command((const char*)event.arg.p);
    }
    return 0;
}

static void hello_exit(void) {
    mv->Print("hello: exit after %ld frames", frames_done);
    hello_sound_exit();
    hello_download_exit();
    if (screenshot_name[0] != '\0') {
        /* The renderer still holds the last presented frame here. */
        const char* result = mv->ExtensionCommand("Screenshot", screenshot_name);
        mv->Print("hello: screenshot '%s': %s", screenshot_name,
                  result != NULL ? result : "(null)");
    }
    hello_images_exit();
}

MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t api_version) {
    if (api_version != MV_API_VERSION) return 0;
    prog = record;
    record->api_version = MV_API_VERSION;
    strcpy(record->id, "mirvo.hello");
    strcpy(record->title, "Mirvo Hello");
    strcpy(record->version, "1.0.0");
    strcpy(record->developer_name, "Mirvo");
    record->width = 640;
    record->height = 480;
    record->windowed = 1;
    record->reference_counting = 1;
    record->init = hello_init;
    record->exit = hello_exit;
    record->update = hello_update;
    record->render = hello_render;
    record->event = hello_event;
    return 1;
}
