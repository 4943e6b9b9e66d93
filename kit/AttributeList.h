#pragma once
// The skin's attribute lists: name="value" pairs separated by blanks, as in
// named styles and in "folderattr"/"itemattr" values. A value may also be
// delimited by the entity &quot; (lists written out in program text).

#include <utility>
#include <vector>

#include "kit/Types.h"

namespace kit {

std::vector<std::pair<CWideString, CWideString>> ParseAttributeList(const CWideString& list);

// An attribute name as the controls' attribute chains compare it: `name`
// itself when it is lowercase already (as the skin writes its names), else
// its lowercase copy, kept in `storage`.
const CWideString& LowercaseName(const CWideString& name, CWideString& storage);

// Numbers a skin writes (sizes, positions, insets, paddings, counts) are held
// within ±kMaxSkinNumber, so scaling them and taking differences of them
// cannot overflow whatever a skin file says.
inline constexpr int kMaxSkinNumber = 100000;
int ClampSkinNumber(long value);
int ParseSkinNumber(const CWideString& text);
// "left,top,right,bottom", each part a skin number; missing parts are 0.
Rect ParseSkinRect(const CWideString& text);

// The skin's colour spellings ("#FFRRGGBB", "#RRGGBB" opaque, "0x..."); 0 for none.
Color ParseColorValue(const CWideString& text);

}  // namespace kit
