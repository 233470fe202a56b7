/* hello's console commands: "help" lists them, "echo <text>" prints the text back,
   "fps <n>" sets the frame rate (1 to 240) and "quit" ends the program. */
#include "hello_console.h"

#include <stdlib.h>
#include <string.h>

static MirvoInterface* mv;
static ProgramInterface* prog;

static const char* const commands[] = {"help", "echo", "fps", "quit"};
#define COMMAND_COUNT (sizeof commands / sizeof commands[0])

void hello_console_init(MirvoInterface* core, ProgramInterface* program) {
    size_t i;
    mv = core;
    prog = program;
    for (i = 0; i < COMMAND_COUNT; ++i) mv->ExtensionCommand("Console_AddCommand", commands[i]);
}

/* The word at the start of `line` equals `name`; `rest` gets what follows its blanks. */
static int is_command(const char* line, const char* name, const char** rest) {
    const size_t length = strlen(name);
    if (strncmp(line, name, length) != 0 || (line[length] != '\0' && line[length] != ' ')) return 0;
    line += length;
    while (*line == ' ') ++line;
    *rest = line;
    return 1;
}

void hello_console_command(const char* line) {
    const char* rest = NULL;
    size_t i;
    if (mv == NULL || line == NULL) return;
    while (*line == ' ') ++line;
    if (is_command(line, "help", &rest)) {
        for (i = 0; i < COMMAND_COUNT; ++i) mv->Print("hello: command '%s'", commands[i]);
    } else if (is_command(line, "echo", &rest)) {
        mv->Print("hello: %s", rest);
    } else if (is_command(line, "fps", &rest)) {
        const long rate = strtol(rest, NULL, 10);
        if (rate < 1 || rate > 240) {
            mv->Log(MV_LEVEL_WARNING, "hello: fps wants a rate from 1 to 240, not '%s'", rest);
            return;
        }
        prog->frame_ms = (int32_t)(1000 / rate);
        mv->Print("hello: %ld frames a second (%d ms a frame)", rate, prog->frame_ms);
    } else if (is_command(line, "quit", &rest)) {
        mv->Print("hello: quitting at the console's word");
        mv->Quit();
    } else if (*line != '\0') {
        mv->Log(MV_LEVEL_WARNING, "hello: no command '%s' (try 'help')", line);
    }
}
