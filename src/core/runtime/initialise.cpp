// Initialisation: autoscaling, window, renderer, input and sound libraries, and
// the program's init callback.
#include <cstdio>
#include <cstring>
#include <string>

#include "font/glyph_textures.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/main_window.h"
#include "render/render_targets.h"
#include "render/renderer_init.h"
#include "resources/bitmap_manager.h"
#include "resources/resource_queue.h"
#include "runtime/boot_config.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/resolution.h"

namespace mirvo::runtime {

bool initialise() {
    CoreState& state = core();
    ProgramInterface* prog = program();

    Log(MV_LEVEL_SYSTEM, "Endianness: %d.", 1234);
    SetupAutoscale();
    render::push_screen_target();

    if (!platform::create_main_window()) {
        Popup(MV_LEVEL_ERROR, "Unable to create window. Please try rebooting your system.");
        // Said in every mode, with what was asked for: a size from the configuration
        // that the screen cannot hold is the usual cause.
        char text[512];
        std::snprintf(text, sizeof text,
                      "the main window (%dx%d, %s) cannot be created; the desktop is %dx%d. The size comes "
                      "from resolutions=\"%s\" of the variant (or the program's width and height): use one "
                      "that fits the screen, or \"*\" for the screen's own size.",
                      state.requested_parameters.width, state.requested_parameters.height,
                      state.requested_parameters.windowed ? "windowed" : "fullscreen", state.desktop.screen_width,
                      state.desktop.screen_height,
                      state.boot.has_resolution_list ? state.boot.resolution_list.c_str() : "");
        report_start_problem(MV_LEVEL_ERROR, text);
        return false;
    }

    resources::install_bitmap_residents();
    resources::set_font_uploader(&font::upload_queued_font);
    if (!render::InitRenderer()) {
        Log(MV_LEVEL_ERROR,
            "Unable to initialize the renderer ('%s'). Tried all listed renderers but was unable "
            "to initialize any.",
            state.boot.renderer_library.c_str());
        char text[1024];
        // Without the renderer's library there is nothing a driver could change: the
        // line that names the places tried has been said already.
        if (platform::renderer_library_missing())
            std::snprintf(text, sizeof text,
                          "Unable to initialize the graphics: the renderer library '%s' could not be "
                          "loaded. Check renderer_implementation in prog.xml and the game's core/ folder.",
                          state.boot.renderer_library.c_str());
        else
            std::snprintf(text, sizeof text,
                      "Unable to initialize the graphics (%dx%d %s). Please try restarting the "
                      "application.\nIf that doesn't help, consider updating your display adapter "
                      "driver software.\nFor more information on how to do this, please see your "
                      "hardware \nmanufacturer's support page.",
                      state.requested_parameters.width, state.requested_parameters.height,
                      state.requested_parameters.windowed ? "windowed" : "fullscreen");
        ShowPopup(MV_LEVEL_ERROR, text);
        platform::destroy_main_window();
        return false;
    }

    platform::load_input_libraries();

    if (state.applied_parameters.no_sound) {
        Log(MV_LEVEL_SYSTEM, "Sounds disabled. Null Sound Implementation in use.");
    } else if (state.boot.sound_library.empty()) {
        Log(MV_LEVEL_INFO, "No sound library named (sound_implementation is empty): Null Sound "
                           "Implementation in use.");
    } else if (platform::start_sound_library()) {
        Log(MV_LEVEL_SYSTEM, "SoundImp initialized.");
    } else {
        Log(MV_LEVEL_WARNING, "No Sound Implementation available.");
    }

    prog->developer_mode = state.boot.developer_mode ? 1 : 0;
    prog->locale = state.boot.has_locale ? state.boot.locale.c_str() : nullptr;
    state.reference_counting = prog->reference_counting != 0;

    Print("Initializing Program '%s'..", prog->title);
    // A program without an init callback has nothing to set up: that is success.
    if (prog->init == nullptr || prog->init()) {
        state.program_initialised = true;
    } else {
        Popup(MV_LEVEL_ERROR, "Program initialization failed.");
        // A game whose init failed has nothing to run: the start failed, and the
        // main routine shuts down at once and ends with 1.
        report_start_problem(MV_LEVEL_ERROR,
                             "the program's init returned false (program '" +
                                 std::string(prog->title, ::strnlen(prog->title, sizeof prog->title)) +
                                 "'): the game did not start. The lines above it in the log say what "
                                 "init tried; make init return true once it has what it needs.");
        state.program_init_failed = true;
    }

    state.show_fps = HasFeature("SHOW_FPS");
    state.render_stereo = HasFeature("RENDER_STEREO");
    state.init_done = true;
    return true;
}

}  // namespace mirvo::runtime
