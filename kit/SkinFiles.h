#pragma once
// Skin files are looked up below the kit's resource path.

#include <optional>
#include <vector>

#include "kit/Types.h"

namespace kit {

// Resource path + relative name, in the program's spelling.
CWideString SkinFilePath(const CWideString& relative);
std::optional<std::vector<char>> ReadSkinFile(const CWideString& relative, size_t maxBytes);

}  // namespace kit
