/*
 * Connects a mouse page's controls to the family's device::MouseView and keeps the two in step.
 * BindControls creates the shared controls, takes over their routes and adds its own for profiles,
 * buttons and DPI. A user's change goes into the view first, then to the controls, and last to the
 * group's Write... hook, which sends it to the mouse. A change the mouse reports itself comes
 * through DeviceChangedCallback and is only shown, never written back. The methods share
 * `mouse_.profile` as the current key mode, so it has to be set before captions are drawn or the
 * key mode is written.
 */
#include "pages/MousePage.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "device/ColourWord.h"
#include "device/SettingsBuffers.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"

namespace pages {

MousePage::MousePage(DeviceFamily family, kit::CWindowWnd* owner, const PageShape& shape, PageServices services)
    : PageBase(family, owner, shape, std::move(services)), mouse_(device::MouseViewOf(family)) {}

namespace {

// The mouse settles this long after it reported a new DPI level.
constexpr uint32_t kSettleMs = 100;
constexpr int kButtonsTab = 0;
// Indexed by the 0-based key mode; its size also caps how many profile tabs get routes.
constexpr std::array<TabLabel, 3> kProfileLabels = {TabLabel::Profile1, TabLabel::Profile2, TabLabel::Profile3};

}  // namespace

// The timer's callback captures `this`, so a timer still pending must not outlive the page.
MousePage::~MousePage() {
  if (settleTimer_ != 0) kit::UiLoop::Instance().RemoveTimer(settleTimer_);
}

// Without a paint manager `controls_` stays empty, which is why the display methods below test
// MouseControls() first. The hooks and handlers capture `this`; the page owns the controls that
// hold them.
void MousePage::BindControls() {
  PageBase::BindControls();
  using namespace kit::notify;
  if (GetManager() == nullptr) return;
  MousePageControls::Hooks hooks;
  hooks.sendWrite = [this](int32_t operation, const base::CWideString& path) { SendWrite(operation, 0, path); };
  hooks.askFile = [this](const platform::FileDialogRequest& request) { return Services().AskFile(GetOwner(), request); };
  hooks.tabShown = [this](TabLabel label) { OnTabShown(label); };
  controls_ = std::make_unique<MousePageControls>(*GetManager(), GetFamily(), GetOwner(), std::move(hooks));
  // Must come before the button loop below: Bind fills in the button count, which is 0 until then.
  controls_->Bind();
  for (const MousePageControls::Route& route : controls_->Routes()) Route(route.type, route.name, route.handler);

  MousePageControls* mouse = controls_.get();
  // The smaller of the family's button tables and the three labels: a family with one table gets
  // routes for key mode 0 only, and the label lookup in ShowProfileTab stays in range.
  const auto keyModes = static_cast<int32_t>(std::min(mouse_.buttonTables.size(), kProfileLabels.size()));
  for (int32_t p = 0; p < keyModes; ++p) {
    Route(kClick, Name(u"profile%d", p + 1), [this, p](kit::TNotifyUI&) { ShowProfileTab(p); });
    Route(kSelectChanged, Name(u"option_profile%d", p + 1), [this, p](kit::TNotifyUI& msg) {
      // Only the option that became selected acts, so one that lost its selection does not write
      // its key mode.
      if (!GainedSelection(msg)) return;
      mouse_.profile = p;
      ShowProfileKeys();
      WriteKeyMode();
    });
  }
  // The single profile label shows the buttons; the key mode stays.
  Route(kClick, Name(u"profile"), [this](kit::TNotifyUI&) {
    if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
    ShowProfileKeys();
    ResetTabImages();
    MouseControls()->ShowPushedImage(TabLabel::SingleProfile, false);
  });
  for (int32_t n = 1; n <= mouse->ButtonCount(); ++n) {
    // Control names count from 1, bindings from 0: caption 1 edits binding 0.
    const auto index = static_cast<size_t>(n - 1);
    Route(kClick, mouse->KeyCaptionName(n), [this, n, index](kit::TNotifyUI&) {
      if (BindingAt(index) == nullptr) return;
      // Counts as the pointer leaving, so the icon has its normal look before the dialog opens.
      // SwapKeyIcon remembers this, and a later exit does not swap it again.
      MouseControls()->SwapKeyIcon(false, n);
      OpenKeyAssignDialog(index, MouseControls()->KeyCaptionName(n));
    });
    Route(kClick, mouse->KeyIconName(n), [this, n, index](kit::TNotifyUI&) {
      if (BindingAt(index) != nullptr) OpenKeyAssignDialog(index, MouseControls()->KeyCaptionName(n));
    });
  }
  for (int32_t level = 1; level <= static_cast<int32_t>(kDpiLevelCount); ++level) {
    dpiRows_[static_cast<size_t>(level - 1)] = {FindOwn<kit::COptionUI>(Name(u"result_DPI%d_check", level)),
                                                FindOwn<kit::CProgressUI>(Name(u"result_DPI%d_slider", level)),
                                                FindOwn(Name(u"result_DPI%d_color", level))};
    Route(kSelectChanged, Name(u"result_DPI%d_check", level), [this, level](kit::TNotifyUI& msg) {
      if (GainedSelection(msg)) SelectDpiLevel(level);
    });
    Route(kValueChanged, Name(u"result_DPI%d_slider", level), [this, level](kit::TNotifyUI& msg) {
      if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) ApplyDpiSlider(level, *slider);
    });
    Route(kClick, Name(u"result_DPI%d_color", level), [this, level](kit::TNotifyUI&) { PickDpiColour(level); });
  }
  Route(kItemSelect, Name(u"result_DPI_count_setting"), [this](kit::TNotifyUI& msg) {
    if (const auto* combo = dynamic_cast<const kit::CComboUI*>(msg.sender)) ChangeDpiCount(combo->GetCurrentSelection());
  });
}

