#pragma once
// The sample macros the program ships: read from their readable text source
// and encoded into each family's macro byte code. The build writes them
// beside the program as the families' seed folders and program-folder list
// files, so a new user's macro panels start with something in them.
//
// The source, one item a line ("#" starts a comment, blank lines are skipped):
//
//   [T2W]                              the family code of the section
//   Copy: press Left Ctrl, tap C, release Left Ctrl
//
// A macro line is "<name>: <step>, <step>, ...". Steps:
//   press <key> / release <key> / tap <key>     (tap: press, then release)
//   press mouse <Left|Right|Middle> / release mouse <...> / click mouse <...>
//   delay <milliseconds>
// Keys are named as the program names them ("A", "7", "Enter", "Space bar",
// "Left Ctrl"). Every macro plays once.

#include <string>
#include <string_view>
#include <vector>

#include "device/Families.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"

namespace samplemacros {

struct FamilySamples {
  DeviceFamily family;
  MacroList macros;  // in source order; data is exactly the byte code
};

struct ParseResult {
  std::vector<FamilySamples> families;  // in source order
  std::string error;                    // "line <n>: <what>", empty when read
};

ParseResult Parse(std::string_view source);

// The whole file; the error names the file when it cannot be read.
ParseResult ParseFile(const std::string& path);

}  // namespace samplemacros
