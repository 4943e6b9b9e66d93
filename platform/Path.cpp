#include "platform/Path.h"

#include <fstream>

namespace platform {

std::filesystem::path NativePath(std::u16string_view path) {
  std::u16string mapped;
  mapped.reserve(path.size());
  for (char16_t ch : path) {
    const char16_t c = ch == u'\\' ? u'/' : ch;
    if (c == u'/' && !mapped.empty() && mapped.back() == u'/') continue;
    mapped.push_back(c);
  }
  return std::filesystem::path(base::CWideString(mapped).ToUtf8());
}

base::CWideString JoinPath(const base::CWideString& folder, const base::CWideString& name) {
  if (folder.IsEmpty()) return name;
  const char16_t last = folder[folder.GetLength() - 1];
  const bool folderEnds = last == u'\\' || last == u'/';
  const bool nameStarts = !name.IsEmpty() && (name[0] == u'\\' || name[0] == u'/');
  if (folderEnds && nameStarts) return folder + name.Mid(1);
  if (folderEnds || nameStarts) return folder + name;
  return folder + u"/" + name;
}

std::optional<std::vector<char>> ReadWholeFile(std::u16string_view path, size_t maxBytes) {
  std::error_code ec;
  const auto native = NativePath(path);
  const auto size = std::filesystem::file_size(native, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(native, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

}  // namespace platform
