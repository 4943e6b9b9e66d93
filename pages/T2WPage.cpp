/*
 * Connects the controls of the T2W pages with the mouse settings, in both directions. A user's
 * change runs through a routed handler that stores the value in the view or the driver state and,
 * for most settings, calls WriteAtOnce, which writes directly or queues the write for the device
 * worker. A refresh goes the other way through ShowSettings and sets controls without
 * notifications where a notification would write again. Routes exist only after BindControls has
 * bound the base page's controls. The driver variant at the end overrides the LED, DPI and
 * press-type steps, because it keeps LED and active level in state bytes.
 */
#include "pages/T2WPage.h"

#include <algorithm>
#include <utility>

#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/FamilyRow.h"
#include "device/LibraryGuard.h"
#include "device/T2WDevice.h"
#include "input/AssignmentText.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "storage/DataFileManager.h"

namespace pages {

namespace {

// The tab ShowProfileKeys opens when the page changes to another key mode.
constexpr int kButtonsTab = 0;

// The LED mode options, numbered 1..7 in this order.
constexpr std::array<std::u16string_view, 7> kLedModeOptions = {
    u"result_LED_mode_rainbow",         u"result_LED_mode_random_leisure", u"result_LED_mode_random_sleep",
    u"result_LED_mode_random_sport",    u"result_LED_mode_DPI_color_breath", u"result_LED_mode_DPI_light_on",
    u"result_LED_mode_off",
};
// The four LED special-key switches, in the order of `ledSpecialKeys`.
constexpr std::array<std::u16string_view, 4> kLedSpecialKeySwitches = {
    u"result_B4CPI_On_Off", u"result_LCPI_On_Off", u"result_FireFn_On_Off", u"result_SaveKey_On_Off"};

// The press-type switches a refresh shows (the T2W page's also take the user's changes).
constexpr std::u16string_view kMiddleSwitch = u"result_middle_key_switch_pro";
constexpr std::u16string_view kCpiSwitch = u"result_cpi_key_switch_pro";
constexpr std::u16string_view kGunSwitch = u"result_gun_key_switch_pro";

// The driver state byte 1: the LED mode in bits 0..2, bit 3 set for LED off.
constexpr uint8_t kLedModeBits = 0x07;
// Both share one byte with the mode: 0x0B is mode 3 with the LED off, so the mode survives
// switching the LED off and on.
constexpr uint8_t kLedOffBit = 0x08;

// A sender that is not an option control counts as unchecked.
bool IsChecked(const kit::TNotifyUI& msg) {
  const auto* box = dynamic_cast<const kit::COptionUI*>(msg.sender);
  return box != nullptr && box->IsSelected();
}

}  // namespace

const T2WTraits& T2WTraitsOf(DeviceFamily family) { return device::RowOf(kT2WTraits, family); }

// The base class is constructed before traits_ and view_, so its arguments may use only the
// parameters, not these members.
T2WPage::T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner, PageServices services)
    : MousePage(traits.family, owner,
               PageShape::Mouse(traits.firePanel, false, traits.traceSeparator,
                                device::T2WViewOf(traits.family).tempData != nullptr),
               std::move(services)),
      traits_(traits),
      view_(device::T2WViewOf(traits.family)) {}

// The handler set in BindControls captures this page, so it is replaced by an empty one before the
// page is gone.
T2WPage::~T2WPage() {
  if (traits_.changeCallback) device_callbacks::SetChangeHandler(GetFamily(), {});
}

// The base class binds first: the button count, the gun switch lookup and the routes below all
// work on controls it has found.
void T2WPage::BindControls() {
  MousePage::BindControls();
  // The count comes from the bound controls; later device reads pass it on to ReadT2WSettings.
  if (MouseControls() != nullptr) view_.buttonCount = MouseControls()->ButtonCount();
  // Taken before any refresh hides or shows the switch, so it records what the skin itself wanted.
  // ShowKeyModeCaptions leaves a switch alone that was hidden here.
  if (const kit::CControlUI* gun = FindOwn(Name(kGunSwitch))) gunSwitchVisible_ = gun->IsOwnVisible();
  RouteControls();
  if (traits_.changeCallback) {
    device_callbacks::SetChangeHandler(GetFamily(), [this](const device_callbacks::ChangeReport& report) {
      DeviceChangedCallback(report.keyMode, report.dpiLevel);
    });
  }
}

