#pragma once
// The N8PA, N8PC and N8RB pages: one implementation, told apart by a traits
// record (N8PxOps.h), with a named class per family that adds what only its
// family does. N8PxPage.cpp holds the controls; N8PxDevice.cpp the device
// side: reading the mouse, carrying out the write requests and reading back
// a refused one, the presets, export and import, and the fire keys.
//
// Threads: the controls on the UI thread, as are the library's change and
// reset reports (through device/DeviceCallbacks). Reads and operations run
// on the device worker only and reach the controls only through RunOnUiThread.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/WideString.h"
#include "device/N8PxView.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "device/SharedValue.h"
#include "input/AssignmentText.h"
#include "pages/MousePage.h"
#include "pages/N8PxOps.h"

namespace kit {
class COptionUI;
}  // namespace kit

namespace pages {

// The warning for a preset file that cannot be written to the mouse; "%s"
// in its text is the file's path.
inline constexpr std::u16string_view kDamagedPresetText = u"*590";

class N8PxPage : public MousePage {
 public:
  N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner, PageServices services);
  ~N8PxPage() override;
  const N8PxTraits& Traits() const { return traits_; }
  // The family's buffers, as the page sees them.
  const device::N8PxView& View() const { return view_; }

  // Opens the device and reads it whole into the buffers, then refreshes
  // the page. A device without valid settings is offered the family's image
  // for that case (N8PxInvalidMouse) through the import, once until a read
  // succeeds again; the page stays as it was, or, where the import needs a
  // connected page, not connected. On the device worker.
  void ReadDeviceSettings() override;
  // Carries out the request; the main window disabled the device panel and
  // enables it at the end, unless the device now resets (AwaitsDevice).
  void ApplyDeviceOperation(const WriteRequest& request) override;
  DeviceWait Awaits() const override;
  // Ends a reset still awaited; a restart is ended by the read that follows.
  void GiveUpWait() override;
  void OnNotify(kit::TNotifyUI& msg) override;

  // The library's reset report, on the UI thread.
  void DeviceResetCallback(int32_t status);

  // What became of an image meant for the device.
  enum class ImageWrite {
    Written,       // the device took it
    Unreadable,    // no path, or a file that cannot be read: nothing was said
    NotAnImage,    // the file is not one device image: the user was warned
    NotConnected,  // the page does not count as connected: the user was warned
    Refused,       // the device (or its opening) refused the write
  };

  // On the worker. Preset n (0..2) into the device. A preset file that is
  // missing or not one image is named in the warning kDamagedPresetText.
  ImageWrite LoadPresetConfig(int index);
  // The device image to the file; true when the file was written. A file
  // that cannot be written is reported with kFileNotSavedText.
  bool ExportDeviceImage(const base::CWideString& path);
  // The file into the device (preset flag 1 for a preset, else 0). An
  // unreadable file or an empty path stops silently; a file that is not
  // exactly one device image is refused with the warning "*083"; where the
  // traits ask for it, a page that does not count as connected writes nothing
  // and warns "*081". A preset resets the pointer settings only when it is
  // written. Says nothing of a refusal by the device: the write request
  // reports that (ReportRefusedWrite).
  ImageWrite ImportDeviceImage(const base::CWideString& path, int32_t presetFlag);
  // The file the user chose last on the page: a preset, an export or an
  // import (empty: none since start). Any thread.
  base::CWideString LastFileChosen() const;
  // Fire key k (0..2) with the shots, time and continuous flag the user set
  // (FireKeyArg), and the button bindings that follow it.
  bool WriteFireKey(int k, int32_t arg);

  // --- The controls (UI thread) ---
  // The panels, each from the buffers. ShowProfileKeys also goes to the
  // buttons' tab of the key mode; ShowKeyModeCaptions leaves the tab shown.
  void ShowProfileKeys() override;
  void ShowKeyModeCaptions();
  void ShowFireSettings();
  // The DPI panel, then the report rate shown among the DPI levels.
  void ShowDpiLevels() override;
  // The rate option and icons of the rate in the buffers.
  void ShowReportRate();
  void ShowPointerSettings();
  void ShowLedSettings();
  // The user picked DPI level n (1..7) as the active one.
  void SelectDpiLevel(int32_t level) override;
  // The LED tab that fits the mouse: the LED-strip sub-page on the strip
  // variant, the LED tab otherwise.
  void OpenLedTab();

