// The feature test: whole-token search in the application and variant feature lists.
#pragma once

#include "mirvo/types.h"

namespace mirvo::runtime {

bool8 HasFeature(const char* name);

// Whole-token search of one list (exposed for tests).
bool list_has_token(const char* list, const char* name);

}  // namespace mirvo::runtime
