#pragma once
// Where the program keeps things, and where it finds the files it ships with.
// Paths returned here end with a separator.

#include "base/WideString.h"

namespace platform {

// ${XDG_DATA_HOME:-$HOME/.local/share}/Kelvorin/Temp/, created on demand.
// The program derives sibling folders by cutting "Temp/" off the end, so the
// result always ends with exactly that, inside the program's own folder.
base::CWideString TempPath();

// The folder of the running executable.
base::CWideString ModuleFolder();

// Files the program opens by bare name live beside the executable, wherever
// it was started from; absolute paths stay as they are.
base::CWideString ResolveBareName(const base::CWideString& name);

// ${XDG_CONFIG_HOME:-$HOME/.config}/Kelvorin/, created on demand.
base::CWideString ConfigFolder();

// ${XDG_CACHE_HOME:-$HOME/.cache}/Kelvorin/, created on demand: what the
// program may lose at any time and rebuild.
base::CWideString CacheFolder();

}  // namespace platform
