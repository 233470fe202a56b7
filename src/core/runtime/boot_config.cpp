// The boot configuration. Until the game's configuration files are read, the
// settings come from a preset (tests) or from the interim defaults below, which
// keep the log and its file on so that every run leaves a readable record.
#include "runtime/boot_config.h"

#include <optional>

#include "runtime/core_state.h"
#include "runtime/lifecycle.h"

namespace mirvo::runtime {

namespace {
std::optional<BootSettings> g_preset;

BootSettings interim_defaults() {
    BootSettings settings;
    settings.console = true;
    settings.logging = true;
    return settings;
}
}  // namespace

void preset_boot_settings(const BootSettings& settings) { g_preset = settings; }
void clear_preset_boot_settings() { g_preset.reset(); }

void read_boot_configuration() {
    core().boot = g_preset ? *g_preset : interim_defaults();
    // Known from here on, so the program checks that follow can raise their popups.
    program()->developer_mode = core().boot.developer_mode ? 1 : 0;
}

void apply_package_lists() {}

}  // namespace mirvo::runtime
