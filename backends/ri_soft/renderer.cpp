// The software renderer's device, resources and draw recording. Draws are turned
// into primitives at once (vertices, indices and state copied), kept in a batch
// for the current target and drawn on all cores when the target changes or the
// frame is presented.
#include "renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "common/segment_clip.h"
#include "common/window_mode.h"
namespace mirvo::soft {

namespace {

// Vertices further out than this are clipped before rasterising, which keeps every
// fixed-point edge product inside 64 bits (below 2^48 here). Clipping puts corners
// one pixel outside the clip rectangle, so the band must hold the largest target
// with room to spare.
constexpr double kGuardBand = 2.0 * kMaxSide;
// Clipped corners lie at most one pixel outside the clip rectangle, which itself lies in [0,
// kMaxSide], so a guard band of at least kMaxSide + 2 lets every clipped corner pass the inside
// test of add_clipped_polygon.
static_assert(kGuardBand >= kMaxSide + 2.0);
// Below this many pixels a batch is drawn on the calling thread alone.
constexpr int64_t kThreadingThreshold = 16384;
// Alpha byte 255 with zero colour bytes: the fill for a fresh screen, and a mask ORed in to force
// full alpha.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// C++ division truncates toward zero, so a negative quotient with a remainder is stepped down one;
// the correction assumes a positive divisor, as every call passes kSubpixels. Example:
// floor_div(-3, 256) gives 0 from the division, then -1.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The mirror of floor_div: a positive quotient with a remainder is stepped up. Example:
// ceil_div(3, 256) is 1, while ceil_div(-3, 256) stays 0.
int64_t ceil_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return q;
}

// Rounds half away from zero, as llround does, without the library call: the value
// is inside the guard band, so it fits.
int64_t to_subpixels(double pixels) {
    // Example: 10.3 pixels is 2636.8 subpixels, plus 0.5 gives 2637; -0.3 pixels is -76.8, minus
    // 0.5 truncates to -77.
    const double scaled = pixels * kSubpixels;
    return static_cast<int64_t>(scaled + (scaled >= 0 ? 0.5 : -0.5));
}

int32_t default_threads() {
    // hardware_concurrency may report 0 when it cannot tell, so the count is clamped to at least 1
    // and at most 8.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp(cores, 1u, 8u));
}

// Near 1 texel a pixel along each axis (or the axes swapped): drawn unfiltered.
bool unit_mapping(double dsdx, double dsdy, double dtdx, double dtdy) {
    // Tolerance on each derivative; the absolute values let mirrored mappings (derivative -1)
    // count as unit too.
    constexpr double e = 1e-3;
    auto near = [](double value, double target) { return std::fabs(value - target) < e; };
    auto one = [&](double value) { return near(std::fabs(value), 1.0); };
    return (one(dsdx) && one(dtdy) && near(dsdy, 0) && near(dtdx, 0)) ||
           (one(dsdy) && one(dtdx) && near(dsdx, 0) && near(dtdy, 0));
}

void unpack_colour(uint32_t colour, float out[4]) {
    // Byte c of the packed word, lowest first, becomes channel c, so the channels come out in the
    // B, G, R, A order the polygon colour planes use.
    for (int c = 0; c < 4; ++c) out[c] = static_cast<float>((colour >> (8 * c)) & 255u);
}

uint32_t pack_colour(const float in[4]) {
    uint32_t colour = 0;
    for (int c = 0; c < 4; ++c) {
        // Channels are clamped to 0..255 and rounded by adding 0.5 before truncation: 254.6
        // becomes 255, 3.4 becomes 3.
        const float v = std::clamp(in[c], 0.0f, 255.0f);
        colour |= static_cast<uint32_t>(v + 0.5f) << (8 * c);
    }
    return colour;
}

}  // namespace

// A vertex placed on the target: pixel position, depth 0..1, texture coordinates
// and colour; its fixed-point position is valid when `inside`.
struct Renderer::Projected {
    double x = 0, y = 0;
    float z = 0;
    float u = 0, v = 0;
    uint32_t colour = 0;
    // Subpixel position, written by project only when `inside`; otherwise it keeps whatever an
    // earlier use left, so it must be read only when `inside` holds.
    int64_t fx = 0, fy = 0;
    bool valid = false;   // finite, in front of the viewer
    bool inside = false;  // within the guard band
};

// Loading the identity transform here gives matrix_ and affine_ defined values before init runs.
Renderer::Renderer() : kernels_(&best_kernels()) {
    set_transform(nullptr);
}

Renderer::~Renderer() {
    // shutdown releases the textures the batch still holds and stops the worker threads, so
    // destruction needs no further steps.
    shutdown();
}

std::string Renderer::description() const {
    // Before init the pool is not running, so the count it would start with is reported instead.
    const int32_t threads = ready_ ? workers_.threads() : default_threads();
    return "Mirvo software renderer (" + std::to_string(threads) + " threads, " + kernels_->name +
           " kernels)";
}

bool Renderer::resolution_supported(int32_t width, int32_t height) const {
    // With SDL's video not initialised there are no display modes to check, so any acceptable size
    // passes.
    if (!acceptable_size(width, height)) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
    // The core asks for full screen: only the display's own modes keep the frame
    // unstretched and its aspect ratio (a window size goes by the desktop instead).
    SDL_Window* window =
        context_ != nullptr ? static_cast<SDL_Window*>(context_->host_window) : nullptr;
    // SDL_GetWindowDisplayIndex returns a negative value on failure; clamping to 0 falls back to
    // the first display.
    const int display = window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    const int modes = SDL_GetNumDisplayModes(display);
    bool listed = false;
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode{};
        // Modes that cannot be read or have no size are skipped and do not count towards `listed`.
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        listed = true;
        if (mode.w == width && mode.h == height) return true;
    }
    // A display that lists no usable modes (offscreen) has its desktop mode alone.
    SDL_DisplayMode desktop{};
    // The desktop mode is accepted only when no usable mode was listed at all; a display with a
    // mode list must match one of its entries.
    return !listed && SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w == width &&
           desktop.h == height;
}

void Renderer::log(int32_t level, const char* text) {
    // The text goes through "%s", so any percent signs in it are printed rather than read as
    // formats.
    if (core_ != nullptr && core_->Log != nullptr)
        core_->Log(static_cast<LogLevel>(level), "%s", text);
}

