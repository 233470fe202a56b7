/* Gem Rain, the Mirvo showcase: a saucer catches falling gems and dodges bombs for
   a one-minute round. It shows bitmap sequences (an animated sprite and an atlas),
   fonts with UTF-8 text and markup, sound effects and music, keyboard, mouse and
   gamepad input, resources in package files, console commands, a best score in the
   player's folder and a canvas the engine scales to any window.

   Command line: nothing for a game; "demo" for the scripted demo (demo.h).
   Built only against the public headers. */
#include <string.h>

#include "audio.h"
#include "best_score.h"
#include "console.h"
#include "demo.h"
#include "draw.h"
#include "game.h"
#include "input.h"
#include "mirvo/mirvo.h"
#include "world.h"

#define ROUND_SECONDS 60.0f
#define MAX_FRAME_SECONDS 0.05f /* a longer frame (a stall) is stepped as this */
#define OVER_GRACE_SECONDS 0.8f /* the end screen ignores presses this long */
#define PLAYER_BEST_FILE "user://save/best.txt"

static ProgramInterface* prog;
static MirvoInterface* mv;
static int demo_mode;
static long frame_index;
static uint32_t rounds_started;

static World world;
static View view;
static Controls controls;

/* --- what the console commands act on (console.h) ----------------------------------- */

static const char* best_file(void) {
    return demo_mode ? DEMO_BEST_FILE : PLAYER_BEST_FILE;
}

int game_best_score(void) {
    return view.best;
}

int game_reset_best_score(void) {
    view.best = 0;
    view.new_best = 0;
    return best_score_save(mv, best_file(), 0);
}

int game_set_lives(int lives) {
    if (view.screen != SCREEN_PLAY && view.screen != SCREEN_PAUSED) return 0;
    world.lives = lives;
    return 1;
}

/* --- screens --------------------------------------------------------------------- */

static void show(Screen screen) {
    static const char* const names[] = {"title", "play", "paused", "over"};
    view.screen = screen;
    view.screen_time = 0.0f;
    mv->Print("gem rain: screen '%s'", names[screen]);
}

static void start_round(void) {
    /* the demo's rounds are always the same; a player's never */
    const uint32_t seed =
        demo_mode ? DEMO_SEED + rounds_started : mv->GetTime() * 2654435761u + rounds_started;
    ++rounds_started;
    world_start(&world, seed, demo_mode ? DEMO_ROUND_SECONDS : ROUND_SECONDS);
    view.new_best = 0;
    audio_play(CUE_START, CANVAS_W * 0.5f, 0);
    show(SCREEN_PLAY);
}

static void finish_round(void) {
    if (world.score > view.best) {
        view.best = world.score;
        view.new_best = 1;
        best_score_save(mv, best_file(), view.best);
    }
    mv->Print("gem rain: round over (%s), score %d, %d gems, longest run %d",
              world.ended == END_LIVES ? "out of lives" : "time", world.score, world.caught,
              world.best_combo);
    show(SCREEN_OVER);
}

static void play_sounds(void) {
    if (world.sounds & SOUND_CATCH) audio_play(CUE_CATCH, world.sound_x, world.combo);
    if (world.sounds & SOUND_BONUS) audio_play(CUE_BONUS, world.sound_x, 0);
    if (world.sounds & SOUND_BOMB) {
        audio_play(CUE_BOMB, world.sound_x, 0);
        if (!demo_mode) mv->ExtensionCommand("Gamepad Rumble 0 0.8 0.5 300", NULL);
    }
    if (world.sounds & SOUND_OVER) audio_play(CUE_OVER, CANVAS_W * 0.5f, 0);
}

static void advance(float dt) {
    view.clock += dt;
    view.screen_time += dt;
    switch (view.screen) {
        case SCREEN_TITLE:
            if (controls.confirm || controls.pause) {
                start_round();
            } else if (controls.cancel) {
                mv->Print("gem rain: leaving from the title");
                mv->Quit();
            }
            break;
        case SCREEN_PLAY:
            if (controls.pause || controls.cancel) {
                audio_play(CUE_SELECT, CANVAS_W * 0.5f, 0);
                show(SCREEN_PAUSED);
                break;
            }
            world_step(&world, &controls, dt);
            play_sounds();
            if (world.ended != END_NONE) finish_round();
            break;
        case SCREEN_PAUSED:
            if (controls.confirm || controls.pause) {
                audio_play(CUE_SELECT, CANVAS_W * 0.5f, 0);
                show(SCREEN_PLAY);
            } else if (controls.cancel) {
                show(SCREEN_TITLE);
            }
            break;
        case SCREEN_OVER:
            world_settle(&world, dt);
            if (view.screen_time < OVER_GRACE_SECONDS) break;
            if (controls.confirm) {
                start_round();
            } else if (controls.cancel) {
                show(SCREEN_TITLE);
            }
            break;
    }
}

