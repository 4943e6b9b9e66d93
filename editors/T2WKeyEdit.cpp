#include "editors/T2WKeyEdit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "pages/DevicePage.h"
#include "pages/SkinPanel.h"

namespace editors {

using base::CWideString;

namespace {

constexpr uint8_t kStandardType = 1;
constexpr uint8_t kUserDefinedType = 2;
constexpr uint8_t kConsumerType = 3;
// A macro whose byte code starts with 1 is bound with the other macro type.
constexpr uint8_t kMacroFormatMarker = 1;

[[noreturn]] void NoKeyEditFor(DeviceFamily family) {
  std::fprintf(stderr, "T2WKeyEditTraitsOf: family %d has no T2W button assignment dialog\n",
               static_cast<int>(family));
  std::abort();
}

// The byte code without the zeros a device buffer pads it with.
std::span<const uint8_t> Unpadded(const std::vector<uint8_t>& data) {
  size_t size = data.size();
  while (size > 0 && data[size - 1] == 0) --size;
  return std::span<const uint8_t>(data.data(), size);
}

// The same macro: its name and its byte code (a device copy comes padded).
bool SameMacro(const MacroEntry& a, const MacroEntry& b) {
  const auto da = Unpadded(a.data);
  const auto db = Unpadded(b.data);
  return a.name == b.name && std::equal(da.begin(), da.end(), db.begin(), db.end());
}

ButtonBinding AsBinding(const AssignmentBytes& bytes) { return {bytes.type, bytes.b1, bytes.b2, 0, 0}; }

}  // namespace

const T2WKeyEditTraits& T2WKeyEditTraitsOf(DeviceFamily family) {
  for (const T2WKeyEditTraits& traits : kT2WKeyEditTraits) {
    if (traits.family == family) return traits;
  }
  NoKeyEditFor(family);
}

T2WKeyEdit::T2WKeyEdit(const T2WKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
                       AssignmentWarning warning, pages::PanelHost* page)
    : MouseKeyEdit({.family = traits.family,
                    // Single keys only: a second key replaces the first.
                    .capture = {.twoKeyWindow = false},
                    .traceNotifications = false,
                    .macroList = device::T2WViewOf(traits.family).macroList,
                    .macroFolderMap = device::T2WViewOf(traits.family).macroFolderMap},
                   owner, binding, std::move(warning), page),
      traits_(traits),
      view_(device::T2WViewOf(traits.family)) {}

void T2WKeyEdit::ShowCurrentValue() {
  if (kit::CControlUI* current = Find(Name(u"current_value"))) {
    current->SetText(traits_.assignmentText(binding_->type, binding_->b1, binding_->b2));
  }
  paintManager_.NeedUpdate();
}

// ---------------------------------------------------------------------------
// The choice

bool T2WKeyEdit::IsChoiceAllowed() const {
  if (TabSelected(kStandardTab)) {
    const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kStandardTab)));
    if (list != nullptr && list->GetCurrentSelection() == 0) return true;
  }
  const ButtonTable* table = view_.Table(view_.profile != 0 ? 1 : 0);
  if (table == nullptr) return false;
  for (size_t i = 0; i < table->size(); ++i) {
    const ButtonBindingPtr& other = (*table)[i];
    if (other == nullptr || static_cast<int32_t>(i) == binding_->buttonIndex) continue;
    if (other->type == kStandardType && other->b1 == 1) return true;
  }
  return false;
}

AssignmentBytes T2WKeyEdit::ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const {
  const kit::CControlUI* item = ChosenItem(stem);
  if (item == nullptr) return current;
  const uint32_t v = UserValue(*item);
  const auto flags = static_cast<uint8_t>(v >> 8);
  const auto value = static_cast<uint8_t>(v);
  switch (kind) {
    case ListKind::Standard: return {kStandardType, flags, value, 0};
    case ListKind::Consumer: return {kConsumerType, flags, value, 0};
    case ListKind::Typed: break;
  }
  return {static_cast<uint8_t>(v >> 16), flags, value, 0};
}

AssignmentBytes T2WKeyEdit::ApplyUserDefinedChoice() const {
  return {kUserDefinedType, static_cast<uint8_t>(ModifierBits()), static_cast<uint8_t>(CapturedCode()), 0};
}

