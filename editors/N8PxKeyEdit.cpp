#include "editors/N8PxKeyEdit.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/TextResources.h"
#include "device/DLLFunctionManager.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/TreeView.h"
#include "pages/DevicePage.h"
#include "pages/N8PxPage.h"
#include "platform/DebugOutput.h"

namespace editors {

using base::CWideString;

namespace {

constexpr uint8_t kStandardType = 1;
constexpr uint8_t kUserDefinedType = 2;
constexpr uint8_t kFireKeyType = 6;
constexpr uint8_t kFireMacroType = 11;

// Tab stems: "<stem>_setting_<code>" is the tab, "result_<stem>_value_<code>" its list.
constexpr const char16_t* kStandard = u"standard_mouse_keys";
constexpr const char16_t* kSpecial = u"special_keys";
constexpr const char16_t* kMultimedia = u"multimedia";
constexpr const char16_t* kWeb = u"web";
constexpr const char16_t* kPc = u"pc";
constexpr const char16_t* kFireMacro = u"fire_macro";
constexpr std::array<const char16_t*, 6> kListTabs = {kStandard, kSpecial, kMultimedia, kWeb, kPc, kFireMacro};

// The N8Px device key modes are 0..2; a binding table per mode.
constexpr int32_t kOfficeKeyMode = 1;

AssignmentBytes BigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

AssignmentBytes BytesOf(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }

uint32_t UserValue(const kit::CControlUI& item) {
  return static_cast<uint32_t>(static_cast<int32_t>(base::WideToLong(item.GetUserData().Str())));
}

int32_t MacroAddress(const AssignmentBytes& bytes) { return int32_t{bytes.b1} * 256 + bytes.b2; }

AssignmentBytes MacroBinding(int32_t address) {
  return {kN8PxMacroBindingType, static_cast<uint8_t>((address >> 8) & 0xFF), static_cast<uint8_t>(address & 0xFF),
          0};
}

[[noreturn]] void NoKeyEditFor(DeviceFamily family) {
  std::fprintf(stderr, "KeyEditTraitsOf: family %d has no N8Px button assignment dialog\n", static_cast<int>(family));
  std::abort();
}

}  // namespace

const N8PxKeyEditTraits& KeyEditTraitsOf(DeviceFamily family) {
  for (const N8PxKeyEditTraits& traits : kN8PxKeyEditTraits) {
    if (traits.family == family) return traits;
  }
  NoKeyEditFor(family);
}

// ---------------------------------------------------------------------------
// Life

N8PxKeyEdit::N8PxKeyEdit(const N8PxKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
                         AssignmentWarning warning, pages::PanelHost* page)
    : traits_(traits),
      owner_(owner),
      binding_(binding),
      warning_(std::move(warning)),
      page_(page),
      view_(device::N8PxViewOf(traits.family)),
      capture_({}, [this] { return ModifierBits(); }, [this](const input::CapturedKey& key) { ShowCapture(key); }),
      deviceMacros_(traits.family, binding),
      macroSource_(view_.macroList, view_.macroFolderMap) {}

N8PxKeyEdit::~N8PxKeyEdit() { RemoveKeyboardHook(); }

CWideString N8PxKeyEdit::Code() const { return CWideString(Family(traits_.family).code); }

CWideString N8PxKeyEdit::GetWindowClassName() const { return u"KeyEdit_" + Code(); }

CWideString N8PxKeyEdit::GetSkinFileName() const { return u"XML\\KeyEdit_" + Code() + u".xml"; }

CWideString N8PxKeyEdit::Name(std::u16string_view stem) const { return pages::FamilyControlName(traits_.family, stem); }

CWideString N8PxKeyEdit::ListName(std::u16string_view stem) const { return Name(u"result_" + std::u16string(stem) + u"_value"); }

kit::CControlUI* N8PxKeyEdit::Find(const CWideString& name) const { return paintManager_.FindControlByName(name); }

bool N8PxKeyEdit::TabSelected(std::u16string_view stem) const {
  auto* tab = dynamic_cast<kit::COptionUI*>(Find(Name(std::u16string(stem) + u"_setting")));
  return tab != nullptr && tab->IsSelected();
}

bool N8PxKeyEdit::EditAssignment() {
  const kit::HWND parent = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  Create(parent, GetWindowClassName(), kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT,
         kit::CW_USEDEFAULT);
  const int result = RunModal();
  const bool applied = result == 1 && ApplyAssignment();
  delete this;
  return applied;
}

// ---------------------------------------------------------------------------
// Window

void N8PxKeyEdit::CentreOnOwner(kit::Size size) {
  ResizeClient(size);
  // The owner's window owns the dialog, so the kit centres over it.
  CenterWindow();
}

void N8PxKeyEdit::OnWindowReady() {
  CentreOnOwner(paintManager_.GetInitialSize());
  if (auto* sample = dynamic_cast<kit::CTreeNodeUI*>(Find(Name(u"result_macro_value_sample")))) {
    nodeLook_.text = sample->GetItemTextColor();
    nodeLook_.selectedText = sample->GetSelectedItemTextColor();
    nodeLook_.hotText = sample->GetItemHotTextColor();
  }
  ShowCurrentValue();
  FillMacroSource();
  if (kit::CPaintManagerUI::ScaleForWideScreen()) CentreOnOwner(GetClientSize());
}

void N8PxKeyEdit::ShowCurrentValue() {
  if (kit::CControlUI* current = Find(u"current_value")) {
    const ButtonBinding& b = *binding_;
    current->SetText(pages::N8PxTraitsOf(traits_.family).assignmentText(b.type, b.b1, b.b2, b.b3));
  }
  kit::CControlUI* game = Find(u"key_game_mode_element");
  kit::CControlUI* office = Find(u"key_office_mode_element");
  const int32_t mode = view_.profile;
  if (mode == 0 || mode == kOfficeKeyMode) {
    if (game != nullptr) game->SetVisible(mode == 0);
    if (office != nullptr) office->SetVisible(mode == kOfficeKeyMode);
  }
  if (kit::CControlUI* fireTab = Find(Name(u"fire_macro_setting"))) {
    const bool flag = traits_.fireTabNeedsFlag ? view_.fireTabVisible != 0 : fireTab->IsVisible();
    fireTab->SetVisible(mode == kOfficeKeyMode && flag);
  }
  paintManager_.NeedUpdate();
}

void N8PxKeyEdit::ShowTab(bool userDefined, bool macro, const char16_t* list) {
  auto show = [this](const CWideString& name, bool visible) {
    if (kit::CControlUI* c = Find(name)) c->SetVisible(visible);
  };
  show(Name(u"result_key_value"), userDefined);
  show(Name(u"check_layout"), userDefined);
  for (const char16_t* stem : kListTabs) show(ListName(stem), stem == list);
  if (macro) {
    // The other macro control keeps its state.
    show(Name(view_.usesMacroFolders != 0 ? u"result_macro_folder_value" : u"result_macro_file_value"), true);
  } else {
    show(Name(u"result_macro_folder_value"), false);
    show(Name(u"result_macro_file_value"), false);
  }
}

void N8PxKeyEdit::OnNotify(kit::TNotifyUI& msg) {
  const CWideString sender = msg.sender != nullptr ? msg.sender->GetName() : CWideString();
  if (traits_.traceNotifications) platform::OutputDebugString(sender + u"-" + msg.type + u";");
  if (!msg.type.EqualsNoCase(kit::notify::kClick)) return;
  auto is = [&](std::u16string_view stem) { return sender.EqualsNoCase(Name(stem).Str()); };

  if (is(u"btn_ok")) {
    Close(1);
  } else if (is(u"btn_cancel") || is(u"btn_colse")) {
    Close(2);
  } else if (is(u"btn_reset")) {
    RemoveKeyboardHook();
    Close(1);
  } else if (is(u"user_defined_setting")) {
    ShowTab(true, false, nullptr);
    InstallKeyboardHook();
  } else if (is(u"base_macro_setting")) {
    ShowTab(false, true, nullptr);
    RemoveKeyboardHook();
  } else if (is(u"ctrl_check") || is(u"alt_check") || is(u"shift_check") || is(u"win_check")) {
    const auto* box = dynamic_cast<kit::CCheckBoxUI*>(msg.sender);
    const CWideString name = is(u"ctrl_check") ? u"Ctrl" : is(u"alt_check") ? u"Alt" : is(u"shift_check") ? u"Shift" : u"Win";
    ToggleModifierText(name, box != nullptr && box->IsChecked());
  } else {
    for (const char16_t* list : kListTabs) {
      if (is(std::u16string(list) + u"_setting")) {
        ShowTab(false, false, list);
        RemoveKeyboardHook();
        break;
      }
    }
  }
  paintManager_.NeedUpdate();
}

// ---------------------------------------------------------------------------
// Key capture and the modifier boxes

bool N8PxKeyEdit::OnDialogKey(char16_t key) { return !capture_.Installed() && WindowImplBase::OnDialogKey(key); }

uint32_t N8PxKeyEdit::ModifierBits() const {
  const std::pair<const char16_t*, uint32_t> boxes[] = {
      {u"ctrl_check", input::kModifierCtrl}, {u"shift_check", input::kModifierShift},
      {u"alt_check", input::kModifierAlt},   {u"win_check", input::kModifierWin}};
  uint32_t bits = 0;
  for (const auto& [stem, bit] : boxes) {
    const auto* box = dynamic_cast<kit::CCheckBoxUI*>(Find(Name(stem)));
    if (box != nullptr && box->IsChecked()) bits |= bit;
  }
  return bits;
}

void N8PxKeyEdit::ShowCapture(const input::CapturedKey& key) {
  if (kit::CControlUI* text = Find(Name(u"result_key_value"))) text->SetText(key.text);
}

void N8PxKeyEdit::ToggleModifierText(const CWideString& name, bool wasChecked) {
  kit::CControlUI* control = Find(Name(u"result_key_value"));
  if (control == nullptr) return;
  CWideString text = control->GetText();
  if (!wasChecked) {
    text = text.IsEmpty() ? name : name + u"+" + text;
  } else if (const CWideString withPlus = name + u"+"; text.Contains(withPlus.Str())) {
    text.Replace(withPlus.Str(), u"");
  } else {
    text.Replace(name.Str(), u"");
  }
  control->SetText(text);
}

// ---------------------------------------------------------------------------
// The choice

uint32_t N8PxKeyEdit::SpecialBinding() const {
  return view_.LedStripVariant() ? traits_.specialBindingLedStrip : traits_.specialBinding;
}

bool N8PxKeyEdit::IsSpecialBindingValue(uint32_t value) const {
  return value == traits_.specialBinding || value == traits_.specialBindingLedStrip;
}

bool N8PxKeyEdit::IsChoiceAllowed() const {
  const int32_t mode = view_.profile;
  auto chosen = [this](const char16_t* stem) -> const kit::CControlUI* {
    const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(stem)));
    if (list == nullptr || list->GetCurrentSelection() < 0) return nullptr;
    return list->GetItemAt(list->GetCurrentSelection());
  };
  if (TabSelected(kStandard)) {
    const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kStandard)));
    if (list != nullptr && list->GetCurrentSelection() == 0) return true;
  }
  if (TabSelected(kSpecial) && mode == kOfficeKeyMode) {
    if (const kit::CControlUI* item = chosen(kSpecial); item != nullptr && IsSpecialBindingValue(UserValue(*item))) {
      return true;
    }
  }
  ButtonTable* table = nullptr;
  if (traits_.guardTable == GuardTable::KeyModeTable) {
    if (mode >= 0) table = view_.Table(static_cast<size_t>(mode));
  } else {
    table = view_.Table(mode == 0 ? 0 : 1);
  }
  if (table == nullptr) return false;
  const AssignmentBytes special = BigEndian(SpecialBinding());
  for (const ButtonBindingPtr& other : *table) {
    if (other == nullptr || other->buttonIndex == binding_->buttonIndex) continue;
    if (other->type == kStandardType && other->b1 == 1) return true;
    if (mode == kOfficeKeyMode && other->type == kN8PxMacroBindingType && other->b1 == special.b1 &&
        other->b2 == special.b2) {
      return true;
    }
  }
  return false;
}

