// Raw mouse input from X Input 2: the button and speed mappings, and on an Xvfb
// server of the test's own the device list, the raw events made through XTEST,
// the Linux host's message queue and the core's set-up.
#include "host/linux/raw_input_xi2.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "scoped_env.h"
#include "xvfb_server.h"
#include "host/linux/linux_host.h"
#include "platform/raw_input.h"

// Last: Xlib's macros would clash with names in the headers above, and its font
// type with the core's.
#define Font XlibFont
#include <X11/Xlib.h>
#undef Font

extern char** environ;

// SDL on a real X display keeps allocations of the display libraries for the whole
// process; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
}

namespace mirvo::host {
namespace {

using namespace std::chrono_literals;
using EnvironmentScope = test::ScopedEnv;

TEST(RawButtonFlags, XButtonsBecomeTheRecordBitsOfTheMouseRow) {
    struct Case {
        int x_button;
        uint32_t down, up;
    };
    const Case cases[] = {
        {1, kRawLeftDown, kRawLeftUp},
        {3, kRawRightDown, kRawRightUp},
        {2, kRawMiddleDown, kRawMiddleUp},
        {8, kRawButton4Down, kRawButton4Up},
        {9, kRawButton5Down, kRawButton5Up},
        {4, 0, 0},
        {5, 0, 0},
        {6, 0, 0},
        {7, 0, 0},
        {10, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raw_button_flags(c.x_button, true), c.down) << c.x_button;
        EXPECT_EQ(raw_button_flags(c.x_button, false), c.up) << c.x_button;
    }
}

TEST(MouseSpeed, PointerControlAccelerationMapsOntoOneToTwenty) {
    struct Case {
        int numerator, denominator, threshold, speed;
    };
    const Case cases[] = {
        {2, 1, 4, 10},  // the server's default: nobody chose it
        {2, 1, 0, 20},  // the same factor chosen with another threshold
        {1, 1, 4, 10},  {3, 2, 4, 15},  {1, 4, 4, 3},    // 2.5 rounds up
        {1, 100, 4, 1}, {10, 1, 4, 20},                  // limited to 1 to 20
        {0, 1, 4, 10},  {1, 0, 4, 10},  {-3, 1, 4, 10},  // unusable
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouse_speed_of_pointer_control(c.numerator, c.denominator, c.threshold), c.speed)
            << c.numerator << "/" << c.denominator << " from " << c.threshold;
}

TEST(TakeCounts, FractionsOfACountAddUpAcrossEvents) {
    double remainder = 0;
    std::vector<int32_t> counts;
    for (double movement : {0.4, 0.4, 0.4, 2.0, -0.5, -0.5, -0.9})
        counts.push_back(take_counts(movement, remainder));
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 1, 2, 0, 0, -1}));
    EXPECT_NEAR(remainder, -0.7, 1e-9);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Input made through the XTEST extension, as a test client would: its library is
// loaded at run time, as only its shared object is installed.
class FakeInput {
  public:
    explicit FakeInput(const std::string& display_name) {
        library_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        relative_motion_ =
            reinterpret_cast<RelativeMotion>(::dlsym(library_, "XTestFakeRelativeMotionEvent"));
        button_ = reinterpret_cast<Button>(::dlsym(library_, "XTestFakeButtonEvent"));
        display_ = XOpenDisplay(display_name.c_str());
    }
    ~FakeInput() {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (library_ != nullptr) ::dlclose(library_);
    }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool usable() const {
        return display_ != nullptr && relative_motion_ != nullptr && button_ != nullptr;
    }
    void move(int dx, int dy) { relative_motion_(display_, dx, dy, 0); }
    void button(unsigned int number, bool pressed) {
        button_(display_, number, pressed ? True : False, 0);
    }
    void sync() { XSync(display_, False); }
    Display* display() { return display_; }

  private:
    using RelativeMotion = int (*)(Display*, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* library_ = nullptr;
    RelativeMotion relative_motion_ = nullptr;
    Button button_ = nullptr;
    Display* display_ = nullptr;
};

class Xi2OnXvfb : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(xvfb_.name().empty()) << "no X display could be started";
    }
    // The handle of the device with this name in the list, 0 when there is none.
    static RawDeviceHandle handle_named(const std::vector<RawDevice>& devices,
                                        const std::string& name) {
        for (const RawDevice& device : devices)
            if (device.name == name) return device.handle;
        return 0;
    }
    // Reads records until `count` arrived (or a while passed), then a little longer
    // to catch any that should not come.
    static std::vector<RawMouseRecord> read_records(
        const std::function<std::optional<RawMouseRecord>()>& poll, size_t count) {
        std::vector<RawMouseRecord> records;
        auto take = [&] {
            while (auto record = poll()) records.push_back(*record);
            return records.size() >= count;
        };
        wait_until(take, 5000ms);
        std::this_thread::sleep_for(100ms);
        take();
        return records;
    }

    test::Xvfb xvfb_;
};

