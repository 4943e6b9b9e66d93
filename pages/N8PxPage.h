#pragma once
// The N8PA, N8PC and N8RB pages: one implementation, told apart by a traits
// record, with a named class per family that adds what only its family does.
//
// The device side: reading the mouse into the family's settings buffers,
// carrying out the write requests, the library's change and reset reports
// (through device/DeviceCallbacks, so they arrive on the UI thread), the
// presets and the export and import of the device image. Reads and
// operations run on the device worker only and reach the controls only
// through RunOnUiThread.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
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

namespace kit {
class COptionUI;
}  // namespace kit

namespace pages {

// Operation codes of "WRITE_N8PADATA", "WRITE_N8PCDATA" and "WRITE_N8RBDATA".
// Codes 1 to 11 mean the same on all three; above that each family has its own.
enum class N8PxOp : int32_t {
  None = 0,  // in a traits table: no such operation
  KeyMode = 1,
  DpiLevel = 2,
  ButtonBinding = 3,
  FireKey1 = 4,
  FireKey2 = 5,
  FireKey3 = 6,
  ReportRate = 7,
  LedBreath = 8,
  Preset1 = 9,  // N8PC: all three presets, the request's argument naming which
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

// How a page reads its mouse, where the families differ.
enum class N8PxLedRead {
  LedSettings,  // breath rate, mode and (strip variant) zones and power, then the LED switches
  LedBreath,    // the breath call alone
};
struct N8PxReadPlan {
  // The mouse needs this long after the open before it answers.
  uint32_t settleBeforeReadMs = 0;
  // Binding tables (key modes) and fire records read.
  int32_t bindingTables = 3;
  int32_t fireRecords = 10;
  // On the LED-strip variant (N8PA only): fewer of both, and its voice control.
  int32_t stripBindingTables = 0;
  int32_t stripFireRecords = 0;
  N8PxLedRead led = N8PxLedRead::LedBreath;
  bool comboKeys = false;
  bool randomTime = false;
};

// One LED effect option of the page and the `ledMode` it stands for.
struct N8PxLedOption {
  std::u16string_view name;  // before the family suffix
  int32_t mode;              // kLedModeFromUserData: the option's user data, as a decimal number
};
// The option's user data names its effect; a user data that is no number names effect 0.
inline constexpr int32_t kLedModeFromUserData = -1;

// What a read offers the import when the mouse holds no valid settings.
enum class N8PxInvalidMouse {
  Preset1,         // preset 1
  LastFileChosen,  // the file the user chose last on the page (preset, export or import); none: nothing
};

// What sets one N8Px family's page apart from the others; every fact of the
// family itself comes from its FamilyInfo.
struct N8PxTraits {
  DeviceFamily family;
  // The LED-strip sub-page and its DPI-colour notice (N8PA only).
  bool ledStrip;
  std::u16string_view dpiColourNotice;
  // The mouse reports the end of the reset that a rate change, preset or
  // image write causes: the page waits for that report.
  bool resetReport;
  // The operations after whose accepted write the mouse restarts without a
  // reset report: the page waits for it to arrive again (AwaitsRestart).
  std::span<const N8PxOp> restartOperations;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
  // An import or preset is written only while the page counts as connected;
  // otherwise the page warns "*081" and writes nothing.
  bool importNeedsConnected;
  N8PxInvalidMouse invalidMouse;
  N8PxReadPlan readPlan;
  // The operations that load preset 1, 2 and 3 (None: the family lacks it), and the
  // names of their buttons, "{code}" standing for the family code and "{n}"
  // for the preset's number. A button sends its preset's index (0..2) as the
  // request's argument, which tells presets apart that share one code.
  std::array<N8PxOp, 3> presetOperations;
  std::u16string_view presetButton;
  std::span<const N8PxLedOption> ledOptions;
  // The control (before the family suffix) whose user data names the LED
  // effect set the LED calls address; empty: the calls take no name.
  std::u16string_view ledEffectNameControl;
  // The caption of a binding (type, b1, b2, b3).
  base::CWideString (*assignmentText)(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
};

inline constexpr std::array<N8PxLedOption, 7> kN8PALedOptions = {{
    {u"result_LED_mode_DPI_color_breath", 0},
    {u"result_LED_mode_Colorful_light", 1},
    {u"result_LED_mode_rainbow", 2},
    {u"result_LED_mode_flow_light", 3},
    {u"result_LED_mode_waltz", 4},
    {u"result_LED_mode_4_seasons", 5},
    {u"result_LED_mode_off", 6},
}};

inline constexpr std::array<N8PxLedOption, 6> kN8PCLedOptions = {{
    {u"result_LED_mode_off", 0},
    {u"result_LED_mode_Random", 1},
    {u"result_LED_mode_Breath_in_turn", 2},
    {u"result_LED_mode_Fixed_Color", 3},
    {u"result_LED_mode_Mixed_Color", 4},
    {u"result_LED_mode_DPI_Color", 5},
}};

inline constexpr std::array<N8PxLedOption, 7> kN8RBLedOptions = {{
    {u"result_LED_mode_0", kLedModeFromUserData},
    {u"result_LED_mode_1", kLedModeFromUserData},
    {u"result_LED_mode_2", kLedModeFromUserData},
    {u"result_LED_mode_3", kLedModeFromUserData},
    {u"result_LED_mode_4", kLedModeFromUserData},
    {u"result_LED_mode_5", kLedModeFromUserData},
    {u"result_LED_mode_6", kLedModeFromUserData},
}};

inline constexpr std::array<N8PxOp, 3> kN8PCRestartOperations = {N8PxOp::ReportRate, N8PxOp::Preset1,
                                                                  N8PxOp::Import};
inline constexpr std::array<N8PxOp, 5> kN8RBRestartOperations = {
    N8PxOp::ReportRate, N8PxOp::Preset1, N8PxOp::Import, N8PxOp::N8RB_Preset2, N8PxOp::N8RB_Preset3};

inline constexpr std::array<N8PxTraits, 3> kN8PxTraits = {{
    {.family = DeviceFamily::N8PA,
     .ledStrip = true,
     .dpiColourNotice = u"Change_DPIColor_N8PA_Data",
     .resetReport = true,
     .restartOperations = {},
     .traceSeparator = u"----",
     .importNeedsConnected = false,
     .invalidMouse = N8PxInvalidMouse::Preset1,
     .readPlan = {.bindingTables = 3,
                  .fireRecords = 10,
                  .stripBindingTables = 2,
                  .stripFireRecords = 7,
                  .led = N8PxLedRead::LedSettings},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::N8PA_Preset2, N8PxOp::N8PA_Preset3},
     .presetButton = u"reset_data_{code}_{n}",
     .ledOptions = kN8PALedOptions,
     .ledEffectNameControl = u"",
     .assignmentText = &::AssignmentText_N8PA},
    {.family = DeviceFamily::N8PC,
     .ledStrip = false,
     .dpiColourNotice = u"",
     .resetReport = false,
     .restartOperations = kN8PCRestartOperations,
     .traceSeparator = u"",
     .importNeedsConnected = true,
     .invalidMouse = N8PxInvalidMouse::LastFileChosen,
     .readPlan = {.settleBeforeReadMs = 500, .bindingTables = 3, .fireRecords = 10},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::Preset1, N8PxOp::Preset1},
     .presetButton = u"reset_data{n}_{code}",
     .ledOptions = kN8PCLedOptions,
     .ledEffectNameControl = u"",
     .assignmentText = &::AssignmentText_N8PC},
    {.family = DeviceFamily::N8RB,
     .ledStrip = false,
     .dpiColourNotice = u"",
     .resetReport = false,
     .restartOperations = kN8RBRestartOperations,
     .traceSeparator = u"********",
     .importNeedsConnected = true,
     .invalidMouse = N8PxInvalidMouse::Preset1,
     .readPlan = {.bindingTables = 2, .fireRecords = 7, .comboKeys = true, .randomTime = true},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::N8RB_Preset2, N8PxOp::N8RB_Preset3},
     .presetButton = u"reset_data_{code}_{n}",
     .ledOptions = kN8RBLedOptions,
     .ledEffectNameControl = u"result_mode_speed",
     .assignmentText = &::AssignmentText_N8RB},
}};

// The traits of an N8Px family; any other family is a programming error.
const N8PxTraits& N8PxTraitsOf(DeviceFamily family);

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

  // A fire key's values as one request argument.
  static int32_t FireKeyArg(int32_t shots, int32_t time, bool continuous);
  // A button's place as one request argument.
  static int32_t ButtonArg(int32_t keyMode, int32_t index) { return keyMode << 16 | (index & 0xFFFF); }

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
  template <typename T = kit::CControlUI>
  T* Get(const base::CWideString& name) const;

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
