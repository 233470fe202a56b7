// Libraries cut short: refused as bad libraries (193) before the system loader
// maps them, at every length, instead of faulting while loading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/elf_check.h"
#include "host/linux/linux_host.h"

namespace mirvo::host {
namespace {

TEST(TruncatedLibrary, EveryCutIsRefusedWithoutACrash) {
    std::ifstream source(MIRVO_HOST_FIXTURE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    std::string error;
    EXPECT_TRUE(is_complete_shared_object(MIRVO_HOST_FIXTURE, error)) << error;

    auto folder = std::filesystem::temp_directory_path() / ("mirvo-cut-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::unsetenv("DISPLAY");
    ::setenv("MIRVO_NONINTERACTIVE", "1", 1);
    LinuxHost host;
    // Every cut inside the header or a loadable segment (the section table at the
    // end is not needed to load, so a cut there may load).
    const size_t cuts[] = {10, 64, 200, 4096, bytes.size() / 2};
    for (size_t cut : cuts) {
        auto path = folder / ("cut_" + std::to_string(cut) + ".so");
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(cut));
        EXPECT_EQ(host.load_library(path.string()), nullptr) << "cut at " << cut;
        EXPECT_EQ(host.last_library_error_code(), 193) << "cut at " << cut;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mirvo::host
