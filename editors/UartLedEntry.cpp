/*
 * Turns layout spec text into per-group visibility rules and corrects loop counts while they are
 * typed. A spec is cut at ";" into pieces, each piece at "." into parts and each part at "," into
 * names, all by one splitter that needs a closing mark. The resulting rules are then applied to
 * one child at a time. Nothing here keeps state, so calls may come in any order.
 */
#include "editors/UartLedEntry.h"

#include <string>

namespace editors::uartled {

namespace {

// The pieces of `text` each ended by `mark`; what follows the last mark is not taken.
std::vector<std::u16string> EndedBy(const std::u16string& text, char16_t mark) {
  // Two marks in a row give an empty piece, which still counts towards the number of pieces.
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (size_t end = text.find(mark); end != std::u16string::npos; end = text.find(mark, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool Has(const std::u16string& text, std::u16string_view what) { return text.find(what) != std::u16string::npos; }

void RemoveAll(std::u16string& text, std::u16string_view what) {
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// The marker goes before the split, so "a,b,-true" gives a and b, while in "a,b-true" the b has no
// comma after it and is dropped.
std::vector<base::CWideString> Names(std::u16string list, std::u16string_view marker) {
  RemoveAll(list, marker);
  std::vector<base::CWideString> names;
  for (std::u16string& name : EndedBy(list, u',')) names.emplace_back(std::move(name));
  return names;
}

}  // namespace

std::optional<base::CWideString> ClampLoopCountText(const base::CWideString& text, int max) {
  const std::u16string& s = text.Str();
  if (s.empty()) return std::nullopt;
  const bool negative = s[0] == u'-';
  const size_t first = negative ? 1 : 0;
  if (first == s.size()) return std::nullopt;  // a lone minus sign: the user goes on typing
  long value = 0;
  for (size_t i = first; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return std::nullopt;
    // Stops growing once above max, so a long digit string cannot overflow, yet the loop still
    // checks the remaining characters. With max 32, "3299" stops at 329 and becomes "32".
    if (value <= max) value = value * 10 + (s[i] - u'0');
  }
  // "-5" gives max, but "-0" falls through to "1".
  if (negative && value != 0) return base::CWideString::Format(u"%d", max);
  if (value > max) return base::CWideString::Format(u"%d", max);
  if (value == 0) return base::CWideString(u"1");
  return std::nullopt;
}

std::vector<base::CWideString> SplitLayoutSpec(const base::CWideString& spec) {
  std::vector<base::CWideString> pieces;
  for (std::u16string& piece : EndedBy(spec.Str(), u';')) {
    RemoveAll(piece, u" ");
    pieces.emplace_back(std::move(piece));
  }
  return pieces;
}

GroupSpec ParseGroupSpec(const base::CWideString& piece) {
  GroupSpec spec;
  std::u16string text = piece.Str();
  RemoveAll(text, u" ");
  if (Has(text, u"all-")) {
    spec.all = true;
    spec.allVisible = Has(text, u"-true");
    return spec;
  }
  for (const std::u16string& part : EndedBy(text, u'.')) {
    if (Has(part, u"-true")) {
      spec.show = Names(part, u"-true");
    } else if (Has(part, u"-false")) {
      spec.hide = Names(part, u"-false");
    }
  }
  return spec;
}

std::optional<std::array<GroupSpec, kOptionGroupCount>> ParseLayoutSpec(const base::CWideString& spec) {
  const std::vector<base::CWideString> pieces = SplitLayoutSpec(spec);
  if (pieces.size() != kOptionGroupCount) return std::nullopt;
  std::array<GroupSpec, kOptionGroupCount> groups;
  // Groups are matched by position, so an unused group still needs its ";".
  for (size_t i = 0; i < kOptionGroupCount; ++i) groups[i] = ParseGroupSpec(pieces[i]);
  return groups;
}

bool ChildVisible(const GroupSpec& spec, const base::CWideString& userData, bool visible) {
  if (spec.all) return spec.allVisible;
  for (const base::CWideString& name : spec.show) {
    if (name == userData) visible = true;
  }
  // Runs after the show list, so a name in both lists ends hidden; a name in neither keeps its
  // present state.
  for (const base::CWideString& name : spec.hide) {
    if (name == userData) visible = false;
  }
  return visible;
}

}  // namespace editors::uartled
