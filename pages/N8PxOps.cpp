#include "pages/N8PxOps.h"

#include <cstdio>
#include <cstdlib>

namespace pages {

const N8PxTraits& N8PxTraitsOf(DeviceFamily family) {
  for (const N8PxTraits& traits : kN8PxTraits) {
    if (traits.family == family) return traits;
  }
  std::fprintf(stderr, "N8PxTraitsOf: family %d is no N8Px family\n", static_cast<int>(family));
  std::abort();
}

}  // namespace pages
