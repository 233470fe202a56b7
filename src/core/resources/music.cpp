// Music: one sound at a time on the sound back end's music channel, with fades and
// volume slides whose arguments developer mode checks.
#include "platform/implementation_libraries.h"
#include "resources/sounds.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::resources {

namespace {

// Set only after a sound has been handed to the back end, and cleared by StopMusic and
// reset_music. While it is false, StopMusic returns without calling the back end.
bool g_music_playing = false;

// The fade used both to stop the previous music and to slide the volume when the sound already
// playing is asked for again.
constexpr float kSwitchSeconds = 1.0f;
constexpr float kMaxFadeInSeconds = 10.0f;
constexpr float kMaxFadeOutSeconds = 7.0f;
constexpr float kMaxSlideSeconds = 10.0f;
// Volumes below this start at once: the fade in is set to 0, since there is nothing to fade in
// from.
constexpr float kSilentVolume = 0.000001f;

bool developer_mode() {
    return runtime::core().boot.developer_mode;
}

bool out_of_range(float volume) {
    return volume < 0.0f || volume > 1.0f;
}

// 0 to 1; a value that is not a number is silence.
float clamped(float volume) {
    // Every comparison with NaN is false, so NaN becomes 0 here. For example, -0.5 gives 0, 1.7
    // gives 1 and 0.4 stays 0.4.
    if (!(volume >= 0.0f)) return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

SoundImp* imp() {
    return platform::sound_imp();
}

}  // namespace

void reset_music() {
    g_music_playing = false;
}

void PlayMusic(Sound* sound, float volume, float fade_in_seconds) {
    if (sound == nullptr) return;
    if (developer_mode()) {
        if (fade_in_seconds > kMaxFadeInSeconds)
            runtime::Popup(MV_LEVEL_WARNING, "MV_PlayMusic: Fade in time is suspiciously high (%g)",
                           static_cast<double>(fade_in_seconds));
        if (out_of_range(volume))
            runtime::Popup(MV_LEVEL_WARNING, "MV_PlayMusic: Volume parameter out of range 0..1 (%g)",
                           static_cast<double>(volume));
    }
    // Clamped only after the developer-mode warnings, so those show the value as passed.
    volume = clamped(volume);
    Sound* current = GetPlayingMusic();
    // Both this flag and the back end's current sound must agree. A repeat request then only
    // slides the volume over one second instead of restarting the sound.
    if (g_music_playing && current == sound) {
        SlideMusicVolume(volume, kSwitchSeconds);
        return;
    }
    // StopMusic does nothing while the flag is false, even if the back end still reports a current
    // sound.
    if (current != nullptr) StopMusic(kSwitchSeconds);
    // A placeholder (or a released entry) only silences the music.
    if (sound->name == nullptr || sound->name[0] == '!') return;
    if (volume < kSilentVolume) fade_in_seconds = 0.0f;
    imp()->ops->MusicPlay(imp(), sound, volume, fade_in_seconds);
    g_music_playing = true;
}

void StopMusic(float fade_out_seconds) {
    if (!g_music_playing) return;
    g_music_playing = false;
    if (developer_mode() && fade_out_seconds > kMaxFadeOutSeconds)
        runtime::Popup(MV_LEVEL_WARNING, "Fade out time in MV_StopMusic suspiciously high (%g)",
                       static_cast<double>(fade_out_seconds));
    imp()->ops->MusicStop(imp(), fade_out_seconds);
}

void SlideMusicVolume(float target_volume, float seconds) {
    if (developer_mode()) {
        if (seconds > kMaxSlideSeconds)
            runtime::Popup(MV_LEVEL_WARNING, "MV_SlideMusicVolume: slide_time is suspiciously high (%g)",
                           static_cast<double>(seconds));
        if (out_of_range(target_volume))
            runtime::Popup(MV_LEVEL_WARNING,
                           "MV_SlideMusicVolume: target_volume parameter out of range 0..1 (%g)",
                           static_cast<double>(target_volume));
    }
    // Unlike PlayMusic, this needs no sound playing; the back end gets the clamped target and the
    // unclamped seconds.
    imp()->ops->MusicSlide(imp(), clamped(target_volume), seconds);
}

// The argument is ignored; each call only raises the warning.
void SetMusicLooping(bool8) {
    runtime::Popup(MV_LEVEL_WARNING, "SetMusicLooping is deprecated: music is always looping.");
}

Sound* GetPlayingMusic() {
    // Asked of the back end on every call rather than kept here.
    return imp()->ops->MusicCurrent(imp());
}

}  // namespace mirvo::resources
