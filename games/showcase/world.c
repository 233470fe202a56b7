/* Gem Rain's rules (world.h). The round lasts `round_length` seconds and grows
   harder as it goes: items come more often, fall faster and are more often bombs.
   Every four gems caught in a row raise the multiplier by one (at most x5); a bomb
   caught ends the run of catches. */
#include "world.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

const int gem_points[GEM_KINDS] = {10, 20, 30, 50, 100};
const float gem_colours[GEM_KINDS][3] = {{1.0f, 0.25f, 0.35f},
                                         {0.3f, 1.0f, 0.5f},
                                         {0.35f, 0.6f, 1.0f},
                                         {1.0f, 0.8f, 0.2f},
                                         {0.8f, 0.45f, 1.0f}};

#define UFO_SPEED 600.0f /* canvas units a second at full steer */
#define UFO_GRIP 14.0f   /* how fast the speed follows the steer, per second */
#define UFO_HALF_W 50.0f /* the catching half-width of the saucer */
#define UFO_EDGE 60.0f   /* the saucer keeps this far from the canvas's sides */
#define ITEM_START_Y -30.0f

static float clampf(float v, float low, float high) {
    return v < low ? low : (v > high ? high : v);
}
static float lerpf(float a, float b, float t) {
    return a + (b - a) * t;
}

/* The multiplier comes from the run of catches: combo 0 to 3 gives x1, 4 to 7 gives x2, and so on,
   capped at x5 from combo 16. catch_item reads it before it raises the combo, so the fourth gem of
   a run still scores x1 and the fifth scores x2. */
int world_multiplier(const World* world) {
    const int m = 1 + world->combo / 4;
    return m > 5 ? 5 : m;
}

/* The memset clears every item, particle, popup and the score, combo and end state. Sparks use
   their own stream seeded from the same seed, so effects never shift what falls. The first item
   drops after 0.3 s. */
void world_start(World* world, uint32_t seed, float round_length) {
    memset(world, 0, sizeof *world);
    random_seed(&world->random, seed);
    random_seed(&world->effects, seed ^ 0x5EEDu);
    world->round_length = round_length;
    world->ufo_x = CANVAS_W * 0.5f;
    world->lives = START_LIVES;
    world->spawn_timer = 0.3f;
}

/* Takes the first free slot (age 0 or less). When all MAX_POPUPS are busy it overwrites the
   oldest, the one with the largest age. The age starts at 0.001 because 0 marks a slot as free. */
static void add_popup(World* world, float x, float y, const char* text) {
    int i, oldest = 0;
    for (i = 0; i < MAX_POPUPS; ++i) {
        if (world->popups[i].age <= 0.0f) break;
        if (world->popups[i].age > world->popups[oldest].age) oldest = i;
    }
    if (i == MAX_POPUPS) i = oldest;
    world->popups[i].x = x;
    world->popups[i].y = y;
    world->popups[i].age = 0.001f;
    snprintf(world->popups[i].text, sizeof world->popups[i].text, "%s", text);
}

/* Fills at most `count` dead particles and fewer when the pool is short. All its rolls come from
   `effects`. The upward bias is 0.35 of the speed (y grows downwards): at speed 220, up to 77
   units a second. */
static void burst(World* world, float x, float y, int count, float speed, const float colour[3]) {
    int i, n = 0;
    for (i = 0; i < MAX_PARTICLES && n < count; ++i) {
        Particle* p = &world->particles[i];
        float angle, v;
        if (p->life > 0.0f) continue;
        angle = random_range(&world->effects, 0.0f, 6.2831853f);
        v = random_range(&world->effects, 0.25f, 1.0f) * speed;
        p->x = x;
        p->y = y;
        p->vx = cosf(angle) * v;
        p->vy = sinf(angle) * v - speed * 0.35f;
        p->max_life = p->life = random_range(&world->effects, 0.35f, 0.8f);
        p->size = random_range(&world->effects, 2.0f, 5.0f);
        p->r = colour[0];
        p->g = colour[1];
        p->b = colour[2];
        ++n;
    }
}

/* The bomb chance grows from 14% at the start to 32% at the end. Just above it sits a 2.5% band
   for hearts, but only below MAX_LIVES; with full lives that band falls through to a gem. The gem
   kinds 0 to 4 then come 36%, 26%, 19%, 13% and 6% of the time. */
