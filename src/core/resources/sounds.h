// Sounds and music: the 256-entry sound table with its reference counts and
// hibernation, the file lookup, playing, the slots forwarded to the sound back end,
// and music with its fades.
#pragma once

#include <cstdint>

#include "mirvo/mirvo.h"

namespace mirvo::resources {

constexpr int32_t kSoundTableSize = 256;
constexpr int16_t kMaxSoundReferences = 4096;

// Interface slots 54 to 58 and 60.
Sound* GetSound(const char* name);
Sound* LoadSound(const char* name);
Sound* GetSoundEx(const char* name, int32_t mode);
void ReleaseSound(Sound* sound);
void SetSoundCacheMode(Sound* sound, int32_t mode);
int32_t PlaySound(Sound* sound, int32_t word1, int32_t word2, int32_t word3);

// Slots 59, 61 to 70 and 73: forwarded to the sound back end; a zero handle is not
// forwarded (SoundImpOp15 answers false, SoundImpOp16 0), except by SoundImpOp17Fixed.
int32_t SoundImpOp7(int32_t word);
void SoundImpOp9(int32_t handle);
void SoundImpOp10(int32_t handle, int32_t word);
void SoundImpOp11(int32_t handle, int32_t word);
void SoundImpOp12(int32_t handle, int32_t word);
void SoundImpOp13(int32_t handle, int32_t word);
void SoundImpOp14(int32_t handle, int32_t word);
bool8 SoundImpOp15(int32_t handle);
int32_t SoundImpOp16(int32_t handle);
void SoundImpOp17(int32_t handle, float value, int32_t word);
void SoundImpOp17Fixed(int32_t handle, int32_t word);
void SoundImpOp20(int32_t word);

// Slots 71, 72 and 74 to 76.
void PlayMusic(Sound* sound, float volume, float fade_in_seconds);
void StopMusic(float fade_out_seconds);
void SetMusicLooping(bool8 looping);
Sound* GetPlayingMusic();
void SlideMusicVolume(float target_volume, float seconds);

// Empties the table and forgets the music (the start of a run).
void reset_sounds();
void reset_music();
// Shuts the sound back end down, loads and starts it again (or the null one) and
// reloads every sound of the table, hibernated ones too.
void recreate_sound_imp();
// The table and the number of entries ever used, for the resource listing.
const Sound* sound_table();
int32_t sound_table_used();

}  // namespace mirvo::resources
