// Sleeping and the clocks, all through the host so tests can run on virtual time.
#include "services/time.h"

#include "host/host.h"
#include "runtime/core_state.h"

namespace mirvo::services {

void Sleep(int32_t milliseconds) {
    host::current().sleep_ms(milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

uint32_t GetTime() { return host::current().now_ms() - runtime::core().start_time; }

int32_t GetEpochTime() { return static_cast<int32_t>(host::current().epoch_seconds()); }

LocalDateTime GetLocalDateTime() {
    std::tm t = host::Host::local_time(host::current().epoch_seconds());
    return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace mirvo::services
