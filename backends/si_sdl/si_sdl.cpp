// si_sdl: the sound back end on SDL's audio output. Sounds are read through the
// core's OpenFile, decoded whole (decoder.h) and mixed by the mixer (mixer.h) in
// SDL's audio callback. Every call that touches the mixer or the loaded sounds
// holds the device lock, which the callback holds too.
#include <SDL.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "decoder.h"
#include "mirvo/mirvo.h"
#include "mixer.h"

namespace si_sdl {

namespace {

// Both the mixer and the device run at this rate. sound_load passes it to decode_sound through
// Mixer::rate, so every decoded sound's frames already match the output.
constexpr int kRate = 44100;
// The device buffer asked for, in frames. At 44100 Hz, 1024 frames make one callback every 23 ms
// or so.
constexpr Uint16 kDeviceFrames = 1024;
// 64 << 20 is 67,108,864 bytes, the 64 MB named in read_file's warning.
constexpr int32_t kMaxFileBytes = 64 << 20;

// A device of 0 means not initialised, and every operation checks it. `mixer` and `loaded` hold
// anything only while the device is open.
struct Backend {
    SoundImp base{};  // its table is set when the library hands the object out
    MirvoInterface* core = nullptr;
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Mixer> mixer;
    std::vector<float> scratch;  // the callback's float frames
    // Owns each sound's decoded samples, keyed by the core's Sound. The Sound's imp_data points
    // into the entry, so an entry is only removed after the mixer has forgotten it.
    std::unordered_map<Sound*, std::unique_ptr<SoundData>> loaded;
};

// The one back end of the library (every operation's object is its `base`).
Backend& the_backend();
// Every SoundImp handed in maps to the single global back end; the pointer itself is not read.
Backend& backend(SoundImp*) {
    return the_backend();
}

void log(Backend& b, LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Messages longer than the 1023 characters vsnprintf can fit in `text` are cut short. The text is
// passed on as "%s", so a percent sign in it (a file name, say) is not read as a directive.
// Without a core or its Log, nothing is written.
void log(Backend& b, LogLevel level, const char* format, ...) {
    if (b.core == nullptr || b.core->Log == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    b.core->Log(level, "%s", text);
}

// Holds the device lock (and so keeps the callback out) for a scope.
class DeviceLock {
public:
    // With no device open there is nothing to lock. with_mixer and the sound operations return
    // before reaching the mixer in that case.
    explicit DeviceLock(Backend& b) : device_(b.device) {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// This is SDL's callback, and `length` is in bytes. Each S16 stereo frame takes 4 bytes, so 4096
// bytes give 1024 frames. scratch only grows here if SDL asks for more than init reserved.
void fill_device(void* user, Uint8* stream, int length) {
    Backend& b = *static_cast<Backend*>(user);
    const int32_t frames = length / static_cast<int>(2 * sizeof(int16_t));
    if (b.scratch.size() < static_cast<size_t>(frames) * 2) b.scratch.resize(static_cast<size_t>(frames) * 2);
    b.mixer->mix(b.scratch.data(), frames);
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (int32_t i = 0; i < frames * 2; ++i) {
        // The sum of many voices can leave [-1, 1], so it is clamped before scaling. For example,
        // 0.5 × 32767 = 16383.5, which lrintf rounds to 16384 under the default
        // round-to-nearest-even.
        const float sample = std::fmin(1.0f, std::fmax(-1.0f, b.scratch[static_cast<size_t>(i)]));
        out[i] = static_cast<int16_t>(std::lrintf(sample * 32767.0f));
    }
}

// The core's words are percentages: 50 becomes 0.5, and a pan of -100 becomes -1.0.
float percent(int32_t word) {
    return static_cast<float>(word) / 100.0f;
}

// --- start and stop ------------------------------------------------------------------

bool8 sound_init(SoundImp* self, CoreContext* context, const ParameterBlock*) {
    Backend& b = backend(self);
    b.core = context != nullptr ? context->core : nullptr;
    // A second init after success only refreshes `core` and reports success.
    if (b.device != 0) return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(b, MV_LEVEL_WARNING, "si_sdl: no audio output: %s", SDL_GetError());
        return 0;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
        // The dummy driver plays into nothing: there is no device to play on.
        log(b, MV_LEVEL_WARNING, "si_sdl: no audio device (SDL audio driver '%s')",
            driver != nullptr ? driver : "none");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // fill_device dereferences the mixer, so it must exist before the device is unpaused below.
    b.mixer = std::make_unique<Mixer>(kRate);
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceFrames;
    wanted.callback = fill_device;
    wanted.userdata = &b;
    SDL_AudioSpec obtained{};
    // Passing 0 for allowed changes makes SDL convert to the wanted frequency, format and
    // channels. fill_device assumes exactly S16 stereo at kRate.
    b.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (b.device == 0) {
        log(b, MV_LEVEL_WARNING, "si_sdl: cannot open the audio device (%s): %s", driver,
            SDL_GetError());
        b.mixer.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // Room for the callback's buffers, so that it allocates nothing while it plays.
    b.scratch.resize(static_cast<size_t>(obtained.samples) * 2 * 2);
    log(b, MV_LEVEL_SYSTEM, "si_sdl: playing through SDL audio driver '%s' at %d Hz", driver, kRate);
    // Unpausing starts the callbacks; until here the device stays silent.
    SDL_PauseAudioDevice(b.device, 0);
    return 1;
}

void sound_shutdown(SoundImp* self) {
    Backend& b = backend(self);
    if (b.device == 0) return;
    // Closing comes first, so the callback has stopped before the sounds and the mixer are freed.
    SDL_CloseAudioDevice(b.device);  // the callback has stopped when this returns
    b.device = 0;
    for (auto& [sound, data] : b.loaded) {
        // The core's Sounds must not keep pointers to data that clear() is about to free.
        sound->imp_data = nullptr;
        sound->memory_bytes = 0;
    }
    b.loaded.clear();
    b.mixer.reset();
    b.scratch.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// --- sounds ----------------------------------------------------------------------------

// The whole file through the core's file system; false when it cannot be opened.
bool read_file(Backend& b, const char* name, std::vector<unsigned char>& bytes) {
    if (b.core == nullptr || b.core->OpenFile == nullptr) return false;
    FileHandle* file = b.core->OpenFile(name, "rb");
    if (file == nullptr) return false;
    // The size is checked before any allocation. A file that passes is read in full where the loop
    // can: on a short or failed read, `bytes` is cut to what arrived.
    bool ok = file->size >= 0 && file->size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(file->size));
        int32_t done = 0;
        while (done < file->size) {
            const int32_t read = b.core->ReadFile(bytes.data() + done, file->size - done, file);
            if (read <= 0) break;
            done += read;
        }
        bytes.resize(static_cast<size_t>(done));
    } else {
        log(b, MV_LEVEL_WARNING, "si_sdl: sound '%s' not loaded: the file is larger than 64 MB", name);
    }
    b.core->CloseFile(file);
    return ok;
}

// Puts `data` (null: nothing) in place of what the sound held, in one step under the
// device lock: no voice can start on data that another load of the same sound is
// about to replace. The old data is freed after the lock is left.
void replace_sound(Backend& b, Sound* sound, std::unique_ptr<SoundData> data, int32_t bytes_held) {
    // `old` is declared before `lock`, so it is destroyed after the lock is released. The samples
    // are then freed while the callback is not kept waiting.
    std::unique_ptr<SoundData> old;
    DeviceLock lock(b);
    auto found = b.loaded.find(sound);
    if (found != b.loaded.end()) {
        // Voices on the old data stop before that data leaves the map.
        b.mixer->forget(sound);
        old = std::move(found->second);
        b.loaded.erase(found);
    }
    sound->imp_data = data.get();
    sound->memory_bytes = data != nullptr ? bytes_held : 0;
    if (data != nullptr) b.loaded[sound] = std::move(data);
}

bool8 sound_load(SoundImp* self, Sound* sound, const char* file_name) {
    Backend& b = backend(self);
    if (sound == nullptr || file_name == nullptr || b.device == 0) return 0;
    std::vector<unsigned char> bytes;
    // Reading and decoding happen outside the device lock, so playback goes on during a long
    // decode; only replace_sound locks.
    if (!read_file(b, file_name, bytes)) return 0;
    Decoded decoded = decode_sound(bytes.data(), bytes.size(), b.mixer->rate());
    if (decoded.data == nullptr) {
        log(b, MV_LEVEL_WARNING, "si_sdl: sound '%s' not loaded: %s.", file_name, decoded.error.c_str());
        return 0;
    }
    // A sound loaded again drops its old samples.
    const size_t bytes_held = decoded.data->samples.capacity() * sizeof(float) + sizeof(SoundData);
    replace_sound(b, sound, std::move(decoded.data), static_cast<int32_t>(bytes_held));
    return 1;
}

void sound_unload(SoundImp* self, Sound* sound) {
    // Unloading is a replace with null, which also stops the voices on the sound.
    if (sound != nullptr && backend(self).device != 0) replace_sound(backend(self), sound, nullptr, 0);
}

// Returns null for a sound not loaded. `loaded` changes under the device lock, so callers hold it
// too.
const SoundData* data_of(Backend& b, Sound* sound) {
    auto found = b.loaded.find(sound);
    return found != b.loaded.end() ? found->second.get() : nullptr;
}

// Returns 0 when there is no device or no sound.
int32_t sound_play(SoundImp* self, Sound* sound, int32_t loops, int32_t pan, int32_t volume) {
    Backend& b = backend(self);
    if (b.device == 0 || sound == nullptr) return 0;
    DeviceLock lock(b);
    PlayOptions options;
    options.loops = loops;
    options.pan = percent(pan);
    // A volume word of 0 means full volume: 0 gives 1.0, and 50 gives 0.5.
    options.volume = volume == 0 ? 1.0f : percent(volume);
    options.sound_volume = sound->imp_defaults[0].f;
    options.sound_rate = sound->imp_defaults[2].f;
    // The Sound itself is the owner, so forget(sound) in replace_sound finds its voices.
    return b.mixer->play(data_of(b, sound), sound, options);
}

// --- the forwarded operations (their meaning is in backends.h) --------------------------

template <typename Action>
void with_mixer(SoundImp* self, Action action) {
    // Before init this does nothing. Callers therefore see the defaults of their captured results:
    // 0, false, -1 or null.
    Backend& b = backend(self);
    if (b.device == 0) return;
    DeviceLock lock(b);
    action(*b.mixer);
}

// Returns the previous volume as a percentage, so 0.8 gives 80. A negative word only queries.
// Above 100 the value is clamped: 150 sets 1.0.
int32_t effects_volume(SoundImp* self, int32_t word) {
    int32_t before = 0;
    with_mixer(self, [&](Mixer& m) {
        before = static_cast<int32_t>(std::lround(m.effects_volume() * 100.0f));
        if (word >= 0) m.set_effects_volume(std::fmin(percent(word), 1.0f));
    });
    return before;
}

void stop(SoundImp* self, int32_t handle) {
    with_mixer(self, [&](Mixer& m) { m.stop(handle); });
}
void set_volume(SoundImp* self, int32_t handle, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_volume(handle, percent(word)); });
}
void set_pan(SoundImp* self, int32_t handle, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_pan(handle, percent(word)); });
}
void set_rate(SoundImp* self, int32_t handle, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_rate(handle, percent(word)); });
}
void set_paused(SoundImp* self, int32_t handle, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_paused(handle, word != 0); });
}
void set_loops(SoundImp* self, int32_t handle, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_loops(handle, word); });
}
bool8 is_playing(SoundImp* self, int32_t handle) {
    bool playing = false;
    with_mixer(self, [&](Mixer& m) { playing = m.playing(handle); });
    return playing ? 1 : 0;
}
int32_t position(SoundImp* self, int32_t handle) {
    int32_t at = -1;
    with_mixer(self, [&](Mixer& m) { at = m.position_ms(handle); });
    return at;
}
void fade(SoundImp* self, int32_t handle, float volume, int32_t milliseconds) {
    // A value of 250 ms becomes 0.25 s.
    const float seconds = static_cast<float>(milliseconds) / 1000.0f;
    with_mixer(self, [&](Mixer& m) {
        // Handle 0 fades out every effect, and `volume` is then not used.
        if (handle == 0)
            m.fade_out_all(seconds);
        else
            m.fade(handle, volume, seconds);
    });
}
void pause_all(SoundImp* self, int32_t word) {
    with_mixer(self, [&](Mixer& m) { m.set_all_paused(word != 0); });
}

