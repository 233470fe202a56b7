/* The back-end contracts: the renderer (RendImp), input (InputImp) and sound
   (SoundImp) objects the core loads from libraries, and the exports it looks up.

   A back end is an object whose first member points to a table of operations, in
   fixed positions counted from 0; the core calls each operation with the object
   first. A back end may keep its own state after the `ops` member:

       typedef struct MyRenderer { RendImp base; int frames; } MyRenderer;
       static const RendImpOps my_ops = { ... };
       static MyRenderer the_renderer = { { &my_ops } };
       MV_EXPORT RendImp* MIRVO_RendImp_GetInterface(void) { return &the_renderer.base; }

   The core never calls the positions named `reserved_N`; leave them null. It may call
   every other position: fill them all. Booleans are bool8: 0 false, anything else
   true. A library's export is looked up in "res://core/" first, then in "res://";
   library names are written "name.dll" in the configuration and found as "name.so". */
#ifndef MIRVO_BACKENDS_H
#define MIRVO_BACKENDS_H

#include "bitmap.h"
#include "core_context.h"
#include "interface.h"
#include "program.h"
#include "records.h"
#include "sound.h"
#include "types.h"

MV_BEGIN_DECLS

typedef struct RendImp RendImp;
typedef struct RendImpOps RendImpOps;
typedef struct InputImp InputImp;
typedef struct InputImpOps InputImpOps;
typedef struct SoundImp SoundImp;
typedef struct SoundImpOps SoundImpOps;

typedef void (*MV_ReservedOp)(void);

/* ---------------------------------------------------------------------------------
   Renderer

   All calls come from the main thread, except the bitmap ones (UploadBitmap,
   FreeBitmapData, CreateRenderTarget) when CanUploadFromAnyThread answers true.

   Coordinates. Vertex positions are pixels of the current target (the screen's back
   buffer or a render-target bitmap), x to the right and y down from the top-left
   corner, after the transform of SetTransform: a vertex (x, y, z) is drawn at
   M x (x, y, z, 1), M being the 16 floats of a Matrix, row by row.

   Colours. Vertex colours are 4 bytes, B, G, R, A when GetVertexColorOrder answers
   nonzero, else R, G, B, A; alpha is always the fourth byte. Bitmap pixels are
   B, G, R, A when GetPixelOrder answers 1, else R, G, B, A, with straight
   (not premultiplied) alpha.

   Blend modes (SetBlendMode), for colour c and alpha a of the drawn pixel over the
   pixel d already there:
     0  straight alpha:  c * a + d * (1 - a)        (the default each pass sets)
     1  additive:        d + c * a                  (the F9 overdraw view draws white
                                                     at alpha 25 in this mode)
     2  multiply:        d * c
     3  opaque copy:     c, alpha included
     4  premultiplied:   c + d * (1 - a)
   Other values are drawn as 0. Results are clamped to 1. The target keeps an alpha
   channel (a render target is drawn over later): modes 0 and 4 leave a + d_a (1 - a)
   there, modes 1 and 2 leave the target's alpha d_a, mode 3 leaves a.

   Draw modes (SetDrawMode), how a texel t combines with the vertex colour v:
     0  texture only:    t (vertex alpha still multiplies)
     1  modulate:        t * v                      (the default each pass sets)
     2  add:             t + v, alpha t * v         (flashes, highlights)
     3  vertex colour:   v, alpha t * v             (silhouettes, tinted shadows)
   Untextured drawing (no texture bound) uses v in every mode. Other values are
   drawn as 1.

   Clear (value1, value2, value3), the whole current target, or the viewport when
   one is set:
     value1  colour 0x00RRGGBB (the top byte is ignored)
     value2  transparency 0 to 255 of the cleared pixels: 0 opaque, 255 fully
             transparent (a render target to draw over); the screen is always opaque
     value3  reserved, 0
   So Clear (0, 0, 0) clears to opaque black. The frame itself clears nothing (only the
   developer's F9 overdraw view does): a program that does not cover the whole screen
   clears it. Clear also resets the stored depth of the pixels it clears (render
   state 10) to the farthest.

   Render states (positions 38 to 40, from SetRenderStateb / SetRenderStatei with ids
   10, 11 and 12):
     10  bool  depth test: draw only where z is at most the stored depth, and store
               it (default false)
     11  bool  smooth texture filtering (bilinear) when drawn scaled (default true);
               a texture drawn at one texel a pixel along the axes is sampled
               unfiltered either way, so sprites at half positions stay sharp
     12  int   texture addressing outside 0..1: 0 clamp to the edge (default),
               1 repeat, 2 mirror

   SetRendererMode: 0 is normal drawing; other values are the back end's own and are
   ignored by back ends that have none.

   SetDepthRange (min, mid, max): z values from min to max span the depth buffer,
   nearest at min; mid is the plane of the screen (with the stereo eyes of
   BeginScene, objects at mid show no parallax).

   SetViewport (x, y, w, h), in pixels of the current target: drawing is clipped to
   the rectangle and its top-left corner becomes the origin; nothing is scaled. A
   negative width or height is refused (false); an empty rectangle, or one outside
   the target, is accepted and draws nothing. ResetViewport returns to the whole
   target. SetRenderTarget resets the viewport.

   Buffers. Vertex and index buffers are the renderer's; their handles are opaque to
   the core (null means failure). Lock gives the whole buffer to write, Unlock ends
   the writing; locking a buffer again gives the same pointer. DrawIndexed draws
   `triangle_count` triangles from 16-bit indices into the vertex buffer as a
   triangle list; `vertex_count` is the number of vertices the indices may refer to,
   and a triangle naming others is skipped. Both windings draw (nothing is culled).
   A pixel is drawn when its centre lies inside a triangle, or exactly on its left
   edge or on a horizontal top edge, so triangles sharing an edge draw every pixel
   along it once. The renderer reads what a draw needs during the call: the core may
   write the buffers again at once.
   --------------------------------------------------------------------------------- */

