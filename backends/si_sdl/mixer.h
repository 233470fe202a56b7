// The mixer of si_sdl: 32 effect channels and a music channel summed into
// interleaved stereo floats. It knows nothing of SDL: the device callback asks it
// for samples under the device lock, and tests ask it directly. Every time is
// counted in output frames, so fades and slides end on the sample they should.
#pragma once

#include <cstdint>
#include <vector>

namespace si_sdl {

// A decoded sound: interleaved stereo floats at the mixer's rate.
struct SoundData {
    std::vector<float> samples;
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

// A value that moves linearly to a target over a number of frames.
class Ramp {
public:
    void set(float value);
    void slide(float target, int64_t frames);
    float value() const { return value_; }
    float target() const { return target_; }
    bool moving() const { return remaining_ > 0; }
    // The value for this frame; then one frame on.
    float step();

private:
    float value_ = 0.0f;
    float target_ = 0.0f;
    float delta_ = 0.0f;
    int64_t remaining_ = 0;
};

// How a sound effect starts.
struct PlayOptions {
    int32_t loops = 0;         // 0 once, n more times, negative until stopped
    float pan = 0.0f;          // -1 left to 1 right
    float volume = 1.0f;       // 0 to 1
    float sound_volume = 1.0f; // the sound's own volume
    float sound_rate = 1.0f;   // the sound's own playback rate
};

class Mixer {
public:
    static constexpr int kChannels = 32;

    explicit Mixer(int32_t frames_per_second);

    int32_t rate() const { return rate_; }

    // Starts a sound effect; the handle, never 0. `owner` identifies the sound for
    // forget().
    int32_t play(const SoundData* data, const void* owner, const PlayOptions& options);
    void stop(int32_t handle);
    void set_volume(int32_t handle, float volume);
    void set_pan(int32_t handle, float pan);
    void set_rate(int32_t handle, float rate);
    void set_paused(int32_t handle, bool paused);
    void set_loops(int32_t handle, int32_t loops);
    bool playing(int32_t handle) const;
    // Milliseconds into the pass playing now; -1 for a stale handle.
    int32_t position_ms(int32_t handle) const;
    // Slides the volume to `volume` over the time; negative fades out and stops.
    void fade(int32_t handle, float volume, float seconds);
    // Fades out and stops every sound effect.
    void fade_out_all(float seconds);
    // The master volume of sound effects, 0 to 1.
    void set_effects_volume(float volume) { effects_volume_ = volume; }
    float effects_volume() const { return effects_volume_; }
    // Paused output is silent and nothing moves on, fades included.
    void set_all_paused(bool paused) { all_paused_ = paused; }

    // Music: one channel that repeats its sound; a stopped music fades out on a
    // channel of its own, and a few such fades may run at once (music switched again
    // while the last one still fades).
    void music_play(const SoundData* data, const void* owner, float volume, float fade_seconds,
                    float sound_rate);
    void music_stop(float fade_seconds);
    void music_slide(float volume, float seconds);
    const void* music_current() const;

    // Stops at once everything that plays the sound's data (before it is freed).
    void forget(const void* owner);
    // Stops everything.
    void stop_all();

    // Writes `frames` interleaved stereo frames over `out`.
    void mix(float* out, int32_t frames);

private:
    struct Voice {
        const SoundData* data = nullptr;
        const void* owner = nullptr;
        bool active = false;
        bool paused = false;
        bool stop_at_silence = false;
        uint32_t generation = 0;
        uint64_t started = 0;  // start order: the oldest gives its channel up
        double position = 0.0; // in frames of the data
        float rate = 1.0f;     // the handle's rate
        float sound_rate = 1.0f;
        float sound_volume = 1.0f;
        float pan = 0.0f;
        int32_t loops = 0;
        Ramp volume;
    };

    // Frees the channel; its generation stays, so its handles stay stale.
    static void end(Voice& voice);
    Voice* voice_of(int32_t handle);
    const Voice* voice_of(int32_t handle) const;
    int64_t frames_of(float seconds) const;
    // Adds one voice into `out`; false once it has ended.
    bool mix_voice(Voice& voice, float* out, int32_t frames, float gain);

    int32_t rate_;
    Voice channels_[kChannels];
    static constexpr int kMusicFades = 4;
    // Moves the music to a fade-out channel, to fade to silence over `frames`: a free
    // one, else the one nearest silence.
    void fade_out_music(int64_t frames);

    Voice music_;
    Voice music_out_[kMusicFades];
    uint64_t starts_ = 0;
    float effects_volume_ = 1.0f;
    bool all_paused_ = false;
};

}  // namespace si_sdl
