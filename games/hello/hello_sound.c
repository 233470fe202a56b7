/* hello's sounds: "sounds/music" (an Ogg Vorbis chord) loops quietly under the
   scene and "sounds/click" (a short WAV blip) plays for each press of a pointer
   button, panned towards the side of the window that was clicked. Without a sound
   device the engine's null sound back end takes every call and plays nothing. */
#include "hello_sound.h"

#define MUSIC_VOLUME 0.25f
#define MUSIC_FADE_IN 2.0f /* seconds */
#define CLICK_PAN 60.0f    /* percent at either edge */

static MirvoInterface* mv;
static Sound* click;
static Sound* music;

void hello_sound_init(MirvoInterface* core) {
    mv = core;
    click = mv->LoadSound("sounds/click");
    music = mv->LoadSound("sounds/music");
    mv->PlayMusic(music, MUSIC_VOLUME, MUSIC_FADE_IN);
}

void hello_sound_click(float across) {
    float pan;
    int32_t handle;
    if (click == NULL) return;
    if (across < 0.0f) across = 0.0f;
    if (across > 1.0f) across = 1.0f;
    pan = (across * 2.0f - 1.0f) * CLICK_PAN;
    /* once, panned, at full volume */
    handle = mv->PlaySound(click, 0, (int32_t)pan, 0);
    mv->Print("hello: click (%s)", handle != 0 ? "playing" : "silent");
}

void hello_sound_exit(void) {
    mv->StopMusic(0.0f);
    mv->ReleaseSound(click);
    mv->ReleaseSound(music);
    click = music = NULL;
}
