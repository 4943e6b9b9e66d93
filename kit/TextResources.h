#pragma once
// Language files of the skin feed the program's text table.

#include "base/TextResources.h"
#include "kit/Types.h"

namespace kit {

using base::CTextResources;

// Reads a language file below the resource path (e.g.
// "Languages\English.xml") into the text table. A missing, oversized (over
// 4 MiB) or malformed file changes nothing and gives false.
bool LoadTextTable(const CWideString& file);

}  // namespace kit
