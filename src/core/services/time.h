// Time slots of the interface table: sleeping and the clocks.
#pragma once

#include <cstdint>

#include "mirvo/records.h"

namespace mirvo::services {

// Interface slots 3 to 6.
void Sleep(int32_t milliseconds);
uint32_t GetTime();  // milliseconds since pre-initialisation, wrapping modulo 2^32
int32_t GetEpochTime();
LocalDateTime GetLocalDateTime();

}  // namespace mirvo::services
