#pragma once
// SDL key codes to Windows virtual-key codes, the form the platform's hook
// chain and the kit's key events carry.

#include <cstdint>

namespace kit::desktop {

// 0 when the key has no virtual-key code.
uint32_t VirtualKeyFromSdl(int32_t sdlKeycode);

}  // namespace kit::desktop
