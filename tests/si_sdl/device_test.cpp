// si_sdl through SDL's "disk" audio driver: what it writes for a tone (frequency,
// level, silence after the end) in every format, a fade-out, two sounds at once,
// pan, a stale handle after its channel was reused, no device, and bad files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sound_fixture.h"

namespace si_sdl::test {
namespace {

// Reads a file from the test data folder whole; if the file cannot be opened, the stream yields
// nothing and the result is an empty vector.
std::vector<unsigned char> read_data(const std::string& name) {
    std::ifstream in(std::string(SI_SDL_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Log lines carry a level prefix such as "1 ", so the tests look for a fragment anywhere in a line
// rather than an exact line.
bool any_line_has(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Truncates to whole frames at the output rate, so a window bound built from it may drop a
// fraction of a frame.
int64_t frames_of(double seconds) {
    return static_cast<int64_t>(seconds * kRate);
}

// One tone in five encodings and rates, each converted to the output rate; the 8-bit and
// compressed sources get wider tolerances on level and length.
TEST(SiSdlDevice, PlaysAToneAtItsPitchAndLevelThenSilence) {
    struct Case {
        const char* file;
        std::vector<unsigned char> bytes;
        double level_tolerance;
        double length_tolerance;  // seconds
    };
    const Case cases[] = {
        {"mono16.wav", tone_wav(44100, 1, 16, 440.0, 0.5, 0.25), 0.002, 0.001},
        {"stereo8_22k.wav", tone_wav(22050, 2, 8, 440.0, 0.5, 0.25), 0.02, 0.002},
        {"stereo16_48k.wav", tone_wav(48000, 2, 16, 440.0, 0.5, 0.25), 0.01, 0.002},
        {"mono44k.ogg", read_data("tone_440.ogg"), 0.05, 0.01},
        {"stereo48k.mp3", read_data("tone_440.mp3"), 0.05, 0.06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh device for each case, so the captured output holds only that case's tone.
        SoundDevice device;
        ASSERT_TRUE(device.started());
        device.write(c.file, c.bytes);
        bool loaded = false;
        Sound* sound = device.load(c.file, &loaded);
        ASSERT_TRUE(loaded) << ::testing::PrintToString(device.log_lines());
        // A nonzero handle means a voice was started; the no-device and bad-file tests expect 0
        // from the same call.
        const int32_t handle = device.ops().SoundPlay(device.imp(), sound, 0, 0, 0);
        ASSERT_NE(handle, 0);
        const Output out = device.finish(handle);

        const int64_t start = out.onset();
        ASSERT_GE(start, 0) << "something was played";
        const int64_t end = out.last_sound();
        // First to last audible frame is the tone's length: 0.25 s whatever the source rate, so
        // resampling must keep the duration.
        EXPECT_NEAR(static_cast<double>(end - start) / kRate, 0.25, c.length_tolerance);
        // More than 0.1 s of captured output after the last sound shows that the voice ended on
        // its own and the tone did not run up to the end of the capture.
        EXPECT_GT(out.frames() - end, frames_of(0.1)) << "silence follows the end";
        // The window from 0.05 to 0.2 s after onset avoids both edges; a mono file must reach 0.5
        // on both channels, and 520 Hz must stay near zero.
        const int64_t from = start + frames_of(0.05), to = start + frames_of(0.2);
        for (int channel : {0, 1}) {
            EXPECT_NEAR(out.tone(channel, from, to, 440.0), 0.5, c.level_tolerance + 0.01);
            EXPECT_LT(out.tone(channel, from, to, 520.0), 0.03) << "no other pitch";
            EXPECT_NEAR(out.peak(channel, from, to), 0.5, c.level_tolerance + 0.01);
        }
    }
}

TEST(SiSdlDevice, AFadeOutReachesSilenceInTheTimeAsked) {
    SoundDevice device;
    ASSERT_TRUE(device.started());
    device.write("hum.wav", tone_wav(44100, 1, 16, 440.0, 0.5, 1.0));
    Sound* hum = device.load("hum.wav");
    // Paused output starts everything on the same sample.
    device.ops().Op20(device.imp(), 1);
    const int32_t handle = device.ops().SoundPlay(device.imp(), hum, -1, 0, 0);
    // The 200 passed here is what the check below compares, as frames_of(0.2), with the span from
    // the tone's start to its last sound.
    device.ops().Op17(device.imp(), handle, -1.0f, 200);
    device.ops().Op20(device.imp(), 0);
    const Output out = device.finish(handle, 0.1);

    const int64_t start = out.onset() - 1;  // the tone starts at 0
    const int64_t end = out.last_sound();
    EXPECT_NEAR(static_cast<double>(end - start), static_cast<double>(frames_of(0.2)), 2.0);
    const double early = out.rms(0, start, start + frames_of(0.02));
    const double middle = out.rms(0, start + frames_of(0.09), start + frames_of(0.11));
    // On a straight ramp over 0.2 s, the first 0.02 s averages a gain of about 0.95 and the window
    // around 0.1 s a gain of 0.5, so the RMS ratio is about 0.53.
    EXPECT_NEAR(middle / early, 0.5 / 0.95, 0.05) << "a straight line down";
    // Once the fade has reached silence, Op15 answers false for the handle.
    EXPECT_FALSE(device.ops().Op15(device.imp(), handle)) << "a fade to silence stops the sound";
}

TEST(SiSdlDevice, TwoSoundsPlayTogetherAsTheirSum) {
    SoundDevice device;
    ASSERT_TRUE(device.started());
    const double a_hz = 440.0, b_hz = 660.0;
    device.write("a.wav", tone_wav(44100, 1, 16, a_hz, 0.25, 0.3));
    device.write("b.wav", tone_wav(44100, 1, 16, b_hz, 0.25, 0.3));
    Sound* a = device.load("a.wav");
    Sound* b = device.load("b.wav");
    device.ops().Op20(device.imp(), 1);
    device.ops().SoundPlay(device.imp(), a, 0, 0, 0);
    const int32_t last = device.ops().SoundPlay(device.imp(), b, 0, 0, 0);
    device.ops().Op20(device.imp(), 0);
    const Output out = device.finish(last);

    // As in the fade test, the sine's first frame is zero, so the onset is one frame late.
    const int64_t start = out.onset() - 1;
    int worst = 0;
    // Stops at 0.29 s, short of the 0.3 s length, so the comparison never reaches the last frames.
    for (int64_t i = 0; i < frames_of(0.29); ++i) {
        // Each tone is rebuilt as a rounded 16-bit sine of amplitude 0.25; the mix may differ from
        // the sum of the two by at most 2 steps.
        const auto sample = [](double hz, int64_t frame) {
            return std::lround(0.25 * std::sin(2.0 * M_PI * hz * static_cast<double>(frame) / 44100.0) * 32767.0);
        };
        const long expected = sample(a_hz, i) + sample(b_hz, i);
        worst = std::max(worst, static_cast<int>(std::labs(out.left(start + i) - expected)));
        worst = std::max(worst, static_cast<int>(std::labs(out.right(start + i) - expected)));
    }
    EXPECT_LE(worst, 2) << "each output sample is the sum of the two sounds";
    EXPECT_NEAR(out.tone(0, start, start + frames_of(0.25), a_hz), 0.25, 0.01);
    EXPECT_NEAR(out.tone(0, start, start + frames_of(0.25), b_hz), 0.25, 0.01);
}

TEST(SiSdlDevice, PanMovesTheSoundBetweenTheChannels) {
    struct Case {
        int32_t pan;
        double left, right;
    };
    // Worked case: pan -50 keeps the left channel at full gain and halves the right, so a 0.5 tone
    // peaks at 0.5 on the left and 0.25 on the right.
    for (const Case c : {Case{-100, 1.0, 0.0}, Case{-50, 1.0, 0.5}, Case{0, 1.0, 1.0},
                         Case{50, 0.5, 1.0}, Case{100, 0.0, 1.0}}) {
        SCOPED_TRACE(c.pan);
        SoundDevice device;
        ASSERT_TRUE(device.started());
        device.write("tone.wav", tone_wav(44100, 1, 16, 440.0, 0.5, 0.15));
        Sound* tone = device.load("tone.wav");
        const int32_t handle = device.ops().SoundPlay(device.imp(), tone, 0, c.pan, 0);
        const Output out = device.finish(handle, 0.05);
        EXPECT_NEAR(out.peak(0, 0, out.frames()), 0.5 * c.left, 0.002);
        EXPECT_NEAR(out.peak(1, 0, out.frames()), 0.5 * c.right, 0.002);
    }
}

TEST(SiSdlDevice, AStaleHandleNeverTouchesTheSoundThatReusedItsChannel) {
    SoundDevice device;
    ASSERT_TRUE(device.started());
    device.write("drone.wav", tone_wav(44100, 1, 16, 440.0, 0.5, 1.0));
    device.write("bell.wav", tone_wav(44100, 1, 16, 660.0, 0.5, 0.3));
    Sound* drone = device.load("drone.wav");
    Sound* bell = device.load("bell.wav");
    const SoundImpOps& ops = device.ops();
    SoundImp* imp = device.imp();

    ops.Op20(imp, 1);
    // The drone is started and then stopped through Op9, freeing its channel for the bell.
    const int32_t stale = ops.SoundPlay(imp, drone, -1, 0, 0);
    ops.Op9(imp, stale);
    const int32_t fresh = ops.SoundPlay(imp, bell, 0, 0, 0);
    ASSERT_NE(fresh, stale);
    // The low six bits (mask 63) pick the channel and the bits above tell its uses apart, so equal
    // low bits with unequal handles mean the channel was reused.
    EXPECT_EQ(fresh & 63, stale & 63) << "the same channel, another generation";
    // Everything done with the old handle is ignored.
    ops.Op10(imp, stale, 0);
    ops.Op11(imp, stale, -100);
    ops.Op12(imp, stale, 400);
    ops.Op13(imp, stale, 1);
    ops.Op14(imp, stale, -1);
    ops.Op17(imp, stale, -1.0f, 0);
    ops.Op9(imp, stale);
    // Queries through the stale handle answer as for a sound that has ended (false, -1), while the
    // fresh handle still reports its sound.
    EXPECT_FALSE(ops.Op15(imp, stale));
    EXPECT_EQ(ops.Op16(imp, stale), -1);
    EXPECT_TRUE(ops.Op15(imp, fresh));
    ops.Op20(imp, 0);
    const Output out = device.finish(fresh);

    const int64_t start = out.onset();
    EXPECT_NEAR(static_cast<double>(out.last_sound() - start) / kRate, 0.3, 0.001)
        << "played whole, once, at its own rate";
    const int64_t from = start + frames_of(0.05), to = start + frames_of(0.25);
    EXPECT_NEAR(out.tone(0, from, to, 660.0), 0.5, 0.01);
    EXPECT_NEAR(out.tone(1, from, to, 660.0), 0.5, 0.01);
    EXPECT_LT(out.tone(0, from, to, 440.0), 0.01) << "the stopped drone stays stopped";
}

TEST(SiSdlDevice, WithoutADeviceInitialisationFails) {
    struct Case {
        const char* driver;
        const char* output;  // null: the fixture's own
        const char* line;
    };
    const Case cases[] = {
        {"dummy", nullptr, "1 si_sdl: no audio device (SDL audio driver 'dummy')"},
        {"disk", "/nonexistent-folder/out.raw", "1 si_sdl: cannot open the audio device (disk)"},
        {"no-such-driver", nullptr, "1 si_sdl: no audio output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        if (c.output != nullptr) {
            // The fixture sets the output file first; this run names one that cannot be made.
            ::setenv("SDL_AUDIODRIVER", c.driver, 1);
            ::setenv("SDL_DISKAUDIOFILE", c.output, 1);
            clear_log();
            // The fixture would set its own output file, so this case reaches the library directly
            // and calls SoundInit with the unwritable path.
            SoundImp* imp = si_sdl_library();
            ASSERT_NE(imp, nullptr);
            CoreContext context{};
            context.core = test_core();
            EXPECT_FALSE(imp->ops->SoundInit(imp, &context, nullptr));
            EXPECT_TRUE(any_line_has(logged_lines(), c.line)) << ::testing::PrintToString(logged_lines());
            continue;
        }
        // The remaining drivers go through the fixture, which reports whether initialisation
        // succeeded.
        SoundDevice device(c.driver);
        EXPECT_FALSE(device.started());
        EXPECT_TRUE(any_line_has(device.log_lines(), c.line)) << ::testing::PrintToString(device.log_lines());
        // Without a device nothing loads or plays, and nothing breaks.
        device.write("tone.wav", tone_wav(44100, 1, 16, 440.0, 0.5, 0.1));
        // Starts true so the check sees the load clear it, not an untouched default.
        bool loaded = true;
        Sound* sound = device.load("tone.wav", &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(device.ops().SoundPlay(device.imp(), sound, 0, 0, 0), 0);
    }
}

TEST(SiSdlDevice, BadFilesAreRefusedWithAReason) {
    std::vector<unsigned char> wav = tone_wav(44100, 1, 16, 440.0, 0.5, 0.2);
    std::vector<unsigned char> lying = wav;
    // Bytes 40 to 42 are the data size in the 44-byte header; byte 43 stays 0 for this short file,
    // so the header now claims 0x0FFFFF, about a million bytes, from a file of under 18,000.
    lying[40] = 0xFF;  // the data chunk's size, far beyond the file
    lying[41] = 0xFF;
    lying[42] = 0x0F;
    const std::vector<unsigned char> ogg = read_data("tone_440.ogg");
    const std::vector<unsigned char> mp3 = read_data("tone_440.mp3");
    std::vector<unsigned char> garbage(4000);
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    for (unsigned char& byte : garbage) byte = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    auto head = [](const std::vector<unsigned char>& bytes, size_t size) {
        return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    struct Case {
        const char* file;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.wav", {}, "the file is empty"},
        {"header_only.wav", head(wav, 44), "its header promises"},
        {"cut.wav", head(wav, wav.size() / 2), "its header promises"},
        {"lying.wav", lying, "its header promises"},
        {"garbage.wav", garbage, "not a sound file"},
        {"cut_header.ogg", head(ogg, 100), "not loaded"},
        {"cut.ogg", head(ogg, ogg.size() / 2), "not loaded"},
        {"cut_header.mp3", head(mp3, 100), "not loaded"},
        {"cut.mp3", head(mp3, mp3.size() / 2), "not loaded"},
    };
    SoundDevice device;
    ASSERT_TRUE(device.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        clear_log();
        device.write(c.file, c.bytes);
        bool loaded = true;
        Sound* sound = device.load(c.file, &loaded);
        EXPECT_FALSE(loaded);
        // A refused load leaves the Sound empty, with no memory counted and no imp_data, and
        // playing it gives handle 0.
        EXPECT_EQ(sound->memory_bytes, 0);
        EXPECT_EQ(sound->imp_data, nullptr);
        const std::string prefix = std::string("1 si_sdl: sound '") + c.file + "' not loaded: ";
        EXPECT_TRUE(any_line_has(logged_lines(), prefix)) << ::testing::PrintToString(logged_lines());
        EXPECT_TRUE(any_line_has(logged_lines(), c.reason)) << ::testing::PrintToString(logged_lines());
        EXPECT_EQ(device.ops().SoundPlay(device.imp(), sound, 0, 0, 0), 0);
    }
    bool loaded = true;
    // Never written to the device, so the load fails before any decoding.
    device.load("missing.wav", &loaded);
    EXPECT_FALSE(loaded) << "a missing file is no sound";
}

// The 22,050 Hz source is kept at the output rate as stereo floats, so its memory is
// frames_of(0.5) × 2 channels × 4 bytes, with up to 4096 bytes more allowed.
TEST(SiSdlDevice, ASoundHoldsItsDecodedSamplesUntilUnloaded) {
    SoundDevice device;
    ASSERT_TRUE(device.started());
    device.write("tone.wav", tone_wav(22050, 1, 16, 440.0, 0.5, 0.5));
    Sound* sound = device.load("tone.wav");
    // Half a second at the output's rate, two channels of floats.
    const int32_t samples_bytes = static_cast<int32_t>(frames_of(0.5)) * 2 * 4;
    EXPECT_GE(sound->memory_bytes, samples_bytes);
    EXPECT_LT(sound->memory_bytes, samples_bytes + 4096);
    EXPECT_NE(sound->imp_data, nullptr);
    const int32_t handle = device.ops().SoundPlay(device.imp(), sound, -1, 0, 0);
    // Unloaded while its voice is still playing; the checks below show the voice stopped and the
    // Sound reset to empty.
    device.ops().SoundUnload(device.imp(), sound);
    EXPECT_EQ(sound->memory_bytes, 0);
    EXPECT_EQ(sound->imp_data, nullptr);
    EXPECT_FALSE(device.ops().Op15(device.imp(), handle)) << "unloading stops the sound";
    EXPECT_EQ(device.ops().SoundPlay(device.imp(), sound, 0, 0, 0), 0);
}


// One thread keeps starting voices while two threads reload the same Sound 150 times each;
// afterwards the Sound must still hold samples and the device must still produce output.
TEST(SiSdlDevice, TwoLoadsOfOneSoundNeverFreeSamplesAVoicePlays) {
    SoundDevice device;
    ASSERT_TRUE(device.started());
    device.write("tick.wav", tone_wav(kRate, 1, 16, 440.0, 0.5, 0.05));
    Sound* sound = device.load("tick.wav");
    std::atomic<bool> stop{false};
    std::atomic<int> plays{0};
    std::thread player([&] {
        while (!stop.load())
            plays += device.ops().SoundPlay(device.imp(), sound, -1, 0, 0) != 0;
    });
    std::vector<std::thread> loaders;
    for (int i = 0; i < 2; ++i)
        loaders.emplace_back([&] {
            for (int round = 0; round < 150; ++round)
                device.ops().SoundLoad(device.imp(), sound, "tick.wav");
        });
    for (std::thread& loader : loaders) loader.join();
    stop = true;
    player.join();
    EXPECT_GT(plays.load(), 0);
    EXPECT_NE(sound->imp_data, nullptr);
    // Output captured after all threads have stopped must not be empty, so the device keeps
    // running after the reloads.
    EXPECT_FALSE(device.finish_after(0.05).samples.empty());
}

}  // namespace
}  // namespace si_sdl::test