// --- Immediate writes -----------------------------------------------------------

bool T2WPage::Perform(T2WWrite what, T2WButton button) {
  // Sends one kind of setting and answers whether the mouse took it. Only ButtonBinding uses
  // `button`; the other kinds ignore it.
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  switch (what) {
    case T2WWrite::KeyMode:
      return dll.WriteKeyMode(family);
    case T2WWrite::ButtonBinding:
      return device::WriteT2WBinding(family, button.keyMode, button.index);
    case T2WWrite::PressTypes:
      // A page whose press types are not kept on the mouse has nothing to send; that counts as
      // taken, so no refusal is reported.
      return !traits_.pressTypesOnMouse || dll.WritePressTypes(family);
    case T2WWrite::LedState:
      return dll.WriteLedState();
    case T2WWrite::CpiSettings:
      return dll.WriteCpiSettings(family);
    case T2WWrite::FireCountTime:
      return dll.WriteFireCountTime(family);
  }
  // A value outside the enum ends here and is treated like a refused write.
  return false;
}

// AfterWrite runs for both outcomes and before the caller reports a refusal. The driver variant
// needs that order: it puts back the held level before the read that follows a refusal.
bool T2WPage::PerformAndSettle(T2WWrite what, T2WButton button) {
  const bool taken = Perform(what, button);
  AfterWrite(what, taken);
  return taken;
}

// Called after the new value has been stored. It writes on the calling thread when the library is
// free, and otherwise queues the same write; either way a refusal is reported from the worker,
// since ReportRefused reads the device.
void T2WPage::WriteAtOnce(T2WWrite what, T2WButton button) {
  // Only the write is skipped here; whatever the handler stored before the call stays stored.
  if (InWorkerControlWork()) return;
  device::TryLibraryGuard guard(GetFamily());
  if (!guard.Owns()) {
    // A panel's own work is inside the library: the write follows it.
    SendDeviceWork(GetManager(), GetFamily(),
                   DeviceWork{.run =
                                  [this, what, button] {
                                    // The job carries the kind of setting and the button, not the
                                    // value itself, and settles the write just as the direct path
                                    // does.
                                    if (!PerformAndSettle(what, button)) ReportRefused();
                                  },
                              .done = {}});
    // Without this return the write would go on without owning the library.
    return;
  }
  // The guard is held until the function ends, so it covers the write and the settling after it.
  if (PerformAndSettle(what, button)) return;
  // What the mouse holds now is read on the worker and on screen before the
  // warning opens: the refused value never stands behind it.
  SendDeviceWork(GetManager(), GetFamily(), DeviceWork{.run = [this] { ReportRefused(); }, .done = {}});
}

// --- Routes -------------------------------------------------------------------

void T2WPage::RouteControls() {
  using namespace kit::notify;
  // Without mouse controls no route is made. The handlers below rely on this and use
  // MouseControls() without checking it.
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;

  Route(kClick, Name(u"write_data"), [this](kit::TNotifyUI&) { SendWrite(T2WOp::Commit); });
  // The preset codes are not consecutive, so they are looked up, not calculated: button 2 takes
  // index 1, which is Preset2 with code 4.
  constexpr std::array<T2WOp, 3> kPresets = {T2WOp::Preset1, T2WOp::Preset2, T2WOp::Preset3};
  for (int n = 1; n <= kPresetCount; ++n) {
    const base::CWideString button =
        u"reset_data_" + base::CWideString(Info().code) + base::CWideString::Format(u"_%d", n);
    // The operation is copied into the handler, because the loop variable is gone when the button
    // is clicked.
    Route(kClick, button, [this, op = kPresets[static_cast<size_t>(n - 1)]](kit::TNotifyUI&) { SendWrite(op); });
  }
  Route(kClick, Name(u"save_data"), [this](kit::TNotifyUI&) {
    // The path is not used afterwards: the shared mouse controls ask for the export themselves,
    // and the same goes for the import below.
    base::CWideString path;
    MouseControls()->AskExportPath(path);
  });
  Route(kClick, Name(u"import_data"), [this](kit::TNotifyUI&) {
    base::CWideString path;
    MouseControls()->AskImportPath(path);
  });

  // A virtual step: the driver variant routes its paired switches here instead.
  RoutePressTypes();
  RouteLedControls();
  RouteFireControls();
}

