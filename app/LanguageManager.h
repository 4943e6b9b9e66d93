#pragma once
// Loads language files of the skin ("Languages\<file>") into the kit's text
// table. One instance for the process; it holds no state of its own.

#include "base/WideString.h"
#include "kit/SkinBuilder.h"

namespace app {

class LanguageManager {
 public:
  // Creates the manager on the first call and loads `fileName` then; later
  // calls load nothing. The manager lives until the process ends.
  static LanguageManager& GetInstance(const base::CWideString& fileName);
  // Adds or replaces the file's texts; false (table unchanged) when the file
  // is missing, oversized or malformed, and `error` then says why, as for a
  // broken skin.
  bool Load(const base::CWideString& fileName, kit::SkinError* error = nullptr);

 private:
  LanguageManager() = default;
};

}  // namespace app
