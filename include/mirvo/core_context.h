/* The core context: the record whose address the renderer, input and sound
   libraries receive at initialisation. */
#ifndef MIRVO_CORE_CONTEXT_H
#define MIRVO_CORE_CONTEXT_H

#include "types.h"

MV_BEGIN_DECLS

struct MirvoInterface;
struct ProgramInterface;
struct DesktopInfo;
struct ImageLoader;

typedef struct CoreContext {
    struct MirvoInterface* core;     /* the interface table */
    struct ProgramInterface* program;
    struct DesktopInfo* desktop;     /* the core's screen record (desktop.h) */
    struct ImageLoader* image_loader;
    /* The main window of the host: an SDL_Window* on Linux, null while there is
       none. A re-initialisation may rebuild the window: read it at every use. */
    void* host_window;
    /* The atlas switch: nonzero packs each font's glyph images into one texture
       (Font.atlas) instead of a texture a glyph. The core never sets it; a renderer
       library that prefers few large textures does, from its Init. */
    uint8_t use_atlases;
} CoreContext;

#if MV_LAYOUT_32
MV_STATIC_ASSERT(offsetof(CoreContext, image_loader) == 12, "CoreContext.image_loader");
MV_STATIC_ASSERT(offsetof(CoreContext, host_window) == 16, "CoreContext.host_window");
MV_STATIC_ASSERT(offsetof(CoreContext, use_atlases) == 20, "CoreContext.use_atlases");
#endif

MV_END_DECLS

#endif
