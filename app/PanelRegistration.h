#pragma once
// Fills the pages' sub-panel table (pages/PanelFactory.h) with the panels of
// the other folders, once at start-up, before the main window builds its pages.

namespace app {

void RegisterPanels();

}  // namespace app