void T2WPage::RoutePressTypes() {
  const std::array<std::pair<std::u16string_view, int32_t*>, 3> switches = {
      {{kMiddleSwitch, &view_.middleKeyPressType},
       {kCpiSwitch, &view_.cpiKeyPressType},
       {kGunSwitch, &view_.gunKeyPressType}}};
  for (const auto& entry : switches) {
    // The address of the setting is copied from the entry, as the array itself ends with this
    // function.
    Route(kit::notify::kSelectChanged, Name(entry.first), [this, pressType = entry.second](kit::TNotifyUI& msg) {
      *pressType = IsChecked(msg) ? 1 : 0;
      WriteAtOnce(T2WWrite::PressTypes);
    });
  }
}

void T2WPage::RouteLedControls() {
  using namespace kit::notify;
  for (size_t i = 0; i < kLedModeOptions.size(); ++i) {
    // Modes count from 1 while the array counts from 0: the first option gives mode 1, the last
    // one, off, gives mode 7.
    Route(kSelectChanged, Name(kLedModeOptions[i]), [this, mode = static_cast<int32_t>(i + 1)](kit::TNotifyUI& msg) {
      // A notification without a gained selection is ignored, so an option that loses it writes
      // nothing.
      if (GainedSelection(msg)) ChooseLedMode(mode);
    });
  }
  Route(kSelectChanged, Name(u"result_LED_status_on"), [this](kit::TNotifyUI& msg) {
    if (GainedSelection(msg)) ChooseLedOn(true);
  });
  Route(kSelectChanged, Name(u"result_LED_status_off"), [this](kit::TNotifyUI& msg) {
    if (GainedSelection(msg)) ChooseLedOn(false);
  });
  // The stored value is 1 for all and 0 for half, the same reading ShowLedSettings uses.
  if (traits_.ledLight) {
    for (const auto& option : {std::pair{u"result_LED_light_all", 1}, std::pair{u"result_LED_light_half", 0}}) {
      Route(kSelectChanged, Name(option.first), [this, control = option.second](kit::TNotifyUI& msg) {
        if (!GainedSelection(msg)) return;
        *view_.mcuLedControl = control;
        WriteAtOnce(T2WWrite::LedState);
      });
    }
  }
  if (traits_.ledSpeed) {
    Route(kValueChanged, Name(u"result_mode_speed"), [this](kit::TNotifyUI& msg) {
      const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender);
      if (slider == nullptr) return;
      *view_.mcuLedStep = slider->GetValue();
      WriteAtOnce(T2WWrite::LedState);
    });
  }
  // The light and speed sliders only show their value while dragged: the
  // mouse keeps neither.
  for (const auto& [slider, label] : {std::pair{u"led_light", u"led_light_display"},
                                      std::pair{u"led_Speed", u"led_Speed_dispaly"}}) {
    // The label's full name is made once here, but the label control is looked up at each move and
    // may be absent.
    Route(kValueChanging, Name(slider), [this, label = Name(label)](kit::TNotifyUI& msg) {
      const auto* moved = dynamic_cast<const kit::CProgressUI*>(msg.sender);
      kit::CControlUI* shown = FindOwnControl(label);
      if (moved != nullptr && shown != nullptr) shown->SetText(base::CWideString::Format(u"%d", moved->GetValue()));
    });
  }
  // The trait guards the dereference below, since the view's ledSpecialKeys can be null, as
  // ShowPressTypes checks.
  if (traits_.ledSpecialKeys) {
    for (size_t i = 0; i < kLedSpecialKeySwitches.size(); ++i) {
      // The same index picks the switch name and the stored element, so reordering one list alone
      // would store the wrong key.
      Route(kSelectChanged, Name(kLedSpecialKeySwitches[i]), [this, i](kit::TNotifyUI& msg) {
        (*view_.ledSpecialKeys)[i] = IsChecked(msg) ? 1 : 0;
        WriteAtOnce(T2WWrite::LedState);
      });
    }
  }
}

