// Pre-initialisation: core state and interface table, locks, file system, program
// binding, boot configuration, log, and the parameters before video start-up.
#include "fs/file_openers.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "host/host.h"
#include "image/image_loaders.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/platform_info.h"
#include "font/text_state.h"
#include "render/draw_batcher.h"
#include "render/frame.h"
#include "render/render_targets.h"
#include "render/transforms.h"
#include "render/vertex_filters.h"
#include "render/draw_state.h"
#include "resources/sounds.h"
#include "runtime/boot_config.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "runtime/interface_table.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/popups.h"
#include "runtime/program_binding.h"
#include "runtime/resolution.h"
#include "runtime/single_instance.h"
#include "services/extension_commands.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::runtime {

namespace {

// Sets each flag on both the program and requested_parameters. It must run after
// requested_parameters is copied from the program, or that copy would overwrite these flags.
void read_start_features() {
    CoreState& state = core();
    ProgramInterface* prog = program();
    if (HasFeature("MULTITOUCH") || HasFeature("MULTIMOUSE")) {
        prog->multitouch = 1;
        state.requested_parameters.multitouch = 1;
    }
    if (HasFeature("AUTOSCALE")) state.autoscale = true;
    if (HasFeature("NO_SOUND")) {
        prog->no_sound = 1;
        state.requested_parameters.no_sound = 1;
    }
}

}  // namespace

bool pre_initialise() {
    // Kept across reset_core_state and put back into the fresh state further down.
    std::string command_line = core().command_line;

    services::create_thread_registry();

    // Every module is reset here, so a second run in the same process starts from empty state.
    reset_core_state();
    reset_interface_table();
    reset_popups();
    forget_start_problems();
    render::reset_draw_state();
    render::reset_batcher();
    render::reset_vertex_filters();
    render::reset_transforms();
    render::reset_render_targets();
    render::reset_frame_state();
    services::reset_extension_commands();
    font::reset_text_state();
    resources::reset_sounds();
    platform::reset_implementation_libraries();
    CoreState& state = core();
    state.command_line = command_line;
    state.table_built = true;

    state.main_thread_id = host::Host::current_thread_id();
    state.start_time = host::current().now_ms();
    state.screen_zoom = 1.0f;
    state.zoom_offset_x = 0;
    state.zoom_offset_y = 0;

    services::create_core_locks();

    platform::FillPlatformInformation();

    fs::register_file_openers();
    // Built once so the program can be bound, and built again below after the boot configuration
    // and the parameter check have run.
    fs::build_roots();

    // A failed binding returns before the log opens, so nothing of it reaches a log file.
    if (!bind_program()) return false;

    state.requested_parameters = program()->parameters;

    read_boot_configuration();

    read_start_features();

    check_program_parameters();
    fs::build_roots();
    fs::create_folders("user://");

    ReadDesktopSize();

    // Opens only after the boot configuration has been read, because it uses the logging settings.
    // Problems reported before this point are kept and recorded once it opens.
    open_log();
    Log(MV_LEVEL_SYSTEM, "Logging Verbose Level set to %d.", state.boot.logging_verbose_level);

    enforce_single_instance();

    platform::ensure_renderer_library();

    send_parameter_check_event();

    // Uses the bound program's width and height, which is why it comes after binding and the
    // parameter check.
    apply_package_lists();

    SettleProgramSize();

    fs::add_default_search_paths();

    state.print_reference_count_changes = HasFeature("PRINT_REFERENCE_COUNT_CHANGES");
    state.hide_cursor = HasFeature("HIDE_CURSOR");

    Log(MV_LEVEL_SYSTEM, "MV Core PreInitialized.");

    // Runs after the log is open, so this failure is recorded before pre-initialisation reports
    // false.
    if (!image::initialise_image_loaders()) {
        Log(MV_LEVEL_ERROR, "MIRVO Image Loader unable to initialize.");
        return false;
    }
    return true;
}

}  // namespace mirvo::runtime
