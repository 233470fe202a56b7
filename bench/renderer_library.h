// A Mirvo renderer library (ri_soft.so, ri_gl.so) loaded by the renderer benchmarks
// and fed the way the core's batcher feeds it: a ring of 256-vertex buffers, one
// DrawIndexed per 64 quads of a scene from renderer_scenes.h, then EndScene, which
// presents the frame into the library's window.
#pragma once

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mirvo/mirvo.h"
#include "renderer_scenes.h"

namespace renderer_scenes {

namespace library_core {

// Serves as both Log and Popup in the core table: the message is dropped and 0 returned.
inline int32_t quiet_log(LogLevel, const char*, ...) {
    return 0;
}
inline int32_t quiet_print(const char*, ...) {
    return 0;
}
// Files for the renderers' screenshots: plain host paths.
inline FileHandle* open_file(const char* name, const char* mode) {
    // A mode starting with 'w' opens for binary writing, any other for binary reading; the FILE*
    // goes back cast to the core's FileHandle, null when fopen fails.
    return reinterpret_cast<FileHandle*>(std::fopen(name, mode[0] == 'w' ? "wb" : "rb"));
}
inline int32_t write_file(const void* data, int32_t length, FileHandle* file) {
    // Reports the count of bytes fwrite stored, so a short write shows as less than length.
    return static_cast<int32_t>(
        std::fwrite(data, 1, static_cast<size_t>(length), reinterpret_cast<FILE*>(file)));
}
inline void close_file(FileHandle* file) {
    std::fclose(reinterpret_cast<FILE*>(file));
}

// The core table the libraries see: quiet logging and plain files.
inline MirvoInterface* core() {
    // Built once on the first call and shared by every RendererLibrary; members not set here stay
    // zero from the value-initialisation.
    static MirvoInterface table = [] {
        MirvoInterface t{};
        t.Log = quiet_log;
        t.Print = quiet_print;
        t.Popup = quiet_log;
        t.OpenFile = open_file;
        t.WriteFile = write_file;
        t.CloseFile = close_file;
        return t;
    }();
    return &table;
}

}  // namespace library_core

// Loads one renderer library, uploads the textures once, then draws each scene in batches of at
// most 64 quads from a ring of 32 vertex buffers; start must succeed before command, activate or
// draw.
class RendererLibrary {
  public:
    virtual ~RendererLibrary() = default;

    bool start(const char* file, SDL_Window* window, const std::vector<Pixels>& textures) {
        void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        auto get =
            reinterpret_cast<MIRVO_RendImp_GetInterfaceFn>(::dlsym(library, MV_RENDIMP_EXPORT));
        imp_ = get != nullptr ? get() : nullptr;
        if (imp_ == nullptr) return false;
        MirvoInterface* core = library_core::core();
        context_.core = core;
        context_.host_window = window;
        // The library gets the table before Init, which receives it again with the context and the
        // window size.
        ops().SetCoreInterface(imp_, core);
        ParameterBlock parameters{};
        parameters.width = kWidth;
        parameters.height = kHeight;
        parameters.windowed = 1;
        if (!ops().Init(imp_, core, &context_, &parameters)) return false;
        // Whatever context is current right after Init is taken as the library's; null when none
        // is, and activate then does nothing.
        gl_context_ = SDL_GL_GetCurrentContext();
        window_ = window;
        // 256 vertices hold exactly 64 quads of four vertices.
        for (void*& buffer : ring_) buffer = ops().CreateVertexBuffer(imp_, 256);
        // 384 indices are 64 quads times 6, filled once and used by every DrawIndexed.
        quad_indices_ = ops().CreateIndexBuffer(imp_, 384);
        uint16_t* index = ops().LockIndexBuffer(imp_, quad_indices_);
        for (uint16_t q = 0; q < 64; ++q) {
            const uint16_t pattern[6] = {0, 1, 2, 1, 2, 3};
            for (int i = 0; i < 6; ++i)
                index[q * 6 + i] = static_cast<uint16_t>(4 * q + pattern[i]);
        }
        bitmaps_.resize(textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            Bitmap& b = bitmaps_[i];
            b.width = b.pixel_width = textures[i].width;
            b.height = b.pixel_height = textures[i].height;
            // The bitmap points straight at the caller's pixel vector, so those pixels must still
            // be there when UploadBitmap reads them.
            b.pixels = const_cast<uint32_t*>(textures[i].data.data());
            if (!ops().UploadBitmap(imp_, &b)) return false;
        }
        return true;
    }

