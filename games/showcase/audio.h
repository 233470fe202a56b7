/* Gem Rain's sounds and music. Without a sound device every call plays nothing. */
#ifndef GEM_RAIN_AUDIO_H
#define GEM_RAIN_AUDIO_H

#include "mirvo/mirvo.h"

typedef enum { CUE_CATCH, CUE_BONUS, CUE_BOMB, CUE_START, CUE_OVER, CUE_SELECT, CUE_COUNT } Cue;

/* Loads the effects and starts the music. */
void audio_init(MirvoInterface* core);
/* Plays a cue from canvas x (panned towards its side); `pitch_step` raises a catch
   by a semitone-ish step a time, for a run of catches. */
void audio_play(Cue cue, float x, int pitch_step);
void audio_exit(void);

#endif
