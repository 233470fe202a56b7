// The twelve core locks. They exist from pre-initialisation to shutdown; outside
// that window entering and leaving them does nothing.
#include "services/core_locks.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "mirvo/core_locks.h"
#include "services/mutex_record.h"

namespace mirvo::services {

namespace {
using LockArray = std::array<Mutex, MV_CORE_LOCK_COUNT>;
std::atomic<LockArray*> g_locks{nullptr};
// Locks taken out of use at shutdown are kept, not freed: a thread that outlived the
// shutdown wait may still be inside one of them.
std::vector<std::unique_ptr<LockArray>>* g_retired = new std::vector<std::unique_ptr<LockArray>>;

constexpr const char* kNames[MV_CORE_LOCK_COUNT] = {
    "PRINT",     "GET_MUTEX", "CREATE_DIR",     "GET_PATH",      "GET_BITMAP", "GET_SOUND",
    "GET_FONT",  "GET_SHADER", "MAIN_LOOP",     "RESOURCE_QUEUE", "SHARED_BITMAP", "CORE_IMP"};

Mutex* lock_of(int id) {
    LockArray* locks = g_locks.load(std::memory_order_acquire);
    if (locks == nullptr || id < 0 || id >= MV_CORE_LOCK_COUNT) return nullptr;
    return &(*locks)[static_cast<size_t>(id)];
}
}  // namespace

void create_core_locks() {
    auto locks = std::make_unique<LockArray>();
    for (int id = 0; id < MV_CORE_LOCK_COUNT; ++id) (*locks)[static_cast<size_t>(id)].name = kNames[id];
    LockArray* previous = g_locks.exchange(locks.release(), std::memory_order_acq_rel);
    if (previous != nullptr) g_retired->emplace_back(previous);
}

void destroy_core_locks() {
    LockArray* previous = g_locks.exchange(nullptr, std::memory_order_acq_rel);
    if (previous != nullptr) g_retired->emplace_back(previous);
}

void enter_core_lock(int id) {
    if (Mutex* mutex = lock_of(id)) mutex->lock.lock();
}

bool try_enter_core_lock(int id) {
    Mutex* mutex = lock_of(id);
    return mutex == nullptr || mutex->lock.try_lock();
}

void leave_core_lock(int id) {
    if (Mutex* mutex = lock_of(id)) mutex->lock.unlock();
}

const char* core_lock_name(int id) {
    return id >= 0 && id < MV_CORE_LOCK_COUNT ? kNames[id] : "UNKNOWN";
}

}  // namespace mirvo::services
