// Vertex and index buffers, and the batch that carries their triangles to the driver.
// The core's buffers are plain memory of ours: it writes its vertices there and
// draws them at once. Each DrawIndexed appends its triangles to the open batch;
// the batch goes to the driver as one draw call, in freshly orphaned buffers, when
// any drawing state changes or the scene ends. So the core's ring of small buffers
// costs one draw call for each run of the same state, and no draw has to wait for
// the driver: no fence (each of which makes the driver flush what it has queued),
// no mapped memory the driver might still be reading.
#include <cstring>

#include "renderer.h"

namespace mirvo::gl {

void* Renderer::create_buffer(GLenum kind, int32_t count, size_t element) {
    if (!ready_ || count <= 0 || count > (1 << 20)) return nullptr;
    auto buffer = std::make_unique<Buffer>();
    buffer->kind = kind;
    buffer->memory.assign(static_cast<size_t>(count) * element, 0);
    buffers_.insert(buffer.get());
    return buffer.release();
}

void Renderer::release_buffer(void* handle) {
    auto* buffer = static_cast<Buffer*>(handle);
    if (buffers_.erase(buffer) == 0) return;
    delete buffer;
}

void* Renderer::lock_buffer(void* handle) {
    auto* buffer = static_cast<Buffer*>(handle);
    if (buffers_.count(buffer) == 0) return nullptr;
    return buffer->memory.data();
}

void Renderer::unlock_buffer(void*) {}

void Renderer::upload_vertices(const Vertex* vertices, size_t count) {
    glBindBuffer(GL_ARRAY_BUFFER, stream_vertices_);
    // A new store each time: the driver may still read the one before.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices,
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    // B, G, R, A bytes arrive in the shader as r, g, b, a.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
}

void Renderer::flush() {
    if (target_ == nullptr && (!batch_points_.empty() || !batch_indices_.empty()))
        take_screen(false);
    if (!batch_points_.empty()) {
        flush_point_sprites();
        return;
    }
    if (batch_indices_.empty()) {
        batch_vertices_.clear();
        return;
    }
    use_program(*batch_program_, texture_, texture_ != nullptr);
    if (batch_sampler_ != 0) glBindSampler(0, batch_sampler_);
    upload_vertices(batch_vertices_.data(), batch_vertices_.size());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch_indices_.size() * sizeof(uint16_t)),
                 batch_indices_.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_indices_.size()), GL_UNSIGNED_SHORT,
                   nullptr);
    if (batch_sampler_ != 0) glBindSampler(0, 0);
    ++draws_;
    batch_vertices_.clear();
    batch_indices_.clear();
}

}  // namespace mirvo::gl
