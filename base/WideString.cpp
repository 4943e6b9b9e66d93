/*
 * Converts, compares, searches, edits, parses and formats text held as UTF-16 code units. Lengths
 * and positions count units, so a character above U+FFFF counts as two and a cut can split it. The
 * no-case methods rest on FoldCase, which maps one unit to one unit, so a match has the length of
 * the text sought. Neither UTF-8 direction reports an error: FromUtf8 puts U+FFFD for a sequence
 * with missing continuation bytes, ToUtf8 for a lone surrogate. Replace and RemoveNoCase edit in
 * place, while Left, Mid, Upper and the like return new strings.
 */
#include "base/WideString.h"

#include <algorithm>
#include <climits>

namespace base {

// Null becomes empty text here and in the next constructor, because a std::u16string must not be
// built from a null pointer.
CWideString::CWideString(const char16_t* text) : text_(text ? text : u"") {}
CWideString::CWideString(const char16_t* text, size_t length) : text_(text ? std::u16string(text, length) : u"") {}
CWideString::CWideString(std::u16string text) : text_(std::move(text)) {}
CWideString::CWideString(std::u16string_view text) : text_(text) {}
CWideString::CWideString(char16_t ch, size_t count) : text_(count, ch) {}

CWideString CWideString::FromUtf8(std::string_view utf8) {
  // No sequence gives more UTF-16 units than it has bytes: the text is
  // written into a buffer of the byte count and cut to length after.
  std::u16string out(utf8.size(), u'\0');
  char16_t* to = out.data();
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      *to++ = c;
      ++i;
      continue;
    }
    char32_t cp = 0xFFFD;
    size_t extra = 0;
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      *to++ = 0xFFFD;
      ++i;
      continue;
    }
    // A broken sequence costs one U+FFFD and only its first byte is skipped, so decoding resumes
    // at the next byte. E2 82 41 gives U+FFFD for E2, U+FFFD for the stray 82, then "A".
    bool valid = true;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (!valid) {
      *to++ = 0xFFFD;
      ++i;
      continue;
    }
    i += extra + 1;
    // Above U+FFFF the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00. Four-byte values past 0x10FFFF
    // become a single U+FFFD.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else if (cp < 0x10000) {
      *to++ = static_cast<char16_t>(cp);
    } else {
      *to++ = 0xFFFD;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return CWideString(std::move(out));
}

// The lead byte carries the length mark and the top bits, each later byte six more bits: U+20AC
// becomes E2 82 AC. Surrogate values are not checked here; ToUtf8 replaces them before it calls.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string CWideString::ToUtf8() const {
  std::string out;
  out.reserve(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) {
    char32_t cp = text_[i];
    // The length test comes before the look at the next unit, so a high surrogate at the very end
    // falls through to the lone case.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // lone surrogate
    }
    AppendUtf8(cp, out);
  }
  return out;
}

// Covers ASCII, Latin-1, basic Greek, Cyrillic and full-width Latin capitals; other units come
// back unchanged. The holes are 0xD7, the multiplication sign, and 0x3A2, which is unassigned.
// U+0400 to U+040F lie 0x50 below their small letters, not 0x20.
char16_t CWideString::FoldCase(char16_t ch) {
  if (ch >= u'A' && ch <= u'Z') return static_cast<char16_t>(ch + 0x20);
  if (ch < 0xC0) return ch;
  if (ch <= 0xDE && ch != 0xD7) return static_cast<char16_t>(ch + 0x20);          // Latin-1
  if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return static_cast<char16_t>(ch + 0x20);  // Greek
  if (ch >= 0x410 && ch <= 0x42F) return static_cast<char16_t>(ch + 0x20);        // Cyrillic
  if (ch >= 0x400 && ch <= 0x40F) return static_cast<char16_t>(ch + 0x50);
  if (ch >= 0xFF21 && ch <= 0xFF3A) return static_cast<char16_t>(ch + 0x20);      // full-width Latin
  return ch;
}

