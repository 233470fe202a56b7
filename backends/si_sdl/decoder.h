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

// The most bytes a sound decoded from a file of `file_size` bytes may take, as its
// samples or as the mixer's stereo floats: max(64 MiB, 1024 x the file size).
uint64_t decoded_size_limit(size_t file_size);

// Decodes a whole file held in memory. Refused: files libsndfile cannot read, a
// RIFF header that promises more data than the file holds, fewer frames than the
// file declares (a cut file), no frames at all, sounds over ten minutes, and sounds
// whose decoded size breaks the rule above (checked on the frames the header claims
// before decoding, and on the frames as they are decoded).
Decoded decode_sound(const void* bytes, size_t size, int32_t mixer_rate);

}  // namespace si_sdl
