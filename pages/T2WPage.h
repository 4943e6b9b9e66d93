#pragma once
// The T2W page and its driver variant: one implementation, told apart by a
// traits record, with a named class per family; the driver variant's own
// behaviour (its four state bytes, its LED and active DPI level kept there,
// its paired press-type switches) sits in its named class.
//
// Threads. Every single setting is written to the mouse the moment the user
// changes it, on the UI thread, holding the family's library guard; when a
// panel's own device work holds that guard just then, the write waits for it
// on the device worker instead. Reads, presets, export, import and the
// commit run on the device worker and reach the controls only through
// RunOnUiThread (T2WDevice.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "base/WideString.h"
#include "device/SharedValue.h"
#include "device/T2WView.h"
#include "pages/MousePage.h"
#include "pages/T2WOps.h"

namespace pages {

// The settings the page writes to the mouse at once, each by its own write.
enum class T2WWrite { KeyMode, ButtonBinding, PressTypes, LedState, CpiSettings, FireCountTime };

// The button a T2WWrite::ButtonBinding sends: its key mode (0 or 1) and position.
struct T2WButton {
  int32_t keyMode = 0;
  int32_t index = 0;
};

// What sets one T2W family's page apart from the other; every fact of the
// family itself comes from its FamilyInfo.
struct T2WTraits {
  DeviceFamily family;
  // The page follows the mouse's own profile and DPI changes.
  bool changeCallback;
  // The rapid-fire panel and its tab.
  bool firePanel;
  // The press types reach the mouse (otherwise they live on the page only:
  // the library has no entry point for them).
  bool pressTypesOnMouse;
  // The LED controls beside the mode and on/off options.
  bool ledLight;
  bool ledSpeed;
  bool ledSpecialKeys;
  // The commit and the export run only while the page counts as connected.
  bool needsConnectedPage;
  // Wait between an accepted image and the first read of the mouse.
  uint32_t firstReadAfterImageMs;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
};

inline constexpr std::array<T2WTraits, 2> kT2WTraits = {{
    {.family = DeviceFamily::T2W,
     .changeCallback = true,
     .firePanel = true,
     .pressTypesOnMouse = true,
     .ledLight = true,
     .ledSpeed = true,
     .ledSpecialKeys = true,
     .needsConnectedPage = false,
     .firstReadAfterImageMs = 500,
     .traceSeparator = u""},
    {.family = DeviceFamily::T2W_Driver,
     .changeCallback = false,
     .firePanel = false,
     .pressTypesOnMouse = false,
     .ledLight = false,
     .ledSpeed = false,
     .ledSpecialKeys = false,
     .needsConnectedPage = true,
     .firstReadAfterImageMs = 100,
     .traceSeparator = u"----"},
}};

// The traits of a T2W family; any other family is a programming error.
const T2WTraits& T2WTraitsOf(DeviceFamily family);

// A fire count or time edit holds no more than this.
inline constexpr long kT2WFireEditLimit = 255;
// `fireCount` of continuous fire; the count edit then shows kContinuousCountText.
inline constexpr int32_t kContinuousFireCount = 255;
inline constexpr std::u16string_view kContinuousCountText = u"3";
// Reads of the mouse after an image at most, and the wait between two.
inline constexpr int kReadsAfterImage = 21;
inline constexpr uint32_t kReadAgainMs = 500;

class T2WPage : public MousePage {
 public:
  T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner, PageServices services);
  ~T2WPage() override;
  const T2WTraits& Traits() const { return traits_; }
  // The family's buffers, as the page sees them.
  const device::T2WView& View() const { return view_; }

  // --- The device (T2WDevice.cpp; on the device worker) ---

  // Reads the mouse into the buffers and refreshes the page. A mouse
  // without valid settings gets preset 1 once (never from a read that an
  // image write started); the page shows it as not connected until a read
  // succeeds.
  void ReadDeviceSettings() override;
  // Operation codes 0..5 (T2WOp); any other code does nothing.
  void ApplyDeviceOperation(const WriteRequest& request) override;

  // What became of an image meant for the mouse.
  enum class ImageWrite {
    Written,     // the mouse took it and was read again
    Unreadable,  // no path, or a file that cannot be read: nothing was said
    NotAnImage,  // the file is not one image of the family: the user was warned
    NotOpened,   // no mouse answered the open: nothing was written
    Refused,     // the mouse refused the image
  };
  // The file into the mouse (preset flag 1 for a preset, else 0), then up to
  // kReadsAfterImage reads until one succeeds. A preset resets the pointer
  // settings only when the mouse took it.
  ImageWrite ImportDeviceImage(const base::CWideString& path, int32_t presetFlag);
  // Preset n (0..2) beside the program, through the import.
  ImageWrite LoadPresetConfig(int index);
  // The mouse's image into the file; true when the file was written.
  bool ExportDeviceImage(const base::CWideString& path);

  // --- The controls (UI thread) ---
  void ShowProfileKeys() override;
  // The captions and switches of the key mode, leaving the tab shown.
  void ShowKeyModeCaptions();
  void ShowFireSettings();
  virtual void ShowLedSettings();
  // The user chose DPI level n (1..7) as the active one.
  void SelectDpiLevel(int32_t level) override;

