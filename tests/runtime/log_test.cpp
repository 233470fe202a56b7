// The log: its file byte for byte, line splitting, verbose levels, the history's
// cap, file numbering and the summary at shutdown.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core_harness.h"
#include "runtime/log.h"

namespace mirvo::test {
namespace {

std::filesystem::path logs_folder(const CoreHarness& harness) {
    return harness.folder / "data" / "Testers" / "Test_Game" / "logs";
}

// The clock is frozen and the run lasts one frame, so every line carries the same stamp. That lets
// the whole file be compared as one string.
TEST(LogFile, ShortRunIsWrittenByteForByte) {
    CoreHarness harness;
    harness.host.set_epoch_seconds(1767323045);  // 2026-01-02 03:04:05 UTC
    // A read step of 0 means reading the clock moves no time forward, so every line shows
    // 03:04.05.
    harness.host.set_read_step_us(0);
    harness.frames = 1;
    harness.on_init = [&] {
        // A frame time of 0 keeps the single frame from waiting on the frozen clock.
        harness.program()->frame_ms = 0;
        // The two breaks give two lines, 0037 and 0038, each with its own WARNING prefix. The
        // final break adds no empty line after them.
        harness.mv()->Log(MV_LEVEL_WARNING, "two\nlines\n");
        harness.mv()->Print("kept break\n");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);

    // The configuration's renderer (the harness's built-in one) is bound before the
    // log opens; the program has no reference size, so the list "*" gives no
    // resolution and the program keeps its own size; the sound library is missing
    // (with the loader's own reason);
    // every game has its platform's sound packages among the search paths.
    const std::string expected =
        "Mirvo (API 1226 + core 2301)\n"
        "--------------------------------\n"
        "0001: [03:04.05] Logging started on 2026-01-02.\n"
        "0002: [03:04.05] SYSTEM: Logging Verbose Level set to 0.\n"
        "0003: [03:04.05] Checking parameters with the program before video init.\n"
        "0004: [03:04.05] Selecting optimal resolution for windowed .\n"
        "0005: [03:04.05] Desktop size 1920x1080.\n"
        "0006: [03:04.05] Trying to find any resolution.\n"
        "0007: [03:04.05] Device screen size not set. Using typical fallback resolution 0x0.\n"
        "0008: [03:04.05] Trying to select the smallest possible resolution.\n"
        "0009: [03:04.05] WARNING: No resolution found in MVI_SelectOptimalResolution!\n"
        "0010: [03:04.05] Adding search path 'res://data-sfx-WAV_22050_MONO/'.\n"
        "0011: [03:04.05] Search path priority #1: 'res://data-sfx-WAV_22050_MONO/'.\n"
        "0012: [03:04.05] Adding search path 'res://data-music-OGG_44100/'.\n"
        "0013: [03:04.05] Search path priority #1: 'res://data-music-OGG_44100/'.\n"
        "0014: [03:04.05] Search path priority #2: 'res://data-sfx-WAV_22050_MONO/'.\n"
        "0015: [03:04.05] Program orientation: LANDSCAPE.\n"
        "0016: [03:04.05] Native device screen buffer orientation: LANDSCAPE.\n"
        "0017: [03:04.05] Adding search path 'res://'.\n"
        "0018: [03:04.05] Search path priority #1: 'res://'.\n"
        "0019: [03:04.05] Search path priority #2: 'res://data-music-OGG_44100/'.\n"
        "0020: [03:04.05] Search path priority #3: 'res://data-sfx-WAV_22050_MONO/'.\n"
        "0021: [03:04.05] Adding search path 'user://'.\n"
        "0022: [03:04.05] Search path priority #1: 'user://'.\n"
        "0023: [03:04.05] Search path priority #2: 'res://'.\n"
        "0024: [03:04.05] Search path priority #3: 'res://data-music-OGG_44100/'.\n"
        "0025: [03:04.05] Search path priority #4: 'res://data-sfx-WAV_22050_MONO/'.\n"
        "0026: [03:04.05] SYSTEM: MV Core PreInitialized.\n"
        "0027: [03:04.05] SYSTEM: Portable Image loader initializing..\n"
        "0028: [03:04.05] SYSTEM: Endianness: 1234.\n"
        "0029: [03:04.05] = Mirvo Created Window (640x480).\n"
        "0030: [03:04.05] SYSTEM: Renderer Initializing: 640x480 windowed..\n"
        "0031: [03:04.05] SYSTEM: Renderer Initialization done.\n"
        "0032: [03:04.05] SYSTEM: SoundImp Library: 'si_ramp.dll'\n"
        "0033: [03:04.05] ERROR: [FATAL] SoundImp Library not found or bad (not found).\n"
        // Every place tried, and what to do.
        "0034: [03:04.05] ERROR: the sound back end library 'si_ramp.dll' (sound_implementation in prog.xml) "
        "is not there: tried " + (harness.folder / "res" / "core" / "si_ramp.so").string() + ", " +
            (harness.folder / "res" / "si_ramp.so").string() +
            ": No such file. Check the name's spelling, or copy the library into " +
            (harness.folder / "res" / "core").string() +
            "/ (the game has no core/ folder, or it holds no libraries).\n"
        "0035: [03:04.05] WARNING: No Sound Implementation available.\n"
        "0036: [03:04.05] Initializing Program 'Test Game'..\n"
        "0037: [03:04.05] WARNING: two\n"
        "0038: [03:04.05] WARNING: lines\n"
        "0039: [03:04.05] kept break\n"
        "0040: [03:04.05] SYSTEM: MIRVO Shutdown.\n"
        "0041: [03:04.05] SYSTEM: Waiting for threads to exit... (0 threads)\n"
        "0042: [03:04.05] Releasing Input Implementations.\n"
        "0043: [03:04.05] Releasing sounds.\n"
        "0044: [03:04.05] Releasing fonts.\n"
        "0045: [03:04.05] Releasing Sound Implementation.\n"
        "0046: [03:04.05] SYSTEM: Mirvo RendImp Shutdown.\n"
        "0047: [03:04.05] SYSTEM: Mirvo Destroying Window.\n"
        "0048: [03:04.05] SYSTEM: Unloading ProgImp Library.\n"
        "0049: [03:04.05] Closing File Openers...\n"
        "0050: [03:04.05] MIRVO log: 2 errors, 4 warnings, 31 infos.\n"
        "0051: [03:04.05] 0 files left open..\n";
    EXPECT_EQ(harness.log_file_text(), expected);
    // In an empty logs folder the first free number is 0001.
    EXPECT_TRUE(std::filesystem::exists(logs_folder(harness) / "mirvo-0001.log"));
}

// The lowest free number is taken, not the one after the highest. With 0001 and 0003 present, the
// run writes 0002.
TEST(LogFile, NextRunTakesTheNextFreeNumber) {
    CoreHarness harness;
    harness.frames = 1;
    // The folder must exist before std::ofstream can create files in it.
    std::filesystem::create_directories(logs_folder(harness));
    // The temporary stream writes and closes at the end of the statement, so the file exists
    // before run() starts.
    std::ofstream(logs_folder(harness) / "mirvo-0001.log") << "old";
    std::ofstream(logs_folder(harness) / "mirvo-0003.log") << "old";
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(runtime::log_file_name(), "user://logs/mirvo-0002.log");
}

// Each case pairs a text given to Print with the log lines it should produce, in order.
struct SplitCase {
    const char* text;
    std::vector<std::string> lines;
};

TEST(LogLines, MultiLineTextsAreSplitAndEmptyPiecesSkipped) {
    const SplitCase cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "b"}},
        {"a\n", {"a"}},
        {"\n", {""}},  // a break only at the very end is kept: an empty line
        {"", {}},
    };
    // A fresh harness per case gives a fresh history, so the markers are found only once.
    for (const SplitCase& c : cases) {
        CoreHarness harness;
        harness.frames = 1;
        harness.on_init = [&] {
            // The "<<" and ">>" markers bracket the case's lines in the history, whatever start-up
            // logged before them.
            harness.mv()->Print("<<");
            // The text goes through "%s" so that it is never read as a format.
            harness.mv()->Print("%s", c.text);
            harness.mv()->Print(">>");
            return true;
        };
        ASSERT_EQ(harness.run(), 0);
        auto texts = harness.log_texts();
        auto begin = std::find(texts.begin(), texts.end(), "<<");
        auto end = std::find(texts.begin(), texts.end(), ">>");
        ASSERT_TRUE(begin != texts.end() && end != texts.end());
        // For "\n" the slice holds one empty string. For "" the markers are neighbours, so an
        // empty Print logs nothing.
        EXPECT_EQ(std::vector<std::string>(begin + 1, end), c.lines) << "text: " << c.text;
    }
}

