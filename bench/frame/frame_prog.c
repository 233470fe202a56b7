/* The whole-frame benchmark's program: draws one scene every frame, unpaced, and
   writes the time of each frame (from one render call to the next, so the present
   and the loop are included) to a file, then quits: a line a frame with the wall
   time and the processor time of the whole process (all its threads), in
   microseconds. Command line:
   "<scene> <warm-up frames> <timed frames> <result file>", scene one of empty,
   rects, sprites, lines, meshes, text. Built only against the public headers. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "frame_scenes.h"
#include "mirvo/mirvo.h"

/* Filled by the host through MV_GetProgramInterface. frame_init takes the core interface from it. */
static ProgramInterface* prog;
static MirvoInterface* mv;

static char scene[32];
static long warm_up, timed;
static char result_path[512];
static double* frame_times; /* microseconds, wall */
static double* frame_cpu;   /* microseconds, processor time of the process */
/* Counts the render calls that have drawn so far. It picks the slot in the time arrays and decides
   when to quit. */
static long frames_done;
/* Clock readings taken at the start of the previous render call. */
static double last_start, last_cpu;

static FrameRect rects[RECT_COUNT];
static FrameLine lines[LINE_COUNT];
static FrameMesh meshes[MESH_COUNT];
static uint16_t mesh_indices[MESH_INDICES];
/* Refilled for each mesh. z is fixed at 0.5, and u and v at 0 because no bitmap is passed. */
static Vertex mesh_vertices[MESH_VERTICES];
static Bitmap* sprite;
static Font* font;
static char text[TEXT_ROWS * (TEXT_COLUMNS + 1)];

static double clock_us(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* Scales one 8-bit channel of 0xRRGGBB to 0 to 1. For example, shift 16 of 0xE04030 gives 224/255. */
static float channel(uint32_t colour, int shift) {
    return (float)((colour >> shift) & 255u) / 255.0f;
}

static void set_colour(uint32_t rgb) {
    mv->SetColor(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0));
}

static void draw_rects(void) {
    int i;
    /* 0.5 is the alpha that the SDL peer mirrors with RECT_ALPHA 127. */
    mv->SetAlpha(0.5f);
    for (i = 0; i < RECT_COUNT; ++i) {
        set_colour(rects[i].colour);
        mv->FillRect((float)rects[i].x, (float)rects[i].y, RECT_SIZE, RECT_SIZE);
    }
}

static void draw_sprites(void) {
    int i;
    for (i = 0; i < SPRITE_COUNT; ++i) mv->DrawBitmap(sprite, (float)rects[i].x, (float)rects[i].y);
}

static void draw_text(void) {
    int row;
    mv->SetTextWrapWidth(0); /* every line one line */
    for (row = 0; row < TEXT_ROWS; ++row) {
        set_colour(frame_palette[row % 8]);
        /* The text goes through "%s", so no character in it is read as a format. */
        mv->DrawText(font, 0.0f, (float)(row * TEXT_LINE_STEP), "%s", text + row * (TEXT_COLUMNS + 1));
    }
}

static void draw_lines(void) {
    int i;
    for (i = 0; i < LINE_COUNT; ++i) {
        set_colour(lines[i].colour);
        mv->DrawLine((float)lines[i].x1, (float)lines[i].y1, (float)lines[i].x2,
                     (float)lines[i].y2);
    }
}

static void draw_meshes(void) {
    int m, i;
    for (m = 0; m < MESH_COUNT; ++m) {
        for (i = 0; i < MESH_VERTICES; ++i) {
            mesh_vertices[i].x = meshes[m].vertices[i].x;
            mesh_vertices[i].y = meshes[m].vertices[i].y;
            mesh_vertices[i].z = 0.5f;
            mesh_vertices[i].colour = meshes[m].vertices[i].colour;
            mesh_vertices[i].u = mesh_vertices[i].v = 0.0f;
        }
        mv->DrawTriangles(NULL, mesh_vertices, MESH_VERTICES, mesh_indices, MESH_INDICES);
    }
}

/* Writes one line per timed frame: wall microseconds, then processor microseconds, each with three
   decimals. The bench reads them as pairs. If the file cannot be opened, nothing is written and
   the bench sees no frames. */
static void write_results(void) {
    FILE* file = fopen(result_path, "w");
    long i;
    if (file == NULL) {
        mv->Print("frame bench: cannot write %s", result_path);
        return;
    }
    for (i = 0; i < timed; ++i) fprintf(file, "%.3f %.3f\n", frame_times[i], frame_cpu[i]);
    fclose(file);
}

