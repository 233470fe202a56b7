// Runs a back end's work so that nothing thrown inside (memory running out) leaves
// the library through the C table.
#pragma once

namespace mirvo::backend {

// Runs `work`, answering `otherwise` if it throws.
template <typename Result, typename Work>
Result guarded(Result otherwise, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return otherwise;
    }
}

template <typename Work>
void guarded_void(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

}  // namespace mirvo::backend
