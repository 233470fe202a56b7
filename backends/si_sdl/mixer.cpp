// Channels, handles with generations, ramps and the sum of the voices.
#include "mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace si_sdl {

namespace {

// A handle is the channel's number plus one in the low 6 bits and the channel's
// generation above; a channel's generation grows at every start, so the handle of
// an earlier sound on the same channel no longer matches.
constexpr int kIndexBits = 6;
// Generations take 24 bits, so a handle is at most 0xFFFFFF << 6 | 63 = 0x3FFFFFFF and stays a
// positive int32_t.
constexpr uint32_t kGenerationMask = 0xFFFFFF;

// A music that makes way for another without being stopped first fades this fast.
constexpr float kMusicHandOverSeconds = 0.05f;

// A sound's own rate as the handle rates go (10% to 400%); one that is not a
// positive number plays at its normal rate.
float sound_rate_of(float rate) {
    // The negated test also catches NaN, which a plain `rate <= 0` would let through to the clamp.
    if (!(rate > 0.0f)) return 1.0f;
    return std::clamp(rate, 0.1f, 4.0f);
}

}  // namespace

// Jumps straight to the value and cancels any slide still under way.
void Ramp::set(float value) {
    value_ = target_ = value;
    delta_ = 0.0f;
    remaining_ = 0;
}

// A zero or negative length jumps at once; otherwise the value moves by an equal step each frame,
// e.g. 1.0 to 0.0 over 4 frames gives steps of -0.25.
void Ramp::slide(float target, int64_t frames) {
    if (frames <= 0) {
        set(target);
        return;
    }
    target_ = target;
    remaining_ = frames;
    delta_ = (target - value_) / static_cast<float>(frames);
}

// Returns the value before advancing, so the first frame of a slide still plays at the starting
// value.
float Ramp::step() {
    const float now = value_;
    if (remaining_ > 0) {
        value_ += delta_;
        // The last step lands exactly on the target, so float rounding in the repeated additions
        // leaves no drift.
        if (--remaining_ == 0) value_ = target_;
    }
    return now;
}

// Keeps the generation so the channel's next start counts on from it and every handle given out
// earlier stays unmatched.
void Mixer::end(Voice& voice) {
    const uint32_t generation = voice.generation;
    voice = Voice{};
    voice.generation = generation;
}

Mixer::Mixer(int32_t frames_per_second) : rate_(frames_per_second > 0 ? frames_per_second : 44100) {}

int64_t Mixer::frames_of(float seconds) const {
    // Zero, negative and NaN seconds all give 0 frames; 0.05 s at 44100 gives 2205.
    if (!(seconds > 0.0f)) return 0;
    return static_cast<int64_t>(std::llround(static_cast<double>(seconds) * rate_));
}

Mixer::Voice* Mixer::voice_of(int32_t handle) {
    // Handle 0, which play returns on failure, and handles whose low bits are 0 match no channel.
    // Handle 323 is 5 << 6 | 3: channel 2, generation 5.
    const int index = (handle & ((1 << kIndexBits) - 1)) - 1;
    if (handle <= 0 || index < 0 || index >= kChannels) return nullptr;
    Voice& voice = channels_[index];
    const uint32_t generation = static_cast<uint32_t>(handle) >> kIndexBits;
    return voice.active && voice.generation == generation ? &voice : nullptr;
}

const Mixer::Voice* Mixer::voice_of(int32_t handle) const {
    // The non-const lookup changes nothing, so the cast only reuses it.
    return const_cast<Mixer*>(this)->voice_of(handle);
}

