// mirvo-atlas run as a process on small frame files: a sequence file built and shown,
// its sheet, the file byte for byte the one the core builds from the same frames,
// and what it says about patterns, files and frames that do not work out.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../resources/bitmap_run.h"
#include "golden_image.h"

namespace mirvo::test {
namespace {

namespace fs = std::filesystem;

struct Ran {
    // Stays -1 when popen fails or the tool does not exit normally.
    int exit_code = -1;
    std::string output;
};

Ran run_tool(const std::string& arguments) {
    Ran result;
    // Goes through the shell with stderr merged into stdout, so paths must come quoted, as
    // Folder::at quotes them.
    const std::string command = std::string(MIRVO_ATLAS_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A w x h opaque PNG of colour (seed, 11x, 13y).
void write_frame(const fs::path& path, int width, int height, int seed) {
    // Bytes in RGBA order, with 11x and 13y wrapping modulo 256. Pixel (1, 1) of seed 0 is (0, 11,
    // 13), which is 0xFF000B0D as an Image word.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {uint8_t(seed), uint8_t(11 * x), uint8_t(13 * y), 255});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    fs::create_directories(path.parent_path());
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A missing file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct Folder {
    fs::path path;
    // Named after the current test so that tests do not share a folder. It empties any leftovers
    // from an earlier run first.
    Folder() {
        path = fs::temp_directory_path() /
               ("mirvo_atlas_tool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // The single quotes stop the shell from expanding a '*' pattern, so the tool receives the
    // pattern itself.
    std::string at(const std::string& name) const { return "'" + (path / name).string() + "'"; }
};

// walk0000 ... walk0004, 12 x 10; walk0003 repeats walk0001.
void write_walk(const fs::path& folder) {
    // The seeds are 0, 40, 80, 40 and 160, so frame 3 is pixel for pixel frame 1. That is the one
    // shared frame the tests expect.
    for (int n = 0; n < 5; ++n) {
        char name[32];
        // %.4d pads with zeros, giving walk0000.png to walk0004.png.
        std::snprintf(name, sizeof name, "walk%.4d.png", n);
        write_frame(folder / "ui" / name, 12, 10, n == 3 ? 40 : 40 * n);
    }
}

TEST(AtlasTool, BuildsShowsAndDrawsASequence) {
    Folder folder;
    write_walk(folder.path);
    const Ran built = run_tool("sequence " + folder.at("ui/walk*.png") + " " + folder.at("walk.bms"));
    EXPECT_EQ(built.exit_code, 0) << built.output;
    EXPECT_NE(built.output.find("walk.bms: 5 frames (1 shared), atlas 32x32"), std::string::npos) << built.output;

    const Ran info = run_tool("info " + folder.at("walk.bms"));
    EXPECT_EQ(info.exit_code, 0) << info.output;
    for (const char* line : {"5 frames, 1 shared, atlas 32x32", "    0  0000    12x10      30.0  2,2 12x10",
                             "    1  0001    12x10      30.0  16,2 12x10", "    3  0003    12x10      30.0  shares frame 1"})
        EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;

    const Ran sheet = run_tool("sheet " + folder.at("walk.bms") + " " + folder.at("sheet.png"));
    EXPECT_EQ(sheet.exit_code, 0) << sheet.output;
    const Image picture = read_png(folder.path / "sheet.png");
    ASSERT_EQ(picture.width, 32);
    ASSERT_EQ(picture.height, 32);
    const uint32_t box = 0xFFFF00FFu;
    EXPECT_EQ(picture.at(1, 1), box) << "the box's corner, in the gap";
    EXPECT_EQ(picture.at(14, 12), box) << "the far corner";
    // Frame 0 sits at (2, 2) in the atlas, as info reports, and its seed-0 pixel (0, 0) has all
    // three colour bytes at 0.
    EXPECT_EQ(picture.at(2, 2), 0xFF000000u) << "frame 0's first pixel (0, 0, 0) is not covered";
    // Sheet pixel (3, 3) is frame 0's pixel (1, 1), which is (0, 11, 13).
    EXPECT_EQ(picture.at(3, 3), 0xFF000B0Du);
    ASSERT_EQ(run_tool("sheet " + folder.at("walk.bms") + " " + folder.at("large.png") + " 3").exit_code, 0);
    const Image large = read_png(folder.path / "large.png");
    ASSERT_EQ(large.width, 96);
    // At scale 3, sheet pixel (3, 3) becomes the block from 9 to 11 in x and y, and (11, 10) lies
    // inside it.
    EXPECT_EQ(large.at(3 * 3 + 2, 3 * 3 + 1), picture.at(3, 3)) << "each pixel a 3x3 block";
}

TEST(AtlasTool, WritesTheFileTheCoreWritesFromTheSameFrames) {
    Folder folder;
    write_walk(folder.path);
    ASSERT_EQ(run_tool("sequence " + folder.at("ui/walk*.png") + " " + folder.at("tool.bms")).exit_code, 0);
    BitmapRun run;
    write_walk(run.res() / "data");
    int32_t frames = 0;
    run.run([&](int) {
        run.mv()->AddSearchPath("res://data/", 0);
        // Asking for the .bms is what leaves the core's walk.bms under res/data/ui, read below
        // once the run is over.
        frames = run.mv()->GetBitmap("ui/walk.bms")->frame_count;
        return false;
    });
    EXPECT_EQ(frames, 5);
    const std::vector<uint8_t> by_tool = file_bytes(folder.path / "tool.bms");
    const std::vector<uint8_t> by_core = file_bytes(run.res() / "data" / "ui" / "walk.bms");
    ASSERT_FALSE(by_tool.empty());
    EXPECT_TRUE(by_tool == by_core) << by_tool.size() << " and " << by_core.size() << " bytes";
}

TEST(AtlasTool, ASheetPastThePixelCapIsRefused) {
    // A sequence file of one frame in a 2048 x 1024 atlas stored as runs; at scale 16
    // its sheet would have 2^29 pixels (2 GiB), twice the decoders' cap.
    Folder folder;
    // The length of 13 is given so that the string keeps its trailing NUL.
    std::string bms("MV_Bm_Seq_v1\0", 13);
    // Appends four bytes in host byte order.
    auto put = [&](const void* value) { bms.append(static_cast<const char*>(value), 4); };
    auto put_i32 = [&](int32_t value) { put(&value); };
    auto put_f32 = [&](float value) { put(&value); };
    put_i32(1);
    bms += "RGBA";
    bms.append("ATLAS\0\0\0", 8);
    put_i32(0);
    for (int32_t value : {1000, 1000, 0}) put_i32(value);
    for (float value : {30.0f, 0.0f, 0.0f, 0.5f, 1.0f}) put_f32(value);
    bms.append("RLE\0", 4);
    put_i32(2048);
    put_i32(1024);
    // Runs of 255 pixels until all 2,097,152 are covered: 8,225 records of 5 bytes each.
    for (int32_t left = 2048 * 1024; left > 0; left -= 255) bms.append("\xFF\x10\x20\x30\xFF", 5);
    std::ofstream(folder.path / "big.bms", std::ios::binary) << bms;
    const Ran sheet = run_tool("sheet " + folder.at("big.bms") + " " + folder.at("sheet.png") + " 16");
    EXPECT_EQ(sheet.exit_code, 1) << sheet.output;
    // 2048 x 16 by 1024 x 16 is 536,870,912 pixels.
    EXPECT_NE(sheet.output.find("a sheet of the 2048x1024 atlas at scale 16 would have 536870912 pixels, more than "
                                "268435456; use a smaller scale"),
              std::string::npos)
        << sheet.output;
    // A refused sheet must leave no file behind.
    EXPECT_FALSE(fs::exists(folder.path / "sheet.png"));
}

TEST(AtlasTool, SaysWhatIsWrongAndWritesNothing) {
    Folder folder;
    // A frame 4093 pixels wide, for the case below that expects the sequence not to fit into the
    // atlas.
    write_frame(folder.path / "wide0000.png", 4093, 1, 1);
    std::ofstream(folder.path / "not.bms") << "not a sequence";
    // Scale 16 is accepted in the previous test, while 17 here ends with the usage text and exit
    // code 2.
    struct Case {
        std::string arguments;
        int exit_code;
        std::string said;
    } cases[] = {
        {"", 2, "usage: mirvo-atlas"},
        {"--help", 0, "usage: mirvo-atlas"},
        {"sequence " + folder.at("walk.png") + " " + folder.at("out.bms"), 2, "needs exactly one '*'"},
        {"sequence " + folder.at("none*.png") + " " + folder.at("out.bms"), 1,
         "Bitmap files '" + (folder.path / "none*.png").string() + "' not found."},
        {"sequence " + folder.at("wide*.png") + " " + folder.at("out.bms"), 1,
         "bitmaps didn't fit into atlas, not creating file"},
        {"sheet " + folder.at("not.bms") + " " + folder.at("out.png") + " 17", 2, "usage: mirvo-atlas"},
        {"info " + folder.at("not.bms"), 1, "Bad header in bitmap sequence"},
        {"info " + folder.at("missing.bms"), 1, "cannot open"},
        {"sheet " + folder.at("not.bms") + " " + folder.at("out.png"), 1, "Bad header in bitmap sequence"},
    };
    for (const Case& c : cases) {
        const Ran ran = run_tool(c.arguments);
        EXPECT_EQ(ran.exit_code, c.exit_code) << c.arguments << "\n" << ran.output;
        EXPECT_NE(ran.output.find(c.said), std::string::npos) << c.arguments << "\n" << ran.output;
    }
    // All cases write to the same out names, so these checks cover every case, including any
    // partial .part file.
    EXPECT_FALSE(fs::exists(folder.path / "out.bms"));
    EXPECT_FALSE(fs::exists(folder.path / "out.bms.part"));
    EXPECT_FALSE(fs::exists(folder.path / "out.png"));
}

}  // namespace
}  // namespace mirvo::test
