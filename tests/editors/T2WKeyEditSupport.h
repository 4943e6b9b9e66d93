// What the tests of the T2W and T2W driver assignment dialog share: the two
// families as named cases, the family's buffers and control names, and the
// dialog opened on a copy of a button's binding, as the page hands it.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "device/T2WView.h"
#include "tests/editors/KeyEditSupport.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};
inline const FamilyCase kT2W{{"T2W"}, DeviceFamily::T2W};
inline const FamilyCase kDriver{{"T2W_Driver"}, DeviceFamily::T2W_Driver};

class T2WDialogTest : public KeyEditTest {
 protected:
  void UseFamily(DeviceFamily family) {
    family_ = family;
    code_ = base::CWideString(Family(family).code);
  }
  DeviceFamily F() const { return family_; }
  device::T2WView View() const { return device::T2WViewOf(family_); }
  // "<stem>_<code>".
  base::CWideString N(std::u16string_view stem) const { return base::CWideString(stem) + u"_" + code_; }

  // Opens the dialog on a copy of the button's binding in the current
  // profile; the copy afterwards, and EditAssignment's answer in `ok`.
  ButtonBinding EditButton(size_t button, std::function<void(UiDriver&, kit::CWindowWnd&)> script,
                           bool* ok = nullptr, kit::CWindowWnd* owner = nullptr, pages::PanelHost* page = nullptr) {
    ButtonBinding copy = *(*View().Table(View().profile != 0 ? 1 : 0))[button];
    const bool answer = Edit(family_, copy, std::move(script), owner, page);
    if (ok != nullptr) *ok = answer;
    return copy;
  }

  DeviceFamily family_ = DeviceFamily::T2W;
  base::CWideString code_;
};

}  // namespace keyedittest
