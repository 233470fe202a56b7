/* Gem Rain's console commands (console.h). */
#include "console.h"

#include <stdlib.h>
#include <string.h>

#include "world.h"

static MirvoInterface* mv;

static const char* const commands[] = {"help", "best", "lives"};
#define COMMAND_COUNT (sizeof commands / sizeof commands[0])

void console_init(MirvoInterface* core) {
    size_t i;
    mv = core;
    /* Only registers the names for completion; console_command parses the lines itself. */
    for (i = 0; i < COMMAND_COUNT; ++i) mv->ExtensionCommand("Console_AddCommand", commands[i]);
}

/* The word at the start of `line` is `name`; `rest` gets what follows its blanks. */
static int is_command(const char* line, const char* name, const char** rest) {
    const size_t length = strlen(name);
    /* The name must end at a blank or at the line's end. So "bestx" matches nothing and gets the
       unknown-command warning, while "best   reset" leaves rest at "reset". */
    if (strncmp(line, name, length) != 0 || (line[length] != '\0' && line[length] != ' ')) return 0;
    line += length;
    while (*line == ' ') ++line;
    *rest = line;
    return 1;
}

void console_command(const char* line) {
    const char* rest = NULL;
    /* Lines that arrive before console_init, or a NULL line, are ignored. */
    if (mv == NULL || line == NULL) return;
    while (*line == ' ') ++line;
    if (is_command(line, "help", &rest)) {
        mv->Print(
            "gem rain: 'best' shows the best score, 'best reset' clears it, "
            "'lives <1 to %d>' sets the lives of the round being played",
            MAX_LIVES);
    } else if (is_command(line, "best", &rest)) {
        /* Only the exact word "reset" clears the score; any other text after "best" is warned
           about. */
        if (strcmp(rest, "reset") == 0) {
            if (game_reset_best_score())
                mv->Print("gem rain: best score cleared");
            else
                mv->Log(MV_LEVEL_WARNING, "gem rain: the best score is cleared for this run only");
        } else if (*rest == '\0') {
            mv->Print("gem rain: best score %d", game_best_score());
        } else {
            mv->Log(MV_LEVEL_WARNING, "gem rain: 'best' takes nothing or 'reset', not '%s'", rest);
        }
    } else if (is_command(line, "lives", &rest)) {
        char* end = NULL;
        const long lives = strtol(rest, &end, 10);
        /* strtol must consume all of rest, and the value must lie in 1..MAX_LIVES before the cast
           to int. "lives 3" sets 3, while "lives", "lives 3x" and "lives 0" are refused. */
        if (end == rest || *end != '\0' || lives < 1 || lives > MAX_LIVES) {
            mv->Log(MV_LEVEL_WARNING, "gem rain: 'lives' wants a number from 1 to %d, not '%s'",
                    MAX_LIVES, rest);
        } else if (!game_set_lives((int)lives)) {
            mv->Log(MV_LEVEL_WARNING, "gem rain: 'lives' works during a round");
        } else {
            mv->Print("gem rain: %ld lives", lives);
        }
    } else if (*line != '\0') {
        mv->Log(MV_LEVEL_WARNING, "gem rain: no command '%s' (try 'help')", line);
    }
}
