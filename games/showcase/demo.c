/* Gem Rain's demo script (demo.h): a table of frame -> input. */
#include "demo.h"

#include <stddef.h>

typedef enum { STEER, POINT, CONFIRM, CANCEL, SHOT, END } StepKind;

typedef struct DemoStep {
    long frame;
    StepKind kind;
    float value;      /* STEER: -1 to 1; POINT: canvas x */
    const char* name; /* SHOT */
} DemoStep;

/* The title; a round of six seconds steered by the keys and the mouse, whose gems
   arrive at frames the seed fixes; its end screen. */
/* clang-format off */
static const DemoStep script[] = {
    {20, SHOT, 0.0f, "title"},
    {24, CONFIRM, 0.0f, NULL},
    {40, STEER, -1.0f, NULL}, /* the keys: to the left edge for a heart */
    {80, STEER, 0.0f, NULL},
    {100, POINT, 211.0f, NULL}, /* the mouse: four gems in a row */
    {116, POINT, 405.0f, NULL},
    {134, POINT, 358.0f, NULL},
    {180, STEER, 1.0f, NULL},   /* the keys again, then the mouse: two more at x2 */
    {185, POINT, 612.0f, NULL},
    {199, SHOT, 0.0f, "play"},
    {232, SHOT, 0.0f, "over"},
    {232, END, 0.0f, NULL},
};
/* clang-format on */
#define STEP_COUNT (sizeof script / sizeof script[0])

void demo_controls(long frame, Controls* controls) {
    size_t i;
    controls->confirm = 0;
    controls->pause = 0;
    controls->cancel = 0;
    for (i = 0; i < STEP_COUNT; ++i) {
        const DemoStep* step = &script[i];
        if (step->frame != frame) continue;
        switch (step->kind) {
            case STEER:
                controls->steer = step->value;
                controls->follow = 0;
                break;
            case POINT:
                controls->follow = 1;
                controls->target_x = step->value;
                break;
            case CONFIRM:
                controls->confirm = 1;
                break;
            case CANCEL:
                controls->cancel = 1;
                break;
            case SHOT:
            case END:
                break;
        }
    }
}

const char* demo_shot(long frame) {
    size_t i;
    for (i = 0; i < STEP_COUNT; ++i)
        if (script[i].frame == frame && script[i].kind == SHOT) return script[i].name;
    return NULL;
}

int demo_finished(long frame) {
    size_t i;
    for (i = 0; i < STEP_COUNT; ++i)
        if (script[i].frame == frame && script[i].kind == END) return 1;
    return 0;
}