static int pick_kind(World* world, float progress) {
    const float bomb_chance = lerpf(0.14f, 0.32f, progress);
    /* both rolls are always drawn, so what falls later never depends on play */
    const float roll = random_unit(&world->random);
    const float gem_roll = random_unit(&world->random);
    if (roll < bomb_chance) return ITEM_BOMB;
    if (world->lives < MAX_LIVES && roll < bomb_chance + 0.025f) return ITEM_HEART;
    if (gem_roll < 0.36f) return 0;
    if (gem_roll < 0.62f) return 1;
    if (gem_roll < 0.81f) return 2;
    if (gem_roll < 0.94f) return 3;
    return 4;
}

/* Uses the first dead slot and resets it whole, age included. When all MAX_ITEMS slots are alive,
   nothing spawns. */
static void spawn(World* world, float progress) {
    int i;
    for (i = 0; i < MAX_ITEMS; ++i) {
        Item* item = &world->items[i];
        if (item->alive) continue;
        memset(item, 0, sizeof *item);
        item->alive = 1;
        item->kind = pick_kind(world, progress);
        item->base_x = random_range(&world->random, 40.0f, CANVAS_W - 40.0f);
        item->x = item->base_x;
        item->y = ITEM_START_Y;
        /* At progress 0 the speed is 161.5 to 228 units a second; at progress 1 it is 280.5 to
           396. */
        item->speed = lerpf(190.0f, 330.0f, progress) * random_range(&world->random, 0.85f, 1.2f);
        item->sway = random_range(&world->random, 0.0f, 36.0f);
        item->sway_rate = random_range(&world->random, 1.2f, 2.6f);
        item->phase = random_range(&world->random, 0.0f, 6.2831853f);
        return;
    }
}

/* A bomb costs a life, ends the run and starts a 0.45 s shake and a 0.25 s flash. A heart never
   raises lives past MAX_LIVES. Gem kind GEM_KINDS - 1 asks for the bonus sound instead of the
   catch sound. */
static void catch_item(World* world, Item* item) {
    char text[40];
    item->alive = 0;
    world->sound_x = item->x;
    if (item->kind == ITEM_BOMB) {
        static const float fire[3] = {1.0f, 0.55f, 0.15f};
        --world->lives;
        world->combo = 0;
        world->shake = 0.45f;
        world->flash = 0.25f;
        world->sounds |= SOUND_BOMB;
        burst(world, item->x, item->y, 40, 320.0f, fire);
        add_popup(world, item->x, item->y - 20.0f, "|ff6040|Boom!");
        return;
    }
    if (item->kind == ITEM_HEART) {
        static const float pink[3] = {1.0f, 0.45f, 0.6f};
        if (world->lives < MAX_LIVES) ++world->lives;
        world->sounds |= SOUND_BONUS;
        world->beam = 1.0f;
        burst(world, item->x, item->y, 24, 200.0f, pink);
        add_popup(world, item->x, item->y - 20.0f, "|ff80a0|+1 \xE2\x99\xA5"); /* U+2665 */
        return;
    }
    {
        const int multiplier = world_multiplier(world);
        /* Example: with combo 5 the multiplier is x2, so a kind 3 gem scores 50 * 2 = 100 and the
           popup reads "+100 ×2". */
        const int points = gem_points[item->kind] * multiplier;
        world->score += points;
        ++world->combo;
        ++world->caught;
        if (world->combo > world->best_combo) world->best_combo = world->combo;
        world->beam = 1.0f;
        world->sounds |= item->kind == GEM_KINDS - 1 ? SOUND_BONUS : SOUND_CATCH;
        burst(world, item->x, item->y, 16, 220.0f, gem_colours[item->kind]);
        if (multiplier > 1)
            snprintf(text, sizeof text, "+%d |ffd040|\xC3\x97%d", points, multiplier); /* U+00D7 */
        else
            snprintf(text, sizeof text, "+%d", points);
        add_popup(world, item->x, item->y - 20.0f, text);
    }
}

/* Sparks fall under a gravity of 420 units/s² until their life runs out. Popups rise 40 units/s
   and are freed after one second. The beam fades at 2.5 a second, from 1 to 0 in 0.4 s. */
