/* test_sound: a sound back end for tests. It records its calls with their
   arguments and answers as the test chooses (test_sound_answer("SoundInit", 0);
   "GetInterface" 0 makes the export return null). */
#include "mirvo/mirvo.h"
#include "recorder.h"

/* Only records the flags; every call, like every other entry below, adds one line to this
   library's own record, which is separate from the other back ends' records because recorder.h
   keeps its state in static variables. */
static void sound_Destroy(SoundImp* self, uint32_t flags) {
    record("Destroy(%u)", flags);
}

/* Reports supported unless the test chose "IsSupported"; choosing 0 makes the back end decline. */
static bool8 sound_IsSupported(SoundImp* self) {
    record("IsSupported()");
    return (bool8)answer("IsSupported", 1);
}

/* A string literal, so the returned pointer stays valid for the life of the library. */
static const char* sound_GetDescription(SoundImp* self) {
    record("GetDescription()");
    return "Test sound";
}

/* Records only the two pointers, not what they point to, so a test can compare them with the
   context and block it passed; succeeds unless "SoundInit" is chosen as 0. */
static bool8 sound_SoundInit(SoundImp* self, CoreContext* context,
                             const ParameterBlock* parameters) {
    record("SoundInit(%p, %p)", (void*)context, (const void*)parameters);
    return (bool8)answer("SoundInit", 1);
}

static void sound_SoundShutdown(SoundImp* self) {
    record("SoundShutdown()");
}

static bool8 sound_SoundLoad(SoundImp* self, Sound* sound, const char* file_name) {
    /* A null name is written as "null" because passing null to %s is undefined. */
    record("SoundLoad(%p, %s)", (void*)sound, file_name ? file_name : "null");
    return (bool8)answer("SoundLoad", 1);
}

static void sound_SoundUnload(SoundImp* self, Sound* sound) {
    record("SoundUnload(%p)", (void*)sound);
}

/* Unlike SoundPlay, this defaults to 0 when no answer is chosen. */
static int32_t sound_Op7(SoundImp* self, int32_t word) {
    record("Op7(%d)", word);
    return (int32_t)answer("Op7", 0);
}

static int32_t sound_SoundPlay(SoundImp* self, Sound* sound, int32_t word1, int32_t word2,
                               int32_t word3) {
    /* Returns 1 by default; a chosen value is cut to 32 bits, so choosing 7 makes every later
       SoundPlay return 7. */
    record("SoundPlay(%p, %d, %d, %d)", (void*)sound, word1, word2, word3);
    return (int32_t)answer("SoundPlay", 1);
}

static void sound_Op9(SoundImp* self, int32_t handle) {
    record("Op9(%d)", handle);
}
static void sound_Op10(SoundImp* self, int32_t handle, int32_t word) {
    record("Op10(%d, %d)", handle, word);
}
static void sound_Op11(SoundImp* self, int32_t handle, int32_t word) {
    record("Op11(%d, %d)", handle, word);
}
static void sound_Op12(SoundImp* self, int32_t handle, int32_t word) {
    record("Op12(%d, %d)", handle, word);
}
static void sound_Op13(SoundImp* self, int32_t handle, int32_t word) {
    record("Op13(%d, %d)", handle, word);
}
static void sound_Op14(SoundImp* self, int32_t handle, int32_t word) {
    record("Op14(%d, %d)", handle, word);
}

/* Defaults to 0, so it reports false unless the test chooses "Op15". */
static bool8 sound_Op15(SoundImp* self, int32_t handle) {
    record("Op15(%d)", handle);
    return (bool8)answer("Op15", 0);
}

static int32_t sound_Op16(SoundImp* self, int32_t handle) {
    record("Op16(%d)", handle);
    return (int32_t)answer("Op16", 0);
}

static void sound_Op17(SoundImp* self, int32_t handle, float value, int32_t word) {
    /* The float is promoted to double for %g, so 0.5 is recorded as "Op17(h, 0.5, w)". */
    record("Op17(%d, %g, %d)", handle, value, word);
}

/* Set by MusicPlay, cleared by MusicStop and returned by MusicCurrent; starts null. */
static Sound* g_music;

static void sound_MusicPlay(SoundImp* self, Sound* sound, float volume, float fade_seconds) {
    record("MusicPlay(%p, %g, %g)", (void*)sound, volume, fade_seconds);
    /* Keeps the pointer without checking it, so a null sound also makes MusicCurrent return null. */
    g_music = sound;
}

