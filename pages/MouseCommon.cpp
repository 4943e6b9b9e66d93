/*
 * Runs the controls the mouse pages share: tab labels, key icons, DPI rows, report rate icons and
 * the pointer panel. The constructor builds a table of routes, each a notification type, a control
 * name and a handler, and Handle sends a notification to the first that matches. Bind reads the
 * skin's pictures, colours and DPI texts, which the later look changes draw on, so it has to run
 * once the controls exist. Pointer changes go into the shared PointerSettings and are written at
 * once, while a picked DPI colour only changes the family's buffers. Export and import leave as
 * write requests, through the page's hook when there is one.
 */
#include "pages/MouseCommon.h"

#include <algorithm>

#include "device/ColourWord.h"
#include "device/FamilyRow.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "pages/ColorPicker.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"

namespace pages {

using base::CWideString;

namespace {

constexpr int kNormalTabFont = 3;
constexpr int kSelectedTabFont = 4;
// What a key icon's user data says of its last swap.
constexpr std::u16string_view kIconEntered = u"MouseEnter";
constexpr std::u16string_view kIconLeft = u"MouseLeave";

// The name of each TabLabel before the family code, in enum order.
constexpr std::array<std::u16string_view, 8> kTabLabelNames = {
    u"profile1",           u"profile2",      u"profile3",          u"profile",
    u"fire_macro_Settings", u"macro_manager", u"advanced_Settings", u"led_Settings",
};

// The pointer panel's controls, before the family code.
constexpr std::u16string_view kAccelerationBox = u"result_mouse_system_iscontrol";
constexpr std::u16string_view kPageScrollBox = u"result_mouse_system_isscreen";
constexpr std::u16string_view kSpeedSlider = u"mouse_system_speed";
constexpr std::u16string_view kDoubleClickSlider = u"mouse_system_double_speed";
constexpr std::u16string_view kWheelLinesSlider = u"mouse_system_screen_speed";
constexpr std::u16string_view kDefaultButton = u"result_default_mouse_system";

// The sliders that set one field of the pointer settings each.
struct PointerSlider {
  // Lacks the family code; Name() adds it when the route is made.
  std::u16string_view name;
  int32_t PointerSettingsRecord::*field;
};
constexpr PointerSlider kPointerSliders[] = {
    {kSpeedSlider, &PointerSettingsRecord::pointerSpeedLevel},
    {kDoubleClickSlider, &PointerSettingsRecord::doubleClickLevel},
    {kWheelLinesSlider, &PointerSettingsRecord::wheelScrollLines},
};

// The value of a slider or progress bar; 0 for another control or none.
int32_t ValueOf(const kit::CControlUI* control) {
  // The cast of a null pointer gives null, so callers may pass the result of a failed Find
  // straight in.
  const auto* slider = dynamic_cast<const kit::CProgressUI*>(control);
  return slider != nullptr ? slider->GetValue() : 0;
}

// 1 when the notification's sender is a selected option, else 0.
uint8_t SenderChecked(const kit::TNotifyUI& msg) {
  const auto* box = dynamic_cast<const kit::COptionUI*>(msg.sender);
  return box != nullptr && box->IsSelected() ? uint8_t{1} : uint8_t{0};
}

}  // namespace

const MouseFamilyData& MouseFamily(DeviceFamily family) { return device::RowOf(kMouseFamilies, family); }

// The index counts from 0 but the preset files are numbered from 1, so index 0 asks for file 1. A
// family with no file name for that number gives nullopt, not a path to the bare folder.
std::optional<CWideString> PresetPath(DeviceFamily family, int index) {
  const CWideString name = PresetFileName(family, index + 1);
  if (name.IsEmpty()) return std::nullopt;
  return platform::JoinPath(AppFolder, name);
}

// Gives at least one text per slider position, filling up with "0". With 4 positions, "400,800,x"
// splits into three pieces, loses "x" and becomes 400, 800, 0, 0. A list longer than the positions
// is not cut.
std::vector<CWideString> ParseDpiValueTexts(const CWideString& list, int positions) {
  std::vector<CWideString> texts = list.Split(u",");
  // The piece after the last comma (the whole text when there is none) is not a value.
  if (!texts.empty()) texts.pop_back();
  while (static_cast<int>(texts.size()) < positions) texts.emplace_back(u"0");
  return texts;
}

MousePageControls::MousePageControls(kit::CPaintManagerUI& manager, DeviceFamily family, kit::CWindowWnd* owner,
                                     Hooks hooks)
    : manager_(manager), data_(MouseFamily(family)), owner_(owner), hooks_(std::move(hooks)) {
  // The routes need only control names and the family's data, so they can be made before Bind.
  // Their handlers capture this, so the object must stay at its address for as long as they are
  // used.
  AddRoutes();
}

// For n = 3 the name is "profile_key_", the family code, then "_3". The icon beside the caption
// carries the same number, which is how a hover over one finds the other.
CWideString MousePageControls::KeyCaptionName(int32_t n) const {
  return CWideString(u"profile_key_") + CWideString(Info().code) + CWideString::Format(u"_%d", n);
}

CWideString MousePageControls::KeyIconName(int32_t n) const {
  return CWideString(u"profile_key_icon_") + CWideString(Info().code) + CWideString::Format(u"_%d", n);
}

kit::CControlUI* MousePageControls::Find(const CWideString& name) const { return manager_.FindControlByName(name); }

// Must run while the labels still show the skin's own pictures. SetLook overwrites a label's
// normal image, so binding after a tab was selected would record the pushed picture as that
// label's normal one.
void MousePageControls::Bind() {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    TabLook& look = tabs_[i];
    // Cleared first, so a label this skin lacks ends up null and SetLook skips it.
    look = {};
    look.label = dynamic_cast<kit::CButtonUI*>(Find(Name(kTabLabelNames[i])));
    if (look.label != nullptr) {
      look.normalImage = look.label->GetNormalImage();
      look.pushedImage = look.label->GetPushedImage();
    }
  }
  // A page that is not the selected tab is built hidden: the label's own
  // visibility says which layout the page uses.
  const kit::CButtonUI* single = Look(TabLabel::SingleProfile).label;
  singleProfile_ = single != nullptr && single->IsOwnVisible();
  // The first profile label's two colours serve for all the tab labels. Without that label the
  // colours keep their earlier values.
  if (const kit::CButtonUI* first = Look(TabLabel::Profile1).label) {
    normalTextColor_ = first->GetTextColor();
    selectedTextColor_ = first->GetPushedTextColor();
  }

