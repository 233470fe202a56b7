/* Gem Rain: the state every part of the game shares. The game is laid out on a
   960x540 canvas; with the features AUTOSCALE and AUTOSCALE_RETAIN_ASPECT_RATIO the
   engine shows that canvas on any window, centred with black bars where its shape
   differs. */
#ifndef GEM_RAIN_GAME_H
#define GEM_RAIN_GAME_H

#include "mirvo/mirvo.h"

#define CANVAS_W 960.0f
#define CANVAS_H 540.0f

typedef enum { SCREEN_TITLE, SCREEN_PLAY, SCREEN_PAUSED, SCREEN_OVER } Screen;

/* What the player asks for this frame, from the keyboard, mouse and gamepad or
   from the demo's script. */
typedef struct Controls {
    float steer;    /* -1 full left to 1 full right */
    int follow;     /* steer towards target_x instead (the mouse) */
    float target_x; /* canvas x */
    int confirm;    /* start, resume, play again: pressed this frame */
    int pause;      /* pause or go on: pressed this frame */
    int cancel;     /* pause, back, quit: pressed this frame */
} Controls;

#endif
