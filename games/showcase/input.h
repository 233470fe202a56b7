/* Gem Rain's controls from the keyboard, the mouse and the first gamepad. */
#ifndef GEM_RAIN_INPUT_H
#define GEM_RAIN_INPUT_H

#include "game.h"

/* Reads this frame's controls. Call once a frame: a key's press is seen once. */
void input_read(MirvoInterface* mv, Controls* controls);
/* The program's events: key presses, pointer moves (they turn mouse steering on)
   and button presses (they confirm). */
void input_event(const CoreEvent* event);

#endif
