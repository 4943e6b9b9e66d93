// Prints the files the program opens beside itself at run time, from the
// code's own names, one a line as "<kind> <path below the program folder>":
// the device libraries, the preset and default images, the skin's layouts,
// and the macro lists and folders the program ships. check_program_files.cmake
// compares them with what building the program makes.

#include <cstdio>

#include "base/WideString.h"
#include "device/DLLFunctionManager.h"
#include "device/Families.h"
#include "platform/Library.h"

namespace {

void Print(const char* kind, const base::CWideString& path) { std::printf("%s %s\n", kind, path.ToUtf8().c_str()); }

// A layout name as the skin folder below the program holds it.
base::CWideString SkinFile(std::u16string_view layout) {
  base::CWideString path = u"res/Skin/" + base::CWideString(layout);
  path.Replace(u"\\", u"/");
  return path;
}

}  // namespace

int main() {
  Print("layout", SkinFile(u"XML\\main_frame.xml"));
  Print("image", base::CWideString(kDefaultImageFile_R4K));
  for (const FamilyInfo& info : kFamilies) {
    Print("library", platform::LibraryFileName(DLLFunctionManager::LibraryName(info.family)));
    for (int n = 1; n <= kPresetCount; ++n) {
      if (const base::CWideString preset = PresetFileName(info.family, n); !preset.IsEmpty()) Print("image", preset);
    }
    Print("layout", SkinFile(info.pageLayout));
    Print("macros", base::CWideString(info.macroListFile));
    if (!info.macroFolder.empty()) Print("macros", base::CWideString(info.macroFolder));
  }
  return 0;
}
