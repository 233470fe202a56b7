// Renderer start-up and shutdown.
#pragma once

namespace mirvo::render {

bool initialise_renderer();
void shutdown_renderer();
// Pushes the screen as the bottom entry of the render-target stack.
void push_screen_target();

}  // namespace mirvo::render
