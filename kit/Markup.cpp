/*
 * Splits a row text into runs of text, space and picture in one pass from left to right.
 * ParseMarkup finds a delimiter and its closer and lets ReadTag judge what lies between; whatever
 * is refused goes back through AppendText as plain characters. EscapeMarkup doubles the opening
 * delimiters, which ParseMarkup then reads as single characters.
 */
#include "kit/Markup.h"

#include <algorithm>
#include <string_view>

#include "kit/AttributeList.h"

namespace kit {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::vector<CWideString> Words(std::u16string_view s) {
  std::vector<CWideString> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.emplace_back(s.substr(start, i - start));
  }
  return words;
}

// Digits only: a sign or a decimal point makes the word no number, so "{x -5}" stays visible as
// text.
bool IsNumber(const CWideString& w) {
  if (w.IsEmpty()) return false;
  for (size_t i = 0; i < w.GetLength(); ++i) {
    if (w[i] < u'0' || w[i] > u'9') return false;
  }
  return true;
}

// Formatting tags a skin text may carry; nothing of them shows as text.
bool IsFormattingTag(const CWideString& name) {
  static constexpr std::u16string_view kNames[] = {u"b", u"u", u"s", u"c", u"f", u"a", u"n", u"p", u"r", u"y"};
  CWideString n = name.Lower();
  // One leading slash is dropped, so a closing tag matches the same names as its opening one.
  if (n.StartsWith(u"/")) n = n.Mid(1);
  for (auto k : kNames) {
    if (n == CWideString(k)) return true;
  }
  return false;
}

// Reads the tag body (between the delimiters) into a run; false when the
// body is no markup tag.
bool ReadTag(std::u16string_view body, MarkupRun& run, bool& visible) {
  const auto words = Words(body);
  if (words.empty()) return false;
  const CWideString name = words[0].Lower();
  if (name == u"x") {
    if (words.size() != 2 || !IsNumber(words[1])) return false;
    run.kind = MarkupRun::Kind::Space;
    run.width = ParseSkinNumber(words[1]);
    visible = true;
    return true;
  }
  if (name == u"i") {
    if (words.size() < 2) return false;
    // "file count index", "file count" or "file"; the file may hold blanks.
    const size_t rest = words.size() - 1;
    // Numbers are counted from the end, and one word is left for the file. "{i my icon.png 4 2}"
    // gives file "my icon.png", count 4, index 2, while "{i 3 2}" gives file "3", count 2. Several
    // blanks inside a file name come out as one.
    size_t numbers = 0;
    if (rest >= 3 && IsNumber(words[rest]) && IsNumber(words[rest - 1])) {
      numbers = 2;
    } else if (rest >= 2 && IsNumber(words[rest])) {
      numbers = 1;
    }
    const size_t fileWords = rest - numbers;
    CWideString file = words[1];
    for (size_t k = 2; k <= fileWords; ++k) file += u" " + words[k];
    run.kind = MarkupRun::Kind::Image;
    run.file = file;
    // A count of at least 1 keeps the upper bound of the clamp below from falling under 0.
    run.count = numbers >= 1 ? std::max(1, ParseSkinNumber(words[1 + fileWords])) : 1;
    // A picture past the strip's end shows the last one.
    run.index = numbers >= 2 ? std::clamp(ParseSkinNumber(words[2 + fileWords]), 0, run.count - 1) : 0;
    visible = true;
    return true;
  }
  if (IsFormattingTag(words[0])) {
    visible = false;
    return true;
  }
  return false;
}

void AppendText(std::vector<MarkupRun>& runs, std::u16string_view text) {
  if (text.empty()) return;
  // Joining here also closes the gap a formatting tag leaves: "a<b>c" becomes the single run "ac".
  if (!runs.empty() && runs.back().kind == MarkupRun::Kind::Text) {
    runs.back().text += text;
    return;
  }
  MarkupRun run;
  run.text = CWideString(text);
  runs.push_back(std::move(run));
}

}  // namespace

std::vector<MarkupRun> ParseMarkup(const CWideString& text) {
  std::vector<MarkupRun> runs;
  const std::u16string_view s = text.Str();
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c != u'<' && c != u'{') {
      const size_t next = s.find_first_of(u"<{", i);
      const size_t end = next == std::u16string_view::npos ? s.size() : next;
      AppendText(runs, s.substr(i, end - i));
      i = end;
      continue;
    }
    // Tested before any tag is looked for, so "<<b>" shows as "<b>".
    if (i + 1 < s.size() && s[i + 1] == c) {  // escaped delimiter
      AppendText(runs, s.substr(i, 1));
      i += 2;
      continue;
    }
    const char16_t closer = c == u'<' ? u'>' : u'}';
    const size_t end = s.find(closer, i + 1);
    MarkupRun run;
    bool visible = false;
    if (end == std::u16string_view::npos || !ReadTag(s.substr(i + 1, end - i - 1), run, visible)) {
      // Only the opening character becomes text and reading resumes right behind it, so a tag
      // later on is still found: "< {x 5}" gives the text "< " and then a space.
      AppendText(runs, s.substr(i, 1));
      ++i;
      continue;
    }
    if (visible) runs.push_back(std::move(run));
    i = end + 1;
  }
  return runs;
}

CWideString MarkupPlainText(const CWideString& text) {
  CWideString plain;
  for (const auto& run : ParseMarkup(text)) {
    if (run.kind == MarkupRun::Kind::Text) plain += run.text.Str();
  }
  return plain;
}

CWideString EscapeMarkup(const CWideString& text) {
  CWideString out;
  for (size_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    out += c;
    // Closing characters need no doubling, because they count only after an opening one.
    if (c == u'<' || c == u'{') out += c;
  }
  return out;
}

}  // namespace kit