void T2WPage::RouteFireControls() {
  using namespace kit::notify;
  // Count and time are stored separately but go to the mouse in one FireCountTime write.
  Route(kTextChanged, Name(u"result_fire_count"), [this](kit::TNotifyUI& msg) { TypeFireCount(msg); });
  Route(kTextChanged, Name(u"result_fire_time"), [this](kit::TNotifyUI& msg) { TypeFireTime(msg); });
  Route(kSelectChanged, Name(u"result_fire_continue"), [this](kit::TNotifyUI& msg) { ToggleContinuousFire(msg); });
}

// --- Handlers -------------------------------------------------------------------

void T2WPage::ChooseLedMode(int32_t mode) {
  *view_.mcuLedMode = mode;
  WriteAtOnce(T2WWrite::LedState);
}

// The stored flag is inverted: 0 means on, 1 means off.
void T2WPage::ChooseLedOn(bool on) {
  *view_.ledOnOff = on ? 0 : 1;
  WriteAtOnce(T2WWrite::LedState);
}

void T2WPage::StoreActiveDpiLevel(int32_t level) { Mouse().SetActiveLevel(MouseControls()->CurrentDpiOfLevel(level)); }

// Answers whether the limit changed the text, by comparing it before and after. Both typing
// handlers stop on true and store nothing from that notification.
bool T2WPage::CutFireEdit(kit::TNotifyUI& msg) {
  const base::CWideString typed = msg.sender->GetText();
  LimitFireEdit(msg, kT2WFireEditLimit);
  return msg.sender->GetText() != typed;
}

void T2WPage::TypeFireCount(kit::TNotifyUI& msg) {
  if (CutFireEdit(msg)) return;
  // The edit shows the shots, the mouse keeps one less. No shots is no
  // count: the text stays for the user to finish, and nothing is stored
  // (the mouse would take -1 for continuous fire).
  const base::CWideString text = msg.sender->GetText();
  const long shots = text.ToLong();
  // Typing 5 stores 4; typing 0 or clearing the edit stores nothing.
  if (text.IsEmpty() || shots < 1) return;
  view_.fireCount = static_cast<int32_t>(shots - 1);
  WriteAtOnce(T2WWrite::FireCountTime);
}

// Unlike the count, the time is stored as typed, with no offset, and 0 is accepted; only an empty
// edit is skipped.
void T2WPage::TypeFireTime(kit::TNotifyUI& msg) {
  if (CutFireEdit(msg)) return;
  const base::CWideString text = msg.sender->GetText();
  if (text.IsEmpty()) return;
  view_.fireTime = static_cast<int32_t>(text.ToLong());
  WriteAtOnce(T2WWrite::FireCountTime);
}

void T2WPage::ToggleContinuousFire(kit::TNotifyUI& msg) {
  const bool continuous = IsChecked(msg);
  auto* count = FindOwn(Name(u"result_fire_count"));
  // The edit follows the switch even when the function returns early below, so the user can type a
  // count once continuous fire is off.
  if (count != nullptr) count->SetEnabled(!continuous);
  if (continuous) {
    view_.fireCount = kContinuousFireCount;
  } else {
    const long shots = count != nullptr ? count->GetText().ToLong() : 0;
    // With no usable number in the edit, or no edit at all, the stored count stays and nothing is
    // written until a count is typed.
    if (shots < 1) return;
    // The cap comes before the subtraction, so the stored count is at most the limit less one; 3
    // shots become 2.
    view_.fireCount = static_cast<int32_t>(std::min(shots, kT2WFireEditLimit) - 1);
  }
  WriteAtOnce(T2WWrite::FireCountTime);
}