static bool8 frame_init(void) {
    mv = prog->core;
    /* The widths 31 and 511 keep sscanf inside the 32- and 512-byte buffers. A negative warm-up or
       zero timed frames is refused. */
    if (prog->command_line == NULL ||
        sscanf(prog->command_line, "%31s %ld %ld %511s", scene, &warm_up, &timed, result_path) !=
            4 ||
        warm_up < 0 || timed <= 0) {
        mv->Print("frame bench: command line \"<scene> <warm-up> <frames> <result file>\"");
        return 0;
    }
    /* The scenes are laid out for 1280x720, so a screen of any other size ends the run. */
    if (prog->width != FRAME_WIDTH || prog->height != FRAME_HEIGHT) {
        fprintf(stderr, "frame bench: the screen is %dx%d, not %dx%d\n", (int)prog->width,
                (int)prog->height, FRAME_WIDTH, FRAME_HEIGHT);
        return 0;
    }
    frame_times = (double*)calloc((size_t)timed, sizeof(double));
    frame_cpu = (double*)calloc((size_t)timed, sizeof(double));
    if (frame_times == NULL || frame_cpu == NULL) return 0;
    frame_make_rects(rects);
    frame_make_lines(lines);
    frame_make_meshes(meshes, mesh_indices);
    frame_make_text(text);
    /* The bitmap and the font are loaded only for the scene that draws them. */
    if (strcmp(scene, "sprites") == 0) {
        sprite = mv->GetBitmap(SPRITE_FILE);
        if (sprite == NULL || sprite->width != SPRITE_SIZE) {
            fprintf(stderr, "frame bench: cannot load %s\n", SPRITE_FILE);
            return 0;
        }
    }
    if (strcmp(scene, "text") == 0) {
        font = mv->GetFont(TEXT_FONT_FILE);
        if (font == NULL || font->glyph_count == 0) {
            fprintf(stderr, "frame bench: cannot load %s\n", TEXT_FONT_FILE);
            return 0;
        }
    }
    return 1;
}

static void frame_update(float seconds) {
    (void)seconds;
}

/* Each call reads the clocks before drawing, so the gap to the previous call covers that call's
   draw, its present and the host's loop. With a warm-up of 20 and 120 timed frames, calls 21 to
   140 store slots 0 to 119 (frames_done - warm_up - 1). Call 140 then writes the file and quits
   without drawing. */
static void frame_render(float seconds) {
    const double start = clock_us(CLOCK_MONOTONIC);
    const double cpu = clock_us(CLOCK_PROCESS_CPUTIME_ID);
    (void)seconds;
    if (frames_done > warm_up) {
        frame_times[frames_done - warm_up - 1] = start - last_start;
        frame_cpu[frames_done - warm_up - 1] = cpu - last_cpu;
    }
    last_start = start;
    last_cpu = cpu;
    if (frames_done == warm_up + timed) {
        write_results();
        mv->Quit();
        return;
    }
    ++frames_done;

    /* A scene with no branch below, such as "empty", draws only this clear. */
    mv->Clear(FRAME_CLEAR_COLOUR, 0, 0);
    if (strcmp(scene, "rects") == 0)
        draw_rects();
    else if (strcmp(scene, "sprites") == 0)
        draw_sprites();
    else if (strcmp(scene, "lines") == 0)
        draw_lines();
    else if (strcmp(scene, "meshes") == 0)
        draw_meshes();
    else if (strcmp(scene, "text") == 0)
        draw_text();
}

static void frame_exit(void) {
    /* Only what frame_init loaded is released, and free of a null array does nothing. */
    if (sprite != NULL) mv->ReleaseBitmap(sprite);
    if (font != NULL) mv->ReleaseFont(font);
    free(frame_times);
    free(frame_cpu);
}

MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t api_version) {
    /* A host with any other API version is refused. */
    if (api_version != MV_API_VERSION) return 0;
    prog = record;
    record->api_version = MV_API_VERSION;
    strcpy(record->id, "mirvo.frame_bench");
    strcpy(record->title, "Mirvo Frame Bench");
    strcpy(record->version, "1.0.0");
    strcpy(record->developer_name, "Mirvo");
    record->width = FRAME_WIDTH;
    record->height = FRAME_HEIGHT;
    record->windowed = 1;
    record->init = frame_init;
    record->exit = frame_exit;
    record->update = frame_update;
    record->render = frame_render;
    return 1;
}
