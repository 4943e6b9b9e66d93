/*
 * Converts between the native bytes of a path and the program's UTF-16 text, and joins paths and
 * reads files named in that text. PathText decodes bytes, escaping those WellFormedSequence turns
 * down, and PathBytes reverses it. NativePath first turns separators into '/' and then calls
 * PathBytes. PathForDisplay takes the same branches as PathBytes but loses the escaped bytes, so
 * its result is for reading and must not be used to open a file.
 */
#include "platform/Path.h"

#include <cstdint>

#include "platform/Files.h"

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kEscapedBackslash = kEscapeBase + u'\\';

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// The lone surrogates PathText makes for bytes; no other one carries a byte,
// so no text can smuggle a '/' or a NUL into a path this way.
bool IsEscapedByte(char16_t u) { return u == kEscapedBackslash || (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF); }

// The length of the well-formed UTF-8 sequence starting at `at` (shortest
// form, no surrogates, at most U+10FFFF) and its code point; 0 when none
// starts there.
size_t WellFormedSequence(std::string_view s, size_t at, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char lead = byte(0);
  size_t extra = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  // The last byte needed sits at at + extra, so a sequence cut off by the end of the text is
  // refused before the loop could read past it.
  if (at + extra >= s.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // Catches what the lead byte lets through: E0 80 80 decodes to 0, below 0x800, and ED A0 80
  // decodes to U+D800, a surrogate.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

base::CWideString PathText(std::string_view native) {
  std::u16string text;
  text.reserve(native.size());
  size_t i = 0;
  while (i < native.size()) {
    const auto byte = static_cast<unsigned char>(native[i]);
    char32_t cp = 0;
    const size_t length = byte == '\\' ? 0 : WellFormedSequence(native, i, cp);
    // Only this one byte is escaped and decoding resumes at the next, so valid characters after a
    // bad byte survive. Byte FF becomes U+DCFF.
    if (length == 0) {
      text.push_back(static_cast<char16_t>(kEscapeBase + byte));
      ++i;
      continue;
    }
    // U+1F600 leaves 0xF600 here, which gives D83D from the upper bits and DE00 from the lower
    // ten.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return text;
}

std::string PathBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Both halves are consumed together, because a low half alone can look like an escaped byte:
    // U+10080 is D800 DC80, and DC80 by itself would become byte 80.
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      base::AppendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00), bytes);
      ++i;
    } else if (IsEscapedByte(u)) {
      bytes.push_back(static_cast<char>(u - kEscapeBase));
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      base::AppendUtf8(0xFFFD, bytes);
    } else {
      base::AppendUtf8(u, bytes);
    }
  }
  return bytes;
}

base::CWideString PathForDisplay(std::u16string_view text) {
  std::u16string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      shown.push_back(u);
      shown.push_back(text[++i]);
    } else if (u == kEscapedBackslash) {
      shown.push_back(u'\\');
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      shown.push_back(0xFFFD);
    } else {
      shown.push_back(u);
    }
  }
  return shown;
}

std::filesystem::path NativePath(std::u16string_view path) {
  std::u16string mapped;
  mapped.reserve(path.size());
  // Runs on text, before PathBytes, so an escaped backslash (U+DC5C) is not taken for a separator
  // and ends up as a '\' byte inside a name.
  for (char16_t ch : path) {
    const char16_t c = ch == u'\\' ? u'/' : ch;
    if (c == u'/' && !mapped.empty() && mapped.back() == u'/') continue;
    mapped.push_back(c);
  }
  return std::filesystem::path(PathBytes(mapped));
}

base::CWideString JoinPath(const base::CWideString& folder, const base::CWideString& name) {
  if (folder.IsEmpty()) return name;
  const char16_t last = folder[folder.GetLength() - 1];
  const bool folderEnds = last == u'\\' || last == u'/';
  const bool nameStarts = !name.IsEmpty() && (name[0] == u'\\' || name[0] == u'/');
  // The folder's own separator is the one kept: "a\" and "/b" give "a\b".
  if (folderEnds && nameStarts) return folder + name.Mid(1);
  if (folderEnds || nameStarts) return folder + name;
  return folder + u"/" + name;
}

std::optional<std::vector<char>> ReadWholeFile(std::u16string_view path, size_t maxBytes) {
  // One byte past the limit tells a longer file without reading it all.
  const auto bytes = ReadFilePrefix(base::CWideString(path), maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes);
  // With a limit of 10, a result of 11 bytes means the file is too long, so nothing is returned
  // rather than a cut-off part.
  if (!bytes || bytes->size() > maxBytes) return std::nullopt;
  return std::vector<char>(bytes->begin(), bytes->end());
}

}  // namespace platform