bool T2WKeyEdit::ApplyAssignment() {
  if (!IsChoiceAllowed()) {
    Warn(u"*183");
    return false;
  }
  const AssignmentBytes old = BytesOf(*binding_);
  AssignmentBytes next = old;
  if (TabSelected(kStandardTab)) next = ApplyListChoice(ListKind::Standard, kStandardTab, next);
  if (TabSelected(kSpecialTab)) next = ApplyListChoice(ListKind::Typed, kSpecialTab, next);
  if (TabSelected(kMultimediaTab)) next = ApplyListChoice(ListKind::Consumer, kMultimediaTab, next);
  if (TabSelected(kWebTab)) next = ApplyListChoice(ListKind::Consumer, kWebTab, next);
  if (TabSelected(kPcTab)) next = ApplyListChoice(ListKind::Typed, kPcTab, next);
  if (TabSelected(kUserDefinedTab)) next = ApplyUserDefinedChoice();
  if (TabSelected(kFireMacroTab)) next = ApplyListChoice(ListKind::Typed, kFireMacroTab, next);
  // A file node or no choice: the binding stays as it is.
  const MacroEntryPtr chosen = TabSelected(kMacroTab) ? ChosenMacro() : nullptr;

  // The new binding is known (a macro's once it is placed) before the old
  // macro may go; the device map and the tables change on the worker only.
  MacroResult result = MacroResult::Placed;
  if (chosen != nullptr || IsT2WMacroBinding(AsBinding(old))) {
    pages::RunDeviceWorkAndWait(OwnerManager(), FamilyOfDialog(), [&] {
      const MacroEntryPtr oldMacro = MacroPlayedBy(old);
      if (chosen != nullptr) result = PlaceMacro(chosen, next);
      if (result == MacroResult::Placed && oldMacro != nullptr) ReleaseDeviceMacro(oldMacro, next);
    });
  }
  if (result == MacroResult::DoesNotFit) Warn(u"*080");
  if (result != MacroResult::Placed) return false;
  binding_->type = next.type;
  binding_->b1 = next.b1;
  binding_->b2 = next.b2;
  binding_->b3 = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Macros

MacroEntryPtr T2WKeyEdit::MacroPlayedBy(const AssignmentBytes& bytes) const {
  const ButtonBinding binding = AsBinding(bytes);
  if (!IsT2WMacroBinding(binding)) return nullptr;
  const auto found = view_.deviceMacroSlots.find(BindingMacroAddress(binding));
  return found != view_.deviceMacroSlots.end() ? found->second : nullptr;
}

T2WKeyEdit::MacroResult T2WKeyEdit::PlaceMacro(const MacroEntryPtr& chosen, AssignmentBytes& next) {
  // What the device map holds now decides: the very entry, else the device's
  // copy of the same macro. An address the entry kept from an earlier read
  // may belong to another macro by now, so it is never trusted.
  MacroEntryPtr macro = nullptr;
  for (const auto& [address, held] : view_.deviceMacroSlots) {
    if (held == chosen) macro = chosen;
  }
  for (const auto& [address, held] : view_.deviceMacroSlots) {
    if (macro == nullptr && held != nullptr && SameMacro(*held, *chosen)) macro = held;
  }
  // Unless it is the map's own, the list's entry holds no place on the mouse.
  if (macro != chosen) chosen->deviceIndex = -1;
  if (macro == nullptr) macro = chosen;
  int32_t address = -1;
  if (!AllocateDeviceMacro(FamilyOfDialog(), macro, address)) return MacroResult::DoesNotFit;
  if (!DLLFunctionManager::GetInstance().WriteMacroSlot(FamilyOfDialog(), address)) {
    ReportRefusedMacroWrite();
    return MacroResult::Refused;
  }
  const bool marked = !macro->data.empty() && macro->data[0] == kMacroFormatMarker;
  next = {marked ? kT2WMacroBindingTypeAlt : kT2WMacroBindingType, static_cast<uint8_t>((address >> 8) & 0xFF),
          static_cast<uint8_t>(address & 0xFF), 0};
  return MacroResult::Placed;
}

void T2WKeyEdit::ReleaseDeviceMacro(const MacroEntryPtr& old, const AssignmentBytes& next) {
  if (MacroPlayedBy(next) == old) return;
  DeviceMacroMap& map = view_.deviceMacroSlots;
  // Its address now: placing the new macro may have moved it.
  int32_t address = -1;
  for (const auto& [at, held] : map) {
    if (held == old) address = at;
  }
  if (address < 0) return;
  // Any other button of either profile that plays it keeps it.
  const ButtonTable* edited = view_.Table(view_.profile != 0 ? 1 : 0);
  for (const ButtonTable& table : view_.buttonTables) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (&table == edited && static_cast<int32_t>(i) == binding_->buttonIndex) continue;
      if (table[i] != nullptr && IsT2WMacroBinding(*table[i]) && BindingMacroAddress(*table[i]) == address) return;
    }
  }
  map.erase(address);
  old->deviceIndex = -1;
  // The others keep their addresses, so no binding needs to follow them.
  bool refused = false;
  for (const auto& [at, held] : map) refused = !DLLFunctionManager::GetInstance().WriteMacroSlot(FamilyOfDialog(), at) || refused;
  if (refused) ReportRefusedMacroWrite();
}

void T2WKeyEdit::ReportRefusedMacroWrite() const {
  if (page_ == nullptr) return;
  // As a read does: the map holds what the device has at the bound addresses.
  page_->ReportRefusedWrite(
      [family = FamilyOfDialog()] {
        device::T2WViewOf(family).deviceMacroSlots.clear();
        (void)DLLFunctionManager::GetInstance().FetchBoundMacros(family);
      },
      {});
}

}  // namespace editors
