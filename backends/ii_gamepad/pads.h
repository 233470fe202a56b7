// The pad slots of the gamepad back end: up to four SDL game controllers, taken and
// freed as pads come and go, read once a frame into the core's input tables.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "mirvo/gamepad.h"
#include "mirvo/interface.h"

namespace ii_gamepad {

// The SDL buttons the back end reads, with the offsets of their codes.
struct ButtonCode {
    SDL_GameControllerButton button;
    int32_t offset;
};
inline constexpr ButtonCode kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, MV_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, MV_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, MV_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, MV_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, MV_GAMEPAD_BUTTON_START},
    {SDL_CONTROLLER_BUTTON_BACK, MV_GAMEPAD_BUTTON_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, MV_GAMEPAD_BUTTON_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, MV_GAMEPAD_BUTTON_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, MV_GAMEPAD_BUTTON_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, MV_GAMEPAD_BUTTON_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, MV_GAMEPAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, MV_GAMEPAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, MV_GAMEPAD_BUTTON_X},
    {SDL_CONTROLLER_BUTTON_Y, MV_GAMEPAD_BUTTON_Y},
};
inline constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];

// The value codes, each written every frame.
inline constexpr int32_t kValueOffsets[] = {
    MV_GAMEPAD_LEFT_TRIGGER,  MV_GAMEPAD_RIGHT_TRIGGER, MV_GAMEPAD_LEFT_THUMB_X,
    MV_GAMEPAD_LEFT_THUMB_Y,  MV_GAMEPAD_RIGHT_THUMB_X, MV_GAMEPAD_RIGHT_THUMB_Y,
};

// A thumb's two axes with the dead zone applied: inside the circle of radius
// `dead_zone` both are 0; outside, the length grows from 0 to 1 along the same
// direction. Inputs and outputs lie in -1 to 1.
void apply_dead_zone(float& x, float& y, float dead_zone);

class Pads {
public:
    // Starts SDL's game controller subsystem; false when it cannot start.
    bool start();
    // Closes every pad and stops the subsystem (each only once started).
    void stop();

    void set_core(MirvoInterface* core) { core_ = core; }

    // Updates SDL's controllers, takes and frees slots, and writes every pad's
    // controls (nothing while inactive).
    void frame_begin();
    // A press reported this frame becomes a held button for the next one.
    void frame_end();
    // Inactive: every control reads 0 until the window is active again; buttons
    // still held then read as held, not as new presses.
    void set_active(bool active);

    int connected() const;
    bool rumble(int pad, float low, float high, uint32_t milliseconds);

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        bool down[kButtonCount] = {};     // as read at the last frame
        bool pressed[kButtonCount] = {};  // a press event since the last frame
        int32_t state[kButtonCount] = {}; // as last written
    };

    static int SDLCALL watch_events(void* self, SDL_Event* event);
    void note_press(SDL_JoystickID id, uint8_t button);
    void take_new_pads();
    void free_removed_pads();
    void write_pad(int slot);
    void clear_pad(int slot);

    MirvoInterface* core_ = nullptr;
    Pad pads_[MV_GAMEPAD_MAX_PADS];
    bool started_ = false;
    bool active_ = true;
};

}  // namespace ii_gamepad
