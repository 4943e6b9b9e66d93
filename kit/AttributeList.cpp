/*
 * Turns text from a skin into values: attribute lists into name and value pairs, single values
 * into numbers, rectangles and colours. Nothing here reports an error: malformed text yields the
 * part that could be read, or 0. Plain numbers and rectangle parts both pass through
 * ClampSkinNumber, so they share one limit.
 */
#include "kit/AttributeList.h"

#include <algorithm>

namespace kit {

std::vector<std::pair<CWideString, CWideString>> ParseAttributeList(const CWideString& list) {
  static constexpr std::u16string_view kQuot = u"&quot;";
  std::vector<std::pair<CWideString, CWideString>> out;
  const std::u16string_view s = list.Str();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= s.size()) break;
    const size_t nameStart = i;
    while (i < s.size() && s[i] != u'=' && s[i] != u' ' && s[i] != u'\t' && s[i] != u'\r' && s[i] != u'\n') ++i;
    CWideString name(s.substr(nameStart, i - nameStart));
    skipBlanks();
    if (i >= s.size() || s[i] != u'=') break;  // malformed: stop, keep what was read
    ++i;
    skipBlanks();
    // The value runs to the same delimiter that opened it, so a value inside the entity form may
    // hold plain quotes. The text between is handed on as written.
    std::u16string_view closer;
    if (s.substr(i, 1) == u"\"") {
      closer = u"\"";
    } else if (s.substr(i, kQuot.size()) == kQuot) {
      closer = kQuot;
    } else {
      break;
    }
    i += closer.size();
    const size_t end = s.find(closer, i);
    if (end == std::u16string_view::npos) break;
    out.emplace_back(std::move(name), CWideString(s.substr(i, end - i)));
    i = end + closer.size();
  }
  return out;
}

// The result refers to one of the two arguments, so both must outlive it. `storage` is written
// only when a capital is found.
const CWideString& LowercaseName(const CWideString& name, CWideString& storage) {
  for (const char16_t ch : name.Str()) {
    const bool capital = ch < 0x80 ? (ch >= u'A' && ch <= u'Z') : CWideString::FoldCase(ch) != ch;
    if (capital) {
      storage = name.Lower();
      return storage;
    }
  }
  return name;
}

int ClampSkinNumber(long value) {
  // Clamped while still a long, since narrowing first could wrap: 250000 becomes 100000.
  return static_cast<int>(std::clamp<long>(value, -kMaxSkinNumber, kMaxSkinNumber));
}

int ParseSkinNumber(const CWideString& text) { return ClampSkinNumber(text.ToLong()); }

// "4,2" gives {4, 2, 0, 0}; parts after the fourth are ignored.
Rect ParseSkinRect(const CWideString& text) {
  const auto parts = text.Split(u",");
  auto at = [&parts](size_t i) { return i < parts.size() ? ParseSkinNumber(parts[i]) : 0; };
  return {at(0), at(1), at(2), at(3)};
}

Color ParseColorValue(const CWideString& text) {
  CWideString v = text.Trimmed();
  if (v.IsEmpty()) return 0;
  if (v.StartsWith(u"#")) {
    v = v.Mid(1);
  } else if (v.StartsWith(u"0x") || v.StartsWith(u"0X")) {
    v = v.Mid(2);
  }
  uint32_t c = 0;
  size_t digits = 0;
  for (; digits < v.GetLength(); ++digits) {
    const char16_t ch = v[digits];
    uint32_t d = 0;
    if (ch >= u'0' && ch <= u'9') {
      d = ch - u'0';
    } else if (ch >= u'a' && ch <= u'f') {
      d = ch - u'a' + 10;
    } else if (ch >= u'A' && ch <= u'F') {
      d = ch - u'A' + 10;
    } else {
      break;
    }
    c = (c << 4) | d;
  }
  if (digits == 0) return 0;
  // Up to six digits carry no alpha, so the colour becomes opaque: "#102030" gives 0xFF102030,
  // while "#80102030" keeps its 0x80.
  if (digits <= 6) c |= 0xFF000000u;
  return c;
}

}  // namespace kit
