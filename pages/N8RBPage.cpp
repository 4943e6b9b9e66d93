#include "pages/N8RBPage.h"

#include <string_view>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "kit/Controls.h"

namespace pages {

namespace {

struct SwitchModeBoxControl {
  std::u16string_view name;  // before the family suffix
  bool SwitchModeBoxes::*state;
};
constexpr std::array<SwitchModeBoxControl, 8> kSwitchModeBoxControls = {{
    {u"result_back_key_switch_led", &SwitchModeBoxes::backLed},
    {u"result_middle_key_switch_mode", &SwitchModeBoxes::middle},
    {u"result_back_key_switch_mode", &SwitchModeBoxes::back},
    {u"result_forward_key_switch_mode", &SwitchModeBoxes::forward},
    {u"result_cpi_key_switch_mode", &SwitchModeBoxes::cpi},
    {u"result_cpi+_key_switch_mode", &SwitchModeBoxes::cpiUp},
    {u"result_cpi-_key_switch_mode", &SwitchModeBoxes::cpiDown},
    {u"result_gun_key_switch_mode", &SwitchModeBoxes::gun},
}};
constexpr size_t kBackLedBox = 0;
constexpr size_t kBackBox = 2;
constexpr size_t kForwardBox = 3;

}  // namespace

CDialogMouseN8RBSetting::CDialogMouseN8RBSetting(kit::CWindowWnd* owner, PageServices services)
    : N8PxPage(N8PxTraitsOf(DeviceFamily::N8RB), owner, std::move(services)) {}

void CDialogMouseN8RBSetting::BindControls() {
  N8PxPage::BindControls();
  for (size_t box = 0; box < kSwitchModeBoxControls.size(); ++box) {
    const base::CWideString name = Name(kSwitchModeBoxControls[box].name);
    switchModeBoxes_[box] = FindOwn<kit::CCheckBoxUI>(name);
    Route(kit::notify::kSelectChanged, name, [this, box](kit::TNotifyUI&) { ClickSwitchModeBox(box); });
  }
}

void CDialogMouseN8RBSetting::OnControlEvent(kit::TEventUI&) {}

void CDialogMouseN8RBSetting::ShowFamilySettings() {
  // The random time is the macro folder panel's: it shows it on OnDeviceRead.
  RefreshSwitchModeKeys();
}

SwitchModeBoxes CDialogMouseN8RBSetting::SwitchModeBoxStates() const {
  SwitchModeBoxes boxes;
  for (size_t box = 0; box < switchModeBoxes_.size(); ++box) {
    if (switchModeBoxes_[box] == nullptr) continue;
    boxes.*kSwitchModeBoxControls[box].state = switchModeBoxes_[box]->IsChecked();
  }
  return boxes;
}

void CDialogMouseN8RBSetting::ClickSwitchModeBox(size_t box) {
  const kit::CCheckBoxUI* clicked = switchModeBoxes_[box];
  if (clicked == nullptr) return;
  // The back button holds either the LED switch or its switch mode, never
  // both: the box just ticked wins, so the boxes show what the mouse gets.
  const auto untick = [this](size_t other) {
    if (switchModeBoxes_[other] != nullptr) switchModeBoxes_[other]->SetChecked(false, false);
  };
  if (clicked->IsChecked() && box == kBackLedBox) {
    untick(kBackBox);
    untick(kForwardBox);
  } else if (clicked->IsChecked() && (box == kBackBox || box == kForwardBox)) {
    untick(kBackLedBox);
  }
  SendWrite(N8PxOp::N8RB_SwitchModeKeys, SwitchModeBoxStates().Bits());
}

void CDialogMouseN8RBSetting::RefreshSwitchModeKeys() {
  const SwitchModeBoxes shown = SwitchModeBoxesOf(View().buttonTables, DeviceState_N8RB.comboKeys);
  for (size_t box = 0; box < switchModeBoxes_.size(); ++box) {
    if (switchModeBoxes_[box] == nullptr) continue;
    switchModeBoxes_[box]->SetChecked(shown.*kSwitchModeBoxControls[box].state, false);
  }
}

bool CDialogMouseN8RBSetting::ApplyFamilyOperation(const WriteRequest& request) {
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::N8RB_SwitchModeKeys:
      return ApplySwitchModeKeys(SwitchModeBoxes::FromBits(request.arg));
    case N8PxOp::N8RB_RandomTime:
      // The request carries the value: the worker's buffer takes it here,
      // so no other thread writes what the write sends.
      DeviceState_N8RB.randomTime = request.arg;
      return DLLFunctionManager::GetInstance().WriteRandomTime();
    default:
      // Nothing to write.
      return true;
  }
}

bool CDialogMouseN8RBSetting::IsFamilySettingWrite(const WriteRequest& request) const {
  const auto op = static_cast<N8PxOp>(request.op);
  return op == N8PxOp::N8RB_SwitchModeKeys || op == N8PxOp::N8RB_RandomTime;
}

void CDialogMouseN8RBSetting::ReadBackRefusedWrite(const WriteRequest& request) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  // A read that fails too leaves the buffer as the write left it.
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::N8RB_SwitchModeKeys:
      // The write may have stopped after the records or after some bindings.
      (void)dll.ReadComboKeys();
      for (int32_t table = 0; table < KeyModeCount(); ++table) {
        (void)dll.ReadButtonBindings(GetFamily(), table, ButtonCount());
      }
      RunOnUiThread([this] {
        ShowKeyModeCaptions();
        RefreshSwitchModeKeys();
      });
      return;
    case N8PxOp::N8RB_RandomTime:
      (void)dll.ReadRandomTime();
      // The panel that shows it shows what was read back.
      RunOnUiThread([this] {
        if (SkinPanel* panel = Panel(PanelKind::MacroFolder)) panel->OnDeviceRead();
      });
      return;
    default:
      N8PxPage::ReadBackRefusedWrite(request);
      return;
  }
}

bool CDialogMouseN8RBSetting::ApplySwitchModeKeys(const SwitchModeBoxes& boxes) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const std::vector<SwitchModeBinding> changed =
      ApplySwitchModeBoxes(boxes, View().buttonTables, DeviceState_N8RB.comboKeys);
  bool ok = dll.WriteComboKeys();
  // The buttons' part of the switch mode goes to the mouse with the records,
  // so the two never disagree there.
  for (const SwitchModeBinding& binding : changed) {
    ok = dll.WriteButtonBinding(GetFamily(), binding.profile, binding.index) && ok;
  }
  return ok;
}

}  // namespace pages
