#pragma once
// The rapid-fire panel of the T2W page: the user picks one of seven gun
// presets and edits, per stage, the shot count, the Y move, its offset, the
// delay between shots, the stop switch and a colour. Each accepted change is
// stored into FireRecords_T2W at once and sent record by record, followed
// by the library's commit of the fire data. The driver variant has no panel.
//
// The shared rapid-fire panel (FirePanelBase) with the T2W byte format
// (T2WFireCodec); FireKeyEdit_T2W is its named face, made for the page's
// skin tag "FireMacroSettingPage_T2W" through the panel factory.
//
// UI thread only. The records go to the main window's device worker with the
// values of the moment they were stored; a record or commit the mouse
// refuses is reported to the page (pages::PanelHost), which reads back the
// records, shows them and warns.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "device/T2WView.h"
#include "editors/FirePanelBase.h"
#include "editors/T2WFireCodec.h"
#include "pages/SkinPanel.h"

namespace editors {

class T2WFirePanel : public FirePanelBase {
 public:
  ~T2WFirePanel() override;

 protected:
  explicit T2WFirePanel(const pages::PanelContext& context);

  FireSlotShape SlotShape() const override { return {}; }
  std::u16string_view EditStem(size_t field) const override;
  std::u16string_view CheckStem() const override { return u"fire_stop_check_"; }
  std::optional<RecordFields> RecordAt(size_t index) const override;
  // The offset from the low byte of `yAxis`, the stop box from byte 0.
  void ShowRecordFields(size_t index, FireFieldValues& values, bool& checked) const override;
  void StoreRecordFields(size_t index, const FireFieldNumbers& numbers, bool checked) override;
  // One job sending the records as they are now, then always the commit.
  void SendRecords(const std::vector<size_t>& stored) override;
  // A stop box stores and sends its stage at once.
  void OnStageCheckChanged(int stage) override;

 private:
  // The record at the index; none when the list has none there.
  FireRecord_T2W* Record(size_t index) const;

  device::T2WView view_;
};

class FireKeyEdit_T2W final : public T2WFirePanel {
 public:
  explicit FireKeyEdit_T2W(const pages::PanelContext& context);
};

}  // namespace editors
