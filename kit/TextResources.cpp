#include "kit/TextResources.h"

#include "kit/SkinFiles.h"

namespace kit {

bool LoadTextTable(const CWideString& file) {
  constexpr size_t kMaxBytes = 4 * 1024 * 1024;
  const auto bytes = ReadSkinFile(file, kMaxBytes);
  if (!bytes) return false;
  return CTextResources::LoadTextTableXml(bytes->data(), bytes->size());
}

}  // namespace kit
