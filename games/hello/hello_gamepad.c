/* hello's gamepad steering: the first pad's left thumb and d-pad move the ship as the
   arrow keys do. The thumb steers by how far it is pushed; the d-pad at full speed.
   Without the gamepad back end or a pad every code reads 0 and nothing changes. */
#include "hello_gamepad.h"

#include "mirvo/gamepad.h"

void hello_gamepad_steer(MirvoInterface* mv, float* dx, float* dy) {
    const int pad = 0;
    /* The thumb's y grows upwards; the canvas's downwards. */
    *dx += mv->GetInputValue(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_LEFT_THUMB_X));
    *dy -= mv->GetInputValue(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_LEFT_THUMB_Y));
    if (mv->GetInputState(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_DPAD_LEFT)) != 0) *dx -= 1.0f;
    if (mv->GetInputState(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_DPAD_RIGHT)) != 0) *dx += 1.0f;
    if (mv->GetInputState(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_DPAD_UP)) != 0) *dy -= 1.0f;
    if (mv->GetInputState(MV_GAMEPAD_CODE(pad, MV_GAMEPAD_DPAD_DOWN)) != 0) *dy += 1.0f;
}
