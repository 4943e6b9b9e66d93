/*
 * Shows and edits the LED strip entries of the N8PA together with its mode slots, voice control
 * and power switch. Each slot has a combo whose row number is an index into the entry table, and
 * `currentEntry` is the index the active slot points to. Showing the device state or choosing a
 * mode or row sets it; the layout, the entry editors and the write requests then go by it. Edits
 * change the shared tables first and queue the device write afterwards. Options and check boxes
 * are set with notification off, so that showing an entry does not come back as an edit.
 */
#include "editors/UartLedEdit_N8PA.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/Families.h"
#include "device/SettingsBuffers.h"
#include "editors/UartLedEntry.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "pages/ColorPicker.h"
#include "pages/DevicePage.h"
#include "pages/N8PxOps.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

namespace editors {

namespace led = uartled;

namespace {

// The option groups in the order of the layout specs' pieces. The skin
// spells the loop count group "corlor".
constexpr const char16_t* kOptionGroups[led::kOptionGroupCount] = {
    u"uart_LED_direction_N8PA", u"uart_LED_speed_N8PA",     u"uart_LED_loop_count_corlor_N8PA",
    u"uart_LED_RGB_N8PA",       u"uart_LED_Step_RGB_N8PA",  u"uart_LED_transition_bg_color_N8PA",
    u"uart_LED_voice_type_N8PA",
};
// Position of the voice type group in kOptionGroups, to be kept in step with that list. The group
// is singled out because its visibility also follows the voice switch.
constexpr size_t kVoiceTypeGroup = 6;

// Direction options by the direction they stand for (0..6).
constexpr const char16_t* kDirections[7] = {
    u"left2right", u"right2left", u"up2down", u"down2up", u"loop", u"left_change_right", u"down_change_up",
};
// The eight colours of the transition and background options, 0..7.
constexpr const char16_t* kColours[led::kColourCount] = {u"red",  u"green",  u"blue",  u"yellow",
                                                          u"cyan", u"purple", u"white", u"orange"};

// The panel is the N8PA's alone.
constexpr DeviceFamily kFamily = DeviceFamily::N8PA;

// The DPI colour goes to these entries: step levels and whole RGB.
constexpr int32_t kDpiStepEntry = 16;
// Like the step entry, a zero-based index into the entry table, as EntryAt expects it.
constexpr int32_t kDpiRgbEntry = 21;
constexpr uint32_t kZoneWriteGapMs = 100;

// The index of `control` in `controls`, or none.
template <typename T, size_t N>
std::optional<int> IndexOf(const std::array<T*, N>& controls, const kit::CControlUI* control) {
  // A control the skin lacks is a null element here, so a null `control` could match one; the null
  // test below rules that out.
  const auto found = std::find(controls.begin(), controls.end(), control);
  if (found == controls.end() || control == nullptr) return std::nullopt;
  return static_cast<int>(found - controls.begin());
}

// A loop count edit's number; none for an empty or malformed text.
std::optional<int> Number(const base::CWideString& text) {
  // Four characters at most keep the value at or below 9999, so the sum below cannot overflow.
  // "0042" gives 42, while "-1" gives none because of its sign.
  if (text.IsEmpty() || text.GetLength() > 4) return std::nullopt;
  int value = 0;
  for (char16_t ch : text.Str()) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
    value = value * 10 + (ch - u'0');
  }
  return value;
}

// The false keeps the option from notifying, which OnNotify would otherwise take for a choice by
// the user and write to the mouse.
void SelectQuietly(kit::COptionUI* option) {
  if (option != nullptr) option->SetSelected(true, false);
}

}  // namespace

UartLedEdit_N8PA::UartLedEdit_N8PA(const pages::PanelContext& context)
    : SkinPanel(context, u"XML\\UartLedEdit_N8PA.xml", true) {}

UartLedEdit_N8PA::~UartLedEdit_N8PA() = default;

