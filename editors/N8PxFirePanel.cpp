#include "editors/N8PxFirePanel.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "device/ColourWord.h"
#include "device/DLLFunctionManager.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "pages/ColorPicker.h"
#include "pages/DevicePage.h"
#include "pages/N8PxPage.h"
#include "platform/DebugOutput.h"

namespace editors {

namespace {

using kit::CWideString;

// The stage controls' names before the stage digit and family suffix, in
// the order of FireField; the single-stage skin names the count edit
// "result_fire_count" (the page has its own "result_fire_count<n>" edits).
constexpr std::array<std::u16string_view, 6> kMultiStageEdits = {
    u"result_fire_gun_count", u"result_fire_X_Value", u"result_fire_X_Adjustment_Value",
    u"result_fire_Y_Value",   u"result_fire_Y_Adjustment_Value", u"result_fire_shoot_time_Value",
};
constexpr std::array<std::u16string_view, 6> kSingleStageEdits = {
    u"result_fire_count",   u"result_fire_X_Value", u"result_fire_X_Adjustment_Value",
    u"result_fire_Y_Value", u"result_fire_Y_Adjustment_Value", u"result_fire_shoot_time_Value",
};
constexpr std::u16string_view kColourControl = u"result_fire_color";
constexpr std::u16string_view kKeepLeftCheck = u"keep_left_check";

constexpr std::array<FireField, 6> kFields = {FireField::Count, FireField::X,       FireField::XAdjust,
                                              FireField::Y,     FireField::YAdjust, FireField::Time};

size_t FieldIndex(FireField field) {
  for (size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i] == field) return i;
  }
  return 0;
}

// "<stem><digit>_<code>" for a multi-stage skin, "<stem>_<code>" otherwise.
CWideString StageName(const N8PxFireTraits& traits, std::u16string_view stem, int stage) {
  if (traits.multiStage) return pages::FamilyControlName(traits.family, u"%s%d", stem, stage + 1);
  return pages::FamilyControlName(traits.family, u"%s", stem);
}

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

[[noreturn]] void NoFirePanelFor(DeviceFamily family) {
  std::fprintf(stderr, "FireTraitsOf: family %d has no N8Px rapid-fire panel\n", static_cast<int>(family));
  std::abort();
}

// "XML\FireKeyEdit_<code>.xml", below the skin folder.
CWideString LayoutOf(DeviceFamily family) { return u"XML\\FireKeyEdit_" + CWideString(Family(family).code) + u".xml"; }

}  // namespace

const N8PxFireTraits& FireTraitsOf(DeviceFamily family) {
  for (const N8PxFireTraits& traits : kN8PxFireTraits) {
    if (traits.family == family) return traits;
  }
  NoFirePanelFor(family);
}

std::vector<size_t> FireSlotRecords(const N8PxFireTraits& traits, int slot, bool ledStripVariant) {
  if (slot < 0 || slot >= kFireSlotCount) return {};
  const bool singleStage = !traits.multiStage || (traits.hasLedStripVariant && ledStripVariant);
  if (singleStage || slot < 5) return {static_cast<size_t>(slot)};
  if (slot == 5) return {5, 6};
  return {7, 8, 9};
}

FireStageLook FireStageLookOf(const N8PxFireTraits& traits, int slot, int stage, bool ledStripVariant,
                              bool sevenFireSlots) {
  const bool used = static_cast<size_t>(stage) < FireSlotRecords(traits, slot, ledStripVariant).size();
  const bool hiddenBySevenSlots = traits.honoursSevenFireSlots && sevenFireSlots && slot >= 5;
  if (traits.stagesByEnabling) return {.shown = !hiddenBySevenSlots, .enabled = used};
  return {.shown = used && !hiddenBySevenSlots, .enabled = true};
}

// ---------------------------------------------------------------------------

N8PxFirePanel::N8PxFirePanel(const N8PxFireTraits& traits, const pages::PanelContext& context)
    : SkinPanel(context, LayoutOf(traits.family).Str(), traits.tracesNotifications), traits_(traits), view_(device::N8PxViewOf(traits.family)) {}

N8PxFirePanel::~N8PxFirePanel() = default;

CWideString N8PxFirePanel::GetClassName() const { return u"FireKeyEdit_" + CWideString(Family(traits_.family).code); }

