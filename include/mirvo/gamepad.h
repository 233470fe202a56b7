/* Gamepads: the input codes of pads 0 to 3 and the commands of the gamepad back end
   ("ii_gamepad.dll" in a variant's input_implementations).

   Pad p's control with offset k has the input code 800 + 64 * p + k
   (MV_GAMEPAD_CODE). Buttons and the d-pad are states, read with GetInputState:
   3 in the frame the control went down, 2 while it stays down, 0 when up (the marks
   the keyboard uses; codes from 800 up keep what was written, so every read of a
   frame gives the same answer). Thumbs and triggers are values, read with
   GetInputValue: thumbs from -1 to 1 (x to the right, y up) with a round dead zone of
   MV_GAMEPAD_THUMB_DEAD_ZONE around the centre, outside which the value grows from 0
   again; triggers from 0 (released) to 1.

   A pad connected while the game runs takes the lowest free pad number; a pad
   removed frees it and its codes read 0. Only controllers SDL knows the layout of
   (its own database, or SDL_GAMECONTROLLERCONFIG) are used; other joysticks are
   ignored. While the window is inactive every control reads 0.

   Extension commands the back end answers (the input back ends receive only the
   command name, so the words go in the name, separated by spaces):
     "Gamepad Count"                      the number of connected pads, as "%d"
     "Gamepad Rumble <pad> <low> <high> <ms>"
                                          rumbles the pad's low- and high-frequency
                                          motors at strengths 0 to 1 for ms
                                          milliseconds (0 stops): "OK", or "FAILED"
                                          when the pad is absent, has no motors or a
                                          word is not a number */
#ifndef MIRVO_GAMEPAD_H
#define MIRVO_GAMEPAD_H

#define MV_GAMEPAD_MAX_PADS 4
#define MV_GAMEPAD_FIRST_CODE 800
#define MV_GAMEPAD_CODES_PER_PAD 64
#define MV_GAMEPAD_CODE(pad, offset) \
    (MV_GAMEPAD_FIRST_CODE + MV_GAMEPAD_CODES_PER_PAD * (pad) + (offset))

/* Offsets of the controls within a pad's codes. */
#define MV_GAMEPAD_LEFT_TRIGGER 1
#define MV_GAMEPAD_RIGHT_TRIGGER 2
#define MV_GAMEPAD_LEFT_THUMB_X 4
#define MV_GAMEPAD_LEFT_THUMB_Y 5
#define MV_GAMEPAD_RIGHT_THUMB_X 6
#define MV_GAMEPAD_RIGHT_THUMB_Y 7
#define MV_GAMEPAD_DPAD_UP 10
#define MV_GAMEPAD_DPAD_DOWN 11
#define MV_GAMEPAD_DPAD_LEFT 12
#define MV_GAMEPAD_DPAD_RIGHT 13
#define MV_GAMEPAD_BUTTON_START 20
#define MV_GAMEPAD_BUTTON_BACK 21
#define MV_GAMEPAD_BUTTON_LEFT_THUMB 22
#define MV_GAMEPAD_BUTTON_RIGHT_THUMB 23
#define MV_GAMEPAD_BUTTON_LEFT_SHOULDER 24
#define MV_GAMEPAD_BUTTON_RIGHT_SHOULDER 25
#define MV_GAMEPAD_BUTTON_A 26
#define MV_GAMEPAD_BUTTON_B 27
#define MV_GAMEPAD_BUTTON_X 28
#define MV_GAMEPAD_BUTTON_Y 29

/* The thumbs' dead zone, as a fraction of the full deflection. */
#define MV_GAMEPAD_THUMB_DEAD_ZONE 0.24f

#define MV_GAMEPAD_COMMAND_COUNT "Gamepad Count"
#define MV_GAMEPAD_COMMAND_RUMBLE "Gamepad Rumble" /* followed by the four words */

#endif
