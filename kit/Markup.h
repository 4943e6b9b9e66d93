#pragma once
// Inline markup of row texts: horizontal space "<x N>" or "{x N}", and a
// picture "{i file count index}" (picture `index` of a strip of `count`
// pictures in `file`). Both delimiters work for every tag. Formatting tags
// (<b>, </b>, {c #color}, ...) are taken out of the text. A doubled opening
// delimiter ("<<", "{{") stands for the character itself, so text that is
// data (a name a user typed) is shown as typed once escaped.

#include <vector>

#include "kit/Types.h"

namespace kit {

struct MarkupRun {
  enum class Kind { Text, Space, Image };
  Kind kind = Kind::Text;
  CWideString text;   // Text
  int width = 0;      // Space, in pixels (unscaled)
  CWideString file;   // Image
  int count = 1;      // Image: pictures in the strip
  int index = 0;      // Image: which picture
  friend bool operator==(const MarkupRun&, const MarkupRun&) = default;
};

// The runs of a markup text, adjacent text merged. A tag that is not closed
// or not a markup tag stays as text.
std::vector<MarkupRun> ParseMarkup(const CWideString& text);
// The text a reader sees: tags taken out, escapes resolved.
CWideString MarkupPlainText(const CWideString& text);
// Makes `text` show literally inside a markup text.
CWideString EscapeMarkup(const CWideString& text);

}  // namespace kit
