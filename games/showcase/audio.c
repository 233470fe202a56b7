/* Gem Rain's sounds (audio.h). The effects are "catch" ... in the sound effect
   package data-sfx-WAV_22050_MONO.pak and the music "theme" in
   data-music-OGG_44100.pak, the two packages the engine adds to the search paths on
   this platform, so their names need no folder. */
#include "audio.h"

#include "game.h"

#define MUSIC_VOLUME 0.35f
#define MUSIC_FADE_IN 1.5f /* seconds */
#define PAN_AT_EDGE 70.0f  /* percent */

static MirvoInterface* mv;
static Sound* cues[CUE_COUNT];
static Sound* music;
static const char* const cue_names[CUE_COUNT] = {"catch", "bonus", "bomb",
                                                 "start", "over",  "select"};

void audio_init(MirvoInterface* core) {
    int i;
    mv = core;
    for (i = 0; i < CUE_COUNT; ++i) cues[i] = mv->LoadSound(cue_names[i]);
    music = mv->LoadSound("theme");
    mv->PlayMusic(music, MUSIC_VOLUME, MUSIC_FADE_IN);
}

void audio_play(Cue cue, float x, int pitch_step) {
    float pan = (x / CANVAS_W * 2.0f - 1.0f) * PAN_AT_EDGE;
    int32_t handle;
    if (cue < 0 || cue >= CUE_COUNT || cues[cue] == NULL) return;
    if (pan < -PAN_AT_EDGE) pan = -PAN_AT_EDGE;
    if (pan > PAN_AT_EDGE) pan = PAN_AT_EDGE;
    handle = mv->PlaySound(cues[cue], 0, (int32_t)pan, 0); /* once, at full volume */
    if (handle != 0 && pitch_step > 0) {
        const int rate = 100 + 6 * (pitch_step > 12 ? 12 : pitch_step);
        mv->SoundImpOp12(handle, rate); /* the playback rate in percent */
    }
}

void audio_exit(void) {
    int i;
    mv->StopMusic(0.0f);
    for (i = 0; i < CUE_COUNT; ++i) {
        if (cues[i] != NULL) mv->ReleaseSound(cues[i]);
        cues[i] = NULL;
    }
    if (music != NULL) mv->ReleaseSound(music);
    music = NULL;
}
