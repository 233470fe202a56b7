/* Named values of the interface table's arguments: GetPath kinds, OpenFile modes,
   CreateThread flags, blend and draw modes, Clear's values, render states and the
   names of the extension commands the engine's back ends answer. */
#ifndef MIRVO_CONSTANTS_H
#define MIRVO_CONSTANTS_H

#include "types.h"

/* GetPath / GetPathEx kinds: the prefix the formatted text is put behind. Names
   under "user://" are written in the user's folder
   (~/.local/share/<developer>/<program>); "res://" is the game's folder. */
#define MV_PATH_USER 0        /* "user://" */
#define MV_PATH_USER_SHARED 1 /* "user://" */
#define MV_PATH_USER_CACHE 2  /* "user://" */
#define MV_PATH_RESOURCES 3   /* "res://" */
#define MV_PATH_RESOURCES_DATA 4 /* "res://" */

/* OpenFile modes ("r", "w" and "a" are taken as the same). Writing needs the folder:
   call CreateDir first. */
#define MV_FILE_READ "rb"
#define MV_FILE_WRITE "wb"  /* created or emptied */
#define MV_FILE_APPEND "ab"

/* CreateThread flags: reserved, always 0. */
#define MV_THREAD_FLAGS_NONE 0

/* SetBlendMode: colour c and alpha a of what is drawn over the pixel d. */
#define MV_BLEND_ALPHA 0         /* c * a + d * (1 - a), the default each frame */
#define MV_BLEND_ADD 1           /* d + c * a */
#define MV_BLEND_MULTIPLY 2      /* d * c */
#define MV_BLEND_COPY 3          /* c, alpha included */
#define MV_BLEND_PREMULTIPLIED 4 /* c + d * (1 - a) */

/* SetDrawMode: how a texel t combines with the vertex colour v. */
#define MV_DRAW_TEXTURE 0      /* t */
#define MV_DRAW_MODULATE 1     /* t * v, the default each frame */
#define MV_DRAW_ADD 2          /* t + v */
#define MV_DRAW_VERTEX_COLOR 3 /* v with alpha t * v */

/* Clear (colour, transparency, reserved): colour is 0x00RRGGBB; transparency 0 is
   opaque, 255 fully transparent (render targets only; the screen stays opaque). */
#define MV_CLEAR_RGB(r, g, b) \
    ((((uint32_t)(r)&0xFFu) << 16) | (((uint32_t)(g)&0xFFu) << 8) | ((uint32_t)(b)&0xFFu))
#define MV_CLEAR_OPAQUE 0
#define MV_CLEAR_TRANSPARENT 255
#define MV_CLEAR_RESERVED 0

/* SetRenderStateb / SetRenderStatei ids. */
#define MV_RENDER_STATE_DEPTH_TEST 10   /* bool, default off */
#define MV_RENDER_STATE_SMOOTH 11       /* bool, default on: bilinear when scaled */
#define MV_RENDER_STATE_ADDRESSING 12   /* int, MV_ADDRESS_* below */
#define MV_ADDRESS_CLAMP 0
#define MV_ADDRESS_REPEAT 1
#define MV_ADDRESS_MIRROR 2

/* CreateBitmap kinds. */
#define MV_BITMAP_KIND_PIXELS 0
#define MV_BITMAP_KIND_RENDER_TARGET 1

/* ExtensionCommand names answered by the renderers: "Screenshot" with a file name
   such as "user://shots/frame.png" writes the last presented frame as PNG (its
   folder is created) and gives "OK". */
#define MV_COMMAND_SCREENSHOT "Screenshot"

#endif