void MousePage::ResetTabImages() {
  if (controls_ != nullptr) controls_->ResetTabImages();
}

const MousePage::DpiRow* MousePage::DpiRowOf(int32_t level) const {
  if (level < 1 || level > static_cast<int32_t>(dpiRows_.size())) return nullptr;
  return &dpiRows_[static_cast<size_t>(level - 1)];
}

ButtonBinding* MousePage::BindingAt(size_t index) const {
  const std::span<ButtonTable> tables = mouse_.buttonTables;
  if (tables.empty() || index >= tables[0].size()) return nullptr;
  // A negative profile is caught before the cast, which would turn it into a huge index.
  const ButtonTable* table = mouse_.profile >= 0 ? mouse_.Table(static_cast<size_t>(mouse_.profile)) : nullptr;
  return table != nullptr && index < table->size() ? (*table)[index].get() : nullptr;
}

void MousePage::ShowKeyCaptions() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  for (int32_t n = 1; n <= mouse->ButtonCount(); ++n) {
    kit::CControlUI* caption = FindOwn(mouse->KeyCaptionName(n));
    if (caption == nullptr) continue;
    const ButtonBinding* binding = BindingAt(static_cast<size_t>(n - 1));
    caption->SetText(binding != nullptr ? AssignmentText(*binding) : base::CWideString());
  }
}

void MousePage::OpenKeyAssignDialog(size_t index, const base::CWideString& captionName) {
  const ButtonBinding* shown = BindingAt(index);
  if (shown == nullptr || !Services().editMouseKey) return;
  // The dialog edits a copy: whatever happens to the buffers while it is up,
  // it never holds a binding they may free.
  const int32_t keyMode = mouse_.profile;
  ButtonBinding edited = *shown;
  // A cancelled dialog ends here; the edits were made in the copy, so the buffers are untouched.
  if (!Services().editMouseKey(GetOwner(), GetFamily(), edited, this)) return;
  // The mouse went away while the dialog was up (the removal check runs at
  // once): nothing is written, and the page keeps what it showed.
  if (!DeviceConnected()) {
    ShowWarning(base::CWideString(kDeviceGoneText));
    return;
  }
  // The key mode shown then, or the binding itself, may be gone by now.
  ButtonBinding* binding = mouse_.profile == keyMode ? BindingAt(index) : nullptr;
  if (binding == nullptr) return;
  *binding = edited;
  if (kit::CControlUI* caption = FindOwn(captionName)) caption->SetText(AssignmentText(*binding));
  // The write takes the index the binding itself carries, not its position in the table.
  WriteBinding(keyMode, binding->buttonIndex);
}

void MousePage::ShowDpiLevelsInUse() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  // The cap at kDpiLevelCount keeps the index into `dpiRows_` in range.
  const int32_t levels = static_cast<int32_t>(std::min(mouse_.DpiLevelCount(), kDpiLevelCount));
  const int32_t active = mouse_.ActiveLevel();
  for (int32_t level = 1; level <= levels; ++level) {
    const bool inUse = level <= mouse_.dpiCount;
    const DpiRow& row = dpiRows_[static_cast<size_t>(level - 1)];
    for (kit::CControlUI* control : {static_cast<kit::CControlUI*>(row.check), static_cast<kit::CControlUI*>(row.slider),
                                     row.colour}) {
      if (control != nullptr) control->SetEnabled(inUse);
    }
    if (row.check != nullptr && mouse->IsActiveDpiLevel(level, active)) row.check->SetSelected(true, false);
  }
}

