#pragma once
// Opening web addresses in the user's browser.

#include <functional>

#include "kit/WideString.h"

namespace platform {

// Opens an http:// or https:// address. Anything else, or an address with
// spaces or control characters, is refused and noted in the debug output.
bool ShellOpen(const kit::CWideString& url);

// Replaces what opens accepted addresses (tests); nullptr restores xdg-open.
void SetShellOpenBackend(std::function<bool(const kit::CWideString& url)> backend);

}  // namespace platform
