/* CoreEvent: the record passed by value to a program's event callback, and its
   event types. */
#ifndef MIRVO_EVENT_H
#define MIRVO_EVENT_H

#include "types.h"

MV_BEGIN_DECLS

/* An argument slot that carries an integer or, for some event types, an address.
   On the 32-bit layout it is 4 bytes; on 64-bit it holds a whole pointer. */
typedef union EventArg {
    int32_t i;       /* integer argument; its low byte for character, pointer index, flags */
    int16_t pair[2]; /* type 12: new width, new height */
    void* p;         /* pointer argument */
} EventArg;

typedef struct CoreEvent {
    int32_t type;   /* one of MV_EVENT_* */
    EventArg arg;   /* first argument; its form depends on the type */
    EventArg x;     /* pointer x, or a second pointer argument */
    EventArg y;     /* pointer y, or a third pointer argument */
    int16_t button; /* input code of a mouse button */
    int16_t wheel;  /* wheel delta in units of 120 */
    int32_t prev_x; /* previous pointer x (system mouse) */
    int32_t prev_y;
    uint8_t flag;   /* 0 */
} CoreEvent;

#define MV_EVENT_CHAR 1             /* arg.i low byte: the character */
#define MV_EVENT_POINTER_MOVE 2     /* arg.i: pointer index; x, y; prev_x, prev_y */
#define MV_EVENT_WHEEL 4            /* arg.i: pointer index; x, y; wheel */
#define MV_EVENT_BUTTON_UP 5        /* arg.i: pointer index; x, y; button */
#define MV_EVENT_BUTTON_DOWN 6      /* as MV_EVENT_BUTTON_UP */
#define MV_EVENT_CONSOLE_COMMAND 7  /* arg.p: the entered text */
#define MV_EVENT_KEY_DOWN 8         /* arg.i: virtual-key code */
#define MV_EVENT_KEY_UP 9           /* arg.i: virtual-key code */
#define MV_EVENT_ACTIVATION 10      /* arg.i low byte: 1 lost activation, 0 gained it */
#define MV_EVENT_REINIT 11          /* arg.i low byte: 0 before, 1 after */
#define MV_EVENT_SIZE_CHANGED 12    /* arg.pair: new width, new height */
#define MV_EVENT_CLOSE 13           /* result 2 keeps the window open */
#define MV_EVENT_TARGET_RECREATED 17 /* arg.p: the Bitmap */
#define MV_EVENT_PARAMETER_CHECK 18 /* arg.p: the MirvoInterface; x.p: the program's ParameterBlock */
#define MV_EVENT_FILE_DROPPED 63    /* arg.p: "FILE_DRAGGED"; x.p: path; y.p: "x,y" or "" */

#define MV_CLOSE_KEEP_OPEN 2

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(CoreEvent) == 32, "CoreEvent is 32 bytes");
MV_STATIC_ASSERT(offsetof(CoreEvent, arg) == 4, "CoreEvent.arg");
MV_STATIC_ASSERT(offsetof(CoreEvent, x) == 8, "CoreEvent.x");
MV_STATIC_ASSERT(offsetof(CoreEvent, y) == 12, "CoreEvent.y");
MV_STATIC_ASSERT(offsetof(CoreEvent, button) == 16, "CoreEvent.button");
MV_STATIC_ASSERT(offsetof(CoreEvent, wheel) == 18, "CoreEvent.wheel");
MV_STATIC_ASSERT(offsetof(CoreEvent, prev_x) == 20, "CoreEvent.prev_x");
MV_STATIC_ASSERT(offsetof(CoreEvent, prev_y) == 24, "CoreEvent.prev_y");
MV_STATIC_ASSERT(offsetof(CoreEvent, flag) == 28, "CoreEvent.flag");
#endif

MV_END_DECLS

#endif
