#pragma once
// What the pages of every mouse (the N8Px and T2W groups) do alike with the
// buttons and the DPI panel: the button captions, the assignment dialog on a
// copy of a binding, the DPI slider, count and colour, and the fire edits'
// limit while the user types. It owns the controls every mouse page shares
// (MousePageControls) and routes their notifications. It works on the family's device::MouseView;
// the group says through its hooks how a caption reads and how a changed
// binding or DPI setting reaches the mouse.
//
// Threads: the UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/WideString.h"
#include "device/MouseView.h"
#include "device/Records.h"
#include "pages/MouseCommon.h"
#include "pages/PageBase.h"

namespace kit {
class CControlUI;
class COptionUI;
class CProgressUI;
}  // namespace kit

namespace pages {

// What of the DPI panel the user changed, for the group's write.
enum class DpiChange {
  Count,   // the number of levels in use, with the active level
  Value,   // one level's slider
  Colour,  // one level's colour
};

class MousePage : public PageBase {
 public:
  MousePage(DeviceFamily family, kit::CWindowWnd* owner, const PageShape& shape, PageServices services);
  ~MousePage() override;

  // The family's buffers as every mouse page sees them.
  const device::MouseView& Mouse() const { return mouse_; }
  // None before the skin is built.
  MousePageControls* MouseControls() const override { return controls_.get(); }

  // The assignment dialog on a copy of the binding of button `index` of the
  // current key mode; on OK the copy goes into the buffers, the caption
  // `captionName` shows it and the group writes it (WriteBinding).
  void OpenKeyAssignDialog(size_t index, const base::CWideString& captionName);
  // The user chose DPI level n (1..7) as the active one.
  virtual void SelectDpiLevel(int32_t level) = 0;
  // Level n's slider (the sender) was let go: its position becomes the level's value.
  void ApplyDpiSlider(int32_t level, const kit::CProgressUI& slider);
  // Level n's colour through the colour picker.
  void PickDpiColour(int32_t level);
  // Item `item` of the DPI count combo: that many levels in use, the last
  // of them active, one write.
  void ChangeDpiCount(int32_t item);
  // The DPI panel from the buffers: the levels in use and the active one,
  // each level's slider, value text and colour, the count combo.
  virtual void ShowDpiLevels();

  // The mouse changed its own key mode or DPI level (its library's change
  // report, on the UI thread). A new key mode shows its captions; a new
  // level is shown once the mouse settled, the window answering meanwhile.
  // A report of what the page holds changes nothing; nothing is written.
  void DeviceChangedCallback(int32_t keyMode, int32_t dpiLevel);

 protected:
  // The caption of a binding in the group's words.
  virtual base::CWideString AssignmentText(const ButtonBinding& binding) const = 0;
  // Writes the binding of button `index` of key mode `keyMode`, just changed.
  virtual void WriteBinding(int32_t keyMode, int32_t index) = 0;
  // Writes the DPI settings after the change; `level` (1..7) is the level
  // changed, -1 for the count.
  virtual void WriteDpi(DpiChange change, int32_t level) = 0;
  // Writes the key mode the user just chose.
  virtual void WriteKeyMode() = 0;

  // Binds the shared controls and takes their routes, then routes the
  // controls every mouse page has alike: the profile tabs, the profile
  // options and the single profile label, the button captions and icons, the
  // DPI level checks, sliders, colour buttons and count combo. A group's
  // route for the same control and notification replaces the shared one.
  void BindControls() override;
  // Every tab label to its normal look.
  void ResetTabImages() override;
  // A click on a plain tab label showed its tab.
  virtual void OnTabShown(TabLabel) {}
  // The binding of button i (0-based) in the current key mode's table; none
  // past the end of that table or of key mode 0's, whose size counts the buttons.
  ButtonBinding* BindingAt(size_t index) const;
  // Every button caption from the current key mode's table; a button that
  // table lacks shows none, not the one an earlier key mode left there.
  void ShowKeyCaptions();
  // The controls of the levels in use enabled, the others disabled; the
  // active level's check box ticked without notification.
  void ShowDpiLevelsInUse();
  // Whether the page shows the key mode its buffers hold, as the last move
  // to a key mode's buttons left it: a read that finds that key mode keeps
  // the user's tab and profile.
  bool KeyModeShown() const { return keyModeShown_ && *keyModeShown_ == mouse_.profile; }
  // The page just went to the buffers' key mode.
  void MarkKeyModeShown() { keyModeShown_ = mouse_.profile; }
  // Keeps a fire count or time edit within 0..limit while the user types;
  // an empty edit is left alone.
  static void LimitFireEdit(kit::TNotifyUI& msg, long limit);

  // The controls of one DPI level, found once when the page binds its
  // controls; none where the layout lacks one.
  struct DpiRow {
    kit::COptionUI* check = nullptr;
    kit::CProgressUI* slider = nullptr;
    kit::CControlUI* colour = nullptr;
  };
  // The row of DPI level n (1..7); none for another n.
  const DpiRow* DpiRowOf(int32_t level) const;

 private:
  // A click on profile tab `keyMode` + 1: the buttons' tab, that key mode's
  // captions, the tab selected, the write.
  void ShowProfileTab(int32_t keyMode);

  std::unique_ptr<MousePageControls> controls_;
  device::MouseView mouse_;
  std::optional<int32_t> keyModeShown_;
  std::array<DpiRow, kDpiLevelCount> dpiRows_{};
  // The change report's DPI level waits for the mouse to settle.
  uint32_t settleTimer_ = 0;
};

}  // namespace pages
