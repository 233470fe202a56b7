// Decoding from memory with libsndfile (WAV PCM, Ogg Vorbis and MP3 among its
// formats) and conversion to stereo at the mixer's rate with SDL_AudioStream.
#include "decoder.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace si_sdl {

namespace {

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kMaxSeconds = 600;
constexpr size_t kMaxSourceSamples = size_t{64} << 20;  // 256 MB of floats
constexpr sf_count_t kChunkFrames = 4096;
constexpr size_t kTailFrames = 4096;
constexpr uint64_t kDecodedFloor = uint64_t{64} << 20;
constexpr uint64_t kDecodedPerFileByte = 1024;

// The bytes one source frame takes once decoded: its floats, or the stereo floats
// it becomes at the mixer's rate, whichever is more.
double decoded_frame_bytes(int channels, int from_rate, int to_rate) {
    return std::max(4.0 * channels, 8.0 * to_rate / from_rate);
}

std::string decoded_size_refusal(const char* claim, uint64_t frames, double frame_bytes, size_t size,
                                 uint64_t limit) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "it %s %llu frames (%.0f bytes decoded) from a file of %zu bytes; a decoded sound may "
                  "take at most max(64 MiB, 1024 x its file size), %llu bytes",
                  claim, static_cast<unsigned long long>(frames), static_cast<double>(frames) * frame_bytes,
                  size, static_cast<unsigned long long>(limit));
    return text;
}

struct Memory {
    const unsigned char* bytes;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t memory_length(void* user) {
    return static_cast<Memory*>(user)->size;
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    Memory& memory = *static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? memory.size : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > memory.size) return -1;
    memory.at = target;
    return memory.at;
}

sf_count_t memory_read(void* destination, sf_count_t count, void* user) {
    Memory& memory = *static_cast<Memory*>(user);
    const sf_count_t length = std::max<sf_count_t>(0, std::min(count, memory.size - memory.at));
    if (length > 0) std::memcpy(destination, memory.bytes + memory.at, static_cast<size_t>(length));
    memory.at += length;
    return length;
}

sf_count_t memory_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memory_tell(void* user) {
    return static_cast<Memory*>(user)->at;
}

uint32_t little_endian32(const unsigned char* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// A RIFF WAVE file whose "data" chunk claims more bytes than follow it: the empty
// string when the file is not such a file.
std::string riff_size_lie(const unsigned char* bytes, size_t size) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return {};
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t length = little_endian32(bytes + at + 4);
        const size_t left = size - at - 8;
        if (std::memcmp(bytes + at, "data", 4) == 0) {
            if (length <= left) return {};
            char text[160];
            std::snprintf(text, sizeof text,
                          "its header promises %u bytes of samples but the file holds %zu",
                          length, left);
            return text;
        }
        if (length >= left) break;
        at += 8 + length + (length & 1);
    }
    return {};
}

Decoded failure(std::string why) {
    Decoded result;
    result.error = std::move(why);
    return result;
}

// Stereo floats at `to_rate` from interleaved floats of `channels` at `from_rate`.
// The resampler keeps the last few hundred frames back even when flushed, so the
// source is followed by silence and the result cut to the length it should have.
bool convert(std::vector<float>& source, int channels, int from_rate, int to_rate,
             std::vector<float>& out, std::string& error) {
    const size_t frames = source.size() / static_cast<size_t>(channels);
    const size_t wanted_frames = static_cast<size_t>(
        (static_cast<uint64_t>(frames) * static_cast<uint64_t>(to_rate) + static_cast<uint64_t>(from_rate) / 2) /
        static_cast<uint64_t>(from_rate));
    source.resize(source.size() + kTailFrames * static_cast<size_t>(channels), 0.0f);
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), from_rate, AUDIO_F32SYS, 2, to_rate);
    if (stream == nullptr) {
        error = std::string("cannot convert its samples: ") + SDL_GetError();
        return false;
    }
    bool ok = SDL_AudioStreamPut(stream, source.data(), static_cast<int>(source.size() * sizeof(float))) == 0 &&
              SDL_AudioStreamFlush(stream) == 0;
    if (ok) {
        const int available = SDL_AudioStreamAvailable(stream);
        out.resize(static_cast<size_t>(available) / sizeof(float) / 2 * 2);
        const int wanted = static_cast<int>(out.size() * sizeof(float));
        ok = SDL_AudioStreamGet(stream, out.data(), wanted) == wanted;
        if (out.size() > wanted_frames * 2) out.resize(wanted_frames * 2);
        out.shrink_to_fit();
    }
    if (!ok) error = std::string("cannot convert its samples: ") + SDL_GetError();
    SDL_FreeAudioStream(stream);
    return ok;
}

}  // namespace