AssignmentBytes N8PxKeyEdit::ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const {
  const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(stem)));
  if (list == nullptr || list->GetCurrentSelection() < 0) return current;
  const kit::CControlUI* item = list->GetItemAt(list->GetCurrentSelection());
  if (item == nullptr) return current;
  const uint32_t v = UserValue(*item);
  if (kind == ListKind::Standard) return {kStandardType, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0};
  if (kind == ListKind::Plain) return BigEndian(v);
  if (item->GetUserData().EqualsNoCase(u"FireKey")) {
    using base::CTextResources;
    const CWideString text = CTextResources::LookupText(item->GetText());
    const size_t key = text.EqualsNoCase(CTextResources::LookupText(u"*122").Str())   ? 0
                       : text.EqualsNoCase(CTextResources::LookupText(u"*123").Str()) ? 1
                                                                                       : 2;
    const FireKeySetting& fire = view_.fireKeys[key];
    uint8_t b1 = static_cast<uint8_t>((fire.count & 0xFF) | 0x10);
    b1 = view_.fireContinue[key] != 0 ? static_cast<uint8_t>(b1 | 0x80) : static_cast<uint8_t>(b1 & 0x7F);
    return {kFireKeyType, b1, static_cast<uint8_t>(fire.time >> 8), static_cast<uint8_t>(fire.time)};
  }
  // The key-mode-1 special binding follows the mouse, whatever value the item carries.
  if (IsSpecialBindingValue(v)) return BigEndian(SpecialBinding());
  return BigEndian(v);
}

