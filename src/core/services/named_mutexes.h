// Named mutexes of the interface table, kept in creation order under GET_MUTEX.
#pragma once

#include "mirvo/records.h"

namespace mirvo::services {

// Interface slots 7 to 10.
Mutex* GetMutex(const char* name);
void DestroyMutex(Mutex* mutex);
void LockMutex(Mutex* mutex);
void UnlockMutex(Mutex* mutex);

// Shutdown: frees every mutex still in the table.
void destroy_named_mutexes();

}  // namespace mirvo::services