void world_settle(World* world, float dt) {
    int i;
    for (i = 0; i < MAX_PARTICLES; ++i) {
        Particle* p = &world->particles[i];
        if (p->life <= 0.0f) continue;
        p->life -= dt;
        p->vy += 420.0f * dt;
        p->x += p->vx * dt;
        p->y += p->vy * dt;
    }
    for (i = 0; i < MAX_POPUPS; ++i) {
        Popup* popup = &world->popups[i];
        if (popup->age <= 0.0f) continue;
        popup->age += dt;
        popup->y -= 40.0f * dt;
        if (popup->age > 1.0f) popup->age = 0.0f;
    }
    world->shake = world->shake > dt ? world->shake - dt : 0.0f;
    world->flash = world->flash > dt ? world->flash - dt : 0.0f;
    world->beam = world->beam > dt * 2.5f ? world->beam - dt * 2.5f : 0.0f;
}

static void steer_ufo(World* world, const Controls* controls, float dt) {
    float wanted = controls->steer;
    if (controls->follow) {
        /* towards the pointer, slowing down as it comes near */
        wanted = clampf((controls->target_x - world->ufo_x) / 80.0f, -1.0f, 1.0f);
    }
    wanted = clampf(wanted, -1.0f, 1.0f) * UFO_SPEED;
    /* The velocity closes UFO_GRIP * dt of the gap each step, about 0.23 at 1/60 s. The clamp to 1
       keeps a long step from overshooting. */
    world->ufo_vx += (wanted - world->ufo_vx) * clampf(UFO_GRIP * dt, 0.0f, 1.0f);
    world->ufo_x += world->ufo_vx * dt;
    /* At either edge the saucer stops dead, so it does not press against the wall. */
    if (world->ufo_x < UFO_EDGE) {
        world->ufo_x = UFO_EDGE;
        world->ufo_vx = 0.0f;
    } else if (world->ufo_x > CANVAS_W - UFO_EDGE) {
        world->ufo_x = CANVAS_W - UFO_EDGE;
        world->ufo_vx = 0.0f;
    }
}

void world_step(World* world, const Controls* controls, float dt) {
    int i;
    float progress;
    /* Cleared first so the caller's sound flags hold only this step's events. */
    world->sounds = 0;
    world_settle(world, dt);
    if (world->ended != END_NONE) return;

    world->round_time += dt;
    progress = clampf(world->round_time / world->round_length, 0.0f, 1.0f);
    steer_ufo(world, controls, dt);

    world->spawn_timer -= dt;
    /* At most one spawn per step. The `+=` keeps any overshoot. The gap is 0.75 s at the start and
       0.3 s at the end, each scaled by a factor of 0.7 to 1.3. */
    if (world->spawn_timer <= 0.0f) {
        spawn(world, progress);
        world->spawn_timer +=
            lerpf(0.75f, 0.3f, progress) * random_range(&world->random, 0.7f, 1.3f);
    }

    for (i = 0; i < MAX_ITEMS; ++i) {
        Item* item = &world->items[i];
        if (!item->alive) continue;
        item->age += dt;
        item->y += item->speed * dt;
        item->x =
            clampf(item->base_x + item->sway * sinf(item->phase + item->age * item->sway_rate),
                   24.0f, CANVAS_W - 24.0f);
        /* The catch window is within 50 units of the saucer across and between y 426 and 476.
           Items below y 570 are freed. */
        if (fabsf(item->x - world->ufo_x) < UFO_HALF_W && item->y > UFO_Y - 42.0f &&
            item->y < UFO_Y + 8.0f) {
            catch_item(world, item);
        } else if (item->y > CANVAS_H + 30.0f) {
            item->alive = 0;
        }
    }

    /* Lives are checked first, so losing the last life on the final step ends the round as
       END_LIVES. Because world_step returns early once ended, SOUND_OVER is asked for only on the
       step the round ends. */
    if (world->lives <= 0) {
        world->ended = END_LIVES;
    } else if (world->round_time >= world->round_length) {
        world->ended = END_TIME;
    }
    if (world->ended != END_NONE) world->sounds |= SOUND_OVER;
}
