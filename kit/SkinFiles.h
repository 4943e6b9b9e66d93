#pragma once
// Skin files are looked up below the kit's resource path.

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/Types.h"

namespace kit {

// Resource path + relative name, in the program's spelling.
CWideString SkinFilePath(const CWideString& relative);
// The file's bytes as read, none when it is missing, unreadable or larger than `maxBytes`.
std::optional<std::vector<uint8_t>> ReadSkinFile(const CWideString& relative, size_t maxBytes);

}  // namespace kit
