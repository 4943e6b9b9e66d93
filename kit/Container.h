#pragma once
// Containers own their children and lay them out.

#include <memory>
#include <vector>

#include "kit/Control.h"

namespace kit {

class IContainerUI {
 public:
  virtual ~IContainerUI() = default;
  virtual CControlUI* GetItemAt(int index) const = 0;
  virtual int GetItemIndex(CControlUI* control) const = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* control) = 0;
  virtual bool AddAt(CControlUI* control, int index) = 0;
  virtual bool Remove(CControlUI* control) = 0;
  virtual bool RemoveAt(int index) = 0;
  virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  CWideString GetClassName() const override { return u"ContainerUI"; }

  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  // The container takes ownership of what it is given.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  // Removed controls are freed once the current message has been handled, so
  // a handler may remove the control that is calling it.
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  void SetVisible(bool visible) override;
  void SetInternalVisible(bool visible) override;

  Rect GetInset() const;
  void SetInset(const Rect& rc);
  int GetChildPadding() const;
  void SetChildPadding(int padding);

  // Scrolling: the position is always kept within the range.
  Size GetScrollPosition() const { return scrollPos_; }
  Size GetScrollRange() const { return scrollRange_; }
  void SetScrollPosition(Size pos, bool notify = true);

  void SetPos(const Rect& rc) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
  CControlUI* FindControl(const std::function<bool(CControlUI*)>& visit) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  // Lays children out inside `inner` (the rect less the inset). The base
  // stacks every child over the whole area.
  virtual void LayoutChildren(const Rect& inner);
  void LayoutFloat(CControlUI* child, const Rect& inner);
  void SetScrollRange(Size range);
  // Detaches a child and hands it to the window's deferred release.
  void Release(std::unique_ptr<CControlUI> child);

  std::vector<std::unique_ptr<CControlUI>> items_;

 private:
  Rect inset_;
  int childPadding_ = 0;
  Size scrollPos_;
  Size scrollRange_;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  CWideString GetClassName() const override { return u"VerticalLayoutUI"; }

 protected:
  void LayoutChildren(const Rect& inner) override;
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  CWideString GetClassName() const override { return u"HorizontalLayoutUI"; }

 protected:
  void LayoutChildren(const Rect& inner) override;
};

// Shows one child at a time.
class CTabLayoutUI : public CContainerUI {
 public:
  CWideString GetClassName() const override { return u"TabLayoutUI"; }
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;
  int GetCurSel() const { return current_; }
  bool SelectTab(int index);

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void LayoutChildren(const Rect& inner) override;

 private:
  int current_ = -1;
  int initialSelection_ = 0;
};

}  // namespace kit
