// The search paths along which relative names are looked up.
#pragma once

namespace mirvo::fs {

// Adds "res://" and then "user://", each at the front.
void add_default_search_paths();

}  // namespace mirvo::fs
