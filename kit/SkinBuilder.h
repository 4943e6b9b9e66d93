#pragma once
// Builds a control tree from an XML layout of the skin.

#include "kit/Control.h"

namespace kit {

class CPaintManagerUI;

struct SkinError {
  CWideString file;
  int line = 0;  // 0 when the file could not be read at all
  CWideString message;
  // "XML\main_frame.xml, line 12: <what went wrong>"
  CWideString Describe() const;
};

class CSkinBuilder {
 public:
  // `layout` is a file below the resource path, or the XML itself when it
  // starts with '<'. Tags the kit does not know go to `callback` (compared
  // without case by the callback); a tag nobody makes is skipped with what
  // it holds. The `Window` element's size, caption, fonts, defaults and named
  // styles go to `manager`. With a `parent` container the built controls are
  // added to it. Returns the first top-level control, or none on error (see
  // GetLastError) or when the layout holds no control.
  CControlUI* Create(const CWideString& layout, const CWideString& type, IDialogBuilderCallback* callback,
                     CPaintManagerUI* manager, CControlUI* parent = nullptr);
  bool HasError() const { return failed_; }
  const SkinError& GetLastError() const { return error_; }

  // The kit's own controls by tag (without case): Control, Container,
  // VerticalLayout, HorizontalLayout, TabLayout, Label, Text, Button, Option,
  // CheckBox, Edit, Progress, Slider, Combo, ListLabelElement, GifAnim,
  // List, TreeView, TreeNode.
  static CControlUI* CreateKitControl(const CWideString& tag);

 private:
  bool failed_ = false;
  SkinError error_;
};

}  // namespace kit
