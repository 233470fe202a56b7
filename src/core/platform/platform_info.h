// Platform information: the record of what the core runs on.
#pragma once

namespace mirvo::platform {

// Clears and fills the platform information record.
void fill_platform_information();

}  // namespace mirvo::platform
