// Vertex and index buffers. Where the driver has buffer storage, each buffer is
// mapped once, persistently and coherently: the core writes its vertices straight
// into the memory the draw reads, with no copy a batch. A fence set at each draw
// makes the next lock wait until the driver has read the buffer, so the core may
// write again at once. Without buffer storage, the writes go to a copy in memory
// that unlock hands to a freshly orphaned buffer.
#include "renderer.h"

namespace mirvo::gl {

void* Renderer::create_buffer(GLenum kind, int32_t count, size_t element) {
    if (!ready_ || count <= 0 || count > (1 << 20)) return nullptr;
    auto buffer = std::make_unique<Buffer>();
    buffer->kind = kind;
    buffer->bytes = static_cast<size_t>(count) * element;
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenBuffers(1, &buffer->id);
    glBindBuffer(kind, buffer->id);
    const auto bytes = static_cast<GLsizeiptr>(buffer->bytes);
    if (persistent_) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(kind, bytes, nullptr, flags);
        buffer->mapped = glMapBufferRange(kind, 0, bytes, flags);
        if (buffer->mapped == nullptr) {
            glDeleteBuffers(1, &buffer->id);
            return nullptr;
        }
    } else {
        glBufferData(kind, bytes, nullptr, GL_STREAM_DRAW);
        buffer->shadow.assign(buffer->bytes, 0);
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &buffer->id);
        return nullptr;
    }
    buffers_.insert(buffer.get());
    return buffer.release();
}

void Renderer::release_buffer(void* handle) {
    auto* buffer = static_cast<Buffer*>(handle);
    if (buffers_.erase(buffer) == 0) return;
    if (gl_context_ != nullptr) {
        if (buffer->fence != nullptr) glDeleteSync(buffer->fence);
        if (buffer->mapped != nullptr) {
            glBindBuffer(buffer->kind, buffer->id);
            glUnmapBuffer(buffer->kind);
        }
        glDeleteBuffers(1, &buffer->id);
    }
    delete buffer;
}

void* Renderer::lock_buffer(void* handle) {
    auto* buffer = static_cast<Buffer*>(handle);
    if (buffers_.count(buffer) == 0) return nullptr;
    if (buffer->fence != nullptr) {
        // Nearly always signalled already: the ring has 32 buffers.
        while (glClientWaitSync(buffer->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) ==
               GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(buffer->fence);
        buffer->fence = nullptr;
    }
    return buffer->memory();
}

void Renderer::unlock_buffer(void* handle) {
    auto* buffer = static_cast<Buffer*>(handle);
    if (buffers_.count(buffer) == 0 || buffer->mapped != nullptr) return;
    glBindBuffer(buffer->kind, buffer->id);
    const auto bytes = static_cast<GLsizeiptr>(buffer->bytes);
    glBufferData(buffer->kind, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(buffer->kind, 0, bytes, buffer->shadow.data());
}

void Renderer::fence(Buffer* buffer) {
    if (buffer->mapped == nullptr) return;
    if (buffer->fence != nullptr) glDeleteSync(buffer->fence);
    buffer->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

}  // namespace mirvo::gl
