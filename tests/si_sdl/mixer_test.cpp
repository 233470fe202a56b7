// The mixer alone, sample by sample: loops, rate, pause, channel stealing, music
// fades and hand-over, forgetting a sound, fading out every effect.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mixer.h"

namespace si_sdl {
namespace {

// One frame a millisecond makes position_ms equal to the frames played, so every frame count in
// the cases below is also a duration in milliseconds.
constexpr int32_t kRate = 1000;  // one frame a millisecond keeps the numbers plain

// `frames` frames of a constant value on both channels.
SoundData constant(int64_t frames, float value) {
    SoundData data;
    // Samples are interleaved stereo, two floats a frame, so 100 frames give 200 samples, all
    // equal to value.
    data.samples.assign(static_cast<size_t>(frames) * 2, value);
    return data;
}

// The left channel of the next `frames` frames.
std::vector<float> render(Mixer& mixer, int32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer.mix(out.data(), frames);
    std::vector<float> left;
    // mix fills left and right alternately, so the left channel is every even index of the buffer.
    for (int32_t i = 0; i < frames; ++i) left.push_back(out[static_cast<size_t>(2 * i)]);
    return left;
}

PlayOptions looping(int32_t loops) {
    PlayOptions options;
    options.loops = loops;
    return options;
}

int count_sounding(const std::vector<float>& samples) {
    int count = 0;
    // Only exact zeros count as silent, so this counts the frames in which a voice was heard at
    // any level.
    for (float s : samples) count += s != 0.0f;
    return count;
}

TEST(Mixer, LoopsAndRateSetHowLongASoundLasts) {
    struct Case {
        int32_t loops;
        int32_t rate_percent;
        int sounding;  // frames out of 1000
    };
    // With a 100-frame sound: two loops play it three times, giving 300 frames; 200 % rate uses
    // two source frames an output frame, giving 50; one loop at 50 % gives 2 × 200 = 400; -1 loops
    // without end and fills all 1000.
    for (const Case c : {Case{0, 100, 100}, Case{2, 100, 300}, Case{0, 200, 50}, Case{1, 50, 400},
                         Case{-1, 100, 1000}}) {
        SCOPED_TRACE(::testing::Message() << c.loops << " loops at " << c.rate_percent << "%");
        Mixer mixer(kRate);
        const SoundData data = constant(100, 0.5f);
        const int32_t handle = mixer.play(&data, &data, looping(c.loops));
        mixer.set_rate(handle, c.rate_percent / 100.0f);
        EXPECT_EQ(count_sounding(render(mixer, 1000)), c.sounding);
        // After 1000 frames only the endless voice is still playing; every finite case has already
        // ended.
        EXPECT_EQ(mixer.playing(handle), c.loops < 0);
    }
}

TEST(Mixer, APausedSoundHoldsItsPlace) {
    Mixer mixer(kRate);
    const SoundData data = constant(100, 0.5f);
    const int32_t handle = mixer.play(&data, &data, {});
    render(mixer, 30);
    mixer.set_paused(handle, true);
    EXPECT_EQ(count_sounding(render(mixer, 500)), 0);
    // Thirty frames were mixed before the pause and none during it, so the position stays at 30
    // ms.
    EXPECT_EQ(mixer.position_ms(handle), 30);
    mixer.set_paused(handle, false);
    // The remaining 70 of the 100 frames sound once the pause is lifted, and then the voice ends.
    EXPECT_EQ(count_sounding(render(mixer, 500)), 70);
    EXPECT_EQ(mixer.position_ms(handle), -1) << "ended: the handle is stale";
}

TEST(Mixer, WithEveryChannelBusyTheOldestSoundGivesItsChannelUp) {
    Mixer mixer(kRate);
    const SoundData data = constant(100, 0.01f);
    std::vector<int32_t> handles;
    // kChannels + 1 endless voices: the last play finds every channel busy and takes the channel
    // of handles[0], the oldest.
    for (int i = 0; i <= Mixer::kChannels; ++i) handles.push_back(mixer.play(&data, &data, looping(-1)));
    EXPECT_FALSE(mixer.playing(handles[0]));
    for (int i = 1; i <= Mixer::kChannels; ++i) EXPECT_TRUE(mixer.playing(handles[static_cast<size_t>(i)]));
    mixer.stop(handles[0]);  // stale: stops nothing
    // The newest voice, which now holds that channel, keeps playing, so a stale handle does not
    // reach whatever later occupies its channel.
    EXPECT_TRUE(mixer.playing(handles.back()));
}

TEST(Mixer, MusicFadesInSlidesAndFadesOutOnTime) {
    Mixer mixer(kRate);
    const SoundData data = constant(50, 1.0f);
    int owner = 0;
    // Volume 0.8 with a 0.1 s fade-in, which is 100 frames at kRate, so the level ramps linearly:
    // 0.4 at frame 50 and 0.8 at frame 100.
    mixer.music_play(&data, &owner, 0.8f, 0.1f, 1.0f);
    EXPECT_EQ(mixer.music_current(), &owner);
    std::vector<float> in = render(mixer, 200);
    EXPECT_FLOAT_EQ(in[0], 0.0f);
    EXPECT_NEAR(in[50], 0.4f, 1e-5f);
    EXPECT_NEAR(in[100], 0.8f, 1e-5f);
    // The music is only 50 frames long, so sound at frame 199 shows that it repeats.
    EXPECT_NEAR(in[199], 0.8f, 1e-5f) << "repeats";

    // A slide from 0.8 to 0.2 over 50 frames passes 0.5 halfway, at frame 25, and holds 0.2 from
    // frame 50 on.
    mixer.music_slide(0.2f, 0.05f);
    std::vector<float> slide = render(mixer, 100);
    EXPECT_NEAR(slide[25], 0.5f, 1e-5f);
    EXPECT_NEAR(slide[60], 0.2f, 1e-5f);

    // Fading from 0.2 over 100 frames gives 0.1 at frame 50 and silence from frame 100 on, so
    // exactly 100 frames sound.
    mixer.music_stop(0.1f);
    EXPECT_EQ(mixer.music_current(), nullptr) << "no music from the stop on";
    std::vector<float> out = render(mixer, 200);
    EXPECT_NEAR(out[50], 0.1f, 1e-5f);
    EXPECT_EQ(count_sounding(out), 100);
}

TEST(Mixer, NewMusicFadesInOverTheOldOneFadingOut) {
    Mixer mixer(kRate);
    const SoundData first = constant(10, 1.0f);
    const SoundData second = constant(10, 0.25f);
    int a = 0, b = 0;
    mixer.music_play(&first, &a, 1.0f, 0.0f, 1.0f);
    render(mixer, 10);
    mixer.music_stop(0.1f);
    mixer.music_play(&second, &b, 1.0f, 0.0f, 1.0f);
    std::vector<float> both = render(mixer, 200);
    // The first music fades from 1.0 over 100 frames, reaching 0.5 at frame 50. The second starts
    // at full 0.25 because its fade-in is 0, and the two add up.
    EXPECT_NEAR(both[50], 0.5f + 0.25f, 1e-5f);
    EXPECT_NEAR(both[150], 0.25f, 1e-5f);
    EXPECT_EQ(mixer.music_current(), &b);
}

TEST(Mixer, ASecondSwitchLetsTheFirstFadeRunOn) {
    Mixer mixer(kRate);
    const SoundData first = constant(10, 1.0f);
    const SoundData quiet = constant(10, 0.0f);
    int a = 0, b = 0, c = 0;
    // The core switches music as a stop with a one-second fade, then a play.
    mixer.music_play(&first, &a, 1.0f, 0.0f, 1.0f);
    render(mixer, 10);
    mixer.music_stop(1.0f);
    mixer.music_play(&quiet, &b, 1.0f, 0.0f, 1.0f);
    render(mixer, 100);
    mixer.music_stop(1.0f);
    mixer.music_play(&quiet, &c, 1.0f, 0.0f, 1.0f);
    const std::vector<float> out = render(mixer, 1000);
    // The first fade began 100 frames earlier over 1000 frames, so it stands at 0.9. The quiet
    // tracks add nothing, and at frame 400 it is 500 frames in, giving 0.5; by frame 950 it has
    // ended.
    EXPECT_NEAR(out[0], 0.9f, 1e-3f) << "the first music goes on fading, not cut";
    EXPECT_NEAR(out[400], 0.5f, 1e-3f);
    EXPECT_EQ(out[950], 0.0f);
    EXPECT_EQ(mixer.music_current(), &c);
}

TEST(Mixer, ASoundsOwnRateIsKeptToTheRateRange) {
    struct Case {
        float rate;
        int sounding;  // frames out of 1000 of a 100-frame sound played once
    };
    // A 100-frame sound lasts 25 frames at infinite rate, so the rate is capped at four source
    // frames a frame. NaN and negative rates play it at rate 1, 0.01 stretches it over all 1000
    // frames, and 2 gives 50.
    for (const Case c : {Case{std::numeric_limits<float>::infinity(), 25}, Case{std::nanf(""), 100},
                         Case{-2.0f, 100}, Case{0.01f, 1000}, Case{2.0f, 50}}) {
        SCOPED_TRACE(c.rate);
        Mixer mixer(kRate);
        const SoundData data = constant(100, 0.5f);
        PlayOptions options;
        options.sound_rate = c.rate;
        mixer.play(&data, &data, options);
        EXPECT_EQ(count_sounding(render(mixer, 1000)), c.sounding);
        // A looping voice keeps a position that is a number.
        options.loops = -1;
        const int32_t handle = mixer.play(&data, &data, options);
        render(mixer, 333);
        EXPECT_GE(mixer.position_ms(handle), 0);
        // After 333 frames the looping voice's position must lie inside the 100 ms sound whatever
        // the rate, so a bad rate cannot leave a NaN or runaway position.
        EXPECT_LT(mixer.position_ms(handle), 100);
        // The same rate goes to the music, whose output must still be a finite number.
        mixer.music_play(&data, &data, 1.0f, 0.0f, c.rate);
        const std::vector<float> music = render(mixer, 10);
        EXPECT_TRUE(std::isfinite(music[9]));
    }
}

TEST(Mixer, ForgettingASoundStopsItEverywhere) {
    Mixer mixer(kRate);
    const SoundData data = constant(100, 0.5f);
    const SoundData other = constant(100, 0.25f);
    const int32_t handle = mixer.play(&data, &data, looping(-1));
    const int32_t kept = mixer.play(&other, &other, looping(-1));
    mixer.music_play(&data, &data, 1.0f, 0.0f, 1.0f);
    mixer.forget(&data);
    EXPECT_FALSE(mixer.playing(handle));
    EXPECT_TRUE(mixer.playing(kept));
    EXPECT_EQ(mixer.music_current(), nullptr);
    // Only the kept voice at 0.25 is left. Without the forget, the forgotten voice and the music,
    // both at full volume with no fade, would each add 0.5.
    EXPECT_FLOAT_EQ(render(mixer, 1)[0], 0.25f);
}

TEST(Mixer, FadingOutEveryEffectLeavesTheMusic) {
    Mixer mixer(kRate);
    const SoundData data = constant(100, 0.5f);
    const SoundData music = constant(100, 0.25f);
    const int32_t handle = mixer.play(&data, &data, looping(-1));
    mixer.music_play(&music, &music, 1.0f, 0.0f, 1.0f);
    mixer.fade_out_all(0.1f);
    std::vector<float> out = render(mixer, 200);
    // The effect fades from 0.5 over 100 frames, reaching 0.25 at frame 50, while the music stays
    // at 0.25; after frame 100 only the music remains.
    EXPECT_NEAR(out[50], 0.25f + 0.25f, 1e-5f);
    EXPECT_NEAR(out[150], 0.25f, 1e-5f);
    EXPECT_FALSE(mixer.playing(handle));
}

TEST(Mixer, VolumesMultiply) {
    Mixer mixer(kRate);
    const SoundData data = constant(100, 0.5f);
    mixer.set_effects_volume(0.5f);
    PlayOptions options;
    options.volume = 0.5f;
    options.sound_volume = 0.8f;
    const int32_t handle = mixer.play(&data, &data, options);
    // Every factor multiplies: sample 0.5 × effects volume 0.5 × play volume 0.5 × sound volume
    // 0.8 = 0.1.
    EXPECT_NEAR(render(mixer, 1)[0], 0.5f * 0.5f * 0.5f * 0.8f, 1e-6f);
    mixer.set_volume(handle, 1.0f);
    // set_volume replaces the play volume only; the effects volume and sound volume still apply.
    EXPECT_NEAR(render(mixer, 1)[0], 0.5f * 0.5f * 0.8f, 1e-6f);
    mixer.set_all_paused(true);
    EXPECT_FLOAT_EQ(render(mixer, 1)[0], 0.0f);
    // Two frames were mixed before the pause and the paused frame does not advance the voice, so
    // the position is 2 ms.
    EXPECT_EQ(mixer.position_ms(handle), 2);
}

}  // namespace
}  // namespace si_sdl
