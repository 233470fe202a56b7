/* Gem Rain's controls (input.h):
     steer    arrow keys or A/D; the mouse once it moves over the window; the first
              gamepad's left stick (by how far it is pushed) or d-pad
     confirm  Space, Enter, a mouse button, the gamepad's A
     cancel   Escape, P, the gamepad's B, Back or Start
   Keys and pad buttons read 3 in the frame they went down: that is a press. Using
   the keys or the pad hands steering back from the mouse. */
#include "input.h"

#include <math.h>

#include "mirvo/gamepad.h"

#define PAD 0
#define KEY_D (MV_KEY_A + 3)
#define KEY_P (MV_KEY_A + 15)
#define PRESSED 3

static int pointer_moved;
static int clicked;
static int following;

void input_event(const CoreEvent* event) {
    if (event->type == MV_EVENT_POINTER_MOVE && (event->arg.i & 0xFF) == 0) {
        pointer_moved = 1;
    } else if (event->type == MV_EVENT_BUTTON_DOWN) {
        clicked = 1;
    }
}

static int held(MirvoInterface* mv, int32_t code) { return mv->GetInputState(code) != 0; }
static int pressed(MirvoInterface* mv, int32_t code) { return mv->GetInputState(code) == PRESSED; }

void input_read(MirvoInterface* mv, Controls* controls) {
    float steer = 0.0f;
    int keys = 0;
    /* every code is read once: a read clears a key's press */
    const int left = held(mv, MV_KEY_LEFT) | held(mv, MV_KEY_A);
    const int right = held(mv, MV_KEY_RIGHT) | held(mv, KEY_D);
    const int space = pressed(mv, MV_KEY_SPACE), enter = pressed(mv, MV_KEY_RETURN);
    const int escape = pressed(mv, MV_KEY_ESCAPE), p = pressed(mv, KEY_P);
    const float thumb = mv->GetInputValue(MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_LEFT_THUMB_X));
    const int pad_left = held(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_DPAD_LEFT));
    const int pad_right = held(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_DPAD_RIGHT));
    const int pad_a = pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_A));
    const int pad_cancel = pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_B)) |
                           pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_BACK)) |
                           pressed(mv, MV_GAMEPAD_CODE(PAD, MV_GAMEPAD_BUTTON_START));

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
    controls->confirm = space || enter || pad_a || clicked;
    controls->cancel = escape || p || pad_cancel;
    clicked = 0;
}