bool Renderer::init(MirvoInterface* core, CoreContext* context, ParameterBlock* parameters) {
    // A null core keeps the one from an earlier init, so logging still works after a re-init
    // without one.
    if (core != nullptr) core_ = core;
    context_ = context;
    // ready_ stays false on every failing return below, which makes every drawing entry point a
    // no-op.
    ready_ = false;
    if (parameters == nullptr) return false;
    // The finished frame is copied into the window's surface. Unless told otherwise,
    // SDL may back that surface with an OpenGL texture, which only adds a second
    // copy (and a software OpenGL on machines without a display).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (!acceptable_size(parameters->width, parameters->height)) {
        log(MV_LEVEL_ERROR, "ri_soft: unusable screen size");
        return false;
    }
    try {
        // A re-init drops anything still recorded and gives back the texture references the old
        // batch held.
        batch_.clear(0);
        for (Texture* texture : batch_.held) release(texture);
        batch_.held.clear();
        screen_.resize(parameters->width, parameters->height, kOpaqueBlack);
        presented_.assign(screen_.pixels.size(), kOpaqueBlack);
        screen_in_presented_ = false;
        presented_width_ = screen_.width;
        presented_height_ = screen_.height;
        target_ = nullptr;
        // reset_state sizes the bins from target(), so the screen must already be resized and
        // target_ cleared before it runs.
        reset_state();
        // The pool is started only while it reports a single thread; a pool already running with
        // more is left as it is.
        if (workers_.threads() == 1) workers_.start(default_threads());
    } catch (const std::bad_alloc&) {
        log(MV_LEVEL_ERROR, "ri_soft: out of memory for the screen");
        return false;
    }
    ready_ = true;
    return true;
}

void Renderer::reset_state() {
    set_transform(nullptr);
    blend_ = 0;
    draw_mode_ = 1;
    address_ = 0;
    smooth_ = true;
    depth_test_ = false;
    // Default depth range: a projected depth of 0.1 maps to 0 and 1.0 maps to 1.
    depth_min_ = 0.1f;
    depth_max_ = 1.0f;
    texture_ = nullptr;
    reset_viewport();
    // Bands round up: a height of 600 gives (600 + 63) / 64 = 10 bands, the last one 24 rows tall.
    batch_.clear((target().height + kBandHeight - 1) / kBandHeight);
}

bool Renderer::reset(int32_t width, int32_t height, bool windowed) {
    if (!ready_ || !acceptable_size(width, height)) return false;
    // Pending drawing goes onto the screen at its old size before the pixels are replaced.
    flush();
    SDL_Window* window =
        context_ != nullptr ? static_cast<SDL_Window*>(context_->host_window) : nullptr;
    // A failed window-mode change returns before any buffer is touched, so the old screen stays in
    // use.
    if (window != nullptr && !mirvo::backend::set_window_mode(window, width, height, windowed))
        return false;
    try {
        screen_.resize(width, height, kOpaqueBlack);
        presented_.assign(screen_.pixels.size(), kOpaqueBlack);
        screen_in_presented_ = false;
        presented_width_ = width;
        presented_height_ = height;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // With a texture as target, the viewport and bins belong to that texture and do not change
    // with the screen.
    if (target_ == nullptr) {
        reset_viewport();
        batch_.clear((height + kBandHeight - 1) / kBandHeight);
    }
    return true;
}

void Renderer::shutdown() {
    // The batch's references go first, so each remaining texture is then released once more
    // through the texture set.
    batch_.clear(0);
    for (Texture* texture : batch_.held) release(texture);
    batch_.held.clear();
    workers_.stop();
    // The loop walks a copy of the set while release may delete the textures it points to.
    for (Texture* texture : std::vector<Texture*>(textures_.begin(), textures_.end()))
        release(texture);
    textures_.clear();
    for (VertexBuffer* buffer : vertex_buffers_) delete buffer;
    vertex_buffers_.clear();
    for (IndexBuffer* buffer : index_buffers_) delete buffer;
    index_buffers_.clear();
    target_ = nullptr;
    texture_ = nullptr;
    // Assigning an empty Surface, and shrinking presented_, hands the pixel memory back rather
    // than only emptying the vectors.
    screen_ = Surface();
    presented_.clear();
    presented_.shrink_to_fit();
    screen_in_presented_ = false;
    presented_width_ = presented_height_ = 0;
    ready_ = false;
}

// --- textures -----------------------------------------------------------------

Texture* Renderer::known_texture(void* handle) const {
    // Handles are checked against the set of live textures, so a stale or foreign pointer yields
    // null instead of being used as a Texture.
    Texture* texture = static_cast<Texture*>(handle);
    return texture != nullptr && textures_.count(texture) != 0 ? texture : nullptr;
}

void Renderer::release(Texture* texture) {
    // The texture may be deleted here; callers must not touch it after releasing their reference.
    if (--texture->references == 0) delete texture;
}

void Renderer::hold(Texture* texture) {
    // pending_batch records the batch the texture was last held for, so it takes one reference per
    // batch however many primitives use it; draw_batch bumps batch_number_ after giving these
    // references back.
    if (texture->pending_batch == batch_number_) return;
    texture->pending_batch = batch_number_;
    ++texture->references;
    batch_.held.push_back(texture);
}

bool Renderer::upload(Bitmap* bitmap) {
    // The copy below reads pixel_width times pixel_height 32-bit words from bitmap->pixels.
    if (!ready_ || bitmap == nullptr || bitmap->pixels == nullptr ||
        !acceptable_size(bitmap->pixel_width, bitmap->pixel_height))
        return false;
    Texture* texture = nullptr;
    try {
        texture = new Texture;
        texture->surface.resize(bitmap->pixel_width, bitmap->pixel_height, 0);
        textures_.insert(texture);
    } catch (const std::bad_alloc&) {
        // Reached when new, the resize or the insert throws; when new itself fails, texture is
        // still null and the delete does nothing.
        delete texture;
        return false;
    }
    std::memcpy(texture->surface.pixels.data(), bitmap->pixels,
                texture->surface.pixels.size() * sizeof(uint32_t));
    // `opaque` holds when every alpha byte is 255; add_shaded relies on it to turn blending into a
    // plain copy.
    texture->opaque = std::all_of(texture->surface.pixels.begin(), texture->surface.pixels.end(),
                                  [](uint32_t p) { return (p >> 24) == 255; });
    // The texture is exactly the bitmap's size, so the coordinates span the whole texture.
    bitmap->hw.u_left = 0.0f;
    bitmap->hw.v_top = 0.0f;
    bitmap->hw.u_right = 1.0f;
    bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = bitmap->pixel_width;
    bitmap->hw.texture_height = bitmap->pixel_height;
    bitmap->hw.renderer_data = texture;
    return true;
}

void Renderer::free_texture(BitmapHardwareData* hw) {
    if (hw == nullptr) return;
    Texture* texture = known_texture(hw->renderer_data);
    if (texture == nullptr) return;
    // Pending draws land in the texture before the switch; the bins and the viewport are then
    // rebuilt for the screen.
    if (texture == target_) {  // drawing goes on to the screen
        flush();
        target_ = nullptr;
        batch_.clear((screen_.height + kBandHeight - 1) / kBandHeight);
        reset_viewport();
    }
    // Clearing texture_ makes later draws untextured rather than sampling a freed texture.
    if (texture == texture_) texture_ = nullptr;
    // Only the set's reference is dropped here; references held by the batch keep the pixels alive
    // until the batch is drawn.
    textures_.erase(texture);
    release(texture);  // pending draws keep it until they are drawn
    hw->renderer_data = nullptr;
}

void Renderer::create_render_target(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    // A texture already attached to the bitmap is freed first, so recreating a target does not
    // leave the old one behind.
    if (known_texture(bitmap->hw.renderer_data) != nullptr) free_texture(&bitmap->hw);
    if (!acceptable_size(bitmap->width, bitmap->height)) {
        log(MV_LEVEL_WARNING, "ri_soft: render target of an unusable size");
        return;
    }
    Texture* texture = nullptr;
    try {
        texture = new Texture;
        texture->render_target = true;
        // Render targets are sized by the bitmap's width and height, where uploads use pixel_width
        // and pixel_height.
        texture->surface.resize(bitmap->width, bitmap->height, 0);
        textures_.insert(texture);
    } catch (const std::bad_alloc&) {
        delete texture;
        return;
    }
    bitmap->hw.u_left = 0.0f;
    bitmap->hw.v_top = 0.0f;
    bitmap->hw.u_right = 1.0f;
    bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = bitmap->width;
    bitmap->hw.texture_height = bitmap->height;
    bitmap->hw.renderer_data = texture;
}

void Renderer::refresh_render_target(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    Texture* texture = known_texture(bitmap->hw.renderer_data);
    // A bitmap without a live render target gets a new one instead of a resize.
    if (texture == nullptr || !texture->render_target) {
        create_render_target(bitmap);
        return;
    }
    if (!acceptable_size(bitmap->width, bitmap->height)) return;
    flush();  // nothing pending may read or write the old pixels
    try {
        texture->surface.resize(bitmap->width, bitmap->height, 0);
    } catch (const std::bad_alloc&) {
        // If the new size cannot be allocated, the target shrinks to one pixel so its surface
        // stays usable; the bitmap is then told the size it really has.
        texture->surface.resize(1, 1, 0);
    }
    bitmap->hw.texture_width = texture->surface.width;
    bitmap->hw.texture_height = texture->surface.height;
    // The current target may have changed height, so its viewport and band count are rebuilt.
    if (texture == target_) {
        reset_viewport();
        batch_.clear((texture->surface.height + kBandHeight - 1) / kBandHeight);
    }
}

bool Renderer::set_render_target(Bitmap* bitmap) {
    // A null bitmap selects the screen; a bitmap that is not a live render target is refused and
    // the target stays as it was.
    if (!ready_) return false;
    Texture* texture = nullptr;
    if (bitmap != nullptr) {
        texture = known_texture(bitmap->hw.renderer_data);
        if (texture == nullptr || !texture->render_target) return false;
    }
    // The batch is flushed only on a real switch, but the viewport is reset on every call.
    if (texture != target_) {
        flush();
        target_ = texture;
        batch_.clear((target().height + kBandHeight - 1) / kBandHeight);
    }
    reset_viewport();
    return true;
}

void Renderer::set_texture(int32_t stage, void* handle) {
    // Only stage 0 is used; an unknown handle gives null, so later draws are untextured.
    if (stage == 0) texture_ = known_texture(handle);
}

// --- state ----------------------------------------------------------------------

void Renderer::set_transform(const Matrix* matrix) {
    // The matrix is read row by row: project takes m[0..3] as the x row and m[12..15] as the w
    // row.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrix_, matrix != nullptr ? matrix->m : identity, sizeof matrix_);
    // With a last row of 0 0 0 1, w is always 1, so project skips the perspective divide.
    affine_ = matrix_[12] == 0 && matrix_[13] == 0 && matrix_[14] == 0 && matrix_[15] == 1;
}

bool Renderer::set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Only negative sizes are refused; a viewport partly or wholly off the target is accepted and
    // clipped.
    if (width < 0 || height < 0) return false;
    const Surface& surface = target();
    // The origin is kept unclamped because project adds it to every position; only the clip
    // rectangle is clamped to the surface.
    viewport_x_ = x;
    viewport_y_ = y;
    // The far edges are summed in 64 bits so a large origin plus a large size cannot overflow.
    const int64_t x1 = static_cast<int64_t>(x) + width, y1 = static_cast<int64_t>(y) + height;
    clip_x0_ = static_cast<int32_t>(std::clamp<int64_t>(x, 0, surface.width));
    clip_y0_ = static_cast<int32_t>(std::clamp<int64_t>(y, 0, surface.height));
    // Clamping the far edge to at least the near one keeps the rectangle ordered; an empty
    // viewport gives x0 == x1. Example: x = -10, width 50 on a 640-wide target clips to [0, 40).
    clip_x1_ = static_cast<int32_t>(std::clamp<int64_t>(x1, clip_x0_, surface.width));
    clip_y1_ = static_cast<int32_t>(std::clamp<int64_t>(y1, clip_y0_, surface.height));
    return true;
}

