#pragma once
// The skin's attribute lists: name="value" pairs separated by blanks, as in
// named styles and in "folderattr"/"itemattr" values. A value may also be
// delimited by the entity &quot; (lists written out in program text).

#include <utility>
#include <vector>

#include "kit/Types.h"
#include "kit/Types.h"

namespace kit {

std::vector<std::pair<CWideString, CWideString>> ParseAttributeList(const CWideString& list);

// The skin's colour spellings ("#FFRRGGBB", "#RRGGBB" opaque, "0x..."); 0 for none.
Color ParseColorValue(const CWideString& text);

}  // namespace kit
