// The twelve recursive core locks, by id (see mirvo/core_locks.h).
#pragma once

#include <cstdint>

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