  buttonCount_ = 0;
  if (const kit::CControlUI* page = Find(Name(data_.buttonPage))) {
    // A count given in the page's user data wins over the number of children, which is used only
    // when that text is empty.
    if (!page->GetUserData().IsEmpty()) {
      buttonCount_ = static_cast<int32_t>(page->GetUserData().ToLong());
    } else if (const auto* container = dynamic_cast<const kit::IContainerUI*>(page)) {
      buttonCount_ = container->GetCount();
    }
  }

  LoadDpiValueTexts();

  std::array<kit::CButtonUI*, 4> icons{};
  for (int rate = 1; rate <= 4; ++rate) {
    icons[static_cast<size_t>(rate - 1)] = dynamic_cast<kit::CButtonUI*>(Find(Name(u"result_report_icon_rate%d", rate)));
  }
  std::array<CWideString, 8>& images = ReportRateIconsOf(data_.family);
  // Emptied before the check, so the set is all or nothing: if one of the four icons is missing,
  // all eight entries stay empty.
  images = {};
  if (std::all_of(icons.begin(), icons.end(), [](const kit::CButtonUI* icon) { return icon != nullptr; })) {
    for (size_t i = 0; i < icons.size(); ++i) {
      // Rate r keeps its normal image at (r - 1) * 2 and its pushed image right after it: rate 1
      // uses entries 0 and 1, rate 4 uses 6 and 7.
      images[i * 2] = icons[i]->GetNormalImage();
      images[i * 2 + 1] = icons[i]->GetPushedImage();
    }
  }
}

