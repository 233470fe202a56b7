// The boot configuration: the game's settings read at pre-initialisation.
#pragma once

namespace mirvo::runtime {

// Applies the boot settings and the program's identity overrides.
void read_boot_configuration();
// Applies the package lists of the configuration.
void apply_package_lists();

}  // namespace mirvo::runtime