 protected:
  void SendWrite(N8PxOp op, int32_t arg = 0) { PageBase::SendWrite(static_cast<int32_t>(op), arg); }
  void BindControls() override;
  base::CWideString AssignmentText(const ButtonBinding& binding) const override;
  // Operation 3 for the button.
  void WriteBinding(int32_t keyMode, int32_t index) override;
  // Operation 2 with the level changed (-1 for the count); the LED-strip
  // sub-page follows the active level's colour.
  void WriteDpi(DpiChange change, int32_t level) override;
  // Operation 1.
  void WriteKeyMode() override { SendWrite(N8PxOp::KeyMode); }
  // Tab looks, captions, fire keys, DPI levels, pointer panel, LED panel,
  // then the family's own (ShowFamilySettings).
  void ShowSettings() override;
  void OnTabShown(TabLabel label) override;
  // The operation codes above the shared ones (12 and up), on the worker;
  // true when the device took the write.
  virtual bool ApplyFamilyOperation(const WriteRequest&) { return false; }
  // Whether the request is one of the family's own writes of a setting
  // (not a preset), whose refusal the page reads back and reports.
  virtual bool IsFamilySettingWrite(const WriteRequest&) const { return false; }
  // What a refused write of a setting changed, read back from the mouse and
  // shown in its panel only (worker).
  void ReadBackRefusedWrite(const WriteRequest& request) override;
  // What only the family's page shows, last in the refresh of a connected page.
  virtual void ShowFamilySettings() {}
  int32_t ButtonCount() const;
  // The key modes the mouse has: its binding tables.
  int32_t KeyModeCount() const;

 private:
  bool ReadDevice();
  // A write of one setting the user changed: its refusal is read back and
  // reported. The image operations (presets, export, import) are not.
  bool IsSettingWrite(const WriteRequest& request) const;
  // A preset or an import: a refusal reads the whole device again.
  bool IsImageWrite(const WriteRequest& request) const;
  // The image operation's outcome as a write's: a refusal is reported, a
  // file that was no image (already warned about) or none is not.
  bool ImageWritten(const WriteRequest& request, ImageWrite result);
  bool ApplyOperation(const WriteRequest& request, bool& resets);
  void RouteControls();
  // The LED options' effect numbers and the LED effect name, from the layout.
  void BindLedOptions();
  void ClickReportRateIcon(int32_t rate);
  void LeaveFireCount(int32_t key, kit::TNotifyUI& msg);
  // Asks for fire key k's write with the values its edits hold now.
  void SendFireKey(int32_t key);
  // Asks the LED-strip sub-page to follow the active level's colour.
  void SendDpiColourNotice();
  base::CWideString PresetButtonName(int index) const;
  // The preset (0..2) an operation code loads, told apart by the request's
  // argument where presets share a code; -1: no preset operation.
  int PresetIndexOf(const WriteRequest& request) const;
  void ChooseFile(const base::CWideString& path);
  // The device has no valid settings: what the traits offer the import.
  void OfferImageForInvalidMouse();

  const N8PxTraits& traits_;
  device::N8PxView view_;
  // A report-rate write waits for the device to come back.
  SharedValue<bool> reportRatePending_ = false;
  // An accepted write restarted the mouse; the next read ends the wait.
  SharedValue<bool> awaitingRestart_ = false;
  // Counts the restarts waited for.
  SharedValue<uint32_t> restartSerial_ = 0;
  // The last read found no valid settings and wrote preset 1.
  bool presetForInvalidMouse_ = false;
  // The LED options with their effect numbers, and the effect name the LED
  // calls take; both fixed when the controls are bound, before any read.
  struct LedOption {
    base::CWideString name;
    int32_t mode;
    kit::COptionUI* control;  // none when the layout lacks it
  };
  std::vector<LedOption> ledOptions_;
  base::CWideString ledEffectName_;
  // Each fire key's values as last shown or sent (FireKeyArg): leaving an
  // edit that still holds them (tabbing through it) writes nothing.
  std::array<std::optional<int32_t>, 3> fireKeyShown_{};
  mutable std::mutex lastFileMutex_;
  base::CWideString lastFile_;
};

// The N8PA and N8PC pages under the names the program knows them by (the
// N8RB page: N8RBPage.h).
class CDialogMouseN8PASetting : public N8PxPage {
 public:
  CDialogMouseN8PASetting(kit::CWindowWnd* owner, PageServices services);

 protected:
  // The LED-strip entry, voice control and LED power.
  bool ApplyFamilyOperation(const WriteRequest& request) override;
  bool IsFamilySettingWrite(const WriteRequest& request) const override;
};

class CDialogMouseN8PCSetting : public N8PxPage {
 public:
  CDialogMouseN8PCSetting(kit::CWindowWnd* owner, PageServices services);
};

}  // namespace pages
