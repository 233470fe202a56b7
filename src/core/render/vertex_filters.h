// The vertex filter stack: up to 16 callbacks that see every batched quad's four
// vertices before they are written. A null callback hides the entries below it.
#pragma once

#include <cstdint>

#include "mirvo/records.h"
#include "mirvo/types.h"

namespace mirvo::render {

constexpr int32_t kMaxVertexFilters = 16;

// Interface slots 80 to 83.
void PushVertexFilter(VertexFilterCallback callback, void* user_data);
void PopVertexFilter();
bool8 RemoveVertexFilter(VertexFilterCallback callback, void* user_data);
void ApplyVertexFilter(Vertex* vertex);  // slot 83: one vertex

// Runs the active filters, from the first active entry up to the top, on `count`
// vertices.
void ApplyVertexFilters(Vertex* vertices, int32_t count);
struct VertexFilter {
    VertexFilterCallback callback = nullptr;
    void* user_data = nullptr;
};

struct VertexFilterStack {
    VertexFilter entries[kMaxVertexFilters];
    int32_t top = -1;  // -1: empty
    int32_t first_active = 0;
};

extern VertexFilterStack g_vertex_filters;

// Whether any entry is on the stack (active or not); asked for every quad.
inline bool vertex_filters_in_use() {
    return g_vertex_filters.top >= 0;
}
// Empties the stack.
void reset_vertex_filters();

// The stack as it stands, for tests: the top index (-1 when empty) and the first
// active index.
int32_t vertex_filter_top();
int32_t first_active_vertex_filter();

}  // namespace mirvo::render