kit::CControlUI* UartLedEdit_N8PA::FindOwnControl(const base::CWideString& name) {
  return FindControl([&name](kit::CControlUI* control) { return control->GetName() == name; });
}

void UartLedEdit_N8PA::BindControls() {
  // Emptied first, so that binding again does not append a second set of groups. A group the skin
  // lacks still takes its place as a null, which keeps the indices in line with the pieces of a
  // layout spec.
  optionGroups_.clear();
  for (const char16_t* name : kOptionGroups) optionGroups_.push_back(FindOwn<kit::CContainerUI>(name));
  transitionRow_ = FindOwnControl(u"uart_LED_transition_color_N8PA");
  backgroundRow_ = FindOwnControl(u"uart_LED_bg_color_N8PA");
  modeName_ = FindOwn<kit::CLabelUI>(u"current_uart_led_mode_N8PA");
  for (size_t d = 0; d < directions_.size(); ++d) {
    // The array index is the direction value itself: OnNotify hands the index of the clicked
    // option straight to SetDirection. The colour options below work the same way.
    directions_[d] = FindOwn<kit::COptionUI>(u"result_uart_LED_direction_" + base::CWideString(kDirections[d]) + u"_N8PA");
  }
  speed_ = FindOwn<kit::CSliderUI>(u"result_uart_mode_speed_N8PA");
  directionLoops_ = FindOwn<kit::CEditUI>(u"result_uart_LED_loop_count_direction_N8PA");
  colourLoops_ = FindOwn<kit::CEditUI>(u"result_uart_LED_loop_count_color_N8PA");
  for (size_t c = 0; c < transitionColours_.size(); ++c) {
    transitionColours_[c] =
        FindOwn<kit::COptionUI>(u"result_uart_LED_transition_" + base::CWideString(kColours[c]) + u"_N8PA");
    backgroundColours_[c] = FindOwn<kit::COptionUI>(u"result_uart_LED_bg_" + base::CWideString(kColours[c]) + u"_N8PA");
  }
  backgroundEnable_ = FindOwn<kit::CCheckBoxUI>(u"result_uart_LED_transition_bg_color_enable_N8PA");
  rgbButton_ = FindOwnControl(u"result_uart_RGB_N8PA");
  stepButton_ = FindOwnControl(u"result_uart_Step_RGB_N8PA");
  for (size_t k = 0; k < switches_.size(); ++k) {
    // The skin numbers the slots from 1 and the arrays from 0, so slot 0 is the control ending in
    // "_1". A combo and its mode option share one index.
    switches_[k] = FindOwn<kit::CComboUI>(base::CWideString::Format(u"result_led_switch_N8PA_%d", int(k + 1)));
    modes_[k] = FindOwn<kit::COptionUI>(base::CWideString::Format(u"result_uart_led_mode_N8PA_%d", int(k + 1)));
  }
  voiceLevelText_ = FindOwn<kit::CLabelUI>(u"uart_LED_voice_level_display_N8PA");
  voiceLevel_ = FindOwn<kit::CSliderUI>(u"uart_LED_voice_level_setting_N8PA");
  voiceEnable_ = FindOwn<kit::CCheckBoxUI>(u"uart_LED_voice_enable_setting_N8PA");
  testEnable_ = FindOwn<kit::CCheckBoxUI>(u"uart_LED_test_enable_setting_N8PA");
  voiceRhythm_ = FindOwn<kit::COptionUI>(u"result_uart_LED_voice_rhythm_N8PA");
  voiceClassic_ = FindOwn<kit::COptionUI>(u"result_uart_LED_voice_classic_N8PA");
  power_ = FindOwn<kit::CCheckBoxUI>(u"uart_LED_power_on_off_N8PA");
  // Comes last, as it copies rows between the combos looked up above.
  FillSwitchItems();
}

