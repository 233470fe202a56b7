// mirvo-font run as a process on small inputs: a font it makes is byte for byte
// the one the engine makes at run time, info and sheet describe and picture it,
// and bad input gets a reason and exit code 1 (2 for a wrong command line).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_harness.h"
#include "strip_tga.h"
#include "test_files.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// Standard output and standard error are kept apart, because tests look for results in out and for
// reasons in err.
struct ToolRun {
    int exit_code = -1;
    std::string out, err;
};

// Standard output comes through the pipe. Standard error is redirected into stderr.txt in the test
// folder and read only after pclose, once the tool has finished writing. Arguments are passed to
// the shell as given, so callers quote paths with FontToolTest::path. Each call overwrites the
// previous stderr.txt.
ToolRun run_tool(const std::string& arguments, const stdfs::path& folder) {
    ToolRun result;
    const stdfs::path err_file = folder / "stderr.txt";
    const std::string command =
        std::string(MIRVO_FONT_TOOL) + " " + arguments + " 2>'" + err_file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = pclose(pipe);
    // A tool killed by a signal leaves exit_code at -1, which matches neither 0, 1 nor 2.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = read_text(err_file);
    return result;
}

// Parent folders are created first, so nested paths such as game/ui/… can be written directly.
void write_file(const stdfs::path& path, const std::string& bytes) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The description names strip.tga as its bitmap and declares two glyphs, 73 ('I') and 79 ('O').
// 'O' gets one extra pixel of spacing, which the sheet test counts into its cell size.
const std::string kStripDescription =
    "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n <node id=\"INPUT\" "
    "bitmap=\"strip.tga\"/>\n"
    "</array>\n<array id=\"glyphs\">\n <node id=\"73\"/>\n <node id=\"79\" "
    "spacing=\"1\"/>\n</array>\n</root>\n";

void write_strip_font(const stdfs::path& folder) {
    // A four-row strip whose rows form the two glyph images. The make and info tests expect 2
    // images, the largest 3x4, and a height of 4.
    write_file(folder / "strip.tga", strip_tga({"#.###", "#.#.#", "#.###", "#.###"}));
    write_file(folder / "s.mft.xml", kStripDescription);
}

