#pragma once
// The open and save dialog drawn with the kit itself, so that it looks and
// behaves the same on every desktop (and in a headless test), in the
// program's language. UI thread only.

#include <filesystem>
#include <vector>

#include "kit/Window.h"
#include "platform/FileDialogs.h"

namespace kit {

class CContainerUI;

class CFileDialogWnd : public WindowImplBase {
 public:
  explicit CFileDialogWnd(platform::FileDialogRequest request);

  CWideString GetWindowClassName() const override { return u"FileDialog"; }

  // Shows the dialog modally; the full path of the chosen file, or empty.
  // Without a folder in the request it starts where the last file of this
  // run was chosen, else in the user's home.
  static CWideString Run(const platform::FileDialogRequest& request, HWND owner = 0);
  // Starts the next dialog as the first of a run does.
  static void ForgetLastFolder();

  // The folder listed now and the path accepted by OK (empty until then).
  const std::filesystem::path& Folder() const { return folder_; }
  const CWideString& Chosen() const { return chosen_; }

  void OnNotify(TNotifyUI& msg) override;

 protected:
  CWideString GetSkinFileName() const override;
  void OnWindowReady() override;
  CWideString GetCancelButtonName() const override { return u"cancelbtn"; }
  CWideString GetDefaultButtonName() const override { return u"okbtn"; }
  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void EnterFolder(const std::filesystem::path& folder);
  void ListEntries();
  void Accept();
  bool ConfirmReplace(const CWideString& name);

  // The file row clicked last: its name as shown in the name field and as
  // the program's text of its bytes.
  struct Picked {
    CWideString shown;
    CWideString exact;
  };

  platform::FileDialogRequest request_;
  Picked picked_;
  std::filesystem::path folder_;
  CWideString chosen_;
  CContainerUI* entries_ = nullptr;
};

// Registers the kit dialog as the program's file dialog.
void InstallKitFileDialogs();

}  // namespace kit
