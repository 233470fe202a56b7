// The core interface table: built at the core reset and again when the renderer
// library is bound.
#pragma once

#include <cstdint>
#include <optional>

#include "mirvo/interface.h"

namespace mirvo::runtime {

// The table's storage; its address never changes.
MirvoInterface* interface_table();

// Writes every entry. `vertex_colour_order` is the bound renderer's answer to its
// vertex colour order question, or none when no renderer is bound.
void build_interface_table(std::optional<int32_t> vertex_colour_order);
// The first build: zeroes the storage, then builds with no renderer.
void reset_interface_table();

}  // namespace mirvo::runtime
