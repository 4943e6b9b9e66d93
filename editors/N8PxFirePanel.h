#pragma once
// The rapid-fire panel of the N8PA, N8PC and N8RB pages: the user picks one
// of seven gun presets (fire slots) and edits, per stage, the shot count, the
// X and Y move, their adjustments, the time between shots and a colour. Each
// accepted change is written into the family's fire records at once and
// queued for the device.
//
// One implementation; N8PxFireTraits holds what the three families do
// differently, and FireKeyEdit_N8PA, FireKeyEdit_N8PC and FireKeyEdit_N8RB
// are its named faces. The page creates a panel for its skin tag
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
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/Window.h"
#include "pages/SkinPanel.h"

namespace editors {

inline constexpr int kFireSlotCount = 7;
inline constexpr int kFireStageCount = 3;

// The gun buttons of slots 0..6, before the family suffix ("gun_AKM_N8PA").
inline constexpr std::array<std::u16string_view, kFireSlotCount> kFireGunButtons = {
    u"gun_AKM", u"gun_M16", u"gun_M4", u"gun_UMP9", u"gun_SCAR-L", u"gun_556mm_Fire", u"gun_762mm_Fire",
};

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

// The records (indexes into the family's fire record list) that the slot's
// stages show, stage 1 first; empty for a slot outside 0..6.
std::vector<size_t> FireSlotRecords(const N8PxFireTraits& traits, int slot, bool ledStripVariant);

// How the row of stage 2 or 3 (stage 1 or 2, counted from 0) looks on a slot.
struct FireStageLook {
  bool shown = true;
  bool enabled = true;
  friend bool operator==(const FireStageLook&, const FireStageLook&) = default;
};
FireStageLook FireStageLookOf(const N8PxFireTraits& traits, int slot, int stage, bool ledStripVariant,
                              bool sevenFireSlots);

// The fire-macro binding type, and the bit of its byte 1 that keeps the
// left button pressed while the macro fires.
inline constexpr uint8_t kFireMacroBindingType = 11;
inline constexpr uint8_t kKeepLeftBit = 0x10;

class N8PxFirePanel : public pages::SkinPanel {
 public:
  ~N8PxFirePanel() override;

  // "FireKeyEdit_<code>".
  kit::CWideString GetClassName() const override;
  const N8PxFireTraits& Traits() const { return traits_; }

  // Shows slot 0 when no slot is shown yet.
  void EnsureSlotShown();
  // After a device read: the next EnsureSlotShown shows slot 0 again.
  void ForgetShownSlot() { shownSlot_ = -1; }
  int ShownSlot() const { return shownSlot_; }

  // Shows the slot's stages and values; a slot outside 0..6 is ignored.
  void LoadFireSettings(int slot);
  // Stores the keep-left box, then every stage of the shown slot from the
  // edits, and queues one job sending those records.
  void SaveFireSettings();
  // Reads the values of the record's buffer, and remembers for the stage
  // (0..2) where they sit; a value the buffer lacks has no place after it.
  FireValues ParseFireBuffer(size_t record, int stage);
  // The stage's (0..2) colour through the colour picker.
  void PickFireColor(int stage);
  // Sets or clears the keep-left bit of every fire-macro binding of the
  // shown slot in the second binding table, and queues one job sending them.
  void ApplyKeepLeft();

  void OnNotify(kit::TNotifyUI& msg) override;
  // After each read of the device the next opening shows slot 0 of the
  // records just read; opening the fire tab shows a slot if none is shown.
  void OnDeviceRead() override { ForgetShownSlot(); }
  void OnTabShown() override { EnsureSlotShown(); }

 protected:
  N8PxFirePanel(const N8PxFireTraits& traits, const pages::PanelContext& context);
  void BindControls() override;

 private:
  // The controls of one stage, in the order of FireField, and the label
  // that names the stage in its row.
  struct StageControls {
    std::array<kit::CEditUI*, 6> edits{};
    kit::CControlUI* colour = nullptr;
    kit::CControlUI* label = nullptr;
  };
  // A gun button and its two looks as the skin made them: the shown slot's
  // gun keeps the look the skin gives it while pressed.
  struct GunButton {
    kit::CButtonUI* button = nullptr;
    kit::CWideString normalImage;
    kit::CWideString selectedImage;
  };

  int StageCount() const { return traits_.multiStage ? kFireStageCount : 1; }
  bool LedStripVariant() const { return traits_.hasLedStripVariant && view_.LedStripVariant(); }
  bool SevenFireSlots() const { return traits_.honoursSevenFireSlots && view_.SevenFireSlots(); }
  // The records of the slot's stages, all of them present; none when one is missing.
  std::optional<std::vector<device::N8PxFireRecordView>> SlotRecords(const std::vector<size_t>& indexes) const;
  void ShowStages(int slot);
  // The slot's gun in its selected look, the others in their own.
  void ShowChosenGun(int slot);
  long Number(int stage, FireField field) const;
  void OnValueEdited(int stage, FireField field);
  void OnKeepLeftChanged();

  const N8PxFireTraits& traits_;
  device::N8PxView view_;
  int shownSlot_ = -1;
  bool loading_ = false;
  std::array<FirePositions, kFireStageCount> positions_{};
  std::array<StageControls, kFireStageCount> stages_{};
  std::array<GunButton, kFireSlotCount> guns_{};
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
