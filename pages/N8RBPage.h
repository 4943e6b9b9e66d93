#pragma once
// The N8RB page: the shared N8Px page with what only the N8RB has, the
// switch-mode keys (operation 12) and the random time (operation 13), and a
// container that keeps every UI event addressed to it.
// Threads: as N8PxPage (ApplyFamilyOperation on the device worker, the rest
// on the UI thread).

#include <array>

#include "pages/N8PxPage.h"
#include "pages/N8RBSwitchMode.h"

namespace kit {
class CCheckBoxUI;
}  // namespace kit

namespace pages {

class CDialogMouseN8RBSetting : public N8PxPage {
 public:
  CDialogMouseN8RBSetting(kit::CWindowWnd* owner, PageServices services);

  // Each switch-mode box set to what the bindings and records read stand
  // for, without a notification: a refresh never asks for a write.
  void RefreshSwitchModeKeys();

 protected:
  void BindControls() override;
  void ShowFamilySettings() override;
  // 12: the switch-mode boxes of the request into the records and bindings,
  // each written; 13: the random time. The presets are the shared codes'.
  bool ApplyFamilyOperation(const WriteRequest& request) override;
  // 12 and 13 are writes of settings the user changed.
  bool IsFamilySettingWrite(const WriteRequest& request) const override;
  // A refused 12 reads the records and bindings back, a refused 13 the
  // random time; the rest as every N8Px page (worker).
  void ReadBackRefusedWrite(const WriteRequest& request) override;
  // Every UI event addressed to the page ends here, also one a child passes
  // up: none reaches the page's parent.
  void OnControlEvent(kit::TEventUI& event) override;

 private:
  // The user ticked or unticked box `box` (an index of the box table).
  void ClickSwitchModeBox(size_t box);
  SwitchModeBoxes SwitchModeBoxStates() const;
  bool ApplySwitchModeKeys(const SwitchModeBoxes& boxes);

  // The switch-mode boxes in the order of the box table; null where the
  // layout lacks one.
  std::array<kit::CCheckBoxUI*, 8> switchModeBoxes_{};
};

}  // namespace pages