TEST_F(Xi2OnXvfb, ListsTheServersDevicesAndReadsEachRawEventOnce) {
    auto source = Xi2RawInput::open(xvfb_.name().c_str());
    ASSERT_NE(source, nullptr);
    auto devices = source->devices();
    ASSERT_TRUE(devices.has_value());
    // Xvfb has the two master devices, their XTEST devices and one mouse and keyboard of its own.
    std::vector<std::pair<std::string, RawDeviceType>> listed;
    for (const RawDevice& device : *devices) {
        EXPECT_NE(device.handle, 0) << device.name;
        listed.emplace_back(device.name, device.type);
    }
    using Type = RawDeviceType;
    const std::vector<std::pair<std::string, RawDeviceType>> expected = {
        {"Virtual core pointer", Type::Other},
        {"Virtual core keyboard", Type::Other},
        {"Virtual core XTEST pointer", Type::Other},
        {"Virtual core XTEST keyboard", Type::Keyboard},
        {"Xvfb mouse", Type::Mouse},
        {"Xvfb keyboard", Type::Keyboard},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(source->register_mice(), 0u);
    EXPECT_EQ(source->mouse_speed(), 10) << "the server's default acceleration";

    FakeInput input(xvfb_.name());
    if (!input.usable()) GTEST_SKIP() << "the XTEST client library is not installed";
    input.move(7, -3);
    input.button(3, true);
    input.button(3, false);
    input.button(4, true);  // the wheel: no record
    input.button(4, false);
    input.button(8, true);
    input.sync();
    auto records = read_records([&] { return source->poll(); }, 4);
    // The XTEST pointer is no mouse of ours, but its events are raw events like any
    // other: each comes once, named by the device that made it.
    const RawDeviceHandle xtest = handle_named(*devices, "Virtual core XTEST pointer");
    ASSERT_EQ(records.size(), 4u);
    const RawMouseRecord expected_records[] = {{xtest, 7, -3, 0},
                                               {xtest, 0, 0, kRawRightDown},
                                               {xtest, 0, 0, kRawRightUp},
                                               {xtest, 0, 0, kRawButton4Down}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].device, expected_records[i].device) << i;
        EXPECT_EQ(records[i].dx, expected_records[i].dx) << i;
        EXPECT_EQ(records[i].dy, expected_records[i].dy) << i;
        EXPECT_EQ(records[i].buttons, expected_records[i].buttons) << i;
    }

    // A chosen acceleration is read as the speed by a new connection.
    XChangePointerControl(input.display(), True, False, 3, 2, 0);
    input.sync();
    auto again = Xi2RawInput::open(xvfb_.name().c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mouse_speed(), 15);
}

TEST_F(Xi2OnXvfb, TheCoreSetsUpRawInputAndFindsTheServersMouse) {
    auto source = Xi2RawInput::open(xvfb_.name().c_str());
    ASSERT_NE(source, nullptr);
    FakeInput input(xvfb_.name());
    test::CoreHarness harness;
    harness.host.use_raw_input_source(source.get());
    harness.configure = [](ProgramInterface& record) { record.multitouch = 1; };
    harness.frames = -1;
    bool ready = false;
    int32_t raw_pointer_events = 0;
    harness.on_event = [&](const CoreEvent& event) -> int32_t {
        if (event.type == MV_EVENT_POINTER_MOVE && event.arg.i != 0) ++raw_pointer_events;
        return 0;
    };
    harness.on_render = [&](float) {
        ready = runtime::core().raw_input_ready;
        if (harness.frames_rendered == 0 && input.usable()) {
            input.move(5, 5);  // from the XTEST pointer, which is not one of the mice
            input.sync();
        }
        if (harness.frames_rendered >= 3) harness.mv()->Quit();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(ready);
    EXPECT_EQ(platform::raw_mouse_count(), 1);
    EXPECT_TRUE(harness.logged("Raw Input Register device successful: 1 mice devices found."));
    EXPECT_EQ(raw_pointer_events, 0);
}

TEST_F(Xi2OnXvfb, TheLinuxHostQueuesRecordsOnlyWhileItsWindowIsActive) {
    EnvironmentScope environment{{"DISPLAY", xvfb_.name().c_str()},
                                 {"WAYLAND_DISPLAY", nullptr},
                                 {"SDL_VIDEODRIVER", nullptr},
                                 {"MIRVO_NONINTERACTIVE", "1"}};
    {
        FakeInput input(xvfb_.name());
        LinuxHost host;
        RawInputSource* source = host.open_raw_input();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(host.open_raw_input(), source) << "the same source until it is closed";
        ASSERT_EQ(source->register_mice(), 0u);
        auto raw_messages = [&](size_t count) {
            return read_records(
                [&]() -> std::optional<RawMouseRecord> {
                    while (auto message = host.poll_message())
                        if (message->kind == MessageKind::RawInput) return raw_record_of(*message);
                    return std::nullopt;
                },
                count);
        };
        if (input.usable()) {
            input.move(3, 0);  // no window yet: nothing is active
            input.sync();
            EXPECT_TRUE(raw_messages(0).empty());
        }

        WindowSpec spec;
        spec.client_width = 320;
        spec.client_height = 200;
        ASSERT_TRUE(host.create_window(spec));
        if (input.usable()) {
            input.move(-2, 4);
            input.sync();
            auto records = raw_messages(1);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].dx, -2);
            EXPECT_EQ(records[0].dy, 4);
        }
        host.close_raw_input();
    }
}

TEST(LinuxHostRawInput, NoneWithoutAnXDisplay) {
    EnvironmentScope environment{{"DISPLAY", nullptr},
                                 {"WAYLAND_DISPLAY", nullptr},
                                 {"SDL_VIDEODRIVER", nullptr},
                                 {"MIRVO_NONINTERACTIVE", "1"}};
    LinuxHost host;
    EXPECT_EQ(host.open_raw_input(), nullptr);
}

}  // namespace
}  // namespace mirvo::host