void Renderer::reset_viewport() {
    const Surface& surface = target();
    viewport_x_ = viewport_y_ = 0;
    clip_x0_ = clip_y0_ = 0;
    clip_x1_ = surface.width;
    clip_y1_ = surface.height;
}

void Renderer::set_depth_range(float min_depth, float max_depth) {
    // An invalid range is ignored and the previous one kept, so the divide in project never uses a
    // zero or negative span.
    if (std::isfinite(min_depth) && std::isfinite(max_depth) && max_depth > min_depth) {
        depth_min_ = min_depth;
        depth_max_ = max_depth;
    }
}

// --- recording ----------------------------------------------------------------

void Renderer::project(const Vertex& vertex, Projected& out) const {
    const float* m = matrix_;
    const double x = vertex.x, y = vertex.y, z = vertex.z;
    double px = m[0] * x + m[1] * y + m[2] * z + m[3];
    double py = m[4] * x + m[5] * y + m[6] * z + m[7];
    double pz = m[8] * x + m[9] * y + m[10] * z + m[11];
    out.valid = out.inside = false;
    if (!affine_) {
        const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
        // The negated test also rejects a NaN w, since every comparison with NaN is false.
        if (!(w > 1e-9)) return;  // behind the viewer
        px /= w;
        py /= w;
        pz /= w;
    }
    out.x = px + viewport_x_;
    out.y = py + viewport_y_;
    // Depth is remapped so depth_min_ becomes 0 and depth_max_ becomes 1, without clamping: with
    // the defaults 0.1 and 1.0, pz 0.55 gives 0.5.
    out.z = static_cast<float>((pz - depth_min_) / (depth_max_ - depth_min_));
    out.u = vertex.u;
    out.v = vertex.v;
    out.colour = vertex.colour;
    // Only the position is checked for being finite; depth and texture coordinates pass through as
    // they are.
    out.valid = std::isfinite(out.x) && std::isfinite(out.y);
    out.inside = out.valid && std::fabs(out.x) <= kGuardBand && std::fabs(out.y) <= kGuardBand;
    if (out.inside) {
        out.fx = to_subpixels(out.x);
        out.fy = to_subpixels(out.y);
    }
}

