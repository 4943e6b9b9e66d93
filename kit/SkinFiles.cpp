#include "kit/SkinFiles.h"

#include "kit/PaintManager.h"
#include "platform/Path.h"

namespace kit {

CWideString SkinFilePath(const CWideString& relative) {
  return platform::JoinPath(CPaintManagerUI::GetResourcePath(), relative);
}

std::optional<std::vector<char>> ReadSkinFile(const CWideString& relative, size_t maxBytes) {
  return platform::ReadWholeFile(SkinFilePath(relative).Str(), maxBytes);
}

}  // namespace kit
