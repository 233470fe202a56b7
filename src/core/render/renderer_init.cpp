// Renderer start-up. Until a renderer library is loaded, starting the renderer
// succeeds with nothing to draw to.
#include "render/renderer_init.h"

namespace mirvo::render {

bool initialise_renderer() { return true; }
void shutdown_renderer() {}
void push_screen_target() {}

}  // namespace mirvo::render
