/*
 * Edits the rapid-fire records of three device families on top of FirePanelBase, with a traits row
 * selecting what differs between them. The overrides give the base the slot shape, the control
 * names and access to the record fields through an N8PxView. Shot count, moves and time pass
 * through the codec table as part of the buffer, while the two adjustments are read and written
 * directly in the record. Stored records leave as jobs carrying copies of their values. The
 * keep-left box has its own path: a change goes into the view and, where the traits ask for it,
 * into the fire-macro bindings of the second table.
 */
#include "editors/N8PxFirePanel.h"

#include <array>
#include <optional>
#include <span>
#include <utility>

#include "device/DLLFunctionManager.h"
#include "device/FamilyRow.h"
#include "pages/DevicePage.h"
#include "pages/N8PxOps.h"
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
constexpr std::u16string_view kKeepLeftCheck = u"keep_left_check";

// The panel's fields are FireField's values, in its order.
constexpr size_t Field(FireField field) { return static_cast<size_t>(field); }
// Time has to stay the last FireField: the enum values index the name arrays, so a new field
// without a matching name stops the build here.
static_assert(Field(FireField::Time) + 1 == kMultiStageEdits.size());

// FireBufferCodec as the shared panel sees it: the adjustments live in the
// record, not in its buffer.
using N8PxFireCodec = FieldTableCodec<ParsedFireBuffer, FirePositions, FireNumbers>;
// The two adjustments have no row because the buffer does not hold them; ShowRecordFields and
// StoreRecordFields carry them instead.
constexpr std::array<N8PxFireCodec::Field, 4> kBufferFields = {{
    {Field(FireField::Count), &FireValues::count, &FirePositions::count, &FireNumbers::count},
    {Field(FireField::X), &FireValues::x, &FirePositions::x, &FireNumbers::x},
    {Field(FireField::Y), &FireValues::y, &FirePositions::y, &FireNumbers::y},
    {Field(FireField::Time), &FireValues::time, &FirePositions::time, &FireNumbers::time},
}};
// Pairs each move with its adjustment, so that the limit function can be given the partner's
// number along with the one being checked.
constexpr std::array<N8PxFireCodec::Partners, 2> kAxisFields = {{
    {Field(FireField::X), Field(FireField::XAdjust)},
    {Field(FireField::Y), Field(FireField::YAdjust)},
}};
// The shared codec knows fields as plain indexes, so the limit lambda casts the index back to
// FireField. That is valid as long as the tables above are filled through Field().
const N8PxFireCodec kN8PxFireCodec(kMultiStageEdits.size(), kBufferFields, kAxisFields,
                                   {.parse = &ParseFireBuffer,
                                    .encode = &EncodeFireBuffer,
                                    .limit = [](size_t field, long number, long partner) {
                                      return FireLimit(static_cast<FireField>(field), number, partner);
                                    }});

}  // namespace

const N8PxFireTraits& FireTraitsOf(DeviceFamily family) { return device::RowOf(kN8PxFireTraits, family); }

// A variant flag counts only if the family's traits honour it. On the N8PA the LED-strip flag
// turns multiStage from true to false; the N8PC has hasLedStripVariant false, so the same flag
// leaves it multi-stage.
FireSlotShape FireSlotShapeOf(const N8PxFireTraits& traits, bool ledStripVariant, bool sevenFireSlots) {
  return {.multiStage = traits.multiStage && !(traits.hasLedStripVariant && ledStripVariant),
          .stagesByEnabling = traits.stagesByEnabling,
          .lastSlotsSingleRow = traits.honoursSevenFireSlots && sevenFireSlots};
}

// The seven-slots flag is passed as false, so the record list depends on the family and the
// LED-strip variant alone. That flag belongs to the look of the stage rows, which the next
// function answers.
std::vector<size_t> FireSlotRecords(const N8PxFireTraits& traits, int slot, bool ledStripVariant) {
  return FireSlotRecords(FireSlotShapeOf(traits, ledStripVariant, false), slot);
}

FireStageLook FireStageLookOf(const N8PxFireTraits& traits, int slot, int stage, bool ledStripVariant,
                              bool sevenFireSlots) {
  return FireStageLookOf(FireSlotShapeOf(traits, ledStripVariant, sevenFireSlots), slot, stage);
}

// ---------------------------------------------------------------------------

N8PxFirePanel::N8PxFirePanel(const N8PxFireTraits& traits, const pages::PanelContext& context)
    : FirePanelBase(traits.family, kN8PxFireCodec, traits.multiStage ? kFireStageCount : 1, context,
                    traits.tracesNotifications),
      traits_(traits),
      view_(device::N8PxViewOf(traits.family)) {}

