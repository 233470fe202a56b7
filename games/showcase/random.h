/* Gem Rain's own random numbers (xorshift32): the same seed gives the same game on
   every machine, which the demo relies on. */
#ifndef GEM_RAIN_RANDOM_H
#define GEM_RAIN_RANDOM_H

#include <stdint.h>

typedef struct Random {
    uint32_t state;
} Random;

static inline void random_seed(Random* r, uint32_t seed) {
    r->state = seed != 0 ? seed : 0x9E3779B9u;
}

static inline uint32_t random_next(Random* r) {
    uint32_t x = r->state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    r->state = x;
    return x;
}

/* A float in [0, 1). */
static inline float random_unit(Random* r) {
    return (float)(random_next(r) >> 8) / 16777216.0f;
}

static inline float random_range(Random* r, float low, float high) {
    return low + (high - low) * random_unit(r);
}

#endif
