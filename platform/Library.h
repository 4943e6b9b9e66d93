#pragma once
// The vendor libraries the program loads by bare name. Only the file of that
// name beside the executable is ever loaded, never one found through the
// current folder or the loader's search path.

#include "base/WideString.h"

namespace platform {

using LibraryHandle = void*;

// The file a bare name stands for beside the program: "Name.dll" is
// "Name.so"; any other name is taken as it is.
base::CWideString LibraryFileName(const base::CWideString& bareName);

// Loads "<module folder>" + LibraryFileName(bareName). Names with a separator
// or ".." are refused. Null on failure.
LibraryHandle LoadLibrary(const base::CWideString& bareName);

// Null when the library does not export that name.
void* GetProcAddress(LibraryHandle library, const char* exportedName);

bool FreeLibrary(LibraryHandle library);

}  // namespace platform