N8PxFirePanel::~N8PxFirePanel() = default;

// The traits are tested first, so the view is asked for a flag only on a family that has it.
FireSlotShape N8PxFirePanel::SlotShape() const {
  return FireSlotShapeOf(traits_, traits_.hasLedStripVariant && view_.LedStripVariant(),
                         traits_.honoursSevenFireSlots && view_.SevenFireSlots());
}

// The field is used as an index without a check and must be below 6. Only the first name differs
// between the two sets.
std::u16string_view N8PxFirePanel::EditStem(size_t field) const {
  return (traits_.multiStage ? kMultiStageEdits : kSingleStageEdits)[field];
}

// "<stem><digit>_<code>" for a multi-stage skin, "<stem>_<code>" otherwise.
CWideString N8PxFirePanel::StageName(std::u16string_view stem, int stage) const {
  if (traits_.multiStage) return FirePanelBase::StageName(stem, stage);
  return pages::FamilyControlName(traits_.family, u"%s", stem);
}

// Hands the base the record's buffer and colour members. An index without a record gives nullopt,
// and the show and store functions below then do nothing for it.
std::optional<FirePanelBase::RecordFields> N8PxFirePanel::RecordAt(size_t index) const {
  const std::optional<device::N8PxFireRecordView> record = view_.FireRecord(index);
  if (!record) return std::nullopt;
  return RecordFields{.buffer = record->buffer, .red = record->red, .green = record->green, .blue = record->blue};
}

void N8PxFirePanel::ShowRecordFields(size_t index, FireFieldValues& values, bool&) const {
  const std::optional<device::N8PxFireRecordView> record = view_.FireRecord(index);
  if (!record) return;
  values[Field(FireField::XAdjust)] = *record->xAdjust;
  values[Field(FireField::YAdjust)] = *record->yAdjust;
}

// Masking to the low byte and casting to int8_t keeps the sign of a small negative adjustment: -3
// & 0xFF is 253, which is stored as -3. A number outside -128..127 would wrap, so the limits have
// to be applied before this point.
void N8PxFirePanel::StoreRecordFields(size_t index, const FireFieldNumbers& numbers, bool) {
  const std::optional<device::N8PxFireRecordView> record = view_.FireRecord(index);
  if (!record) return;
  *record->yAdjust = static_cast<int8_t>(numbers[Field(FireField::YAdjust)] & 0xFF);
  *record->xAdjust = static_cast<int8_t>(numbers[Field(FireField::XAdjust)] & 0xFF);
}

void N8PxFirePanel::BindControls() {
  FirePanelBase::BindControls();
  // The cast gives null when the skin has no such check box, so the code that uses keepLeft_ must
  // be reached through a null test.
  keepLeft_ = dynamic_cast<kit::CCheckBoxUI*>(FindOwn(pages::FamilyControlName(traits_.family, u"%s", kKeepLeftCheck)));
}

void N8PxFirePanel::BeforeLoad() {
  // Without a notification: showing another gun must not touch the
  // bindings or the stored state of the gun shown before.
  if (keepLeft_) keepLeft_->SetChecked(view_.fireKeepLeft != 0, false);
}

void N8PxFirePanel::BeforeSave() {
  // Without the box the stored value stays as it was.
  if (keepLeft_) view_.fireKeepLeft = keepLeft_->IsChecked() ? 1 : 0;
}

void N8PxFirePanel::SendRecords(const std::vector<size_t>& stored) {
  std::vector<RecordWrite> writes;
  for (const size_t index : stored) {
    if (const std::optional<device::N8PxFireRecordView> record = view_.FireRecord(index)) {
      const auto slot = static_cast<int32_t>(index);
      // The job runs later on the device worker, so it takes the family, the slot and the record's
      // values by copy. Edits made after this point do not change what it sends.
      writes.push_back({slot, [family = traits_.family, slot, values = record->Values()] {
                          return DLLFunctionManager::GetInstance().WriteFireMacro(family, slot, values);
                        }});
    }
  }
  if (writes.empty()) return;
  SendRecordWrites(std::move(writes), nullptr, [family = traits_.family](int32_t slot) {
    (void)DLLFunctionManager::GetInstance().ReadFireMacro(family, slot);
  });
}

