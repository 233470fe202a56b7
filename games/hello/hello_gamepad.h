/* hello's gamepad steering (hello_gamepad.c). */
#ifndef HELLO_GAMEPAD_H
#define HELLO_GAMEPAD_H

#include "mirvo/mirvo.h"

/* Adds the first pad's left thumb and d-pad to the direction (dx, dy) the keys give,
   in canvas axes (y down). */
void hello_gamepad_steer(MirvoInterface* mv, float* dx, float* dy);

#endif
