// The twelve recursive core locks, by id (see mirvo/core_locks.h).
#pragma once

#include <cstdint>

struct Mutex;

namespace mirvo::services {

// Created in id order during pre-initialisation and destroyed at shutdown; before
// they exist (or after), entering and leaving does nothing.
void create_core_locks();
void destroy_core_locks();
void enter_core_lock(int id);
void leave_core_lock(int id);
// Enters when the lock is free or already held by this thread; true also when the
// lock does not exist (there is nothing to wait for).
bool try_enter_core_lock(int id);
const char* core_lock_name(int id);  // "UNKNOWN" for other ids
// The lock record of a core lock, for records that hold it as their own lock (every
// bitmap starts with SHARED_BITMAP); null before the locks exist. A record stays
// valid for the whole process.
Mutex* core_lock_record(int id);

// Holds a core lock for a scope.
class CoreLockGuard {
public:
    explicit CoreLockGuard(int id) : id_(id) { enter_core_lock(id_); }
    ~CoreLockGuard() { leave_core_lock(id_); }
    CoreLockGuard(const CoreLockGuard&) = delete;
    CoreLockGuard& operator=(const CoreLockGuard&) = delete;

private:
    int id_;
};

}  // namespace mirvo::services
