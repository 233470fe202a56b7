// SDL keys to Windows virtual-key codes, the codes the core's input tables and key
// events use.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace mirvo::host {

// The virtual-key code of a key, 0 for keys that have none.
int32_t virtual_key_of(const SDL_Keysym& key);

}  // namespace mirvo::host