Prim Renderer::base_prim(PrimKind kind, bool textured) {
    // Value-initialising zeroes every field, so untextured primitives have a null texture, zero
    // planes and an `extra` of 0.
    Prim p{};
    p.kind = kind;
    p.blend = static_cast<uint8_t>(blend_);
    p.draw_mode = static_cast<uint8_t>(draw_mode_);
    p.address = static_cast<uint8_t>(address_);
    p.flags = 0;
    // Callers pass `textured` only when texture_ is set; the hold keeps the texture alive until
    // this batch is drawn.
    if (textured) {
        p.flags |= kTextured;
        p.texture = texture_;
        hold(texture_);
    }
    if (depth_test_) {
        p.flags |= kDepthTest;
        // The depth buffer is prepared when the draw is recorded, before any band reads it.
        target().ensure_depth();
    }
    return p;
}

// Files a rectangle or polygon. An opaque texture drawn in a colour of full alpha
// over straight-alpha blending only ever produces alpha 255: its pixels are copied.
void Renderer::add_shaded(Prim& p) {
    // The copy applies only to a flat colour: under Gouraud shading some corner may carry a colour
    // the check on p.colour does not see.
    if (p.blend == 0 && p.texture != nullptr && p.texture->opaque && (p.colour >> 24) == 255 &&
        (p.flags & kGouraud) == 0)
        p.blend = 3;
    batch_.add(p);
}

// Two triangles (tl, tr, bl) and (tr, bl, br) covering an axis-aligned rectangle
// whose texture runs along the axes and whose colour and depth are even: drawn as
// one rectangle, pixel for pixel what the two triangles would cover. False when
// the quad is not such a rectangle.
bool Renderer::add_rectangle(const Projected& tl, const Projected& tr, const Projected& bl,
                             const Projected& br) {
    // Every corner needs a fixed-point position, which exists only inside the guard band.
    if (!tl.inside || !tr.inside || !bl.inside || !br.inside) return false;
    if (tl.colour != tr.colour || tl.colour != bl.colour || tl.colour != br.colour) return false;
    // Depth needs to be even only when it is tested; without a depth test z is ignored.
    if (depth_test_ && (tl.z != tr.z || tl.z != bl.z || tl.z != br.z)) return false;
    const bool textured = texture_ != nullptr;
    // Which corner lies across x and which across y from the top-left one.
    const Projected* across_x;
    const Projected* across_y;
    // The corners form an upright rectangle: tl and bl share x, and tl and tr share y. The texture
    // check makes u constant down each vertical edge and v along each horizontal one, so s depends
    // on x alone and t on y alone.
    if (tl.fx == bl.fx && tr.fx == br.fx && tl.fy == tr.fy && bl.fy == br.fy) {
        if (textured && (tl.u != bl.u || tr.u != br.u || tl.v != tr.v || bl.v != br.v))
            return false;
        across_x = &tr;
        across_y = &bl;
    } else if (tl.fx == tr.fx && bl.fx == br.fx && tl.fy == bl.fy && tr.fy == br.fy) {
        if (textured && (tl.u != tr.u || bl.u != br.u || tl.v != bl.v || tr.v != br.v))
            return false;
        across_x = &bl;
        across_y = &tr;
    } else {
        return false;
    }
    // A quad of no area counts as handled, so draw_indexed adds no triangles for it.
    if (tl.fx == across_x->fx || tl.fy == across_y->fy) return true;  // no area

    const Surface* texture = textured ? &texture_->surface : nullptr;
    const double width = texture != nullptr ? texture->width : 0;
    const double height = texture != nullptr ? texture->height : 0;
    // Swapping an edge carries its texture coordinate with it, so a mirrored rectangle keeps its
    // flip as a negative derivative.
    int64_t left = tl.fx, right = across_x->fx, top = tl.fy, bottom = across_y->fy;
    double s_left = tl.u * width, s_right = across_x->u * width;
    double t_top = tl.v * height, t_bottom = across_y->v * height;
    if (left > right) {
        std::swap(left, right);
        std::swap(s_left, s_right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
        std::swap(t_top, t_bottom);
    }
    // Pixel centres from the left and top edges (included) to the right and bottom ones.
    const int64_t half = kSubpixels / 2;
    // A pixel is covered when its centre x * 256 + 128 lies in [left, right). Example: left 10.3
    // px (2637) gives ceil(2509 / 256) = 10; right 20.5 px (5248) gives exactly 20, so pixel 20,
    // whose centre sits on the right edge, is left out.
    const int32_t x0 =
        static_cast<int32_t>(std::max<int64_t>(ceil_div(left - half, kSubpixels), clip_x0_));
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(ceil_div(right - half, kSubpixels), clip_x1_));
    const int32_t y0 =
        static_cast<int32_t>(std::max<int64_t>(ceil_div(top - half, kSubpixels), clip_y0_));
    const int32_t y1 =
        static_cast<int32_t>(std::min<int64_t>(ceil_div(bottom - half, kSubpixels), clip_y1_));
    // Clipped away entirely: handled, with nothing added.
    if (x0 >= x1 || y0 >= y1) return true;

    Prim p = base_prim(PrimKind::kRect, textured);
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.colour = tl.colour;
    // Flat depth: only the constant term of the plane is used.
    p.z.c = tl.z;
    if (textured) {
        const double xl = static_cast<double>(left) / kSubpixels;
        const double xr = static_cast<double>(right) / kSubpixels;
        const double yt = static_cast<double>(top) / kSubpixels;
        const double yb = static_cast<double>(bottom) / kSubpixels;
        // s.dx is texels per pixel, and s.c is the value at the centre of pixel 0, half a pixel
        // in. Example: left 10, right 20, s from 0 to 10 gives dx 1 and c -9.5, so pixel 10
        // samples 0.5, a texel centre.
        p.s.dx = (s_right - s_left) / (xr - xl);
        p.s.c = s_left + (0.5 - xl) * p.s.dx;
        p.t.dy = (t_bottom - t_top) / (yb - yt);
        p.t.c = t_top + (0.5 - yt) * p.t.dy;
        if (smooth_ && !unit_mapping(p.s.dx, 0, 0, p.t.dy)) p.flags |= kBilinear;
        // Only an exact, unflipped 1:1 mapping is marked; a mirrored one may skip filtering but
        // does not get this flag.
        if (p.s.dx == 1.0 && p.t.dy == 1.0) p.flags |= kUnitScale;
    }
    add_shaded(p);
    return true;
}

