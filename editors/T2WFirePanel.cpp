/*
 * Plugs the T2W byte format into the shared fire panel through a table that links each edit to its
 * parsed value, its byte position and its number to encode. The Y offset and the stop flag are not
 * in that table, so the two record-field overrides move them between the edits and the record.
 * Each override looks its record up again by index and passes over a missing one. Sending copies
 * the stored records into write jobs, with one commit for the whole set.
 */
#include "editors/T2WFirePanel.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "device/DLLFunctionManager.h"

namespace editors {

namespace {

// The value edits' names before the stage digit and family suffix, in the
// order of T2WFireField.
constexpr std::array<std::u16string_view, 4> kEdits = {
    u"result_fire_count",
    u"result_fire_Y-Axis",
    u"result_fire_Y-Axis_offset",
    u"result_fire_delay_times",
};

// The enumerator's value is also the index into kEdits and into the field arrays shared with the
// base, so their orders must change together.
constexpr size_t Field(T2WFireField field) { return static_cast<size_t>(field); }
// Ties the name list to Delay as the last field (3 + 1 = 4 names). Two swapped names would still
// compile.
static_assert(Field(T2WFireField::Delay) + 1 == kEdits.size());

// T2WFireCodec as the shared panel sees it: the offset lives in the
// record's `yAxis`, not in its buffer.
using T2WPanelCodec = FieldTableCodec<ParsedT2WFireBuffer, T2WFirePositions, T2WFireNumbers>;
constexpr std::array<T2WPanelCodec::Field, 3> kBufferFields = {{
    {Field(T2WFireField::Count), &T2WFireValues::count, &T2WFirePositions::count, &T2WFireNumbers::count},
    {Field(T2WFireField::Y), &T2WFireValues::y, &T2WFirePositions::y, &T2WFireNumbers::y},
    {Field(T2WFireField::Delay), &T2WFireValues::delay, &T2WFirePositions::delay, &T2WFireNumbers::delay},
}};
// Each of the pair is the other's partner in the limit: with an offset of 100, a typed Y of 50
// becomes 127 - 100 = 27.
constexpr std::array<T2WPanelCodec::Partners, 1> kAxisFields = {{{Field(T2WFireField::Y), Field(T2WFireField::YOffset)}}};
const T2WPanelCodec kT2WPanelCodec(kEdits.size(), kBufferFields, kAxisFields,
                                   {.parse = &ParseT2WFireBuffer,
                                    .encode = &EncodeT2WFireBuffer,
                                    .limit = [](size_t field, long number, long partner) {
                                      return T2WFireLimit(static_cast<T2WFireField>(field), number, partner);
                                    }});

}  // namespace

T2WFirePanel::T2WFirePanel(const pages::PanelContext& context)
    : FirePanelBase(DeviceFamily::T2W, kT2WPanelCodec, kFireStageCount, context),
      view_(device::T2WViewOf(DeviceFamily::T2W)) {}

T2WFirePanel::~T2WFirePanel() = default;

std::u16string_view T2WFirePanel::EditStem(size_t field) const { return kEdits[field]; }

FireRecord_T2W* T2WFirePanel::Record(size_t index) const {
  // A missing list, an index past its end and an empty entry all end as null, so one test is
  // enough for the callers.
  if (view_.fireRecords == nullptr || index >= view_.fireRecords->size()) return nullptr;
  return (*view_.fireRecords)[index].get();
}

std::optional<FirePanelBase::RecordFields> T2WFirePanel::RecordAt(size_t index) const {
  FireRecord_T2W* record = Record(index);
  if (record == nullptr) return std::nullopt;
  // The colour pointers lead into the live record and hold only as long as that record exists.
  return RecordFields{.buffer = record->fireBuffer, .red = &record->red, .green = &record->green, .blue = &record->blue};
}

void T2WFirePanel::ShowRecordFields(size_t index, FireFieldValues& values, bool& checked) const {
  const FireRecord_T2W* record = Record(index);
  if (record == nullptr) return;
  values[Field(T2WFireField::YOffset)] = T2WFireOffset(record->yAxis);
  checked = T2WFireStop(record->fireBuffer);
}

void T2WFirePanel::StoreRecordFields(size_t index, const FireFieldNumbers& numbers, bool checked) {
  FireRecord_T2W* record = Record(index);
  if (record == nullptr) return;
  // The upper three bytes survive: a yAxis of 0x1234 with an offset of -2 becomes 0x12FE.
  record->yAxis = WithT2WFireOffset(record->yAxis, numbers[Field(T2WFireField::YOffset)]);
  SetT2WFireStop(record->fireBuffer, checked);
}

void T2WFirePanel::SendRecords(const std::vector<size_t>& stored) {
  std::vector<RecordWrite> writes;
  for (const size_t index : stored) {
    const FireRecord_T2W* record = Record(index);
    if (record == nullptr) continue;
    const auto slot = static_cast<int32_t>(index);
    // The closure holds a copy of the record, so an edit made before the job runs does not change
    // what it sends.
    writes.push_back({slot, [slot, values = *record] {
                        return DLLFunctionManager::GetInstance().WriteFireRecord(slot, values);
                      }});
  }
  // The commit follows also when the slot lacked a record.
  SendRecordWrites(
      std::move(writes), [] { return DLLFunctionManager::GetInstance().CommitFireRecords(); },
      [](int32_t slot) { (void)DLLFunctionManager::GetInstance().ReadFireRecord(slot); });
}

void T2WFirePanel::OnStageCheckChanged(int) { SaveFireSettings(); }

FireKeyEdit_T2W::FireKeyEdit_T2W(const pages::PanelContext& context) : T2WFirePanel(context) {}

}  // namespace editors