// Returns a reference to the family's own eight entries, so Bind fills them in place. They are
// static and outlast the page that filled them.
std::array<CWideString, 8>& ReportRateIconsOf(DeviceFamily family) {
  // Written when a page binds its controls, read by its refreshes: UI thread only.
  static std::array<std::array<CWideString, 8>, kFamilyCount> images;
  return images[static_cast<size_t>(family)];
}

// Marks the new rate by exchanging its two pictures and gives the previous rate its original pair
// back. It works from the stored images, not from what the icons show now, so repeating a call
// does not flip them again.
void ShowReportRateIcon(int newRate, int previousRate, DeviceFamily family, kit::CPaintManagerUI* manager) {
  if (manager == nullptr) return;
  const auto icon = [&](int rate) -> kit::CButtonUI* {
    // A rate outside 1 to 4 has no icon and is skipped. This also guards the image lookups below,
    // which run only for a rate that found its icon and so stay within the eight entries.
    if (rate < 1 || rate > 4) return nullptr;
    return manager->FindControlAs<kit::CButtonUI>(FamilyControlName(family, u"result_report_icon_rate%d", rate));
  };
  const std::array<CWideString, 8>& images = ReportRateIconsOf(family);
  const auto normalImage = [&](int rate) { return images[static_cast<size_t>(rate - 1) * 2]; };
  const auto selectedImage = [&](int rate) { return images[static_cast<size_t>(rate - 1) * 2 + 1]; };
  // The previous icon is restored first: when both rates are the same, the second step still
  // leaves it marked as selected.
  if (kit::CButtonUI* previous = icon(previousRate)) {
    previous->SetNormalImage(normalImage(previousRate));
    previous->SetPushedImage(selectedImage(previousRate));
  }
  if (kit::CButtonUI* shown = icon(newRate)) {
    shown->SetPushedImage(normalImage(newRate));
    shown->SetNormalImage(selectedImage(newRate));
  }
}

// --- Tab labels ---------------------------------------------------------------

void MousePageControls::ResetTabImages() {
  // Only the profile labels of the layout in use are touched; the other four labels are common to
  // both layouts.
  if (singleProfile_) {
    ShowNormal(TabLabel::SingleProfile);
  } else {
    ShowNormal(TabLabel::Profile1);
    ShowNormal(TabLabel::Profile2);
    ShowNormal(TabLabel::Profile3);
  }
  for (TabLabel label : {TabLabel::Fire, TabLabel::Macros, TabLabel::Advanced, TabLabel::Led}) ShowNormal(label);
}

// Gives each label its final look in one pass. Unlike SelectTab it neither switches the tab layout
// nor calls the tabShown hook.
void MousePageControls::ShowOnlySelected(TabLabel selected) {
  const auto show = [this, selected](TabLabel label) { label == selected ? ShowSelected(label) : ShowNormal(label); };
  if (singleProfile_) {
    show(TabLabel::SingleProfile);
  } else {
    show(TabLabel::Profile1);
    show(TabLabel::Profile2);
    show(TabLabel::Profile3);
  }
  for (TabLabel label : {TabLabel::Fire, TabLabel::Macros, TabLabel::Advanced, TabLabel::Led}) show(label);
}

void MousePageControls::ShowNormal(TabLabel label) {
  SetLook(label, false, kNormalTabFont, normalTextColor_);
}

void MousePageControls::ShowSelected(TabLabel label) {
  SetLook(label, true, kSelectedTabFont, selectedTextColor_);
}

// Changes the picture and, if asked, the font. The text colour stays as it was.
void MousePageControls::ShowPushedImage(TabLabel label, bool boldFont) {
  SetLook(label, true, boldFont ? std::optional<int>(kSelectedTabFont) : std::nullopt, std::nullopt);
}

// A negative tab marks a label that switches nothing; AddRoutes uses the same test to leave out
// its click route.
bool MousePageControls::SwitchesTab(TabLabel label) const {
  return std::any_of(data_.tabLabels.begin(), data_.tabLabels.end(),
                     [label](const LabelTab& entry) { return entry.label == label && entry.tab >= 0; });
}

