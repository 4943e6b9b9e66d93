#pragma once
// What every rapid-fire panel does alike: the user picks one of seven gun
// presets (fire slots), the panel shows the slot's stages, one fire record
// each, in rows of value edits, a colour and, where the skin has one, a check
// box, and every accepted change is stored into the records and sent at once.
//
// A panel supplies its byte format through a FireCodec (where the values sit
// in a record's buffer, how they are written back, the limits of the edits),
// the record fields that lie outside the buffer, and the job that sends the
// stored records. The base keeps the shown slot, the gun buttons, the stage
// rows and the places its last parse found, and answers the page: after a
// device read the shown slot is forgotten, opening the fire tab shows slot 0
// when none is shown.
//
// UI thread only; the panels send their records on the main window's device
// worker.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Records.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "pages/SkinPanel.h"

namespace editors {

inline constexpr int kFireSlotCount = 7;
inline constexpr int kFireStageCount = 3;

// The gun buttons of slots 0..6, before the family suffix ("gun_AKM_N8PA").
inline constexpr std::array<std::u16string_view, kFireSlotCount> kFireGunButtons = {
    u"gun_AKM", u"gun_M16", u"gun_M4", u"gun_UMP9", u"gun_SCAR-L", u"gun_556mm_Fire", u"gun_762mm_Fire",
};

// How a panel's slots spread over its stages, at the moment of asking.
struct FireSlotShape {
  // Slot 5 shows records 5 and 6 as two stages, slot 6 records 7, 8 and 9
  // as three; otherwise, and always when false, slot k is record k alone.
  bool multiStage = true;
  // The rows of unused stages are disabled rather than hidden.
  bool stagesByEnabling = false;
  // Slots 5 and 6 hide the rows of stages 2 and 3 whatever they use.
  bool lastSlotsSingleRow = false;
};

// The records (indexes into the family's fire record list) that the slot's
// stages show, stage 1 first; empty for a slot outside 0..6.
std::vector<size_t> FireSlotRecords(const FireSlotShape& shape, int slot);

// How the row of stage 2 or 3 (stage 1 or 2, counted from 0) looks on a slot.
struct FireStageLook {
  bool shown = true;
  bool enabled = true;
  friend bool operator==(const FireStageLook&, const FireStageLook&) = default;
};
FireStageLook FireStageLookOf(const FireSlotShape& shape, int slot, int stage);

// A panel's value edits are its fields, numbered in the order of its row.
inline constexpr size_t kMaxFireFields = 6;
// A value per field; none for a value the record lacks (its edit shows nothing).
using FireFieldValues = std::array<std::optional<int>, kMaxFireFields>;
// The numbers the edits hold, per field.
using FireFieldNumbers = std::array<long, kMaxFireFields>;
// Where in a buffer each field's value sits; none for a field the last parse
// did not find there, or one that does not live in the buffer.
using FireFieldPlaces = std::array<std::optional<size_t>, kMaxFireFields>;

// A record's buffer as the panel reads and edits it. Pure: a codec keeps no
// state, and every place it gives lies inside the buffer it parsed.
class FireCodec {
 public:
  struct Parsed {
    FireFieldValues values;
    FireFieldPlaces places;
  };

  // The panel's value edits.
  virtual size_t FieldCount() const = 0;
  // The field whose number the field's limit adds its own to (the same axis).
  virtual std::optional<size_t> Partner(size_t field) const = 0;
  // The values the buffer holds and where; every place starts unknown.
  virtual Parsed Parse(std::span<const uint8_t> buffer) const = 0;
  // Each number at the place a parse found for its field; nothing else changes.
  virtual void Encode(std::span<uint8_t> buffer, const FireFieldPlaces& places, const FireFieldNumbers& numbers) const = 0;
  // The number the edit is set to when the typed one breaks its field's
  // limit; none within it.
  virtual std::optional<int> Limit(size_t field, long number, long partner) const = 0;

