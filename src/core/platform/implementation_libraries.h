// Renderer, input and sound implementation libraries: loading, checking and
// unloading them, and the back-end objects the rest of the core calls.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/backends.h"

namespace mirvo::platform {

// Forgets every library handle and back end without unloading anything (the start
// of the process): no renderer, no input back ends, the null sound back end.
void reset_implementation_libraries();

// The renderer library named by the boot configuration. Loading is skipped while a
// renderer is bound; a successful load rebuilds the interface table for it and
// hands the renderer the table. Returns the bound renderer or null.
RendImp* load_renderer_library();
// Loads the renderer library unless one is bound already.
void ensure_renderer_library();
// Frees the library and forgets the renderer.
void unload_renderer_library();
// The bound renderer, or null.
RendImp* renderer_imp();
// Whether the renderer's library itself could not be loaded (not there, or not a
// library), as opposed to a renderer that loaded and then failed to start.
bool renderer_library_missing();

// Loads one input library; true when its back end was added to the list.
bool load_input_library(const std::string& name);
// Loads every named input library of the boot configuration, then initialises each
// loaded back end with the core context.
void load_input_libraries();
// Releases every loaded input back end (their libraries stay loaded).
void release_input_libraries();
// Empties the list.
void forget_input_libraries();
constexpr int32_t kMaxInputImps = 8;
InputImp* const* input_imps();
int32_t input_imp_count();

// Loads a sound library (unloading one loaded before); null on failure.
SoundImp* load_sound_library(const std::string& name);
// Loads the boot configuration's sound library and initialises it with the core
// context and the applied parameters; on success it becomes the sound back end.
// False leaves the null sound back end in place.
bool start_sound_library();
// Shuts the current sound back end down and unloads its library.
void release_sound_library();
// Unloads the sound library, if any; the null sound back end takes its place.
void unload_sound_library();
// The current sound back end: the loaded one or the null one, never null.
SoundImp* sound_imp();
// "SoundImp Null": every load succeeds, every play does nothing.
SoundImp* null_sound_imp();

}  // namespace mirvo::platform