void T2WPage::OnTabShown(TabLabel label) {
  if (label == TabLabel::Fire) TellPanelTabShown(PanelKind::Fire);
}

// --- Refresh --------------------------------------------------------------------

void T2WPage::ShowSettings() {
  // A read of the key mode the page shows keeps the user's tab.
  if (KeyModeShown()) {
    ShowKeyModeCaptions();
  } else {
    // Another key mode is shown from scratch: this opens the buttons tab and marks the mode as
    // shown, so the next refresh of it takes the branch above.
    ShowProfileKeys();
  }
  ShowFireSettings();
  if (MouseControls() != nullptr) MouseControls()->ShowPointerSettings();
  ShowDpiLevels();
  ShowLedSettings();
}

// The false keeps the switch from notifying. With a notification, showing a value just read would
// run the routed handler and write it back to the mouse. A switch missing from the skin is
// skipped.
void T2WPage::ShowSwitch(std::u16string_view name, bool checked) {
  if (auto* box = FindOwn<kit::CCheckBoxUI>(Name(name))) box->SetChecked(checked, false);
}

void T2WPage::ShowPressTypes() {
  ShowSwitch(kMiddleSwitch, view_.middleKeyPressType != 0);
  ShowSwitch(kCpiSwitch, view_.cpiKeyPressType != 0);
  ShowSwitch(kGunSwitch, view_.gunKeyPressType != 0);
  if (view_.ledSpecialKeys != nullptr) {
    for (size_t i = 0; i < kLedSpecialKeySwitches.size(); ++i) {
      ShowSwitch(kLedSpecialKeySwitches[i], (*view_.ledSpecialKeys)[i] != 0);
    }
  }
}

// The leading :: picks the free function; without it the name would resolve to this member.
base::CWideString T2WPage::AssignmentText(const ButtonBinding& binding) const {
  return ::AssignmentText(GetFamily(), binding);
}

void T2WPage::ShowKeyModeCaptions() {
  if (MouseControls() == nullptr) return;
  ShowKeyCaptions();
  ShowPressTypes();
  // Profile values start at 0, so the gun switch shows for the second profile only.
  if (gunSwitchVisible_) {
    if (kit::CControlUI* gun = FindOwn(Name(kGunSwitch))) gun->SetVisible(view_.profile == 1);
    // The layout is requested for the whole window after the visibility change.
    if (GetManager() != nullptr && GetManager()->GetRootControl() != nullptr) {
      GetManager()->GetRootControl()->RequestLayout();
    }
  }
}

void T2WPage::ShowProfileKeys() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowKeyModeCaptions();
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
  const int32_t profile = view_.profile;
  MarkKeyModeShown();
  if (mouse->SingleProfileMode()) {
    mouse->ShowOnlySelected(TabLabel::SingleProfile);
    // Profile 0 selects option_profile1 and profile 1 selects option_profile2, silently.
    if (auto* option = FindOwn<kit::COptionUI>(Name(u"option_profile%d", profile == 0 ? 1 : 2))) {
      option->SetSelected(true, false);
    }
  } else {
    mouse->ShowOnlySelected(profile == 0 ? TabLabel::Profile1 : TabLabel::Profile2);
  }
}

void T2WPage::ShowFireSettings() {
  // Continuous fire is a special value of the count, so it is tested before the count is turned
  // into a number.
  const bool continuous = view_.fireCount == kContinuousFireCount;
  if (auto* count = FindOwn(Name(u"result_fire_count"))) {
    // Adds back the one that TypeFireCount took off: a stored 4 is shown as 5.
    count->SetText(continuous ? base::CWideString(kContinuousCountText)
                              : base::CWideString::Format(u"%d", view_.fireCount + 1));
    count->SetEnabled(!continuous);
  }
  ShowSwitch(u"result_fire_continue", continuous);
  if (auto* time = FindOwn(Name(u"result_fire_time"))) time->SetText(base::CWideString::Format(u"%d", view_.fireTime));
}