 protected:
  ~FireCodec() = default;
};

// One field of a pure codec's parse and encode: the panel field, and the
// members of the codec's values, positions and numbers that carry it.
template <class Values, class Positions, class Numbers>
struct FireCodecField {
  size_t field;
  std::optional<int> Values::*value;
  std::optional<size_t> Positions::*place;
  int Numbers::*number;
};

// A pure codec (its parse, encode and limit functions) as the panel sees it,
// field by field through a table: `Result` is the codec's parse result with
// its `values` and `positions`. Fields outside the table (those the record
// keeps beside its buffer) parse as unknown and are never encoded.
template <class Result, class Positions, class Numbers>
class FieldTableCodec final : public FireCodec {
 public:
  using Field = FireCodecField<decltype(Result::values), Positions, Numbers>;
  // Two fields on one axis: each one's limit counts the other's number.
  using Partners = std::pair<size_t, size_t>;

  struct Functions {
    Result (*parse)(std::span<const uint8_t>);
    void (*encode)(std::span<uint8_t>, const Positions&, const Numbers&);
    std::optional<int> (*limit)(size_t field, long number, long partner);
  };

  FieldTableCodec(size_t fieldCount, std::span<const Field> fields, std::span<const Partners> partners,
                  Functions functions)
      : fieldCount_(fieldCount), fields_(fields), partners_(partners), functions_(functions) {}

  size_t FieldCount() const override { return fieldCount_; }
  std::optional<size_t> Partner(size_t field) const override {
    for (const auto& [a, b] : partners_) {
      if (field == a) return b;
      if (field == b) return a;
    }
    return std::nullopt;
  }
  Parsed Parse(std::span<const uint8_t> buffer) const override {
    const Result parsed = functions_.parse(buffer);
    Parsed out;
    for (const Field& f : fields_) {
      out.values[f.field] = parsed.values.*f.value;
      out.places[f.field] = parsed.positions.*f.place;
    }
    return out;
  }
  void Encode(std::span<uint8_t> buffer, const FireFieldPlaces& places, const FireFieldNumbers& numbers) const override {
    Positions positions;
    Numbers values;
    for (const Field& f : fields_) {
      positions.*f.place = places[f.field];
      values.*f.number = static_cast<int>(numbers[f.field]);
    }
    functions_.encode(buffer, positions, values);
  }
  std::optional<int> Limit(size_t field, long number, long partner) const override {
    return functions_.limit(field, number, partner);
  }

 private:
  size_t fieldCount_;
  std::span<const Field> fields_;
  std::span<const Partners> partners_;
  Functions functions_;
};

class FirePanelBase : public pages::SkinPanel {
 public:
  ~FirePanelBase() override;

  // "FireKeyEdit_<code>".
  kit::CWideString GetClassName() const override;
  DeviceFamily PanelFamily() const { return family_; }

  // Shows slot 0 when no slot is shown yet.
  void EnsureSlotShown();
  // After a device read: the next EnsureSlotShown shows slot 0 again.
  void ForgetShownSlot() { shownSlot_ = -1; }
  int ShownSlot() const { return shownSlot_; }

  // Shows the slot's stages and values; a slot outside 0..6 is ignored.
  void LoadFireSettings(int slot);
  // Stores every stage of the shown slot from its controls and sends the
  // records (SendRecords).
  void SaveFireSettings();
  // Reads the values of the record's buffer and remembers for the stage
  // (0..2) where they sit; a value the buffer lacks has no place after it.
  FireFieldValues ParseFireBuffer(size_t record, int stage);
  // The stage's (0..2) colour through the colour picker; a picked colour is saved.
  void PickFireColor(int stage);

  void OnNotify(kit::TNotifyUI& msg) override;
  // After each read of the device the next opening shows slot 0 of the
  // records just read; opening the fire tab shows a slot if none is shown.
  void OnDeviceRead() override { ForgetShownSlot(); }
  void OnTabShown() override { EnsureSlotShown(); }

