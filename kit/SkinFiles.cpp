#include "kit/SkinFiles.h"

#include <cstdint>

#include "kit/PaintManager.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace kit {

CWideString SkinFilePath(const CWideString& relative) {
  return platform::JoinPath(CPaintManagerUI::GetResourcePath(), relative);
}

std::optional<std::vector<uint8_t>> ReadSkinFile(const CWideString& relative, size_t maxBytes) {
  // One byte past the limit tells a longer file without reading it all.
  auto bytes = platform::ReadFilePrefix(SkinFilePath(relative), maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes);
  if (!bytes || bytes->size() > maxBytes) return std::nullopt;
  return bytes;
}

}  // namespace kit
