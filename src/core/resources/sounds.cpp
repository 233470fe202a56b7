// The sound table: records made on first request, counted, hibernated at zero
// references, found on disk as ".wav", ".ogg" or ".mp3", played, reloaded when the
// sound back end is made again and released at shutdown.
#include "resources/sounds.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mirvo/core_locks.h"
#include "platform/implementation_libraries.h"
#include "resources/asset_warning.h"
#include "resources/resource_release.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/time.h"

namespace mirvo::resources {

namespace {

Sound g_sounds[kSoundTableSize];
int32_t g_used = 0;

// Loading and unloading a sound through the back end happen under the sound's own
// lock, taken after GET_SOUND (or without it), never the other way round; a load
// holds up no lookup of another sound.
std::mutex g_sound_locks[kSoundTableSize];
std::mutex g_other_sound_lock;  // a record outside the table

// Per entry, the number of references ever taken, raised under GET_SOUND. A
// hibernation decided at count 0 goes ahead only when it is unchanged once the
// sound's lock is held: otherwise a reference came back meanwhile.
std::atomic<uint32_t> g_references_taken[kSoundTableSize];

int32_t table_index(const Sound* sound) {
    return sound >= &g_sounds[0] && sound < &g_sounds[kSoundTableSize] ? static_cast<int32_t>(sound - g_sounds) : -1;
}
std::mutex& sound_lock(const Sound* sound) {
    const int32_t index = table_index(sound);
    return index >= 0 ? g_sound_locks[index] : g_other_sound_lock;
}
// Under GET_SOUND, after the count was raised.
void note_reference(const Sound* sound) {
    const int32_t index = table_index(sound);
    if (index >= 0) g_references_taken[index].fetch_add(1);
}
uint32_t references_taken(const Sound* sound) {
    const int32_t index = table_index(sound);
    return index >= 0 ? g_references_taken[index].load() : 0;
}

constexpr uint32_t kReplayGapMs = 50;

bool placeholder(const char* name) {
    return name != nullptr && name[0] == '!';
}

bool counting_lines() {
    return runtime::core().print_reference_count_changes;
}

bool reference_counting() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->reference_counting != 0;
}

char* copy_text(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

void clear_record(Sound& sound) {
    std::free(sound.name);
    std::free(sound.source_path);
    std::memset(&sound, 0, sizeof sound);
}

// In developer mode, a name that looks like it carries a file extension.
void check_name(const char* name) {
    if (name == nullptr || !runtime::core().boot.developer_mode) return;
    const size_t length = std::strlen(name);
    if (length >= 5 && std::memchr(name + length - 4, '.', 4) != nullptr)
        runtime::Popup(MV_LEVEL_WARNING,
                       "Sound name '%s' has file extension. Remove it from the file name.", name);
}

// Under GET_SOUND: the record of that name, or null.
Sound* find(const char* name) {
    for (int32_t i = 0; i < g_used; ++i)
        if (g_sounds[i].name != nullptr && std::strcmp(g_sounds[i].name, name) == 0) return &g_sounds[i];
    return nullptr;
}

// Under GET_SOUND: a fresh record named `name` with one reference, in the first free
// entry; null when all 256 are in use.
Sound* create(const char* name) {
    int32_t index = g_used;
    for (int32_t i = 0; i < g_used; ++i) {
        if (g_sounds[i].name == nullptr) {
            index = i;
            break;
        }
    }
    runtime::Print("..caching sound '%s'", name);
    if (index == kSoundTableSize) {
        runtime::Popup(MV_LEVEL_ERROR, " ! Mirvo out of free sounds.");
        return nullptr;
    }
    if (index == g_used) ++g_used;
    Sound& sound = g_sounds[index];
    clear_record(sound);
    sound.name = copy_text(name);
    sound.imp_defaults[0].f = 1.0f;
    sound.imp_defaults[1].i = 0;
    sound.imp_defaults[2].f = 1.0f;
    sound.imp_defaults[3].i = 0;
    sound.imp_defaults[4].i = -1;
    sound.ref_count = 1;
    return &sound;
}

// Has the sound back end load the sound's file; true when one loaded. A name with
// its own extension is loaded as it stands, otherwise ".wav", ".ogg" and ".mp3" are
// tried in that order. A name that no file answers, or whose file the back end
// cannot read, is said once in the log.
bool look_up_file(Sound& sound) {
    SoundImp* imp = platform::sound_imp();
    const char* name = sound.name;
    std::vector<std::string> tried;
    const size_t length = std::strlen(name);
    for (size_t i = length; i-- > 1;) {
        if (name[i] == '/') break;
        if (name[i] == '.') {
            tried.push_back(name);
            break;
        }
    }
    const bool own_extension = !tried.empty();
    if (!own_extension)
        for (const char* extension : {".wav", ".ogg", ".mp3"}) tried.push_back(std::string(name) + extension);
    // The null back end takes any name: only a file that is there, and reads as
    // a sound, counts as loaded then.
    const bool null_back_end = imp == platform::null_sound_imp();
    for (const std::string& file_name : tried) {
        // A name too long for the back end's buffers is not cut to another file's name.
        if (file_name.size() >= 512) break;
        if (null_back_end && !asset_file_opens(file_name)) continue;
        if (imp->ops->SoundLoad(imp, &sound, file_name.c_str()) == 0) continue;
        if (null_back_end && !looks_like_sound_file(file_name)) break;
        if (!own_extension) {
            std::free(sound.source_path);
            sound.source_path = copy_text(file_name.c_str());
        }
        return true;
    }
    resources::warn_unloaded_asset("Sound", name, tried, "not a sound file it can read");
    return false;
}

// Under the sound's lock.
void unload(Sound& sound) {
    SoundImp* imp = platform::sound_imp();
    imp->ops->SoundUnload(imp, &sound);
    sound.imp_data = nullptr;
    sound.cache_mode = MV_SOUND_UNLOADED;
    sound.memory_bytes = 0;
}

}  // namespace

Sound* LoadSound(const char* name) {
    check_name(name);
    if (name == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "mv->LoadSound called with null parameter (forbidden).");
        name = "";
    }
    Sound* sound = nullptr;
    bool needs_load = false;  // decided with the count, under GET_SOUND
    {
        services::CoreLockGuard lock(MV_LOCK_GET_SOUND);
        sound = find(name);
        if (sound != nullptr) {
            if (!placeholder(name)) {
                ++sound->ref_count;
                note_reference(sound);
                if (counting_lines()) runtime::Print("'%s' ref count++: now %d", name, sound->ref_count);
                if (sound->ref_count > kMaxSoundReferences) {
                    sound->ref_count = kMaxSoundReferences;
                    runtime::Popup(MV_LEVEL_WARNING,
                                   "Sound '%s' reference count suspiciously high: capping at %d.", name,
                                   kMaxSoundReferences);
                }
            }
            needs_load = sound->ref_count == 1;
        } else {
            sound = create(name);
            if (sound == nullptr) return nullptr;
            note_reference(sound);
            if (counting_lines()) runtime::Print("'%s' ref count = 1", name);
            if (std::strcmp(name, MV_SOUND_NONE_NAME) == 0) {
                sound->cache_mode = MV_SOUND_LOADED;
                return sound;
            }
            sound->cache_mode = MV_SOUND_UNLOADED;
            needs_load = true;
        }
    }
    if (needs_load) SetSoundCacheMode(sound, MV_SOUND_LOADED);
    return sound;
}

