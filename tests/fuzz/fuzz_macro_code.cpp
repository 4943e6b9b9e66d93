// libFuzzer target: the macro byte code under arbitrary stored bytes. The
// first byte picks the family and the loop settings of the patch; the rest
// is a stored macro. Decoding, describing the rows, encoding them again and
// patching the loop must stay inside the data, and the mouse families' patch
// keeps the data's length.

#include <cstddef>
#include <cstdint>
#include <span>

#include "macros/MacroByteCode.h"
#include "macros/MacroRows.h"
#include "macros/MacroTraits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const macros::MacroTraits& traits = macros::kMacroTraits[data[0] % macros::kMacroTraits.size()];
  const macros::LoopSettings loop{.loopMode = (data[0] >> 3) & 3, .loopContinue = (data[0] >> 5) & 1,
                                  .count = data[0] >> 6};
  const std::span<const uint8_t> stored(data + 1, size - 1);

  const macros::DecodedMacro decoded = macros::DecodeMacroBytes(traits, stored);
  (void)macros::DescribeDecodedRows(traits, decoded.rows);
  (void)macros::EncodeMacroBytes(traits, decoded.rows, loop);
  const auto patched = macros::PatchMacroLoop(traits, stored, loop);
  if (patched && traits.group != macros::MacroGroup::Keyboard && patched->size() != stored.size()) __builtin_trap();
  return 0;
}