void UartLedEdit_N8PA::FillSwitchItems() {
  layoutSpecs_.clear();
  // The first combo is the master list. Its rows are copied into the others in the same order, so
  // a row number means the same entry in each slot.
  kit::CComboUI* first = switches_[0];
  if (first == nullptr) return;
  for (int i = 0; i < first->GetCount(); ++i) {
    const kit::CControlUI* item = first->GetItemAt(i);
    // The combo hides its rows while it is closed; the skin's own visibility counts.
    const bool visible = item->IsOwnVisible();
    for (size_t k = 1; k < switches_.size(); ++k) {
      if (switches_[k] == nullptr) continue;
      auto* copy = new kit::CListLabelElementUI;
      copy->SetResourceText(true);
      copy->SetText(item->GetText());
      copy->SetVisible(visible);
      // A height of 0 or less is not passed on; the copy then keeps its own default.
      if (item->GetFixedHeight() > 0) copy->SetFixedHeight(item->GetFixedHeight());
      switches_[k]->Add(copy);
    }
    // Keyed by row number, which is also the entry's table index, so `currentEntry` finds both the
    // layout and the entry.
    layoutSpecs_[i] = item->GetUserData();
  }
}

int UartLedEdit_N8PA::SelectedItem(const kit::CComboUI* combo) {
  // A missing combo reads as -1, so the callers need only one test for "nothing chosen".
  return combo != nullptr ? combo->GetCurrentSelection() : -1;
}

UartLedEntry* UartLedEdit_N8PA::EntryAt(int32_t index) {
  // Besides an index outside the table, a slot within it may hold no entry, so the result has to
  // be tested in either case.
  if (index < 0 || static_cast<size_t>(index) >= UartLedTable_N8PA.size()) return nullptr;
  return UartLedTable_N8PA[static_cast<size_t>(index)].get();
}

void UartLedEdit_N8PA::SendWrite(int32_t code) {
  // The request names an operation and an entry index but carries no entry data, so the callers
  // store their change before they call this.
  pages::SendWriteRequest(GetManager(), pages::WriteRequest{.family = kFamily, .op = code, .arg = currentEntry});
}

// --- Showing -------------------------------------------------------------------

void UartLedEdit_N8PA::ShowDeviceState() {
  const auto& state = DeviceState_N8PA;
  // Guards both the mode options and the combos, which are indexed by the same slot number.
  const bool modeInRange = state.ledMode >= 0 && static_cast<size_t>(state.ledMode) < modes_.size();
  if (modeInRange) SelectQuietly(modes_[static_cast<size_t>(state.ledMode)]);
  for (size_t k = 0; k < switches_.size(); ++k) {
    kit::CComboUI* combo = switches_[k];
    // A slot naming no item of its combo (or a combo without items) is left as it is.
    if (combo != nullptr && state.ledSwitches[k] < combo->GetCount()) combo->SelectItemAt(state.ledSwitches[k]);
  }
  kit::CComboUI* active = modeInRange ? switches_[static_cast<size_t>(state.ledMode)] : nullptr;
  const int selected = SelectedItem(active);
  // Without a selection, or with a mode outside the slots, the panel falls back to entry 0, and
  // the mode name keeps its text.
  currentEntry = std::max(selected, 0);
  if (selected >= 0 && modeName_ != nullptr) modeName_->SetText(active->GetItemAt(selected)->GetText());

  // Byte 0 of the voice control is the level, byte 1 the voice switch and byte 2 the test switch.
  // OnNotify stores them by the same positions.
  const uint8_t level = state.voiceControl[0];
  if (voiceLevelText_ != nullptr) voiceLevelText_->SetText(base::CWideString::Format(u"%d", int{level}));
  if (voiceLevel_ != nullptr) voiceLevel_->SetValue(level);
  if (voiceEnable_ != nullptr) voiceEnable_->SetChecked(state.voiceControl[1] != 0, false);
  if (testEnable_ != nullptr) testEnable_->SetChecked(state.voiceControl[2] != 0, false);
  // Must follow the assignment of `currentEntry`, which picks the layout and the values to show.
  ShowCurrentMode();
}