Sound* GetSoundEx(const char* name, int32_t mode) {
    check_name(name);
    if (name == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "MV_GetSoundEx called with null parameter (forbidden).");
        name = "";
    }
    Sound* sound = nullptr;
    {
        services::CoreLockGuard lock(MV_LOCK_GET_SOUND);
        sound = find(name);
        if (sound != nullptr) {
            if (mode != MV_SOUND_LOOK_UP && !placeholder(name) && (sound->flags & MV_SOUND_FETCHED) == 0) {
                sound->flags |= MV_SOUND_FETCHED;
                ++sound->ref_count;
                note_reference(sound);
                if (counting_lines())
                    runtime::Print("'%s' ref count++ (GetSound): now %d", name, sound->ref_count);
            }
            return sound;  // found records are never loaded here
        }
        if (mode == MV_SOUND_LOOK_UP) return nullptr;
        sound = create(name);
        if (sound == nullptr) return nullptr;
        note_reference(sound);
        sound->flags |= MV_SOUND_FETCHED;
        if (counting_lines()) runtime::Print("'%s' ref count = 1 (GetSound)", name);
        if (std::strcmp(name, MV_SOUND_NONE_NAME) == 0) {
            sound->cache_mode = static_cast<uint8_t>(mode);
            return sound;
        }
        sound->cache_mode = MV_SOUND_UNLOADED;
    }
    SetSoundCacheMode(sound, mode);
    return sound;
}

Sound* GetSound(const char* name) {
    return GetSoundEx(name, MV_SOUND_LOADED);
}

