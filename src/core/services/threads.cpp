// Core threads: the named, counted start routine, the thread registry under
// "MVT_TIM", and the main-thread rules of the interface table.
#include "services/threads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "host/host.h"
#include "mirvo/core_locks.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/mutex_record.h"

namespace mirvo::services {

namespace {

struct ThreadRecord {
    std::string name;  // empty: a thread the core did not start
    uint32_t thread_id = 0;
};

// The registry and its lock "MVT_TIM". Nothing may log while holding it: the log
// takes PRINT and then this lock to find a line's thread name. Both live for the
// whole process: threads abandoned at shutdown still remove their own records.
Mutex& registry_lock() {
    static Mutex* lock = [] {
        auto* mutex = new Mutex;
        mutex->name = "MVT_TIM";
        return mutex;
    }();
    return *lock;
}
std::vector<std::unique_ptr<ThreadRecord>>& g_records = *new std::vector<std::unique_ptr<ThreadRecord>>;
std::atomic<int32_t> g_running{0};

class RegistryGuard {
public:
    RegistryGuard() { registry_lock().lock.lock(); }
    ~RegistryGuard() { registry_lock().lock.unlock(); }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;
};

// Finds or creates the calling thread's record; the caller holds the registry lock.
ThreadRecord& record_of_current_thread() {
    uint32_t id = host::Host::current_thread_id();
    for (auto& record : g_records)
        if (record->thread_id == id) return *record;
    g_records.push_back(std::make_unique<ThreadRecord>(ThreadRecord{"", id}));
    return *g_records.back();
}

struct StartRecord {
    std::string name;
    ThreadRoutine routine;
    void* argument;
};

void start_routine(StartRecord* start) {
    g_running.fetch_add(1);
    {
        RegistryGuard guard;
        record_of_current_thread().name = start->name;
    }
    start->routine(start->argument);
    delete start;

    int32_t left = g_running.fetch_sub(1) - 1;
    if (left < 0) runtime::Log(MV_LEVEL_WARNING, "Thread ref counter reporting %d\n", left);
    RegistryGuard guard;
    uint32_t id = host::Host::current_thread_id();
    auto it = std::find_if(g_records.begin(), g_records.end(),
                           [id](const auto& record) { return record->thread_id == id; });
    if (it != g_records.end()) g_records.erase(it);
}

}  // namespace

void* CreateThread(const char* name, ThreadRoutine routine, void* argument, int32_t flags) {
    if (flags != 0) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "MV_CreateThread flags parm must be set to zero - reserved for future use.");
        return nullptr;
    }
    if (routine == nullptr) return nullptr;
    auto* start = new StartRecord{name != nullptr ? name : "", routine, argument};
    try {
        std::thread thread(start_routine, start);
        void* handle = reinterpret_cast<void*>(thread.native_handle());
        thread.detach();
        return handle;
    } catch (const std::system_error&) {
        delete start;
        return nullptr;
    }
}

uint32_t GetThreadId() { return host::Host::current_thread_id(); }

bool8 IsMainThread() { return host::Host::current_thread_id() == runtime::core().main_thread_id; }

void LockMainLoop() {
    if (!IsMainThread()) enter_core_lock(MV_LOCK_MAIN_LOOP);
}

void UnlockMainLoop() {
    if (!IsMainThread()) leave_core_lock(MV_LOCK_MAIN_LOOP);
}

void create_thread_registry() { registry_lock(); }

std::string current_thread_name() {
    RegistryGuard guard;
    return record_of_current_thread().name;
}

int32_t running_thread_count() { return g_running.load(); }

}  // namespace mirvo::services
