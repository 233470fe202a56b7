// The stand-in of an interface entry not built yet: it logs "mv->NAME is not
// available yet" at ERROR and returns zero, with the exact signature of its entry.
#pragma once

#include <type_traits>

namespace mirvo::runtime {

void report_missing_entry(const char* name);

template <const char* Name, typename Function>
struct Placeholder;

template <const char* Name, typename R, typename... A>
struct Placeholder<Name, R(A...)> {
    static R call(A...) {
        report_missing_entry(Name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

template <const char* Name, typename R, typename... A>
struct Placeholder<Name, R(A..., ...)> {
    static R call(A..., ...) {
        report_missing_entry(Name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

}  // namespace mirvo::runtime
