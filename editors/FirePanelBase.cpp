/*
 * Moves fire settings between a family's records and the controls of one panel. Loading a slot
 * turns it into record indexes, parses each record's buffer, fills the matching stage row and
 * remembers where each value sat; saving reads the rows and encodes the numbers at those
 * remembered places, so a save depends on the load before it. User changes enter through OnNotify,
 * pass the codec's limit and end in SaveFireSettings, which gives the stored indexes to
 * SendRecords. While loading_ is set, text and check changes are ignored, so filling the rows does
 * not save them.
 */
#include "editors/FirePanelBase.h"

#include <algorithm>
#include <utility>

#include "device/ColourWord.h"
#include "kit/PaintManager.h"
#include "pages/ColorPicker.h"
#include "pages/DevicePage.h"

namespace editors {

namespace {

using kit::CWideString;

constexpr std::u16string_view kColourStem = u"result_fire_color";

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

// "XML\FireKeyEdit_<code>.xml", below the skin folder.
CWideString LayoutOf(DeviceFamily family) { return u"XML\\FireKeyEdit_" + CWideString(Family(family).code) + u".xml"; }

// Each channel keeps only its low eight bits: a stored 256 would pack as 0.
uint32_t ColourWordOf(const int32_t& red, const int32_t& green, const int32_t& blue) {
  return PackColourWord(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

}  // namespace

// The position in the list is the stage number that callers use for stages_ and places_. The
// longest list, slot 6 with {7, 8, 9}, just fills the kFireStageCount entries of both.
std::vector<size_t> FireSlotRecords(const FireSlotShape& shape, int slot) {
  if (slot < 0 || slot >= kFireSlotCount) return {};
  if (!shape.multiStage || slot < 5) return {static_cast<size_t>(slot)};
  if (slot == 5) return {5, 6};
  return {7, 8, 9};
}

// Slot 5 with multiStage has two records, so stage 1 is used and stage 2 is not: stage 2 is
// hidden, or shown but disabled with stagesByEnabling. lastSlotsSingleRow hides the row in either
// mode.
FireStageLook FireStageLookOf(const FireSlotShape& shape, int slot, int stage) {
  const bool used = static_cast<size_t>(stage) < FireSlotRecords(shape, slot).size();
  const bool hidden = shape.lastSlotsSingleRow && slot >= 5;
  if (shape.stagesByEnabling) return {.shown = !hidden, .enabled = used};
  return {.shown = used && !hidden, .enabled = true};
}

// ---------------------------------------------------------------------------

FirePanelBase::FirePanelBase(DeviceFamily family, const FireCodec& codec, int stageRows,
                             const pages::PanelContext& context, bool tracesNotifications)
    : SkinPanel(context, LayoutOf(family).Str(), tracesNotifications),
      family_(family),
      codec_(codec),
      stageRows_(std::clamp(stageRows, 1, kFireStageCount)) {}

FirePanelBase::~FirePanelBase() = default;

CWideString FirePanelBase::GetClassName() const { return u"FireKeyEdit_" + CWideString(Family(family_).code); }

CWideString FirePanelBase::StageName(std::u16string_view stem, int stage) const {
  return pages::FamilyControlName(family_, u"%s%d", stem, stage + 1);
}

kit::CControlUI* FirePanelBase::FindOwn(const CWideString& name) {
  // The panel itself is passed over, so a control name equal to the panel's own cannot return the
  // panel.
  return FindControl([&](kit::CControlUI* c) { return c != this && c->GetName().CompareNoCase(name) == 0; });
}

// Controls the skin lacks stay null, and the code that uses them later tests for that.
void FirePanelBase::BindControls() {
  for (size_t slot = 0; slot < guns_.size(); ++slot) {
    GunButton& gun = guns_[slot];
    gun.button = dynamic_cast<kit::CButtonUI*>(FindOwn(pages::FamilyControlName(family_, u"%s", kFireGunButtons[slot])));
    if (gun.button != nullptr) {
      // Both looks are kept from the start because ShowChosenGun overwrites the button's normal
      // image and needs the first one to restore it.
      gun.normalImage = gun.button->GetNormalImage();
      gun.selectedImage = gun.button->GetPushedImage();
    }
  }
  for (int stage = 0; stage < StageCount(); ++stage) {
    StageControls& controls = stages_[static_cast<size_t>(stage)];
    for (size_t f = 0; f < FieldCount(); ++f) {
      controls.edits[f] = dynamic_cast<kit::CEditUI*>(FindOwn(StageName(EditStem(f), stage)));
    }
    controls.colour = FindOwn(StageName(kColourStem, stage));
    if (!CheckStem().empty()) controls.check = dynamic_cast<kit::CCheckBoxUI*>(FindOwn(StageName(CheckStem(), stage)));
    // The stage's name is the label leading the row of its edits.
    if (kit::CEditUI* first = controls.edits[0]; first != nullptr) {
      if (auto* row = dynamic_cast<kit::CContainerUI*>(first->GetParent()); row != nullptr && row->GetCount() > 0) {
        kit::CControlUI* lead = row->GetItemAt(0);
        // An edit or check box is ruled out by name of its class, so one that also passes as a
        // label is not taken for the stage's name.
        if (dynamic_cast<kit::CEditUI*>(lead) == nullptr && dynamic_cast<kit::CCheckBoxUI*>(lead) == nullptr &&
            dynamic_cast<kit::CLabelUI*>(lead) != nullptr) {
          controls.label = lead;
        }
      }
    }
  }
}

// An empty list gives true, so a caller for whom "no records" matters has to test for it
// separately.
bool FirePanelBase::HasRecords(const std::vector<size_t>& indexes) const {
  for (size_t index : indexes) {
    if (!RecordAt(index)) return false;
  }
  return true;
}

void FirePanelBase::ShowChosenGun(int slot) {
  for (size_t i = 0; i < guns_.size(); ++i) {
    const GunButton& gun = guns_[i];
    // A gun without a selected look keeps its normal image, rather than being given an empty one
    // when chosen.
    if (gun.button == nullptr || gun.selectedImage.IsEmpty()) continue;
    gun.button->SetNormalImage(static_cast<int>(i) == slot ? gun.selectedImage : gun.normalImage);
  }
}

void FirePanelBase::EnsureSlotShown() {
  // LoadFireSettings sets shownSlot_, so further calls do nothing until ForgetShownSlot puts it
  // back to -1.
  if (shownSlot_ == -1) LoadFireSettings(0);
}

void FirePanelBase::ShowStages(int slot) {
  const FireSlotShape shape = SlotShape();
  // Stage 0 is left out because every slot has at least one record. A panel with a single stage
  // row never enters the loop.
  for (int stage = 1; stage < StageCount(); ++stage) {
    const FireStageLook look = FireStageLookOf(shape, slot, stage);
    const StageControls& controls = stages_[static_cast<size_t>(stage)];
    auto apply = [&look](kit::CControlUI* control) {
      if (!control) return;
      control->SetVisible(look.shown);
      control->SetEnabled(look.enabled);
    };
    for (kit::CEditUI* edit : controls.edits) apply(edit);
    apply(controls.colour);
    apply(controls.check);
    // A hidden stage leaves no name without fields behind.
    if (controls.label) controls.label->SetVisible(look.shown);
  }
}

void FirePanelBase::LoadFireSettings(int slot) {
  // This also stops the -1 of a forgotten slot, which the reload in SendRecordWrites may pass in.
  if (slot < 0 || slot >= kFireSlotCount) return;
  BeforeLoad();
  // An edit the user is typing in reports the new text as a change of its
  // own; the half-shown slot must not be saved from it.
  loading_ = true;
  // Set before the records are checked: a slot lacking a record still becomes the shown one, and a
  // save then stores nothing.
  shownSlot_ = slot;
  ShowChosenGun(slot);
  ShowStages(slot);

  const std::vector<size_t> indexes = FireSlotRecords(SlotShape(), slot);
  if (HasRecords(indexes)) {
    for (size_t stage = 0; stage < indexes.size(); ++stage) {
      const size_t index = indexes[stage];
      StageControls& controls = stages_[stage];
      // Parsing comes first, as ShowRecordFields then adds to the same values those kept outside
      // the buffer, which the codec leaves unknown.
      FireFieldValues values = ParseFireBuffer(index, static_cast<int>(stage));
      bool checked = false;
      ShowRecordFields(index, values, checked);
      for (size_t f = 0; f < FieldCount(); ++f) {
        // A value the buffer lacks shows nothing; a save leaves it alone.
        if (kit::CEditUI* edit = controls.edits[f]) edit->SetText(values[f] ? Decimal(*values[f]) : CWideString());
      }
      // HasRecords has confirmed every index above, which is what permits the dereference.
      const RecordFields record = *RecordAt(index);
      if (controls.colour) controls.colour->SetBkColor(ColourWordOf(*record.red, *record.green, *record.blue));
      // Without a notification: showing a slot stores and sends nothing.
      if (controls.check) controls.check->SetChecked(checked, false);
    }
  }
  loading_ = false;
  if (RelayoutAfterLoad() && manager_ && manager_->GetRootControl()) manager_->GetRootControl()->RequestLayout();
}

FireFieldValues FirePanelBase::ParseFireBuffer(size_t record, int stage) {
  if (stage < 0 || stage >= kFireStageCount) return {};
  FireFieldPlaces& places = places_[static_cast<size_t>(stage)];
  // Cleared before the record is looked up, so a missing record leaves no places from an earlier
  // one for Encode to write at.
  places = {};
  const std::optional<RecordFields> fields = RecordAt(record);
  if (!fields) return {};
  FireCodec::Parsed parsed = codec_.Parse(fields->buffer);
  places = parsed.places;
  return parsed.values;
}

// A field whose edit the skin lacks counts as 0, both when saved and as the partner in a limit.
long FirePanelBase::Number(int stage, size_t field) const {
  const kit::CEditUI* edit = stages_[static_cast<size_t>(stage)].edits[field];
  return edit ? edit->GetText().ToLong() : 0;
}

void FirePanelBase::SaveFireSettings() {
  BeforeSave();
  const std::vector<size_t> indexes = FireSlotRecords(SlotShape(), shownSlot_);
  // With no slot shown the list is empty, which HasRecords would accept, hence the first test.
  // Checking all records before storing any keeps a slot from being stored in part.
  if (indexes.empty() || !HasRecords(indexes)) return SendRecords({});
  for (size_t stage = 0; stage < indexes.size(); ++stage) {
    const size_t index = indexes[stage];
    const StageControls& controls = stages_[stage];
    FireFieldNumbers numbers{};
    for (size_t f = 0; f < FieldCount(); ++f) numbers[f] = Number(static_cast<int>(stage), f);
    StoreRecordFields(index, numbers, controls.check != nullptr && controls.check->IsChecked());
    // Fetched after StoreRecordFields, so the span and pointers reflect whatever that call
    // changed.
    const RecordFields record = *RecordAt(index);
    // The control's background is where the chosen colour is held until it is stored here;
    // PickFireColor relies on this.
    if (controls.colour) {
      const ColourChannels c = UnpackColourWord(controls.colour->GetBkColor());
      *record.red = c.red;
      *record.green = c.green;
      *record.blue = c.blue;
    }
    // The places come from the stage's last ParseFireBuffer. If a buffer's layout changes after
    // that, it must be parsed again before this call.
    codec_.Encode(record.buffer, places_[stage], numbers);
  }
  SendRecords(indexes);
}

void FirePanelBase::PickFireColor(int stage) {
  if (stage < 0 || stage >= StageCount()) return;
  const std::vector<size_t> indexes = FireSlotRecords(SlotShape(), shownSlot_);
  // A row can exist for a stage the slot does not use: slot 3 has one record, so stage 1 ends
  // here.
  if (static_cast<size_t>(stage) >= indexes.size()) return;
  const std::optional<RecordFields> record = RecordAt(indexes[static_cast<size_t>(stage)]);
  if (!record) return;
  // The word goes in as the record's present colour and comes back as the picked one. The record
  // itself changes only in SaveFireSettings.
  uint32_t word = ColourWordOf(*record->red, *record->green, *record->blue);
  if (!(new pages::ColorPicker(Owner()))->PickColor(word)) return;
  if (kit::CControlUI* colour = stages_[static_cast<size_t>(stage)].colour) {
    colour->SetBkColor(word);
    SaveFireSettings();
  }
}

void FirePanelBase::SendRecordWrites(std::vector<RecordWrite> writes, std::function<bool()> commit,
                                     std::function<void(int32_t record)> readBack) {
  // A refused write does not stop those after it. If records 7, 8 and 9 are sent and 8 is refused,
  // only 8 is read back, provided the commit succeeds or there is none.
  pages::DeviceWork work;
  work.run = [this, writes = std::move(writes), commit = std::move(commit), readBack = std::move(readBack)] {
    std::vector<int32_t> refused;
    for (const RecordWrite& write : writes) {
      if (!write.send()) refused.push_back(write.record);
    }
    // The commit runs even when some writes were refused. If it fails, 7, 8 and 9 are all read
    // back.
    if (commit && !commit()) {
      // Whatever was sent may not have been taken.
      refused.clear();
      for (const RecordWrite& write : writes) refused.push_back(write.record);
    } else if (refused.empty()) {
      return;
    }
    if (Host() == nullptr) return;
    // What the mouse holds in the refused records, shown in the slot shown then.
    Host()->ReportRefusedWrite(
        [readBack, refused] {
          for (const int32_t record : refused) readBack(record);
        },
        [this] { LoadFireSettings(shownSlot_); });
  };
  pages::SendDeviceWork(GetManager(), family_, std::move(work));
}

// Only the field being edited is corrected; its partner's number merely enters the limit. The
// codec's Limit must accept the number it returns, because the pass raised by the new text checks
// it again.
void FirePanelBase::OnValueEdited(int stage, size_t field) {
  const std::optional<size_t> partner = codec_.Partner(field);
  const long number = Number(stage, field);
  if (const std::optional<int> limited = codec_.Limit(field, number, partner ? Number(stage, *partner) : 0)) {
    // Setting the text of the edit being typed in raises "textchanged"
    // again, and that pass saves the value now within its limit.
    kit::CEditUI* edit = stages_[static_cast<size_t>(stage)].edits[field];
    edit->SetText(Decimal(*limited));
    // Outside an edit in use the change is silent: save here instead.
    if (!edit->IsEditing()) SaveFireSettings();
    return;
  }
  SaveFireSettings();
}

void FirePanelBase::OnNotify(kit::TNotifyUI& msg) {
  kit::CControlUI* sender = msg.sender;
  // Unbound controls are null, so a null sender would match the first of them below.
  if (!sender) return;
  if (msg.type == kit::notify::kClick) {
    for (size_t slot = 0; slot < guns_.size(); ++slot) {
      if (sender == guns_[slot].button) return LoadFireSettings(static_cast<int>(slot));
    }
    for (int stage = 0; stage < StageCount(); ++stage) {
      if (sender == stages_[static_cast<size_t>(stage)].colour) return PickFireColor(stage);
    }
  } else if (msg.type == kit::notify::kTextChanged && !loading_) {
    for (int stage = 0; stage < StageCount(); ++stage) {
      const StageControls& controls = stages_[static_cast<size_t>(stage)];
      for (size_t f = 0; f < FieldCount(); ++f) {
        if (sender == controls.edits[f]) return OnValueEdited(stage, f);
      }
    }
  } else if (msg.type == kit::notify::kSelectChanged && !loading_) {
    for (int stage = 0; stage < StageCount(); ++stage) {
      // The base OnStageCheckChanged does nothing, so a panel that wants the change stored at once
      // has to save from its override.
      if (sender == stages_[static_cast<size_t>(stage)].check) return OnStageCheckChanged(stage);
    }
  }
}

}  // namespace editors
