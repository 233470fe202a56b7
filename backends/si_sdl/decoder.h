// Turning the bytes of a sound file (WAV, Ogg Vorbis, MP3) into the mixer's stereo
// floats at its rate. libsndfile decodes, SDL's audio stream converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mixer.h"

namespace si_sdl {

struct Decoded {
    std::unique_ptr<SoundData> data;  // null on failure
    std::string error;                // why, on failure
};

// Decodes a whole file held in memory. Refused: files libsndfile cannot read, a
// RIFF header that promises more data than the file holds, fewer frames than the
// file declares (a cut file), no frames at all, and sounds over ten minutes.
Decoded decode_sound(const void* bytes, size_t size, int32_t mixer_rate);

}  // namespace si_sdl
