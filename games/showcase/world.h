/* Gem Rain's rules: the saucer, the falling gems, bombs and hearts, the score, the
   combo, the lives and the round's clock. Nothing here draws or plays: a step
   reports what happened through `sounds`, and draw.c shows the state. */
#ifndef GEM_RAIN_WORLD_H
#define GEM_RAIN_WORLD_H

#include <stdint.h>

#include "game.h"
#include "random.h"

#define GEM_KINDS 5
enum { ITEM_BOMB = GEM_KINDS, ITEM_HEART };

#define MAX_ITEMS 48
#define MAX_PARTICLES 320
#define MAX_POPUPS 12
#define MAX_LIVES 5
#define START_LIVES 3
#define UFO_Y 468.0f

/* Sounds a step asks for, a bit each. */
enum { SOUND_CATCH = 1, SOUND_BONUS = 2, SOUND_BOMB = 4, SOUND_OVER = 8 };

/* Why a round ended. */
enum { END_NONE, END_TIME, END_LIVES };

typedef struct Item {
    int alive;
    int kind;
    float x, y; /* centre; x sways round base_x */
    float base_x;
    float speed; /* canvas units a second, downwards */
    float sway, sway_rate, phase;
    float age;
} Item;

typedef struct Particle {
    float x, y, vx, vy;
    float life, max_life, size;
    float r, g, b;
} Particle;

typedef struct Popup {
    float x, y, age;
    char text[40]; /* with colour markup */
} Popup;

typedef struct World {
    Random random;      /* what falls where: the same whatever the player does */
    Random effects;     /* sparks */
    float round_length; /* seconds */
    float round_time;
    float spawn_timer;
    float ufo_x, ufo_vx;
    float beam; /* 0 to 1: lights up on a catch and fades */
    int lives, score, combo, best_combo, caught;
    int ended;          /* END_* */
    float shake, flash; /* seconds left of each */
    Item items[MAX_ITEMS];
    Particle particles[MAX_PARTICLES];
    Popup popups[MAX_POPUPS];
    int sounds;    /* SOUND_* asked for by the last step */
    float sound_x; /* where the last sound came from */
} World;

/* The points each gem kind is worth. */
extern const int gem_points[GEM_KINDS];
/* Each gem kind's colour, for sparks and text. */
extern const float gem_colours[GEM_KINDS][3];

void world_start(World* world, uint32_t seed, float round_length);
/* Moves everything on by dt seconds under the player's controls. */
void world_step(World* world, const Controls* controls, float dt);
/* Only the sparks and popups move on (the pause and the end screens). */
void world_settle(World* world, float dt);
/* The combo multiplier the next catch scores with. */
int world_multiplier(const World* world);

#endif
