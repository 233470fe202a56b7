/* Gem Rain's demo: with the command line "demo" the game steps a fixed 1/30 s a
   frame, plays a short round from a seeded generator under a scripted sequence of
   inputs (real input is ignored), takes screenshots at given frames into
   user://demo/ and quits. The pictures are the same on every machine. */
#ifndef GEM_RAIN_DEMO_H
#define GEM_RAIN_DEMO_H

#include <stdint.h>

#include "game.h"

#define DEMO_FRAME_SECONDS (1.0f / 30.0f)
#define DEMO_ROUND_SECONDS 6.0f
#define DEMO_SEED 20261213u
/* The demo keeps a best score of its own, apart from the player's. */
#define DEMO_BEST_FILE "user://save/demo_best.txt"

/* The controls of frame `frame` (counted from 0): held steering carries over from
   the frame before, presses last one frame. */
void demo_controls(long frame, Controls* controls);
/* The name of the screenshot of frame `frame`'s picture ("title"), or NULL. */
const char* demo_shot(long frame);
/* True once frame `frame`'s picture was the last one the demo wants. */
int demo_finished(long frame);

#endif
