#pragma once
// What the application hands every page and every panel a page creates: the
// warning box, the assignment dialogs, the keyboard macro manager and the
// file dialogs. pages/ cannot reach editors/, macros/ or app/, so whatever a
// page opens beyond its own controls comes through here. An empty service
// does nothing (a dialog answers "cancelled").
//
// UI thread only.

#include <functional>

#include "base/WideString.h"
#include "device/Records.h"
#include "platform/FileDialogs.h"

namespace kit {
class CWindowWnd;
}

namespace pages {

class PanelHost;

struct PageServices {
  // A modal warning box showing the text of a text id ("*083") over the owner;
  // a text that is no id is shown as it is.
  std::function<void(kit::CWindowWnd* owner, const base::CWideString& textId)> warning;
  // The mouse family's button assignment dialog over the owner. It edits the
  // binding it is given (the caller's copy) and answers whether the user
  // confirmed a new assignment; a write of its own that the device refuses
  // it reports to the page given.
  std::function<bool(kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding, PanelHost* page)>
      editMouseKey;
  // The keyboard's key assignment dialog on a copy of one key; true on OK.
  std::function<bool(kit::CWindowWnd* owner, KeyAssignment& key)> editKeyboardKey;
  // Opens the keyboard macro manager over the owner.
  std::function<void(kit::CWindowWnd* owner)> openKeyboardMacroManager;
  // The open and save dialogs: the chosen path, or empty for a cancel.
  std::function<base::CWideString(kit::CWindowWnd* owner, const platform::FileDialogRequest& request)> fileDialog;

  void Warn(kit::CWindowWnd* owner, const base::CWideString& textId) const {
    if (warning) warning(owner, textId);
  }
  base::CWideString AskFile(kit::CWindowWnd* owner, const platform::FileDialogRequest& request) const {
    return fileDialog ? fileDialog(owner, request) : base::CWideString();
  }
};

}  // namespace pages
