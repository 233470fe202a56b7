// "SoundImp Null", the sound back end in use whenever no sound library is: every
// load succeeds and every play does nothing.
#include "platform/implementation_libraries.h"

namespace mirvo::platform {

namespace {

// Three no-op handlers shared by the table slots whose signatures match; they differ only in the
// arguments they accept.
void do_nothing(SoundImp*) {}
void do_nothing_with_word(SoundImp*, int32_t) {}
void do_nothing_with_handle_and_word(SoundImp*, int32_t, int32_t) {}
// Answers 1 so IsSupported reports the null back end as usable on any system.
bool8 succeed(SoundImp*) {
    return 1;
}
// Answers 0 whatever the word is; Op7 and Op16 both use it.
int32_t zero_for_word(SoundImp*, int32_t) {
    return 0;
}

// Each slot listed here is given a handler, so code holding the null back end can call these ops
// without null checks. SoundLoad and SoundInit report success, SoundPlay returns 0 and
// MusicCurrent returns null.
const SoundImpOps kNullSoundOps = {
    .Destroy = [](SoundImp*, uint32_t) {},
    .IsSupported = succeed,
    .GetDescription = [](SoundImp*) { return "SoundImp Null"; },
    .SoundInit = [](SoundImp*, CoreContext*, const ParameterBlock*) -> bool8 { return 1; },
    .SoundShutdown = do_nothing,
    .SoundLoad = [](SoundImp*, Sound*, const char*) -> bool8 { return 1; },
    .SoundUnload = [](SoundImp*, Sound*) {},
    .Op7 = zero_for_word,
    .SoundPlay = [](SoundImp*, Sound*, int32_t, int32_t, int32_t) -> int32_t { return 0; },
    .Op9 = do_nothing_with_word,
    .Op10 = do_nothing_with_handle_and_word,
    .Op11 = do_nothing_with_handle_and_word,
    .Op12 = do_nothing_with_handle_and_word,
    .Op13 = do_nothing_with_handle_and_word,
    .Op14 = do_nothing_with_handle_and_word,
    .Op15 = [](SoundImp*, int32_t) -> bool8 { return 0; },
    .Op16 = zero_for_word,
    .Op17 = [](SoundImp*, int32_t, float, int32_t) {},
    .MusicPlay = [](SoundImp*, Sound*, float, float) {},
    .MusicStop = [](SoundImp*, float) {},
    .Op20 = do_nothing_with_word,
    .MusicCurrent = [](SoundImp*) -> Sound* { return nullptr; },
    .MusicSlide = [](SoundImp*, float, float) {},
    .Op23 = do_nothing_with_word,
    .SoundFrameBegin = do_nothing,
    .SoundFrameEnd = do_nothing,
    .Op26 = [](SoundImp*, int32_t, int32_t) -> int32_t { return 0; },
    .Op27 = do_nothing_with_word,
    .Op28 = [](SoundImp*, int32_t) -> bool8 { return 1; },
    .Op29 = [](SoundImp*, int32_t, int32_t, int32_t, int32_t, int32_t) -> int32_t { return 0; },
};

// The single instance; it lives for the whole program, so the pointer handed out stays valid after
// any sound library is unloaded.
SoundImp g_null_sound = {&kNullSoundOps};

}  // namespace

// Returns the same static object on each call; sound_library.cpp falls back to it when loading or
// SoundInit fails and after unloading.
SoundImp* null_sound_imp() {
    return &g_null_sound;
}

}  // namespace mirvo::platform
