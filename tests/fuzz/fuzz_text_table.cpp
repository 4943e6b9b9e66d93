// libFuzzer target: see SkinFuzzEntries.h.
#include "tests/fuzz/SkinFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  skinfuzz::RunTextTable(data, size);
  return 0;
}