void UartLedEdit_N8PA::ShowCurrentMode() {
  // An entry without a layout spec leaves the display as it is, its values included, because those
  // are refreshed at the end of ShowEntryLayout.
  const auto spec = layoutSpecs_.find(currentEntry);
  if (spec != layoutSpecs_.end()) ShowEntryLayout(spec->second);
}

void UartLedEdit_N8PA::ShowEntryLayout(const base::CWideString& spec) {
  const std::vector<base::CWideString> pieces = led::SplitLayoutSpec(spec);
  // A spec with too few or too many pieces hides the children of all groups, since its pieces
  // could not be matched to them. The test also keeps pieces[i] in range, as there is one group
  // per expected piece.
  const bool complete = pieces.size() == led::kOptionGroupCount;
  for (size_t i = 0; i < optionGroups_.size(); ++i) {
    if (!complete) {
      ShowAllChildren(optionGroups_[i], false);
    } else if (pieces[i].Contains(u"all-")) {
      // "all-true" shows all children of the group; "all-false", lacking "-true", hides them.
      ShowAllChildren(optionGroups_[i], pieces[i].Contains(u"-true"));
    } else {
      ApplyGroupSpec(optionGroups_[i], pieces[i]);
    }
  }
  // A row whose visibility changed asks for its own layout: showing the same
  // layout again lays out and redraws nothing.
  ShowEntry();
}

void UartLedEdit_N8PA::ShowAllChildren(kit::CContainerUI* group, bool visible) {
  if (group == nullptr) return;
  // Only the children change here. The group's own visibility is separate, and ShowEntry sets it
  // for the voice type group.
  for (int i = 0; i < group->GetCount(); ++i) group->GetItemAt(i)->SetVisible(visible);
}

void UartLedEdit_N8PA::ApplyGroupSpec(kit::CContainerUI* group, const base::CWideString& piece) {
  if (group == nullptr) return;
  const led::GroupSpec spec = led::ParseGroupSpec(piece);
  for (int i = 0; i < group->GetCount(); ++i) {
    kit::CControlUI* child = group->GetItemAt(i);
    // The child's present visibility goes into the decision, so the result can depend on the
    // layout shown before and not on the spec alone.
    child->SetVisible(led::ChildVisible(spec, child->GetUserData(), child->IsOwnVisible()));
  }
}

void UartLedEdit_N8PA::ShowColourRows(const UartLedEntry& entry) {
  const bool on = led::BackgroundEnabled(entry);
  if (transitionRow_ != nullptr) transitionRow_->SetEnabled(on);
  if (backgroundRow_ != nullptr) backgroundRow_->SetEnabled(on);
  // With the background off, the rows are disabled and keep whatever options they last had.
  if (!on) return;
  // Both colours index the option arrays directly and therefore have to lie within 0..7.
  SelectQuietly(transitionColours_[static_cast<size_t>(led::TransitionColour(entry))]);
  SelectQuietly(backgroundColours_[static_cast<size_t>(led::BackgroundColour(entry))]);
}

