#pragma once
// The names of a macro window's controls: "<stem>_<code>" in the mouse
// families' windows, the stem alone in the keyboard's window. Every macro
// window and dialog names its controls through this one rule.

#include <string_view>

#include "base/WideString.h"
#include "macros/MacroTraits.h"
#include "pages/DevicePage.h"

namespace macros {

inline base::CWideString MacroControlName(const MacroTraits& traits, std::u16string_view stem) {
  return traits.controlSuffix ? pages::FamilyControlName(traits.family, stem) : base::CWideString(stem);
}

}  // namespace macros
