// Feeds arbitrary bytes to the SDL sound back end's loading from memory: a sound
// file is decoded and converted, or refused with a reason. An accepted sound must
// hold whole stereo frames of numbers within -1..1 and play through the mixer.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "decoder.h"
#include "mixer.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const si_sdl::Decoded decoded = si_sdl::decode_sound(data, size, 44100);
    if (decoded.data == nullptr) {
        check(!decoded.error.empty());
        return 0;
    }
    const si_sdl::SoundData& sound = *decoded.data;
    check(sound.samples.size() % 2 == 0 && sound.frames() > 0);
    // The decoded-size rule: never more than max(64 MiB, 1024 x the input).
    check(sound.samples.size() * sizeof(float) <= si_sdl::decoded_size_limit(size));
    for (float sample : sound.samples) check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f);

    si_sdl::Mixer mixer(44100);
    si_sdl::PlayOptions options;
    options.loops = 1;
    const int32_t handle = mixer.play(&sound, &sound, options);
    check(handle != 0);
    float out[2 * 256];
    for (int i = 0; i < 4; ++i) mixer.mix(out, 256);
    for (float sample : out) check(std::isfinite(sample));
    return 0;
}
