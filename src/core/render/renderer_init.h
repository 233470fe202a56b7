// The renderer's life: start-up with rollback to the last working parameters,
// shutdown, re-initialisation for a new video mode, and waiting for a renderer
// that is being replaced.
#pragma once

#include "mirvo/program.h"

namespace mirvo::render {

// Starts (or re-creates) the renderer with the requested width, height and window
// mode; false when it could not be started.
bool InitRenderer();
// Releases everything the renderer holds and shuts it down; the library stays.
void ShutdownRenderer();
// The frame calls it when a video mode change is pending.
void ApplyReInit();
// Resets the device for the requested mode, or rebuilds window and renderer when
// the reset fails.
void ReInit();
// For worker threads: waits up to a second for a renderer that is being replaced.
bool RegainRenderer();

// Sends the program a type 17 event for every render-target bitmap, straight to
// its callback: they arrive whether or not initialisation has ended.
void send_render_target_events();

// Full screen below 640x480, and every mode while a build variant is forced, become
// windowed; windowed is then exactly 1 or 0.
void normalise_parameters(ParameterBlock& block);

}  // namespace mirvo::render