// With the verbose level set to SYSTEM, the info and ERROR texts are dropped while SYSTEM and
// level 5 are kept. A filtered Print returns 0.
TEST(LogLevels, VerboseLevelSystemKeepsOnlySystemAndHigher) {
    CoreHarness harness;
    harness.boot.logging_verbose_level = MV_LEVEL_SYSTEM;
    // Developer mode is on so that a popup which passed the filter would show a box. The empty box
    // list at the end shows the WARNING popup was filtered.
    harness.boot.developer_mode = true;
    harness.frames = 1;
    int32_t print_result = -5, popup_result = -5;
    harness.on_init = [&] {
        print_result = harness.mv()->Print("info");
        harness.mv()->Log(MV_LEVEL_ERROR, "error");
        harness.mv()->Log(MV_LEVEL_SYSTEM, "system");
        harness.mv()->Log(5, "five");
        popup_result = harness.mv()->Popup(MV_LEVEL_WARNING, "warning popup");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(print_result, 0);
    EXPECT_EQ(popup_result, 0);
    EXPECT_FALSE(harness.logged("info"));
    EXPECT_FALSE(harness.logged("error"));
    EXPECT_TRUE(harness.logged("system"));
    EXPECT_TRUE(harness.logged("five"));
    EXPECT_TRUE(harness.host.boxes().empty());
}

// Level 9 is logged and counted as an error. Level 7 is logged but adds no error. Level -2 falls
// below the default verbose level and is not logged.
TEST(LogLevels, LevelsAboveSevenCountAsErrorsAndNegativeOnesAreBelowAnyVerboseLevel) {
    CoreHarness harness;
    harness.frames = 1;
    // Without this, the missing sound library adds the two errors seen in the byte-for-byte log.
    harness.configure = [](ProgramInterface& record) { record.no_sound = 1; };  // no sound library error
    harness.on_init = [&] {
        harness.mv()->Log(9, "nine");
        harness.mv()->Log(-2, "minus two");
        harness.mv()->Log(7, "seven");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    // The prefix is 21 characters: "MIRVO log: " is 11 and "1 errors, " is 10. So the count holds
    // only the level 9 line.
    EXPECT_EQ(harness.summary_line().substr(0, 21), "MIRVO log: 1 errors, ");
    EXPECT_TRUE(harness.logged("nine"));
    EXPECT_TRUE(harness.logged("seven"));
    EXPECT_FALSE(harness.logged("minus two"));
}

// Print returns the number of characters it wrote. When the text is too long for one line, it
// returns a negative number and logs only what fits.
TEST(LogResult, PrintReturnsTheLengthOrNegativeWhenCut) {
    CoreHarness harness;
    harness.frames = 1;
    int32_t short_result = 0, long_result = 0;
    std::string long_text(5000, 'x');
    harness.on_init = [&] {
        short_result = harness.mv()->Print("%s", "12345");
        long_result = harness.mv()->Print("%s", long_text.c_str());
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(short_result, 5);
    EXPECT_LT(long_result, 0);
    // The cut line keeps the first 4095 of the 5000 characters.
    EXPECT_TRUE(harness.logged(std::string(4095, 'x')));
}

// With the console off, no logs folder is created and the log has no file name, even though
// logging is on.
TEST(LogSetting, ConsoleOffWritesNoFileEvenWithLoggingOn) {
    CoreHarness harness;
    harness.boot.console = false;
    harness.boot.logging = true;
    harness.frames = 1;
    ASSERT_EQ(harness.run(), 0);
    EXPECT_FALSE(std::filesystem::exists(logs_folder(harness)));
    EXPECT_EQ(runtime::log_file_name(), "");
}

TEST(LogHistory, OverflowKeeps8192EntriesStartingWithEllipsis) {
    CoreHarness harness;
    // With file logging off, lines still reach the history.
    harness.boot.logging = false;  // history only: keeps the test fast
    harness.frames = 1;
    std::vector<runtime::LogEntry> history;
    int32_t line_count = 0;
    harness.on_init = [&] {
        // The 8300 prints, plus the start-up lines, go past the 8192 cap.
        for (int i = 0; i < 8300; ++i) harness.mv()->Print("line %d", i);
        history = runtime::log_history();
        line_count = runtime::log_line_count();
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(history.size(), 8192u);
    EXPECT_EQ(history[0].text, "...");
    EXPECT_EQ(history[0].level, MV_LEVEL_SYSTEM);
    EXPECT_EQ(history[0].line, 0);
    for (size_t i = 2; i < history.size(); ++i) ASSERT_EQ(history[i].line, history[i - 1].line + 1);
    EXPECT_EQ(history.back().text, "line 8299");
    // The last entry's number equals log_line_count(). So the count includes every line ever
    // logged, not only the 8192 kept.
    EXPECT_EQ(history.back().line, line_count);
}

}  // namespace
}  // namespace mirvo::test
