#include "storage/DataFileManager.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Files.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"

namespace {

// Bytes each N8Px code byte takes, itself included.
size_t N8PxStep(uint8_t code) {
  if (code >= 0x01 && code <= 0x03) return 2;
  if (code == 0x04) return 3;
  if (code >= 0x81 && code <= 0x83) return 2;
  if (code == 0xFD) return 2;
  if (code == 0xFE) return 3;
  return 1;
}

void TrimFor(DeviceFamily family, MacroEntry& macro) {
  switch (family) {
    case DeviceFamily::T2W: DataFileManager::TrimMacroByLength(macro); break;
    case DeviceFamily::N8PA:
    case DeviceFamily::N8PC:
    case DeviceFamily::N8RB: DataFileManager::TrimMacroByOpcodes(macro); break;
    case DeviceFamily::R4K:
    case DeviceFamily::T2W_Driver: break;
  }
}

// Appends one macro per whole record whose name is not empty.
void DecodeRecords(DeviceFamily family, std::span<const uint8_t> bytes, MacroList& out) {
  const MacroFileRecord record = MacroFileRecord::Of(family);
  const size_t count = record.CountIn(bytes.size());
  for (size_t i = 0; i < count; ++i) {
    const auto field = bytes.subspan(i * record.RecordSize(), record.RecordSize());
    base::CWideString name = MacroFileRecord::DecodeName(field.first(record.nameSize));
    if (name.IsEmpty()) continue;
    auto entry = std::make_shared<MacroEntry>();
    entry->name = std::move(name);
    entry->data.assign(field.begin() + static_cast<long>(record.nameSize), field.end());
    entry->deviceIndex = -1;
    TrimFor(family, *entry);
    out.push_back(std::move(entry));
  }
}

bool IsBareName(const base::CWideString& path) { return path.Str().find_first_of(u"\\/") == std::u16string::npos; }

void RemoveTree(const base::CWideString& path) {
  std::error_code ec;
  std::filesystem::remove_all(platform::NativePath(path.Str()), ec);
}

// Builds the user's copy of a family folder under a private name and gives
// it the folder's name only once every seed file is in it, so the copy
// never exists half seeded (nor empty because a seed was missing).
void SeedUserFolder(const base::CWideString& seedFolder, const base::CWideString& folderName,
                    const std::vector<base::CWideString>& seeds) {
  static std::atomic<unsigned> counter{0};
  if (!EnsureDirectory(UserMacroFolder)) return;
  const base::CWideString staging = platform::JoinPath(
      UserMacroFolder, base::CWideString::Format(u".%s.seeding-%d-%u", folderName, static_cast<long long>(getpid()),
                                                counter.fetch_add(1)));
  if (!platform::CreateDirectoryPath(staging)) return;
  bool copied = true;
  for (const base::CWideString& file : seeds) {
    copied = copied && platform::CopyFileNoReplace(platform::JoinPath(seedFolder, file), platform::JoinPath(staging, file));
  }
  if (!copied || !platform::RenameNoReplace(staging, platform::JoinPath(UserMacroFolder, folderName))) {
    RemoveTree(staging);
  }
}

}  // namespace

MacroList& MacroListOf(DeviceFamily family) {
  return VisitBuffers(family, [](auto& buffers) -> MacroList& { return buffers.macroList; });
}

MacroFolderMap* MacroFolderMapOf(DeviceFamily family) {
  return VisitBuffers(family, []<class Buffers>(Buffers& buffers) -> MacroFolderMap* {
    if constexpr (HasMacroFolderMap<Buffers>) {
      return &buffers.macroFolderMap;
    } else {
      return nullptr;
    }
  });
}

DataFileManager& DataFileManager::GetInstance(kit::CPaintManagerUI* manager) {
  static DataFileManager* instance = new DataFileManager(manager);
  return *instance;
}

void DataFileManager::LoadMacroList(DeviceFamily family, const base::CWideString& fileName, bool pathAsGiven) {
  if (family == DeviceFamily::R4K) {
    LoadMacroList(fileName);
    return;
  }
  base::CWideString path = fileName;
  if (!pathAsGiven) {
    if (!IsSafeStorageName(fileName)) return;
    const base::CWideString userCopy = platform::JoinPath(UserMacroFolder, fileName);
    path = FileExists(userCopy) ? userCopy : platform::JoinPath(AppFolder, fileName);
  }
  const auto bytes = ReadWholeFile(path);
  if (!bytes) return;
  MacroList& list = MacroListOf(family);
  list.clear();
  DecodeRecords(family, *bytes, list);
}

void DataFileManager::LoadMacroList(const base::CWideString& path) {
  if (path.IsEmpty()) return;
  const auto bytes = ReadWholeFile(IsBareName(path) ? platform::JoinPath(AppFolder, path) : path);
  if (!bytes) return;
  MacroList_R4K.clear();
  DecodeRecords(DeviceFamily::R4K, *bytes, MacroList_R4K);
}

void DataFileManager::LoadMacroFolder(DeviceFamily family, const base::CWideString& folderName) {
  MacroFolderMap* map = MacroFolderMapOf(family);
  if (map == nullptr || !IsSafeStorageName(folderName)) return;
  map->clear();
  const base::CWideString userFolder = platform::JoinPath(UserMacroFolder, folderName);
  std::vector<base::CWideString> files;
  if (FileExists(userFolder)) {
    EnumerateHexFiles(userFolder, files);
    for (const base::CWideString& file : files) LoadMacroFile(family, platform::JoinPath(userFolder, file), file);
    return;
  }
  const base::CWideString seedFolder = platform::JoinPath(AppFolder, folderName);
  if (!platform::IsDirectory(seedFolder)) return;
  EnumerateHexFiles(seedFolder, files);
  SeedUserFolder(seedFolder, folderName, files);
  for (const base::CWideString& file : files) LoadMacroFile(family, platform::JoinPath(seedFolder, file), file);
}

void DataFileManager::LoadMacroFile(DeviceFamily family, const base::CWideString& path, const base::CWideString& key) {
  MacroFolderMap* map = MacroFolderMapOf(family);
  if (map == nullptr) return;
  MacroList& list = (*map)[key];
  if (const auto bytes = ReadWholeFile(path)) DecodeRecords(family, *bytes, list);
}

void DataFileManager::TrimMacroByLength(MacroEntry& macro) {
  if (macro.data.size() < 2) return;
  const size_t keep = size_t{macro.data[1]} + 2;
  if (keep < macro.data.size()) macro.data.resize(keep);
}

void DataFileManager::TrimMacroByOpcodes(MacroEntry& macro) {
  size_t position = 0;
  while (position < macro.data.size() && macro.data[position] != 0) position += N8PxStep(macro.data[position]);
  // A code that runs off its field is damaged or foreign: keep what is there
  // rather than let the next save zero it.
  if (position >= macro.data.size()) return;
  macro.data.resize(position + 1);
}