void UartLedEdit_N8PA::ShowEntry() {
  const UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  const int direction = led::Direction(*entry);
  // A direction without an option leaves the selection alone. The cast turns a negative one into a
  // huge number, so this single test covers both ends.
  if (static_cast<size_t>(direction) < directions_.size()) SelectQuietly(directions_[static_cast<size_t>(direction)]);
  if (speed_ != nullptr) speed_->SetValue(led::Speed(*entry));
  if (directionLoops_ != nullptr) directionLoops_->SetText(base::CWideString::Format(u"%d", led::DirectionLoops(*entry)));
  if (colourLoops_ != nullptr) colourLoops_->SetText(base::CWideString::Format(u"%d", led::ColourLoops(*entry)));
  if (backgroundEnable_ != nullptr) backgroundEnable_->SetChecked(led::BackgroundEnabled(*entry), false);
  ShowColourRows(*entry);
  if (rgbButton_ != nullptr) rgbButton_->SetBkColor(PackColourWord(led::RgbColour(*entry)));
  if (stepButton_ != nullptr) stepButton_->SetBkColor(PackColourWord(led::StepColour(*entry)));
  // The voice switch belongs to the device and not to the entry. It decides over the whole group,
  // whatever the layout spec said about the children.
  const bool voiceOn = DeviceState_N8PA.voiceControl[1] != 0;
  if (kit::CContainerUI* voiceGroup = optionGroups_.size() > kVoiceTypeGroup ? optionGroups_[kVoiceTypeGroup] : nullptr) {
    voiceGroup->SetVisible(voiceOn);
  }
  // Type 0 is classic and any other value shows as rhythm, matching the 0 and 1 that SetVoiceType
  // stores.
  if (voiceOn) SelectQuietly(led::VoiceType(*entry) == 0 ? voiceClassic_ : voiceRhythm_);
  if (power_ != nullptr) power_->SetChecked(DeviceState_N8PA.ledPower != 0, false);
}

// --- Entry editors ---------------------------------------------------------------

void UartLedEdit_N8PA::SetDirection(int direction) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  led::SetDirection(*entry, direction);
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

void UartLedEdit_N8PA::SetSpeed(int speed) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  led::SetSpeed(*entry, speed);
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

// Serves both loop counts: `stored` reads the entry's count, and `store` sets it or returns false
// for a number it does not take.
void UartLedEdit_N8PA::SetLoopCount(kit::CEditUI* edit, int (*stored)(const UartLedEntry&),
                                    bool (*store)(UartLedEntry&, int)) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr || edit == nullptr) return;
  const std::optional<int> count = Number(edit->GetText());
  // An empty optional never equals a number, so a malformed text goes on to be replaced below. An
  // unchanged count ends here, which spares a write when the focus merely passed through the edit.
  if (count == stored(*entry)) return;
  // An empty or impossible count shows the entry's own count again.
  if (!count || !store(*entry, *count)) {
    edit->SetText(base::CWideString::Format(u"%d", stored(*entry)));
    return;
  }
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

void UartLedEdit_N8PA::SetLoopCountDirection() {
  SetLoopCount(directionLoops_, led::DirectionLoops, led::SetDirectionLoops);
}

void UartLedEdit_N8PA::SetLoopCountColour() { SetLoopCount(colourLoops_, led::ColourLoops, led::SetColourLoops); }

void UartLedEdit_N8PA::SetBackgroundEnable(bool on) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  led::SetBackgroundEnabled(*entry, on);
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
  // Run after the store, since it reads the switch back from the entry; rows that were just
  // enabled then show the entry's own colours.
  ShowColourRows(*entry);
}

void UartLedEdit_N8PA::SetRowColour(int colour, bool transition) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  const kit::CControlUI* otherRow = transition ? backgroundRow_ : transitionRow_;
  const int other = transition ? led::BackgroundColour(*entry) : led::TransitionColour(*entry);
  // The clash counts only while the other row is visible. With a red transition and a green
  // background showing, picking green as the transition selects red again and neither stores nor
  // sends anything.
  if (otherRow != nullptr && otherRow->IsVisible() && colour == other) {
    // The two colours must differ: the option of the row's own colour is chosen again.
    const int own = transition ? led::TransitionColour(*entry) : led::BackgroundColour(*entry);
    SelectQuietly((transition ? transitionColours_ : backgroundColours_)[static_cast<size_t>(own)]);
    return;
  }
  if (transition) {
    led::SetTransitionColour(*entry, colour);
  } else {
    led::SetBackgroundColour(*entry, colour);
  }
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

