/*
 * Connects the controls of an N8Px mouse page with the settings view that the device calls work
 * on. BindControls first takes from the layout what it says about the mouse, then routes
 * notifications to handlers. A handler puts the new value into view_ or packs it into a request
 * argument, and SendWrite hands the operation code on for the device worker. In the other
 * direction the Show methods copy view_ to the controls after a read or a refused write; the
 * worker reaches them through RunOnUiThread. Awaits tells the base which reset or restart of the
 * mouse is still pending.
 */
#include "pages/N8PxPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "device/ColourWord.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/SettingsBuffers.h"
#include "input/AssignmentText.h"
#include "input/PointerSettings.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/MacroFiles.h"

namespace pages {

namespace {

// Limits of the fire key edits while the user types.
constexpr long kMostShots = 15;
// Both limits fit FireKeyArg, which has 8 bits for the shots and 16 for the time. 15 shots are
// stored as count 14, which still fits the low four bits of a binding's b1.
constexpr long kLongestFireTime = 4096;

// Indexed by key mode, counted from 0; KeyModeCount decides how many of them the page offers.
constexpr std::array<TabLabel, 3> kProfileLabels = {TabLabel::Profile1, TabLabel::Profile2, TabLabel::Profile3};
constexpr int kButtonsTab = 0;
constexpr int kLedStripTab = 3;
constexpr int kLedTab = 4;

// The effect number an option's user data names: a decimal number, else 0.
int32_t DecimalOrZero(const base::CWideString& text) {
  // Nine digits reach at most 999999999, which an int32_t holds; ten could overflow. "12" gives
  // 12, while "-1" and "12a" give 0.
  const std::u16string_view digits = text.Str();
  if (digits.empty() || digits.size() > 9) return 0;
  int32_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner, PageServices services)
    : MousePage(traits.family, owner, PageShape::Mouse(true, traits.ledStrip, traits.traceSeparator), std::move(services)),
      traits_(traits),
      view_(device::N8PxViewOf(traits.family)) {}

// Both handlers capture this, so they must be gone before the page is. The reset handler is not
// kept per family: a page that never set one leaves it alone, or it would remove another page's.
N8PxPage::~N8PxPage() {
  device_callbacks::SetChangeHandler(GetFamily(), {});
  if (traits_.resetReport) device_callbacks::SetResetHandler({});
}

void N8PxPage::BindControls() {
  MousePage::BindControls();
  // The library opens the mouse with or without its rapid-fire keys as the
  // layout shows the rapid-fire tab.
  if (const auto* fire = FindOwn(Name(u"fire_macro_Settings")); fire != nullptr && fire->IsOwnVisible()) {
    view_.fireTabVisible = 1;
    // Set only while the rapid-fire tab is visible; with the tab hidden the slot flag keeps its
    // value.
    if (view_.sevenFireSlots != nullptr) *view_.sevenFireSlots = fire->GetUserData() == u"7" ? 1 : 0;
  } else {
    view_.fireTabVisible = 0;
  }
  // Must come before RouteControls, which makes one route for each entry of ledOptions_.
  BindLedOptions();
  RouteControls();
  device_callbacks::SetChangeHandler(GetFamily(), [this](const device_callbacks::ChangeReport& report) {
    DeviceChangedCallback(report.keyMode, report.dpiLevel);
  });
  if (traits_.resetReport) {
    device_callbacks::SetResetHandler(
        [this](const device_callbacks::ResetReport& report) { DeviceResetCallback(report.status); });
  }
}

// Asked anew on each call, because the N8PA's LED-strip variant has fewer key modes than the plain
// one.
int32_t N8PxPage::KeyModeCount() const { return device::N8PxKeyModes(GetFamily(), traits_.readPlan); }

int32_t N8PxPage::ButtonCount() const { return MouseControls() != nullptr ? MouseControls()->ButtonCount() : 0; }

void N8PxPage::OnNotify(kit::TNotifyUI& msg) {
  // A mouse that went away will not report the end of its reset.
  if (msg.sender == nullptr && traits_.resetReport && msg.type.EqualsNoCase(Info().connectErrorNotification)) {
    // Ended before the base handles the notification, so that the base no longer finds a reset
    // pending.
    EndDeviceReset(GetFamily());
  }
  PageBase::OnNotify(msg);
}

// The reset report comes first, but no family in the traits table has both waits: the N8PA reports
// its reset and lists no restart operations, the other two the reverse. The serial tells one wait
// from a later one of the same kind.
DevicePage::DeviceWait N8PxPage::Awaits() const {
  if (traits_.resetReport && DeviceResetting(GetFamily())) {
    return {.kind = Wait::ResetReport, .serial = DeviceResetSerial(GetFamily())};
  }
  if (awaitingRestart_) return {.kind = Wait::Restart, .serial = restartSerial_.Load()};
  return {};
}

// Ends the wait for a reset report only; awaitingRestart_ stays set until ReadDevice clears it.
void N8PxPage::GiveUpWait() {
  if (traits_.resetReport) EndDeviceReset(GetFamily());
}

// Starts from an empty list, so binding again does not double the options. An option whose control
// is absent is still listed, with a null control that ShowLedSettings checks for.
void N8PxPage::BindLedOptions() {
  ledOptions_.clear();
  for (const N8PxLedOption& option : traits_.ledOptions) {
    const base::CWideString name = Name(option.name);
    auto* control = FindOwn<kit::COptionUI>(name);
    int32_t mode = option.mode;
    if (mode == kLedModeFromUserData) mode = control != nullptr ? DecimalOrZero(control->GetUserData()) : 0;
    ledOptions_.push_back({name, mode, control});
  }
  if (!traits_.ledEffectNameControl.empty()) {
    if (const kit::CControlUI* control = FindOwn(Name(traits_.ledEffectNameControl))) {
      // Copied here because the device worker passes the name to the LED calls and may not read a
      // control itself.
      ledEffectName_ = control->GetUserData();
    }
  }
}

// --- The controls ------------------------------------------------------------

void N8PxPage::RouteControls() {
  using namespace kit::notify;
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;

  // A LED label without a plain tab opens the LED-strip or the LED tab, as
  // the mouse has it.
  if (!mouse->SwitchesTab(TabLabel::Led)) Route(kClick, Name(u"led_Settings"), [this](kit::TNotifyUI&) { OpenLedTab(); });

  for (int index = 0; index < kPresetCount; ++index) {
    const auto code = static_cast<int32_t>(traits_.presetOperations[static_cast<size_t>(index)]);
    if (code == static_cast<int32_t>(N8PxOp::None)) continue;
    // The preset's file is remembered before the request goes out: for a family that offers the
    // last file chosen to a mouse without valid settings, the preset is then that file. The index
    // goes along because the N8PC's three presets share code 9.
    Route(kClick, PresetButtonName(index), [this, code, index](kit::TNotifyUI&) {
      if (const auto path = PresetPath(GetFamily(), index)) ChooseFile(*path);
      PageBase::SendWrite(code, index);
    });
  }
  // ChooseFile ignores an empty path, so a dialog that yields no file leaves the last one
  // remembered.
  Route(kClick, Name(u"save_data"), [this](kit::TNotifyUI&) {
    base::CWideString path;
    MouseControls()->AskExportPath(path);
    ChooseFile(path);
  });
  Route(kClick, Name(u"import_data"), [this](kit::TNotifyUI&) {
    base::CWideString path;
    MouseControls()->AskImportPath(path);
    ChooseFile(path);
  });

  // Controls count the rates from 1 to 4, the view from 0 to 3.
  for (int32_t rate = 1; rate <= 4; ++rate) {
    Route(kClick, Name(u"result_report_icon_rate%d", rate),
          [this, rate](kit::TNotifyUI&) { ClickReportRateIcon(rate); });
    Route(kSelectChanged, Name(u"result_report_rate%d", rate), [this, rate](kit::TNotifyUI& msg) {
      if (!GainedSelection(msg)) return;
      // The view must change before the request goes out: the library's rate write gets only the
      // family, no rate.
      view_.reportRate = rate - 1;
      // A mouse that restarts is away a while: the icons follow the option
      // meanwhile, so both rows show the one rate. (One that reports its
      // reset is read back at once.)
      if (!traits_.resetReport) ShowReportRate();
      SendWrite(N8PxOp::ReportRate);
    });
  }

  // The mode is copied into the handler, which therefore does not depend on ledOptions_ after
  // BindLedOptions refills it.
  for (const LedOption& option : ledOptions_) {
    Route(kSelectChanged, option.name, [this, mode = option.mode](kit::TNotifyUI& msg) {
      if (!GainedSelection(msg)) return;
      view_.ledMode = mode;
      SendWrite(N8PxOp::LedBreath);
    });
  }
  // Brightness, effect and speed all go out as the one LedBreath operation, whose request carries
  // no argument; the values travel in the view.
  Route(kSelectChanged, Name(u"result_LED_light_all"), [this](kit::TNotifyUI& msg) {
    if (!GainedSelection(msg)) return;
    view_.ledBrightness = 1;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kSelectChanged, Name(u"result_LED_light_half"), [this](kit::TNotifyUI& msg) {
    if (!GainedSelection(msg)) return;
    view_.ledBrightness = 0;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kValueChanged, Name(u"result_mode_speed"), [this](kit::TNotifyUI& msg) {
    if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) view_.ledSpeed = slider->GetValue();
    SendWrite(N8PxOp::LedBreath);
  });

  for (int32_t key = 0; key < 3; ++key) {
    Route(kSelectChanged, Name(u"result_fire_continue%d", key + 1), [this, key](kit::TNotifyUI& msg) {
      const auto* box = dynamic_cast<const kit::COptionUI*>(msg.sender);
      view_.fireContinue[static_cast<size_t>(key)] = box != nullptr && box->IsSelected() ? 1 : 0;
      SendFireKey(key);
    });
    // Typing only limits the number. The write waits until the edit loses focus, so half-typed
    // values are not sent.
    Route(kTextChanged, Name(u"result_fire_count%d", key + 1),
          [](kit::TNotifyUI& msg) { LimitFireEdit(msg, kMostShots); });
    Route(kTextChanged, Name(u"result_fire_time%d", key + 1),
          [](kit::TNotifyUI& msg) { LimitFireEdit(msg, kLongestFireTime); });
    Route(kKillFocus, Name(u"result_fire_count%d", key + 1),
          [this, key](kit::TNotifyUI& msg) { LeaveFireCount(key, msg); });
    // WriteFireKey passes over bindings whose b2 and b3 are both zero, so one written with time 0
    // would not follow the key again.
    Route(kKillFocus, Name(u"result_fire_time%d", key + 1), [this, key](kit::TNotifyUI& msg) {
      // A time of 0 would cut the key's bindings loose from it for good.
      if (msg.sender->GetText().ToLong() < kShortestFireTime) {
        msg.sender->SetText(base::CWideString::Format(u"%ld", kShortestFireTime));
      }
      SendFireKey(key);
    });
  }
}

void N8PxPage::ShowSettings() {
  // The tab labels get their looks once, from ShowProfileKeys: resetting them
  // first would redraw the selected one on every refresh. A read of the key
  // mode the page shows keeps the user's tab.
  if (KeyModeShown()) {
    ShowKeyModeCaptions();
  } else {
    // This also marks the key mode as shown, which lets later refreshes of the same mode take the
    // other branch.
    ShowProfileKeys();
  }
  ShowFireSettings();
  ShowDpiLevels();
  ShowPointerSettings();
  ShowLedSettings();
  ShowFamilySettings();
}

// Leaves the selected tab alone, so it also serves after a refused binding write, where the user
// should stay in place.
void N8PxPage::ShowKeyModeCaptions() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowKeyCaptions();
  // Only the key modes the mouse has are offered: as profile tabs, or in a
  // layout with the single profile label as its options instead.
  const int32_t keyModes = KeyModeCount();
  const bool single = mouse->SingleProfileMode();
  for (int32_t p = 0; p < static_cast<int32_t>(kProfileLabels.size()); ++p) {
    // With two key modes and separate tabs, profile1 and profile2 show, while profile3 and all the
    // options are hidden.
    if (kit::CControlUI* tab = FindOwn(Name(u"profile%d", p + 1))) tab->SetVisible(!single && p < keyModes);
    if (kit::CControlUI* option = FindOwn(Name(u"option_profile%d", p + 1))) option->SetVisible(single && p < keyModes);
  }
}

// Unlike ShowKeyModeCaptions, this selects the profile and moves the page to the buttons tab. A
// profile outside 0 to 2 leaves no profile tab selected.
void N8PxPage::ShowProfileKeys() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowKeyModeCaptions();
  const int32_t profile = view_.profile;
  MarkKeyModeShown();
  if (mouse->SingleProfileMode()) {
    mouse->ShowOnlySelected(TabLabel::SingleProfile);
    if (auto* option = FindOwn<kit::COptionUI>(Name(u"option_profile%d", profile + 1))) option->SetSelected(true, false);
  } else if (profile >= 0 && profile < static_cast<int32_t>(kProfileLabels.size())) {
    mouse->ShowOnlySelected(kProfileLabels[static_cast<size_t>(profile)]);
  } else {
    mouse->ResetTabImages();
  }
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
}

void N8PxPage::ShowFireSettings() {
  for (size_t k = 0; k < view_.fireKeys.size(); ++k) {
    const FireKeySetting& key = view_.fireKeys[k];
    const auto number = static_cast<int32_t>(k + 1);
    if (auto* box = FindOwn<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", number))) {
      box->SetChecked(key.continueFlag != 0, false);
    }
    view_.fireContinue[k] = key.continueFlag;
    // The stored count is one less than the shots: 2 shows as 3, and WriteFireKey subtracts the
    // one again.
    if (auto* count = FindOwn(Name(u"result_fire_count%d", number)))
      count->SetText(base::CWideString::Format(u"%d", key.count + 1));
    if (auto* time = FindOwn(Name(u"result_fire_time%d", number)))
      time->SetText(base::CWideString::Format(u"%d", key.time));
    // The baseline SendFireKey compares with. 3 shots, time 10, continuous pack to 3 + 10 * 256 +
    // 16777216 = 16779779. Renewing it after a refused write lets the user send the same values
    // again.
    fireKeyShown_[k] = FireKeyArg(key.count + 1, key.time, key.continueFlag != 0);
  }
}

void N8PxPage::ShowDpiLevels() {
  MousePage::ShowDpiLevels();
  ShowReportRate();
}

void N8PxPage::ShowReportRate() {
  if (auto* option = FindOwn<kit::COptionUI>(Name(u"result_report_rate%d", view_.reportRate + 1));
      option != nullptr && option->IsEnabled()) {
    option->SetSelected(true, false);
  }
  // Every other icon in its own look, so a rate read anew never leaves the
  // icon of the rate before it looking selected too.
  const int32_t shown = view_.reportRate + 1;
  // With view_.reportRate 2, icons 1, 2 and 4 get their plain look and icon 3 is then shown
  // selected; the -1 names no icon to put back.
  for (int32_t rate = 1; rate <= 4; ++rate) {
    if (rate != shown) ShowReportRateIcon(0, rate, GetFamily(), GetManager());
  }
  ShowReportRateIcon(shown, -1, GetFamily(), GetManager());
}

void N8PxPage::ShowPointerSettings() {
  if (MouseControls() != nullptr) MouseControls()->ShowPointerSettings();
}

void N8PxPage::ShowLedSettings() {
  if (auto* option = FindOwn<kit::COptionUI>(
          Name(view_.ledBrightness != 0 ? u"result_LED_light_all" : u"result_LED_light_half"))) {
    option->SetSelected(true, false);
  }
  // Options may share a mode, since user data that is no number gives 0; the first match is
  // selected. Without a match the selection stays as it is.
  for (const LedOption& option : ledOptions_) {
    if (option.mode != view_.ledMode) continue;
    if (option.control != nullptr) option.control->SetSelected(true, false);
    break;
  }
  if (auto* slider = FindOwn<kit::CProgressUI>(Name(u"result_mode_speed"))) slider->SetValue(view_.ledSpeed);
}

void N8PxPage::ClickReportRateIcon(int32_t rate) {
  // A click on the rate already set would otherwise reset the mouse for nothing.
  if (view_.reportRate == rate - 1) return;
  const int32_t shown = view_.reportRate + 1;
  view_.reportRate = rate - 1;
  // As for the options: where the mouse restarts, both rows follow.
  if (traits_.resetReport) {
    // Only the icons move now; the option row follows when the rate is read again after the reset
    // report.
    ShowReportRateIcon(rate, shown, GetFamily(), GetManager());
  } else {
    ShowReportRate();
  }
  SendWrite(N8PxOp::ReportRate);
}

void N8PxPage::SendDpiColourNotice() {
  if (GetManager() != nullptr && !traits_.dpiColourNotice.empty()) {
    GetManager()->SendNotification(nullptr, base::CWideString(traits_.dpiColourNotice), 0, 2, true);
  }
}

base::CWideString N8PxPage::PresetButtonName(int index) const {
  std::u16string name(traits_.presetButton);
  const auto put = [&name](std::u16string_view field, std::u16string_view value) {
    if (const size_t at = name.find(field); at != std::u16string::npos) name.replace(at, field.size(), value);
  };
  put(u"{code}", Info().code);
  // The formatted number is a temporary that lives until the end of this statement, long enough
  // for put to copy from its view.
  put(u"{n}", base::CWideString::Format(u"%d", index + 1).Str());
  return base::CWideString(std::move(name));
}

// Sends shots, time and the continuous flag together, whichever of them changed, because the
// request's argument carries all three.
void N8PxPage::SendFireKey(int32_t key) {
  const auto* count = FindOwn(Name(u"result_fire_count%d", key + 1));
  const auto* time = FindOwn(Name(u"result_fire_time%d", key + 1));
  if (count == nullptr || time == nullptr) return;
  // What the user set, read now: the worker reads no control.
  if (const auto* box = FindOwn<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", key + 1))) {
    view_.fireContinue[static_cast<size_t>(key)] = box->IsChecked() ? 1 : 0;
  }
  const bool continuous = view_.fireContinue[static_cast<size_t>(key)] != 0;
  // The count may still be below two here, as when the box is clicked while the edit holds 1.
  // WriteFireKey then refuses it, and the read-back shows the mouse's own values again.
  const int32_t arg =
      FireKeyArg(static_cast<int32_t>(std::clamp(count->GetText().ToLong(), 0L, kMostShots)),
                 static_cast<int32_t>(std::clamp(time->GetText().ToLong(), kShortestFireTime, kLongestFireTime)),
                 continuous);
  // Leaving an edit of the key unchanged, or a second edit of it unchanged
  // after the first, is no change of the user's.
  std::optional<int32_t>& shown = fireKeyShown_[static_cast<size_t>(key)];
  if (shown == arg) return;
  // Remembered before the mouse has answered; after a refusal ShowFireSettings replaces it with
  // what was read back.
  shown = arg;
  // Relies on the three fire key codes being consecutive: key 2 gives 4 + 2 = 6, and
  // ApplyOperation subtracts FireKey1 to get the key back.
  SendWrite(static_cast<N8PxOp>(static_cast<int32_t>(N8PxOp::FireKey1) + key), arg);
}

void N8PxPage::SelectDpiLevel(int32_t level) {
  const DpiRow* row = DpiRowOf(level);
  if (row == nullptr || row->check == nullptr || MouseControls() == nullptr) return;
  view_.currentDpi = MouseControls()->CurrentDpiOfLevel(level);
  SendDpiColourNotice();
  // The -1 stands for no particular level: the active level changed, not a level's value or
  // colour.
  SendWrite(N8PxOp::DpiLevel, -1);
}

base::CWideString N8PxPage::AssignmentText(const ButtonBinding& binding) const {
  // The leading :: is needed, as the member of the same name hides the free function here.
  return ::AssignmentText(GetFamily(), binding);
}

// Key mode 1, button 3 becomes 65539; ApplyOperation takes the key mode from the upper 16 bits and
// the button from the lower.
void N8PxPage::WriteBinding(int32_t keyMode, int32_t index) { SendWrite(N8PxOp::ButtonBinding, ButtonArg(keyMode, index)); }

void N8PxPage::WriteDpi(DpiChange change, int32_t level) {
  switch (change) {
    case DpiChange::Count:
      SendWrite(N8PxOp::DpiLevel, -1);
      SendDpiColourNotice();
      return;
    case DpiChange::Value:
      SendWrite(N8PxOp::DpiLevel, level);
      return;
    case DpiChange::Colour:
      SendWrite(N8PxOp::DpiLevel, level);
      // The LED-strip variant shows the active level's colour in its strip too.
      if (MouseControls()->IsActiveDpiLevel(level, view_.currentDpi) && view_.uartLedVariant != nullptr &&
          *view_.uartLedVariant == 1) {
        SendDpiColourNotice();
      }
      return;
  }
}

void N8PxPage::OpenLedTab() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  mouse->ResetTabImages();
  mouse->ShowPushedImage(TabLabel::Led, true);
  // The family must have the strip page and this mouse must be the strip variant; otherwise the
  // plain LED tab opens.
  const bool strip = traits_.ledStrip && view_.LedStripVariant();
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(strip ? kLedStripTab : kLedTab);
  if (strip) TellPanelTabShown(PanelKind::LedStrip);
}

void N8PxPage::OnTabShown(TabLabel label) {
  if (label == TabLabel::Fire) TellPanelTabShown(PanelKind::Fire);
}

void N8PxPage::LeaveFireCount(int32_t key, kit::TNotifyUI& msg) {
  // The mouse holds no count below two: the edit never shows one.
  if (msg.sender->GetText().ToLong() < kFewestFireShots) {
    msg.sender->SetText(base::CWideString::Format(u"%ld", kFewestFireShots));
  }
  // Comes after the correction because SendFireKey reads the edit again: a 1 typed here goes out
  // as 2 shots, stored as count 1.
  SendFireKey(key);
}

}  // namespace pages
