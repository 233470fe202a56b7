/* Input codes: the index a program passes to GetInputState and GetInputValue.

   Keys and buttons read 3 on the first read after a press, 2 on later reads while
   held, 0 when up (codes below 800: each read clears the "new" bit; from 800 up a
   code keeps what its writer stored). Letters and digits are their upper-case
   ASCII codes: MV_KEY_A is 'A', MV_KEY_0 is '0'. */
#ifndef MIRVO_KEYS_H
#define MIRVO_KEYS_H

#include "gamepad.h"

/* Keys, by their virtual-key code (1 to 255). */
#define MV_KEY_BACKSPACE 8
#define MV_KEY_TAB 9
#define MV_KEY_CLEAR 12
#define MV_KEY_RETURN 13 /* also the keypad's Enter */
#define MV_KEY_SHIFT 16  /* either Shift key */
#define MV_KEY_CONTROL 17
#define MV_KEY_ALT 18
#define MV_KEY_PAUSE 19
#define MV_KEY_CAPS_LOCK 20
#define MV_KEY_ESCAPE 27
#define MV_KEY_SPACE 32
#define MV_KEY_PAGE_UP 33
#define MV_KEY_PAGE_DOWN 34
#define MV_KEY_END 35
#define MV_KEY_HOME 36
#define MV_KEY_LEFT 37
#define MV_KEY_UP 38
#define MV_KEY_RIGHT 39
#define MV_KEY_DOWN 40
#define MV_KEY_SELECT 41
#define MV_KEY_PRINT_SCREEN 44
#define MV_KEY_INSERT 45
#define MV_KEY_DELETE 46
#define MV_KEY_HELP 47
#define MV_KEY_0 '0' /* to MV_KEY_0 + 9 */
#define MV_KEY_A 'A' /* to MV_KEY_A + 25 */
#define MV_KEY_NUMPAD_0 96 /* to MV_KEY_NUMPAD_0 + 9 */
#define MV_KEY_NUMPAD_MULTIPLY 106
#define MV_KEY_NUMPAD_ADD 107
#define MV_KEY_NUMPAD_SUBTRACT 109
#define MV_KEY_NUMPAD_DECIMAL 110
#define MV_KEY_NUMPAD_DIVIDE 111
#define MV_KEY_F1 112 /* to MV_KEY_F1 + 23 for F24; F9 and F10 are the developer's keys */
#define MV_KEY_NUM_LOCK 144
#define MV_KEY_SCROLL_LOCK 145

/* The code the configuration names "MENU"; nothing in the core writes it. */
#define MV_KEY_MENU 300

/* The system mouse. */
#define MV_MOUSE_X 504     /* pointer position in program coordinates (state and value) */
#define MV_MOUSE_Y 505
#define MV_MOUSE_Z 506     /* not written by the core */
#define MV_MOUSE_WHEEL 507 /* sum of wheel movements, 120 a notch */
#define MV_MOUSE_BUTTON_LEFT 510
#define MV_MOUSE_BUTTON_RIGHT 511
#define MV_MOUSE_BUTTON_MIDDLE 512
#define MV_MOUSE_BUTTON(n) (510 + (n)) /* n = 0 to 7 */

/* Raw mice 1 to 10 (feature "MULTIMOUSE" or "MULTITOUCH"): row base 520 + 20 * n. */
#define MV_RAW_MOUSE_BASE(n) (520 + 20 * (n))
#define MV_RAW_MOUSE_DX(n) (MV_RAW_MOUSE_BASE(n) + 0)       /* last movement, device counts */
#define MV_RAW_MOUSE_DY(n) (MV_RAW_MOUSE_BASE(n) + 1)
#define MV_RAW_MOUSE_X(n) (MV_RAW_MOUSE_BASE(n) + 4)        /* its pointer, program coordinates */
#define MV_RAW_MOUSE_Y(n) (MV_RAW_MOUSE_BASE(n) + 5)
#define MV_RAW_MOUSE_BUTTON(n, b) (MV_RAW_MOUSE_BASE(n) + 10 + (b)) /* b = 0 to 7 */
#define MV_RAW_MOUSE_MOVED(n) (MV_RAW_MOUSE_BASE(n) + 18)   /* 3 on every movement */

/* Gamepads: MV_GAMEPAD_CODE(pad, MV_GAMEPAD_BUTTON_A) and the rest in gamepad.h. */

/* Sensors and device keys, written by back ends that have them. */
#define MV_ACCELEROMETER_X 1610
#define MV_ACCELEROMETER_Y 1611
#define MV_ACCELEROMETER_Z 1612
#define MV_KEY_VOLUME_UP 1632
#define MV_KEY_VOLUME_DOWN 1633

/* The tables' size: codes lie in 0 to MV_INPUT_CODE_COUNT - 1. */
#define MV_INPUT_CODE_COUNT 2048

#endif
