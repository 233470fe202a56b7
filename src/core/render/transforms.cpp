// The transform stack. Pushing multiplies the new matrix onto the top, so a child
// transform works inside its parent's space.
#include "render/transforms.h"

#include <cmath>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "runtime/log.h"

namespace mirvo::render {

namespace {

// top −1 means empty; entries[0..top] hold the stack, each already multiplied by everything below
// it.
struct TransformStack {
    Matrix entries[kMaxTransforms];
    int32_t top = -1;
};

TransformStack g_transforms;

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

}  // namespace

const Matrix& identity_matrix() {
    return kIdentity;
}

// Row-major product: result[row][column] = Σ a[row][k]·b[k][column], each element stored at row*4
// + column.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + column];
            result.m[row * 4 + column] = sum;
        }
    return result;
}

Matrix translation(float x, float y) {
    Matrix result = kIdentity;
    // m[3] and m[7] are the last column of rows 0 and 1, so M × (x, y, z, 1) adds the offsets. For
    // example, translation(5, 2) maps (1, 1) to (6, 3).
    result.m[3] = x;
    result.m[7] = y;
    return result;
}

Matrix scaling(float x, float y) {
    Matrix result = kIdentity;
    result.m[0] = x;
    result.m[5] = y;
    return result;
}

Matrix rotation(float radians) {
    Matrix result = kIdentity;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    result.m[0] = c;
    result.m[1] = -s;
    result.m[4] = s;
    result.m[5] = c;
    return result;
}

int32_t transform_depth() {
    return g_transforms.top + 1;
}

const Matrix& top_transform() {
    return g_transforms.top >= 0 ? g_transforms.entries[g_transforms.top] : kIdentity;
}

void send_top_transform() {
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetTransform(renderer, &top_transform());
}

void reset_transforms() {
    g_transforms = TransformStack{};
}

int32_t PushTransform(const Matrix* matrix) {
    TransformStack& stack = g_transforms;
    // The stack is full when top is 31; the call then returns 32 without flushing or changing the
    // top.
    if (stack.top >= kMaxTransforms - 1) return kMaxTransforms;
    // Quads already batched are drawn under the old top before it changes.
    Flush();
    Matrix pushed = kIdentity;
    if (matrix != nullptr)
        pushed = stack.top < 0 ? *matrix : multiply(stack.entries[stack.top], *matrix);
    stack.entries[++stack.top] = pushed;
    send_top_transform();
    return stack.top + 1;
}

void PopTransform() {
    TransformStack& stack = g_transforms;
    if (stack.top < 0) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "Calling MV_PopTransform() too many times! Check your code!");
        return;
    }
    --stack.top;
    // With no renderer bound only the index moves, so there is no flush and nothing is sent.
    if (platform::renderer_imp() == nullptr) return;
    Flush();
    send_top_transform();
}

Matrix* GetTransform(Matrix* out) {
    // A null `out` writes nothing and returns null.
    if (out != nullptr) *out = top_transform();
    return out;
}

}  // namespace mirvo::render
