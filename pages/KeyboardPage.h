#pragma once
// The keyboard (R4K) page, CDialogKeySetting. It builds its skin before it
// loads its key tables and macro list, creates no sub-panels, writes no
// trace and answers neither "Update_Profile" nor "Change_Language_Profile".
// Key, profile and LED changes stay in the keyboard's buffers until the user
// asks for the write-all; export, import and reset to defaults are the
// page's other operations. Nothing else writes.
//
// Threads: ReadDeviceSettings, ApplyDeviceOperation and the image routines
// run on the device worker and reach the controls only through
// RunOnUiThread; everything else runs on the UI thread.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SharedValue.h"
#include "pages/PageBase.h"

namespace kit {
class CButtonUI;
class CCheckBoxUI;
class CComboUI;
class CGifAnimUI;
class COptionUI;
class CSliderUI;
}  // namespace kit

namespace pages {

// Operation codes of "WRITE_R4KDATA".
enum class KeyboardOp : int32_t {
  WriteAll = 0,  // both profiles, the active profile, the macros, both LED records
  Export = 1,    // the keyboard's image into the request's file
  Import = 2,    // the request's file into the keyboard, then a read
  Reset = 3,     // the default image (the request's file) into the keyboard, then a read
};

// When a key's picture is chosen: by a refresh, or right after the key
// dialog's OK (until the next refresh).
enum class KeyImageMoment { Refresh, AfterEdit };

// The picture, relative to the skin folder, a key shows for its default and
// assigned codes. A refresh tells the space bar's usage apart (its own wide
// pair); after an edit only the folder-less pair is used.
std::u16string_view KeyImageOf(int32_t defaultCode, int32_t assignedCode, KeyImageMoment moment);

// The warnings of the keyboard's transfers: its opening failed, or the
// transfer (or the file it was to use) did.
inline constexpr std::u16string_view kKeyboardNotOpenedText = u"*081";
inline constexpr std::u16string_view kTransferFailedText = u"*083";
// The warning for a key whose new macro finds no free slot on the keyboard.
inline constexpr std::u16string_view kNoMacroSlotText = u"*080";

class CDialogKeySetting : public PageBase {
 public:
  CDialogKeySetting(kit::CWindowWnd* owner, PageServices services);

  // Opens the keyboard and reads both profiles' keys, both LED records and
  // the active profile, then refreshes the page. A read that fails leaves
  // its buffer as the library left it and is remembered: the next write-all
  // reads it again before it writes anything. On the worker.
  void ReadDeviceSettings() override;
  // The request's KeyboardOp, on the worker.
  void ApplyDeviceOperation(const WriteRequest& request) override;
  // Its key, profile and LED changes wait for the write-all.
  bool KeepsUnsavedChanges() const override { return true; }

  // --- The controls (UI thread) ---
  // The LED controls from the current profile's record.
  void RefreshLedPanel();
  // The key dialog on a copy of the current profile's key of that map name;
  // on OK the key, found again by its name, takes the copy. Nothing is sent.
  void OpenKeyAssignDialog(const base::CWideString& keyName);
  // The same for the current profile's FN keys, starting on "FN_1".
  void OpenFnKeyDialog();
  // Asks for the file to import into the keyboard; a cancel asks nothing of it.
  void AskImportPath();
  // Asks for the file the keyboard's image goes to.
  void AskExportPath();
  // The default image beside the program into the keyboard.
  void ResetToDefaults();

  // --- The device (worker) ---
  // The keyboard's image into the file; true when the file was written.
  bool ExportDeviceImage(const base::CWideString& path);
  // The image file into the keyboard, then a read. A file that is not one
  // image is refused with "*083", as is, for the default image, a missing one.
  bool ImportDeviceImage(const base::CWideString& path, bool defaultImage);

 protected:
  void SendWrite(KeyboardOp op, const base::CWideString& path = {}) {
    PageBase::SendWrite(static_cast<int32_t>(op), 0, path);
  }
  void BindControls() override;
  // Key pictures, profile option and LED controls of the current profile.
  void ShowSettings() override;

 private:
  // The reads of the last read that failed, one bit each.
  enum FailedRead : uint32_t {
    kKeysUnread = 1,
    kLed0Unread = 2,
    kLed1Unread = 4,
    kProfileUnread = 8,
  };

  // The reads named in `reads` into the buffers; the ones that failed.
  uint32_t Read(uint32_t reads);
  // Any refused call: the remaining ones still run, then the page reads the
  // keyboard again and warns.
  void WriteAll(const WriteRequest& request);
  int32_t Profile() const;
  void OpenKeyDialog(const base::CWideString& name, bool fnKey);
  // Shows or hides the busy animation, from the worker.
  void ShowBusy(bool busy);

  struct KeyButton {
    base::CWideString name;
    kit::CButtonUI* button;
  };
  // The children of "key_button_container", each with its key's map name.
  std::vector<KeyButton> keys_;
  std::array<kit::COptionUI*, 2> profileOptions_{};
  kit::CComboUI* ledType_ = nullptr;
  kit::CSliderUI* ledSpeed_ = nullptr;
  kit::CSliderUI* ledLight_ = nullptr;
  kit::CControlUI* ledSpeedText_ = nullptr;
  kit::CControlUI* ledLightText_ = nullptr;
  kit::CCheckBoxUI* ledSync_ = nullptr;
  kit::CGifAnimUI* loading_ = nullptr;
  SharedValue<uint32_t> failedReads_ = 0;
};

}  // namespace pages
