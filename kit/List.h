#pragma once
// The list: rows (CListLabelElementUI, tree nodes) stacked top to bottom,
// one selected row, inline markup in row texts, a right-click "menu".

#include <vector>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Markup.h"

namespace kit {

// Lists derive from it and override Add/AddAt (filters), RemoveAll,
// SetVisible/SetInternalVisible and OnControlEvent (wheel, control timers).
// Events a row does not handle (wheel, right button) reach the list's
// OnControlEvent through the row's parent chain.
class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();
  ~CListUI() override;

  CWideString GetClassName() const override { return u"ListUI"; }

  int GetCurrentSelection() const override { return current_; }
  // Selects as the user would: "itemselect" (wParam new index, lParam old)
  // only when the selection changes. −1 clears.
  bool SelectItem(int index, bool takeFocus = false) override;
  // Selects without telling anyone.
  bool SelectItemAt(int index);

  // Rows keep their own internal visibility when added (a row hidden under
  // a collapsed node stays hidden).
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  // Constant time for a row of this list (rows keep their index).
  int GetItemIndex(CControlUI* control) const override;
  // Removing the selected row moves the selection to the row now at that
  // index, else to the new last row, else to none, and reports "itemselect".
  bool RemoveAt(int index) override;
  // Leaves no selection and tells nobody.
  void RemoveAll() override;

  // Row texts read as inline markup (see Markup.h) instead of plain text.
  void EnableItemMarkup(bool enable = true);
  bool IsItemMarkupEnabled() const { return markup_; }
  // What row `index` shows: its markup runs, or one text run when markup is off.
  std::vector<MarkupRun> GetItemRuns(int index) const;
  CWideString GetItemPlainText(int index) const;

  // A right click on the list or a row sends "menu" (sender the list, the
  // point in client coordinates). Skin attribute "menu".
  void SetContextMenuUsed(bool used) { menu_ = used; }
  bool IsContextMenuUsed() const { return menu_; }

  // Scrolls so that the row is in view.
  void EnsureVisible(int index);
  // One wheel notch in pixels (unscaled).
  int GetScrollLine() const { return scrollLine_; }

  Color GetItemTextColor() const { return itemTextColor_; }
  Color GetSelectedItemTextColor() const { return selectedItemTextColor_; }
  Color GetHotItemTextColor() const { return hotItemTextColor_; }
  Color GetSelectedItemBkColor() const { return selectedItemBkColor_; }
  Color GetHotItemBkColor() const { return hotItemBkColor_; }
  int GetItemFont() const { return itemFont_; }


 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;
  void LayoutChildren(const Rect& inner) override;
  // Row indices after rows came or went.
  void Renumber(int from = 0);
  // Moves the selection after rows [first, first + count) were taken out,
  // while the selection was `removedSelection` (or none), and reports it.
  void SelectionAfterRemoval(int first, int count, bool selectedRemoved);
  // Hooks a new row: owner, "itemclick".
  virtual void AdoptRow(CControlUI* row);

 private:
  int current_ = -1;
  bool markup_ = false;
  bool menu_ = false;
  int scrollLine_ = 22;
  Color itemTextColor_ = 0;
  Color selectedItemTextColor_ = 0;
  Color hotItemTextColor_ = 0;
  Color selectedItemBkColor_ = 0;
  Color hotItemBkColor_ = 0;
  int itemFont_ = -1;
};

}  // namespace kit