// --- music ------------------------------------------------------------------------------

void music_play(SoundImp* self, Sound* sound, float volume, float fade_seconds) {
    Backend& b = backend(self);
    if (b.device == 0 || sound == nullptr) return;
    DeviceLock lock(b);
    const SoundData* data = data_of(b, sound);
    // Music that is not loaded is only logged; whatever music is playing stays.
    if (data == nullptr) {
        log(b, MV_LEVEL_WARNING, "si_sdl: music '%s' is not loaded", sound->name ? sound->name : "");
        return;
    }
    // The call's volume is scaled by the sound's own volume: 0.5 × 0.8 plays at 0.4.
    b.mixer->music_play(data, sound, volume * sound->imp_defaults[0].f, fade_seconds,
                        sound->imp_defaults[2].f);
}
void music_stop(SoundImp* self, float fade_seconds) {
    with_mixer(self, [&](Mixer& m) { m.music_stop(fade_seconds); });
}
Sound* music_current(SoundImp* self) {
    const void* current = nullptr;
    with_mixer(self, [&](Mixer& m) { current = m.music_current(); });
    // The mixer's music owner is the Sound given to music_play, so the cast gives that Sound back.
    return static_cast<Sound*>(const_cast<void*>(current));
}
void music_slide(SoundImp* self, float volume, float seconds) {
    with_mixer(self, [&](Mixer& m) { m.music_slide(volume, seconds); });
}

