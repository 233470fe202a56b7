// Builds the interface table from the one list of entries: placeholders first,
// then the operations built so far, the SetColor packing, the shared entries and
// the shader sub-table.
#include "runtime/interface_table.h"

#include <cstring>
#include <type_traits>

#include "mirvo/levels.h"
#include "runtime/interface_bindings.h"
#include "runtime/interface_placeholder.h"
#include "runtime/log.h"

namespace mirvo::runtime {

// Every placeholder calls this with its own entry name, so each call to an unbuilt entry logs one
// ERROR line.
void report_missing_entry(const char* name) { Log(MV_LEVEL_ERROR, "mv->%s is not available yet", name); }

namespace {

MirvoInterface g_table;
MirvoShaderTable g_shader_table;

// Turns a field's function-pointer type into its function type, so Placeholder's specialisations
// can pick out the return and parameter types, including the variadic form.
template <typename Field>
using FunctionOf = std::remove_pointer_t<Field>;

// A string literal cannot be a template argument, so each entry gets a named char array (for
// example kName_Print holds "Print") that Placeholder takes as its Name.
#define MV_ENTRY_NAME(index, Name, Ret, Params) constexpr char kName_##Name[] = #Name;
MV_INTERFACE_ENTRIES(MV_ENTRY_NAME)
MV_SHADER_ENTRIES(MV_ENTRY_NAME)
#undef MV_ENTRY_NAME

}  // namespace

MirvoInterface* interface_table() { return &g_table; }

// Order matters. Bindings overwrite placeholders, and aliases are copied last so they take the
// final pointers rather than placeholders.
void build_interface_table(std::optional<int32_t> vertex_colour_order) {
#define MV_FILL_PLACEHOLDER(index, Name, Ret, Params) \
    g_table.Name = &Placeholder<kName_##Name, FunctionOf<decltype(MirvoInterface::Name)>>::call;
    MV_INTERFACE_ENTRIES(MV_FILL_PLACEHOLDER)
#undef MV_FILL_PLACEHOLDER

#define MV_FILL_SHADER_PLACEHOLDER(index, Name, Ret, Params) \
    g_shader_table.Name = &Placeholder<kName_##Name, FunctionOf<decltype(MirvoShaderTable::Name)>>::call;
    MV_SHADER_ENTRIES(MV_FILL_SHADER_PLACEHOLDER)
#undef MV_FILL_SHADER_PLACEHOLDER

#define MV_FILL_BINDING(Name, operation) g_table.Name = &operation;
    MV_CORE_BINDINGS(MV_FILL_BINDING)
#undef MV_FILL_BINDING
#define MV_FILL_SHADER_BINDING(Name, operation) g_shader_table.Name = &operation;
    MV_SHADER_BINDINGS(MV_FILL_SHADER_BINDING)
#undef MV_FILL_SHADER_BINDING

    // Blue first unless a bound renderer asks for red first.
    bool red_first = vertex_colour_order.has_value() && *vertex_colour_order == 0;
    // Red first only when an order is given and it is 0. With no order, as from
    // reset_interface_table, or any other value, blue comes first.
    g_table.SetColor = red_first ? &render::SetColorRedFirst : &render::SetColorBlueFirst;
    render::set_vertex_colour_order(!red_first);

#define MV_FILL_ALIAS(index, Name, same_index, SameName) g_table.Name = g_table.SameName;
    MV_INTERFACE_ALIASES(MV_FILL_ALIAS)
#undef MV_FILL_ALIAS

    g_table.ShaderTable = &g_shader_table;
}

// Zeroes the whole table, then rebuilds it with no renderer order, which gives blue-first
// SetColor.
void reset_interface_table() {
    std::memset(static_cast<void*>(&g_table), 0, sizeof g_table);
    build_interface_table(std::nullopt);
}

}  // namespace mirvo::runtime
