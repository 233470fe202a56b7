/* Everything a program library needs from the core, in one include. */
#ifndef MIRVO_MIRVO_H
#define MIRVO_MIRVO_H

#include "backends.h"
#include "bitmap.h"
#include "constants.h"
#include "core_locks.h"
#include "desktop.h"
#include "event.h"
#include "file.h"
#include "file_search.h"
#include "gamepad.h"
#include "http.h"
#include "font.h"
#include "interface.h"
#include "keys.h"
#include "levels.h"
#include "program.h"
#include "records.h"
#include "shader.h"
#include "sound.h"
#include "core_context.h"
#include "image_loader.h"
#include "types.h"

#endif
