/* Gem Rain's controls (input.h):
     steer    arrow keys or A/D; the mouse once it moves over the window; the first
              gamepad's left stick (by how far it is pushed) or d-pad
     confirm  Space, Enter, a mouse button, the gamepad's A
     pause    P, the gamepad's Start
     cancel   Escape, the gamepad's B or Back
   Key presses come from the key-down events (a key let go again before the frame
   still counts; the repeats of a held key do not); pad buttons read 3 in the frame
   they went down. Using the keys or the pad hands steering back from the mouse. */
#include "input.h"

#include <math.h>
#include <string.h>

#include "mirvo/gamepad.h"

#define PAD 0
#define KEY_D (MV_KEY_A + 3)
#define KEY_P (MV_KEY_A + 15)
#define PRESSED 3

static int pointer_moved;
static int clicked;
static int following;
static int keys_down[256];
static int confirm_pressed, pause_pressed, cancel_pressed;

static void key_pressed(int32_t key) {
    if (key == MV_KEY_SPACE || key == MV_KEY_RETURN) confirm_pressed = 1;
    if (key == KEY_P) pause_pressed = 1;
    if (key == MV_KEY_ESCAPE) cancel_pressed = 1;
}

void input_event(const CoreEvent* event) {
    const int32_t key = event->arg.i;
    if (event->type == MV_EVENT_POINTER_MOVE && (event->arg.i & 0xFF) == 0) {
        pointer_moved = 1;
    } else if (event->type == MV_EVENT_BUTTON_DOWN) {
        clicked = 1;
    } else if (event->type == MV_EVENT_KEY_DOWN && key > 0 && key < 256) {
        if (!keys_down[key]) key_pressed(key);
        keys_down[key] = 1;
    } else if (event->type == MV_EVENT_KEY_UP && key > 0 && key < 256) {
        keys_down[key] = 0;
    } else if (event->type == MV_EVENT_ACTIVATION && (event->arg.i & 0xFF) == 1) {
        memset(keys_down, 0, sizeof keys_down); /* key-ups while away never come */
    }
}

static int held(MirvoInterface* mv, int32_t code) {
    return mv->GetInputState(code) != 0;
}
static int pressed(MirvoInterface* mv, int32_t code) {
    return mv->GetInputState(code) == PRESSED;
}

void input_read(MirvoInterface* mv, Controls* controls) {
    float steer = 0.0f;
    int keys = 0;
    const int left = held(mv, MV_KEY_LEFT) | held(mv, MV_KEY_A);
    const int right = held(mv, MV_KEY_RIGHT) | held(mv, KEY_D);
    const float thumb = mv->GetInputValue(MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_LEFT_THUMB_X));
    const int pad_left = held(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_DPAD_LEFT));
    const int pad_right = held(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_DPAD_RIGHT));
    const int pad_a = pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_A));
    const int pad_cancel = pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_B)) |
                           pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_BACK));
    const int pad_start = pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_START));

    if (left) steer -= 1.0f;
    if (right) steer += 1.0f;
    if (pad_left) steer -= 1.0f;
    if (pad_right) steer += 1.0f;
    steer += thumb;
    keys = left || right || pad_left || pad_right || fabsf(thumb) > 0.0f;
    if (keys) following = 0;
    if (pointer_moved) following = 1;
    pointer_moved = 0;

    controls->steer = steer < -1.0f ? -1.0f : (steer > 1.0f ? 1.0f : steer);
    controls->follow = following && !keys;
    controls->target_x = mv->GetInputValue(MV_MOUSE_X);
    controls->confirm = confirm_pressed || pad_a || clicked;
    controls->pause = pause_pressed || pad_start;
    controls->cancel = cancel_pressed || pad_cancel;
    clicked = confirm_pressed = pause_pressed = cancel_pressed = 0;
}
