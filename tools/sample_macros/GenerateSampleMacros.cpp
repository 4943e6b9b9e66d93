// Writes the shipped sample macros beside the program: for each family of the
// source its program-folder list file and, where the family keeps a macro
// folder, that folder with one file per macro (its seed folder). Usage:
//   kelvorin_sample_macros <source text> <program folder> <stamp file>
// A folder is written afresh, so a macro dropped from the source leaves no
// file behind. Any fault ends with a message and exit code 1.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/WideString.h"
#include "device/Families.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "tools/sample_macros/SampleMacros.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "kelvorin_sample_macros: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: kelvorin_sample_macros <source text> <program folder> <stamp file>");
  const samplemacros::ParseResult source = samplemacros::ParseFile(argv[1]);
  if (!source.error.empty()) return Fail(source.error);
  const base::CWideString programFolder = base::CWideString::FromUtf8(argv[2]);

  for (const samplemacros::FamilySamples& samples : source.families) {
    const FamilyInfo& info = Family(samples.family);
    const MacroFileRecord record = MacroFileRecord::Of(samples.family);
    const base::CWideString listPath = platform::JoinPath(programFolder, base::CWideString(info.macroListFile));
    if (!WriteMacroListFile(&samples.macros, listPath, false, u"", record.dataSize, record.nameSize)) {
      return Fail("cannot write " + listPath.ToUtf8());
    }
    if (info.macroFolder.empty()) continue;
    const base::CWideString folder = platform::JoinPath(programFolder, base::CWideString(info.macroFolder));
    std::error_code ec;
    std::filesystem::remove_all(platform::NativePath(folder.Str()), ec);
    if (!CreateDirectoryPath(folder)) return Fail("cannot make " + folder.ToUtf8());
    for (const MacroEntryPtr& macro : samples.macros) {
      const base::CWideString path = platform::JoinPath(folder, macro->name + u".hex");
      if (!WriteSingleMacroFile(macro.get(), record.dataSize, record.nameSize, path)) {
        return Fail("cannot write " + path.ToUtf8());
      }
    }
  }
  std::ofstream stamp(argv[3], std::ios::trunc);
  if (!stamp) return Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
