// The single-instance rule: one running instance per program id.
#pragma once

namespace mirvo::runtime {

// Ends the process (0) when another instance runs and its window is found.
void enforce_single_instance();

}  // namespace mirvo::runtime
