/*
 * Reads a size-limited language file, hands its bytes to the text table's parser and turns a
 * failure into a file, line and message.
 */
#include "kit/TextResources.h"

#include <algorithm>
#include <cstddef>

#include "kit/SkinFiles.h"

namespace kit {

bool LoadTextTable(const CWideString& file) { return LoadTextTable(file, nullptr); }

bool LoadTextTable(const CWideString& file, SkinError* error) {
  constexpr size_t kMaxBytes = 4 * 1024 * 1024;
  const auto bytes = ReadSkinFile(file, kMaxBytes);
  if (!bytes) {
    if (error != nullptr) *error = {file, 0, u"the language file is missing, unreadable or larger than 4 MiB"};
    return false;
  }
  size_t offset = 0;
  CWideString fault;
  if (CTextResources::LoadTextTableXml(reinterpret_cast<const char*>(bytes->data()), bytes->size(), &offset, &fault)) {
    return true;
  }
  if (error != nullptr) {
    const auto end = bytes->begin() + static_cast<std::ptrdiff_t>(std::min(offset, bytes->size()));
    *error = {file, 1 + static_cast<int>(std::count(bytes->begin(), end, '\n')), fault};
  }
  return false;
}

}  // namespace kit
