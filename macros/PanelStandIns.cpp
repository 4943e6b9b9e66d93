// TEMPORARY: see PanelStandIns.h.
#include "macros/PanelStandIns.h"

#include "kit/Window.h"

namespace macros {
void ShowMacroMenu(kit::CControlUI*, kit::Point) {}
}  // namespace macros

kit::Point StandInClientToScreen(const kit::CWindowWnd& window, kit::Point point) {
  // The window's corner serves as client origin: corner (100, 50) turns point (10, 20) into (110,
  // 70).
  return {point.x + window.GetWindowRect().left, point.y + window.GetWindowRect().top};
}
