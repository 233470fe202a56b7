// The gamepad back end, loaded as the core loads it, driven by SDL's virtual
// joysticks: press marks, thumbs and triggers, slots and hot-plug, focus, commands.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mirvo/mirvo.h"

namespace {

// Indexed by input code, written only through set_state from the back end under test; the
// expectations below read 3 for the frame of a new press, 2 for a held control and 0 for one that
// is up.
int32_t g_states[2048];
float g_values[2048];

// Codes outside 0..2047 are dropped, so a code the back end computes wrongly cannot write past
// either table.
void set_state(int32_t code, int32_t state) {
    if (code >= 0 && code < 2048) g_states[code] = state;
}
void set_value(int32_t code, float value) {
    if (code >= 0 && code < 2048) g_values[code] = value;
}
// Stands in the core's Print entry so the back end can call it; everything printed is discarded.
int32_t print(const char*, ...) {
    return 0;
}

// Wraps the header macro so every expectation names a pad slot and an offset instead of a raw
// code.
int32_t code(int pad, int offset) {
    return MV_GAMEPAD_CODE(pad, offset);
}

// A virtual game controller whose buttons and axes are SDL's controller buttons and
// axes in order, so SDL maps it as a game controller.
class VirtualPad {
public:
    // The descriptor asks for exactly SDL_CONTROLLER_AXIS_MAX axes and SDL_CONTROLLER_BUTTON_MAX
    // buttons, so a SDL_GameControllerButton or SDL_GameControllerAxis value can be used directly
    // as the virtual button or axis index.
    explicit VirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.userdata = this;
        // Each rumble request the back end sends reaches this callback and is kept in rumbles, in
        // order, for the Commands test to check.
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        // A failed attach is reported with SDL's error rather than aborting, so the remaining
        // expectations still run.
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        id_ = SDL_JoystickGetDeviceInstanceID(device);
        joystick_ = SDL_JoystickOpen(device);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    }
    ~VirtualPad() { detach(); }

    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void axis(SDL_GameControllerAxis which, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, which, static_cast<Sint16>(value));
    }
    // Safe to call twice: the first call nulls joystick_, so the destructor's call returns at once
    // after a test has detached the pad.
    void detach() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // SDL_JoystickDetachVirtual takes a device index, not an instance id, so the loop searches
        // the current indices for the id saved at attach time.
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == id_) SDL_JoystickDetachVirtual(device);
    }

    struct Rumble {
        Uint16 low, high;
    };
    std::vector<Rumble> rumbles;

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class GamepadTest : public ::testing::Test {
protected:
    // The tables are file-scope and outlive each test, so they are zeroed here; the library is
    // opened afresh for each test.
    void SetUp() override {
        std::memset(g_states, 0, sizeof g_states);
        std::memset(g_values, 0, sizeof g_values);
        library_ = dlopen(II_GAMEPAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto get = reinterpret_cast<InputImp* (*)(void)>(
            dlsym(library_, "MIRVO_InputImp_GetInterface"));
        ASSERT_NE(get, nullptr);
        imp_ = get();
        ASSERT_NE(imp_, nullptr);
        ASSERT_TRUE(imp_->ops->IsSupported(imp_));
        // Only SetInputState, SetInputValue and Print are filled in; every other core entry stays
        // null.
        std::memset(&core_, 0, sizeof core_);
        core_.SetInputState = set_state;
        core_.SetInputValue = set_value;
        core_.Print = print;
        std::memset(&context_, 0, sizeof context_);
        context_.core = &core_;
        imp_->ops->InputInit(imp_, &context_);
    }
    void TearDown() override {
        // The virtual pads are detached before the back end releases its input, so no pad carries
        // over to the next test.
        pads_.clear();
        if (imp_ != nullptr) imp_->ops->InputRelease(imp_);
        if (library_ != nullptr) dlclose(library_);
    }

    VirtualPad& attach(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        pads_.push_back(std::make_unique<VirtualPad>(type));
        return *pads_.back();
    }
    // One frame as the core runs it; the host's event loop empties SDL's queue.
    void frame_begin() {
        imp_->ops->InputFrameBegin(imp_);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void frame_end() { imp_->ops->InputFrameEnd(imp_); }
    void frame() {
        frame_begin();
        frame_end();
    }
    // A zero result means the back end did not handle the command; any other value is read as a
    // pointer to its answer text.
    std::string command(const char* name) {
        const intptr_t result = imp_->ops->InputExtensionCommand(imp_, name, nullptr);
        return result == 0 ? "(not handled)" : reinterpret_cast<const char*>(result);
    }

    void* library_ = nullptr;
    InputImp* imp_ = nullptr;
    MirvoInterface core_;
    CoreContext context_;
    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

struct ButtonCase {
    SDL_GameControllerButton button;
    int offset;
};
const ButtonCase kButtonCases[] = {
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

// After each release the loop checks all 256 codes from 800 up to 800 + 4 * 64, so a button mapped
// to the wrong offset or slot also fails.
TEST_F(GamepadTest, ButtonPressedHeldReleasedReadsNewThenHeldThenUp) {
    VirtualPad& pad = attach();
    frame();
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.offset);
        pad.button(c.button, true);
        frame_begin();
        EXPECT_EQ(g_states[code(0, c.offset)], 3) << "the frame of the press";
        frame_end();
        EXPECT_EQ(g_states[code(0, c.offset)], 2) << "settled at the end of the frame";
        frame_begin();
        EXPECT_EQ(g_states[code(0, c.offset)], 2) << "held";
        frame_end();
        pad.button(c.button, false);
        frame_begin();
        EXPECT_EQ(g_states[code(0, c.offset)], 0) << "released";
        frame_end();
        for (int other = 800; other < 800 + 4 * 64; ++other) EXPECT_EQ(g_states[other], 0) << other;
    }
}

// Two joystick updates between the frames let SDL see the press and then the release before the
// back end's frame starts; the press must still show as new for that one frame and read up on the
// next.
TEST_F(GamepadTest, APressReleasedBetweenTwoFramesStillReadsForOneFrame) {
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_JoystickUpdate();  // the host's event loop runs between the frames
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    SDL_JoystickUpdate();
    frame_begin();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 3);
    frame_end();
    frame_begin();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 0);
}

