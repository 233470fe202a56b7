// The core's one context record handed to the implementation libraries.
#pragma once

#include "mirvo/core_context.h"

namespace mirvo::platform {

CoreContext& core_context();

}  // namespace mirvo::platform
