#include "kit/AttributeList.h"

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

}  // namespace kit