void MousePageControls::SelectTab(const LabelTab& entry) {
  // All labels are reset before the chosen one is marked, otherwise the reset would undo the mark.
  // The hook comes last, when the labels and the layout already show the new tab.
  ResetTabImages();
  ShowSelected(entry.label);
  if (auto* tabs = dynamic_cast<kit::CTabLayoutUI*>(Find(Name(u"Setting_switch")))) tabs->SelectTab(entry.tab);
  if (hooks_.tabShown) hooks_.tabShown(entry.label);
}

// An empty font or colour means leave it alone. Only the normal image is replaced, always from the
// pair stored by Bind, so the label can be switched back and forth any number of times.
void MousePageControls::SetLook(TabLabel label, bool pushed, std::optional<int> font, std::optional<kit::Color> colour) {
  const TabLook& look = Look(label);
  if (look.label == nullptr) return;
  look.label->SetNormalImage(pushed ? look.pushedImage : look.normalImage);
  if (font) look.label->SetFont(*font);
  if (colour) look.label->SetTextColor(*colour);
}

// --- Button icons ---------------------------------------------------------------

void MousePageControls::SwapKeyIcon(bool entering, int32_t n) {
  auto* icon = dynamic_cast<kit::CButtonUI*>(Find(KeyIconName(n)));
  if (icon == nullptr) return;
  const std::u16string_view state = entering ? kIconEntered : kIconLeft;
  // A repeated enter or leave must not swap again, as a second swap would put the wrong picture
  // back. The user data holds the last state for this.
  if (icon->GetUserData().EqualsNoCase(state)) return;
  // Kept as a copy, because the next line overwrites the normal image.
  const CWideString normal = icon->GetNormalImage();
  icon->SetNormalImage(icon->GetPushedImage());
  icon->SetPushedImage(normal);
  icon->SetUserData(CWideString(state));
}

// --- DPI --------------------------------------------------------------------------

void MousePageControls::LoadDpiValueTexts() {
  // The first level's edit carries the list in its user data, and its slider sets the length; the
  // texts then serve every level. A slider from 0 to 49 has 50 positions. With no slider nothing
  // is filled up.
  const kit::CControlUI* edit = Find(Name(u"result_DPI1_edit"));
  const auto* slider = dynamic_cast<const kit::CProgressUI*>(Find(Name(u"result_DPI1_slider")));
  const int positions = slider != nullptr ? slider->GetMaxValue() - slider->GetMinValue() + 1 : 0;
  dpiValueTexts_ = ParseDpiValueTexts(edit != nullptr ? edit->GetUserData() : CWideString(), positions);
}

// The position is the index into the list, so 0 shows the first text. Returns false, with the edit
// unchanged, when the position has no text or the level has no edit.
bool MousePageControls::ShowDpiValueText(int32_t level, int32_t position) {
  if (position < 0 || position >= static_cast<int32_t>(dpiValueTexts_.size())) return false;
  kit::CControlUI* edit = Find(Name(u"result_DPI%d_edit", level));
  if (edit == nullptr) return false;
  edit->SetText(dpiValueTexts_[static_cast<size_t>(position)]);
  return true;
}

void MousePageControls::ShowDpiColour(int32_t level, uint32_t word) {
  if (kit::CControlUI* button = Find(Name(u"result_DPI%d_color", level))) button->SetBkColor(word);
}

// Returns true only when a colour was picked and stored. The table in the buffers and the button
// change; nothing is sent to the device here. Levels count from 1.
bool MousePageControls::PickDpiColour(int32_t level) {
  return VisitBuffers(data_.family, [&](auto& buffers) {
    // Decided at compile time for each family's buffer type: one without a dpiTable takes the
    // other branch, so its code need not compile against that member.
    if constexpr (requires { buffers.dpiTable; }) {
      // Null for a level outside the table or an empty slot. The return type is spelled out
      // because a plain nullptr and the entry's pointer would otherwise be deduced as different
      // types.
      const auto entryOf = [&buffers, level]() -> decltype(buffers.dpiTable[0].get()) {
        if (level < 1 || static_cast<size_t>(level) > buffers.dpiTable.size()) return nullptr;
        return buffers.dpiTable[static_cast<size_t>(level - 1)].get();
      };
      const auto* shown = entryOf();
      if (shown == nullptr) return false;
      // The picker edits a copy of the colour: the table may be read anew
      // while it is up, so the level is looked up again afterwards.
      uint32_t word = PackColourWord(static_cast<uint8_t>(shown->red), static_cast<uint8_t>(shown->green),
                                     static_cast<uint8_t>(shown->blue));
      if (!(new ColorPicker(owner_))->PickColor(word)) return false;
      auto* entry = entryOf();
      // The entry and its colour button are both checked before anything is stored, so the table
      // and the page change together or not at all.
      if (entry == nullptr || Find(Name(u"result_DPI%d_color", level)) == nullptr) return false;
      const ColourChannels picked = UnpackColourWord(word);
      entry->red = picked.red;
      entry->green = picked.green;
      entry->blue = picked.blue;
      ShowDpiColour(level, word);
      return true;
    } else {
      return false;
    }
  });
}