// A triangle (3 corners), or a convex quad (4 corners in order around it) whose
// fourth corner lies on the attribute planes of the other three. False, with nothing
// added, for a quad that is not such; a triangle always succeeds.
bool Renderer::add_convex(const Projected* v[], int32_t count) {
    // The turn at corner j, from edge i→j to edge j→k; its sign gives the direction of the turn.
    auto cross = [&](int i, int j, int k) {  // (v[j] - v[i]) x (v[k] - v[j])
        return (v[j]->fx - v[i]->fx) * (v[k]->fy - v[j]->fy) -
               (v[j]->fy - v[i]->fy) * (v[k]->fx - v[j]->fx);
    };
    // Twice the signed area of the first three corners, in square subpixels.
    int64_t area2 = (v[1]->fx - v[0]->fx) * (v[2]->fy - v[0]->fy) -
                    (v[1]->fy - v[0]->fy) * (v[2]->fx - v[0]->fx);
    if (count == 4) {
        // Strictly convex, every corner turning the same way.
        const int64_t turns[4] = {cross(0, 1, 2), cross(1, 2, 3), cross(2, 3, 0), cross(3, 0, 1)};
        for (int64_t turn : turns)
            if (turn == 0 || (turn > 0) != (turns[0] > 0)) return false;
        // turns[0] equals the area of corners 0, 1, 2, so it gives the same winding as the
        // triangle formula.
        area2 = turns[0];
    }
    // A degenerate triangle draws nothing but counts as done.
    if (area2 == 0) return true;
    if (area2 < 0) {  // either winding draws; the edge rule wants one
        // Reversing makes the area positive, so the top-left rule below works for one winding
        // only; a reversed quad still keeps its corners in order around it.
        std::reverse(v, v + count);
    }
    const int64_t half = kSubpixels / 2;
    int64_t min_x = v[0]->fx, max_x = v[0]->fx, min_y = v[0]->fy, max_y = v[0]->fy;
    for (int32_t i = 1; i < count; ++i) {
        min_x = std::min(min_x, v[i]->fx);
        max_x = std::max(max_x, v[i]->fx);
        min_y = std::min(min_y, v[i]->fy);
        max_y = std::max(max_y, v[i]->fy);
    }
    // The box runs from the first pixel centre at or past the minimum to the last centre at or
    // before the maximum, exclusive past it; the edge tests decide the pixels on its boundary.
    // Example: a max_x of 5248 gives floor(5120 / 256) + 1 = 21.
    const int32_t x0 =
        static_cast<int32_t>(std::max<int64_t>(ceil_div(min_x - half, kSubpixels), clip_x0_));
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(floor_div(max_x - half, kSubpixels) + 1, clip_x1_));
    const int32_t y0 =
        static_cast<int32_t>(std::max<int64_t>(ceil_div(min_y - half, kSubpixels), clip_y0_));
    const int32_t y1 =
        static_cast<int32_t>(std::min<int64_t>(floor_div(max_y - half, kSubpixels) + 1, clip_y1_));

    // The attribute planes through three corners.
    const Projected& a = *v[0];
    const Projected& b = *v[1];
    // Planes come from the first, second and last corners; for a quad this leaves v[2], which is
    // checked against the planes below.
    const Projected& c = *v[count - 1];
    // Positions are in pixels, with b and c taken relative to a.
    const double ax = static_cast<double>(a.fx) / kSubpixels,
                 ay = static_cast<double>(a.fy) / kSubpixels;
    const double bx = static_cast<double>(b.fx) / kSubpixels - ax,
                 by = static_cast<double>(b.fy) / kSubpixels - ay;
    const double cx = static_cast<double>(c.fx) / kSubpixels - ax,
                 cy = static_cast<double>(c.fy) / kSubpixels - ay;
    const double area = bx * cy - cx * by;
    // Collinear plane corners refuse a quad, while a triangle is reported as done with nothing
    // added.
    if (area == 0) return count == 3;
    // The gradient comes from Cramer's rule on the two corner offsets; c is shifted by half a
    // pixel so that at(x, y) gives the value at the centre of pixel (x, y).
    auto plane = [&](double a0, double a1, double a2) {
        Plane pl;
        pl.dx = ((a1 - a0) * cy - (a2 - a0) * by) / area;
        pl.dy = ((a2 - a0) * bx - (a1 - a0) * cx) / area;
        pl.c = a0 - pl.dx * (ax - 0.5) - pl.dy * (ay - 0.5);
        return pl;
    };
    const bool textured = texture_ != nullptr;
    // Untextured draws give zero texture planes.
    const double w = textured ? texture_->surface.width : 0,
                 h = textured ? texture_->surface.height : 0;
    const Plane z = plane(a.z, b.z, c.z);
    const Plane s = plane(a.u * w, b.u * w, c.u * w);
    const Plane t = plane(a.v * h, b.v * h, c.v * h);
    // Colour is interpolated when any of the three plane corners differs from another.
    const bool gouraud = a.colour != b.colour || a.colour != c.colour;
    if (count == 4) {
        // The fourth corner must agree with the planes: one colour, and texel and
        // depth values where the planes put them.
        const Projected& d = *v[2];
        if (gouraud || d.colour != a.colour) return false;
        // The value at d's exact position is the plane at the centre of the pixel holding d plus
        // the gradient times d's offset from that centre.
        const int32_t px = static_cast<int32_t>(d.fx >> kSubpixelBits);
        const int32_t py = static_cast<int32_t>(d.fy >> kSubpixelBits);
        const double fx = static_cast<double>(d.fx) / kSubpixels - 0.5 - px;
        const double fy = static_cast<double>(d.fy) / kSubpixels - 0.5 - py;
        auto off = [&](const Plane& pl, double value, double tolerance) {
            return std::fabs(pl.at(px, py) + pl.dx * fx + pl.dy * fy - value) > tolerance;
        };
        // The tolerances are 1e-5 in depth and 1/64 of a texel.
        if (off(z, d.z, 1e-5) ||
            (textured && (off(s, d.u * w, 1.0 / 64) || off(t, d.v * h, 1.0 / 64))))
            return false;
    }
    // The quad has passed its checks, so an empty box still counts as done.
    if (x0 >= x1 || y0 >= y1) return true;

    PolygonData data{};
    data.edge_count = count;
    for (int32_t i = 0; i < count; ++i) {
        const Projected& from = *v[i];
        const Projected& to = *v[(i + 1) % count];
        // An edge's value at a subpixel point P is ea * (P.x - from.x) + eb * (P.y - from.y).
        // Putting P = pixel * 256 + 128 gives the coefficients scaled by 256 and the constant
        // below.
        const int64_t ea = from.fy - to.fy;
        const int64_t eb = to.fx - from.fx;
        // Pixels exactly on a left edge, or on a horizontal top edge, belong to it.
        const bool top_left = ea > 0 || (ea == 0 && eb > 0);
        // All terms are integers, so a bias of -1 turns > into >=, taking in the pixels lying
        // exactly on a top or left edge.
        data.edges[i] = {ea * kSubpixels, eb * kSubpixels,
                         ea * (half - from.fx) + eb * (half - from.fy), top_left ? -1 : 0};
    }
    Prim p = base_prim(PrimKind::kPolygon, textured);
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.colour = a.colour;
    p.z = z;
    if (gouraud) {
        p.flags |= kGouraud;
        float ca[4], cb[4], cc[4];
        unpack_colour(a.colour, ca);
        unpack_colour(b.colour, cb);
        unpack_colour(c.colour, cc);
        // Each channel gets its own plane over values 0 to 255, interpolated from the three plane
        // corners.
        for (int ch = 0; ch < 4; ++ch) data.colour[ch] = plane(ca[ch], cb[ch], cc[ch]);
    }
    if (textured) {
        p.s = s;
        p.t = t;
        if (smooth_ && !unit_mapping(s.dx, s.dy, t.dx, t.dy)) p.flags |= kBilinear;
    }
    // `extra` indexes the polygon data pushed just below, read when the band is drawn.
    p.extra = static_cast<uint32_t>(batch_.polygons.size());
    batch_.polygons.push_back(data);
    add_shaded(p);
    return true;
}

