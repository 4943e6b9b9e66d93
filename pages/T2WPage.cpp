#include "pages/T2WPage.h"

#include <cstdio>
#include <cstdlib>

namespace pages {

const T2WTraits& T2WTraitsOf(DeviceFamily family) {
  for (const T2WTraits& traits : kT2WTraits) {
    if (traits.family == family) return traits;
  }
  std::fprintf(stderr, "T2WTraitsOf: family %d is no T2W family\n", static_cast<int>(family));
  std::abort();
}

T2WPage::T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner, PageServices services)
    : MousePage(traits.family, owner,
               PageShape::Mouse(traits.firePanel, false, traits.traceSeparator, traits.driverState),
               std::move(services)),
      traits_(traits) {}

base::CWideString T2WPage::AssignmentText(const ButtonBinding& binding) const {
  return traits_.assignmentText(binding.type, binding.b1, binding.b2);
}

}  // namespace pages