// --- Export, import -------------------------------------------------------------

void MousePageControls::AskExportPath(CWideString& filePath) {
  // The caller's path is overwritten either way; it comes back empty when no file was chosen, and
  // then no request is sent.
  filePath = AskFile(true);
  if (!filePath.IsEmpty()) SendWrite(data_.exportOperation, filePath);
}

void MousePageControls::AskImportPath(CWideString& filePath) {
  filePath = AskFile(false);
  if (!filePath.IsEmpty()) SendWrite(data_.importOperation, filePath);
}

CWideString MousePageControls::AskFile(bool save) const {
  // The page's own file hook takes precedence; the plain dialogs serve only when none was given.
  if (!hooks_.askFile) return save ? SaveFileDialog() : OpenFileDialog();
  platform::FileDialogRequest request;
  request.save = save;
  if (save) request.defaultExtension = u"bin";
  return hooks_.askFile(request);
}

void MousePageControls::SendWrite(int32_t operation, const CWideString& path) {
  if (hooks_.sendWrite) {
    hooks_.sendWrite(operation, path);
  } else {
    // Without a hook the request carries the family itself, so the receiver can tell whose
    // operation it is.
    SendWriteRequest(&manager_, WriteRequest{.family = data_.family, .op = operation, .path = path});
  }
}

// --- Pointer panel ----------------------------------------------------------------

void MousePageControls::ShowPointerSettings() {
  // The boxes are set without notification. Otherwise filling the panel would run the toggle
  // handlers and write the settings back to the system.
  if (auto* box = dynamic_cast<kit::CCheckBoxUI*>(Find(Name(kAccelerationBox)))) {
    box->SetChecked(PointerSettings.accelerationOn == 1, false);
  }
  if (auto* slider = dynamic_cast<kit::CSliderUI*>(Find(Name(kSpeedSlider)))) {
    slider->SetValue(PointerSettings.pointerSpeedLevel);
  }
  if (auto* slider = dynamic_cast<kit::CSliderUI*>(Find(Name(kDoubleClickSlider)))) {
    slider->SetValue(PointerSettings.doubleClickLevel);
  }
  auto* lines = dynamic_cast<kit::CSliderUI*>(Find(Name(kWheelLinesSlider)));
  auto* pageBox = dynamic_cast<kit::CCheckBoxUI*>(Find(Name(kPageScrollBox)));
  // While the wheel scrolls by page, the lines slider is disabled and keeps its old value; its
  // number is loaded only when scrolling by lines.
  if (PointerSettings.wheelScrollsPage == 1) {
    if (lines != nullptr) lines->SetEnabled(false);
    if (pageBox != nullptr) pageBox->SetChecked(true, false);
  } else {
    if (lines != nullptr) {
      lines->SetEnabled(true);
      lines->SetValue(PointerSettings.wheelScrollLines);
    }
    if (pageBox != nullptr) pageBox->SetChecked(false, false);
  }
}

void MousePageControls::ToggleAcceleration(const kit::TNotifyUI& msg) {
  // The record is filled from both the box and the speed slider before the single write, so the
  // two settings match what the panel shows.
  PointerSettings.accelerationOn = SenderChecked(msg);
  PointerSettings.pointerSpeedLevel = ValueOf(Find(Name(kSpeedSlider)));
  WritePointerSettings();
}