// A triangle reaching beyond the guard band: clipped to a rectangle just outside
// the clip rectangle, its attributes carried along, and drawn as a fan.
void Renderer::add_clipped_polygon(const Projected& a, const Projected& b, const Projected& c) {
    // Corners are carried in doubles through clipping and rounded back to a Projected only at the
    // end.
    struct Point {
        double x, y, z, u, v, colour[4];
    };
    auto point = [](const Projected& p) {
        Point q{p.x, p.y, p.z, p.u, p.v, {}};
        float channel[4];
        unpack_colour(p.colour, channel);
        for (int i = 0; i < 4; ++i) q.colour[i] = channel[i];
        return q;
    };
    auto lerp = [](const Point& p, const Point& q, double f) {
        Point r;
        r.x = p.x + (q.x - p.x) * f;
        r.y = p.y + (q.y - p.y) * f;
        r.z = p.z + (q.z - p.z) * f;
        r.u = p.u + (q.u - p.u) * f;
        r.v = p.v + (q.v - p.v) * f;
        for (int i = 0; i < 4; ++i) r.colour[i] = p.colour[i] + (q.colour[i] - p.colour[i]) * f;
        return r;
    };
    std::vector<Point> polygon = {point(a), point(b), point(c)};
    std::vector<Point> next;
    // The bounds lie one pixel outside the clip rectangle, in the order left, top, right, bottom.
    const double bounds[4] = {clip_x0_ - 1.0, clip_y0_ - 1.0, clip_x1_ + 1.0, clip_y1_ + 1.0};
    // The Sutherland–Hodgman method: one side at a time, keeping inside corners and adding a
    // corner wherever an edge crosses the side; it stops early once nothing is left.
    for (int side = 0; side < 4 && !polygon.empty(); ++side) {
        // Signed distance inside the side: >= 0 is kept.
        auto inside = [&](const Point& p) {
            switch (side) {
                case 0:
                    return p.x - bounds[0];
                case 1:
                    return p.y - bounds[1];
                case 2:
                    return bounds[2] - p.x;
                default:
                    return bounds[3] - p.y;
            }
        };
        next.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point& p = polygon[i];
            const Point& q = polygon[(i + 1) % polygon.size()];
            const double dp = inside(p), dq = inside(q);
            if (dp >= 0) next.push_back(p);
            // The crossing lies at dp / (dp - dq) along the edge: dp 2 and dq -6 put it a quarter
            // of the way from p to q.
            if ((dp >= 0) != (dq >= 0)) next.push_back(lerp(p, q, dp / (dp - dq)));
        }
        polygon.swap(next);
    }
    // Fewer than three corners left means the triangle lies outside the bounds.
    if (polygon.size() < 3) return;
    std::vector<Projected> corners(polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& p = polygon[i];
        Projected& q = corners[i];
        q.x = p.x;
        q.y = p.y;
        q.z = static_cast<float>(p.z);
        q.u = static_cast<float>(p.u);
        q.v = static_cast<float>(p.v);
        float channel[4];
        for (int ch = 0; ch < 4; ++ch) channel[ch] = static_cast<float>(p.colour[ch]);
        // Colours interpolated along the cuts are rounded back to bytes.
        q.colour = pack_colour(channel);
        q.valid = q.inside = std::isfinite(q.x) && std::isfinite(q.y) &&
                             std::fabs(q.x) <= kGuardBand && std::fabs(q.y) <= kGuardBand;
        // A non-finite or out-of-band corner abandons the whole triangle.
        if (!q.inside) return;
        q.fx = to_subpixels(q.x);
        q.fy = to_subpixels(q.y);
    }
    // Clipping a triangle to a rectangle leaves a convex polygon, so a fan from corner 0 covers it
    // exactly.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const Projected* v[3] = {&corners[0], &corners[i], &corners[i + 1]};
        add_convex(v, 3);
    }
}

void Renderer::add_triangle(const Projected& a, const Projected& b, const Projected& c) {
    // A corner behind the viewer or at a non-finite position drops the whole triangle.
    if (!a.valid || !b.valid || !c.valid) return;
    if (!a.inside || !b.inside || !c.inside) {
        add_clipped_polygon(a, b, c);
        return;
    }
    const Projected* v[3] = {&a, &b, &c};
    add_convex(v, 3);
}

void Renderer::draw_indexed(void* vertex_handle, int32_t vertex_count, void* index_handle,
                            int32_t triangle_count) {
    if (!ready_) return;
    VertexBuffer* vertices = static_cast<VertexBuffer*>(vertex_handle);
    IndexBuffer* indices = static_cast<IndexBuffer*>(index_handle);
    // Handles must name live buffers; anything else is ignored.
    if (vertex_buffers_.count(vertices) == 0 || index_buffers_.count(indices) == 0) return;
    vertex_count = static_cast<int32_t>(
        std::min<int64_t>(vertex_count, static_cast<int64_t>(vertices->vertices.size())));
    triangle_count = static_cast<int32_t>(
        std::min<int64_t>(triangle_count, static_cast<int64_t>(indices->indices.size() / 3)));
    if (vertex_count <= 0 || triangle_count <= 0) return;
    // A target cannot be read while it is drawn into.
    if (texture_ != nullptr && texture_ == target_) return;

    // projected_ is reused from call to call as scratch space, one entry per vertex.
    projected_.resize(static_cast<size_t>(vertex_count));
    for (int32_t i = 0; i < vertex_count; ++i) project(vertices->vertices[i], projected_[i]);
    const uint16_t* index = indices->indices.data();
    const auto count = static_cast<uint32_t>(vertex_count);
    for (int32_t t = 0; t < triangle_count; ++t) {
        const uint16_t* tri = index + 3 * t;
        // A triangle with an index past the clamped vertex count is skipped on its own.
        if (tri[0] >= count || tri[1] >= count || tri[2] >= count) continue;
        // The quad pattern (a, b, c), (b, c, d) of the core's batches.
        if (t + 1 < triangle_count) {
            const uint16_t* next = tri + 3;
            // The next triangle starts with this one's last two indices and its own third one, d,
            // is in range.
            if (next[0] == tri[1] && next[1] == tri[2] && next[2] < count) {
                const Projected& a = projected_[tri[0]];
                const Projected& b = projected_[tri[1]];
                const Projected& c = projected_[tri[2]];
                const Projected& d = projected_[next[2]];
                // Corner order a, b, d, c runs around the quad, which is what add_convex needs.
                const Projected* corners[4] = {&a, &b, &d, &c};  // around the quad
                // add_rectangle takes (a, b, c, d) as (tl, tr, bl, br). The convex path needs all
                // four corners inside; if both fail, only the first triangle is added and the next
                // one is tried as a fresh start.
                if (add_rectangle(a, b, c, d) ||
                    (a.inside && b.inside && c.inside && d.inside && add_convex(corners, 4))) {
                    // Both triangles were drawn as one, so the second is skipped.
                    ++t;
                    continue;
                }
            }
        }
        add_triangle(projected_[tri[0]], projected_[tri[1]], projected_[tri[2]]);
    }
    // A batch over 65536 primitives is drawn at once.
    if (batch_.prims.size() > (1u << 16)) flush();  // bounds the memory a batch holds
}

