#pragma once
// The text table: text ids ("*088") to the texts of the loaded language.

#include "kit/WideString.h"

namespace kit {

class CTextResources {
 public:
  // Reads a language file (a path below the resource path, e.g.
  // "Languages\English.xml"): every `Text` element of the root with both an
  // `id` and a `value` adds or replaces an entry; nothing is ever removed.
  // A missing, oversized (over 4 MiB) or malformed file changes nothing and
  // gives false.
  static bool LoadTextTable(const CWideString& file);
  // The text for the id, or the id itself when the table has none.
  static CWideString LookupText(const CWideString& id);
  static void SetText(const CWideString& id, const CWideString& text);
  static void Clear();
};

}  // namespace kit
