/* ProgramInterface: the record a program library fills when the core binds it,
   with its ParameterBlock, and the exports the core looks up. */
#ifndef MIRVO_PROGRAM_H
#define MIRVO_PROGRAM_H

#include "event.h"
#include "types.h"

MV_BEGIN_DECLS

struct MirvoInterface;

/* The fields of the parameter block, written once so that ProgramInterface can
   show them both as a unit (`parameters`) and by name (`prog->width`). */
#define MV_PARAMETER_BLOCK_FIELDS                                                        \
    int32_t width;             /* back-buffer width in pixels */                         \
    int32_t height;            /* back-buffer height in pixels */                        \
    bool8 windowed;            /* windowed (1) or full screen (0) */                     \
    bool8 no_sound;            /* use the null sound implementation */                   \
    bool8 single_instance;     /* only one running instance per id */                    \
    bool8 multitouch;          /* raw multi-mouse input */                               \
    int32_t frame_ms;          /* target frame time in milliseconds, read every frame */ \
    bool8 console_visible;     /* set by the core */                                     \
    bool8 renderer_ready;      /* set by the core */                                     \
    bool8 developer_mode;      /* set by the core */                                     \
    const char* command_line;  /* set by the core */                                     \
    const char* locale;        /* set by the core, or null */                            \
    bool8 quit_requested;      /* set by Quit */                                         \
    bool8 reference_counting;  /* resources hibernate at zero references */             \
    int32_t reference_width;   /* design resolution */                                   \
    int32_t reference_height;                                                            \
    int32_t reserved[16];

typedef struct ParameterBlock {
    MV_PARAMETER_BLOCK_FIELDS
} ParameterBlock;

typedef struct ProgramInterface {
    int32_t api_version;       /* must be MV_API_VERSION */
    char id[32];               /* program id; name of the single-instance lock */
    char title[128];           /* window title, message box title, user folder name */
    char version[16];          /* for example "1.0.0" */
    char developer_name[64];   /* user folder name */
    struct MirvoInterface* core; /* written by the core */
    union {
        ParameterBlock parameters;
        struct {
            MV_PARAMETER_BLOCK_FIELDS
        };
    };
    bool8 (*init)(void);
    void (*exit)(void);
    void (*update)(float seconds);
    void (*render)(float seconds);
    int32_t (*event)(CoreEvent event); /* may be null */
} ProgramInterface;

/* Exports of a program library "prog.dll". */
typedef bool8 (*MV_GetProgramInterfaceFn)(ProgramInterface* record, int32_t api_version);
typedef ProgramInterface* (*MV_GetInterfaceFn)(void);

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(ParameterBlock) == 104, "ParameterBlock is 104 bytes");
MV_STATIC_ASSERT(offsetof(ParameterBlock, frame_ms) == 12, "ParameterBlock.frame_ms");
MV_STATIC_ASSERT(offsetof(ParameterBlock, command_line) == 20, "ParameterBlock.command_line");
MV_STATIC_ASSERT(offsetof(ParameterBlock, reserved) == 40, "ParameterBlock.reserved");
MV_STATIC_ASSERT(sizeof(ProgramInterface) == 372, "ProgramInterface is 372 bytes");
MV_STATIC_ASSERT(offsetof(ProgramInterface, id) == 4, "ProgramInterface.id");
MV_STATIC_ASSERT(offsetof(ProgramInterface, title) == 36, "ProgramInterface.title");
MV_STATIC_ASSERT(offsetof(ProgramInterface, version) == 164, "ProgramInterface.version");
MV_STATIC_ASSERT(offsetof(ProgramInterface, developer_name) == 180, "ProgramInterface.developer_name");
MV_STATIC_ASSERT(offsetof(ProgramInterface, core) == 244, "ProgramInterface.core");
MV_STATIC_ASSERT(offsetof(ProgramInterface, width) == 248, "ProgramInterface.width");
MV_STATIC_ASSERT(offsetof(ProgramInterface, height) == 252, "ProgramInterface.height");
MV_STATIC_ASSERT(offsetof(ProgramInterface, windowed) == 256, "ProgramInterface.windowed");
MV_STATIC_ASSERT(offsetof(ProgramInterface, no_sound) == 257, "ProgramInterface.no_sound");
MV_STATIC_ASSERT(offsetof(ProgramInterface, single_instance) == 258, "ProgramInterface.single_instance");
MV_STATIC_ASSERT(offsetof(ProgramInterface, multitouch) == 259, "ProgramInterface.multitouch");
MV_STATIC_ASSERT(offsetof(ProgramInterface, frame_ms) == 260, "ProgramInterface.frame_ms");
MV_STATIC_ASSERT(offsetof(ProgramInterface, console_visible) == 264, "ProgramInterface.console_visible");
MV_STATIC_ASSERT(offsetof(ProgramInterface, renderer_ready) == 265, "ProgramInterface.renderer_ready");
MV_STATIC_ASSERT(offsetof(ProgramInterface, developer_mode) == 266, "ProgramInterface.developer_mode");
MV_STATIC_ASSERT(offsetof(ProgramInterface, command_line) == 268, "ProgramInterface.command_line");
MV_STATIC_ASSERT(offsetof(ProgramInterface, locale) == 272, "ProgramInterface.locale");
MV_STATIC_ASSERT(offsetof(ProgramInterface, quit_requested) == 276, "ProgramInterface.quit_requested");
MV_STATIC_ASSERT(offsetof(ProgramInterface, reference_counting) == 277, "ProgramInterface.reference_counting");
MV_STATIC_ASSERT(offsetof(ProgramInterface, reference_width) == 280, "ProgramInterface.reference_width");
MV_STATIC_ASSERT(offsetof(ProgramInterface, reference_height) == 284, "ProgramInterface.reference_height");
MV_STATIC_ASSERT(offsetof(ProgramInterface, reserved) == 288, "ProgramInterface.reserved");
MV_STATIC_ASSERT(offsetof(ProgramInterface, init) == 352, "ProgramInterface.init");
MV_STATIC_ASSERT(offsetof(ProgramInterface, exit) == 356, "ProgramInterface.exit");
MV_STATIC_ASSERT(offsetof(ProgramInterface, update) == 360, "ProgramInterface.update");
MV_STATIC_ASSERT(offsetof(ProgramInterface, render) == 364, "ProgramInterface.render");
MV_STATIC_ASSERT(offsetof(ProgramInterface, event) == 368, "ProgramInterface.event");
#endif
MV_STATIC_ASSERT(offsetof(ProgramInterface, reserved) - offsetof(ProgramInterface, width) ==
                     offsetof(ParameterBlock, reserved),
                 "the named fields and the parameter block coincide");

MV_END_DECLS

#endif
