#pragma once
// The rapid-fire panel of the N8PA, N8PC and N8RB pages: the user picks one
// of seven gun presets (fire slots) and edits, per stage, the shot count, the
// X and Y move, their adjustments, the time between shots and a colour. Each
// accepted change is written into the family's fire records at once and
// queued for the device.
//
// One implementation on the shared rapid-fire panel (FirePanelBase) with the
// N8Px byte format (FireBufferCodec) and the keep-left box; N8PxFireTraits
// holds what the three families do differently, and FireKeyEdit_N8PA,
// FireKeyEdit_N8PC and FireKeyEdit_N8RB are its named faces. The page creates a panel for its skin tag
// "FireMacroSettingPage_<code>" (CreateN8PxFirePanel), opens a slot when the
// user opens its fire tab (EnsureSlotShown) and, after every device read,
// forgets the shown slot (ForgetShownSlot) so the next opening shows slot 0
// from the records just read.
//
// UI thread only: the panel lives in the kit's notification delivery. Its
// device writes go to the main window's device worker (pages::SendDeviceWork)
// carrying the values of the moment they were asked for; a write the device
// refuses the job reports to the page (pages::PanelHost), which reads back
// what it was to change, shows it and warns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "device/N8PxView.h"
#include "device/Records.h"
#include "editors/FireBufferCodec.h"
#include "editors/FirePanelBase.h"
#include "kit/Controls.h"
#include "pages/SkinPanel.h"

namespace editors {

// What the three panels do differently; the family's names (the class
// "FireKeyEdit_<code>", its layout, the control suffix) come from its
// FamilyInfo and its buffers from its N8PxView.
struct N8PxFireTraits {
  DeviceFamily family;
  // Slot 5 shows records 5 and 6 as two stages, slot 6 records 7, 8 and 9 as
  // three; otherwise slot k is record k alone, and the skin has one set of
  // stage controls without a stage digit.
  bool multiStage;
  // The LED-strip variant of the device (uartLedVariant not 0) has seven
  // fire records: every slot is single-stage there.
  bool hasLedStripVariant;
  // The rows of stages 2 and 3 are disabled rather than hidden when the
  // slot does not use them.
  bool stagesByEnabling;
  // sevenFireSlots 1 hides the rows of stages 2 and 3 on slots 5 and 6.
  bool honoursSevenFireSlots;
  // A change of the keep-left box rewrites the fire macro bindings of the
  // shown slot (ApplyKeepLeft).
  bool appliesKeepLeft;
  // Every notification with a sender goes to the debugger output.
  bool tracesNotifications;
  // The window lays itself out again after a load.
  bool relayoutAfterLoad;
};

inline constexpr std::array<N8PxFireTraits, 3> kN8PxFireTraits = {{
    {.family = DeviceFamily::N8PA,
     .multiStage = true,
     .hasLedStripVariant = true,
     .stagesByEnabling = false,
     .honoursSevenFireSlots = true,
     .appliesKeepLeft = false,
     .tracesNotifications = false,
     .relayoutAfterLoad = true},
    {.family = DeviceFamily::N8PC,
     .multiStage = true,
     .hasLedStripVariant = false,
     .stagesByEnabling = true,
     .honoursSevenFireSlots = true,
     .appliesKeepLeft = false,
     .tracesNotifications = false,
     .relayoutAfterLoad = true},
    {.family = DeviceFamily::N8RB,
     .multiStage = false,
     .hasLedStripVariant = false,
     .stagesByEnabling = false,
     .honoursSevenFireSlots = false,
     .appliesKeepLeft = true,
     .tracesNotifications = true,
     .relayoutAfterLoad = false},
}};

// The traits of an N8Px family; any other family is a programming error and
// aborts.
const N8PxFireTraits& FireTraitsOf(DeviceFamily family);

// The slots' shape of a family's panel on the device as it is.
FireSlotShape FireSlotShapeOf(const N8PxFireTraits& traits, bool ledStripVariant, bool sevenFireSlots);
// FireSlotRecords and FireStageLookOf for an N8Px panel.
std::vector<size_t> FireSlotRecords(const N8PxFireTraits& traits, int slot, bool ledStripVariant);
FireStageLook FireStageLookOf(const N8PxFireTraits& traits, int slot, int stage, bool ledStripVariant,
                              bool sevenFireSlots);

// The fire-macro binding type, and the bit of its byte 1 that keeps the
// left button pressed while the macro fires.
inline constexpr uint8_t kFireMacroBindingType = 11;
inline constexpr uint8_t kKeepLeftBit = 0x10;

class N8PxFirePanel : public FirePanelBase {
 public:
  ~N8PxFirePanel() override;

  const N8PxFireTraits& Traits() const { return traits_; }

  // Sets or clears the keep-left bit of every fire-macro binding of the
  // shown slot in the second binding table, and queues one job sending them.
  void ApplyKeepLeft();

  void OnNotify(kit::TNotifyUI& msg) override;

 protected:
  N8PxFirePanel(const N8PxFireTraits& traits, const pages::PanelContext& context);
  void BindControls() override;

  FireSlotShape SlotShape() const override;
  std::u16string_view EditStem(size_t field) const override;
  kit::CWideString StageName(std::u16string_view stem, int stage) const override;
  std::optional<RecordFields> RecordAt(size_t index) const override;
  void ShowRecordFields(size_t index, FireFieldValues& values, bool& checked) const override;
  void StoreRecordFields(size_t index, const FireFieldNumbers& numbers, bool checked) override;
  // One job sending the records' values as they are now.
  void SendRecords(const std::vector<size_t>& stored) override;
  // The load shows the keep-left box, the save stores it.
  void BeforeLoad() override;
  void BeforeSave() override;
  bool RelayoutAfterLoad() const override { return traits_.relayoutAfterLoad; }

 private:
  void OnKeepLeftChanged();

  const N8PxFireTraits& traits_;
  device::N8PxView view_;
  kit::CCheckBoxUI* keepLeft_ = nullptr;
};

// The three panels by their own names.
class FireKeyEdit_N8PA final : public N8PxFirePanel {
 public:
  explicit FireKeyEdit_N8PA(const pages::PanelContext& context);
};

class FireKeyEdit_N8PC final : public N8PxFirePanel {
 public:
  explicit FireKeyEdit_N8PC(const pages::PanelContext& context);
};

class FireKeyEdit_N8RB final : public N8PxFirePanel {
 public:
  explicit FireKeyEdit_N8RB(const pages::PanelContext& context);
};

// The family's panel, for the page's skin tag "FireMacroSettingPage_<code>";
// none for a family without one. The caller's control tree owns it.
pages::SkinPanel* CreateN8PxFirePanel(DeviceFamily family, const pages::PanelContext& context);

}  // namespace editors