void UartLedEdit_N8PA::SetTransitionColour(int colour) { SetRowColour(colour, true); }

void UartLedEdit_N8PA::SetBackgroundColour(int colour) { SetRowColour(colour, false); }

void UartLedEdit_N8PA::SetVoiceType() {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  // Without a classic option in the skin the type becomes 1.
  led::SetVoiceType(*entry, voiceClassic_ != nullptr && voiceClassic_->IsSelected() ? 0 : 1);
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

void UartLedEdit_N8PA::PickEntryColour(ColourForm form) {
  UartLedEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  // Remembered so that the colour is stored in the entry the picker was opened for, even if
  // `currentEntry` changes meanwhile.
  const int32_t shown = currentEntry;
  uint32_t word = PackColourWord(form == ColourForm::Rgb ? led::RgbColour(*entry) : led::StepColour(*entry));
  // `word` goes in as the entry's colour and comes out as the chosen one. When the picker returns
  // false, entry and button stay as they were.
  if (!(new pages::ColorPicker(Owner()))->PickColor(word)) return;
  // The picker ran modally: look the entry up again.
  entry = EntryAt(shown);
  if (entry == nullptr) return;
  kit::CControlUI* button = form == ColourForm::Rgb ? rgbButton_ : stepButton_;
  if (button != nullptr) button->SetBkColor(word);
  const ColourChannels chosen = UnpackColourWord(word);
  if (form == ColourForm::Rgb) {
    led::SetRgbColour(*entry, chosen);
  } else {
    led::SetStepColour(*entry, chosen);
  }
  SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry));
}

// --- Mode slots and device-wide settings -------------------------------------------

void UartLedEdit_N8PA::OnModeSelected(int slot) {
  kit::CComboUI* combo = switches_[static_cast<size_t>(slot)];
  const int selected = SelectedItem(combo);
  // A slot with nothing chosen still becomes the active mode and is sent; the panel then edits
  // entry 0 under the old mode name.
  currentEntry = std::max(selected, 0);
  DeviceState_N8PA.ledMode = slot;
  if (selected >= 0 && modeName_ != nullptr) modeName_->SetText(combo->GetItemAt(selected)->GetText());
  SendWrite(static_cast<int32_t>(pages::N8PxOp::LedBreath));
  ShowCurrentMode();
}

void UartLedEdit_N8PA::OnSwitchSelected(int slot) {
  kit::CComboUI* combo = switches_[static_cast<size_t>(slot)];
  const int selected = SelectedItem(combo);
  // The slot keeps its entry in one byte, so rows above 255 cannot be stored. A missing combo or
  // an empty selection ends here too.
  if (selected < 0 || selected > 0xFF) return;
  // Only the active slot decides what the panel shows. A change in another slot is just stored and
  // sent.
  if (slot == DeviceState_N8PA.ledMode) {
    currentEntry = selected;
    if (modeName_ != nullptr) modeName_->SetText(combo->GetItemAt(selected)->GetText());
    ShowCurrentMode();
  }
  DeviceState_N8PA.ledSwitches[static_cast<size_t>(slot)] = static_cast<uint8_t>(selected);
  // No operation of the page writes the switches: the panel queues its own
  // job with the switches of now. The page's LED write stands for them when
  // the mouse refuses: its read-back reads the switches too.
  pages::DeviceWork work;
  // The switches are copied into the job, so a later choice on the UI thread does not alter what
  // this job sends.
  work.run = [switches = DeviceState_N8PA.ledSwitches, host = Host()] {
    // Here a non-zero result means refusal, the reverse of WriteUartLedZone, which returns false
    // for it.
    if (DLLFunctionManager::GetInstance().Call_Devcie_Set_Led_Mode_Data_N8PA(switches.data()) != 0 && host != nullptr) {
      host->ReportRefusedWrite(
          pages::WriteRequest{.family = kFamily, .op = static_cast<int32_t>(pages::N8PxOp::LedBreath)});
    }
  };
  pages::SendDeviceWork(GetManager(), kFamily, std::move(work));
}

