#pragma once
// Names typed by the user become file names inside the user's macro folder;
// these tests keep them there.

#include <string_view>

// True for a name that can only name an entry directly inside its folder:
// not empty, not "." or "..", no '/', '\', NUL or control character.
bool IsSafeStorageName(std::u16string_view name);

// A name the user types or picks for a new or renamed file: safe as above,
// not blank (a name of spaces only cannot be told apart) and not starting
// with '.' (a hidden file, or "..x" read as a parent). Files already in the
// folder are checked with IsSafeStorageName only, so they keep loading.
bool IsAcceptableNewName(std::u16string_view name);

// True for a sub-folder text such as "\" or "\MacroMouseT2WData\": every
// part between its separators is a safe name (an empty text is the folder
// itself).
bool IsSafeSubFolder(std::u16string_view subFolder);
