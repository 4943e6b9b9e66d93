#pragma once
// The macro list control of every macro window: a kit list of text rows,
// some of them nodes of a tree under one invisible root, indented by row
// markup, and scrolled smoothly by the wheel on a control timer. UI thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/WideString.h"
#include "kit/List.h"
#include "macros/MacroNode.h"

// A content row's text: the step's icon from the group's strip between two
// spaces, then the caption. Icon and spaces are markup; the caption is data
// and shows as it is.
base::CWideString ContentRowText(std::u16string_view iconStrip, int icon, const base::CWideString& caption);

// The smooth scroll's arithmetic, apart from the control. A positive speed
// moves the content towards its top.
struct MacroListScroll {
  static constexpr int kMaxSpeed = 100;
  static constexpr int kNotch = 8;           // a notch in the direction already running, or from rest
  static constexpr int kReversingNotch = 12;  // a notch against the running direction

  int speed = 0;  // -kMaxSpeed..kMaxSpeed
  unsigned stepsTotal = 0;
  unsigned stepsLeft = 0;

  // speed x (stepsLeft / stepsTotal)^2, truncated towards zero.
  int CurrentStep() const;
  // One wheel notch, by the low word of the wheel event: 0 up, 1 down; any
  // other leaves the speed. The steps start again from the new speed.
  void Notch(unsigned direction);
  // Counts one tick off and answers the pixels it moves (positive: towards
  // the top); 0 when no step was left or the step came to nothing.
  int Tick();
  void Stop() { *this = {}; }
};

class MacroListUI : public kit::CListUI {
 public:
  static constexpr uint32_t SmoothScrollTimer = 10;
  static constexpr uint32_t kSmoothScrollPeriodMs = 50;

  MacroListUI();
  ~MacroListUI() override;

  base::CWideString GetClassName() const override { return u"MacroListUI"; }

  // The invisible root: its children are the top-level nodes in row order.
  // ClearNodes replaces it.
  MacroNode* rootNode() const { return root_.get(); }

  // A new node under `parent` (the root when none) with its row placed after
  // everything shown under the parent; none when the list refuses the row or
  // the parent has no row in this list. The row is hidden when the parent is
  // collapsed or hidden.
  MacroNode* AddNode(const base::CWideString& text, MacroNode* parent = nullptr);
  // The same with the row at list position `index` and the node at that
  // position among the parent's children (its last place at most).
  MacroNode* InsertNode(const base::CWideString& text, int index, MacroNode* parent = nullptr);
  // The row at `index`, with its node and the node's subtree when it carries
  // one; false when there is no text row there.
  bool RemoveRow(int index);
  // The node, its subtree and their rows; false for none, the root or a node
  // of another list.
  bool RemoveNode(MacroNode* node);
  // Every row and every node go; a fresh root follows.
  void ClearNodes();
  void RemoveAll() override { ClearNodes(); }

  // Only text rows ("ListLabelElementUI") are taken; anything else is
  // refused and stays the caller's.
  bool Add(kit::CControlUI* control) override;
  bool AddAt(kit::CControlUI* control, int index) override;

  // The list's own visibility only: showing the list again never unhides a
  // row hidden under a collapsed node.
  void SetVisible(bool visible) override;
  void SetInternalVisible(bool visible) override;

  const MacroListScroll& Scroll() const { return scroll_; }

 protected:
  void OnControlEvent(kit::TEventUI& event) override;

 private:
  // Creates the row and node of AddNode/InsertNode and places them; none
  // when the row is refused, with nothing changed.
  MacroNode* PlaceNode(const base::CWideString& text, MacroNode* parent, int rowIndex, size_t childIndex);
  void OnSmoothScrollTick();
  void StopSmoothScroll();

  std::unique_ptr<MacroNode> root_;
  MacroListScroll scroll_;
};
