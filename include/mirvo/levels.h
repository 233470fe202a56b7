/* Log levels of Print, Log and Popup. Levels 4 to 7 are accepted and counted as
   themselves; anything else is recorded as an error. */
#ifndef MIRVO_LEVELS_H
#define MIRVO_LEVELS_H

#include "types.h"

typedef int16_t LogLevel;

#define MV_LEVEL_INFO 0
#define MV_LEVEL_WARNING 1
#define MV_LEVEL_ERROR 2
#define MV_LEVEL_SYSTEM 3
#define MV_LEVEL_COUNT 8

#endif
