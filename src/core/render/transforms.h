// The transform stack: 32 matrices, each the product of the ones below it and its
// own, the top placing everything drawn. Matrices are 16 floats row by row; a point
// is transformed as M x (x, y, z, 1).
#pragma once

#include <cstdint>

#include "mirvo/records.h"

namespace mirvo::render {

constexpr int32_t kMaxTransforms = 32;

// Interface slot 77: pushes top x M (M itself on an empty stack, the identity for
// null); returns the number of entries on the stack afterwards. A full stack
// ignores the push.
int32_t PushTransform(const Matrix* matrix);
// Interface slot 78.
void PopTransform();
// Interface slot 79: a copy of the top (the identity when empty) into `out`.
Matrix* GetTransform(Matrix* out);

// Entries on the stack.
int32_t transform_depth();
// The top, or the identity when the stack is empty.
const Matrix& top_transform();
// Sends the top (or the identity) to the renderer when one is bound.
void send_top_transform();
// Empties the stack.
void reset_transforms();

const Matrix& identity_matrix();
// a x b, row by row: b acts on points first.
Matrix multiply(const Matrix& a, const Matrix& b);
Matrix translation(float x, float y);
Matrix scaling(float x, float y);
// Rotation by `radians` about the z axis: rows (cos, -sin), (sin, cos).
Matrix rotation(float radians);

}  // namespace mirvo::render