void T2WPage::ShowLedSettings() {
  auto select = [this](std::u16string_view name) {
    if (auto* option = FindOwn<kit::COptionUI>(Name(name))) option->SetSelected(true, false);
  };
  select(*view_.ledOnOff == 0 ? u"result_LED_status_on" : u"result_LED_status_off");
  if (traits_.ledLight) select(*view_.mcuLedControl == 0 ? u"result_LED_light_half" : u"result_LED_light_all");
  // The range check protects the array index: mode 7 reads element 6, and a mode outside 1 to 7
  // leaves the selected option as it is.
  if (*view_.mcuLedMode >= 1 && *view_.mcuLedMode <= 7) select(kLedModeOptions[static_cast<size_t>(*view_.mcuLedMode - 1)]);
  if (traits_.ledSpeed) {
    if (auto* slider = FindOwn<kit::CProgressUI>(Name(u"result_mode_speed"))) slider->SetValue(*view_.mcuLedStep);
  }
}

// --- DPI, key dialog --------------------------------------------------------------

void T2WPage::SelectDpiLevel(int32_t level) {
  const DpiRow* row = DpiRowOf(level);
  // A level without a row or a check control is ignored, so nothing is stored or written for it.
  if (row == nullptr || row->check == nullptr) return;
  // Stored before the write, because WriteCpiSettings gets only the family and no level.
  StoreActiveDpiLevel(level);
  WriteAtOnce(T2WWrite::CpiSettings);
}

void T2WPage::WriteBinding(int32_t keyMode, int32_t index) {
  // Key mode and index travel with the request, so a queued write still addresses the button that
  // was changed.
  WriteAtOnce(T2WWrite::ButtonBinding, T2WButton{.keyMode = keyMode, .index = index});
}

void T2WPage::WriteDpi(DpiChange change, int32_t level) {
  if (change == DpiChange::Value) {
    // Levels count from 1 and entries from 0, so level 3 reads entry 2. The other kinds of change
    // need no copy and go straight to the write.
    if (const auto entry = Mouse().DpiLevel(static_cast<size_t>(level - 1))) StoreDpiValue(level, entry->value);
  }
  WriteAtOnce(T2WWrite::CpiSettings);
}

// --- The driver variant -------------------------------------------------------------

void CDialogMouseT2WDriverSetting::ShowLedSettings() {
  // Mode and on/off state both come from this one byte, not from the view's LED fields.
  const uint8_t led = State().ledModeBits;
  auto select = [this](std::u16string_view name) {
    if (auto* option = FindOwn<kit::COptionUI>(Name(name))) option->SetSelected(true, false);
  };
  select((led & kLedOffBit) != 0 ? u"result_LED_status_off" : u"result_LED_status_on");
  const int mode = led & kLedModeBits;
  // Mode 0 selects nothing. Three bits cannot exceed 7, so no upper check is needed for the array.
  if (mode >= 1) select(kLedModeOptions[static_cast<size_t>(mode - 1)]);
}

// Replaces the low three bits and keeps the rest: 0x0B with mode 5 becomes 0x0D, so the LED stays
// off.
void CDialogMouseT2WDriverSetting::ChooseLedMode(int32_t mode) {
  // The LED reaches the mouse with the commit.
  State().ledModeBits = static_cast<uint8_t>((State().ledModeBits & ~kLedModeBits) | (mode & kLedModeBits));
}

// Changes bit 3 alone: switching on turns 0x0D into 0x05 and mode 5 is kept.
void CDialogMouseT2WDriverSetting::ChooseLedOn(bool on) {
  State().ledModeBits = static_cast<uint8_t>(on ? (State().ledModeBits & ~kLedOffBit) : (State().ledModeBits | kLedOffBit));
}

// The level is stored from 0, and its slider value goes into ledByte3 beside it. If the row has no
// slider, the byte keeps the former value.
void CDialogMouseT2WDriverSetting::StoreActiveDpiLevel(int32_t level) {
  State().activeDpiLevel = static_cast<uint8_t>(level - 1);
  if (const DpiRow* row = DpiRowOf(level); row != nullptr && row->slider != nullptr) {
    State().ledByte3 = static_cast<uint8_t>(row->slider->GetValue());
  }
}

