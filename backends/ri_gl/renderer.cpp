// The OpenGL renderer's device: the context on the host's window, the screen's own
// framebuffer, textures and render targets, the drawing state, and presenting.
#include "renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/window_mode.h"
#include "mirvo/ri_gl.h"

namespace mirvo::gl {

namespace {

// Upper bound on any screen or target side, which still applies before the driver's texture limit
// is known.
constexpr int32_t kLargestScreen = 16384;

bool acceptable_size(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kLargestScreen && height <= kLargestScreen;
}

}  // namespace

// The dot3 parameters start as a light along +z (param 0) with full strength (param 1) and no
// ambient (param 2 stays 0). A flat normal then gives lit = 1, so a lit bitmap looks exactly like
// its base colour.
Renderer::Renderer() {
    set_transform(nullptr);
    for (auto& param : params_) std::fill(std::begin(param), std::end(param), 0.0f);
    params_[0][2] = 1.0f;  // the light faces the viewer
    std::fill(std::begin(params_[1]), std::end(params_[1]), 1.0f);
    // The host makes its window for OpenGL when this is set before the window is.
    SDL_SetHint(MV_RI_GL_WINDOW_HINT, "1");
}

// Works whether or not init succeeded: without a context, shutdown frees only the bookkeeping
// objects.
Renderer::~Renderer() {
    shutdown();
}

// Dropped when there is no core or no Log. The text is passed as the argument of "%s", so any
// percent signs in it are printed as they are.
void Renderer::log(int32_t level, const std::string& text) const {
    if (core_ != nullptr && core_->Log != nullptr)
        core_->Log(static_cast<LogLevel>(level), "%s", text.c_str());
}

std::string Renderer::description() const {
    return gl_description_.empty() ? "Mirvo OpenGL renderer (OpenGL 3.3 core)"
                                   : "Mirvo OpenGL renderer (" + gl_description_ + ")";
}

// Before init, only the size bounds apply; the driver's texture limit is checked once ready_.
// Without SDL video every size in bounds is accepted. A listed display mode of that exact size
// passes; otherwise the size must fit the desktop (on a 1920x1080 desktop, 1280x720 passes and
// 2560x1440 fails), unless the desktop mode cannot be read.
bool Renderer::resolution_supported(int32_t width, int32_t height) const {
    if (!acceptable_size(width, height)) return false;
    if (ready_ && (width > max_texture_ || height > max_texture_)) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
    const int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height)
            return true;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return true;
    return width <= desktop.w && height <= desktop.h;
}