// Does nothing without the box, without the trait or without a second table. Bindings are changed
// in memory at once, and their copies are sent in one job.
void N8PxFirePanel::ApplyKeepLeft() {
  ButtonTable* table = view_.Table(1);
  if (!keepLeft_ || !traits_.appliesKeepLeft || table == nullptr) return;
  const bool keep = keepLeft_->IsChecked();
  const int slot = ShownSlot();
  std::vector<ButtonBinding> rewritten;
  for (const ButtonBindingPtr& binding : *table) {
    // The low four bits of b1 hold the first record of the macro. They can be compared with the
    // slot because the one family with appliesKeepLeft is single-stage, where slot k is record k.
    if (!binding || binding->type != kFireMacroBindingType || (binding->b1 & 0x0F) != slot) continue;
    // For slot 3 this gives 0x13 with the box checked and 0x03 without it. The byte is rebuilt, so
    // no other high bit survives.
    binding->b1 = static_cast<uint8_t>(slot | (keep ? kKeepLeftBit : 0));
    // Copied by value, since the worker must not read the live table while the UI thread may
    // change it.
    rewritten.push_back(*binding);
  }
  if (rewritten.empty()) return;
  pages::DeviceWork work;
  work.run = [family = traits_.family, rewritten = std::move(rewritten), host = Host()] {
    std::optional<int32_t> refused;
    for (const ButtonBinding& binding : rewritten) {
      // The write stands before the refused test, so a refusal does not stop the remaining
      // bindings from being sent. Only the first refused button is remembered, which is enough for
      // one report.
      if (!DLLFunctionManager::GetInstance().WriteButtonBinding(family, 1, binding.buttonIndex, binding) && !refused) {
        refused = binding.buttonIndex;
      }
    }
    // The page's binding write stands for them: its read-back reads the whole table.
    if (refused && host != nullptr) {
      host->ReportRefusedWrite(pages::WriteRequest{.family = family,
                                                   .op = static_cast<int32_t>(pages::N8PxOp::ButtonBinding),
                                                   .arg = pages::ButtonArg(1, *refused)});
    }
  };
  pages::SendDeviceWork(GetManager(), traits_.family, std::move(work));
}

void N8PxFirePanel::OnKeepLeftChanged() {
  // Stored for every family, even where existing bindings are left alone: the key dialog reads
  // fireKeepLeft when it builds a new fire-macro binding. The box is not tested here because
  // OnNotify has done so.
  view_.fireKeepLeft = keepLeft_->IsChecked() ? 1 : 0;
  if (traits_.appliesKeepLeft) ApplyKeepLeft();
}

void N8PxFirePanel::OnNotify(kit::TNotifyUI& msg) {
  kit::CControlUI* sender = msg.sender;
  if (!sender) return;
  if (traits_.tracesNotifications) {
    platform::OutputDebugString(sender->GetName() + u"----" + GetClassName() + u"----" + msg.type + u";\n");
  }
  // A change of the box ends here and does not reach the base; its other notifications do.
  if (msg.type == kit::notify::kSelectChanged && keepLeft_ && sender == keepLeft_) return OnKeepLeftChanged();
  FirePanelBase::OnNotify(msg);
}

// ---------------------------------------------------------------------------

FireKeyEdit_N8PA::FireKeyEdit_N8PA(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8PA), context) {}

FireKeyEdit_N8PC::FireKeyEdit_N8PC(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8PC), context) {}

FireKeyEdit_N8RB::FireKeyEdit_N8RB(const pages::PanelContext& context)
    : N8PxFirePanel(FireTraitsOf(DeviceFamily::N8RB), context) {}

namespace {

struct FireFace {
  DeviceFamily family;
  pages::SkinPanel* (*make)(const pages::PanelContext& context);
};

// Gives each panel class a plain function with the same signature, because a constructor cannot be
// stored as a pointer in the table below.
template <class Face>
pages::SkinPanel* MakeFireFace(const pages::PanelContext& context) {
  return new Face(context);
}

constexpr std::array<FireFace, 3> kFireFaces = {{
    {DeviceFamily::N8PA, &MakeFireFace<FireKeyEdit_N8PA>},
    {DeviceFamily::N8PC, &MakeFireFace<FireKeyEdit_N8PC>},
    {DeviceFamily::N8RB, &MakeFireFace<FireKeyEdit_N8RB>},
}};

}  // namespace

// A family added to the traits table also needs a row in kFireFaces, or the lookup here finds no
// panel to make.
pages::SkinPanel* CreateN8PxFirePanel(DeviceFamily family, const pages::PanelContext& context) {
  return device::RowOf(kFireFaces, family).make(context);
}

}  // namespace editors
