// The vertex filter stack. Entries below a null callback stay on the stack but are
// not run until the null entry is popped.
#include "render/vertex_filters.h"

#include "render/draw_batcher.h"

namespace mirvo::render {

VertexFilterStack g_vertex_filters;

void PushVertexFilter(VertexFilterCallback callback, void* user_data) {
    VertexFilterStack& stack = g_vertex_filters;
    if (stack.top >= kMaxVertexFilters - 1) return;
    ++stack.top;
    stack.entries[stack.top] = {callback, user_data};
    if (callback == nullptr) stack.first_active = stack.top + 1;
    update_inline_quads();
}

void PopVertexFilter() {
    VertexFilterStack& stack = g_vertex_filters;
    if (stack.top < 0) return;
    const int32_t removed = stack.top--;
    update_inline_quads();
    if (removed > stack.first_active) return;
    // The removed entry hid the ones below it (or was the first active one): the
    // nearest null callback below now decides what is active.
    stack.first_active = 0;
    for (int32_t i = stack.top; i >= 0; --i) {
        if (stack.entries[i].callback == nullptr) {
            stack.first_active = i + 1;
            break;
        }
    }
}

bool8 RemoveVertexFilter(VertexFilterCallback callback, void* user_data) {
    VertexFilterStack& stack = g_vertex_filters;
    for (int32_t i = stack.first_active; i <= stack.top; ++i) {
        const VertexFilter& entry = stack.entries[i];
        if (entry.callback != callback || entry.user_data != user_data) continue;
        for (int32_t j = i; j < stack.top; ++j) stack.entries[j] = stack.entries[j + 1];
        stack.entries[stack.top--] = {};
        update_inline_quads();
        return 1;
    }
    return 0;
}

void ApplyVertexFilters(Vertex* vertices, int32_t count) {
    const VertexFilterStack& stack = g_vertex_filters;
    for (int32_t i = stack.first_active; i <= stack.top; ++i)
        if (stack.entries[i].callback != nullptr)
            stack.entries[i].callback(vertices, count, stack.entries[i].user_data);
}

void ApplyVertexFilter(Vertex* vertex) {
    if (vertex != nullptr) ApplyVertexFilters(vertex, 1);
}

void reset_vertex_filters() {
    g_vertex_filters = VertexFilterStack{};
    update_inline_quads();
}
int32_t vertex_filter_top() {
    return g_vertex_filters.top;
}
int32_t first_active_vertex_filter() {
    return g_vertex_filters.first_active;
}

}  // namespace mirvo::render