AssignmentBytes N8PxKeyEdit::ApplyUserDefinedChoice() const {
  const uint32_t code = capture_.CapturedCode();
  return {kUserDefinedType, static_cast<uint8_t>(ModifierBits()), static_cast<uint8_t>(code >> 8),
          static_cast<uint8_t>(code)};
}

AssignmentBytes N8PxKeyEdit::ApplyFireMacroChoice(AssignmentBytes current) const {
  const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kFireMacro)));
  const int k = list != nullptr ? list->GetCurrentSelection() : -1;
  // No item chosen (or one past the table): the binding stays as it is.
  if (k < 0 || k > 6) return current;
  bool oneStage = traits_.fireMacroColumn == FireMacroColumn::OneStage;
  if (traits_.fireMacroColumn == FireMacroColumn::ByLedVariant) oneStage = view_.LedStripVariant();
  const bool seven = view_.sevenFireSlots != nullptr && *view_.sevenFireSlots != 0;
  int first = k;
  int stages = 1;
  if (!oneStage && k == 5) stages = seven ? 1 : 2;
  if (!oneStage && k == 6) {
    first = 7;
    stages = seven ? 1 : 3;
  }
  if (view_.fireKeepLeft != 0) first += 0x10;
  return {kFireMacroType, static_cast<uint8_t>(first), static_cast<uint8_t>(stages),
          static_cast<uint8_t>(view_.lastFireValue)};
}

