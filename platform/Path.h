#pragma once
// The one place where the program's paths (written with backslashes, as the
// program has always spelt them) become paths of this system.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/WideString.h"

namespace platform {

// Maps '\' to '/' and folds doubled separators into one. Nothing else about
// the path changes: names keep their exact spelling.
std::filesystem::path NativePath(std::u16string_view path);

// Joins two program paths with exactly one separator between them.
base::CWideString JoinPath(const base::CWideString& folder, const base::CWideString& name);

// Reads a whole file of at most `maxBytes`; none when it is missing,
// unreadable or larger than that.
std::optional<std::vector<char>> ReadWholeFile(std::u16string_view path, size_t maxBytes);

}  // namespace platform