int32_t Mixer::play(const SoundData* data, const void* owner, const PlayOptions& options) {
    if (data == nullptr || data->frames() == 0) return 0;
    int index = -1;
    // Takes the first free channel; when all are busy, the one started longest ago is taken over.
    for (int i = 0; i < kChannels && index < 0; ++i)
        if (!channels_[i].active) index = i;
    if (index < 0) {
        index = 0;
        for (int i = 1; i < kChannels; ++i)
            if (channels_[i].started < channels_[index].started) index = i;
    }
    Voice& voice = channels_[index];
    // The generation wraps within its 24 bits and skips 0.
    const uint32_t generation = (voice.generation + 1) & kGenerationMask;
    voice = Voice{};
    voice.generation = generation == 0 ? 1 : generation;
    voice.data = data;
    voice.owner = owner;
    voice.active = true;
    voice.started = ++starts_;
    voice.loops = options.loops;
    voice.pan = std::clamp(options.pan, -1.0f, 1.0f);
    // Only the lower bound applies here, so a sound may be made louder than 1, unlike the handle
    // volume.
    voice.sound_volume = std::max(options.sound_volume, 0.0f);
    voice.sound_rate = sound_rate_of(options.sound_rate);
    voice.volume.set(std::clamp(options.volume, 0.0f, 1.0f));
    return static_cast<int32_t>(voice.generation << kIndexBits) | (index + 1);
}

void Mixer::stop(int32_t handle) {
    if (Voice* voice = voice_of(handle)) end(*voice);
}

void Mixer::set_volume(int32_t handle, float volume) {
    if (Voice* voice = voice_of(handle)) {
        voice->volume.set(std::clamp(volume, 0.0f, 1.0f));
        // An explicit volume cancels a fade that was set to stop the sound at silence.
        voice->stop_at_silence = false;
    }
}

void Mixer::set_pan(int32_t handle, float pan) {
    if (Voice* voice = voice_of(handle)) voice->pan = std::clamp(pan, -1.0f, 1.0f);
}

void Mixer::set_rate(int32_t handle, float rate) {
    if (Voice* voice = voice_of(handle)) voice->rate = std::clamp(rate, 0.1f, 4.0f);
}

void Mixer::set_paused(int32_t handle, bool paused) {
    if (Voice* voice = voice_of(handle)) voice->paused = paused;
}

void Mixer::set_loops(int32_t handle, int32_t loops) {
    if (Voice* voice = voice_of(handle)) voice->loops = loops;
}

bool Mixer::playing(int32_t handle) const {
    return voice_of(handle) != nullptr;
}

int32_t Mixer::position_ms(int32_t handle) const {
    const Voice* voice = voice_of(handle);
    if (voice == nullptr) return -1;
    // Samples are already at the mixer's rate, so frames over rate_ are seconds; position is a
    // double because rates move it by fractions of a frame.
    return static_cast<int32_t>(voice->position * 1000.0 / rate_);
}

void Mixer::fade(int32_t handle, float volume, float seconds) {
    Voice* voice = voice_of(handle);
    if (voice == nullptr) return;
    // A negative target means fade to silence and then stop; with no fade time the sound stops at
    // once.
    voice->stop_at_silence = volume < 0.0f;
    voice->volume.slide(std::clamp(volume, 0.0f, 1.0f), frames_of(seconds));
    if (voice->stop_at_silence && !voice->volume.moving()) stop(handle);
}

void Mixer::fade_out_all(float seconds) {
    for (Voice& voice : channels_) {
        if (!voice.active) continue;
        voice.stop_at_silence = true;
        voice.volume.slide(0.0f, frames_of(seconds));
        if (!voice.volume.moving()) end(voice);
    }
}

void Mixer::fade_out_music(int64_t frames) {
    // Uses a free fading slot if there is one, else overwrites the quietest sound still fading
    // out.
    Voice* slot = &music_out_[0];
    for (Voice& fading : music_out_) {
        if (!fading.active) {
            slot = &fading;
            break;
        }
        if (fading.volume.value() < slot->volume.value()) slot = &fading;
    }
    *slot = music_;
    slot->stop_at_silence = true;
    slot->volume.slide(0.0f, frames);
    music_ = Voice{};
}

void Mixer::music_play(const SoundData* data, const void* owner, float volume, float fade_seconds,
                       float sound_rate) {
    // The outgoing music fades over about 0.05 s even when no new music follows, because data is
    // checked only afterwards.
    if (music_.active) fade_out_music(frames_of(kMusicHandOverSeconds));
    if (data == nullptr || data->frames() == 0) return;
    music_ = Voice{};
    music_.data = data;
    music_.owner = owner;
    music_.active = true;
    // -1 plays without end: mix_voice counts down only positive loops and ends the sound only at
    // 0.
    music_.loops = -1;
    music_.sound_rate = sound_rate_of(sound_rate);
    music_.volume.set(0.0f);
    music_.volume.slide(std::clamp(volume, 0.0f, 1.0f), frames_of(fade_seconds));
}

