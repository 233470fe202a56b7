// The millisecond clock and sleeping.
#include <time.h>

#include <cerrno>

#include "host/linux/linux_host.h"

namespace mirvo::host {

uint32_t LinuxHost::now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // wraps modulo 2^32 like the interface promises
}

void LinuxHost::sleep_ms(uint32_t ms) {
    timespec wanted{};
    wanted.tv_sec = static_cast<time_t>(ms / 1000u);
    wanted.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    timespec remaining{};
    // A signal handler cuts the sleep short; sleep on for what is left.
    while (nanosleep(&wanted, &remaining) == -1 && errno == EINTR) wanted = remaining;
}

// Linux timers and nanosleep already work at well under a millisecond; there is
// no system-wide resolution to raise.
void LinuxHost::raise_timer_resolution() {}

}  // namespace mirvo::host
