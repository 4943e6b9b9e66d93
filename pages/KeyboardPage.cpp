// The keyboard page's controls: the key grid, the profile options, the LED
// panel and the buttons that ask for the keyboard's operations.
#include "pages/KeyboardPage.h"

#include <utility>

#include "device/KeyboardTables.h"
#include "device/SettingsBuffers.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "platform/Path.h"

namespace pages {

namespace {

constexpr PageShape kKeyboardShape{.storageBeforeSkin = false,
                                   .followsProfileNotifications = false,
                                   .macroPanels = false,
                                   .firePanel = false,
                                   .ledStrip = false,
                                   .keyboardStorage = true,
                                   .traceSeparator = u""};

// The space bar's usage: its key is drawn wide.
constexpr int32_t kSpaceBarCode = 0x2C;

// Slider and option values are kept as bytes.
uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

LedSettings_R4K& LedOf(int32_t profile) { return DeviceState_R4K.ledSettings[profile == 0 ? 0 : 1]; }

}  // namespace

std::u16string_view KeyImageOf(int32_t defaultCode, int32_t assignedCode, KeyImageMoment moment) {
  const bool changed = assignedCode != defaultCode;
  if (moment == KeyImageMoment::AfterEdit) return changed ? u"key_change.png" : u"key_normal.png";
  if (assignedCode == kSpaceBarCode) {
    return changed ? u"Image\\key_change_Spacebar.png" : u"Image\\key_normal_Spacebar.png";
  }
  return changed ? u"Image\\key_change.png" : u"Image\\key_normal.png";
}

CDialogKeySetting::CDialogKeySetting(kit::CWindowWnd* owner, PageServices services)
    : PageBase(DeviceFamily::R4K, owner, kKeyboardShape, std::move(services)) {}

int32_t CDialogKeySetting::Profile() const { return DeviceState_R4K.profile == 0 ? 0 : 1; }

void CDialogKeySetting::BindControls() {
  PageBase::BindControls();
  using namespace kit::notify;

  keys_.clear();
  if (auto* container = FindOwn<kit::CContainerUI>(u"key_button_container")) {
    for (int i = 0; i < container->GetCount(); ++i) {
      auto* button = dynamic_cast<kit::CButtonUI*>(container->GetItemAt(i));
      if (button == nullptr) continue;
      // The i-th child is the key the tables name "KB_<i>".
      keys_.push_back({KeyMapName(i), button});
      Route(kClick, button->GetName(), [this, name = KeyMapName(i)](kit::TNotifyUI&) { OpenKeyAssignDialog(name); });
    }
  }

  Route(kClick, u"FN_Setting", [this](kit::TNotifyUI&) { OpenFnKeyDialog(); });
  if (kit::CControlUI* manager = FindOwnControl(u"macro_manager")) {
    // No button that looks live and does nothing.
    manager->SetEnabled(static_cast<bool>(Services().openKeyboardMacroManager));
    Route(kClick, u"macro_manager", [this](kit::TNotifyUI&) {
      if (Services().openKeyboardMacroManager) Services().openKeyboardMacroManager(GetOwner(), Services());
    });
  }
  Route(kClick, u"write_data_R4K", [this](kit::TNotifyUI&) { SendWrite(KeyboardOp::WriteAll); });
  Route(kClick, u"reset_data_R4K", [this](kit::TNotifyUI&) { ResetToDefaults(); });
  Route(kClick, u"save_data_R4K", [this](kit::TNotifyUI&) { AskExportPath(); });
  Route(kClick, u"import_data_R4K", [this](kit::TNotifyUI&) { AskImportPath(); });

  for (int32_t p = 0; p < 2; ++p) {
    const base::CWideString name = base::CWideString::Format(u"profile%d", p);
    profileOptions_[static_cast<size_t>(p)] = FindOwn<kit::COptionUI>(name);
    // The option losing the selection reports too: only the one gaining it counts.
    Route(kSelectChanged, name, [this, p](kit::TNotifyUI& msg) {
      if (!GainedSelection(msg)) return;
      DeviceState_R4K.profile = p;
      RefreshPage();
    });
  }

  ledType_ = FindOwn<kit::CComboUI>(u"led_type_combo");
  ledSpeed_ = FindOwn<kit::CSliderUI>(u"led_Speed");
  ledLight_ = FindOwn<kit::CSliderUI>(u"led_light");
  ledSpeedText_ = FindOwnControl(u"led_Speed_dispaly");
  ledLightText_ = FindOwnControl(u"led_light_display");
  ledSync_ = FindOwn<kit::CCheckBoxUI>(u"led_sync");
  loading_ = FindOwn<kit::CGifAnimUI>(u"loading_gif");

  Route(kItemSelect, u"led_type_combo", [this](kit::TNotifyUI&) {
    if (ledType_ == nullptr || ledType_->GetCurrentSelection() < 0) return;
    LedOf(Profile()).type = LowByte(ledType_->GetCurrentSelection());
  });
  Route(kValueChanging, u"led_Speed", [this](kit::TNotifyUI& msg) {
    const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender);
    if (slider != nullptr && ledSpeedText_ != nullptr) {
      ledSpeedText_->SetText(base::CWideString::Format(u"%d", slider->GetValue()));
    }
  });
  Route(kValueChanging, u"led_light", [this](kit::TNotifyUI& msg) {
    const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender);
    if (slider != nullptr && ledLightText_ != nullptr) {
      ledLightText_->SetText(base::CWideString::Format(u"%d", slider->GetValue()));
    }
  });
  Route(kValueChanged, u"led_Speed", [this](kit::TNotifyUI& msg) {
    if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) {
      LedOf(Profile()).speed = LowByte(slider->GetValue());
    }
    RefreshLedPanel();
  });
  Route(kValueChanged, u"led_light", [this](kit::TNotifyUI& msg) {
    if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) {
      LedOf(Profile()).brightness = LowByte(slider->GetValue());
    }
    RefreshLedPanel();
  });
  // Ticked means sync on, byte 1, both ways: what the user ticks is what the
  // next refresh shows, and a refresh never changes the byte.
  Route(kSelectChanged, u"led_sync", [this](kit::TNotifyUI&) {
    if (ledSync_ != nullptr) LedOf(Profile()).sync = ledSync_->IsChecked() ? 1 : 0;
  });
}