void Mixer::music_stop(float fade_seconds) {
    if (!music_.active) return;
    // A zero or invalid fade time cuts the music at once instead of fading it.
    if (frames_of(fade_seconds) > 0)
        fade_out_music(frames_of(fade_seconds));
    else
        music_ = Voice{};
}

void Mixer::music_slide(float volume, float seconds) {
    if (music_.active) music_.volume.slide(std::clamp(volume, 0.0f, 1.0f), frames_of(seconds));
}

const void* Mixer::music_current() const {
    return music_.active ? music_.owner : nullptr;
}

void Mixer::forget(const void* owner) {
    for (Voice& voice : channels_)
        if (voice.active && voice.owner == owner) end(voice);
    if (music_.active && music_.owner == owner) music_ = Voice{};
    for (Voice& fading : music_out_)
        if (fading.active && fading.owner == owner) fading = Voice{};
}

void Mixer::stop_all() {
    for (Voice& voice : channels_) end(voice);
    music_ = Voice{};
    for (Voice& fading : music_out_) fading = Voice{};
}

// Adds the voice into `out` and returns false once it should end: when it has faded to silence
// with stop_at_silence set, or when it has run past its end with no loops left.
bool Mixer::mix_voice(Voice& voice, float* out, int32_t frames, float gain) {
    if (voice.paused) return true;
    const float* samples = voice.data->samples.data();
    const int64_t length = voice.data->frames();
    const double step = static_cast<double>(voice.rate) * voice.sound_rate;
    // Centre pan gives both sides 1; pan -0.5 gives left 1 and right 0.5, so the far side only
    // loses level.
    const float left_pan = std::min(1.0f, 1.0f - voice.pan);
    const float right_pan = std::min(1.0f, 1.0f + voice.pan);
    for (int32_t i = 0; i < frames; ++i) {
        const float volume = voice.volume.step() * voice.sound_volume * gain;
        const int64_t at = static_cast<int64_t>(voice.position);
        const float part = static_cast<float>(voice.position - static_cast<double>(at));
        // Interpolates linearly between neighbouring frames; on the last frame it reuses that
        // frame instead of reading past the end.
        const int64_t next = at + 1 < length ? at + 1 : at;
        const float left = samples[2 * at] + (samples[2 * next] - samples[2 * at]) * part;
        const float right = samples[2 * at + 1] + (samples[2 * next + 1] - samples[2 * at + 1]) * part;
        out[2 * i] += left * volume * left_pan;
        out[2 * i + 1] += right * volume * right_pan;

        // Checked after the frame is written, so the frame where the ramp reaches zero still
        // plays.
        if (voice.stop_at_silence && !voice.volume.moving()) return false;
        voice.position += step;
        if (voice.position >= static_cast<double>(length)) {
            if (voice.loops == 0) return false;
            if (voice.loops > 0) --voice.loops;
            // Wraps the overshoot; with length 1000 and position 1000.5 playback resumes at 0.5.
            voice.position = std::fmod(voice.position, static_cast<double>(length));
        }
    }
    return true;
}

void Mixer::mix(float* out, int32_t frames) {
    // The buffer is cleared first because voices add into it; with everything paused it stays
    // silent and no position moves.
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    if (all_paused_) return;
    for (Voice& voice : channels_) {
        // The effects volume scales only the channels; music and fading music play at gain 1.
        if (voice.active && !mix_voice(voice, out, frames, effects_volume_))
            end(voice);
    }
    if (music_.active && !mix_voice(music_, out, frames, 1.0f)) music_ = Voice{};
    for (Voice& fading : music_out_)
        if (fading.active && !mix_voice(fading, out, frames, 1.0f)) fading = Voice{};
}

}  // namespace si_sdl