struct RendImp {
    const RendImpOps* ops;
};

struct RendImpOps {
    /* 0 */ MV_ReservedOp reserved_0;
    /* 1 */ bool8 (*IsSupported)(RendImp* self); /* false: the library is unloaded */
    /* 2 */ bool8 (*CanUploadFromAnyThread)(RendImp* self);
    /* 3 */ const char* (*GetDescription)(RendImp* self); /* logged after loading */
    /* 4 */ bool8 (*IsResolutionSupported)(RendImp* self, int32_t width, int32_t height);
    /* 5 */ int32_t (*GetPixelOrder)(RendImp* self);       /* 1: B, G, R, A pixels */
    /* 6 */ int32_t (*GetVertexColorOrder)(RendImp* self); /* nonzero: B, G, R, A */
    /* 7 */ MV_ReservedOp reserved_7;
    /* 8: create the device for the main window (CoreContext.host_window, which a
       re-initialisation may change: read it at every Init and Reset). The renderer
       may change the block (for example to a size it can do). */
    /* 8 */ bool8 (*Init)(RendImp* self, MirvoInterface* core, CoreContext* context,
                          ParameterBlock* parameters);
    /* 9 */ bool8 (*Reset)(RendImp* self, int32_t width, int32_t height, bool8 windowed);
    /* 10: the core has released its buffers and bitmap data before. */
    /* 10 */ void (*Shutdown)(RendImp* self);
    /* 11 */ void (*SetActive)(RendImp* self, bool8 active);          /* the application's focus */
    /* 12 */ bool8 (*SetRenderTarget)(RendImp* self, Bitmap* target); /* null: the screen */
    /* 13: make the target's texture again at the bitmap's size; contents are lost. */
    /* 13 */ void (*RefreshRenderTarget)(RendImp* self, Bitmap* target);
    /* 14: a texture of width x height, cleared to transparent; fills target->hw
       (not `loaded`). */
    /* 14 */ void (*CreateRenderTarget)(RendImp* self, Bitmap* target);
    /* 15: a texture of the bitmap's pixels (pixel_width x pixel_height); fills
       bitmap->hw except `loaded`, which the core sets on true. */
    /* 15 */ bool8 (*UploadBitmap)(RendImp* self, Bitmap* bitmap);
    /* 16: frees the texture; the core zeroes the record afterwards. */
    /* 16 */ void (*FreeBitmapData)(RendImp* self, BitmapHardwareData* hw);
    /* 17: fills the renderer's part of a shader record the core has just created. */
    /* 17 */ void (*LoadShader)(RendImp* self, Shader* shader);
    /* 18 */ MV_ReservedOp reserved_18;
    /* 19 */ void (*SetShader)(RendImp* self, Shader* shader); /* null: no shader */
    /* 20 */ void (*SetShaderParameter)(RendImp* self, uint32_t value1, uint32_t value2,
                                        uint32_t value3);
    /* 21: one quad of four vertices (top-left, top-right, bottom-left, bottom-right)
       with the current shader and the bitmap's texture. */
    /* 21 */ void (*DrawShadedBitmap)(RendImp* self, Bitmap* bitmap, const Vertex* corners);
    /* 22 */ void (*BeginScene)(RendImp* self, int32_t eye); /* 0 mono, 1 and 2 stereo eyes */
    /* 23 */ void (*EndScene)(RendImp* self);                /* presents the frame */
    /* 24 */ void (*Clear)(RendImp* self, uint32_t value1, uint32_t value2, uint32_t value3);
    /* 25 */ void (*SetRendererMode)(RendImp* self, int32_t mode);
    /* 26 */ void (*SetTransform)(RendImp* self, const Matrix* transform);
    /* 27 */ bool8 (*SetViewport)(RendImp* self, int32_t x, int32_t y, int32_t width,
                                  int32_t height);
    /* 28 */ void (*ResetViewport)(RendImp* self);
    /* 29 */ void (*SetBlendMode)(RendImp* self, int32_t mode);
    /* 30 */ void (*SetDrawMode)(RendImp* self, int32_t mode);
    /* 31: a one-pixel line between two vertices, untextured: along its longer axis
       the pixels from the first vertex's (included) to the second's (excluded), so
       lines joined end to end share no pixel and a closed outline lights each
       corner once. */
    /* 31 */ void (*DrawLine)(RendImp* self, const Vertex* from, const Vertex* to);
    /* 32: once, right after loading; the table stays valid for the whole run. */
    /* 32 */ void (*SetCoreInterface)(RendImp* self, MirvoInterface* core);
    /* 33: a named command the core does not know. 0: not handled; otherwise the
       address of a zero-terminated text the renderer owns (valid at least until the
       next call), which becomes the command's result. Renderers answer "Screenshot"
       with a file name as argument: the last presented frame is written through
       OpenFile as an 8-bit RGBA PNG (its folder created when missing) and the result
       is "OK"; 0 when it cannot be written. */
    /* 33 */ intptr_t (*ExtensionCommand)(RendImp* self, const char* name, const char* argument);
    /* 34 */ MV_ReservedOp reserved_34;
    /* 35 */ MV_ReservedOp reserved_35;
    /* 36 */ void (*SetDepthRange)(RendImp* self, float min_depth, float mid_depth,
                                   float max_depth);
    /* 37 */ MV_ReservedOp reserved_37;
    /* 38 */ void (*SetRenderState10)(RendImp* self, bool8 value);   /* depth test */
    /* 39 */ void (*SetRenderState11)(RendImp* self, bool8 value);   /* smooth filtering */
    /* 40 */ void (*SetRenderState12)(RendImp* self, int32_t value); /* texture addressing */
    /* 41 */ void (*SetTexture)(RendImp* self, int32_t stage, void* renderer_data); /* null: none */
    /* 42 */ void (*DrawIndexed)(RendImp* self, void* vertex_buffer, int32_t vertex_count,
                                 void* index_buffer, int32_t triangle_count);
    /* 43 */ void* (*CreateVertexBuffer)(RendImp* self, int32_t vertex_count);
    /* 44 */ void (*ReleaseVertexBuffer)(RendImp* self, void* vertex_buffer);
    /* 45 */ Vertex* (*LockVertexBuffer)(RendImp* self, void* vertex_buffer);
    /* 46 */ void (*UnlockVertexBuffer)(RendImp* self, void* vertex_buffer);
    /* 47 */ void* (*CreateIndexBuffer)(RendImp* self, int32_t index_count);
    /* 48 */ void (*ReleaseIndexBuffer)(RendImp* self, void* index_buffer);
    /* 49 */ uint16_t* (*LockIndexBuffer)(RendImp* self, void* index_buffer);
    /* 50 */ void (*UnlockIndexBuffer)(RendImp* self, void* index_buffer);
};

