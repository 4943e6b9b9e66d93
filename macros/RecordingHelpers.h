#pragma once
// What the macro editors share: row texts of the macro content list, nodes
// of the macro folder trees and the name-in-use test (the T2W check byte
// sits with the byte code, which this header still brings along).
// UI thread only.

#include <cstdint>

#include "device/SettingsBuffers.h"
#include "kit/PaintManager.h"
#include "kit/TreeView.h"
#include "kit/Types.h"
#include "base/WideString.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroListUI.h"

// Stores text and value in the node and shows the text in its row, indented
// by "<x 6>" and one "<x 24>" per level. The text is markup (a content row's
// icon and spaces); whoever puts data in it escapes that part.
void SetMacroNodeText(MacroNode* node, const base::CWideString& text, int32_t value);

// Appends a new tree node with that text and those colours to the parent; a
// node the parent refuses is freed.
void AddTreeNode(kit::CTreeNodeUI* parent, const base::CWideString& text, const base::CWideString& folderAttr,
                 kit::Color textColor, kit::Color hotTextColor, kit::Color selectedTextColor);

// Whether an entry of the list has exactly that name (case-sensitive).
bool MacroNameInList(const base::CWideString& name, const MacroList& list);
