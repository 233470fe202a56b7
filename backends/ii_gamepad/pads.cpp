// Pad slots: hot-plug, reading buttons, thumbs and triggers, and the press marks.
#include "pads.h"

#include <cmath>

namespace ii_gamepad {

namespace {

int32_t code(int slot, int32_t offset) {
    return MV_GAMEPAD_CODE(slot, offset);
}

float axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    // SDL axes run from -32768 to 32767. Dividing by 32767 makes the lowest value about -1.00003,
    // which is clamped to -1.
    const float value = static_cast<float>(SDL_GameControllerGetAxis(controller, which)) / 32767.0f;
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// Buttons not listed in kButtons answer -1, and note_press ignores them.
int button_index(uint8_t button) {
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtons[i].button == button) return i;
    return -1;
}

}  // namespace

void apply_dead_zone(float& x, float& y, float dead_zone) {
    const float length = std::sqrt(x * x + y * y);
    // A dead zone of 1 or more zeroes everything, which also keeps the division below from
    // dividing by zero or a negative number.
    if (length <= dead_zone || dead_zone >= 1.0f) {
        x = y = 0.0f;
        return;
    }
    // With a dead zone of 0.25, the input (0.3, 0.4) has length 0.5. That gives outside = 0.25 /
    // 0.75 = 1/3, so the result is (0.2, 0.267). Diagonals can reach a length of about 1.41, so
    // fmin caps the output length at 1.
    const float outside = std::fmin((length - dead_zone) / (1.0f - dead_zone), 1.0f);
    x = x / length * outside;
    y = y / length * outside;
}

bool Pads::start() {
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    // Presses that come and go between two frames still count: SDL reports them as
    // events, which the host's own event loop consumes, so they are watched here.
    SDL_AddEventWatch(&Pads::watch_events, this);
    started_ = true;
    return true;
}

// Each pad is cleared before it is closed, so the core reads 0 for it rather than its last values.
// The slot is then reset to an empty Pad.
void Pads::stop() {
    if (!started_) return;
    for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot)
        if (pads_[slot].controller != nullptr) {
            clear_pad(slot);
            SDL_GameControllerClose(pads_[slot].controller);
            pads_[slot] = Pad{};
        }
    // The watch is removed before the subsystem quits, so no event reaches a stopped Pads.
    SDL_DelEventWatch(&Pads::watch_events, this);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

int SDLCALL Pads::watch_events(void* self, SDL_Event* event) {
    if (event->type == SDL_CONTROLLERBUTTONDOWN)
        static_cast<Pads*>(self)->note_press(event->cbutton.which, event->cbutton.button);
    return 0;
}

// Pads are matched by joystick instance ID. Presses are ignored while inactive, so they never
// surface after the window becomes active again.
void Pads::note_press(SDL_JoystickID id, uint8_t button) {
    const int index = button_index(button);
    if (index < 0 || !active_) return;
    for (Pad& pad : pads_)
        if (pad.controller != nullptr && pad.id == id) pad.pressed[index] = true;
}

// The order matters. SDL's state is refreshed first, then a slot freed this frame can be taken by
// a new pad in the same frame, and only then are values written. While inactive, slots are still
// managed but nothing is written.
void Pads::frame_begin() {
    if (!started_) return;
    SDL_GameControllerUpdate();
    free_removed_pads();
    take_new_pads();
    if (!active_) return;
    for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot)
        if (pads_[slot].controller != nullptr) write_pad(slot);
}

// A button's state 3, a new press, lasts exactly one frame. It is demoted to 2, held, here, and
// write_pad drops it to 0 at the next frame if the button is up.
void Pads::frame_end() {
    if (core_ == nullptr) return;
    for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot) {
        Pad& pad = pads_[slot];
        if (pad.controller == nullptr) continue;
        for (int i = 0; i < kButtonCount; ++i)
            if (pad.state[i] == 3) {
                pad.state[i] = 2;
                core_->SetInputState(code(slot, kButtons[i].offset), 2);
            }
    }
}

// Going inactive writes zeros through clear_pad. Coming back records what is currently held in
// down, so write_pad does not see those buttons as new presses.
void Pads::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot) {
        Pad& pad = pads_[slot];
        if (pad.controller == nullptr) continue;
        for (int i = 0; i < kButtonCount; ++i) {
            pad.pressed[i] = false;
            // Coming back: what is still held reads as held; going away: as up.
            pad.down[i] = active && SDL_GameControllerGetButton(pad.controller, kButtons[i].button);
        }
        if (!active) clear_pad(slot);
    }
}

int Pads::connected() const {
    int count = 0;
    for (const Pad& pad : pads_)
        if (pad.controller != nullptr) ++count;
    return count;
}

