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
#include <span>
#include <string_view>
#include <vector>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "input/AssignmentText.h"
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
  // The caption of a binding (type, b1, b2, b3).
  base::CWideString (*assignmentText)(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
};

inline constexpr N8PxTraits kN8PATraits{.family = DeviceFamily::N8PA,
                                        .ledStrip = true,
                                        .traceSeparator = u"----",
                                        .deviceRoutines = true,
                                        .presetOperations = {9, 15, 16},
                                        .assignmentText = &::AssignmentText_N8PA};
inline constexpr N8PxTraits kN8PCTraits{.family = DeviceFamily::N8PC,
                                        .ledStrip = false,
                                        .traceSeparator = u"",
                                        .deviceRoutines = false,
                                        .presetOperations = {9, 0, 0},
                                        .assignmentText = &::AssignmentText_N8PC};
inline constexpr N8PxTraits kN8RBTraits{.family = DeviceFamily::N8RB,
                                        .ledStrip = false,
                                        .traceSeparator = u"********",
                                        .deviceRoutines = false,
                                        .presetOperations = {9, 14, 15},
                                        .assignmentText = &::AssignmentText_N8RB};

// The settings an N8Px page shows and edits, in whichever family's buffers.
struct N8PxSettings {
  int32_t& profile;  // key mode: the binding table the buttons show
  int32_t& dpiCount;
  int32_t& currentDpi;  // 1..7
  int32_t& reportRate;  // 0..3
  int32_t& ledMode;
  int32_t& ledSpeed;
  int32_t& ledBrightness;
  std::array<FireKeySetting, 3>& fireKeys;
  std::array<uint8_t, 3>& fireContinue;
  uint8_t& fireTabVisible;
  int32_t* sevenFireSlots;  // none on a family without it
  std::span<ButtonTable> buttonTables;
  std::vector<DpiLevelPtr_N8Px>& dpiTable;
};
N8PxSettings N8PxSettingsOf(DeviceFamily family);

// Shows the text of a text id in the application's warning box, over the
// owner. Set by the application; without one nothing is shown.
using WarningBox = std::function<void(kit::CWindowWnd* owner, const base::CWideString& textId)>;

// Runs on a page's rapid-fire panel after each read of its device (UI
// thread), so that the panel shows the records just read when its tab opens
// next. Set by the application, which knows the panel's class.
using FirePanelReadHook = std::function<void(kit::CControlUI* panel)>;

// Runs on a page's rapid-fire panel when its tab was opened, so that it
// shows its first slot if it shows none yet. Set by the application.
using FirePanelOpenHook = std::function<void(kit::CControlUI* panel)>;

// Opens the family's button assignment dialog on the binding, over the
// owner, and answers whether the binding took a new assignment (false for
// cancel). Set by the application, which knows the dialogs.
using KeyAssignDialog = std::function<bool(kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding)>;

class N8PxPage : public PageBase {
 public:
  N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner);
  ~N8PxPage() override;
  const N8PxTraits& Traits() const { return traits_; }

  // The application's warning box, for every N8Px page (UI thread, at start).
  static void SetWarningBox(WarningBox box);
  static void SetFirePanelReadHook(FirePanelReadHook hook);
  static void SetFirePanelOpenHook(FirePanelOpenHook hook);
  static void SetKeyAssignDialog(KeyAssignDialog dialog);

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

  // --- The controls (UI thread) ---
  // The panels, each from the buffers.
  void ShowProfileKeys() override;
  void ShowFireSettings();
  void ShowDpiLevels();
  void ShowPointerSettings();
  void ShowLedSettings();
  // The assignment dialog on `binding`; on OK the caption shows the new
  // assignment and the binding is written (operation 3).
  void OpenKeyAssignDialog(ButtonBinding& binding, const base::CWideString& captionName);
  // The user picked DPI level n (1..7) as the active one.
  void SelectDpiLevel(int32_t level);
  // Level n's slider was let go: its position becomes the level's value.
  void ApplyDpiSlider(int32_t level);
  // Level n's colour through the colour picker.
  void PickDpiColour(int32_t level);
  // The LED tab that fits the mouse: the LED-strip sub-page on the strip
  // variant, the LED tab otherwise.
  void OpenLedTab();

 protected:
  void SendWrite(N8PxOp op) { SendWriteCode(static_cast<int32_t>(op)); }
  void BindControls() override;
  // Tab looks, captions, fire keys, DPI levels, pointer panel, LED panel.
  void ShowSettings() override;
  void OnTabShown(TabLabel label) override;

 private:
  bool ReadDevice();
  bool ApplyOperation(int32_t code, bool& resets);
  void ShowWarning(const base::CWideString& textId);
  int32_t ButtonCount() const;
  void RouteControls();
  // The binding of button i (0-based) in the current key mode's table; none
  // past the end of that table or of key mode 0's, whose size counts the buttons.
  ButtonBinding* BindingAt(size_t index) const;
  void ShowProfile(int32_t profile);
  void ClickReportRateIcon(int32_t rate);
  void ChangeDpiCount(int32_t item);
  // The controls of the levels in use enabled, the others disabled; the
  // active level's check box ticked without notification.
  void ShowDpiLevelsInUse();
  // Keeps a fire count or time edit within its limit while the user types.
  void LimitFireEdit(kit::TNotifyUI& msg, long limit);
  void LeaveFireCount(int32_t key, kit::TNotifyUI& msg);
  // Asks the LED-strip sub-page to follow the active level's colour.
  void SendDpiColourNotice();
  template <typename T = kit::CControlUI>
  T* Get(const base::CWideString& name) const;

  const N8PxTraits& traits_;
  N8PxSettings settings_;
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