AssignmentBytes N8PxKeyEdit::ApplyLedSwitchChoice(AssignmentBytes current) {
  kit::CControlUI* option = Find(Name(u"led_switch_setting"));
  if (option == nullptr) return current;
  const AssignmentBytes bytes = BigEndian(UserValue(*option));
  if (view_.LedStripVariant() && view_.ledSwitches != nullptr) {
    for (size_t i = 0; i < 8; ++i) {
      const auto* combo = dynamic_cast<kit::CComboUI*>(
          Find(CWideString::Format(u"result_led_switch_%s_%d", Code(), static_cast<int>(i + 1))));
      const int sel = combo != nullptr ? combo->GetCurrentSelection() : -1;
      (*view_.ledSwitches)[i] = sel < 0 ? 0xFF : static_cast<uint8_t>(sel);
    }
    // The device's answer changes nothing: the bytes stay as chosen.
    pages::DeviceWork work;
    work.run = [switches = *view_.ledSwitches, page = page_, family = traits_.family] {
      if (DLLFunctionManager::GetInstance().Call_Devcie_Set_Led_Mode_Data_N8PA(switches.data()) != 0 &&
          page != nullptr) {
        // The page's LED write stands for the switches: its read-back reads them too.
        page->ReportRefusedWrite(
            pages::WriteRequest{.family = family, .op = static_cast<int32_t>(pages::N8PxOp::LedBreath)});
      }
    };
    pages::SendDeviceWork(OwnerManager(), traits_.family, std::move(work));
  }
  return bytes;
}