struct FontToolTest : ::testing::Test {
    // The folder name joins the process id and the test name, so tests and concurrent runs never
    // share a folder. The folder is emptied before use in case an earlier run left it behind.
    void SetUp() override {
        folder = stdfs::temp_directory_path() /
                 ("mirvo-font-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(folder);
        stdfs::create_directories(folder);
    }
    void TearDown() override { stdfs::remove_all(folder); }
    // Quotes the path for the shell command that run_tool builds.
    std::string path(const std::string& name) const { return "'" + (folder / name).string() + "'"; }
    stdfs::path folder;
};

TEST_F(FontToolTest, MakesTheFontTheEngineMakesAtRunTime) {
    write_strip_font(folder);
    const ToolRun made = run_tool("make " + path("s.mft.xml"), folder);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_NE(
        made.out.find("s.mft: single-byte, 256 glyphs (2 with images), height 4, line height 4"),
        std::string::npos)
        << made.out;

    // The same files are given to the engine under res/fonts, with one frame run. Requesting the
    // font in on_init makes the engine generate it from the description and save the result.
    CoreHarness harness;
    harness.frames = 1;
    write_strip_font(harness.folder / "res" / "fonts");
    std::string engine_file;
    harness.on_init = [&] {
        harness.mv()->GetFont("fonts/s.mft");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    // The engine's saved copy is searched for anywhere under the harness folder. An empty read
    // means nothing was saved, which the next assertion reports.
    const std::string engine = read_text(find_file(harness.folder, "s.mft"));
    ASSERT_FALSE(engine.empty()) << "the engine saved the font it generated";
    // Both files must be identical byte for byte, not merely equivalent.
    EXPECT_EQ(read_text(folder / "s.mft"), engine);
}

TEST_F(FontToolTest, NamesInADescriptionAreFoundInTheGameFolder) {
    write_file(folder / "game/ui/strip.tga", strip_tga({"#.###", "#.#.#"}));
    std::string description = kStripDescription;
    // Replaces the 9 characters of "strip.tga" with "ui/strip.tga". Names in a description resolve
    // from the game folder given as the second argument, not from the description's own folder.
    description.replace(description.find("strip.tga"), 9, "ui/strip.tga");
    write_file(folder / "game/ui/t.mft.xml", description);
    const ToolRun made = run_tool("make " + path("game/ui/t.mft.xml") + " " + path("game"), folder);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(stdfs::exists(folder / "game/ui/t.mft"));
    // game/ui/deeper does not exist, so the tool reports it as no such game folder.
    const ToolRun outside = run_tool("make " + path("game/ui/t.mft.xml") + " " + path("game/ui/deeper"), folder);
    EXPECT_EQ(outside.exit_code, 1);
    EXPECT_NE(outside.err.find("no such game folder"), std::string::npos) << outside.err;
    stdfs::create_directories(folder / "other");
    // "other" exists, but the description lies outside it, which is a different error from a
    // missing folder.
    const ToolRun elsewhere = run_tool("make " + path("game/ui/t.mft.xml") + " " + path("other"), folder);
    EXPECT_EQ(elsewhere.exit_code, 1);
    EXPECT_NE(elsewhere.err.find("is not inside the game folder"), std::string::npos) << elsewhere.err;
}

TEST_F(FontToolTest, InfoTellsVersionEncodingMetricsAndCounts) {
    write_strip_font(folder);
    ASSERT_EQ(run_tool("make " + path("s.mft.xml"), folder).exit_code, 0);
    const ToolRun info = run_tool("info " + path("s.mft"), folder);
    ASSERT_EQ(info.exit_code, 0) << info.err;
    // The baseline line is matched without its newline, so only the value 4 and the space after it
    // are checked.
    for (const char* line :
         {"version:      6\n", "encoding:     \"LATIN-1\" (single-byte)\n", "base:         2\n",
          "height:       4\n", "line height:  4\n", "baseline:     4 ",
          "glyphs:       256 (ids 0 to 255)\n", "with images:  2 (largest 3x4)\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
}

// The decoded picture as tightly packed RGBA bytes. has() looks for a colour anywhere in it,
// ignoring alpha, and checks only whole four-byte pixels.
struct Picture {
    png_image image{};
    std::vector<uint8_t> rgba;
    bool has(uint8_t r, uint8_t g, uint8_t b) const {
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b) return true;
        return false;
    }
};

Picture read_png(const stdfs::path& file) {
    Picture picture;
    // The simplified libpng API requires the version field before begin_read. On failure the
    // picture is returned with width and height 0, so the size checks fail.
    picture.image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&picture.image, file.c_str())) return picture;
    // Asking for RGBA after reading the header makes finish_read convert any stored format to four
    // bytes per pixel. A row stride of 0 means rows follow each other with no gap.
    picture.image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(picture.image));
    png_image_finish_read(&picture.image, nullptr, picture.rgba.data(), 0, nullptr);
    return picture;
}

TEST_F(FontToolTest, TheSheetShowsEveryGlyphWithItsBoxAdvanceAndBaseline) {
    write_strip_font(folder);
    ASSERT_EQ(run_tool("make " + path("s.mft.xml"), folder).exit_code, 0);
    const ToolRun sheet = run_tool("sheet " + path("s.mft") + " " + path("sheet.png"), folder);
    ASSERT_EQ(sheet.exit_code, 0) << sheet.err;
    const Picture picture = read_png(folder / "sheet.png");
    // 16 x 16 cells, each 3 pixels of padding around the widest reach (the advance
    // of 'O', 3 + 1 spacing) and the height 4, at twice the size.
    EXPECT_EQ(picture.image.width, 16u * (4 + 6) * 2);
    EXPECT_EQ(picture.image.height, 16u * (4 + 6) * 2);
    // Each part of the sheet is drawn in its own colour, so finding each colour shows that part
    // was drawn.
    EXPECT_TRUE(picture.has(255, 255, 255)) << "glyph pixels";
    EXPECT_TRUE(picture.has(0, 170, 200)) << "image boxes";
    EXPECT_TRUE(picture.has(40, 190, 70)) << "advances";
    EXPECT_TRUE(picture.has(210, 50, 50)) << "the baseline";
}

struct BadInput {
    const char* name;
    std::string arguments;  // names in the test's folder are quoted by `path`
    int exit_code;
    std::string said;  // on standard error
};

