#pragma once
// The file operations the program's storage relies on, in the program's own
// path spelling (mapped through NativePath and nowhere else).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kit/WideString.h"

namespace platform {

// The first min(file length, capacity) bytes; none when the file cannot be
// opened or is a folder.
std::optional<std::vector<uint8_t>> ReadFilePrefix(const kit::CWideString& path, size_t capacity);

// Replaces the file in one step: the bytes go to a fresh file in the same
// folder, reach the disk, and only then take the target's name. On failure
// the old file stays as it was and nothing is left behind.
bool WriteFileReplacing(const kit::CWideString& path, std::span<const uint8_t> bytes);

// True for a file or a folder.
bool FileExists(const kit::CWideString& path);
bool IsDirectory(const kit::CWideString& path);

// Creates every missing folder on the way; true when the folder exists at
// the end.
bool CreateDirectoryPath(const kit::CWideString& path);

// Neither ever replaces an existing target: false when it exists or when the
// source is missing.
bool CopyFileNoReplace(const kit::CWideString& from, const kit::CWideString& to);
bool RenameNoReplace(const kit::CWideString& from, const kit::CWideString& to);

// Removes a file (never a folder).
bool DeleteFile(const kit::CWideString& path);

// Names of the plain files directly in `folder` whose names end with
// `extension`, compared without case, sorted without case (ties by exact
// name) so the order never depends on the file system.
std::vector<kit::CWideString> EnumerateFiles(const kit::CWideString& folder, const kit::CWideString& extension);

// What follows the last '\' or '/'.
kit::CWideString FileNamePart(const kit::CWideString& path);

}  // namespace platform