uint64_t decoded_size_limit(size_t file_size) {
    const uint64_t size = file_size;
    const uint64_t scaled = size > UINT64_MAX / kDecodedPerFileByte ? UINT64_MAX : size * kDecodedPerFileByte;
    return std::max(scaled, kDecodedFloor);
}

Decoded decode_sound(const void* bytes, size_t size, int32_t mixer_rate) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (size == 0 || data == nullptr) return failure("the file is empty");
    if (std::string lie = riff_size_lie(data, size); !lie.empty()) return failure(lie);

    Memory memory{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr) return failure(std::string("not a sound file it can read (") + sf_strerror(nullptr) + ")");

    std::string error;
    std::vector<float> source;
    if (info.channels < 1 || info.channels > kMaxChannels) {
        error = "it has " + std::to_string(info.channels) + " channels (1 to 8 can be played)";
    } else if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        error = "its sample rate " + std::to_string(info.samplerate) + " Hz is out of range";
    } else {
        const size_t channels = static_cast<size_t>(info.channels);
        // What the file's size allows: checked against the frames its header claims
        // before anything is decoded, and against the frames decoded as they come.
        const uint64_t limit = decoded_size_limit(size);
        const double frame_bytes = decoded_frame_bytes(info.channels, info.samplerate, mixer_rate);
        const auto allowed_frames = static_cast<sf_count_t>(static_cast<double>(limit) / frame_bytes);
        const sf_count_t longest = std::min<sf_count_t>(
            {kMaxSeconds * info.samplerate, static_cast<sf_count_t>(kMaxSourceSamples / channels),
             allowed_frames});
        sf_count_t frames = 0;
        if (info.frames > allowed_frames && info.frames != SF_COUNT_MAX) {
            error = decoded_size_refusal("claims", static_cast<uint64_t>(info.frames), frame_bytes, size, limit);
        }
        for (; error.empty();) {
            // Grown by hand: a doubling past the longest allowed would allocate past it.
            const size_t wanted = static_cast<size_t>(frames + kChunkFrames) * channels;
            if (wanted > source.capacity())
                source.reserve(std::min(std::max(wanted, source.capacity() * 2),
                                        static_cast<size_t>(longest + kChunkFrames) * channels));
            source.resize(wanted);
            const sf_count_t read = sf_readf_float(file, source.data() + frames * channels, kChunkFrames);
            if (read <= 0) break;
            frames += read;
            if (frames > allowed_frames) {
                error = decoded_size_refusal("decodes to more than", static_cast<uint64_t>(frames), frame_bytes,
                                             size, limit);
                break;
            }
            if (frames > longest) {
                error = "it is longer than ten minutes or 256 MB of samples";
                break;
            }
        }
        source.resize(static_cast<size_t>(frames) * channels);
        if (error.empty() && sf_error(file) != SF_ERR_NO_ERROR) {
            error = std::string("it does not decode (") + sf_strerror(file) + ")";
        } else if (error.empty() && frames == 0) {
            error = "it holds no samples";
        } else if (error.empty() && info.frames > frames && info.frames != SF_COUNT_MAX) {
            error = "it is cut short: " + std::to_string(frames) + " of " +
                    std::to_string(info.frames) + " frames";
        }
    }
    const int channels = info.channels;
    const int rate = info.samplerate;
    sf_close(file);
    if (!error.empty()) return failure(error);

    // Decoders may give values a little outside -1..1, and a broken file even values
    // that are not numbers; the mixer expects numbers inside -1..1.
    for (float& sample : source) sample = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    auto sound = std::make_unique<SoundData>();
    if (!convert(source, channels, rate, mixer_rate, sound->samples, error)) return failure(error);
    // Resampling may ring a little past the limits at sharp edges.
    for (float& sample : sound->samples) sample = std::clamp(sample, -1.0f, 1.0f);
    if (sound->frames() == 0) return failure("it holds no samples");
    Decoded result;
    result.data = std::move(sound);
    return result;
}

}  // namespace si_sdl