bool Pads::rumble(int pad, float low, float high, uint32_t milliseconds) {
    if (pad < 0 || pad >= MV_GAMEPAD_MAX_PADS || pads_[pad].controller == nullptr) return false;
    // Each strength is clamped to 0 to 1 and scaled to 0 to 65535. For example, 0.5 gives
    // lround(32767.5), which is 32768.
    auto strength = [](float s) {
        return static_cast<Uint16>(std::lround(std::fmin(std::fmax(s, 0.0f), 1.0f) * 65535.0f));
    };
    return SDL_GameControllerRumble(pads_[pad].controller, strength(low), strength(high),
                                    milliseconds) == 0;
}

void Pads::free_removed_pads() {
    for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot) {
        Pad& pad = pads_[slot];
        // A pad SDL no longer reports as attached is cleared, closed and reset, so take_new_pads
        // can give its slot away.
        if (pad.controller == nullptr || SDL_GameControllerGetAttached(pad.controller)) continue;
        clear_pad(slot);
        SDL_GameControllerClose(pad.controller);
        pad = Pad{};
    }
}

void Pads::take_new_pads() {
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        if (!SDL_IsGameController(device)) continue;
        // Device indices can shift as pads come and go. The instance ID stays fixed for a pad, so
        // it is what tells a known pad from a new one.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        bool known = false;
        int free_slot = -1;
        for (int slot = 0; slot < MV_GAMEPAD_MAX_PADS; ++slot) {
            if (pads_[slot].controller != nullptr && pads_[slot].id == id) known = true;
            // The lowest free slot is taken.
            if (pads_[slot].controller == nullptr && free_slot < 0) free_slot = slot;
        }
        // A fifth pad waits until a slot is free.
        if (known || free_slot < 0) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (controller == nullptr) continue;
        Pad& pad = pads_[free_slot];
        pad.controller = controller;
        pad.id = id;
        // Buttons held as the pad arrives are not presses made in the game.
        for (int i = 0; i < kButtonCount; ++i)
            pad.down[i] = SDL_GameControllerGetButton(controller, kButtons[i].button) != 0;
        if (core_ != nullptr)
            core_->Print("Gamepad %d connected: %s", free_slot, SDL_GameControllerName(controller));
    }
}

// Take a press and release made between two frames. pressed is true and down is false, so the
// state is 3. frame_end then writes 2, and the next call writes 0.
void Pads::write_pad(int slot) {
    Pad& pad = pads_[slot];
    if (core_ == nullptr) return;
    for (int i = 0; i < kButtonCount; ++i) {
        const bool down = SDL_GameControllerGetButton(pad.controller, kButtons[i].button) != 0;
        const bool new_press = pad.pressed[i] || (down && !pad.down[i]);
        // A press released before this frame still shows for one frame.
        const int32_t state = new_press ? 3 : (down ? 2 : 0);
        pad.down[i] = down;
        pad.pressed[i] = false;
        // Only changes are sent to the core. clear_pad resets state to 0 so that the comparison
        // starts from what the core holds.
        if (state != pad.state[i]) {
            pad.state[i] = state;
            core_->SetInputState(code(slot, kButtons[i].offset), state);
        }
    }
    float lx = axis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL's Y axes grow downward. The negation makes up positive.
    float ly = -axis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY);
    float rx = axis(pad.controller, SDL_CONTROLLER_AXIS_RIGHTX);
    float ry = -axis(pad.controller, SDL_CONTROLLER_AXIS_RIGHTY);
    apply_dead_zone(lx, ly, MV_GAMEPAD_THUMB_DEAD_ZONE);
    apply_dead_zone(rx, ry, MV_GAMEPAD_THUMB_DEAD_ZONE);
    // SDL triggers rest at 0. fmax removes any negative reading.
    const float lt = std::fmax(axis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f);
    const float rt = std::fmax(axis(pad.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f);
    // This order must match kValueOffsets, which the loop below pairs it with by index.
    const float values[] = {lt, rt, lx, ly, rx, ry};
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        core_->SetInputValue(code(slot, kValueOffsets[i]), values[i]);
}

// state is zeroed even without a core, so that later writes are judged against 0.
void Pads::clear_pad(int slot) {
    Pad& pad = pads_[slot];
    for (int i = 0; i < kButtonCount; ++i) pad.state[i] = 0;
    if (core_ == nullptr) return;
    for (int i = 0; i < kButtonCount; ++i) core_->SetInputState(code(slot, kButtons[i].offset), 0);
    for (int32_t offset : kValueOffsets) core_->SetInputValue(code(slot, offset), 0.0f);
}

}  // namespace ii_gamepad