struct ThumbCase {
    int raw_x, raw_y;          // SDL's axes: y grows downwards
    float want_x, want_y;      // ours: y grows upwards
};

TEST_F(GamepadTest, ThumbsReadFromMinusOneToOneOutsideTheDeadZone) {
    const ThumbCase cases[] = {
        {0, 0, 0.0f, 0.0f},
        {7000, 0, 0.0f, 0.0f},          // 0.21: inside the dead zone
        {5500, 5500, 0.0f, 0.0f},       // 0.237 along the diagonal: still inside
        {32767, 0, 1.0f, 0.0f},
        {-32768, 0, -1.0f, 0.0f},
        {0, 32767, 0.0f, -1.0f},        // pushed down
        {0, -32768, 0.0f, 1.0f},        // pushed up
        {20316, 0, 0.5f, 0.0f},         // 0.62 of the way: half way past the dead zone
        {32767, 32767, 0.70711f, -0.70711f},  // a corner is clamped to the circle
    };
    VirtualPad& pad = attach();
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw_x << "," << c.raw_y);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, c.raw_x);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, c.raw_y);
        // The right stick gets the mirrored x. Negating -32768 would not fit in a Sint16, so that
        // case uses 32767, which still reads as +1.
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, c.raw_x == -32768 ? 32767 : -c.raw_x);
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, c.raw_y);
        frame();
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_X)], c.want_x, 1e-3);
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_Y)], c.want_y, 1e-3);
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_RIGHT_THUMB_X)], -c.want_x, 1e-3);
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_RIGHT_THUMB_Y)], c.want_y, 1e-3);
    }
}

// The right trigger gets -1 - raw, mapping -32768, 0 and 32767 to 32767, -1 and -32768, so it
// reads about 1 - want. For example, -1 reads about 0.49998, within the 1e-3 tolerance.
TEST_F(GamepadTest, TriggersReadFromZeroToOne) {
    // A virtual pad's trigger axes span the joystick's whole range, which SDL's
    // layout maps onto the trigger's travel.
    const struct {
        int raw;
        float want;
    } cases[] = {{-32768, 0.0f}, {0, 0.5f}, {32767, 1.0f}};
    VirtualPad& pad = attach();
    frame();
    for (const auto& c : cases) {
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.raw);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -1 - c.raw);
        frame();
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_LEFT_TRIGGER)], c.want, 1e-3) << c.raw;
        EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_RIGHT_TRIGGER)], 1.0f - c.want, 1e-3) << c.raw;
    }
}

// The second pad's B press must appear only in slot 1, and the first pad's full-right stick only
// in slot 0.
TEST_F(GamepadTest, TwoPadsWriteTwoSlots) {
    VirtualPad& first = attach();
    VirtualPad& second = attach();
    frame();
    EXPECT_EQ(command("Gamepad Count"), "2");
    second.button(SDL_CONTROLLER_BUTTON_B, true);
    first.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame_begin();
    EXPECT_EQ(g_states[code(1, MV_GAMEPAD_BUTTON_B)], 3);
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_B)], 0);
    EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_X)], 1.0f, 1e-3);
    EXPECT_EQ(g_values[code(1, MV_GAMEPAD_LEFT_THUMB_X)], 0.0f);
}

