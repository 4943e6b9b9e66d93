#pragma once
// What the macro recorders and editors share: the press and release counts
// of a recording and their balancing, row texts of the macro content list,
// nodes of the macro folder trees and the name-in-use test (the T2W check
// byte now sits with the byte code, which this header still brings along).
// UI thread only.

#include <cstdint>
#include <span>

#include "device/SettingsBuffers.h"
#include "kit/PaintManager.h"
#include "kit/TreeView.h"
#include "kit/Types.h"
#include "base/WideString.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroListUI.h"

// Event codes of the key press rows.
inline constexpr int32_t kKeyPressEventTypes[] = {0x81, 0x82};
// Event codes of the mouse button press rows.
inline constexpr int32_t kButtonPressEventTypes[] = {0xA1, 0xA2, 0xA4, 0xA8, 0xB0};

// Empties the four recording counters.
void ClearRecordCounters();
// Takes surplus press rows out of the list's rows (the root's children); true
// when every key and button was released as often as pressed. The counters
// stay as they are, and so do the lines on screen until the list is refilled.
bool BalanceRecordedPresses(MacroListUI* list);
// Takes the last n key press rows with that value out of the root's children.
void RemoveSurplusKeyPresses(int32_t key, int32_t n, MacroListUI* list);
// Takes the last n button press rows whose button has that text out of the
// root's children. Release rows stay, so no button is left held.
void RemoveSurplusButtonRows(const base::CWideString& buttonText, int32_t n, MacroListUI* list);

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
