// Platform information, the per-machine id and its fallback, the clipboard, and
// the single-instance rule, on the scripted host.
#include <gtest/gtest.h>

#include <regex>

#include <cstdlib>

#include "core_harness.h"
#include "platform/platform_info.h"

namespace mirvo::test {
namespace {

TEST(PlatformInformation, FilledFromTheHostAtStartUp) {
    CoreHarness harness;
    harness.frames = 1;
    // The host's machine id becomes unique_id with a newline appended. The GPU description stays
    // empty.
    harness.host.set_machine_id("00001a2b3c4d");
    ASSERT_EQ(harness.run(), 0);
    const platform::PlatformInformation& info = platform::platform_information();
    EXPECT_EQ(info.platform_id, 10);
    EXPECT_EQ(info.size_class, 2);
    EXPECT_STREQ(info.device_model, "PC");
    EXPECT_STREQ(info.unique_id, "00001a2b3c4d\n");
    EXPECT_STREQ(info.gpu_description, "");
}

TEST(PlatformInformation, WithoutAMachineIdTheIdIsMadeFromTheTime) {
    CoreHarness harness;
    harness.frames = 1;
    harness.host.set_machine_id("");
    // The regex fixes the first five hex digits of this time and lets the last two vary, so the id
    // still matches if the scripted clock has moved up to 0xff seconds before the id is made.
    harness.host.set_epoch_seconds(0x5f5e100);
    harness.host.set_platform_identity({1, 2, "PC"});  // any platform id is reported as given
    ASSERT_EQ(harness.run(), 0);
    const platform::PlatformInformation& info = platform::platform_information();
    // "TIME", the time in hexadecimal, "x", a random number in hexadecimal.
    EXPECT_TRUE(std::regex_match(info.unique_id, std::regex("TIME5f5e1[0-9a-f]{2}x[0-9a-f]+")))
        << info.unique_id;
    EXPECT_EQ(info.platform_id, 1);
}

TEST(PlatformInformation, MakeUniqueIdRespectsTheBufferSize) {
    CoreHarness harness;
    harness.host.set_machine_id("00001a2b3c4d");
    // Six bytes hold five characters and the terminator, so the twelve-character id is cut to
    // "00001".
    char small[6] = "xxxxx";
    platform::MakeUniqueId(small, sizeof small);
    EXPECT_STREQ(small, "00001");
    harness.host.set_machine_id("");
    // Called without a run, an empty machine id gives the empty string here, not the TIME form
    // seen after start-up.
    platform::MakeUniqueId(small, sizeof small);
    EXPECT_STREQ(small, "");
}

TEST(Clipboard, SetClearAndGet) {
    CoreHarness harness;
    platform::SetClipboardText("caf\xe9 \x80");  // Windows-1252 text
    // Returns a malloc'd copy that the caller releases with std::free. Bytes above 0x7f come back
    // unchanged.
    char* text = platform::GetClipboardText();
    EXPECT_STREQ(text, "caf\xe9 \x80");
    std::free(text);
    platform::SetClipboardText(nullptr);  // ignored
    text = platform::GetClipboardText();
    EXPECT_STREQ(text, "caf\xe9 \x80");
    std::free(text);
    platform::SetClipboardText("");  // clears
    text = platform::GetClipboardText();
    EXPECT_STREQ(text, "");
    std::free(text);
}

// One scenario: whether the program asks for a single instance, whether another instance holds the
// lock, whether its window is open, and the expected exit code, rendering and lock creation.
struct InstanceCase {
    const char* name;
    bool single_instance;
    bool held_elsewhere;
    bool window_open;
    int exit_code;
    bool runs;
    bool takes_lock;
};

TEST(SingleInstance, SecondInstanceRaisesTheFirstAndEnds) {
    // The exit code is 0 in every case, including the second instance that ends without rendering.
    // Only the first instance creates a lock. Without a window, a held lock lets the program run,
    // but it creates no lock of its own.
    const InstanceCase cases[] = {
        {"rule off", false, true, true, 0, true, false},
        {"first instance", true, false, false, 0, true, true},
        {"second instance", true, true, true, 0, false, false},
        {"lock held but no window", true, true, false, 0, true, false},
    };
    for (const InstanceCase& c : cases) {
        CoreHarness harness;
        harness.frames = 1;
        harness.configure = [&](ProgramInterface& record) { record.single_instance = c.single_instance; };
        // Held under the name "mirvo.test".
        if (c.held_elsewhere) harness.host.hold_instance_lock_elsewhere("mirvo.test");
        if (c.window_open) harness.host.add_window("Test Game");
        EXPECT_EQ(harness.run(), c.exit_code) << c.name;
        EXPECT_EQ(harness.frames_rendered == 1, c.runs) << c.name;
        EXPECT_EQ(harness.host.created_instance_locks().size(), c.takes_lock ? 1u : 0u) << c.name;
        bool raised = !harness.host.raised_windows().empty();
        // A window is raised only when the rule is on, the lock is held elsewhere and a window is
        // open.
        EXPECT_EQ(raised, c.single_instance && c.held_elsewhere && c.window_open) << c.name;
        if (!c.runs) {
            // An instance that does not run still unloads the program library.
            EXPECT_TRUE(harness.logged("Unloading ProgImp Library.")) << c.name;
        }
    }
}

}  // namespace
}  // namespace mirvo::test
