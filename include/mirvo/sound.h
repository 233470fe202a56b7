/* Sound: an entry of the core's sound table, shared by the core, the program and the
   sound back end. Laid out byte for byte as on the 32-bit target; on 64-bit the same
   fields keep their order with natural alignment. */
#ifndef MIRVO_SOUND_H
#define MIRVO_SOUND_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

/* Values of Sound.cache_mode, and the modes of GetSoundEx and SetSoundCacheMode. */
#define MV_SOUND_UNLOADED 0
#define MV_SOUND_LOADED 4
#define MV_SOUND_LOOK_UP 16 /* GetSoundEx only: find without creating or counting */

/* Bit of Sound.flags: a reference was taken through GetSound or GetSoundEx. */
#define MV_SOUND_FETCHED 1

/* The placeholder that names no sound: never loaded, counted, released or played. */
#define MV_SOUND_NONE_NAME "!NONE"

/* One 32-bit word the core initialises and the sound back end reads. */
typedef union SoundWord {
    float f;
    int32_t i;
} SoundWord;

/* Programs may read name, ref_count, cache_mode, source_path and last_play_ms. The
   back end owns memory_bytes and imp_data; the core zeroes both when it unloads. */
struct Sound {
    char* name; /* null: a free table entry; "!..." a placeholder */
    uint8_t unused_4[2];
    int16_t ref_count; /* at most 4096 */
    uint8_t cache_mode; /* MV_SOUND_UNLOADED or MV_SOUND_LOADED */
    uint8_t unused_9[11];
    char* source_path; /* the file loaded: the name plus ".wav", ".ogg" or ".mp3" */
    uint8_t flags;     /* MV_SOUND_FETCHED */
    uint8_t unused_25[11];
    /* Set when the record is made: 1.0f, 0, 1.0f, 0, -1. si_sdl reads word 0 as the
       sound's own volume (0 to 1) and word 2 as its playback rate (1 normal). */
    SoundWord imp_defaults[5];
    int32_t last_play_ms; /* GetTime of the last accepted PlaySound; 0 before */
    uint8_t unused_60[16];
    int32_t memory_bytes; /* system memory the back end holds for the sound */
    void* imp_data;       /* the back end's own */
};

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(Sound) == 84, "Sound is 84 bytes");
MV_STATIC_ASSERT(offsetof(Sound, ref_count) == 6, "Sound.ref_count");
MV_STATIC_ASSERT(offsetof(Sound, cache_mode) == 8, "Sound.cache_mode");
MV_STATIC_ASSERT(offsetof(Sound, source_path) == 20, "Sound.source_path");
MV_STATIC_ASSERT(offsetof(Sound, flags) == 24, "Sound.flags");
MV_STATIC_ASSERT(offsetof(Sound, imp_defaults) == 36, "Sound.imp_defaults");
MV_STATIC_ASSERT(offsetof(Sound, last_play_ms) == 56, "Sound.last_play_ms");
MV_STATIC_ASSERT(offsetof(Sound, memory_bytes) == 76, "Sound.memory_bytes");
MV_STATIC_ASSERT(offsetof(Sound, imp_data) == 80, "Sound.imp_data");
#endif
MV_STATIC_ASSERT(sizeof(SoundWord) == 4, "a sound word is 32 bits");

MV_END_DECLS

#endif
