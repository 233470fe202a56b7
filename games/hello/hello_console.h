/* hello's developer console commands: named to the console for Tab completion and
   run when a line is entered in the console. */
#ifndef HELLO_CONSOLE_H
#define HELLO_CONSOLE_H

#include "mirvo/mirvo.h"

/* Names the commands to the console. */
void hello_console_init(MirvoInterface* core, ProgramInterface* program);
/* Runs one entered line (the text of a console command event). */
void hello_console_command(const char* line);

#endif
