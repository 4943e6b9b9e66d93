/*
 * Derives macro folder and preset file names from a family's table row.
 */
#include "device/Families.h"

base::CWideString MacroSubFolder(DeviceFamily family) {
  // T2W gives "\MacroMouseT2WData\"; without the early return, R4K's empty folder would give two
  // backslashes.
  const std::u16string_view folder = Family(family).macroFolder;
  if (folder.empty()) return base::CWideString(u"\\");
  return base::CWideString(u"\\") + base::CWideString(folder) + u"\\";
}

base::CWideString PresetFileName(DeviceFamily family, int n) {
  const std::u16string_view stem = Family(family).presetStem;
  if (stem.empty() || n < 1 || n > kPresetCount) return {};
  return base::CWideString(stem) + base::CWideString::Format(u"_Cfg%d.bin", n);
}