void UartLedEdit_N8PA::OnDpiColourChanged() {
  if (UartLedTable_N8PA.empty()) return;
  const int32_t level = DeviceState_N8PA.currentDpi;
  // DPI levels count from 1 and the table from 0, so level 3 reads element 2. Level 0, a level
  // past the table and an empty element leave the strip as it is.
  if (level < 1 || static_cast<size_t>(level) > DpiTable_N8PA.size() || !DpiTable_N8PA[static_cast<size_t>(level - 1)]) {
    return;
  }
  const DpiLevel_N8Px& dpi = *DpiTable_N8PA[static_cast<size_t>(level - 1)];
  const ColourChannels colour{static_cast<uint8_t>(dpi.red), static_cast<uint8_t>(dpi.green),
                              static_cast<uint8_t>(dpi.blue)};
  if (UartLedEntry* steps = EntryAt(kDpiStepEntry)) {
    // Red shares its byte: the low three bits take the level and the upper five stay, so 0xA9 with
    // level 3 becomes 0xAB. Green and blue fill a byte each.
    steps->data0 = static_cast<uint8_t>((steps->data0 & ~0x07) | led::ColourLevel(colour.red));
    steps->data1 = led::ColourLevel(colour.green);
    steps->data2 = led::ColourLevel(colour.blue);
  }
  if (UartLedEntry* rgb = EntryAt(kDpiRgbEntry)) led::SetRgbColour(*rgb, colour);
  // Holds copies of the entries as they are after the change, so the job does not read the live
  // table. An entry the table lacks is left out.
  std::vector<std::pair<int32_t, UartLedEntry>> zones;
  for (const int32_t zone : {kDpiStepEntry, kDpiRgbEntry}) {
    if (const UartLedEntry* entry = EntryAt(zone)) zones.emplace_back(zone, *entry);
  }
  if (zones.empty()) return;
  // One job, so the mouse gets its pause before each zone; operation 12
  // would send them back to back.
  pages::DeviceWork work;
  work.run = [zones = std::move(zones), host = Host()] {
    // Keeps the first refused zone only. A refusal does not end the loop, so the other zone is
    // still written.
    std::optional<int32_t> refused;
    for (const auto& [zone, entry] : zones) {
      // The pause also comes before the first zone, so two zones take at least 200 ms; it is spent
      // in the queued job and not in this handler.
      platform::SleepMs(kZoneWriteGapMs);
      if (!DLLFunctionManager::GetInstance().WriteUartLedZone(zone, entry) && !refused) refused = zone;
    }
    // One warning; the read-back reads every zone.
    if (refused && host != nullptr) {
      host->ReportRefusedWrite(pages::WriteRequest{
          .family = kFamily, .op = static_cast<int32_t>(pages::N8PxOp::N8PA_LedStripEntry), .arg = *refused});
    }
  };
  pages::SendDeviceWork(GetManager(), kFamily, std::move(work));
}

// --- Notifications ---------------------------------------------------------------