void CDialogKeySetting::ShowSettings() {
  const KeyAssignmentMap& keys = KeyMaps_R4K[static_cast<size_t>(Profile())];
  for (const KeyButton& key : keys_) {
    const auto found = keys.find(key.name);
    if (found == keys.end() || !found->second) continue;
    key.button->SetNormalImage(base::CWideString(
        KeyImageOf(found->second->defaultCode, found->second->assignedCode, KeyImageMoment::Refresh)));
  }
  // Without notification: the option's own handling would refresh again.
  if (kit::COptionUI* option = profileOptions_[static_cast<size_t>(Profile())]) option->SetSelected(true, false);
  RefreshLedPanel();
}

void CDialogKeySetting::RefreshLedPanel() {
  const LedSettings_R4K& led = LedOf(Profile());
  if (ledLight_ != nullptr) ledLight_->SetValue(led.brightness);
  if (ledSpeed_ != nullptr) ledSpeed_->SetValue(led.speed);
  // What the controls show is what the record holds: nothing is stored back.
  if (ledType_ != nullptr && !ledType_->SelectItemAt(led.type)) ledType_->SelectItemAt(-1);
  if (ledSync_ != nullptr) ledSync_->SetChecked(led.sync == 1, false);
  if (ledLightText_ != nullptr) ledLightText_->SetText(base::CWideString::Format(u"%d", led.brightness));
  if (ledSpeedText_ != nullptr) ledSpeedText_->SetText(base::CWideString::Format(u"%d", led.speed));
}

void CDialogKeySetting::OpenKeyAssignDialog(const base::CWideString& keyName) { OpenKeyDialog(keyName, false); }

void CDialogKeySetting::OpenFnKeyDialog() { OpenKeyDialog(u"FN_1", true); }

void CDialogKeySetting::OpenKeyDialog(const base::CWideString& name, bool fnKey) {
  const int32_t profile = Profile();
  const device::KeyboardKeyRef ref{.profile = profile, .fnKey = fnKey, .name = name};
  // A lookup only: a name the map lacks is not added to it.
  const KeyAssignment* key = device::FindKeyboardKey(Buffers_R4K, ref);
  if (key == nullptr || !Services().editKeyboardKey) return;
  KeyboardKeyChoice choice{.profile = profile, .fnKey = fnKey, .name = name, .key = *key};
  // The dialog edits the copy and, on OK, puts the key, the combination
  // table and the macro slots into the buffers itself (refusing what does
  // not fit, with its warning); the page then shows the key's new image.
  if (!Services().editKeyboardKey(GetOwner(), choice)) return;
  const device::KeyboardKeyRef edited{.profile = profile, .fnKey = fnKey, .name = choice.name};
  if (fnKey) return;
  const KeyAssignment* applied = device::FindKeyboardKey(Buffers_R4K, edited);
  for (const KeyButton& button : keys_) {
    if (button.name != choice.name || applied == nullptr) continue;
    button.button->SetNormalImage(
        base::CWideString(KeyImageOf(applied->defaultCode, applied->assignedCode, KeyImageMoment::AfterEdit)));
  }
}

void CDialogKeySetting::AskImportPath() {
  platform::FileDialogRequest request;
  const base::CWideString path = Services().AskFile(GetOwner(), request);
  if (!path.IsEmpty()) SendWrite(KeyboardOp::Import, path);
}

void CDialogKeySetting::AskExportPath() {
  platform::FileDialogRequest request;
  request.save = true;
  request.defaultExtension = u"bin";
  const base::CWideString path = Services().AskFile(GetOwner(), request);
  if (!path.IsEmpty()) SendWrite(KeyboardOp::Export, path);
}

void CDialogKeySetting::ResetToDefaults() {
  // The image the default key tables come from, beside the program.
  SendWrite(KeyboardOp::Reset, platform::JoinPath(AppFolder, base::CWideString(kDefaultImageFile_R4K)));
}

void CDialogKeySetting::ShowBusy(bool busy) {
  RunOnUiThread([this, busy] {
    if (loading_ == nullptr) return;
    loading_->SetVisible(busy);
    if (busy) {
      loading_->PlayGif();
    } else {
      loading_->StopGif();
    }
  });
}

}  // namespace pages
