#pragma once
// The N8PA, N8PC and N8RB pages: one implementation, told apart by a traits
// record, with a named class per family.
//
// The device side: reading the mouse into the family's settings buffers,
// carrying out the operation codes of the write request, the library's
// change and reset reports (through device/DeviceCallbacks, so they arrive
// on the UI thread), the presets and the export and import of the device
// image. Reads and operations run on the device worker (a read also on the
// UI thread for an arrival or after a reset) and reach the controls only
// through RunOnUiThread.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/WideString.h"
#include "pages/PageBase.h"

namespace pages {

// Operation codes of "WRITE_N8PADATA", "WRITE_N8PCDATA" and "WRITE_N8RBDATA".
// Codes 1 to 11 mean the same on all three; above that each family has its own.
enum class N8PxOp : int32_t {
  KeyMode = 1,
  DpiLevel = 2,
  ButtonBinding = 3,
  FireKey1 = 4,
  FireKey2 = 5,
  FireKey3 = 6,
  ReportRate = 7,
  LedBreath = 8,
  Preset1 = 9,  // N8PC: the preset chosen on the page
  Export = 10,
  Import = 11,
  N8PA_LedStripEntry = 12,
  N8PA_VoiceControl = 13,
  N8PA_LedPower = 14,
  N8PA_Preset2 = 15,
  N8PA_Preset3 = 16,
  N8RB_SwitchModeKeys = 12,
  N8RB_RandomTime = 13,
  N8RB_Preset2 = 14,
  N8RB_Preset3 = 15,
};

// What sets one N8Px family's page apart from the others.
struct N8PxTraits {
  DeviceFamily family;
  // The LED-strip sub-page (N8PA only).
  bool ledStrip;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
  // Whether the page reads and writes its device yet; a page without its
  // device routines stays unconnected with its device panel disabled.
  bool deviceRoutines;
  // The operation codes that load preset 1, 2 and 3 (0: none).
  std::array<int32_t, 3> presetOperations;
};

inline constexpr N8PxTraits kN8PATraits{DeviceFamily::N8PA, true, u"----", true, {9, 15, 16}};
inline constexpr N8PxTraits kN8PCTraits{DeviceFamily::N8PC, false, u"", false, {9, 0, 0}};
inline constexpr N8PxTraits kN8RBTraits{DeviceFamily::N8RB, false, u"********", false, {9, 14, 15}};

// Shows the text of a text id in the application's warning box, over the
// owner. Set by the application; without one nothing is shown.
using WarningBox = std::function<void(kit::CWindowWnd* owner, const base::CWideString& textId)>;

// Runs on a page's rapid-fire panel after each read of its device (UI
// thread), so that the panel shows the records just read when its tab opens
// next. Set by the application, which knows the panel's class.
using FirePanelReadHook = std::function<void(kit::CControlUI* panel)>;

class N8PxPage : public PageBase {
 public:
  N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner);
  ~N8PxPage() override;
  const N8PxTraits& Traits() const { return traits_; }

  // The application's warning box, for every N8Px page (UI thread, at start).
  static void SetWarningBox(WarningBox box);
  static void SetFirePanelReadHook(FirePanelReadHook hook);

  // Opens the device and reads it whole into the buffers, then refreshes
  // the page. A device without valid settings gets preset 1 and the page
  // stays as it was.
  void ReadDeviceSettings() override;
  // Disables the device panel, carries out the operation and enables the
  // panel again, unless the device now resets: then the panel waits for the
  // reset report.
  void ApplyDeviceOperation(int32_t operationCode) override;
  void OnNotify(kit::TNotifyUI& msg) override;
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

  // What the operations write, set by the page's controls.
  // The button operation 3 writes (0-based, in the current profile's table).
  int32_t selectedButton = 0;
  // The DPI level 1..7 operation 2 writes in full; -1: count and active level only.
  int32_t selectedDpiLevel = -1;
  // The file of the next export, import or preset.
  base::CWideString filePath;

  // The library's reports, on the UI thread.
  void DeviceChangedCallback(int32_t profile, int32_t dpiLevel);
  void DeviceResetCallback(int32_t status);

  // Preset n (0..2) into the device; true when the device took the image.
  bool LoadPresetConfig(int index);
  // The device image to `filePath`; true when the file was written.
  bool ExportDeviceImage();
  // `filePath` into the device (preset flag 1 for a preset, else 0); true
  // when the device took it. A file that is not exactly one device image is
  // refused with the warning "*083".
  bool ImportDeviceImage(int32_t presetFlag);
  // Fire key k (0..2) from its edits, with the button bindings that follow it.
  bool WriteFireKey(int k);

 protected:
  void SendWrite(N8PxOp op) { SendWriteCode(static_cast<int32_t>(op)); }
  void BindControls() override;
  // The DPI panel after the mouse changed its level itself.
  virtual void ShowDpiLevels() { ShowSettings(); }

 private:
  bool ReadDevice();
  bool ApplyOperation(int32_t code, bool& resets);
  void ShowWarning(const base::CWideString& textId);
  int32_t ButtonCount() const;

  const N8PxTraits& traits_;
  // The rapid-fire panel the layout asked for, or none.
  kit::CControlUI* firePanel_ = nullptr;
  // A report-rate write waits for the device to come back.
  bool reportRatePending_ = false;
  // The last read found no valid settings and wrote preset 1.
  bool presetForInvalidMouse_ = false;
};

// The page of each family, under the name the program knows it by.
class CDialogMouseN8PASetting : public N8PxPage {
 public:
  explicit CDialogMouseN8PASetting(kit::CWindowWnd* owner) : N8PxPage(kN8PATraits, owner) {}
};

class CDialogMouseN8PCSetting : public N8PxPage {
 public:
  explicit CDialogMouseN8PCSetting(kit::CWindowWnd* owner) : N8PxPage(kN8PCTraits, owner) {}
};

class CDialogMouseN8RBSetting : public N8PxPage {
 public:
  explicit CDialogMouseN8RBSetting(kit::CWindowWnd* owner) : N8PxPage(kN8RBTraits, owner) {}
};

}  // namespace pages