static void sound_MusicStop(SoundImp* self, float fade_seconds) {
    record("MusicStop(%g)", fade_seconds);
    /* Cleared at once whatever the fade time, so MusicCurrent returns null straight after a fading
       stop. */
    g_music = NULL;
}

static void sound_Op20(SoundImp* self, int32_t word) {
    record("Op20(%d)", word);
}

static Sound* sound_MusicCurrent(SoundImp* self) {
    record("MusicCurrent()");
    return g_music;
}

static void sound_MusicSlide(SoundImp* self, float target_volume, float seconds) {
    /* Only recorded; the current music stays as it was. */
    record("MusicSlide(%g, %g)", target_volume, seconds);
}

static void sound_Op23(SoundImp* self, int32_t word) {
    record("Op23(%d)", word);
}
static void sound_SoundFrameBegin(SoundImp* self) {
    record("SoundFrameBegin()");
}
static void sound_SoundFrameEnd(SoundImp* self) {
    record("SoundFrameEnd()");
}

static int32_t sound_Op26(SoundImp* self, int32_t word1, int32_t word2) {
    record("Op26(%d, %d)", word1, word2);
    /* A fixed result: choosing an answer for "Op26" has no effect, and the same holds for Op28 and
       Op29. */
    return 0;
}

static void sound_Op27(SoundImp* self, int32_t word) {
    record("Op27(%d)", word);
}

static bool8 sound_Op28(SoundImp* self, int32_t word) {
    record("Op28(%d)", word);
    return 1;
}

static int32_t sound_Op29(SoundImp* self, int32_t word1, int32_t word2, int32_t word3,
                          int32_t word4, int32_t word5) {
    record("Op29(%d, %d, %d, %d, %d)", word1, word2, word3, word4, word5);
    return 0;
}

/* Designated initialisers: any member of SoundImpOps not named here is zero. */
static const SoundImpOps sound_ops = {
    .Destroy = sound_Destroy,
    .IsSupported = sound_IsSupported,
    .GetDescription = sound_GetDescription,
    .SoundInit = sound_SoundInit,
    .SoundShutdown = sound_SoundShutdown,
    .SoundLoad = sound_SoundLoad,
    .SoundUnload = sound_SoundUnload,
    .Op7 = sound_Op7,
    .SoundPlay = sound_SoundPlay,
    .Op9 = sound_Op9,
    .Op10 = sound_Op10,
    .Op11 = sound_Op11,
    .Op12 = sound_Op12,
    .Op13 = sound_Op13,
    .Op14 = sound_Op14,
    .Op15 = sound_Op15,
    .Op16 = sound_Op16,
    .Op17 = sound_Op17,
    .MusicPlay = sound_MusicPlay,
    .MusicStop = sound_MusicStop,
    .Op20 = sound_Op20,
    .MusicCurrent = sound_MusicCurrent,
    .MusicSlide = sound_MusicSlide,
    .Op23 = sound_Op23,
    .SoundFrameBegin = sound_SoundFrameBegin,
    .SoundFrameEnd = sound_SoundFrameEnd,
    .Op26 = sound_Op26,
    .Op27 = sound_Op27,
    .Op28 = sound_Op28,
    .Op29 = sound_Op29,
};

/* One static instance, so every successful GetInterface returns the same address. */
static SoundImp test_sound = {&sound_ops};

MV_EXPORT SoundImp* MIRVO_SoundImp_GetInterface(void) {
    /* The lookup itself is recorded, so a test sees "GetInterface()" in the record before any
       other call. */
    record("GetInterface()");
    return answer("GetInterface", 1) ? &test_sound : NULL;
}

MV_EXPORT const char* test_sound_log(void) {
    /* The pointer can move when the next line is recorded and the buffer grows, so callers copy
       the text before making more calls. */
    return recorded_calls();
}
MV_EXPORT void test_sound_clear_log(void) {
    /* Empties the text but keeps the buffer and its capacity. */
    clear_record();
}
MV_EXPORT void test_sound_answer(const char* operation, int64_t value) {
    /* A repeated name overwrites its earlier answer; once 64 names are held, new names are
       ignored, and a name longer than 47 characters is stored cut short and never matches. */
    choose_answer(operation, value);
}
