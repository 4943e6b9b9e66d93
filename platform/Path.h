#pragma once
// The one place where the program's paths become paths of this system and
// back. The program spells its own paths with backslashes, as it always has;
// a path of this system (one the user picked, a folder from the environment)
// keeps every byte. Any thread may call these.
//
// How a path's bytes live in the program's UTF-16 text: bytes that form
// valid UTF-8 are their characters; every other byte b, and every backslash
// byte (which the program's own spelling reserves as a separator), is the
// lone low surrogate U+DC00 + b. Valid UTF-8 never decodes to a lone
// surrogate, so the mapping is lossless both ways and a picked "a\slash.bin"
// stays one file name.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/WideString.h"

namespace platform {

// A path of this system as the program's text, every byte kept.
base::CWideString PathText(std::string_view native);

// The program's text as the bytes of a path, without any separator mapping:
// a backslash is a backslash byte (as in a name the user typed), an escaped
// byte is that byte, anything else is UTF-8 (a lone surrogate that carries no
// byte becomes U+FFFD).
std::string PathBytes(std::u16string_view text);

// The path as a user reads it: escaped backslashes as '\', other escaped
// bytes as U+FFFD.
base::CWideString PathForDisplay(std::u16string_view text);

// Maps the program's '\' to '/' and folds doubled separators into one (the
// same file on this system); the bytes of names, escaped ones included, stay
// as they are.
std::filesystem::path NativePath(std::u16string_view path);

// Joins two program paths with exactly one separator between them.
base::CWideString JoinPath(const base::CWideString& folder, const base::CWideString& name);

// Reads a whole regular file of at most `maxBytes`; none when it is missing,
// unreadable, larger than that, or not a regular file (a pipe, a device or a
// socket is refused without waiting on it).
std::optional<std::vector<char>> ReadWholeFile(std::u16string_view path, size_t maxBytes);

}  // namespace platform
