#pragma once
// Rows of lists and combos, and the combo box.

#include <algorithm>

#include "kit/Container.h"
#include "kit/Controls.h"

namespace kit {

class IListItemUI;

class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  // Index of the selected row, or −1.
  virtual int GetCurrentSelection() const = 0;
  // Selects the row (−1 clears); true when the selection is now that row.
  virtual bool SelectItem(int index, bool takeFocus = false) = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  // Position among all rows of the owner, shown or hidden.
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual IListOwnerUI* GetOwner() const = 0;
  virtual void SetOwner(IListOwnerUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  virtual void SetSelectedState(bool selected) = 0;
};

// What lists and combos share about their rows: the selection mark moves
// from `current` to `index` (−1 for none; false when out of range), and rows
// from `from` on learn their position again.
bool MoveRowSelection(const CContainerUI& rows, int& current, int index);
void RenumberRows(const CContainerUI& rows, int from = 0);

// The row kind of lists and combos: a text line.
class CListLabelElementUI : public CLabelUI, public IListItemUI {
 public:
  CWideString GetClassName() const override { return u"ListLabelElementUI"; }
  int GetIndex() const override { return index_; }
  void SetIndex(int index) override { index_ = index; }
  IListOwnerUI* GetOwner() const override { return owner_; }
  void SetOwner(IListOwnerUI* owner) override { owner_ = owner; }
  bool IsSelected() const override { return selected_; }
  void SetSelectedState(bool selected) override { SetLook(selected_, selected); }
  Size EstimateSize(Size available) override;
  void Paint(render::RenderContext& ctx) override;

 protected:
  void OnControlEvent(TEventUI& event) override;

 private:
  int index_ = -1;
  IListOwnerUI* owner_ = nullptr;
  bool selected_ = false;
};

// A drop-down choice. Its rows are hidden (internally) while the drop-down
// is closed. Its text is the selected row's text.
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  // The open list's scroll bar, unscaled.
  static constexpr int kDropScrollBarWidth = 10;
  ~CComboUI() override;
  CWideString GetClassName() const override { return u"ComboUI"; }
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;

  CWideString GetText() const override;
  int GetCurrentSelection() const override { return current_; }
  // Selects without telling anyone (−1 clears the selection).
  bool SelectItemAt(int index);
  // Selects as the user would: "itemselect" when the selection changes.
  bool SelectItem(int index, bool takeFocus = false) override;

  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  bool IsDropDownOpen() const { return open_; }
  // Where the open list lies, in its window's client coordinates (empty
  // while closed): below the combo, or above it when there is more room
  // there, never over it, and no taller than the room of the monitor's work
  // area on that side; what does not fit scrolls.
  Rect GetDropBox() const { return open_ ? dropBox_ : Rect{}; }
  // How far the open list is scrolled, in pixels, and how far it can be.
  int GetDropScroll() const { return dropScroll_; }
  int GetDropScrollRange() const { return std::max(0, dropContent_ - dropBox_.Height()); }
  void SetDropScroll(int pixels);
  // The scroll bar of an open list that scrolls (empty otherwise), and its thumb.
  Rect GetDropScrollBar() const;
  Rect GetDropScrollThumb() const;
  // Return opens the drop-down; while it is open both keys work its rows.
  bool KeepsDialogKey(char16_t key) const override { return open_ || key == vk::kReturn; }
  void SetDropDownOpen(bool open);
  bool IsTabStop() const override { return true; }
  // The row the keyboard (or the pointer) marks in the open drop-down, −1
  // for none. Up, Down, Home and End move it, Return selects it, Escape
  // closes the drop-down unchanged; Return or Space opens a closed one.
  int GetHighlight() const { return highlight_; }
  void SetHighlight(int index);

  // Colours of the open list. The skin may give them ("dropbkcolor",
  // "dropbordercolor", "itemtextcolor", "itemhotbkcolor",
  // "itemselectedbkcolor", "itemselectedtextcolor"); otherwise they follow the combo's own field, so
  // a dark combo drops a dark list.
  struct DropLooks {
    Color back = 0;
    Color border = 0;
    Color text = 0;
    Color hot = 0;
    Color selected = 0;
    Color selectedText = 0;
  };
  DropLooks GetDropLooks() const;

  void SetVisible(bool visible) override;
  void SetInternalVisible(bool visible) override;
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;
  void LayoutChildren(const Rect& inner) override;

 private:
  void ShowRows();
  // A combo that went out of sight closes its drop-down, without a redraw of its own.
  void CloseUnseen();
  bool OnKeyDown(char16_t key);
  // Scrolls the open list so that the row shows whole.
  void ScrollRowIntoView(int index);
  // The scroll position that puts the thumb's middle at `y` (client coordinates).
  void ScrollThumbTo(int y);

  int current_ = -1;
  int initialSelection_ = -1;
  int highlight_ = -1;
  bool open_ = false;
  bool draggingThumb_ = false;
  Rect dropBox_;
  int dropContent_ = 0;  // the height of every shown row together
  int dropScroll_ = 0;
};

}  // namespace kit