void MousePageControls::TogglePageScroll(const kit::TNotifyUI& msg) {
  PointerSettings.wheelScrollsPage = SenderChecked(msg);
  kit::CControlUI* lines = Find(Name(kWheelLinesSlider));
  // The slider is usable only while page scrolling is off. Its value is read even when disabled,
  // so the line count stays in the record for when the box is cleared.
  if (lines != nullptr) lines->SetEnabled(PointerSettings.wheelScrollsPage == 0);
  PointerSettings.wheelScrollLines = ValueOf(lines);
  WritePointerSettings();
}

void MousePageControls::ResetPointerPanel() {
  // The reset comes first because the panel is drawn from PointerSettings.
  ResetPointerSettings();
  ShowPointerSettings();
}

void MousePageControls::PlayLedPicture(bool entering) {
  if (auto* gif = dynamic_cast<kit::CGifAnimUI*>(Find(Name(u"mouse_led_gif")))) {
    entering ? gif->PlayGif() : gif->StopGif();
  }
}

// --- Routes -------------------------------------------------------------------------

void MousePageControls::AddRoute(std::u16string_view type, CWideString name, NotifyHandler handler) {
  routes_.push_back({type, std::move(name), std::move(handler)});
}

void MousePageControls::AddRoutes() {
  using namespace kit::notify;
  // Starting from an empty table keeps a repeated call from adding each route twice.
  routes_.clear();
  // The pointer panel: each change is written to the system at once.
  AddRoute(kSelectChanged, Name(kAccelerationBox), [this](kit::TNotifyUI& msg) { ToggleAcceleration(msg); });
  AddRoute(kSelectChanged, Name(kPageScrollBox), [this](kit::TNotifyUI& msg) { TogglePageScroll(msg); });
  for (const PointerSlider& slider : kPointerSliders) {
    // Captures a copy of the member pointer, so one handler serves all three sliders, each writing
    // its own field.
    AddRoute(kValueChanged, Name(slider.name), [field = slider.field](kit::TNotifyUI& msg) {
      PointerSettings.*field = ValueOf(msg.sender);
      WritePointerSettings();
    });
  }
  AddRoute(kClick, Name(kDefaultButton), [this](kit::TNotifyUI&) { ResetPointerPanel(); });

  for (const LabelTab& entry : data_.tabLabels) {
    if (entry.tab < 0) continue;
    AddRoute(kClick, Name(kTabLabelNames[static_cast<size_t>(entry.label)]),
             [this, entry](kit::TNotifyUI&) { SelectTab(entry); });
  }

  // A DPI slider being dragged: its edit follows, nothing is stored.
  for (int32_t level = 1; level <= static_cast<int32_t>(kDpiLevelCount); ++level) {
    AddRoute(kValueChanging, Name(u"result_DPI%d_slider", level),
             [this, level](kit::TNotifyUI& msg) { ShowDpiValueText(level, ValueOf(msg.sender)); });
  }

  for (const bool entering : {true, false}) {
    const std::u16string_view type = entering ? kMouseEnter : kMouseLeave;
    AddRoute(type, Name(u"mouse_led_gif_button"), [this, entering](kit::TNotifyUI&) { PlayLedPicture(entering); });
    // A hover over caption n swaps icon n. Each button gets one route for entering and one for
    // leaving; a count of 0 adds none.
    for (int32_t n = 1; n <= data_.hoverButtons; ++n) {
      AddRoute(type, KeyCaptionName(n), [this, entering, n](kit::TNotifyUI&) { SwapKeyIcon(entering, n); });
    }
  }
}

// Type and name are both compared without regard to case, and only the first match runs. False
// means no route took the notification, so the caller can try its own handling. A handler must not
// rebuild the routes, since it is itself stored in that table while it runs.
bool MousePageControls::Handle(kit::TNotifyUI& msg) {
  if (msg.sender == nullptr) return false;
  const CWideString& name = msg.sender->GetName();
  for (const Route& route : routes_) {
    if (msg.type.EqualsNoCase(route.type) && name.EqualsNoCase(route.name.Str())) {
      route.handler(msg);
      return true;
    }
  }
  return false;
}

}  // namespace pages