void Renderer::draw_line(const Vertex* from, const Vertex* to) {
    if (!ready_ || from == nullptr || to == nullptr) return;
    Projected a, b;
    project(*from, a);
    project(*to, b);
    if (!a.valid || !b.valid) return;
    // Clip the segment to a rectangle just outside the clip rectangle.
    double f0 = 0, f1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // These bounds are ordered left, right, top, bottom, unlike those of add_clipped_polygon.
    const double bounds[4] = {clip_x0_ - 1.0, clip_x1_ + 1.0, clip_y0_ - 1.0, clip_y1_ + 1.0};
    if (!backend::clip_segment(a.x, a.y, dx, dy, bounds, f0, f1)) return;
    LineData line{};
    float ca[4], cb[4];
    unpack_colour(a.colour, ca);
    unpack_colour(b.colour, cb);
    line.x0 = a.x + f0 * dx;
    line.y0 = a.y + f0 * dy;
    line.x1 = a.x + f1 * dx;
    line.y1 = a.y + f1 * dy;
    for (int c = 0; c < 4; ++c) {
        // Colour and depth are interpolated to the clipped ends, so the kept part shades as the
        // full segment would.
        line.colour0[c] = ca[c] + static_cast<float>(f0) * (cb[c] - ca[c]);
        line.colour1[c] = ca[c] + static_cast<float>(f1) * (cb[c] - ca[c]);
    }
    line.colour = pack_colour(line.colour0);
    line.z0 = a.z + static_cast<float>(f0) * (b.z - a.z);
    line.z1 = a.z + static_cast<float>(f1) * (b.z - a.z);

    Prim prim = base_prim(PrimKind::kLine, false);
    // The box is the segment's extent widened by one pixel each side, then clipped. Example: x
    // from 10.2 to 20.7 gives [9, 22).
    prim.x0 = std::max(clip_x0_, static_cast<int32_t>(std::floor(std::min(line.x0, line.x1))) - 1);
    prim.x1 = std::min(clip_x1_, static_cast<int32_t>(std::ceil(std::max(line.x0, line.x1))) + 1);
    prim.y0 = std::max(clip_y0_, static_cast<int32_t>(std::floor(std::min(line.y0, line.y1))) - 1);
    prim.y1 = std::min(clip_y1_, static_cast<int32_t>(std::ceil(std::max(line.y0, line.y1))) + 1);
    if (prim.x0 >= prim.x1 || prim.y0 >= prim.y1) return;
    prim.extra = static_cast<uint32_t>(batch_.lines.size());
    batch_.lines.push_back(line);
    batch_.add(prim);
}

void Renderer::clear(uint32_t colour, uint32_t transparency) {
    // An empty clip rectangle clears nothing.
    if (!ready_ || clip_x0_ >= clip_x1_ || clip_y0_ >= clip_y1_) return;
    // The screen is always cleared opaque; a texture target takes 255 minus the transparency,
    // capped: transparency 64 gives alpha 191.
    const uint32_t alpha = target_ == nullptr ? 255u : 255u - std::min(transparency, 255u);
    const Surface& surface = target();
    // Nothing drawn before a clear of the whole target can show.
    if (clip_x0_ == 0 && clip_y0_ == 0 && clip_x1_ == surface.width && clip_y1_ == surface.height)
        batch_.clear(static_cast<int32_t>(batch_.bins.size()));
    Prim p{};
    p.kind = PrimKind::kClear;
    p.x0 = clip_x0_;
    p.y0 = clip_y0_;
    p.x1 = clip_x1_;
    p.y1 = clip_y1_;
    // The low 24 bits keep the colour, and the alpha byte is replaced.
    p.colour = (colour & 0x00FFFFFFu) | alpha << 24;
    batch_.add(p);
}

// --- drawing and presenting -------------------------------------------------------

void Renderer::flush() {
    // A draw with nothing to present: only the current target is brought up to date.
    draw_batch(nullptr);
}

namespace {

// A run of the screen copied out with alpha 255.
void copy_opaque(uint32_t* __restrict to, const uint32_t* __restrict from, size_t count) {
    // ORing in the alpha byte gives every copied pixel alpha 255.
    for (size_t i = 0; i < count; ++i) to[i] = from[i] | kOpaqueBlack;
}

}  // namespace

// Whether the pending drawing starts by clearing every pixel of the target (a clear
// of the whole target drops what was recorded before it).
bool Renderer::batch_clears_whole_target() const {
    // clear() empties the batch before adding a whole-target clear, so such a clear can only be
    // the first primitive, and only that one is checked.
    if (batch_.prims.empty()) return false;
    const Prim& p = batch_.prims.front();
    const Surface& surface = target_ != nullptr ? target_->surface : screen_;
    return p.kind == PrimKind::kClear && p.x0 == 0 && p.y0 == 0 && p.x1 == surface.width &&
           p.y1 == surface.height;
}

