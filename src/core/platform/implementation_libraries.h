// Renderer, input and sound implementation libraries: finding, loading, checking
// and unloading them.
#pragma once

namespace mirvo::platform {

// Loads the renderer library named by the boot configuration (when not loaded yet).
bool ensure_renderer_library();
void unload_renderer_library();
// Loads the input libraries and initialises each.
void load_input_libraries();
void release_input_libraries();
void forget_input_libraries();
// Loads and initialises the sound library; false leaves the null implementation.
bool start_sound_library();
void release_sound_library();

}  // namespace mirvo::platform
