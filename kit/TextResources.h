#pragma once
// Language files of the skin feed the program's text table.

#include "base/TextResources.h"
#include "kit/SkinBuilder.h"
#include "kit/Types.h"

namespace kit {

using base::CTextResources;

// Reads a language file below the resource path (e.g.
// "Languages\English.xml") into the text table. A missing, oversized (over
// 4 MiB) or malformed file changes nothing and gives false.
bool LoadTextTable(const CWideString& file);
// The same; a file that cannot be used is described in `error` as a broken
// skin file is (the file, the line of the fault when there is one, what).
bool LoadTextTable(const CWideString& file, SkinError* error);

}  // namespace kit