#define MV_RENDIMP_OP_COUNT 51

/* ---------------------------------------------------------------------------------
   Input

   An input back end reports what it reads by writing the core's input tables
   through SetInputState and SetInputValue of the interface table it finds in the
   core context (CoreContext.core). All calls come from the main thread.
   --------------------------------------------------------------------------------- */

struct InputImp {
    const InputImpOps* ops;
};

struct InputImpOps {
    /* 0 */ MV_ReservedOp reserved_0;
    /* 1 */ bool8 (*IsSupported)(InputImp* self); /* false: the library is unloaded */
    /* 2 */ MV_ReservedOp reserved_2;
    /* 3: once, after every input library was loaded. The context stays valid for
       the run; read its host_window at every use (a re-initialisation may rebuild
       the window). */
    /* 3 */ void (*InputInit)(InputImp* self, CoreContext* context);
    /* 4 */ void (*InputRelease)(InputImp* self);                 /* at shutdown */
    /* 5 */ void (*InputSetActive)(InputImp* self, bool8 active); /* the window's activation */
    /* 6 */ void (*InputFrameBegin)(InputImp* self);              /* before the program's update */
    /* 7 */ void (*InputFrameEnd)(InputImp* self); /* after the renderer's end of scene */
    /* 8 */ MV_ReservedOp reserved_8;
    /* 9: a named command neither the core nor the renderer handled; the core passes
       a null argument. 0: not handled; otherwise the address of a text the back end
       owns, which becomes the command's result. */
    /* 9 */ intptr_t (*InputExtensionCommand)(InputImp* self, const char* name,
                                              const char* argument);
};