 protected:
  void BindControls() override;
  void ShowSettings() override;
  void OnTabShown(TabLabel label) override;
  base::CWideString AssignmentText(const ButtonBinding& binding) const override;
  void WriteBinding(int32_t keyMode, int32_t index) override;
  void WriteDpi(DpiChange change, int32_t level) override;
  void WriteKeyMode() override { WriteAtOnce(T2WWrite::KeyMode); }
  void SendWrite(T2WOp op, const base::CWideString& path = {}) {
    PageBase::SendWrite(static_cast<int32_t>(op), 0, path);
  }

  // Writes the setting to the mouse now (UI thread). Nothing while the UI
  // thread runs a worker's refresh: a refresh never writes back what it read.
  // A refusal is warned about, and the mouse is read again on the worker.
  // A binding write sends the one button changed.
  void WriteAtOnce(T2WWrite what, T2WButton button = {});

  // The driver variant's own behaviour; the T2W page's by default.
  // LED mode n (1..7) and on/off chosen by the user.
  virtual void ChooseLedMode(int32_t mode);
  virtual void ChooseLedOn(bool on);
  // The active level the user chose (level 1..7), before its write.
  virtual void StoreActiveDpiLevel(int32_t level);
  // Level n's value changed (the slider let go), before its write.
  virtual void StoreDpiValue(int32_t /*level*/, int32_t /*value*/) {}
  // The press-type switches: their routes and how a refresh shows them.
  virtual void RoutePressTypes();
  virtual void ShowPressTypes();
  // The mouse was opened for a commit or an image (worker).
  virtual void AfterMouseOpened() {}
  // The mouse was read: it holds what the buffers now hold (worker).
  virtual void AfterMouseRead() {}
  // The write was taken or refused; a refused change is taken back before
  // the mouse is read again (the thread of the write).
  virtual void AfterWrite(T2WWrite /*what*/, bool /*taken*/) {}

  // Sets the switch "<name>_<code>" without notification, when the layout has it.
  void ShowSwitch(std::u16string_view name, bool checked);

 private:
  // One read of the mouse; true when it was read. `fromImage`: the read
  // follows an image write or a refusal and offers the mouse no preset.
  bool ReadDevice(bool fromImage);
  // A refused write of the page's own (worker): the mouse read again, the warning.
  void ReportRefused();
  bool Perform(T2WWrite what, T2WButton button);
  // Perform, then AfterWrite.
  bool PerformAndSettle(T2WWrite what, T2WButton button);
  bool ApplyOperation(const WriteRequest& request);
  void RouteControls();
  void RouteFireControls();
  void RouteLedControls();
  // Keeps a fire edit within its limit while the user types; true when the
  // text was cut back (the edit then tells of its new text itself).
  static bool CutFireEdit(kit::TNotifyUI& msg);
  void TypeFireCount(kit::TNotifyUI& msg);
  void TypeFireTime(kit::TNotifyUI& msg);
  void ToggleContinuousFire(kit::TNotifyUI& msg);

  const T2WTraits& traits_;
  device::T2WView view_;
  // The gun switch showed when the page was built: it then shows in profile 2 only.
  bool gunSwitchVisible_ = false;
};

// The page of each family, under the name the program knows it by.
class CDialogMouseT2WSetting : public T2WPage {
 public:
  CDialogMouseT2WSetting(kit::CWindowWnd* owner, PageServices services)
      : T2WPage(T2WTraitsOf(DeviceFamily::T2W), owner, std::move(services)) {}
};

// The driver variant keeps its active DPI level, the level's value and the
// LED mode in its four state bytes (loaded with the page), which reach the
// mouse with the commit; its press types live on the page, each set by a
// pair of switches.
class CDialogMouseT2WDriverSetting : public T2WPage {
 public:
  CDialogMouseT2WDriverSetting(kit::CWindowWnd* owner, PageServices services)
      : T2WPage(T2WTraitsOf(DeviceFamily::T2W_Driver), owner, std::move(services)) {}

  void ShowLedSettings() override;

 protected:
  void ChooseLedMode(int32_t mode) override;
  void ChooseLedOn(bool on) override;
  void StoreActiveDpiLevel(int32_t level) override;
  void StoreDpiValue(int32_t level, int32_t value) override;
  void RoutePressTypes() override;
  void ShowPressTypes() override;
  void AfterMouseOpened() override;
  void AfterMouseRead() override;
  void AfterWrite(T2WWrite what, bool taken) override;

 private:
  DriverTempData& State() const { return *View().tempData; }
  // Keeps the active level and its value (state bytes 0 and 3) as the mouse holds them.
  void KeepHeldLevel();

  // The active level and its value as the mouse last took them: a refused
  // DPI change goes back to them, so the open of the read that follows
  // hands the mouse nothing it refused.
  SharedValue<uint8_t> heldActiveLevel_ = 0;
  SharedValue<uint8_t> heldLevelValue_ = 0;
};

}  // namespace pages
