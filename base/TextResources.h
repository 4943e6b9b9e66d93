#pragma once
// The text table: text ids ("*088") to the texts of the loaded language.

#include <cstddef>

#include "base/WideString.h"

namespace base {

class CTextResources {
 public:
  // Reads a language file's XML text: every `Text` element of the root with
  // both an `id` and a `value` adds or replaces an entry; nothing is ever
  // removed. Malformed text changes nothing and gives false.
  static bool LoadTextTableXml(const char* data, size_t size);
  // The same; when the text is malformed, `faultOffset` and `fault` say where
  // (a byte offset into `data`) and what.
  static bool LoadTextTableXml(const char* data, size_t size, size_t* faultOffset, CWideString* fault);
  // The text for the id, or the id itself when the table has none.
  static CWideString LookupText(const CWideString& id);
  static void SetText(const CWideString& id, const CWideString& text);
  static void Clear();
};

}  // namespace base