// A null core keeps the one already set, and a running device is shut down first. The SDL
// attributes must be set right before SDL_GL_CreateContext, which reads them.
bool Renderer::init(MirvoInterface* core, CoreContext* context, ParameterBlock* parameters) {
    if (core != nullptr) core_ = core;
    if (ready_) shutdown();
    context_ = context;
    if (parameters == nullptr) return false;
    if (!acceptable_size(parameters->width, parameters->height)) {
        log(MV_LEVEL_ERROR, "ri_gl: unusable screen size");
        return false;
    }
    window_ = context != nullptr ? static_cast<SDL_Window*>(context->host_window) : nullptr;
    if (window_ == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: there is no window to draw in");
        return false;
    }
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: the window was not made for OpenGL");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the screen's framebuffer has its own
    gl_context_ = SDL_GL_CreateContext(window_);
    if (gl_context_ == nullptr) {
        log(MV_LEVEL_ERROR, std::string("ri_gl: no OpenGL 3.3 context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, gl_context_);
    // A new context number makes compile_shader rebuild every game shader for this context.
    ++context_number_;
    if (epoxy_gl_version() < 33) {
        // epoxy reports the version as major * 10 + minor, so 32 prints as "3.2".
        log(MV_LEVEL_ERROR, "ri_gl: the driver offers OpenGL " +
                                std::to_string(epoxy_gl_version() / 10) + "." +
                                std::to_string(epoxy_gl_version() % 10) + ", 3.3 is needed");
        shutdown();
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // the core paces the frames
    // Decides whether reset can call glGetGraphicsResetStatus, which is core from 4.5 and
    // otherwise comes with that extension.
    robust_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_);
    const char* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    gl_description_ = std::string(renderer_name != nullptr ? renderer_name : "?") + ", OpenGL " +
                      (version != nullptr ? version : "?");

    // Both screens are opaque render targets of the core's size; any failure here undoes the whole
    // init through shutdown.
    if (!make_programs() ||
        !make_texture(screen_, parameters->width, parameters->height, nullptr, true, true) ||
        !make_texture(presented_, parameters->width, parameters->height, nullptr, true, true)) {
        log(MV_LEVEL_ERROR, "ri_gl: could not make the screen's framebuffer");
        shutdown();
        return false;
    }
    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    glGenBuffers(1, &stream_vertices_);
    glGenBuffers(1, &stream_indices_);
    glGenSamplers(1, &linear_sampler_);
    glSamplerParameteri(linear_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(linear_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(linear_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(linear_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One call fills the contiguous 2x3 array. The address index uses the same numbering as
    // mv_wrap in the shaders: 0 clamps, 1 repeats, 2 mirrors.
    glGenSamplers(6, &samplers_[0][0]);
    for (int bilinear = 0; bilinear < 2; ++bilinear)
        for (int address = 0; address < 3; ++address) {
            const GLuint sampler = samplers_[bilinear][address];
            const GLint filter = bilinear != 0 ? GL_LINEAR : GL_NEAREST;
            const GLint wrap =
                address == 1 ? GL_REPEAT : (address == 2 ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE);
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
        }
    // Preset to 1 in case the query leaves them unset; as_point_sprites rejects any square whose
    // side exceeds largest_point_.
    GLfloat point_sides[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, point_sides);
    largest_point_ = std::min(point_sides[1], 256.0f);
    // Point sprites' own coordinates run down the rows, as the targets' rows do.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glEnable(GL_DEPTH_CLAMP);  // depth is clamped to the range, never clipped
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    // A draw at exactly the stored depth still passes, so layers at one depth draw in submission
    // order.
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ready_ = true;
    // target_ is cleared before reset_state, so reset_viewport measures the clip rectangle against
    // the screen.
    target_ = nullptr;
    carry_pending_ = false;
    reset_state();
    clear(0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, presented_.framebuffer);
    glClearColor(0, 0, 0, 1);
    // The scissor is turned off so the clear covers the whole of presented_; apply_scissor then
    // restores it from the clip rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    apply_scissor();
    bind_target();
    return true;
}

// blend_ is set to -1 because set_blend_mode skips a mode equal to the current one; this forces
// mode 0 to reach OpenGL.
void Renderer::reset_state() {
    set_transform(nullptr);
    blend_ = -1;
    set_blend_mode(0);
    draw_mode_ = 1;
    address_ = 0;
    smooth_ = true;
    set_depth_test(false);
    // The vertex shaders map this range onto 0..1: with 0.1..1, a depth of 0.55 becomes 0.5.
    depth_min_ = 0.1f;
    depth_max_ = 1.0f;
    texture_ = texture1_ = nullptr;
    shader_ = nullptr;
    reset_viewport();
}

// Flushes first so pending draws land on the old screen. Fails when the device was lost, when the
// host's window is no longer the one the context was made on, or when the window mode cannot be
// set; otherwise both screens are made again at the new size and cleared to opaque black.
bool Renderer::reset(int32_t width, int32_t height, bool windowed) {
    if (!ready_ || !acceptable_size(width, height) || width > max_texture_ || height > max_texture_)
        return false;
    flush();
    // A lost device cannot be reset in place: the core then builds everything anew.
    if (robust_ && glGetGraphicsResetStatus() != GL_NO_ERROR) {
        log(MV_LEVEL_WARNING, "ri_gl: the OpenGL device was lost");
        return false;
    }
    SDL_Window* window =
        context_ != nullptr ? static_cast<SDL_Window*>(context_->host_window) : nullptr;
    if (window != window_) return false;  // a new window needs a new context
    if (window != nullptr && !mirvo::backend::set_window_mode(window, width, height, windowed))
        return false;
    // Only the screen changes; textures, targets, buffers and programs stay.
    carry_pending_ = false;
    if (!make_texture(screen_, width, height, nullptr, true, true) ||
        !make_texture(presented_, width, height, nullptr, true, true))
        return false;
    for (Texture* screen : {&screen_, &presented_}) {
        glBindFramebuffer(GL_FRAMEBUFFER, screen->framebuffer);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }
    bind_target();
    // A render target keeps its size, so its viewport stays; only drawing to the screen needs the
    // new clip rectangle.
    if (target_ == nullptr) reset_viewport();
    return true;
}

// Makes the context current first so every GL deletion goes to it. Without a context only the C++
// objects are freed; afterwards no GL names are kept and ready_ is false.
void Renderer::shutdown() {
    if (gl_context_ != nullptr && window_ != nullptr) SDL_GL_MakeCurrent(window_, gl_context_);
    if (gl_context_ != nullptr) {
        for (Texture* texture : textures_) {
            destroy_texture(*texture);
            delete texture;
        }
        for (Buffer* buffer : buffers_) delete buffer;
        destroy_texture(screen_);
        destroy_texture(presented_);
        release_programs();
        if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
        if (stream_vertices_ != 0) glDeleteBuffers(1, &stream_vertices_);
        if (stream_indices_ != 0) glDeleteBuffers(1, &stream_indices_);
        if (linear_sampler_ != 0) glDeleteSamplers(1, &linear_sampler_);
        if (samplers_[0][0] != 0) glDeleteSamplers(6, &samplers_[0][0]);
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(gl_context_);
    } else {
        for (Texture* texture : textures_) delete texture;
        for (Buffer* buffer : buffers_) delete buffer;
    }
    textures_.clear();
    buffers_.clear();
    vertex_array_ = linear_sampler_ = stream_vertices_ = stream_indices_ = 0;
    batch_vertices_.clear();
    batch_indices_.clear();
    batch_points_.clear();
    // Zeroed so that a second shutdown skips deleting the samplers.
    std::memset(samplers_, 0, sizeof samplers_);
    gl_context_ = nullptr;
    target_ = texture_ = texture1_ = nullptr;
    shader_ = nullptr;
    ready_ = false;
}

// --- textures -------------------------------------------------------------------

Texture* Renderer::known_texture(void* handle) const {
    // Only pointers stored in textures_ are accepted, so a stale or unknown handle yields null
    // instead of a texture.
    Texture* texture = static_cast<Texture*>(handle);
    return texture != nullptr && textures_.count(texture) != 0 ? texture : nullptr;
}

// Flushes and destroys the old texture first, then drains the GL error queue so the glGetError
// below reports only this upload. On failure, destroy_texture zeroes the sizes set just before the
// check.
bool Renderer::make_texture(Texture& texture, int32_t width, int32_t height, const void* pixels,
                            bool render_target, bool opaque) {
    flush();  // the batch may draw with the texture made again
    destroy_texture(texture);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // Sampling is the shaders' own (texel fetches), so one level, unfiltered.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // B, G, R, A bytes are the driver's own order: no conversion on upload.
    // The screen keeps no alpha (it is always opaque), which spares the blending a
    // channel.
    glTexImage2D(GL_TEXTURE_2D, 0, opaque ? GL_RGB8 : GL_RGBA8, width, height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels);
    texture.width = width;
    texture.height = height;
    texture.render_target = render_target;
    if (glGetError() != GL_NO_ERROR) {
        destroy_texture(texture);
        return false;
    }
    if (render_target) {
        // The depth buffer comes with the first draw that tests depth (see
        // give_depth), so frames that never test it neither clear nor carry one.
        glGenFramebuffers(1, &texture.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Cleared to transparent black with the scissor off; bind_target afterwards rebinds the
        // framebuffer being drawn to, since this one is now bound.
        if (complete) {
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            apply_scissor();
        }
        bind_target();
        if (!complete) {
            destroy_texture(texture);
            return false;
        }
    }
    return true;
}

// A target's depth buffer, made when a draw first tests depth on it, holds the
// farthest depth everywhere: what it would hold had it been there from the start,
// since only draws that test depth write it.
void Renderer::give_depth(Texture& texture) {
    // Runs once per target; textures without a framebuffer get no depth buffer.
    if (texture.depth != 0 || texture.framebuffer == 0) return;
    // Drains old errors so the check below concerns only this attachment.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenRenderbuffers(1, &texture.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, texture.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, texture.width, texture.height);
    glBindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, texture.depth);
    if (glGetError() != GL_NO_ERROR ||
        glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Drawn without depth rather than not at all.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &texture.depth);
        texture.depth = 0;
        log(MV_LEVEL_WARNING, "ri_gl: no depth buffer for a target; drawn without depth");
    } else {
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
        // glClear respects the depth mask, so the mask is forced on for the clear and then set
        // back to match depth_test_.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDepthMask(depth_test_ ? GL_TRUE : GL_FALSE);
        apply_scissor();
    }
    // The framebuffer bound above may not be the one being drawn to, so the drawn one is bound
    // again.
    const Texture* drawn = target_ != nullptr ? target_ : &screen_;
    glBindFramebuffer(GL_FRAMEBUFFER, drawn->framebuffer);
}

// Can be called again on a destroyed texture: every name is zeroed after deletion.
void Renderer::destroy_texture(Texture& texture) {
    if (texture.framebuffer != 0) glDeleteFramebuffers(1, &texture.framebuffer);
    if (texture.depth != 0) glDeleteRenderbuffers(1, &texture.depth);
    if (texture.id != 0) glDeleteTextures(1, &texture.id);
    texture.framebuffer = texture.depth = texture.id = 0;
    texture.width = texture.height = 0;
}

// The bitmap's hw fields map the whole texture (0..1 both ways). The Texture is owned by textures_
// from here until free_texture or shutdown, and renderer_data is the handle later checked by
// known_texture.
bool Renderer::upload(Bitmap* bitmap) {
    if (!ready_ || bitmap == nullptr || bitmap->pixels == nullptr) return false;
    const int32_t width = bitmap->pixel_width, height = bitmap->pixel_height;
    if (width <= 0 || height <= 0) return false;
    if (width > max_texture_ || height > max_texture_) {
        log(MV_LEVEL_ERROR, "ri_gl: bitmap '" + std::string(bitmap->name ? bitmap->name : "") +
                                "' of " + std::to_string(width) + "x" + std::to_string(height) +
                                " is larger than the driver's texture limit of " +
                                std::to_string(max_texture_));
        return false;
    }
    auto texture = std::make_unique<Texture>();
    if (!make_texture(*texture, width, height, bitmap->pixels, false)) {
        log(MV_LEVEL_ERROR, "ri_gl: out of texture memory");
        return false;
    }
    bitmap->hw.u_left = 0.0f;
    bitmap->hw.v_top = 0.0f;
    bitmap->hw.u_right = 1.0f;
    bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = width;
    bitmap->hw.texture_height = height;
    bitmap->hw.renderer_data = texture.get();
    textures_.insert(texture.release());
    return true;
}

// Flushes before deleting, since the batch may still draw with this texture; a texture being drawn
// to sends drawing back to the screen, and one bound for sampling is unbound.
void Renderer::free_texture(BitmapHardwareData* hw) {
    if (hw == nullptr) return;
    Texture* texture = known_texture(hw->renderer_data);
    if (texture == nullptr) return;
    flush();
    if (texture == target_) {  // drawing goes on to the screen
        target_ = nullptr;
        bind_target();
        reset_viewport();
    }
    if (texture == texture_) texture_ = nullptr;
    if (texture == texture1_) texture1_ = nullptr;
    textures_.erase(texture);
    destroy_texture(*texture);
    delete texture;
    hw->renderer_data = nullptr;
}

void Renderer::create_render_target(Bitmap* bitmap) {
    if (bitmap == nullptr || !ready_) return;
    // Any texture the bitmap already has is freed first, so a failure below leaves the bitmap with
    // none.
    if (known_texture(bitmap->hw.renderer_data) != nullptr) free_texture(&bitmap->hw);
    if (!acceptable_size(bitmap->width, bitmap->height) || bitmap->width > max_texture_ ||
        bitmap->height > max_texture_) {
        log(MV_LEVEL_WARNING, "ri_gl: render target of an unusable size");
        return;
    }
    auto texture = std::make_unique<Texture>();
    if (!make_texture(*texture, bitmap->width, bitmap->height, nullptr, true)) {
        log(MV_LEVEL_WARNING, "ri_gl: could not make a render target");
        return;
    }
    bitmap->hw.u_left = 0.0f;
    bitmap->hw.v_top = 0.0f;
    bitmap->hw.u_right = 1.0f;
    bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = bitmap->width;
    bitmap->hw.texture_height = bitmap->height;
    bitmap->hw.renderer_data = texture.get();
    textures_.insert(texture.release());
}

// Remakes the same Texture object in place, so the bitmap's handle stays valid. If the new size
// cannot be made it becomes a 1x1 target, and texture_width/texture_height report the size
// actually made (1 and 1).
void Renderer::refresh_render_target(Bitmap* bitmap) {
    if (bitmap == nullptr || !ready_) return;
    Texture* texture = known_texture(bitmap->hw.renderer_data);
    if (texture == nullptr || !texture->render_target) {
        create_render_target(bitmap);
        return;
    }
    if (!acceptable_size(bitmap->width, bitmap->height) || bitmap->width > max_texture_ ||
        bitmap->height > max_texture_)
        return;
    if (!make_texture(*texture, bitmap->width, bitmap->height, nullptr, true))
        make_texture(*texture, 1, 1, nullptr, true);
    bitmap->hw.texture_width = texture->width;
    bitmap->hw.texture_height = texture->height;
    if (texture == target_) {
        bind_target();
        reset_viewport();
    }
}

// A null bitmap means the screen; anything other than a known render target returns false and
// leaves the target unchanged.
bool Renderer::set_render_target(Bitmap* bitmap) {
    if (!ready_) return false;
    Texture* texture = nullptr;
    if (bitmap != nullptr) {
        texture = known_texture(bitmap->hw.renderer_data);
        if (texture == nullptr || !texture->render_target) return false;
    }
    flush();
    target_ = texture;
    bind_target();
    reset_viewport();
    return true;
}

void Renderer::bind_target() {
    Texture* drawn = target_ != nullptr ? target_ : &screen_;
    // With depth testing on, a target gets its depth buffer before its first draw.
    if (depth_test_) give_depth(*drawn);
    glBindFramebuffer(GL_FRAMEBUFFER, drawn->framebuffer);
    glViewport(0, 0, drawn->width, drawn->height);
}

void Renderer::set_texture(int32_t stage, void* handle) {
    Texture* texture = known_texture(handle);
    if (stage == 0 && texture != texture_) {
        flush();
        texture_ = texture;
    }
    // Any other stage is ignored.
    if (stage == 1) texture1_ = texture;  // only shaded bitmaps read it; they draw alone
}

// --- state ------------------------------------------------------------------------

void Renderer::set_transform(const Matrix* matrix) {
    // Setting the same matrix again returns before flush, so the batch keeps growing across
    // repeated calls.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* chosen = matrix != nullptr ? matrix->m : identity;
    if (std::memcmp(matrix_, chosen, sizeof matrix_) == 0) return;
    flush();
    std::memcpy(matrix_, chosen, sizeof matrix_);
}

// The origin is kept unclamped for offsetting positions, while the clip rectangle is clamped to
// the target in 64 bits so x + width cannot overflow. On 640x480, (-10, 20, 100, 1000) clips to x
// 0..90 and y 20..480. Clamping the far edge to at least the near edge gives (700, 0, 10, 10) a
// zero-width clip.
bool Renderer::set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 0 || height < 0) return false;
    flush();
    const Texture* drawn = target();
    viewport_x_ = x;
    viewport_y_ = y;
    const int64_t x1 = static_cast<int64_t>(x) + width, y1 = static_cast<int64_t>(y) + height;
    clip_x0_ = static_cast<int32_t>(std::clamp<int64_t>(x, 0, drawn->width));
    clip_y0_ = static_cast<int32_t>(std::clamp<int64_t>(y, 0, drawn->height));
    clip_x1_ = static_cast<int32_t>(std::clamp<int64_t>(x1, clip_x0_, drawn->width));
    clip_y1_ = static_cast<int32_t>(std::clamp<int64_t>(y1, clip_y0_, drawn->height));
    apply_scissor();
    return true;
}

void Renderer::reset_viewport() {
    flush();
    const Texture* drawn = target();
    viewport_x_ = viewport_y_ = 0;
    clip_x0_ = clip_y0_ = 0;
    clip_x1_ = drawn->width;
    clip_y1_ = drawn->height;
    apply_scissor();
}

void Renderer::apply_scissor() {
    // Called during init before any context exists; the clip values are still stored.
    if (gl_context_ == nullptr) return;
    // Rows of every framebuffer here run from the top, as the core's coordinates do.
    glScissor(clip_x0_, clip_y0_, clip_x1_ - clip_x0_, clip_y1_ - clip_y0_);
    // Clipping to the whole target is no clipping; the rasteriser is faster without.
    const Texture* drawn = target();
    if (clip_x0_ == 0 && clip_y0_ == 0 && clip_x1_ == drawn->width && clip_y1_ == drawn->height)
        glDisable(GL_SCISSOR_TEST);
    else
        glEnable(GL_SCISSOR_TEST);
}

void Renderer::set_blend_mode(int32_t mode) {
    // An out-of-range mode becomes 0, and mode 3 turns blending off. The alpha factors decide the
    // target's alpha: multiply keeps it, while straight and premultiplied blend it with the
    // source.
    mode = (mode >= 0 && mode <= 4) ? mode : 0;
    if (mode == blend_ || gl_context_ == nullptr) return;
    flush();
    blend_ = mode;
    if (mode == 3) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    switch (mode) {
        case 1:  // additive: the target keeps its alpha
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case 2:  // multiply
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
        case 4:  // premultiplied
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:  // straight alpha
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

void Renderer::set_draw_mode(int32_t mode) {
    // An out-of-range mode becomes 1, the texel-times-colour case of the standard fragment stage.
    mode = (mode >= 0 && mode <= 3) ? mode : 1;
    if (mode == draw_mode_) return;
    flush();
    draw_mode_ = mode;
}

void Renderer::set_smooth(bool on) {
    if (on == smooth_) return;
    flush();
    smooth_ = on;
}

void Renderer::set_address(int32_t mode) {
    mode = (mode >= 0 && mode <= 2) ? mode : 0;
    if (mode == address_) return;
    flush();
    address_ = mode;
}

void Renderer::set_depth_test(bool on) {
    // Flushes even when the setting is unchanged. Turning it on gives the current target a depth
    // buffer, but only once the device is ready.
    flush();
    depth_test_ = on;
    if (gl_context_ == nullptr) return;
    if (on && ready_) give_depth(*target());
    if (on) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

void Renderer::set_depth_range(float min_depth, float max_depth) {
    // A range that is empty, reversed or not finite is ignored, which keeps the shaders' divisor
    // mv_depth.y - mv_depth.x positive.
    if (std::isfinite(min_depth) && std::isfinite(max_depth) && max_depth > min_depth) {
        flush();
        depth_min_ = min_depth;
        depth_max_ = max_depth;
    }
}

// --- presenting -----------------------------------------------------------------------

void Renderer::end_scene() {
    if (!ready_) return;
    flush();
    // When the last frame was swapped away and nothing has drawn since, the shown frame is copied
    // into the screen so it appears again.
    take_screen(false);  // a frame that drew nothing on the screen shows the last one again
    glDisable(GL_SCISSOR_TEST);
    if (screen_.depth != 0) {
        // The screen keeps its depth buffer: its frame is copied for screenshots.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presented_.framebuffer);
        glBlitFramebuffer(0, 0, screen_.width, screen_.height, 0, 0, screen_.width,
                          screen_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        // The frame becomes the one kept for screenshots and the other framebuffer
        // the screen, which takes the frame's pixels only when the next frame draws
        // without first clearing the whole screen (take_screen).
        std::swap(screen_, presented_);
        carry_pending_ = true;
    }
    // Shown with rows flipped (the window's run from the bottom), scaled to the
    // window when their sizes differ.
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presented_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool same = width == presented_.width && height == presented_.height;
    // Giving the destination rows as height..0 flips the image. A 640x480 frame in a 1280x960
    // drawable is scaled with linear filtering, while equal sizes copy nearest.
    glBlitFramebuffer(0, 0, presented_.width, presented_.height, 0, height, width, 0,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    // The blits left other framebuffers bound and the scissor off, so both are restored for the
    // next frame.
    apply_scissor();
    bind_target();
    ++frames_;
}

// Runs at most once after each swap: the flag is cleared either way. overwritten means the caller
// will cover the whole screen, so the copy is skipped.
void Renderer::take_screen(bool overwritten) {
    if (!carry_pending_) return;
    carry_pending_ = false;
    if (overwritten) return;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presented_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_.framebuffer);
    glBlitFramebuffer(0, 0, presented_.width, presented_.height, 0, 0, screen_.width,
                      screen_.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    apply_scissor();
    bind_target();
}

}  // namespace mirvo::gl
