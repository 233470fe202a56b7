// Named mutexes: found by exact name or created, in creation order, under GET_MUTEX.
#include "services/named_mutexes.h"

#include <algorithm>
#include <vector>

#include "mirvo/core_locks.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/mutex_record.h"

namespace mirvo::services {

namespace {
std::vector<Mutex*> g_named;  // guarded by GET_MUTEX
}

Mutex* GetMutex(const char* name) {
    std::string wanted = name != nullptr ? name : "";
    Mutex* mutex = nullptr;
    {
        CoreLockGuard guard(MV_LOCK_GET_MUTEX);
        // An empty name is never searched for: every such call makes a new mutex.
        if (!wanted.empty()) {
            auto it = std::find_if(g_named.begin(), g_named.end(),
                                   [&](const Mutex* m) { return m->name == wanted; });
            if (it != g_named.end()) return *it;
        }
        mutex = new Mutex;
        mutex->name = wanted;
        g_named.push_back(mutex);
    }
    runtime::Print("Created Mutex '%s'..", wanted.c_str());
    return mutex;
}

void DestroyMutex(Mutex* mutex) {
    if (mutex == nullptr) return;
    CoreLockGuard guard(MV_LOCK_GET_MUTEX);
    auto it = std::find(g_named.begin(), g_named.end(), mutex);
    if (it == g_named.end()) return;  // not ours: never free what GetMutex did not make
    g_named.erase(it);
    delete mutex;
}

void LockMutex(Mutex* mutex) {
    if (mutex != nullptr) mutex->lock.lock();
}

void UnlockMutex(Mutex* mutex) {
    if (mutex != nullptr) mutex->lock.unlock();
}

void destroy_named_mutexes() {
    CoreLockGuard guard(MV_LOCK_GET_MUTEX);
    for (Mutex* mutex : g_named) delete mutex;
    g_named.clear();
}

}  // namespace mirvo::services
