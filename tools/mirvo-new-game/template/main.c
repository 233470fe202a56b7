/* __NAME__: a Mirvo game. A star bounces around the screen and turns; a line of
   text follows it. Escape quits.
   Command line "<frames> [<screenshot name>]": with a count it quits after that many
   frames, stepping a fixed 1/60 s each so the picture is always the same, and with a
   name such as "user://screenshot.png" it writes the last frame there (the build's
   screenshot target runs it so, without a display). */
#include <stdlib.h>
#include <string.h>

#include "mirvo/mirvo.h"

static ProgramInterface* prog;
static MirvoInterface* mv;
static Bitmap* star;
static Font* font;

static float star_x = 120.0f, star_y = 90.0f, speed_x = 170.0f, speed_y = 120.0f, angle;
static long frames_wanted, frames_done;
static char screenshot_name[256];

static void read_command_line(const char* line) {
    char* rest = NULL;
    size_t length;
    if (line == NULL) return;
    frames_wanted = strtol(line, &rest, 10);
    if (frames_wanted < 0) frames_wanted = 0;
    while (*rest == ' ') ++rest;
    length = strlen(rest);
    while (length > 0 && rest[length - 1] == ' ') --length;
    if (length >= sizeof screenshot_name) length = sizeof screenshot_name - 1;
    memcpy(screenshot_name, rest, length);
    screenshot_name[length] = '\0';
}

static bool8 game_init(void) {
    mv = prog->core;
    read_command_line(prog->command_line);
    /* Names are looked up in the game folder (res://), as laid out from resources/. */
    star = mv->GetBitmap("pictures/star.png");
    font = mv->GetFont("fonts/text.mft"); /* made from fonts/text.mft.xml on first use */
    if (star == NULL || font == NULL) {
        mv->Print("__NAME__: pictures/star.png or fonts/text.mft is missing");
        return 0;
    }
    return 1;
}

/* Moves the star and bounces it off the edges of the screen. */
static void step(float seconds) {
    const float half = 32.0f;
    star_x += speed_x * seconds;
    star_y += speed_y * seconds;
    angle += 1.5f * seconds;
    if (star_x < half) { star_x = half; speed_x = -speed_x; }
    if (star_y < half) { star_y = half; speed_y = -speed_y; }
    if (star_x > (float)prog->width - half) { star_x = (float)prog->width - half; speed_x = -speed_x; }
    if (star_y > (float)prog->height - half) { star_y = (float)prog->height - half; speed_y = -speed_y; }
}

static void game_render(float seconds) {
    step(frames_wanted > 0 ? 1.0f / 60.0f : (seconds > 0.1f ? 0.1f : seconds));

    /* A frame starts from what the last one left: clear it first. */
    mv->Clear(MV_CLEAR_RGB(24, 28, 48), MV_CLEAR_OPAQUE, 0);
    mv->SetColor(0.16f, 0.2f, 0.34f);
    mv->FillRect(0.0f, (float)prog->height - 40.0f, (float)prog->width, 40.0f);

    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->DrawBitmapRotated(star, star_x, star_y, angle, 1.5f);

    /* Before the first SetTextWrapWidth every blank breaks the line; 0 means no limit. */
    mv->SetTextWrapWidth(0.0f);
    mv->SetTextAlignment(8); /* centred on x */
    mv->DrawText(font, star_x, star_y + 52.0f, "__NAME__");
    mv->SetTextAlignment(0);
    mv->DrawText(font, 12.0f, (float)prog->height - 30.0f, "|ffd060|Escape|ffffff| quits");

    ++frames_done;
    if (mv->GetInputState(MV_KEY_ESCAPE) != 0 || (frames_wanted > 0 && frames_done >= frames_wanted))
        mv->Quit();
}

static void game_exit(void) {
    if (screenshot_name[0] != '\0') {
        /* The renderer still holds the last presented frame here. */
        const char* result = mv->ExtensionCommand(MV_COMMAND_SCREENSHOT, screenshot_name);
        mv->Print("__NAME__: screenshot %s: %s", screenshot_name, result != NULL ? result : "failed");
    }
}

/* The one function the engine looks for in prog.so. prog.xml's identity and sizes
   replace the defaults written here. */
MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t api_version) {
    if (api_version != MV_API_VERSION) return 0;
    prog = record;
    record->api_version = MV_API_VERSION;
    strcpy(record->id, "__ID__");
    strcpy(record->title, "__NAME__");
    strcpy(record->version, "0.1.0");
    strcpy(record->developer_name, "__DEVELOPER__");
    record->width = 640;
    record->height = 360;
    record->windowed = 1;
    record->init = game_init;
    record->render = game_render;
    record->exit = game_exit;
    return 1;
}