void ReleaseSound(Sound* sound) {
    if (sound == nullptr || sound->name == nullptr || placeholder(sound->name)) return;
    uint32_t ticket = 0;
    {
        services::CoreLockGuard lock(MV_LOCK_GET_SOUND);
        if (sound->name == nullptr) return;  // freed by another thread meanwhile
        if (!reference_counting()) {
            std::lock_guard<std::mutex> loading(sound_lock(sound));
            SoundImp* imp = platform::sound_imp();
            imp->ops->SoundUnload(imp, sound);
            clear_record(*sound);
            return;
        }
        --sound->ref_count;
        if (counting_lines()) runtime::Print("ReleaseSound: '%s' ref count--: now %d", sound->name, sound->ref_count);
        if ((sound->flags & MV_SOUND_FETCHED) != 0 && sound->ref_count == 0)
            runtime::Popup(MV_LEVEL_WARNING,
                           "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: "
                           "sound has been accessed using GetSound which increses ref count by 1 once.",
                           sound->name);
        if (sound->ref_count < 0) {
            sound->ref_count = 0;
            runtime::Popup(MV_LEVEL_WARNING, "Sound '%s' reference count less than zero.", sound->name);
            return;
        }
        if (sound->ref_count > 0) return;
        runtime::Print("Hibernating sound '%s'..", sound->name);
        ticket = references_taken(sound);
    }
    // Unloaded after GET_SOUND is left, unless the sound was taken again meanwhile.
    std::lock_guard<std::mutex> loading(sound_lock(sound));
    if (references_taken(sound) != ticket || sound->name == nullptr || sound->cache_mode == MV_SOUND_UNLOADED) return;
    unload(*sound);
}

void SetSoundCacheMode(Sound* sound, int32_t mode) {
    if (sound == nullptr) return;
    std::lock_guard<std::mutex> loading(sound_lock(sound));
    if (sound->name == nullptr || mode == sound->cache_mode) return;
    if ((mode & MV_SOUND_LOADED) != 0) {
        if (!look_up_file(*sound))
            runtime::Popup(MV_LEVEL_WARNING, "Sound resource '%s' not found.", sound->name);
        sound->cache_mode = static_cast<uint8_t>(mode);
    } else if (mode == MV_SOUND_UNLOADED) {
        unload(*sound);
    }
}

int32_t PlaySound(Sound* sound, int32_t word1, int32_t word2, int32_t word3) {
    if (sound == nullptr || sound->name == nullptr || placeholder(sound->name)) return 0;
    const uint32_t now = services::GetTime();
    const uint32_t last = static_cast<uint32_t>(sound->last_play_ms);
    if (last != 0 && now - last < kReplayGapMs) return 0;
    sound->last_play_ms = static_cast<int32_t>(now);
    SoundImp* imp = platform::sound_imp();
    return imp->ops->SoundPlay(imp, sound, word1, word2, word3);
}

void reset_sounds() {
    for (Sound& sound : g_sounds) clear_record(sound);
    g_used = 0;
    reset_music();
}

void recreate_sound_imp() {
    platform::release_sound_library();
    if (platform::start_sound_library()) {
        runtime::Log(MV_LEVEL_SYSTEM, "SoundImp initialized.");
    } else {
        runtime::Log(MV_LEVEL_WARNING, "No Sound Implementation available.");
    }
    services::CoreLockGuard lock(MV_LOCK_GET_SOUND);
    for (int32_t i = 0; i < g_used; ++i) {
        Sound& sound = g_sounds[i];
        // "!NONE" stands for no sound; other names, placeholders too, load.
        if (sound.name == nullptr || std::strcmp(sound.name, MV_SOUND_NONE_NAME) == 0) continue;
        std::lock_guard<std::mutex> loading(sound_lock(&sound));
        if (!look_up_file(sound)) runtime::Log(MV_LEVEL_WARNING, "Unable to reload sound '%s'", sound.name);
    }
}

const Sound* sound_table() {
    return g_sounds;
}

int32_t sound_table_used() {
    return g_used;
}

void release_all_sounds() {
    const bool counting = reference_counting();
    for (int32_t i = 0; i < g_used; ++i) {
        Sound& sound = g_sounds[i];
        if (sound.name == nullptr || placeholder(sound.name)) continue;  // never counted
        if (counting) {
            if (sound.ref_count == 0) continue;
            runtime::Log(MV_LEVEL_WARNING, "Sound '%s' Reference count %d at exit, releasing...", sound.name,
                         sound.ref_count);
            sound.ref_count = 1;
            sound.flags &= static_cast<uint8_t>(~MV_SOUND_FETCHED);
        }
        ReleaseSound(&sound);
    }
}

}  // namespace mirvo::resources
