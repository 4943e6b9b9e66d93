/*
 * Runs a key assignment dialog from creating its window to applying the choice. EditAssignment
 * blocks in RunModal while OnNotify turns button clicks into a close result, sends modifier box
 * clicks to the key text and leaves other clicks to the derived dialog. Result 1 leads to
 * ApplyAssignment, any other result drops the choice.
 */
#include "editors/KeyEditBase.h"

#include <utility>

#include "base/TextResources.h"
#include "kit/Controls.h"
#include "platform/DebugOutput.h"

namespace editors {

using base::CWideString;

// Both callbacks hold this object, and the modifier bits are read when the capture asks, not
// copied here.
KeyEditBase::KeyEditBase(const KeyEditSetup& setup, kit::CWindowWnd* owner, AssignmentWarning warning)
    : owner_(owner),
      suffix_(setup.suffix),
      traceNotifications_(setup.traceNotifications),
      warning_(std::move(warning)),
      boxes_(paintManager_, setup.suffix),
      capture_(setup.capture, [this] { return ModifierBits(); },
               [this](const input::CapturedKey& key) { OnKeyCaptured(key); }) {}

KeyEditBase::~KeyEditBase() { RemoveKeyboardHook(); }

kit::CControlUI* KeyEditBase::Find(const CWideString& name) const { return paintManager_.FindControlByName(name); }

bool KeyEditBase::EditAssignment() {
  const kit::HWND parent = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  Create(parent, WindowText(), kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT, kit::CW_USEDEFAULT);
  const int result = RunModal();
  // A warning the choice raises takes its keys for itself.
  RemoveKeyboardHook();
  // ApplyAssignment is not called unless the result is 1, so cancelling writes nothing.
  const bool applied = result == 1 && ApplyAssignment();
  // The outcome sits in a local because no member may be touched after this; the caller's pointer
  // is dead too.
  delete this;
  return applied;
}

void KeyEditBase::Warn(std::u16string_view textId) const {
  if (warning_) warning_(owner_, base::CTextResources::LookupText(CWideString(textId)));
}

void KeyEditBase::CentreOnOwner(kit::Size size) {
  ResizeClient(size);
  // The owner's window owns the dialog, so the kit centres over it.
  CenterWindow();
}

void KeyEditBase::OnWindowReady() {
  CentreOnOwner(paintManager_.GetInitialSize());
  FillDialog();
  // Scaling changes the window's size, so the second centring takes the current client size
  // instead of the skin's initial one.
  if (kit::CPaintManagerUI::ScaleForWideScreen()) CentreOnOwner(GetClientSize());
}

void KeyEditBase::OnNotify(kit::TNotifyUI& msg) {
  const CWideString sender = msg.sender != nullptr ? msg.sender->GetName() : CWideString();
  if (traceNotifications_) platform::OutputDebugString(sender + u"-" + msg.type + u";");
  if (!msg.type.EqualsNoCase(kit::notify::kClick)) {
    OnOtherNotify(msg);
    return;
  }
  // Compares with the suffix added: for suffix "_X", "btn_ok" matches a sender named "btn_ok_X".
  auto is = [&](std::u16string_view stem) { return sender.EqualsNoCase(Name(stem).Str()); };
  if (is(u"btn_ok")) {
    Close(1);
  } else if (is(u"btn_cancel") || is(u"btn_colse")) {
    Close(2);
  } else if (is(u"btn_reset")) {
    // Closing with 1 makes EditAssignment apply the choice, so OnReset must leave behind the state
    // that ApplyAssignment is to write.
    OnReset();
    RemoveKeyboardHook();
    Close(1);
  } else if (const ModifierBox* box = boxes_.BoxNamed(sender)) {
    const auto* check = dynamic_cast<kit::CCheckBoxUI*>(msg.sender);
    OnModifierBoxClick(*box, check != nullptr && check->IsChecked());
  } else {
    // Any unrecognised click lands here, including one without a sender, whose name is empty.
    OnTabClick(sender);
  }
  paintManager_.NeedUpdate();
}

bool KeyEditBase::OnDialogKey(char16_t key) { return !capture_.Installed() && WindowImplBase::OnDialogKey(key); }

void KeyEditBase::OnModifierBoxClick(const ModifierBox& box, bool wasChecked) {
  ModifierBoxes::ToggleText(KeyText(), box, wasChecked);
}

void KeyEditBase::OnKeyCaptured(const input::CapturedKey& key) {
  if (kit::CControlUI* text = KeyText()) text->SetText(key.text);
}

}  // namespace editors