    const char* command(const char* name, const char* argument) {
        return reinterpret_cast<const char*>(ops().ExtensionCommand(imp_, name, argument));
    }

    // Its OpenGL context (if it has one) current again after another renderer drew.
    void activate() {
        if (gl_context_ != nullptr) SDL_GL_MakeCurrent(window_, gl_context_);
    }
    SDL_GLContext gl_context() const { return gl_context_; }

    // One frame of the scene, presented.
    void draw(const Scene& scene) {
        activate();
        const RendImpOps& o = ops();
        o.BeginScene(imp_, 0);
        o.Clear(imp_, 0x203040, 0, 0);
        o.SetBlendMode(imp_, 0);
        o.SetDrawMode(imp_, 1);
        // scene.texture indexes the textures given to start; the handle is what the upload left in
        // the bitmap's hw.renderer_data.
        o.SetTexture(imp_, 0, bitmaps_[static_cast<size_t>(scene.texture)].hw.renderer_data);
        const Bitmap& bitmap = bitmaps_[static_cast<size_t>(scene.texture)];
        const float w = static_cast<float>(bitmap.width), h = static_cast<float>(bitmap.height);
        Vertex* v = o.LockVertexBuffer(imp_, ring_[ring_position_]);
        int quads = 0;
        for (const Sprite& s : scene.sprites) {
            // Half extents of the scaled picture: scene c's 64-pixel tile at scale 40/32 gives hw
            // = hh = 40.
            const float hw = w * s.scale / 2, hh = h * s.scale / 2;
            const float c = std::cos(s.angle), sn = std::sin(s.angle);
            // Corners in the order the 0,1,2 / 1,2,3 index pattern and the uv table expect.
            const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
            const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                const float dx = corner[k][0], dy = corner[k][1];
                Vertex& out = v[quads * 4 + k];
                // With y growing down the screen, a positive angle turns the quad clockwise about
                // its centre.
                out.x = scene.rotated ? s.x + dx * c - dy * sn : s.x + dx;
                out.y = scene.rotated ? s.y + dx * sn + dy * c : s.y + dy;
                out.z = 0.5f;
                out.colour = 0xFFFFFFFFu;
                out.u = uv[k][0];
                out.v = uv[k][1];
            }
            // A full buffer is drawn at once and flush hands back the next one locked.
            if (++quads == 64) v = flush(quads);
        }
        // The remainder: 10,000 sprites make 156 full batches of 64 and one of 16 quads.
        if (quads > 0) flush(quads);
        o.EndScene(imp_);
        // Runs after EndScene, so an override that waits covers the presented frame.
        finish();
    }

  protected:
    // Called after each frame: a library drawing through OpenGL waits for it here.
    virtual void finish() {}

  private:
    const RendImpOps& ops() const { return *imp_->ops; }
    Vertex* flush(int& quads) {
        // The ring position outlives the frame, so consecutive batches and frames cycle through
        // all 32 buffers.
        ops().UnlockVertexBuffer(imp_, ring_[ring_position_]);
        // Each quad is 4 vertices and 2 triangles.
        ops().DrawIndexed(imp_, ring_[ring_position_], quads * 4, quad_indices_, quads * 2);
        ring_position_ = (ring_position_ + 1) % 32;
        quads = 0;
        return ops().LockVertexBuffer(imp_, ring_[ring_position_]);
    }

    RendImp* imp_ = nullptr;
    CoreContext context_{};
    void* ring_[32] = {};
    int ring_position_ = 0;
    void* quad_indices_ = nullptr;
    std::vector<Bitmap> bitmaps_;
    SDL_GLContext gl_context_ = nullptr;
    SDL_Window* window_ = nullptr;
};

}  // namespace renderer_scenes
