// Decoding from memory on its own: lengths kept exactly through resampling, samples
// that are not numbers made silent, and results kept within -1..1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "decoder.h"
#include "sound_fixture.h"

namespace si_sdl::test {
namespace {

// A mono WAV of 32-bit float samples.
std::vector<unsigned char> float_wav(int rate, const std::vector<float>& samples) {
    std::vector<unsigned char> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 4);
    text("RIFF");
    put(36 + data_bytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(3, 2);  // IEEE float
    put(1, 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * 4), 4);
    put(4, 2);
    put(32, 2);
    text("data");
    put(data_bytes, 4);
    for (float sample : samples) {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, 4);
        put(bits, 4);
    }
    return out;
}

TEST(SoundDecoder, KeepsTheLengthThroughResampling) {
    struct Case {
        int rate;
        int channels;
        int bits;
        double seconds;
    };
    for (const Case c : {Case{44100, 1, 16, 0.25}, Case{22050, 2, 8, 0.25}, Case{48000, 2, 16, 0.1},
                         Case{8000, 1, 16, 0.5}, Case{11025, 1, 8, 0.01}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.bits << " bits");
        const std::vector<unsigned char> file = tone_wav(c.rate, c.channels, c.bits, 440.0, 0.5, c.seconds);
        const Decoded decoded = decode_sound(file.data(), file.size(), 44100);
        ASSERT_NE(decoded.data, nullptr) << decoded.error;
        const long source_frames = std::lround(c.seconds * c.rate);
        EXPECT_EQ(decoded.data->frames(), std::lround(static_cast<double>(source_frames) * 44100 / c.rate));
    }
}

TEST(SoundDecoder, SamplesThatAreNotNumbersBecomeSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples(4410, nan);
    for (size_t i = 0; i < samples.size(); i += 3) samples[i] = (i % 2 != 0) ? inf : -inf;
    const std::vector<unsigned char> file = float_wav(44100, samples);
    const Decoded decoded = decode_sound(file.data(), file.size(), 44100);
    ASSERT_NE(decoded.data, nullptr) << decoded.error;
    for (float sample : decoded.data->samples) ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0f);
}

TEST(SoundDecoder, ResamplingNeverRingsPastFullScale) {
    // A full-scale square wave at a low rate rings when it is resampled.
    std::vector<float> samples(800);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 4) % 2 == 0 ? 1.0f : -1.0f;
    const std::vector<unsigned char> file = float_wav(8000, samples);
    const Decoded decoded = decode_sound(file.data(), file.size(), 44100);
    ASSERT_NE(decoded.data, nullptr) << decoded.error;
    float top = 0.0f;
    for (float sample : decoded.data->samples) top = std::max(top, std::fabs(sample));
    EXPECT_LE(top, 1.0f);
    EXPECT_GT(top, 0.9f);
}

TEST(SoundDecoder, DecodedSizeIsBoundedByTheFilesSize) {
    EXPECT_EQ(decoded_size_limit(0), uint64_t{64} << 20);
    EXPECT_EQ(decoded_size_limit(65536), uint64_t{64} << 20);
    EXPECT_EQ(decoded_size_limit(100000), uint64_t{102400000});
    // 40,000 one-byte frames at 1000 Hz: at 384 kHz each becomes 3,072 bytes of
    // stereo floats, 122,880,000 bytes in all, past max(64 MiB, 1024 x 40,044).
    const std::vector<unsigned char> file = tone_wav(1000, 1, 8, 100.0, 0.5, 40.0);
    ASSERT_EQ(file.size(), 40044u);
    const Decoded refused = decode_sound(file.data(), file.size(), 384000);
    EXPECT_EQ(refused.data, nullptr);
    EXPECT_EQ(refused.error,
              "it claims 40000 frames (122880000 bytes decoded) from a file of 40044 bytes; a decoded sound may "
              "take at most max(64 MiB, 1024 x its file size), 67108864 bytes");
    // The same kind of file at 44.1 kHz stays inside the rule (a shorter one: the
    // conversion is what costs time here).
    const std::vector<unsigned char> short_file = tone_wav(1000, 1, 8, 100.0, 0.5, 2.0);
    const Decoded kept = decode_sound(short_file.data(), short_file.size(), 44100);
    ASSERT_NE(kept.data, nullptr) << kept.error;
    EXPECT_EQ(kept.data->frames(), int64_t{2000} * 441 / 10);
}

}  // namespace
}  // namespace si_sdl::test
