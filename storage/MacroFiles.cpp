/*
 * Converts macros to and from fixed-size records and puts the storage rules in front of the
 * platform's file calls. Writers build the complete file in memory and hand it to a single
 * replacing write; readers take either a whole file up to a size limit or a prefix into the
 * caller's buffer. Names meant for the user folder go through UserFolderPath, which yields no path
 * for an unsafe part. List saves also consult a mutex-guarded set of paths that a loader marked as
 * unreadable.
 */
#include "storage/MacroFiles.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Files.h"
#include "platform/Path.h"
#include "storage/NameCheck.h"

void MacroFileRecord::Append(const MacroEntry& entry, std::vector<uint8_t>& out) const {
  const size_t start = out.size();
  // Growing with zeros supplies the padding of both fields. The name pointer is taken afterwards
  // because the resize may move the buffer.
  out.resize(start + RecordSize(), 0);
  uint8_t* name = out.data() + start;
  // Two bytes per unit: a 7-byte field holds 3 units and its last byte stays zero. The letter A
  // (0x0041) is stored as 00 41.
  const size_t units = std::min(entry.name.GetLength(), nameSize / 2);
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = entry.name[i];
    name[2 * i] = static_cast<uint8_t>(unit >> 8);
    name[2 * i + 1] = static_cast<uint8_t>(unit & 0xFF);
  }
  std::copy_n(entry.data.begin(), std::min(entry.data.size(), dataSize), out.begin() + static_cast<long>(start + nameSize));
}

base::CWideString MacroFileRecord::DecodeName(std::span<const uint8_t> nameField) {
  std::u16string name;
  // The bound i + 1 keeps the pair inside the field, so an odd last byte is ignored.
  for (size_t i = 0; i + 1 < nameField.size(); i += 2) {
    const auto unit = static_cast<char16_t>((nameField[i] << 8) | nameField[i + 1]);
    if (unit == 0) break;
    name.push_back(unit);
  }
  return base::CWideString(std::move(name));
}

void TrimMacroByLength(MacroEntry& macro) {
  if (macro.data.size() < 2) return;
  // data[1] counts the bytes after the first two: a value of 6 keeps 8 bytes. A count reaching
  // past the data changes nothing, so the macro is never lengthened.
  const size_t keep = size_t{macro.data[1]} + 2;
  if (keep < macro.data.size()) macro.data.resize(keep);
}

namespace {

// Bytes each N8Px code byte takes, itself included.
size_t N8PxStep(uint8_t code) {
  if (code >= 0x01 && code <= 0x03) return 2;
  if (code == 0x04) return 3;
  if (code >= 0x81 && code <= 0x83) return 2;
  if (code == 0xFD) return 2;
  if (code == 0xFE) return 3;
  // Any other code is a single byte. The step is never 0, so the walk over the codes always
  // advances.
  return 1;
}

}  // namespace

// Walks code by code instead of looking for the first zero, because a byte after a code may itself
// be zero. For 01 00 05 00 00 the position goes 0, 2, 3 and stops at the zero there, so 4 bytes
// are kept; a plain search would have cut after the second byte.
void TrimMacroByOpcodes(MacroEntry& macro) {
  size_t position = 0;
  while (position < macro.data.size() && macro.data[position] != 0) position += N8PxStep(macro.data[position]);
  // A code that runs off its field is damaged or foreign: keep what is there
  // rather than let the next save zero it.
  if (position >= macro.data.size()) return;
  macro.data.resize(position + 1);
}

namespace {

struct UnreadableListFiles {
  std::mutex lock;
  std::set<std::string> paths;  // native spellings
};
UnreadableListFiles& Unreadable() {
  static UnreadableListFiles* files = new UnreadableListFiles;  // read by late saves during shut-down
  return *files;
}

base::CWideString FolderPart(const base::CWideString& path) {
  // "a/b.bin" gives "a"; a path without a separator gives an empty folder.
  const size_t last = path.Str().find_last_of(u"\\/");
  return last == std::u16string::npos ? base::CWideString() : path.Left(last);
}

base::CWideString DefaultExtensionOf(const std::vector<platform::FileFilter>& filters) {
  if (filters.empty()) return u"bin";
  // Only the first pattern of the first filter counts: "*.hex;*.bin" gives "hex". "*.*" and
  // "*.tar.gz" both give "bin", as what follows "*." holds a wildcard or another dot.
  const base::CWideString first = filters.front().pattern.Split(u";").front().Trimmed();
  if (!first.StartsWith(u"*.")) return u"bin";
  const base::CWideString extension = first.Mid(2);
  if (extension.IsEmpty() || extension.Str().find_first_of(u"*?./\\") != std::u16string::npos) return u"bin";
  return extension;
}

base::CWideString ShowDialog(bool save, const std::vector<platform::FileFilter>& filters, const base::CWideString& title,
                            const base::CWideString& initialFolder) {
  platform::FileDialogRequest request;
  request.save = save;
  // Empty arguments are not copied, so the request keeps its own defaults for them.
  if (!filters.empty()) request.filters = filters;
  if (!title.IsEmpty()) request.title = title;
  request.initialFolder = initialFolder;
  // Uses the request's filters, not the argument, so the extension also matches the default filter
  // when the caller passed none.
  if (save) request.defaultExtension = DefaultExtensionOf(request.filters);
  return platform::ShowFileDialog(request);
}

}  // namespace