#define MV_INPUTIMP_OP_COUNT 10

/* ---------------------------------------------------------------------------------
   Sound

   A sound is a Sound record of the core's sound table; the back end owns its
   memory-size field and its data word. Volumes are 0 to 1, times are seconds. The
   operations the core only forwards from the interface table (SoundImpOp7 to
   SoundImpOp20, and the words of SoundPlay) mean what the sound back end documents;
   the core passes their arguments and results through unchanged. When no sound
   library loads, the core's own "SoundImp Null" takes its place: every load
   succeeds and every play does nothing.

   Calls may come from any thread; music calls come from the main thread.

   What the forwarded operations mean for the back ends of this project (si_sdl):

     SoundPlay (sound, loops, pan, volume), through PlaySound:
       loops   0 plays once, n > 0 plays n more times, negative repeats until stopped
       pan     percent, -100 full left to 100 full right; 0 centre
       volume  percent, 1 to 100; 0 is full volume
       The result is the handle of the playing sound, 0 when nothing plays. When
       every channel is busy the sound that started first gives its channel up.

     A handle stays valid while its sound plays (or is paused). Once the sound ended,
     was stopped or gave its channel up, the handle is stale: the operations below do
     nothing with it and never touch the sound that plays on that channel now.

     7   SoundImpOp7 (percent) -> the master volume of sound effects before the call,
         in percent; 0 to 100 sets it (clamped), a negative word only asks.
     9   SoundImpOp9 (handle): stop at once.
     10  SoundImpOp10 (handle, percent): volume 0 to 100, clamped.
     11  SoundImpOp11 (handle, percent): pan -100 (left) to 100 (right), clamped.
     12  SoundImpOp12 (handle, percent): playback rate, 100 normal, 200 an octave up
         and twice as fast, 50 an octave down; clamped to 10..400.
     13  SoundImpOp13 (handle, word): nonzero pauses the sound, 0 resumes it.
     14  SoundImpOp14 (handle, loops): repeats left, as the loops of SoundPlay
         (0 ends after the pass playing now).
     15  SoundImpOp15 (handle) -> true while the sound plays or is paused.
     16  SoundImpOp16 (handle) -> the position in the pass playing now, in
         milliseconds of the sound; -1 for a stale handle.
     17  SoundImpOp17 (handle, volume, milliseconds): slide the volume (0 to 1) over
         the time; a negative volume fades to silence and then stops the sound.
         SoundImpOp17Fixed (handle, milliseconds) is the fade out and stop; with the
         handle 0 it fades out and stops every sound effect (not the music).
     20  SoundImpOp20 (word): nonzero pauses all output, music and fades included;
         0 resumes it.

   Music plays on a channel of its own and repeats until stopped. MusicPlay starts
   the sound at volume 0 and slides it to `volume` over the fade time (at once for
   0); a music still fading out goes on fading under the new one. MusicStop fades
   the music out and ends it; MusicCurrent answers null from that call on.
   MusicSlide slides the music's volume. Fades and slides run sample by sample in
   the mixer, so they take the stated time whatever the frame rate.

   The five words a Sound record starts with: word 0 is the sound's own volume
   (multiplied in), word 2 its own playback rate (multiplied in); the others are
   not used. memory_bytes counts the decoded samples held for the sound.
   --------------------------------------------------------------------------------- */