int CWideString::Compare(std::u16string_view other) const {
  const int r = std::u16string_view(text_).compare(other);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CWideString::CompareNoCase(std::u16string_view other) const {
  const size_t n = std::min(text_.size(), other.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t a = FoldCase(text_[i]);
    const char16_t b = FoldCase(other[i]);
    // Order follows the folded, lower-case values, so "_" (0x5F) sorts before "A", which counts as
    // 0x61. If one text is the start of the other, the shorter comes first.
    if (a != b) return a < b ? -1 : 1;
  }
  if (text_.size() == other.size()) return 0;
  return text_.size() < other.size() ? -1 : 1;
}

CWideString CWideString::Left(size_t count) const { return CWideString(text_.substr(0, std::min(count, text_.size()))); }

CWideString CWideString::Mid(size_t start, size_t count) const {
  // substr throws when the start lies past the end, so such a start gives empty text instead. A
  // count that runs too far is simply clipped.
  if (start >= text_.size()) return {};
  return CWideString(text_.substr(start, count));
}

CWideString CWideString::Right(size_t count) const {
  if (count >= text_.size()) return *this;
  return CWideString(text_.substr(text_.size() - count));
}

int CWideString::Find(std::u16string_view what, size_t start) const {
  const size_t pos = text_.find(what, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CWideString::Find(char16_t ch, size_t start) const {
  const size_t pos = text_.find(ch, start);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CWideString::FindNoCase(std::u16string_view what) const {
  // Empty text is found at 0, so a caller that loops on the result has to exclude it, as
  // RemoveNoCase does.
  if (what.empty()) return 0;
  if (what.size() > text_.size()) return -1;
  for (size_t i = 0; i + what.size() <= text_.size(); ++i) {
    if (CWideString(std::u16string_view(text_).substr(i, what.size())).CompareNoCase(what) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool CWideString::StartsWith(std::u16string_view prefix) const {
  // substr clips to a text shorter than the prefix, which then compares unequal.
  return std::u16string_view(text_).substr(0, prefix.size()) == prefix;
}

bool CWideString::EndsWithNoCase(std::u16string_view suffix) const {
  // Without this test the subtraction below would wrap around for a suffix longer than the text.
  if (suffix.size() > text_.size()) return false;
  return CWideString(std::u16string_view(text_).substr(text_.size() - suffix.size())).CompareNoCase(suffix) == 0;
}

int CWideString::Replace(std::u16string_view from, std::u16string_view to) {
  if (from.empty()) return 0;
  int count = 0;
  size_t pos = 0;
  while ((pos = text_.find(from, pos)) != std::u16string::npos) {
    text_.replace(pos, from.size(), to);
    // Steps over the inserted text, so replacing "a" with "aa" ends instead of matching its own
    // output.
    pos += to.size();
    ++count;
  }
  return count;
}

int CWideString::RemoveNoCase(std::u16string_view what) {
  int count = 0;
  // Each search starts again from the front, so a match formed by a removal goes too: taking
  // ".hex" out of "a.h.hexex" leaves "a.hex", then "a", and returns 2.
  for (int pos = FindNoCase(what); !what.empty() && pos >= 0; pos = FindNoCase(what)) {
    text_.erase(static_cast<size_t>(pos), what.size());
    ++count;
  }
  return count;
}

// Changes ASCII letters only, whereas Lower folds everything FoldCase knows, so the two are not
// inverses for accented, Greek or Cyrillic letters.
CWideString CWideString::Upper() const {
  std::u16string out = text_;
  for (auto& ch : out) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 0x20);
  }
  return CWideString(std::move(out));
}

CWideString CWideString::Lower() const {
  std::u16string out = text_;
  for (auto& ch : out) ch = FoldCase(ch);
  return CWideString(std::move(out));
}

CWideString CWideString::Trimmed() const {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t b = 0;
  size_t e = text_.size();
  while (b < e && blank(text_[b])) ++b;
  while (e > b && blank(text_[e - 1])) --e;
  return CWideString(text_.substr(b, e - b));
}

std::vector<CWideString> CWideString::Split(std::u16string_view delimiters) const {
  std::vector<CWideString> parts;
  size_t start = 0;
  // Runs one step past the last unit to emit the final piece: "a,,b" gives "a", "" and "b", and
  // empty text gives one empty piece.
  for (size_t i = 0; i <= text_.size(); ++i) {
    if (i == text_.size() || delimiters.find(text_[i]) != std::u16string_view::npos) {
      parts.emplace_back(std::u16string_view(text_).substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

long WideToLong(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  long long value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // One more than INT32_MAX is let through because "-2147483648" is valid; the sign is settled
    // after the loop, where a positive 2147483648 becomes INT32_MAX. Stopping here also keeps long
    // digit runs from overflowing the 64-bit value.
    if (value > static_cast<long long>(INT32_MAX) + 1) {
      overflow = true;
      break;
    }
  }
  if (overflow || (!negative && value > INT32_MAX)) return negative ? INT32_MIN : INT32_MAX;
  return static_cast<long>(negative ? -value : value);
}

long CWideString::ToLong() const { return WideToLong(text_); }

CWideString CWideString::FormatArgs(std::u16string_view format, std::initializer_list<FormatArg> args) {
  std::u16string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A lone "%" at the end of the format is copied as it stands.
    if (format[i] != u'%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    ++i;
    if (format[i] == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool zeroPad = false;
    bool leftAlign = false;
    while (i < format.size() && (format[i] == u'0' || format[i] == u'-')) {
      if (format[i] == u'0') zeroPad = true;
      if (format[i] == u'-') leftAlign = true;
      ++i;
    }
    size_t width = 0;
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') width = width * 10 + (format[i++] - u'0');
    while (i < format.size() && (format[i] == u'l' || format[i] == u'h')) ++i;  // length modifiers
    // A conversion cut off by the end of the format, such as "%02", prints nothing.
    if (i >= format.size()) break;
    const char16_t conv = format[i];
    std::u16string piece;
    // Arguments are taken in order, one for each conversion, even an unknown one. When they run
    // out, numbers print as 0 and %s as empty text.
    const FormatArg arg = next != args.end() ? *next++ : FormatArg(0LL);
    auto asInteger = [&arg]() -> long long {
      if (auto* v = std::get_if<long long>(&arg)) return *v;
      if (auto* u = std::get_if<unsigned long long>(&arg)) return static_cast<long long>(*u);
      return 0;
    };
    auto digits = [](unsigned long long v, unsigned base, bool upper) {
      std::u16string s;
      do {
        const unsigned d = static_cast<unsigned>(v % base);
        s.insert(s.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10));
        v /= base;
      } while (v != 0);
      return s;
    };
    switch (conv) {
      case u'd':
      case u'i': {
        const long long v = asInteger();
        // Negating in unsigned arithmetic stays defined even for the smallest 64-bit value.
        piece = digits(v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), 10, false);
        if (v < 0) piece.insert(piece.begin(), u'-');
        break;
      }
      case u'u':
        // %u, %x and %X keep the low 32 bits, so -1 prints as FFFFFFFF with %X, while %d prints
        // the full 64-bit value.
        piece = digits(static_cast<unsigned long long>(asInteger()) & 0xFFFFFFFFULL, 10, false);
        break;
      case u'x':
      case u'X':
        piece = digits(static_cast<unsigned long long>(asInteger()) & 0xFFFFFFFFULL, 16, conv == u'X');
        break;
      case u'c':
        piece.push_back(static_cast<char16_t>(asInteger()));
        break;
      case u's':
        if (auto* s = std::get_if<std::u16string_view>(&arg)) piece = *s;
        zeroPad = false;
        break;
      default:
        piece.push_back(u'%');
        piece.push_back(conv);
        break;
    }
    if (piece.size() < width) {
      const size_t pad = width - piece.size();
      if (leftAlign) {
        piece.append(pad, u' ');
      } else if (zeroPad) {
        // Zeros go after a minus sign: -42 with "%05d" gives "-0042". The "-" flag has been tested
        // first and wins over "0".
        const size_t at = (!piece.empty() && piece[0] == u'-') ? 1 : 0;
        piece.insert(at, pad, u'0');
      } else {
        piece.insert(0, pad, u' ');
      }
    }
    out += piece;
  }
  return CWideString(std::move(out));
}

}  // namespace base