/* In the demo: the screenshot of the frame before this one, taken before this
   frame draws (a screenshot is of the last frame presented). */
static void demo_frame(void) {
    const char* shot = frame_index > 0 ? demo_shot(frame_index - 1) : NULL;
    if (shot != NULL) {
        char name[64];
        const char* result;
        strcpy(name, "user://demo/");
        strncat(name, shot, sizeof name - strlen(name) - 5);
        strcat(name, ".png");
        result = mv->ExtensionCommand(MV_COMMAND_SCREENSHOT, name);
        mv->Print("gem rain: demo screenshot '%s': %s", name, result != NULL ? result : "(none)");
    }
    if (frame_index > 0 && demo_finished(frame_index - 1)) {
        mv->Print("gem rain: demo done after %ld frames", frame_index);
        mv->Quit();
    }
    demo_controls(frame_index, &controls);
}

/* --- the program's callbacks ---------------------------------------------------------- */

/* The command line is the one word "demo", blanks around it allowed. */
static int is_demo(const char* line) {
    size_t length;
    if (line == NULL) return 0;
    while (*line == ' ' || *line == '\t') ++line;
    length = strlen(line);
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
    return length == 4 && strncmp(line, "demo", 4) == 0;
}

static bool8 gem_rain_init(void) {
    mv = prog->core;
    demo_mode = is_demo(prog->command_line);
    if (demo_mode) {
        /* the demo does not wait for the clock: each frame is a fixed step anyway */
        prog->frame_ms = 1;
        mv->Print("gem rain: demo, %.4f s a frame", (double)DEMO_FRAME_SECONDS);
    }
    if (!draw_init(mv)) {
        mv->Log(MV_LEVEL_ERROR,
                "gem rain: the pictures and fonts of data.pak are missing or damaged");
        return 0;
    }
    audio_init(mv);
    console_init(mv);
    view.best = best_score_load(mv, best_file());
    world_start(&world, DEMO_SEED, ROUND_SECONDS);
    show(SCREEN_TITLE);
    return 1;
}

/* Everything steps here, once a drawn frame: the core skips update for a frame in
   which no time passed but always renders. */
static void gem_rain_render(float seconds) {
    float dt = seconds < 0.0f ? 0.0f : (seconds > MAX_FRAME_SECONDS ? MAX_FRAME_SECONDS : seconds);
    if (demo_mode) {
        dt = DEMO_FRAME_SECONDS;
        demo_frame();
    } else {
        input_read(mv, &controls);
    }
    advance(dt);
    draw_frame(&world, &view);
    ++frame_index;
}

static int32_t gem_rain_event(CoreEvent event) {
    if (event.type == MV_EVENT_CONSOLE_COMMAND) {
        console_command((const char*)event.arg.p);
    } else if (!demo_mode) {
        input_event(&event);
        /* a window that loses the focus pauses the round */
        if (event.type == MV_EVENT_ACTIVATION && (event.arg.i & 0xFF) == 1 &&
            view.screen == SCREEN_PLAY)
            show(SCREEN_PAUSED);
    }
    return 0;
}

static void gem_rain_exit(void) {
    mv->Print("gem rain: exit after %ld frames", frame_index);
    audio_exit();
}

MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t api_version) {
    if (api_version != MV_API_VERSION) return 0;
    prog = record;
    record->api_version = MV_API_VERSION;
    strcpy(record->id, "mirvo.showcase");
    strcpy(record->title, "Gem Rain");
    strcpy(record->version, "1.0.0");
    strcpy(record->developer_name, "Mirvo");
    record->width = (int32_t)CANVAS_W;
    record->height = (int32_t)CANVAS_H;
    record->windowed = 1;
    record->reference_counting = 1;
    record->init = gem_rain_init;
    record->exit = gem_rain_exit;
    record->render = gem_rain_render;
    record->event = gem_rain_event;
    return 1;
}
