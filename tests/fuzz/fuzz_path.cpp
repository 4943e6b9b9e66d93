// libFuzzer target: paths of this system in the program's text and back.
// Any bytes (a name the user picked) come back byte for byte through the
// program's text, also by way of the program's own path mapping up to its
// folding of doubled '/'; the shown form and the name part never leave the
// text's bounds; and any UTF-16 text (the second half of the input) maps to a
// path without a NUL or a '/' it did not spell.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "platform/Path.h"

namespace {

std::string FoldSlashes(std::string_view bytes) {
  std::string folded;
  for (const char c : bytes) {
    if (c == '/' && !folded.empty() && folded.back() == '/') continue;
    folded.push_back(c);
  }
  return folded;
}

size_t Count(std::u16string_view text, char16_t what) {
  size_t n = 0;
  for (const char16_t c : text) n += c == what ? 1 : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const base::CWideString text = platform::PathText(bytes);
  if (platform::PathBytes(text.Str()) != bytes) __builtin_trap();
  if (platform::NativePath(text.Str()).string() != FoldSlashes(bytes)) __builtin_trap();
  if (platform::PathText(platform::PathBytes(text.Str())) != text) __builtin_trap();
  const base::CWideString shown = platform::PathForDisplay(text.Str());
  if (shown.GetLength() != text.GetLength()) __builtin_trap();
  if (platform::FileNamePart(text).GetLength() > text.GetLength()) __builtin_trap();

  // The same bytes read as UTF-16 text, as the program might hold any text.
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const std::string native = platform::NativePath(units).string();
  // A NUL only from a NUL; a '/' only from '/' or the program's '\'.
  if (native.find('\0') != std::string::npos && Count(units, u'\0') == 0) __builtin_trap();
  if (Count(units, u'/') + Count(units, u'\\') == 0 && native.find('/') != std::string::npos) __builtin_trap();
  return 0;
}
