/* hello: the smallest Mirvo program. It logs from init, update and render and
   quits after the number of frames given on its command line (runs for ever
   without one). A file name after the count, as in "120 user://shots/frame.png",
   asks the renderer for a screenshot of the last frame when the program ends, so
   that a run without a display can be looked at. Built only against the public headers. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "mirvo/mirvo.h"

static ProgramInterface* prog;
static MirvoInterface* mv;
static long frames_wanted; /* 0: run until the window closes */
static long frames_done;
static char screenshot_name[256]; /* empty: no screenshot */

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

static bool8 hello_init(void) {
    mv = prog->core;
    read_command_line(prog->command_line);
    mv->Print("hello: init, %ld frames wanted (0: until closed)", frames_wanted);
    return 1;
}

static void hello_update(float seconds) {
    if (frames_done < 3 || (frames_wanted > 0 && frames_done + 1 == frames_wanted))
        mv->Print("hello: update %ld after %.3f s", frames_done, seconds);
}

static void hello_render(float seconds) {
    (void)seconds;
    if (frames_done < 3) mv->Print("hello: render %ld", frames_done);
    ++frames_done;
    if (frames_wanted > 0 && frames_done >= frames_wanted) {
        mv->Print("hello: %ld frames done, quitting", frames_done);
        mv->Quit();
    }
}

static void hello_exit(void) {
    mv->Print("hello: exit after %ld frames", frames_done);
    if (screenshot_name[0] != '\0') {
        /* The renderer still holds the last presented frame here. */
        const char* result = mv->ExtensionCommand("Screenshot", screenshot_name);
        mv->Print("hello: screenshot '%s': %s", screenshot_name,
                  result != NULL ? result : "(null)");
    }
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
    return 1;
}
