#pragma once
// The sub-panels a page's layout asks for by tag: macro list and macro folder
// panels, rapid-fire panels, the LED-strip sub-page. Their classes live in
// other folders (editors/, macros/), which pages/ does not include: the
// application registers a creator per kind and family at start-up, and a
// page asks this table for the panel. A kind and family nobody registered
// gives no panel.

#include <functional>

#include "device/Records.h"
#include "pages/SkinPanel.h"

namespace pages {

enum class PanelKind {
  MacroList,    // "MacroSettingFilePage_<code>"
  MacroFolder,  // "MacroSettingFolderPage_<code>"
  Fire,         // "FireMacroSettingPage_<code>"
  LedStrip,     // "UartLedSettingPage_<code>"
};

// Makes a new panel for the family, owned by the caller.
using PanelCreator = std::function<SkinPanel*(DeviceFamily family, const PanelContext& context)>;

// Registers (or, with an empty creator, removes) the creator of a kind and family.
void RegisterPanel(PanelKind kind, DeviceFamily family, PanelCreator creator);
// A new panel, or none when nothing is registered for the kind and family.
SkinPanel* CreatePanel(PanelKind kind, DeviceFamily family, const PanelContext& context);
// Forgets every registration (tests).
void ClearPanelRegistrations();

}  // namespace pages
