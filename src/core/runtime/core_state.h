// The core-wide state record: start-up flags, the copies of the program's
// parameter block, the feature lists and the boot settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "mirvo/desktop.h"
#include "mirvo/program.h"

namespace mirvo::runtime {

// Boot settings the configuration reader fills; these are their defaults.
struct BootSettings {
    bool developer_mode = false;
    bool logging = false;
    int32_t logging_verbose_level = 0;
    bool console = false;
    int32_t console_toggle_key = 167;
    std::string renderer_library = "ri_d3d8.dll";
    std::string sound_library = "si_ramp.dll";
    std::string input_libraries[8];
    std::string locale;
    bool has_locale = false;  // none until the configuration names one
    std::string resolution_list;  // the variant's "resolutions" ("*" without); unset when forced
    bool has_resolution_list = false;
    std::string variant_name;
    std::string forced_variant;  // empty: none
    bool forced_resolution = false;
    int32_t forced_width = 0;
    int32_t forced_height = 0;
    std::string pak_folder;  // empty: none
    int32_t byte_order = 1234;
};

struct CoreState {
    uint32_t main_thread_id = 0;
    uint32_t start_time = 0;
    std::string command_line;
    std::atomic<bool> quit{false};
    bool active = false;  // the window's activation sets it
    std::atomic<bool> init_done{false};  // read by program threads (popups, events)
    bool program_initialised = false;
    bool program_init_failed = false;  // init returned false: the run ends after start-up
    bool fallback_program = false;
    bool reference_counting = false;
    ParameterBlock requested_parameters{};
    ParameterBlock applied_parameters{};
    std::string features;
    std::string variant_features;
    bool has_features = false;          // a missing list never matches
    bool has_variant_features = false;
    bool show_fps = false;
    bool render_stereo = false;
    bool hide_cursor = false;
    bool print_reference_count_changes = false;
    bool raw_input_ready = false;
    // The screen: desktop, settled size and orientation, autoscaling and zoom.
    DesktopInfo desktop{};  // the core context points at it
    int32_t boot_width = 0;
    int32_t boot_height = 0;
    int32_t current_orientation = 0;  // the program's orientation code in force
    bool allow_all_resolutions = false;
    bool autoscale = false;
    float scale_x = 1.0f;  // screen pixels per program unit
    float scale_y = 1.0f;
    float offset_x = 0.0f;  // whole screen pixels
    float offset_y = 0.0f;
    float inverse_scale_x = 1.0f;
    float inverse_scale_y = 1.0f;
    float screen_zoom = 1.0f;
    int32_t zoom_offset_x = 0;
    int32_t zoom_offset_y = 0;
    // The renderer's start-up and re-initialisation.
    std::atomic<bool> renderer_ready{false};  // worker threads wait for it (RegainRenderer)
    int32_t init_failures = 0;  // failed first attempts in a row, kept across starts
    bool reinit_pending = false;
    int32_t pixel_order = 0;
    int32_t vertex_color_order = 0;
    bool table_built = false;  // the interface table exists (shutdown runs only then)
    // Program threads were still running when shutdown ended: the program library,
    // the locks and the named mutexes were kept for them, and the process must end
    // without running static destructors under them.
    bool threads_outlived_shutdown = false;
    BootSettings boot;
    // Folder names derived from the program's identity; they form user://.
    std::string developer_folder;
    std::string program_folder;
};

// The one process-wide core state.
CoreState& core();
// Zeroes the core state (the start of pre-initialisation).
void reset_core_state();

// The bound program record, or null.
ProgramInterface* program();
void set_program(ProgramInterface* program);

}  // namespace mirvo::runtime