// ledByte3 belongs to the active level, so a new value for another level must not touch it: level
// 3 counts only while activeDpiLevel is 2.
void CDialogMouseT2WDriverSetting::StoreDpiValue(int32_t level, int32_t value) {
  if (State().activeDpiLevel == level - 1) State().ledByte3 = static_cast<uint8_t>(value);
}

void CDialogMouseT2WDriverSetting::RoutePressTypes() {
  // Each press type has a switch per profile; the partner follows the one the
  // user clicked, without a notification of its own: one write per click.
  struct Pair {
    std::u16string_view first;
    std::u16string_view second;  // empty: a single switch
    int32_t* pressType;
  };
  const std::array<Pair, 3> pairs = {{
      {u"result_middle_key_switch_pro1", u"result_middle_key_switch_pro2", &View().middleKeyPressType},
      {u"result_cpi_key_switch_pro1", u"result_cpi_key_switch_pro2", &View().cpiKeyPressType},
      {u"result_gun_key_switch_pro2", u"", &View().gunKeyPressType},
  }};
  for (const Pair& pair : pairs) {
    // Builds the handler for one switch, given the name of its partner. The pair is captured by
    // value because the array does not outlive this function.
    const auto route = [this, pair](std::u16string_view partner) {
      return [this, pair, partner](kit::TNotifyUI& msg) {
        const bool checked = IsChecked(msg);
        *pair.pressType = checked ? 1 : 0;
        if (!partner.empty()) ShowSwitch(partner, checked);
        WriteAtOnce(T2WWrite::PressTypes);
      };
    };
    Route(kit::notify::kSelectChanged, Name(pair.first), route(pair.second));
    // Same setting, partners swapped, so either switch can lead. A single switch has no second
    // route, and its handler gets an empty partner.
    if (!pair.second.empty()) Route(kit::notify::kSelectChanged, Name(pair.second), route(pair.first));
  }
}

void CDialogMouseT2WDriverSetting::ShowPressTypes() {
  // The base step shows the switches with the common names and the LED special keys; the
  // per-profile ones follow, both of a pair from the same value.
  T2WPage::ShowPressTypes();
  ShowSwitch(u"result_middle_key_switch_pro1", View().middleKeyPressType != 0);
  ShowSwitch(u"result_middle_key_switch_pro2", View().middleKeyPressType != 0);
  ShowSwitch(u"result_cpi_key_switch_pro1", View().cpiKeyPressType != 0);
  ShowSwitch(u"result_cpi_key_switch_pro2", View().cpiKeyPressType != 0);
  ShowSwitch(u"result_gun_key_switch_pro2", View().gunKeyPressType != 0);
}

void CDialogMouseT2WDriverSetting::AfterMouseOpened() {
  // The state bytes the mouse was opened with (an image's own, after an
  // import) are the ones the program starts with next time.
  DataFileManager::GetInstance().SaveDriverTempData(base::CWideString(kDriverTempDataFile));
  // What the mouse was just opened with becomes the level to return to after a refusal.
  KeepHeldLevel();
}

void CDialogMouseT2WDriverSetting::AfterMouseRead() { KeepHeldLevel(); }

void CDialogMouseT2WDriverSetting::AfterWrite(T2WWrite what, bool taken) {
  // Only a CPI write can leave a refused level in the state bytes; other writes need no settling
  // here.
  if (what != T2WWrite::CpiSettings) return;
  if (taken) {
    KeepHeldLevel();
    return;
  }
  // Every open hands the mouse the state bytes: the read after the refusal
  // would otherwise set the refused level after all.
  State().activeDpiLevel = heldActiveLevel_;
  State().ledByte3 = heldLevelValue_;
}

// Runs after an open, a read or an accepted CPI write, so the kept pair is the last one known to
// have reached the mouse or come from it.
void CDialogMouseT2WDriverSetting::KeepHeldLevel() {
  heldActiveLevel_ = State().activeDpiLevel;
  heldLevelValue_ = State().ledByte3;
}

}  // namespace pages
