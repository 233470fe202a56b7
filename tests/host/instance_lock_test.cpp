// The Linux host's single-instance lock and window search, and its clipboard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/linux/linux_host.h"

namespace mirvo::host {
namespace {

class LinuxHostEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by the process id so separate test processes get separate folders.
        // It becomes XDG_RUNTIME_DIR, where the tests expect the lock files to appear, and it is
        // made private with mode 0700 before use.
        folder_ = std::filesystem::temp_directory_path() / ("mirvo-lock-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::chmod(folder_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // remove_all takes any lock files with the folder, so each test starts without locks.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

// A second lock of the same id reports Exists while the host still holds the first. Ids differ by
// case, so "Game.One" makes a lock of its own. The file is named mirvo-instance-<id>.lock in the
// runtime folder.
TEST_F(LinuxHostEnvironment, SecondLockOfTheSameIdFindsTheFirst) {
    LinuxHost host;
    EXPECT_EQ(host.open_or_create_instance_lock("game.one"), InstanceLock::Created);
    EXPECT_EQ(host.open_or_create_instance_lock("game.one"), InstanceLock::Exists);
    EXPECT_EQ(host.open_or_create_instance_lock("Game.One"), InstanceLock::Created);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "mirvo-instance-game.one.lock"));
}

// Slashes in an id become underscores, so "../../escape/x" is kept as the single file
// mirvo-instance-.._.._escape_x.lock inside the folder. It never names a path above it.
TEST_F(LinuxHostEnvironment, IdsCannotNameAPathOutsideTheLockFolder) {
    LinuxHost host;
    EXPECT_EQ(host.open_or_create_instance_lock("../../escape/x"), InstanceLock::Created);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "mirvo-instance-.._.._escape_x.lock"));
    EXPECT_EQ(host.open_or_create_instance_lock("../../escape/x"), InstanceLock::Exists);
}

// SetUp removed DISPLAY and WAYLAND_DISPLAY, so the search has nothing to look in and must report
// false rather than fail.
TEST_F(LinuxHostEnvironment, WithoutADisplayNoWindowIsFound) {
    LinuxHost host;
    EXPECT_FALSE(host.raise_window_titled("Any Title"));
}

// Bytes above 127 must come back unchanged, and an empty string must come back empty.
TEST_F(LinuxHostEnvironment, ClipboardKeepsTextOutsideAscii) {
    LinuxHost host;
    host.set_clipboard_text("na\xefve \x80 5");
    EXPECT_EQ(host.clipboard_text(), "na\xefve \x80 5");
    host.set_clipboard_text("");
    EXPECT_EQ(host.clipboard_text(), "");
}

TEST_F(LinuxHostEnvironment, PlatformIsLinuxLargePc) {
    LinuxHost host;
    PlatformIdentity identity = host.platform_identity();
    EXPECT_EQ(identity.platform_id, 10);
    EXPECT_EQ(identity.size_class, 2);
    EXPECT_EQ(identity.device_model, "PC");
    EXPECT_EQ(identity.default_renderer, "ri_soft.dll");
    EXPECT_EQ(identity.default_sound, "si_sdl.dll");
    // The id is checked only where /etc/machine-id exists: 12 lowercase hexadecimal digits, never
    // found inside the raw file text, and the same on a second call.
    std::string id = host.machine_id();
    if (std::filesystem::exists("/etc/machine-id")) {
        ASSERT_EQ(id.size(), 12u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        std::ifstream file("/etc/machine-id");
        std::string raw;
        file >> raw;
        EXPECT_EQ(raw.find(id), std::string::npos) << "the machine id itself must not show";
        EXPECT_EQ(host.machine_id(), id) << "stable";
    }
}

// Upper- and lower-case ids give the same result. An id that is one digit short, holds a
// non-hexadecimal character or is empty yields an empty string.
TEST(MachineId, IsAKeyedHashOfTheMachineId) {
    struct Case {
        const char* machine_id;
        const char* engine_id;  // HMAC-SHA-256 keyed with the id over the engine's id, 6 bytes
    };
    const Case cases[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4", "1b3e434cdf3c"},
        {"3D1219C7C4C5404AAA1F6D2A48ADFDA4", "1b3e434cdf3c"},
        {"00000000000000000000000000000000", "9b47e72c9fb3"},
        {"3d1219c7c4c5404aaa1f6d2a48adfda", ""},     // one digit short
        {"3d1219c7c4c5404aaa1f6d2a48adfdag", ""},    // not hexadecimal
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(machine_id_for_engine(c.machine_id), c.engine_id) << c.machine_id;
}

}  // namespace
}  // namespace mirvo::host
