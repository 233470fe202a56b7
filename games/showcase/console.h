/* Gem Rain's developer console commands: "help", "best", "best reset" and
   "lives <1 to 5>". */
#ifndef GEM_RAIN_CONSOLE_H
#define GEM_RAIN_CONSOLE_H

#include "mirvo/mirvo.h"

/* What the commands act on, given by the game (showcase.c). */
int game_best_score(void);
/* False when the cleared score could not be written. */
int game_reset_best_score(void);
/* False when no round is being played. */
int game_set_lives(int lives);

/* Names the commands to the console for Tab completion. */
void console_init(MirvoInterface* core);
/* Runs one line entered in the console. */
void console_command(const char* line);

#endif