struct SoundImp {
    const SoundImpOps* ops;
};

struct SoundImpOps {
    /* 0 */ void (*Destroy)(SoundImp* self, uint32_t flags); /* never called */
    /* 1 */ bool8 (*IsSupported)(SoundImp* self);            /* never called */
    /* 2 */ const char* (*GetDescription)(SoundImp* self);   /* never called */
    /* 3: at initialisation and when the core re-creates the sound back end; false
       makes the core use "SoundImp Null". */
    /* 3 */ bool8 (*SoundInit)(SoundImp* self, CoreContext* context,
                               const ParameterBlock* parameters);
    /* 4 */ void (*SoundShutdown)(SoundImp* self);
    /* 5: true when the file could be loaded. */
    /* 5 */ bool8 (*SoundLoad)(SoundImp* self, Sound* sound, const char* file_name);
    /* 6 */ void (*SoundUnload)(SoundImp* self, Sound* sound);
    /* 7 */ int32_t (*Op7)(SoundImp* self, int32_t word);
    /* 8: a handle for the other operations, 0 when nothing plays. */
    /* 8 */ int32_t (*SoundPlay)(SoundImp* self, Sound* sound, int32_t word1, int32_t word2,
                                 int32_t word3);
    /* 9 to 17: called with the handle of a playing sound (never 0, except 17 through
       SoundImpOp17Fixed). */
    /* 9 */ void (*Op9)(SoundImp* self, int32_t handle);
    /* 10 */ void (*Op10)(SoundImp* self, int32_t handle, int32_t word);
    /* 11 */ void (*Op11)(SoundImp* self, int32_t handle, int32_t word);
    /* 12 */ void (*Op12)(SoundImp* self, int32_t handle, int32_t word);
    /* 13 */ void (*Op13)(SoundImp* self, int32_t handle, int32_t word);
    /* 14 */ void (*Op14)(SoundImp* self, int32_t handle, int32_t word);
    /* 15 */ bool8 (*Op15)(SoundImp* self, int32_t handle);
    /* 16 */ int32_t (*Op16)(SoundImp* self, int32_t handle);
    /* 17 */ void (*Op17)(SoundImp* self, int32_t handle, float value, int32_t word);
    /* 18 */ void (*MusicPlay)(SoundImp* self, Sound* sound, float volume, float fade_seconds);
    /* 19 */ void (*MusicStop)(SoundImp* self, float fade_seconds);
    /* 20 */ void (*Op20)(SoundImp* self, int32_t word);
    /* 21 */ Sound* (*MusicCurrent)(SoundImp* self); /* the playing music, or null */
    /* 22 */ void (*MusicSlide)(SoundImp* self, float target_volume, float seconds);
    /* 23 */ void (*Op23)(SoundImp* self, int32_t word); /* never called */
    /* 24 */ void (*SoundFrameBegin)(SoundImp* self);    /* before the program's update */
    /* 25 */ void (*SoundFrameEnd)(SoundImp* self);      /* after the program's render */
    /* 26 */ int32_t (*Op26)(SoundImp* self, int32_t word1, int32_t word2); /* never called */
    /* 27 */ void (*Op27)(SoundImp* self, int32_t word);                    /* never called */
    /* 28 */ bool8 (*Op28)(SoundImp* self, int32_t word);                   /* never called */
    /* 29 */ int32_t (*Op29)(SoundImp* self, int32_t word1, int32_t word2, int32_t word3,
                             int32_t word4, int32_t word5); /* never called */
};