 protected:
  // One record's fields that every panel has.
  struct RecordFields {
    std::span<uint8_t> buffer;
    int32_t* red = nullptr;
    int32_t* green = nullptr;
    int32_t* blue = nullptr;
  };
  // The controls of one stage, in field order, the label naming the stage
  // in its row and its check box.
  struct StageControls {
    std::array<kit::CEditUI*, kMaxFireFields> edits{};
    kit::CControlUI* colour = nullptr;
    kit::CControlUI* label = nullptr;
    kit::CCheckBoxUI* check = nullptr;
  };

  // `stageRows`: the rows of stage controls the skin has (1 or 3).
  FirePanelBase(DeviceFamily family, const FireCodec& codec, int stageRows, const pages::PanelContext& context,
                bool tracesNotifications = false);
  void BindControls() override;

  // ---- What a panel supplies ----
  virtual FireSlotShape SlotShape() const = 0;
  // The names of the field's edit and of the check box before the stage
  // digit and family suffix; an empty check stem: the rows have none.
  virtual std::u16string_view EditStem(size_t field) const = 0;
  virtual std::u16string_view CheckStem() const { return {}; }
  // A stage control's name: "<stem><stage digit>_<code>".
  virtual kit::CWideString StageName(std::u16string_view stem, int stage) const;
  // The record at the index; none when the list has no record there.
  virtual std::optional<RecordFields> RecordAt(size_t index) const = 0;
  // The record's values that lie outside its buffer, and its check.
  virtual void ShowRecordFields(size_t index, FireFieldValues& values, bool& checked) const = 0;
  // Stores those from the controls.
  virtual void StoreRecordFields(size_t index, const FireFieldNumbers& numbers, bool checked) = 0;
  // Sends the records just stored, stage order; empty when the slot lacks
  // one of its records. Runs the write on the device worker.
  virtual void SendRecords(const std::vector<size_t>& stored) = 0;
  // Before a slot is shown, and before it is stored.
  virtual void BeforeLoad() {}
  virtual void BeforeSave() {}
  // The check box of a stage (0..2) changed through the user.
  virtual void OnStageCheckChanged(int /*stage*/) {}
  // The window lays itself out again after a load.
  virtual bool RelayoutAfterLoad() const { return true; }

  // One record's write, carrying the values of the moment it was stored;
  // `send` runs on the device worker and tells whether the device took them.
  struct RecordWrite {
    int32_t record = 0;
    std::function<bool()> send;
  };
  // One job on the device worker: every write in order, then `commit` when
  // there is one. The records the device refused (all of them when it
  // refused the commit) are read back through `readBack`, and the page
  // shows the slot shown then and warns.
  void SendRecordWrites(std::vector<RecordWrite> writes, std::function<bool()> commit,
                        std::function<void(int32_t record)> readBack);
  // Finds the panel's own control by name (no case).
  kit::CControlUI* FindOwn(const kit::CWideString& name);
  const StageControls& Stage(int stage) const { return stages_[static_cast<size_t>(stage)]; }
  int StageCount() const { return stageRows_; }
  bool Loading() const { return loading_; }

 private:
  // A gun button and its two looks as the skin made them: the shown slot's
  // gun keeps the look the skin gives it while pressed.
  struct GunButton {
    kit::CButtonUI* button = nullptr;
    kit::CWideString normalImage;
    kit::CWideString selectedImage;
  };

  // The codec's fields that have edits.
  size_t FieldCount() const { return std::min(codec_.FieldCount(), kMaxFireFields); }
  // Whether every record the indexes name is there.
  bool HasRecords(const std::vector<size_t>& indexes) const;
  void ShowStages(int slot);
  // The slot's gun in its selected look, the others in their own.
  void ShowChosenGun(int slot);
  long Number(int stage, size_t field) const;
  void OnValueEdited(int stage, size_t field);

  DeviceFamily family_;
  const FireCodec& codec_;
  int stageRows_;
  int shownSlot_ = -1;
  bool loading_ = false;
  std::array<FireFieldPlaces, kFireStageCount> places_{};
  std::array<StageControls, kFireStageCount> stages_{};
  std::array<GunButton, kFireSlotCount> guns_{};
};

}  // namespace editors
