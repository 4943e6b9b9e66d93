/*
 * Runs a small modal window that asks for one answer, with a table choosing by mode which controls
 * are visible. An Ask method calls Run, which creates the window and blocks until it closes.
 * OnWindowReady prepares the controls through SetUpFields, and while the user types, OnNotify has
 * CorrectFields pull numbers back into range. In Key mode a keyboard capture fills the fields and
 * capturedKey_ instead. After the close the Ask method reads the controls, and the caller's output
 * is written only when the close result was 1.
 */
#include "macros/MacroStepDialog.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "input/KeyCodes.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "macros/MacroControls.h"
#include "platform/DebugOutput.h"

namespace macros {

using base::CWideString;

namespace {

// Move steps are one signed byte per axis.
constexpr long kMoveMin = -128;
constexpr long kMoveMax = 127;

// What a mode does with a control the skin starts it with: leave it as the
// skin has it, show it or hide it.
enum class Look : uint8_t { Skin, Shown, Hidden };

// One row of the table below: the look SetUpFields applies to the two fields, their captions, the
// warning and the combo in one mode.
struct ModeLayout {
  MacroEditMode mode;
  Look first;
  Look second;
  Look xCaption;
  Look yCaption;
  Look warning;
  Look combo;
};

constexpr Look S = Look::Skin;
constexpr Look V = Look::Shown;
constexpr Look H = Look::Hidden;

// LayoutOf finds rows by their mode, so their order is free. A new mode needs a row here, a
// matching array size and a case in SetUpFields; a size above the row count would add zeroed rows
// that read as Name.
constexpr std::array<ModeLayout, 9> kModeLayouts = {{
    //                            first second x  y  warning combo
    {MacroEditMode::Name,          S, H, H, H, S, H},
    {MacroEditMode::Rename,        S, H, H, H, S, H},
    {MacroEditMode::ConfirmDelete, H, H, H, H, V, H},
    {MacroEditMode::Key,           S, H, H, H, S, H},
    {MacroEditMode::Move,          V, V, V, V, S, H},
    {MacroEditMode::Delay,         S, H, H, H, S, H},
    {MacroEditMode::MoveX,         V, H, V, H, S, H},
    {MacroEditMode::MoveY,         H, V, H, V, S, H},
    {MacroEditMode::MouseButton,   H, H, H, H, H, V},
}};

// The reference points into the constant table, so it stays valid for the whole run. A number cast
// to the enum without a row, such as 4, ends the program.
const ModeLayout& LayoutOf(MacroEditMode mode) {
  for (const ModeLayout& layout : kModeLayouts) {
    if (layout.mode == mode) return layout;
  }
  std::fprintf(stderr, "MacroStepDialog: mode %d is none of the dialog's\n", static_cast<int>(mode));
  std::abort();
}

void Apply(kit::CControlUI* control, Look look) {
  if (control != nullptr && look != Look::Skin) control->SetVisible(look == Look::Shown);
}

bool IsMove(MacroEditMode mode) {
  return mode == MacroEditMode::Move || mode == MacroEditMode::MoveX || mode == MacroEditMode::MoveY;
}

// A field's number outside low..high becomes the nearer bound, in the field.
void Bound(kit::CEditUI* field, long low, long high) {
  // The value is read once, so at most one of the two corrections applies: with -128..127, 200
  // becomes 127 and -300 becomes -128. A number in range leaves the text untouched, so a text
  // change raised by the correction itself finds nothing more to do.
  if (field == nullptr) return;
  const long value = field->GetText().ToLong();
  if (value < low) field->SetText(CWideString::Format(u"%d", low));
  if (value > high) field->SetText(CWideString::Format(u"%d", high));
}

CWideString ClassNameOf(const MacroTraits& traits) {
  return MacroControlName(traits, u"MacroEdit");
}

// Keys are reported on release, and modifier keys are let through because OnKeyCaptured has its
// own branch for them.
input::KeyCaptureOptions ReleaseCapture() {
  input::KeyCaptureOptions options;
  options.message = input::KeyCaptureOptions::Message::KeyUp;
  options.skipModifierKeys = false;
  options.twoKeyWindow = false;
  return options;
}

}  // namespace

// className_ is built from traits_, so traits_ must stay declared before it in the class. The
// capture's callback holds this object's address; nothing is hooked until SetUpFields installs it.
MacroStepDialog::MacroStepDialog(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode)
    : traits_(TraitsOf(family)),
      owner_(owner),
      mode_(mode),
      className_(ClassNameOf(traits_)),
      capture_(ReleaseCapture(), {}, [this](const input::CapturedKey& key) { OnKeyCaptured(key); }) {
  LayoutOf(mode);  // an unknown mode stops here, not once the window is up
}

// Run returns early when the window can't be created, so the capture is also removed here, before
// the object its callback points to is gone.
MacroStepDialog::~MacroStepDialog() { capture_.Remove(); }

CWideString MacroStepDialog::Name(std::u16string_view stem) const {
  return MacroControlName(traits_, stem);
}

kit::CControlUI* MacroStepDialog::Find(std::u16string_view stem) const {
  return paintManager_.FindControlByName(Name(stem));
}

kit::CEditUI* MacroStepDialog::Field(std::u16string_view stem) const {
  return dynamic_cast<kit::CEditUI*>(Find(stem));
}

bool MacroStepDialog::Run() {
  const kit::HWND parent = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  if (Create(parent, className_, kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT, kit::CW_USEDEFAULT) ==
      0) {
    return false;
  }
  const int result = RunModal();
  // From here no further key can change capturedKey_ while the answer is being read.
  capture_.Remove();
  // The controls outlive the window until the object goes: the answer is read from them.
  return result == 1;
}

bool MacroStepDialog::AskText(CWideString& text) {
  if (!Run()) return false;
  // Without this field the answer is still true and the caller's text stays as it was.
  if (kit::CEditUI* first = Field(u"result_value")) text = first->GetText();
  return true;
}

bool MacroStepDialog::AskValues(StepValues& values) {
  if (!Run()) return false;
  // Zero means no usable key arrived, so OK counts as a cancel and values is left alone.
  if (mode_ == MacroEditMode::Key && capturedKey_ == 0) return false;
  const kit::CEditUI* first = Field(u"result_value");
  const kit::CEditUI* second = Field(u"result_value2");
  StepValues answer;
  if (first != nullptr) answer.firstText = first->GetText();
  if (second != nullptr) answer.secondText = second->GetText();
  // In Key mode the field shows a name, not a number, so the code comes from capturedKey_.
  answer.first = mode_ == MacroEditMode::Key ? capturedKey_ : static_cast<int32_t>(answer.firstText.ToLong());
  answer.second = static_cast<int32_t>(answer.secondText.ToLong());
  values = answer;
  return true;
}

bool MacroStepDialog::AskMouseButton(int32_t& button) {
  // Checked before the window opens, so a family without the combo fails at once.
  if (!traits_.mouseButtonCombo) {
    std::fprintf(stderr, "MacroStepDialog: %s has no mouse-button combo\n", className_.ToUtf8().c_str());
    std::abort();
  }
  if (!Run()) return false;
  const auto* combo = dynamic_cast<const kit::CComboUI*>(Find(u"result_mouse_combo"));
  button = combo != nullptr ? combo->GetCurrentSelection() : -1;
  return true;
}

void MacroStepDialog::OnWindowReady() {
  // The size comes first, since centring depends on it.
  ResizeClient(paintManager_.GetInitialSize());
  // The owner's window owns the dialog, so the kit centres over it.
  CenterWindow();
  SetUpFields();
  if (traits_.layoutAfterSetup) {
    if (kit::CControlUI* root = paintManager_.GetRootControl()) root->RequestLayout();
  }
}

void MacroStepDialog::SetUpFields() {
  const ModeLayout& layout = LayoutOf(mode_);
  kit::CEditUI* first = Field(u"result_value");
  kit::CEditUI* second = Field(u"result_value2");
  Apply(first, layout.first);
  Apply(second, layout.second);
  Apply(Find(u"x_value_message"), layout.xCaption);
  Apply(Find(u"y_value_message"), layout.yCaption);
  Apply(Find(u"waring_messgae"), layout.warning);
  Apply(Find(u"result_mouse_combo"), layout.combo);

  auto checkSigned = [](kit::CEditUI* field) {
    if (field != nullptr) field->SetUserNumberOnly();
  };
  switch (mode_) {
    case MacroEditMode::Name:
    case MacroEditMode::Rename:
      if (first != nullptr) {
        // A limit of zero or less leaves the field's own maximum in place.
        if (traits_.nameLimit > 0) first->SetMaxChar(traits_.nameLimit);
        paintManager_.SetFocus(first);
      }
      break;
    case MacroEditMode::Key:
      capture_.Install();
      break;
    case MacroEditMode::Move:
      if (traits_.signedMoveFields) {
        checkSigned(first);
        checkSigned(second);
      }
      break;
    case MacroEditMode::MoveX:
      if (traits_.signedMoveFields) checkSigned(first);
      break;
    case MacroEditMode::MoveY:
      if (traits_.signedMoveFields) checkSigned(second);
      break;
    case MacroEditMode::Delay:
      // A signed field accepts a minus sign, but CorrectFields still turns a negative delay into
      // 0.
      if (traits_.delayCheck == DelayCheck::SignedNumber) {
        checkSigned(first);
      } else if (first != nullptr) {
        first->SetNumberOnly();
      }
      break;
    case MacroEditMode::ConfirmDelete:
    case MacroEditMode::MouseButton:
      break;
  }
}

void MacroStepDialog::CorrectFields() {
  if (IsMove(mode_)) {
    // Both fields are bounded even when the mode shows just one axis, because AskValues reads
    // both.
    Bound(Field(u"result_value"), kMoveMin, kMoveMax);
    Bound(Field(u"result_value2"), kMoveMin, kMoveMax);
  } else if (mode_ == MacroEditMode::Delay) {
    Bound(Field(u"result_value"), 0, traits_.delayMax);
  }
}

void MacroStepDialog::OnNotify(kit::TNotifyUI& msg) {
  const CWideString sender = msg.sender != nullptr ? msg.sender->GetName() : CWideString();
  if (!traits_.dialogTrace.empty()) {
    platform::OutputDebugString(CWideString::Format(traits_.dialogTrace, sender, msg.type));
  }
  if (msg.type == kit::notify::kTextChanged) {
    CorrectFields();
    return;
  }
  if (msg.type != kit::notify::kClick) return;
  if (sender.EqualsNoCase(Name(u"btn_ok").Str())) {
    // Run takes 1 as confirmed and any other result as a cancel.
    Close(1);
  } else if (sender.EqualsNoCase(Name(u"btn_cancel").Str()) || sender.EqualsNoCase(Name(u"btn_colse").Str())) {
    Close(2);
  }
}

bool MacroStepDialog::OnDialogKey(char16_t key) {
  return mode_ != MacroEditMode::Key && WindowImplBase::OnDialogKey(key);
}

// Each released key replaces the one before, so the last key before OK is the answer.
void MacroStepDialog::OnKeyCaptured(const input::CapturedKey& key) {
  kit::CEditUI* first = Field(u"result_value");
  kit::CEditUI* second = Field(u"result_value2");
  auto show = [](kit::CEditUI* field, const CWideString& text) {
    if (field != nullptr) field->SetText(text);
  };
  if (!traits_.modifierKeysAsKeys) {
    if (const auto modifier = input::MacroModifierOf(key.virtualKey)) {
      // The modifier's bit is stored in place of a key code: Shift gives 2, with "Special" in the
      // second field to tell it from a key whose code is 2.
      capturedKey_ = static_cast<int32_t>(modifier->bit);
      show(first, CWideString(modifier->name));
      show(second, u"Special");
      return;
    }
  }
  capturedKey_ = static_cast<int32_t>(key.code);
  show(first, HidUsageName(key.code));
  // Only a family with modifier rows writes the second field ("Special").
  if (!traits_.modifierKeysAsKeys) show(second, CWideString());
}

// The dialog lives on the stack until the answer has been read from its controls.
bool AskText(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode, CWideString& text) {
  MacroStepDialog dialog(family, owner, mode);
  return dialog.AskText(text);
}

bool AskValues(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode, StepValues& values) {
  MacroStepDialog dialog(family, owner, mode);
  return dialog.AskValues(values);
}

bool AskMouseButton(DeviceFamily family, kit::CWindowWnd* owner, int32_t& button) {
  MacroStepDialog dialog(family, owner, MacroEditMode::MouseButton);
  return dialog.AskMouseButton(button);
}

}  // namespace macros
