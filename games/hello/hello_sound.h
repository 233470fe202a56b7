/* hello's sounds: quiet music from the start and a click for each press of a
   pointer button. */
#ifndef HELLO_SOUND_H
#define HELLO_SOUND_H

#include "mirvo/mirvo.h"

/* Loads the sounds and starts the music. */
void hello_sound_init(MirvoInterface* core);
/* The click, panned to where the press was: `across` runs from 0 (left edge) to 1
   (right edge). */
void hello_sound_click(float across);
/* Stops the music and releases the sounds. */
void hello_sound_exit(void);

#endif