TEST_F(FontToolTest, BadInputGetsAReason) {
    // The header is deliberately unknown, so info must name it in its reason.
    write_file(folder / "broken.mft", "QOR_Font_v9 and more");
    // The description content is valid, but the file name lacks ".mft.xml", which is the only
    // fault this case tests.
    write_file(folder / "notext.xml", kStripDescription);
    write_file(folder / "noface.mft.xml",
               "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n"
               " <node id=\"INPUT\" ttf=\"missing.ttf\" size_px=\"12\"/>\n</array>\n</root>\n");
    write_file(folder / "absolute.mft.xml",
               "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n"
               " <node id=\"INPUT\" ttf=\"/usr/share/fonts/some.ttf\" size_px=\"12\"/>\n</array>\n</root>\n");
    write_file(folder / "empty.mft.xml", "<?xml version=\"1.0\"?>\n<root/>\n");
    // Three glyphs are declared, but the strip written below has two blocks, so the tool reports 3
    // − 2 = 1 glyph too few.
    write_file(folder / "few.mft.xml",
               "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n <node id=\"INPUT\" "
               "bitmap=\"strip.tga\"/>\n"
               "</array>\n<array id=\"glyphs\">\n <node id=\"65\"/>\n <node id=\"66\"/>\n <node "
               "id=\"67\"/>\n"
               "</array>\n</root>\n");
    write_file(folder / "strip.tga", strip_tga({"#.#", "#.#"}));
    // noface.mft.xml is run twice, because one failure must produce both the engine's message and
    // the plainer warning.
    const BadInput cases[] = {
        {"no command", "", 2, "usage: mirvo-font make SOURCE.mft.xml"},
        {"unknown command", "convert " + path("broken.mft"), 2, "usage:"},
        {"a description not named after its font", "make " + path("notext.xml"), 1,
         "a font description is named after its font with \".xml\" added"},
        {"a missing description", "make " + path("absent.mft.xml"), 1,
         "absent.mft.xml: no such font description"},
        {"a description without arrays", "make " + path("empty.mft.xml"), 1,
         "Failed to generate font from source 'res://empty.mft.xml': Database not found or doesn't "
         "contain any "
         "arrays."},
        {"a missing outline font", "make " + path("noface.mft.xml"), 1,
         "Unable to find font source file missing.ttf"},
        {"a missing outline font, in plain words", "make " + path("noface.mft.xml"), 1,
         "warning: the TrueType file cannot be opened (error 1). Does the font file and path"},
        {"an outline font named by an absolute path", "make " + path("absolute.mft.xml"), 1,
         "the TrueType file '/usr/share/fonts/some.ttf' is named by an absolute path, and a font's files "
         "are read only from inside the game folder"},
        {"help", "--help", 0, "usage: mirvo-font make SOURCE.mft.xml"},
        {"a strip with fewer blocks than glyphs", "make " + path("few.mft.xml"), 1,
         "contains 1 glyphs LESS than the XML definition file!"},
        {"a file that is no font", "info " + path("broken.mft"), 1,
         "Font 'res://broken.mft' has unknown or bad header ('QOR_Font_v9')"},
        {"a missing font file", "sheet " + path("absent.mft") + " " + path("x.png"), 1,
         "absent.mft: no such font file"},
    };
    for (const BadInput& c : cases) {
        const ToolRun run = run_tool(c.arguments, folder);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << "\n" << run.err;
        // The text is searched in both streams together, because help is expected on whichever
        // stream the tool uses for it.
        EXPECT_NE((run.err + run.out).find(c.said), std::string::npos) << c.name << "\n" << run.err;
        // The engine's own routine names are not the tool user's business.
        EXPECT_EQ(run.err.find("MVI_"), std::string::npos) << c.name << "\n" << run.err;
    }
    // The failed makes must leave no partial font behind.
    EXPECT_FALSE(stdfs::exists(folder / "few.mft")) << "nothing is written for a font that failed";
    EXPECT_FALSE(stdfs::exists(folder / "noface.mft"));
}

TEST_F(FontToolTest, ASheetThatCannotBeWrittenSaysSo) {
    write_strip_font(folder);
    ASSERT_EQ(run_tool("make " + path("s.mft.xml"), folder).exit_code, 0);
    // The sheet's target folder does not exist, so the picture file cannot be created.
    const ToolRun run =
        run_tool("sheet " + path("s.mft") + " " + path("no/such/folder/x.png"), folder);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cannot write the picture"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace mirvo::test