void UartLedEdit_N8PA::OnNotify(kit::TNotifyUI& msg) {
  if (msg.sender != nullptr) platform::OutputDebugString(msg.sender->GetName() + u"-" + msg.type + u";");
  // Tested ahead of the sender check, so the notice is acted on even when it names no control.
  if (msg.type.EqualsNoCase(pages::N8PxTraitsOf(kFamily).dpiColourNotice)) {
    OnDpiColourChanged();
    return;
  }
  kit::CControlUI* sender = msg.sender;
  if (sender == nullptr) return;
  const base::CWideString& type = msg.type;
  auto* option = dynamic_cast<kit::COptionUI*>(sender);
  // Of the two options a change of selection notifies, the one selected now carries the choice.
  const bool chosen = option != nullptr && option->IsSelected();

  if (type == kit::notify::kSelectChanged) {
    // The optional tells "not found" apart from index 0, so the first direction is handled like
    // the others.
    if (const auto d = IndexOf(directions_, sender)) {
      if (chosen) SetDirection(*d);
    } else if (const auto c = IndexOf(transitionColours_, sender)) {
      if (chosen) SetTransitionColour(*c);
    } else if (const auto c = IndexOf(backgroundColours_, sender)) {
      if (chosen) SetBackgroundColour(*c);
    } else if (const auto k = IndexOf(modes_, sender)) {
      if (chosen) OnModeSelected(*k);
    } else if (sender == backgroundEnable_) {
      // A check box matters in both states, so its branch reads IsChecked and does not ask for
      // `chosen` as the options do.
      SetBackgroundEnable(backgroundEnable_->IsChecked());
    } else if (sender == voiceRhythm_ || sender == voiceClassic_) {
      if (chosen) SetVoiceType();
    } else if (sender == voiceEnable_) {
      DeviceState_N8PA.voiceControl[1] = voiceEnable_->IsChecked() ? 1 : 0;
      // Set directly, because no ShowEntry follows this change to bring the group in line with the
      // switch.
      if (optionGroups_.size() > kVoiceTypeGroup && optionGroups_[kVoiceTypeGroup] != nullptr) {
        optionGroups_[kVoiceTypeGroup]->SetVisible(voiceEnable_->IsChecked());
      }
      SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_VoiceControl));
    } else if (sender == testEnable_) {
      DeviceState_N8PA.voiceControl[2] = testEnable_->IsChecked() ? 1 : 0;
      SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_VoiceControl));
    } else if (sender == power_) {
      DeviceState_N8PA.ledPower = power_->IsChecked() ? 1 : 0;
      SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_LedPower));
    }
  } else if (type == kit::notify::kItemSelect) {
    if (const auto k = IndexOf(switches_, sender)) OnSwitchSelected(*k);
  } else if (type == kit::notify::kValueChanged) {
    if (sender == speed_) {
      SetSpeed(speed_->GetValue());
    } else if (sender == voiceLevel_) {
      DeviceState_N8PA.voiceControl[0] = static_cast<uint8_t>(voiceLevel_->GetValue());
      SendWrite(static_cast<int32_t>(pages::N8PxOp::N8PA_VoiceControl));
    }
  } else if (type == kit::notify::kValueChanging) {
    // While the slider moves only the number beside it follows. The level is stored and sent on
    // kValueChanged, which keeps the intermediate values from the mouse.
    if (sender == voiceLevel_ && voiceLevelText_ != nullptr) {
      voiceLevelText_->SetText(base::CWideString::Format(u"%d", voiceLevel_->GetValue()));
    }
  } else if (type == kit::notify::kTextChanged) {
    if (sender == directionLoops_) {
      // The text is replaced only when the clamp hands one back. The entry is not touched while
      // the user types.
      if (auto text = led::ClampLoopCountText(directionLoops_->GetText(), led::kMaxDirectionLoops)) {
        directionLoops_->SetText(*text);
      }
    } else if (sender == colourLoops_) {
      if (auto text = led::ClampLoopCountText(colourLoops_->GetText(), led::kMaxColourLoops)) {
        colourLoops_->SetText(*text);
      }
    }
  } else if (type == kit::notify::kKillFocus) {
    // Leaving the edit is what stores and sends the count, so half-typed numbers do not reach the
    // entry.
    if (sender == directionLoops_) {
      SetLoopCountDirection();
    } else if (sender == colourLoops_) {
      SetLoopCountColour();
    }
  } else if (type == kit::notify::kClick) {
    if (sender == rgbButton_) {
      PickEntryColour(ColourForm::Rgb);
    } else if (sender == stepButton_) {
      PickEntryColour(ColourForm::Step);
    }
  }
}

}  // namespace editors