// Draws the pending primitives band by band. With `present`, each band of the
// screen is then copied to the window's pixels while it is still in the cache, and
// the screen's pixels become the presented frame.
void Renderer::draw_batch(const PresentTarget* present) {
    Surface& surface = target();
    const int32_t bands = static_cast<int32_t>(batch_.bins.size());
    const bool drawing = !batch_.empty();
    const bool screen = target_ == nullptr;
    if (drawing || present != nullptr) {
        // The screen's pixels are in presented_ since the last present: back they
        // come, band by band, unless the drawing covers them all first.
        const bool restore = screen && screen_in_presented_ && !batch_clears_whole_target();
        const size_t width = static_cast<size_t>(surface.width);
        // Each band is restored, drawn and then presented by one worker, so its rows are copied
        // out right after being drawn.
        const std::function<void(int32_t)> job = [&](int32_t band) {
            if (restore) {
                const int32_t top = band * kBandHeight;
                const int32_t bottom = std::min(top + kBandHeight, surface.height);
                std::copy(presented_.data() + static_cast<size_t>(top) * width,
                          presented_.data() + static_cast<size_t>(bottom) * width,
                          surface.row(top));
            }
            if (drawing) draw_band(batch_, band, surface, *kernels_);
            if (present != nullptr) present_band(band, *present, screen_.pixels.data());
        };
        // Only small batches without a present stay on this thread; a present always goes through
        // the workers.
        if (present == nullptr && batch_.pixel_estimate < kThreadingThreshold)
            for (int32_t band = 0; band < bands; ++band) job(band);
        else
            workers_.run(bands, job);
        // The batch empties only after every band has been drawn, keeping the same band count for
        // the same target.
        if (drawing) batch_.clear(bands);
        // After drawing or presenting, the screen's own pixels are current again.
        if (screen) screen_in_presented_ = false;
    }
    if (screen && present != nullptr) {
        // The finished frame becomes presented_ without a copy; screen_.pixels now holds an old
        // buffer until the next restore.
        presented_.swap(screen_.pixels);
        screen_in_presented_ = true;
    }
    // References are given back even when nothing was drawn. The bump makes the next hold take new
    // references.
    for (Texture* texture : batch_.held) release(texture);
    batch_.held.clear();
    ++batch_number_;
}

// Band `band` of `frame` (a frame of the screen's size) into the window's pixels.
void Renderer::present_band(int32_t band, const PresentTarget& present, const uint32_t* frame) {
    // A null pointer means the window's surface cannot take the frame directly; present_to_window
    // copies presented_ instead.
    if (present.window_pixels == nullptr) return;
    const int32_t top = band * kBandHeight;
    const int32_t bottom = std::min(top + kBandHeight, screen_.height);
    const size_t width = static_cast<size_t>(screen_.width);
    // window_pitch is in bytes per row, while frame rows are `width` 32-bit words apart.
    for (int32_t y = top; y < bottom; ++y)
        copy_opaque(reinterpret_cast<uint32_t*>(present.window_pixels + y * present.window_pitch),
                    frame + static_cast<size_t>(y) * width, width);
}

// The window's own pixels when they can take the frame as it is (same size, 32-bit
// words of 0xXXRRGGBB, no locking); null otherwise.
static SDL_Surface* direct_window_surface(SDL_Window* window, int32_t width, int32_t height) {
    if (window == nullptr) return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w != width || surface->h != height ||
        SDL_MUSTLOCK(surface) || surface->pixels == nullptr)
        return nullptr;
    const Uint32 format = surface->format->format;
    // Both formats keep red, green and blue in the same 32-bit positions; RGB888 ignores the top
    // byte.
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return nullptr;
    return surface;
}

void Renderer::present_to_window() {
    SDL_Window* window =
        context_ != nullptr ? static_cast<SDL_Window*>(context_->host_window) : nullptr;
    if (window == nullptr) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    // The SDL surface wraps presented_ without copying it, so presented_ must not change before
    // the blit ends.
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormatFrom(presented_.data(), presented_width_, presented_height_,
                                           32, presented_width_ * 4, SDL_PIXELFORMAT_RGB888);
    if (frame == nullptr) return;
    // With blending off, the frame's alpha byte has no effect on the window.
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    // Same size is a plain blit; any other window size is scaled to fit.
    if (surface->w == presented_width_ && surface->h == presented_height_)
        SDL_BlitSurface(frame, nullptr, surface, nullptr);
    else
        SDL_BlitScaled(frame, nullptr, surface, nullptr);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(window);
}

void Renderer::end_scene() {
    if (!ready_) return;
    SDL_Window* window =
        context_ != nullptr ? static_cast<SDL_Window*>(context_->host_window) : nullptr;
    SDL_Surface* direct = direct_window_surface(window, screen_.width, screen_.height);
    PresentTarget present;
    if (direct != nullptr) {
        present.window_pixels = static_cast<uint8_t*>(direct->pixels);
        present.window_pitch = direct->pitch;
    }
    // The presented size follows the screen, so present_to_window wraps presented_ at its real
    // size.
    presented_width_ = screen_.width;
    presented_height_ = screen_.height;
    if (target_ == nullptr) {
        draw_batch(&present);
    } else {
        // The target's drawing first; then the screen, which has nothing pending.
        flush();
        const int32_t bands = (screen_.height + kBandHeight - 1) / kBandHeight;
        // The screen's current pixels are in presented_ if the last present swapped them there and
        // nothing was drawn to the screen since.
        const uint32_t* frame =
            screen_in_presented_ ? presented_.data() : screen_.pixels.data();
        // The screen is copied on the workers whatever its size.
        workers_.run(bands, [&](int32_t band) { present_band(band, present, frame); });
        // presented_ must hold the frame for present_to_window and for the next restore.
        if (!screen_in_presented_) {
            presented_.swap(screen_.pixels);
            screen_in_presented_ = true;
        }
    }
    // On the direct path the pixels were written during the bands, so only the update is left.
    if (direct != nullptr)
        SDL_UpdateWindowSurface(window);
    else
        present_to_window();
}

// --- buffers ------------------------------------------------------------------

void* Renderer::create_vertex_buffer(int32_t count) {
    // Zero, negative or oversized counts give null rather than a buffer.
    if (count <= 0 || count > (1 << 20)) return nullptr;
    try {
        auto* buffer = new VertexBuffer;
        buffer->vertices.resize(static_cast<size_t>(count));
        vertex_buffers_.insert(buffer);
        return buffer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Renderer::release_vertex_buffer(void* handle) {
    auto* buffer = static_cast<VertexBuffer*>(handle);
    // erase reports whether the handle was live, so an unknown or already released handle is never
    // deleted.
    if (vertex_buffers_.erase(buffer) != 0) delete buffer;
}

Vertex* Renderer::lock_vertex_buffer(void* handle) {
    auto* buffer = static_cast<VertexBuffer*>(handle);
    // Writes through the pointer go straight into the vertices draw_indexed reads.
    return vertex_buffers_.count(buffer) != 0 ? buffer->vertices.data() : nullptr;
}

void* Renderer::create_index_buffer(int32_t count) {
    // The same limits as vertex buffers; indices are 16-bit, so their values can address at most
    // 65536 vertices.
    if (count <= 0 || count > (1 << 20)) return nullptr;
    try {
        auto* buffer = new IndexBuffer;
        buffer->indices.resize(static_cast<size_t>(count));
        index_buffers_.insert(buffer);
        return buffer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Renderer::release_index_buffer(void* handle) {
    auto* buffer = static_cast<IndexBuffer*>(handle);
    // As with vertex buffers, only a live handle is deleted.
    if (index_buffers_.erase(buffer) != 0) delete buffer;
}

uint16_t* Renderer::lock_index_buffer(void* handle) {
    auto* buffer = static_cast<IndexBuffer*>(handle);
    // Writes go straight into the indices draw_indexed reads.
    return index_buffers_.count(buffer) != 0 ? buffer->indices.data() : nullptr;
}

}  // namespace mirvo::soft