#define MV_SOUNDIMP_OP_COUNT 30

/* ---------------------------------------------------------------------------------
   Exports: each takes nothing and returns the library's object, or null when it
   cannot make one. The object must stay valid while the library is loaded.
   --------------------------------------------------------------------------------- */

typedef RendImp* (*MIRVO_RendImp_GetInterfaceFn)(void);
typedef InputImp* (*MIRVO_InputImp_GetInterfaceFn)(void);
typedef SoundImp* (*MIRVO_SoundImp_GetInterfaceFn)(void);

#define MV_RENDIMP_EXPORT "MIRVO_RendImp_GetInterface"
#define MV_INPUTIMP_EXPORT "MIRVO_InputImp_GetInterface"
#define MV_SOUNDIMP_EXPORT "MIRVO_SoundImp_GetInterface"

/* Every operation sits at its position, on any target. */
#define MV_OP_AT(Table, Name, position)                                            \
    MV_STATIC_ASSERT(offsetof(Table, Name) == (position) * sizeof(void (*)(void)), \
                     #Table "." #Name " is position " #position)

MV_OP_AT(RendImpOps, IsSupported, 1);
MV_OP_AT(RendImpOps, GetDescription, 3);
MV_OP_AT(RendImpOps, GetVertexColorOrder, 6);
MV_OP_AT(RendImpOps, Init, 8);
MV_OP_AT(RendImpOps, FreeBitmapData, 16);
MV_OP_AT(RendImpOps, LoadShader, 17);
MV_OP_AT(RendImpOps, SetShader, 19);
MV_OP_AT(RendImpOps, DrawShadedBitmap, 21);
MV_OP_AT(RendImpOps, BeginScene, 22);
MV_OP_AT(RendImpOps, SetCoreInterface, 32);
MV_OP_AT(RendImpOps, ExtensionCommand, 33);
MV_OP_AT(RendImpOps, SetDepthRange, 36);
MV_OP_AT(RendImpOps, SetRenderState10, 38);
MV_OP_AT(RendImpOps, SetTexture, 41);
MV_OP_AT(RendImpOps, DrawIndexed, 42);
MV_OP_AT(RendImpOps, UnlockIndexBuffer, 50);
MV_STATIC_ASSERT(sizeof(RendImpOps) == MV_RENDIMP_OP_COUNT * sizeof(void (*)(void)),
                 "RendImpOps has 51 positions");

MV_OP_AT(InputImpOps, IsSupported, 1);
MV_OP_AT(InputImpOps, InputInit, 3);
MV_OP_AT(InputImpOps, InputFrameEnd, 7);
MV_OP_AT(InputImpOps, InputExtensionCommand, 9);
MV_STATIC_ASSERT(sizeof(InputImpOps) == MV_INPUTIMP_OP_COUNT * sizeof(void (*)(void)),
                 "InputImpOps has 10 positions");

MV_OP_AT(SoundImpOps, GetDescription, 2);
MV_OP_AT(SoundImpOps, SoundInit, 3);
MV_OP_AT(SoundImpOps, SoundPlay, 8);
MV_OP_AT(SoundImpOps, Op17, 17);
MV_OP_AT(SoundImpOps, MusicCurrent, 21);
MV_OP_AT(SoundImpOps, SoundFrameBegin, 24);
MV_OP_AT(SoundImpOps, Op29, 29);
MV_STATIC_ASSERT(sizeof(SoundImpOps) == MV_SOUNDIMP_OP_COUNT * sizeof(void (*)(void)),
                 "SoundImpOps has 30 positions");

#undef MV_OP_AT

MV_END_DECLS

#endif
