// Core threads: CreateThread with its named, counted start routine, the thread
// registry under "MVT_TIM", thread ids and the main-thread rules.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/records.h"

namespace mirvo::services {

// Interface slots 11 to 15.
void* CreateThread(const char* name, ThreadRoutine routine, void* argument, int32_t flags);
uint32_t GetThreadId();
bool8 IsMainThread();
void LockMainLoop();
void UnlockMainLoop();

// The registry lock "MVT_TIM": created first in pre-initialisation. It is never
// destroyed: threads left running at shutdown still remove their own records.
void create_thread_registry();

// Name under which the calling thread was started through CreateThread; empty when
// it has none. Takes "MVT_TIM": callers must not hold it (nothing logs under it).
std::string current_thread_name();

// Threads started through CreateThread that are inside their routine.
int32_t running_thread_count();

}  // namespace mirvo::services