bool N8PxKeyEdit::ApplyAssignment() {
  if (!IsChoiceAllowed()) {
    if (warning_) warning_(owner_, base::CTextResources::LookupText(u"*183"));
    return false;
  }
  const AssignmentBytes old = BytesOf(*binding_);
  AssignmentBytes next = old;
  if (TabSelected(kStandard)) next = ApplyListChoice(ListKind::Standard, kStandard, next);
  if (TabSelected(kSpecial)) next = ApplyListChoice(ListKind::Special, kSpecial, next);
  if (TabSelected(kMultimedia)) next = ApplyListChoice(ListKind::Plain, kMultimedia, next);
  if (TabSelected(kWeb)) next = ApplyListChoice(ListKind::Plain, kWeb, next);
  if (TabSelected(kPc)) next = ApplyListChoice(ListKind::Plain, kPc, next);
  if (TabSelected(u"user_defined")) next = ApplyUserDefinedChoice();
  MacroEntryPtr placed;
  if (TabSelected(u"base_macro")) {
    if (MacroEntryPtr macro = ChosenMacro(); macro != nullptr && ApplyMacroChoice(macro, next)) placed = macro;
  }
  if (TabSelected(kFireMacro)) next = ApplyFireMacroChoice(next);
  if (traits_.ledSwitchTab && TabSelected(u"led_switch")) next = ApplyLedSwitchChoice(next);

  // The old macro goes only once the new choice is known and placed, and
  // only when the binding really leaves it. The key-mode-1 special binding
  // is type 16 too but plays no macro: leaving it releases nothing.
  const ButtonBinding oldBinding{old.type, old.b1, old.b2, old.b3, binding_->buttonIndex};
  if (IsN8PxMacroBinding(traits_.family, oldBinding) &&
      !(next.type == old.type && MacroAddress(next) == MacroAddress(old))) {
    pages::RunDeviceWorkAndWait(OwnerManager(), traits_.family,
                                [this, address = MacroAddress(old)] { (void)deviceMacros_.Release(address); });
    // The release re-read the addresses: the new macro may have moved.
    if (placed != nullptr && next.type == kN8PxMacroBindingType && placed->deviceIndex >= 0) {
      next = MacroBinding(placed->deviceIndex);
    }
  }
  binding_->type = next.type;
  binding_->b1 = next.b1;
  binding_->b2 = next.b2;
  binding_->b3 = next.b3;
  return true;
}

// ---------------------------------------------------------------------------
// Macros

void N8PxKeyEdit::FillMacroSource() {
  if (view_.usesMacroFolders != 0) {
    auto* tree = dynamic_cast<kit::CTreeViewUI*>(Find(Name(u"result_macro_folder_value")));
    nodeLook_.fileStyle = paintManager_.LookupStyle(u"filename_folder_style");
    nodeLook_.macroStyle = paintManager_.LookupStyle(u"macroname_folder_style");
    if (tree != nullptr) macroSource_.FillFolders(*tree, nodeLook_);
    return;
  }
  if (auto* list = dynamic_cast<kit::CListUI*>(Find(Name(u"result_macro_file_value")))) macroSource_.FillList(*list);
}

MacroEntryPtr N8PxKeyEdit::ChosenMacro() const {
  if (view_.usesMacroFolders != 0) {
    const auto* tree = dynamic_cast<kit::CTreeViewUI*>(Find(Name(u"result_macro_folder_value")));
    return tree != nullptr ? macroSource_.ChosenInFolders(*tree) : nullptr;
  }
  const auto* list = dynamic_cast<kit::CListUI*>(Find(Name(u"result_macro_file_value")));
  return list != nullptr ? macroSource_.ChosenInList(*list) : nullptr;
}

bool N8PxKeyEdit::ApplyMacroChoice(const MacroEntryPtr& macro, AssignmentBytes& bytes) {
  if (deviceMacros_.OnDevice(*macro)) {
    bytes = MacroBinding(macro->deviceIndex);
    return true;
  }
  // The binding needs the address the device gives the macro: the dialog waits for it.
  std::optional<int32_t> address;
  pages::RunDeviceWorkAndWait(OwnerManager(), traits_.family, [this, &macro, &address] {
    const size_t held = view_.deviceMacroSlots.size();
    address = deviceMacros_.Append(macro);
    // Refused, not merely without an address read back: the mirror did not take it.
    if (!address && view_.deviceMacroSlots.size() == held && page_ != nullptr) {
      page_->ReportRefusedWrite(
          [family = traits_.family] { (void)DLLFunctionManager::GetInstance().ReadDeviceMacros(family); }, {});
    }
  });
  if (!address) return false;
  bytes = MacroBinding(*address);
  return true;
}

kit::CPaintManagerUI* N8PxKeyEdit::OwnerManager() const {
  auto* window = dynamic_cast<kit::WindowImplBase*>(owner_);
  return window != nullptr ? &window->GetPaintManager() : nullptr;
}

bool EditMouseKey(kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding, AssignmentWarning warning,
                  pages::PanelHost* page) {
  for (const N8PxKeyEditTraits& traits : kN8PxKeyEditTraits) {
    if (traits.family != family) continue;
    return (new N8PxKeyEdit(traits, owner, &binding, std::move(warning), page))->EditAssignment();
  }
  return false;
}

}  // namespace editors
