/*
 * Fills the families' macro containers from record files and remembers which families' own list
 * files could not be read. A list load picks a path, reads the whole file, and clears the list
 * only once the bytes are in hand; then it decodes them record by record and trims each macro by
 * its family's rule. A folder load prefers the user's folder and otherwise reads the program's
 * seed files while trying to leave a user copy behind. Unreadable lists are marked twice: by
 * family here, for reporting, and by path in MacroFiles, where the mark blocks saves.
 */
#include "storage/DataFileManager.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/Files.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"

namespace {

void TrimFor(DeviceFamily family, MacroEntry& macro) {
  switch (family) {
    case DeviceFamily::T2W: TrimMacroByLength(macro); break;
    case DeviceFamily::N8PA:
    case DeviceFamily::N8PC:
    case DeviceFamily::N8RB: TrimMacroByOpcodes(macro); break;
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
    // A nameless record is skipped, not taken as the end of the file, so the records behind it
    // still load.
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
  const auto target = UserFolderPath(u"", folderName);
  // The process id and the counter keep two processes, or two calls in one process, from sharing a
  // staging folder: folder "A" in process 12 first gets ".A.seeding-12-0".
  const auto staging = UserFolderPath(
      u"", base::CWideString::Format(u".%s.seeding-%d-%u", folderName, static_cast<long long>(getpid()),
                                     counter.fetch_add(1)));
  if (!target || !staging || !EnsureDirectory(UserMacroFolder)) return;
  if (!platform::CreateDirectoryPath(*staging)) return;
  bool copied = true;
  for (const base::CWideString& file : seeds) {
    copied = copied && platform::CopyFileNoReplace(platform::JoinPath(seedFolder, file), platform::JoinPath(*staging, file));
  }
  // The rename fails when the target has appeared meanwhile, for example because another process
  // seeded it first. That folder then stays and this staging copy is removed.
  if (!copied || !platform::RenameNoReplace(*staging, *target)) RemoveTree(*staging);
}

}  // namespace

namespace {

// Families in reported are a subset of marked: those the user has already been told about.
struct UnreadableLists {
  std::mutex lock;
  std::set<DeviceFamily> marked;
  std::set<DeviceFamily> reported;
};
UnreadableLists& Lists() {
  static UnreadableLists* lists = new UnreadableLists;
  return *lists;
}

void MarkListUnreadable(DeviceFamily family) {
  UnreadableLists& lists = Lists();
  const std::scoped_lock hold(lists.lock);
  lists.marked.insert(family);
}

}  // namespace

bool IsMacroListUnreadable(DeviceFamily family) {
  UnreadableLists& lists = Lists();
  const std::scoped_lock hold(lists.lock);
  return lists.marked.contains(family);
}

bool TakeUnreadableListReport() {
  UnreadableLists& lists = Lists();
  const std::scoped_lock hold(lists.lock);
  bool fresh = false;
  // The insert stands left of the || so that it runs for each marked family. With the operands
  // swapped, two marked families would take two reports instead of one.
  for (const DeviceFamily family : lists.marked) fresh = lists.reported.insert(family).second || fresh;
  return fresh;
}

void ForgetUnreadableLists() {
  UnreadableLists& lists = Lists();
  const std::scoped_lock hold(lists.lock);
  // Both sets go together, so a family marked again later is also reported again.
  lists.marked.clear();
  lists.reported.clear();
}

MacroList& MacroListOf(DeviceFamily family) {
  // The spelled-out return type matters: plain auto would return a copy, and loads would fill that
  // instead of the family's buffer.
  return VisitBuffers(family, [](auto& buffers) -> MacroList& { return buffers.macroList; });
}

MacroFolderMap* MacroFolderMapOf(DeviceFamily family) {
  return VisitBuffers(family, []<class Buffers>(Buffers& buffers) -> MacroFolderMap* {
    // The test must be made at compile time, because the other branch would not compile for
    // buffers without a macroFolderMap member.
    if constexpr (HasMacroFolderMap<Buffers>) {
      return &buffers.macroFolderMap;
    } else {
      return nullptr;
    }
  });
}

DataFileManager& DataFileManager::GetInstance() {
  static DataFileManager* instance = new DataFileManager;
  return *instance;
}

void DataFileManager::LoadMacroList(DeviceFamily family, const base::CWideString& fileName, bool pathAsGiven) {
  if (family == DeviceFamily::R4K) {
    LoadMacroList(fileName);
    return;
  }
  base::CWideString path = fileName;
  // Stays false for a path taken as given, so a failed import marks nothing.
  bool userCopy = false;
  if (!pathAsGiven) {
    if (!IsSafeStorageName(fileName)) return;
    const auto inUserFolder = UserFolderPath(u"", fileName);
    userCopy = inUserFolder && FileExists(*inUserFolder);
    path = userCopy ? *inUserFolder : platform::JoinPath(AppFolder, fileName);
  }
  const auto bytes = ReadWholeFile(path);
  if (userCopy) {
    // The user's own list is there but unreadable: keep it from being
    // replaced by a save of whatever the program holds instead.
    if (!bytes) {
      MarkListFileUnreadable(path);
      MarkListUnreadable(family);
    } else {
      MarkListFileReadable(path);
    }
  }
  if (!bytes) return;
  MacroList& list = MacroListOf(family);
  // Cleared after the read has succeeded, so a failed load keeps the old list, while a readable
  // empty file empties it.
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
  // Cleared before either folder is looked for, so the map ends up empty when neither exists.
  map->clear();
  const auto userFolder = UserFolderPath(u"", folderName);
  std::vector<base::CWideString> files;
  // An existing user folder is final even when it is empty, so macros the user deleted do not come
  // back from the seeds.
  if (userFolder && FileExists(*userFolder)) {
    EnumerateHexFiles(*userFolder, files);
    for (const base::CWideString& file : files) LoadMacroFile(family, platform::JoinPath(*userFolder, file), file);
    return;
  }
  const base::CWideString seedFolder = platform::JoinPath(AppFolder, folderName);
  if (!platform::IsDirectory(seedFolder)) return;
  EnumerateHexFiles(seedFolder, files);
  // The outcome of seeding is not needed here: this load reads the seed files themselves, and the
  // next one finds the user copy if it was made.
  SeedUserFolder(seedFolder, folderName, files);
  for (const base::CWideString& file : files) LoadMacroFile(family, platform::JoinPath(seedFolder, file), file);
}

void DataFileManager::LoadMacroFile(DeviceFamily family, const base::CWideString& path, const base::CWideString& key) {
  MacroFolderMap* map = MacroFolderMapOf(family);
  if (map == nullptr) return;
  // The lookup creates the key before the file is read, which is why an unreadable file still
  // shows as an empty list. Loading the same key twice without clearing doubles its macros.
  MacroList& list = (*map)[key];
  if (const auto bytes = ReadWholeFile(path)) DecodeRecords(family, *bytes, list);
}