std::optional<base::CWideString> UserFolderPath(const base::CWideString& subFolder, const base::CWideString& name) {
  // A returned path says nothing about the file being there; callers that need to know check for
  // it themselves.
  if (UserMacroFolder.IsEmpty() || !IsSafeStorageName(name) || !IsSafeSubFolder(subFolder)) return std::nullopt;
  return platform::JoinPath(platform::JoinPath(UserMacroFolder, subFolder), name);
}

void MarkListFileUnreadable(const base::CWideString& path) {
  auto& files = Unreadable();
  const std::scoped_lock hold(files.lock);
  // Marking, unmarking and lookup must all convert the path in this same way, or a marked file
  // would not be recognised when it is saved.
  files.paths.insert(platform::NativePath(path.Str()).string());
}

void MarkListFileReadable(const base::CWideString& path) {
  auto& files = Unreadable();
  const std::scoped_lock hold(files.lock);
  files.paths.erase(platform::NativePath(path.Str()).string());
}

bool IsListFileUnreadable(const base::CWideString& path) {
  auto& files = Unreadable();
  const std::scoped_lock hold(files.lock);
  return files.paths.contains(platform::NativePath(path.Str()).string());
}

bool WriteMacroListFile(const MacroList* list, const base::CWideString& fileName, bool inUserFolder,
                        const base::CWideString& subFolder, size_t dataSize, size_t nameSize) {
  if (list == nullptr) return false;
  base::CWideString path = fileName;
  if (inUserFolder) {
    const auto inside = UserFolderPath(subFolder, fileName);
    if (!inside) return false;
    path = *inside;
    // Checked before the folder is made, so a refused save leaves no new folder behind.
    if (IsListFileUnreadable(path)) return false;
    // A family folder the program never seeded is made on the first save.
    EnsureDirectory(FolderPart(path));
  }
  // Also covers full paths, so an export aimed at a marked list file is refused too.
  if (IsListFileUnreadable(path)) return false;
  // The record takes the name size first, while the parameters come data size first. Both are
  // size_t, so a swap would compile and write a wrong layout.
  const MacroFileRecord record{nameSize, dataSize};
  std::vector<uint8_t> bytes;
  bytes.reserve(list->size() * record.RecordSize());
  for (const MacroEntryPtr& entry : *list) {
    // Null entries are left out, so the file can hold fewer records than the list has elements.
    if (entry) record.Append(*entry, bytes);
  }
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool WriteSingleMacroFile(const MacroEntry* entry, size_t dataSize, size_t nameSize, const base::CWideString& path) {
  if (entry == nullptr) return false;
  std::vector<uint8_t> bytes;
  MacroFileRecord{nameSize, dataSize}.Append(*entry, bytes);
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

void ReadSingleMacroFile(const base::CWideString& path, MacroList& list, size_t dataSize, size_t nameSize,
                         int familyCode) {
  const MacroFileRecord record{nameSize, dataSize};
  const auto bytes = ReadWholeFile(path);
  // At least one whole record is required here, which keeps the name and data ranges below inside
  // the bytes read.
  if (!bytes || record.CountIn(bytes->size()) == 0) return;
  auto entry = std::make_shared<MacroEntry>();
  entry->name = MacroFileRecord::DecodeName(std::span(*bytes).first(nameSize));
  // A list load skips records without a name, so an unnamed macro would vanish after being saved
  // in a list and loaded again.
  if (entry->name.IsEmpty()) entry->name = u" ";
  entry->data.assign(bytes->begin() + static_cast<long>(nameSize), bytes->begin() + static_cast<long>(nameSize + dataSize));
  entry->deviceIndex = -1;
  // Code 0 trims by length and 1 to 3 by opcodes; 4, 5 or a negative code leaves the padding in
  // place.
  if (familyCode == kMacroTrimByLength) {
    TrimMacroByLength(*entry);
  } else if (familyCode >= kMacroTrimN8PA && familyCode <= kMacroTrimN8RB) {
    TrimMacroByOpcodes(*entry);
  }
  list.push_back(std::move(entry));
}

WholeFileRead ReadWholeFile(const base::CWideString& path, uint8_t* buffer, size_t capacity) {
  // Cleared before the read, so a failed read leaves zeros and not the buffer's earlier contents.
  if (buffer != nullptr) std::fill_n(buffer, capacity, uint8_t{0});
  // Without a buffer nothing is copied, and the call only tells whether the file could be read.
  const auto bytes = platform::ReadFilePrefix(path, buffer == nullptr ? 0 : capacity);
  if (!bytes) return {};
  std::copy(bytes->begin(), bytes->end(), buffer);
  return {true, bytes->size()};
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const base::CWideString& path) {
  // Refused before reading, so a huge file costs nothing.
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::NativePath(path.Str()).string(), ec);
  // A failed size query is not a refusal; the read below then decides.
  if (!ec && size > kMaxStorageFileSize) return std::nullopt;
  // Asks for one byte more than allowed, so a file that grew after the size check is noticed:
  // exactly 64 MiB passes, one byte more is refused.
  auto bytes = platform::ReadFilePrefix(path, kMaxStorageFileSize + 1);
  if (!bytes || bytes->size() > kMaxStorageFileSize) return std::nullopt;
  return bytes;
}

bool WriteWholeFile(const base::CWideString& path, const uint8_t* bytes, size_t length) {
  // A null pointer is accepted with length 0, since the data pointer of an empty vector may be
  // null; an empty list still has to write an empty file.
  if (bytes == nullptr && length != 0) return false;
  return platform::WriteFileReplacing(path, std::span<const uint8_t>(bytes, length));
}

void EnumerateHexFiles(const base::CWideString& folder, std::vector<base::CWideString>& names) {
  if (folder.IsEmpty()) return;
  for (auto& name : platform::EnumerateFiles(folder, u".hex")) names.push_back(std::move(name));
}

base::CWideString WithoutFinalHex(const base::CWideString& fileName) {
  constexpr std::u16string_view kHex = u".hex";
  const std::u16string& s = fileName.Str();
  // The size test lets the suffix be the whole name, so ".hex" itself gives an empty name.
  if (s.size() >= kHex.size() && std::u16string_view(s).substr(s.size() - kHex.size()) == kHex) {
    return base::CWideString(s.substr(0, s.size() - kHex.size()));
  }
  return fileName;
}

bool MacroFileExists(const base::CWideString& name, const MacroFolderMap& map) {
  // The name is passed without its extension: "a" looks for "a.hex", and "a.hex" would look for
  // "a.hex.hex". A file loaded as "Old.HEX" is not found as "Old".
  return map.find(name + u".hex") != map.end();
}
bool MacroFileExists(const MacroFolderMap& map, const base::CWideString& name) { return MacroFileExists(name, map); }

bool MacroNameExists(const base::CWideString& name, const MacroFolderMap& map) {
  // Scans all lists from the start, so the cost grows with the total number of macros.
  for (const auto& [key, list] : map) {
    for (const MacroEntryPtr& entry : list) {
      if (entry && entry->name == name) return true;
    }
  }
  return false;
}
bool MacroNameExists(const MacroFolderMap& map, const base::CWideString& name) { return MacroNameExists(name, map); }

bool FileExists(const base::CWideString& path) { return !path.IsEmpty() && platform::FileExists(path); }

bool EnsureDirectory(const base::CWideString& path) {
  // Existence is tested first, so a folder given by a bare name is accepted when it is already
  // there, although creating one is refused.
  return platform::IsDirectory(path) || CreateDirectoryPath(path);
}

bool CreateDirectoryPath(const base::CWideString& path) {
  // A bare name would create the folder in whatever the working folder happens to be.
  if (path.Str().find_first_of(u"\\/") == std::u16string::npos) return false;
  return platform::CreateDirectoryPath(path);
}

bool RenameMacroFile(const base::CWideString& oldName, const base::CWideString& newName,
                     const base::CWideString& subFolder) {
  // Both names are resolved under the same sub-folder, so a rename does not move a file to another
  // family's folder.
  const auto from = UserFolderPath(subFolder, oldName);
  const auto to = UserFolderPath(subFolder, newName);
  if (!from || !to) return false;
  return platform::RenameNoReplace(*from, *to);
}

bool DeleteMacroFile(const base::CWideString& name, const base::CWideString& subFolder) {
  const auto path = UserFolderPath(subFolder, name);
  return path && platform::DeleteFile(*path);
}

base::CWideString SaveFileDialog(const std::vector<platform::FileFilter>& filters, const base::CWideString& title,
                                const base::CWideString& initialFolder) {
  return ShowDialog(true, filters, title, initialFolder);
}

base::CWideString OpenFileDialog(const std::vector<platform::FileFilter>& filters, const base::CWideString& title,
                                const base::CWideString& initialFolder) {
  return ShowDialog(false, filters, title, initialFolder);
}
