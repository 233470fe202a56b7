// The lock record behind core locks and named mutexes: a name and a recursive lock.
#pragma once

#include <mutex>
#include <string>

struct Mutex {
    std::string name;  // shown in logs only
    std::recursive_mutex lock;
};
