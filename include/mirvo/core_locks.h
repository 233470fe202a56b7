/* Ids of the twelve recursive core locks. They are the core's own and are not
   reachable through the interface table; the ids are published so back ends and
   tools can name them in logs and documentation. */
#ifndef MIRVO_CORE_LOCKS_H
#define MIRVO_CORE_LOCKS_H

#define MV_LOCK_PRINT 0          /* log, popups */
#define MV_LOCK_GET_MUTEX 1      /* named mutexes */
#define MV_LOCK_CREATE_DIR 2     /* folder creation */
#define MV_LOCK_GET_PATH 3       /* path buffers */
#define MV_LOCK_GET_BITMAP 4     /* bitmap table and counts */
#define MV_LOCK_GET_SOUND 5      /* sound table */
#define MV_LOCK_GET_FONT 6       /* font table */
#define MV_LOCK_GET_SHADER 7     /* shader table */
#define MV_LOCK_MAIN_LOOP 8      /* held by the frame */
#define MV_LOCK_RESOURCE_QUEUE 9 /* the resource queue lists */
#define MV_LOCK_SHARED_BITMAP 10 /* the default per-bitmap lock */
#define MV_LOCK_CORE_IMP 11
#define MV_CORE_LOCK_COUNT 12

#endif