std::optional<std::vector<device::N8PxFireRecordView>> N8PxFirePanel::SlotRecords(
    const std::vector<size_t>& indexes) const {
  std::vector<device::N8PxFireRecordView> records;
  for (size_t index : indexes) {
    std::optional<device::N8PxFireRecordView> record = view_.FireRecord(index);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

void N8PxFirePanel::BindControls() {
  auto find = [this](const CWideString& name) {
    return FindControl([&](kit::CControlUI* c) { return c != this && c->GetName().CompareNoCase(name) == 0; });
  };
  for (int slot = 0; slot < kFireSlotCount; ++slot) {
    const std::u16string_view gun = kFireGunButtons[static_cast<size_t>(slot)];
    GunButton& button = guns_[static_cast<size_t>(slot)];
    button.button = dynamic_cast<kit::CButtonUI*>(find(pages::FamilyControlName(traits_.family, u"%s", gun)));
    if (button.button != nullptr) {
      button.normalImage = button.button->GetNormalImage();
      button.selectedImage = button.button->GetPushedImage();
    }
  }
  keepLeft_ = dynamic_cast<kit::CCheckBoxUI*>(find(pages::FamilyControlName(traits_.family, u"%s", kKeepLeftCheck)));
  const auto& stems = traits_.multiStage ? kMultiStageEdits : kSingleStageEdits;
  for (int stage = 0; stage < StageCount(); ++stage) {
    StageControls& controls = stages_[static_cast<size_t>(stage)];
    for (size_t f = 0; f < stems.size(); ++f) {
      controls.edits[f] = dynamic_cast<kit::CEditUI*>(find(StageName(traits_, stems[f], stage)));
    }
    controls.colour = find(StageName(traits_, kColourControl, stage));
    // The stage's name is the label leading the row of its edits.
    if (kit::CEditUI* first = controls.edits[0]; first != nullptr) {
      if (auto* row = dynamic_cast<kit::CContainerUI*>(first->GetParent()); row != nullptr && row->GetCount() > 0) {
        kit::CControlUI* lead = row->GetItemAt(0);
        if (dynamic_cast<kit::CEditUI*>(lead) == nullptr && dynamic_cast<kit::CLabelUI*>(lead) != nullptr) {
          controls.label = lead;
        }
      }
    }
  }
}

void N8PxFirePanel::ShowChosenGun(int slot) {
  for (size_t i = 0; i < guns_.size(); ++i) {
    const GunButton& gun = guns_[i];
    if (gun.button == nullptr || gun.selectedImage.IsEmpty()) continue;
    gun.button->SetNormalImage(static_cast<int>(i) == slot ? gun.selectedImage : gun.normalImage);
  }
}

void N8PxFirePanel::EnsureSlotShown() {
  if (shownSlot_ == -1) LoadFireSettings(0);
}

void N8PxFirePanel::ShowStages(int slot) {
  if (!traits_.multiStage) return;
  const bool ledStrip = LedStripVariant();
  const bool sevenSlots = SevenFireSlots();
  for (int stage = 1; stage < kFireStageCount; ++stage) {
    const FireStageLook look = FireStageLookOf(traits_, slot, stage, ledStrip, sevenSlots);
    const StageControls& controls = stages_[static_cast<size_t>(stage)];
    for (kit::CEditUI* edit : controls.edits) {
      if (!edit) continue;
      edit->SetVisible(look.shown);
      edit->SetEnabled(look.enabled);
    }
    if (controls.colour) {
      controls.colour->SetVisible(look.shown);
      controls.colour->SetEnabled(look.enabled);
    }
    // A hidden stage leaves no name without fields behind.
    if (controls.label) controls.label->SetVisible(look.shown);
  }
}

void N8PxFirePanel::LoadFireSettings(int slot) {
  if (slot < 0 || slot >= kFireSlotCount) return;
  // Without a notification: showing another gun must not touch the
  // bindings or the stored state of the gun shown before.
  if (keepLeft_) keepLeft_->SetChecked(view_.fireKeepLeft != 0, false);
  // An edit the user is typing in reports the new text as a change of its
  // own; the half-shown slot must not be saved from it.
  loading_ = true;
  shownSlot_ = slot;
  ShowChosenGun(slot);
  ShowStages(slot);

  const std::vector<size_t> indexes = FireSlotRecords(traits_, slot, LedStripVariant());
  if (std::optional<std::vector<device::N8PxFireRecordView>> records = SlotRecords(indexes)) {
    for (size_t stage = 0; stage < records->size(); ++stage) {
      const device::N8PxFireRecordView& record = (*records)[stage];
      StageControls& controls = stages_[stage];
      auto show = [&](FireField field, std::optional<int> value) {
        // A value the buffer lacks shows nothing; a save leaves it alone.
        if (kit::CEditUI* edit = controls.edits[FieldIndex(field)]) edit->SetText(value ? Decimal(*value) : CWideString());
      };
      show(FireField::YAdjust, *record.yAdjust);
      show(FireField::XAdjust, *record.xAdjust);
      if (controls.colour) {
        controls.colour->SetBkColor(PackColourWord(static_cast<uint8_t>(*record.red), static_cast<uint8_t>(*record.green),
                                                   static_cast<uint8_t>(*record.blue)));
      }
      const FireValues values = ParseFireBuffer(indexes[stage], static_cast<int>(stage));
      show(FireField::Count, values.count);
      show(FireField::X, values.x);
      show(FireField::Y, values.y);
      show(FireField::Time, values.time);
    }
  }
  loading_ = false;
  if (traits_.relayoutAfterLoad && manager_ && manager_->GetRootControl()) manager_->GetRootControl()->RequestLayout();
}

FireValues N8PxFirePanel::ParseFireBuffer(size_t record, int stage) {
  if (stage < 0 || stage >= kFireStageCount) return {};
  FirePositions& positions = positions_[static_cast<size_t>(stage)];
  positions = {};
  const std::optional<device::N8PxFireRecordView> view = view_.FireRecord(record);
  if (!view) return {};
  const ParsedFireBuffer parsed = editors::ParseFireBuffer(view->buffer);
  positions = parsed.positions;
  return parsed.values;
}

long N8PxFirePanel::Number(int stage, FireField field) const {
  const kit::CEditUI* edit = stages_[static_cast<size_t>(stage)].edits[FieldIndex(field)];
  return edit ? edit->GetText().ToLong() : 0;
}

void N8PxFirePanel::SaveFireSettings() {
  if (keepLeft_) view_.fireKeepLeft = keepLeft_->IsChecked() ? 1 : 0;
  const std::vector<size_t> indexes = FireSlotRecords(traits_, shownSlot_, LedStripVariant());
  const std::optional<std::vector<device::N8PxFireRecordView>> records = SlotRecords(indexes);
  if (!records || records->empty()) return;
  std::vector<std::pair<int32_t, FireRecordValues_N8Px>> writes;
  for (size_t stage = 0; stage < records->size(); ++stage) {
    const device::N8PxFireRecordView& record = (*records)[stage];
    const int s = static_cast<int>(stage);
    *record.yAdjust = static_cast<int8_t>(Number(s, FireField::YAdjust) & 0xFF);
    *record.xAdjust = static_cast<int8_t>(Number(s, FireField::XAdjust) & 0xFF);
    if (const kit::CControlUI* colour = stages_[stage].colour) {
      const ColourChannels c = UnpackColourWord(colour->GetBkColor());
      *record.red = c.red;
      *record.green = c.green;
      *record.blue = c.blue;
    }
    EncodeFireBuffer(record.buffer, positions_[stage],
                     FireNumbers{.count = static_cast<int>(Number(s, FireField::Count)),
                                 .x = static_cast<int>(Number(s, FireField::X)),
                                 .y = static_cast<int>(Number(s, FireField::Y)),
                                 .time = static_cast<int>(Number(s, FireField::Time))});
    writes.emplace_back(static_cast<int32_t>(indexes[stage]), record.Values());
  }
  // The worker sends the values as they are now, whatever the user types meanwhile.
  pages::DeviceWork work;
  work.run = [this, family = traits_.family, writes = std::move(writes)] {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    std::vector<int32_t> refused;
    for (const auto& [slot, values] : writes) {
      if (!dll.WriteFireMacro(family, slot, values)) refused.push_back(slot);
    }
    if (refused.empty() || Host() == nullptr) return;
    // What the mouse holds in the refused records, shown in the slot shown then.
    Host()->ReportRefusedWrite(
        [family, refused] {
          for (const int32_t slot : refused) (void)DLLFunctionManager::GetInstance().ReadFireMacro(family, slot);
        },
        [this] { LoadFireSettings(shownSlot_); });
  };
  pages::SendDeviceWork(GetManager(), traits_.family, std::move(work));
}

void N8PxFirePanel::PickFireColor(int stage) {
  if (stage < 0 || stage >= StageCount()) return;
  const std::vector<size_t> indexes = FireSlotRecords(traits_, shownSlot_, LedStripVariant());
  if (static_cast<size_t>(stage) >= indexes.size()) return;
  const std::optional<device::N8PxFireRecordView> record = view_.FireRecord(indexes[static_cast<size_t>(stage)]);
  if (!record) return;
  uint32_t word = PackColourWord(static_cast<uint8_t>(*record->red), static_cast<uint8_t>(*record->green),
                                 static_cast<uint8_t>(*record->blue));
  if (!(new pages::ColorPicker(Owner()))->PickColor(word)) return;
  if (kit::CControlUI* colour = stages_[static_cast<size_t>(stage)].colour) {
    colour->SetBkColor(word);
    SaveFireSettings();
  }
}

void N8PxFirePanel::ApplyKeepLeft() {
  ButtonTable* table = view_.Table(1);
  if (!keepLeft_ || !traits_.appliesKeepLeft || table == nullptr) return;
  const bool keep = keepLeft_->IsChecked();
  std::vector<ButtonBinding> rewritten;
  for (const ButtonBindingPtr& binding : *table) {
    if (!binding || binding->type != kFireMacroBindingType || (binding->b1 & 0x0F) != shownSlot_) continue;
    binding->b1 = static_cast<uint8_t>(shownSlot_ | (keep ? kKeepLeftBit : 0));
    rewritten.push_back(*binding);
  }
  if (rewritten.empty()) return;
  pages::DeviceWork work;
  work.run = [family = traits_.family, rewritten = std::move(rewritten), host = Host()] {
    std::optional<int32_t> refused;
    for (const ButtonBinding& binding : rewritten) {
      if (!DLLFunctionManager::GetInstance().WriteButtonBinding(family, 1, binding.buttonIndex, binding) && !refused) {
        refused = binding.buttonIndex;
      }
    }
    // The page's binding write stands for them: its read-back reads the whole table.
    if (refused && host != nullptr) {
      host->ReportRefusedWrite(pages::WriteRequest{.family = family,
                                                   .op = static_cast<int32_t>(pages::N8PxOp::ButtonBinding),
                                                   .arg = pages::N8PxPage::ButtonArg(1, *refused)});
    }
  };
  pages::SendDeviceWork(GetManager(), traits_.family, std::move(work));
}

void N8PxFirePanel::OnValueEdited(int stage, FireField field) {
  const long number = Number(stage, field);
  long partner = 0;
  switch (field) {
    case FireField::X: partner = Number(stage, FireField::XAdjust); break;
    case FireField::XAdjust: partner = Number(stage, FireField::X); break;
    case FireField::Y: partner = Number(stage, FireField::YAdjust); break;
    case FireField::YAdjust: partner = Number(stage, FireField::Y); break;
    default: break;
  }
  if (const std::optional<int> limited = FireLimit(field, number, partner)) {
    // Setting the text of the edit being typed in raises "textchanged"
    // again, and that pass saves the value now within its limit.
    kit::CEditUI* edit = stages_[static_cast<size_t>(stage)].edits[FieldIndex(field)];
    edit->SetText(Decimal(*limited));
    // Outside an edit in use the change is silent: save here instead.
    if (!edit->IsEditing()) SaveFireSettings();
    return;
  }
  SaveFireSettings();
}

void N8PxFirePanel::OnKeepLeftChanged() {
  view_.fireKeepLeft = keepLeft_->IsChecked() ? 1 : 0;
  if (traits_.appliesKeepLeft) ApplyKeepLeft();
}

void N8PxFirePanel::OnNotify(kit::TNotifyUI& msg) {
  kit::CControlUI* sender = msg.sender;
  if (!sender) return;
  if (traits_.tracesNotifications) {
    platform::OutputDebugString(sender->GetName() + u"----" + GetClassName() + u"----" + msg.type + u";\n");
  }
  if (msg.type == kit::notify::kClick) {
    for (int slot = 0; slot < kFireSlotCount; ++slot) {
      if (sender == guns_[static_cast<size_t>(slot)].button) return LoadFireSettings(slot);
    }
    for (int stage = 0; stage < StageCount(); ++stage) {
      if (sender == stages_[static_cast<size_t>(stage)].colour) return PickFireColor(stage);
    }
  } else if (msg.type == kit::notify::kTextChanged && !loading_) {
    for (int stage = 0; stage < StageCount(); ++stage) {
      const StageControls& controls = stages_[static_cast<size_t>(stage)];
      for (size_t f = 0; f < kFields.size(); ++f) {
        if (sender == controls.edits[f]) return OnValueEdited(stage, kFields[f]);
      }
    }
  } else if (msg.type == kit::notify::kSelectChanged && keepLeft_ && sender == keepLeft_) {
    OnKeepLeftChanged();
  }
}

// ---------------------------------------------------------------------------

FireKeyEdit_N8PA::FireKeyEdit_N8PA(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8PA), context) {}

FireKeyEdit_N8PC::FireKeyEdit_N8PC(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8PC), context) {}

FireKeyEdit_N8RB::FireKeyEdit_N8RB(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8RB), context) {}

pages::SkinPanel* CreateN8PxFirePanel(DeviceFamily family, const pages::PanelContext& context) {
  switch (family) {
    case DeviceFamily::N8PA: return new FireKeyEdit_N8PA(context);
    case DeviceFamily::N8PC: return new FireKeyEdit_N8PC(context);
    case DeviceFamily::N8RB: return new FireKeyEdit_N8RB(context);
    default: return nullptr;
  }
}

}  // namespace editors