void MousePage::ChangeDpiCount(int32_t item) {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr || item < 0) return;
  // Item 2 on an N8Px mouse gives 3 levels and active level 3; on a T2W it gives 4 levels, whose
  // last one is also counted as 3, because that family starts at 0.
  mouse_.dpiCount = mouse->DpiCountOfItem(item);
  // The last level in use becomes the active one, counted as the family counts.
  mouse_.SetActiveLevel(mouse->CurrentDpiOfLevel(mouse_.dpiCount));
  ShowDpiLevelsInUse();
  WriteDpi(DpiChange::Count, -1);
}

void MousePage::ApplyDpiSlider(int32_t level, const kit::CProgressUI& slider) {
  if (level < 1) return;
  const std::optional<device::DpiLevelFields> entry = mouse_.DpiLevel(static_cast<size_t>(level - 1));
  if (!entry) return;
  // `entry` is const yet its field can be assigned: the fields refer to the level's storage, so
  // this changes the buffers that WriteDpi then sends.
  entry->value = slider.GetValue();
  MouseControls()->ShowDpiValueText(level, entry->value);
  WriteDpi(DpiChange::Value, level);
}

void MousePage::PickDpiColour(int32_t level) {
  // The shared controls store and show the picked colour; a cancelled picker or a missing level
  // returns false and nothing is written.
  if (MouseControls() == nullptr || !MouseControls()->PickDpiColour(level)) return;
  WriteDpi(DpiChange::Colour, level);
}

void MousePage::ShowProfileTab(int32_t keyMode) {
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
  mouse_.profile = keyMode;
  ShowProfileKeys();
  // The reset has to precede ShowSelected, or it would clear the new tab's selected look.
  ResetTabImages();
  MouseControls()->ShowSelected(kProfileLabels[static_cast<size_t>(keyMode)]);
  WriteKeyMode();
}

void MousePage::ShowDpiLevels() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowDpiLevelsInUse();
  const int32_t levels = static_cast<int32_t>(std::min(mouse_.DpiLevelCount(), kDpiLevelCount));
  for (int32_t level = 1; level <= levels; ++level) {
    const std::optional<device::DpiLevelFields> entry = mouse_.DpiLevel(static_cast<size_t>(level - 1));
    if (!entry) continue;
    if (kit::CProgressUI* slider = dpiRows_[static_cast<size_t>(level - 1)].slider) slider->SetValue(entry->value);
    mouse->ShowDpiValueText(level, entry->value);
    mouse->ShowDpiColour(level, PackColourWord(static_cast<uint8_t>(entry->red), static_cast<uint8_t>(entry->green),
                                               static_cast<uint8_t>(entry->blue)));
  }
  if (auto* combo = FindOwn<kit::CComboUI>(Name(u"result_DPI_count_setting"))) {
    combo->SetInternalVisible(true);
    // The inverse of ChangeDpiCount's conversion: a count of 4 is item 3 on an N8Px mouse and item
    // 2 on a T2W.
    combo->SelectItemAt(mouse->ItemOfDpiCount(mouse_.dpiCount));
  }
}

// A key mode change is shown at once, a level change only after the delay. `dpiLevel` is compared
// in the family's own counting, from 1 or from 0, as ActiveLevel gives it.
void MousePage::DeviceChangedCallback(int32_t keyMode, int32_t dpiLevel) {
  if (keyMode != mouse_.profile) {
    mouse_.profile = keyMode;
    ResetTabImages();
    ShowProfileKeys();
  }
  if (dpiLevel == mouse_.ActiveLevel()) return;
  // Stored before the wait, so a repeated report of the same level returns above and leaves the
  // running timer alone.
  mouse_.SetActiveLevel(dpiLevel);
  kit::UiLoop& loop = kit::UiLoop::Instance();
  // Another level within the delay restarts it, so a quick run through several levels redraws the
  // panel once, for the last.
  if (settleTimer_ != 0) loop.RemoveTimer(settleTimer_);
  settleTimer_ = loop.AddTimer(kSettleMs, [this] {
    // Removing itself makes the timer fire once; the 0 tells the destructor and the next report
    // that none is pending.
    kit::UiLoop::Instance().RemoveTimer(settleTimer_);
    settleTimer_ = 0;
    ShowDpiLevels();
  });
}

void MousePage::LimitFireEdit(kit::TNotifyUI& msg, long limit) {
  const base::CWideString text = msg.sender->GetText();
  if (text.IsEmpty()) return;
  const long value = text.ToLong();
  // Negative numbers also become the limit, not 0: with a limit of 255, both 300 and -5 turn into
  // 255, while 40 stays as typed.
  if (value > limit || value < 0) msg.sender->SetText(base::CWideString::Format(u"%ld", limit));
}

}  // namespace pages
