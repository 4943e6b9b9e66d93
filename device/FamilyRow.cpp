/*
 * Ends the program with a message naming the caller's place and the family.
 */
#include "device/FamilyRow.h"

#include <cstdio>
#include <cstdlib>

#include "device/Families.h"

namespace device {

void AbortOnImpossibleFamily(DeviceFamily family, CallSite where) {
  const auto index = static_cast<size_t>(family);
  // Range-checked by hand: Family() would call this function again for the same bad value.
  const std::u16string_view code = index < kFamilyCount ? kFamilies[index].code : std::u16string_view(u"?");
  std::fprintf(stderr, "%s:%u (%s): family %d (%s) has no entry here\n", where.file,
               static_cast<unsigned>(where.line), where.function, static_cast<int>(family),
               base::CWideString(code).ToUtf8().c_str());
  std::abort();
}

}  // namespace device