// --- the rest ----------------------------------------------------------------------------

// Fades and slides run in the mixer, sample by sample: the frame has nothing to do.
void frame_begin(SoundImp*) {}
void frame_end(SoundImp*) {}

// Entries this back end does not implement are no-ops, or return 0 where they return anything.
const SoundImpOps kOps = {
    .Destroy = [](SoundImp*, uint32_t) {},
    .IsSupported = [](SoundImp*) -> bool8 { return 1; },
    .GetDescription = [](SoundImp*) { return "SoundImp SDL"; },
    .SoundInit = sound_init,
    .SoundShutdown = sound_shutdown,
    .SoundLoad = sound_load,
    .SoundUnload = sound_unload,
    .Op7 = effects_volume,
    .SoundPlay = sound_play,
    .Op9 = stop,
    .Op10 = set_volume,
    .Op11 = set_pan,
    .Op12 = set_rate,
    .Op13 = set_paused,
    .Op14 = set_loops,
    .Op15 = is_playing,
    .Op16 = position,
    .Op17 = fade,
    .MusicPlay = music_play,
    .MusicStop = music_stop,
    .Op20 = pause_all,
    .MusicCurrent = music_current,
    .MusicSlide = music_slide,
    .Op23 = [](SoundImp*, int32_t) {},
    .SoundFrameBegin = frame_begin,
    .SoundFrameEnd = frame_end,
    .Op26 = [](SoundImp*, int32_t, int32_t) -> int32_t { return 0; },
    .Op27 = [](SoundImp*, int32_t) {},
    .Op28 = [](SoundImp*, int32_t) -> bool8 { return 0; },
    .Op29 = [](SoundImp*, int32_t, int32_t, int32_t, int32_t, int32_t) -> int32_t { return 0; },
};

// A static object starts with device 0, the "not initialised" state.
Backend g_backend;

Backend& the_backend() {
    // Setting the table on every call puts it in place whichever path first reaches the object.
    g_backend.base.ops = &kOps;
    return g_backend;
}

}  // namespace

}  // namespace si_sdl

// Every operation on the returned object maps back to g_backend through backend().
MV_EXPORT SoundImp* MIRVO_SoundImp_GetInterface(void) {
    return &si_sdl::the_backend().base;
}