// The pad is detached between frame_begin and frame_end. By the next frame its button, stick and
// trigger must all read zero, and the count must drop to 0.
TEST_F(GamepadTest, APadRemovedWhileHeldLeavesNothingHeldAndFreesItsSlot) {
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frame();
    ASSERT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 2);
    frame_begin();
    pad.detach();  // during the frame
    frame_end();
    frame_begin();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 0);
    EXPECT_EQ(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_X)], 0.0f);
    EXPECT_EQ(g_values[code(0, MV_GAMEPAD_RIGHT_TRIGGER)], 0.0f);
    EXPECT_EQ(command("Gamepad Count"), "0");

    // The new pad takes the freed slot 0. Its X was already down when it arrived, so it reads held
    // (2) rather than newly pressed (3).
    VirtualPad& next = attach();
    next.button(SDL_CONTROLLER_BUTTON_X, true);
    frame();
    frame_begin();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_X)], 2) << "held as it arrived: not a new press";
}

// Five pads are attached, but only four are counted. Once the third pad detaches, the fifth takes
// its slot 2 and the count stays 4.
TEST_F(GamepadTest, AFifthPadWaitsForAFreeSlot) {
    for (int i = 0; i < 5; ++i) attach();
    frame();
    EXPECT_EQ(command("Gamepad Count"), "4");
    pads_[2]->detach();
    frame();
    EXPECT_EQ(command("Gamepad Count"), "4");
    pads_[4]->button(SDL_CONTROLLER_BUTTON_Y, true);
    frame_begin();
    EXPECT_EQ(g_states[code(2, MV_GAMEPAD_BUTTON_Y)], 3) << "the fifth pad took slot 2";
}

// A flight stick gets no controller mapping from SDL, so the back end must neither count it nor
// write any gamepad code for its buttons.
TEST_F(GamepadTest, AJoystickWithoutAControllerLayoutIsIgnored) {
    VirtualPad& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    frame();
    EXPECT_EQ(command("Gamepad Count"), "0");
    stick.button(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    for (int c = 800; c < 800 + 4 * 64; ++c) EXPECT_EQ(g_states[c], 0) << c;
}

// InputSetActive(0) must clear the held controls at once, before any frame runs. LEFTY 32767 is
// stick down, which reads -1 once the window is active again.
TEST_F(GamepadTest, LosingFocusClearsHeldControlsUntilTheWindowIsBack) {
    VirtualPad& pad = attach();
    frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    frame();
    imp_->ops->InputSetActive(imp_, 0);
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 0);
    EXPECT_EQ(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_Y)], 0.0f);
    frame();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 0) << "nothing written while inactive";
    imp_->ops->InputSetActive(imp_, 1);
    frame_begin();
    EXPECT_EQ(g_states[code(0, MV_GAMEPAD_BUTTON_A)], 2) << "still held: not a new press";
    EXPECT_NEAR(g_values[code(0, MV_GAMEPAD_LEFT_THUMB_Y)], -1.0f, 1e-3);
}

// A rumble command must name an attached pad and carry exactly four numeric arguments with a
// non-negative duration. Names that only resemble the command are not handled.
TEST_F(GamepadTest, Commands) {
    VirtualPad& pad = attach();
    frame();
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"Gamepad Count", "1"},
        {"Gamepad Rumble 0 0.5 1 100", "OK"},
        {"Gamepad Rumble 0 2 -1 100", "OK"},  // strengths are clamped to 0..1
        {"Gamepad Rumble 1 1 1 100", "FAILED"},  // no pad 1
        {"Gamepad Rumble 4 1 1 100", "FAILED"},
        {"Gamepad Rumble 0 1 1", "FAILED"},
        {"Gamepad Rumble 0 1 1 100 extra", "FAILED"},
        {"Gamepad Rumble zero 1 1 100", "FAILED"},
        {"Gamepad Rumble 0 1 1 -5", "FAILED"},
        {"Gamepad Shake", "(not handled)"},
        {"Gamepad Rumbler 0 1 1 100", "(not handled)"},
        {"Clipboard_GetText", "(not handled)"},
    };
    for (const auto& c : cases) EXPECT_EQ(command(c.name), c.want) << c.name;
    ASSERT_GE(pad.rumbles.size(), 2u);
    // 0.5 of 65535 is 32767.5, which lands on 32768. The second command clamps 2 to 1 (65535) and
    // -1 to 0.
    EXPECT_EQ(pad.rumbles[0].low, 32768);
    EXPECT_EQ(pad.rumbles[0].high, 65535);
    EXPECT_EQ(pad.rumbles[1].low, 65535);
    EXPECT_EQ(pad.rumbles[1].high, 0);
}

}  // namespace
