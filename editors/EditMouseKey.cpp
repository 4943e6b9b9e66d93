// The program's way into the mouse button assignment dialogs: each mouse
// family's dialog, picked from one table.
#include <array>
#include <utility>

#include "device/FamilyRow.h"
#include "editors/MouseKeyEdit.h"
#include "editors/N8PxKeyEdit.h"
#include "editors/T2WKeyEdit.h"

namespace editors {

namespace {

using KeyEditMaker = MouseKeyEdit* (*)(DeviceFamily family, kit::CWindowWnd* owner, ButtonBinding* binding,
                                       AssignmentWarning warning, pages::PanelHost* page);

struct KeyEditFactory {
  DeviceFamily family;
  KeyEditMaker make;
};

// Makers share one signature so the table can hold them as plain function pointers. The family is
// passed in because one maker serves several rows and must still look up that family's traits.
MouseKeyEdit* MakeN8PxKeyEdit(DeviceFamily family, kit::CWindowWnd* owner, ButtonBinding* binding,
                              AssignmentWarning warning, pages::PanelHost* page) {
  return new N8PxKeyEdit(KeyEditTraitsOf(family), owner, binding, std::move(warning), page);
}

MouseKeyEdit* MakeT2WKeyEdit(DeviceFamily family, kit::CWindowWnd* owner, ButtonBinding* binding,
                             AssignmentWarning warning, pages::PanelHost* page) {
  return new T2WKeyEdit(T2WKeyEditTraitsOf(family), owner, binding, std::move(warning), page);
}

// A new family needs its own row and a larger array size; a size raised without a row would leave
// a null maker at the end.
constexpr std::array<KeyEditFactory, 5> kKeyEditFactories = {{
    {DeviceFamily::N8PA, &MakeN8PxKeyEdit},
    {DeviceFamily::N8PC, &MakeN8PxKeyEdit},
    {DeviceFamily::N8RB, &MakeN8PxKeyEdit},
    {DeviceFamily::T2W, &MakeT2WKeyEdit},
    {DeviceFamily::T2W_Driver, &MakeT2WKeyEdit},
}};

}  // namespace

// The dialog gets the binding's address, so the caller's object must stay alive throughout the
// edit. For T2W_Driver, the last row selects MakeT2WKeyEdit, and EditAssignment's result is
// returned unchanged.
bool EditMouseKey(kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding, AssignmentWarning warning,
                  pages::PanelHost* page) {
  const KeyEditFactory& factory = device::RowOf(kKeyEditFactories, family);
  return factory.make(family, owner, &binding, std::move(warning), page)->EditAssignment();
}

}  // namespace editors
