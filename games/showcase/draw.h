/* Gem Rain's pictures: the night sky, the sprites, the sparks, the heads-up display
   and the title, pause and end screens, all on the 960x540 canvas. */
#ifndef GEM_RAIN_DRAW_H
#define GEM_RAIN_DRAW_H

#include "game.h"
#include "world.h"

/* What a screen shows besides the world. */
typedef struct View {
    Screen screen;
    float clock;       /* seconds since start, for animation */
    float screen_time; /* seconds on this screen */
    int best;          /* best score */
    int new_best;      /* the round that ended set it */
} View;

/* Gets the sprite sequences, icons and fonts from the data package. False when
   one is missing (the game cannot be drawn then). */
int draw_init(MirvoInterface* core);
void draw_frame(const World* world, const View* view);

#endif
