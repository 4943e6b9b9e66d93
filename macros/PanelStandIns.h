#pragma once
// TEMPORARY stand-ins for the context menu and the window's client-to-screen
// while they are written on another branch; removed once it is merged.

#include "kit/Types.h"

namespace kit {
class CControlUI;
class CWindowWnd;
}  // namespace kit

namespace macros {
void ShowMacroMenu(kit::CControlUI* ownerList, kit::Point screenPoint);
}  // namespace macros

kit::Point StandInClientToScreen(const kit::CWindowWnd& window, kit::Point point);
