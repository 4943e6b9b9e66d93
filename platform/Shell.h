#pragma once
// Opening web addresses in the user's browser.

#include <functional>

#include "base/WideString.h"

namespace platform {

// Opens an http:// or https:// address. Anything else, or an address with
// spaces or control characters, is refused and noted in the debug output.
bool ShellOpen(const base::CWideString& url);

// Replaces what opens accepted addresses (tests); nullptr restores xdg-open.
void SetShellOpenBackend(std::function<bool(const base::CWideString& url)> backend);

}  // namespace platform
