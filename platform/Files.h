#pragma once
// The file operations the program's storage relies on, in the program's own
// path spelling (mapped through NativePath and nowhere else).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/WideString.h"

namespace platform {

// The first min(file length, capacity) bytes; none when the file cannot be
// opened or is no regular file (a folder; a pipe, device or socket is refused
// at once, never waited on).
std::optional<std::vector<uint8_t>> ReadFilePrefix(const base::CWideString& path, size_t capacity);

// Replaces the file in one step: the bytes go to a fresh file in the same
// folder, reach the disk, and only then take the target's name. On failure
// the old file stays as it was and nothing is left behind.
bool WriteFileReplacing(const base::CWideString& path, std::span<const uint8_t> bytes);

// Removes the temporary files WriteFileReplacing leaves behind when its
// process dies in the middle of a save (".<name>.<pid>.<n>.tmp") from the
// folder and every folder below it: only those of a process that no longer
// runs, never one of this process or of another live one. Returns how many
// it removed.
size_t RemoveStaleTemporaryFiles(const base::CWideString& folder);

// True for a file or a folder.
bool FileExists(const base::CWideString& path);
bool IsDirectory(const base::CWideString& path);

// Creates every missing folder on the way; true when the folder exists at
// the end.
bool CreateDirectoryPath(const base::CWideString& path);

// Neither ever replaces an existing target: false when it exists or when the
// source is missing (or, for the copy, no regular file).
bool CopyFileNoReplace(const base::CWideString& from, const base::CWideString& to);
bool RenameNoReplace(const base::CWideString& from, const base::CWideString& to);

// Removes a file (never a folder).
bool DeleteFile(const base::CWideString& path);

// Names of the plain files directly in `folder` whose names end with
// `extension`, compared without case, sorted without case (ties by exact
// name) so the order never depends on the file system.
std::vector<base::CWideString> EnumerateFiles(const base::CWideString& folder, const base::CWideString& extension);

// What follows the last '\' or '/'.
base::CWideString FileNamePart(const base::CWideString& path);

}  // namespace platform
