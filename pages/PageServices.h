#pragma once
// What the application hands every page and every panel a page creates: the
// warning box, the assignment dialogs, the keyboard macro manager and the
// file dialogs. pages/ cannot reach editors/, macros/ or app/, so whatever a
// page opens beyond its own controls comes through here. An empty service
// does nothing (a dialog answers "cancelled").
//
// UI thread only.

#include <cstdint>
#include <functional>

#include "base/WideString.h"
#include "device/Records.h"
#include "platform/FileDialogs.h"

namespace kit {
class CWindowWnd;
}

namespace pages {

class PanelHost;

// What the keyboard key dialog edits: a copy of one key of the current
// profile, named by its map name ("KB_%02X", or "FN_1".."FN_12" with `fnKey`,
// where the dialog's list may move `name` to another FN key). On OK `key`
// holds the new assignment and, for a combination, `comboCode` its code
// (first key << 8 | second key); the page then finds the key again by its
// name and applies the copy.
struct KeyboardKeyChoice {
  int32_t profile = 0;
  bool fnKey = false;
  base::CWideString name;
  KeyAssignment key;
  int32_t comboCode = 0;
};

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
  // The keyboard's key assignment dialog on a copy of one key (of the FN list
  // when `choice.fnKey`; the dialog may move the choice to another FN key).
  // On OK it puts the key, the combination table and the macro slots into
  // the buffers, or refuses with its own warning; true when it changed them.
  std::function<bool(kit::CWindowWnd* owner, KeyboardKeyChoice& choice)> editKeyboardKey;
  // Opens the keyboard macro manager over the owner, its dialogs and
  // warnings through the services given (the page's own); while empty the
  // page's button for it is disabled.
  std::function<void(kit::CWindowWnd* owner, const PageServices& services)> openKeyboardMacroManager;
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
