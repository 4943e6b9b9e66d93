/*
 * Splits and scans names so they cannot leave their folder; the new-name and sub-folder tests both
 * build on the single-name test.
 */
#include "storage/NameCheck.h"

bool IsSafeStorageName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t ch : name) {
    if (ch == u'/' || ch == u'\\' || ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}

bool IsAcceptableNewName(std::u16string_view name) {
  // The safe-name test comes first because front() needs a non-empty name.
  if (!IsSafeStorageName(name) || name.front() == u'.') return false;
  // Control characters are refused above; these are the blanks left.
  return name.find_first_not_of(u" \u00a0\u3000") != std::u16string_view::npos;
}

bool IsSafeSubFolder(std::u16string_view subFolder) {
  size_t start = 0;
  while (start <= subFolder.size()) {
    const size_t end = subFolder.find_first_of(u"\\/", start);
    const std::u16string_view part =
        subFolder.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    // Leading, trailing or doubled separators give empty parts, so "\A\" splits into "", "A", ""
    // and passes.
    if (!part.empty() && !IsSafeStorageName(part)) return false;
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return true;
}
