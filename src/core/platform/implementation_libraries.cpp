// Implementation libraries. Until library loading is built no back end is loaded:
// there is no renderer or input library, and sound is not available.
#include "platform/implementation_libraries.h"

namespace mirvo::platform {

bool ensure_renderer_library() { return true; }
void unload_renderer_library() {}
void load_input_libraries() {}
void release_input_libraries() {}
void forget_input_libraries() {}
bool start_sound_library() { return false; }
void release_sound_library() {}

}  // namespace mirvo::platform
