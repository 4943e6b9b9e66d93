#include "macros/MacroStore.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Files.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"

namespace macros {

namespace {

using base::CWideString;

// An empty name, or one of blanks only, is lost at the next load (the
// loaders skip empty names) or cannot be told from another: refused.
bool IsBlank(const CWideString& name) { return name.Trimmed().IsEmpty(); }

bool NameInList(const MacroList& list, const CWideString& name) {
  for (const MacroEntryPtr& entry : list) {
    if (entry != nullptr && entry->name == name) return true;
  }
  return false;
}

}  // namespace

MacroList* MacroStore::ListOf(const MacroLocator& at) const {
  if (at.file.IsEmpty()) return &MacroListOf(traits_.family);
  MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  if (map == nullptr) return nullptr;
  // Found by its exact key, never made by the lookup.
  const auto found = map->find(at.file);
  return found != map->end() ? &found->second : nullptr;
}

MacroEntryPtr MacroStore::EntryOf(const MacroLocator& at) const {
  MacroList* list = ListOf(at);
  if (list == nullptr || at.index < 0 || static_cast<size_t>(at.index) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(at.index)];
}

MacroEntry* MacroStore::Find(const MacroLocator& at) const { return EntryOf(at).get(); }

bool MacroStore::Save(const MacroLocator& at) const {
  const MacroFileRecord record = MacroFileRecord::Of(traits_.family);
  // The family's list file, or the macro's file in the family's folder.
  const bool inList = at.file.IsEmpty();
  const CWideString file = inList ? CWideString(Family(traits_.family).macroListFile) : at.file;
  return WriteMacroListFile(ListOf(at), file, true, inList ? CWideString(u"\\") : MacroSubFolder(traits_.family),
                            record.dataSize, record.nameSize);
}

bool MacroStore::NameFree(const MacroLocator& at, const CWideString& name) const {
  if (IsBlank(name)) return false;
  if (at.file.IsEmpty()) return !traits_.uniqueListNames || !NameInList(MacroListOf(traits_.family), name);
  const MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  return map == nullptr || !MacroNameExists(name, *map);
}

MacroChange MacroStore::Saved(MacroChange change) const {
  change.notSaved = !Save(change.at);
  return change;
}

MacroChange MacroStore::NewMacro(const CWideString& name, const CWideString& file) {
  const MacroLocator where{.file = file, .index = -1};
  MacroList* list = ListOf(where);
  if (list == nullptr || !NameFree(where, name)) return {};
  auto entry = std::make_shared<MacroEntry>();
  entry->name = name;
  // An N8Px macro holds at least its closing 00; the other groups' start empty.
  if (traits_.group == MacroGroup::N8Px) entry->data = {0x00};
  entry->deviceIndex = -1;
  list->push_back(entry);
  return Saved({.kind = MacroChangeKind::Added,
                .at = {.file = file, .index = static_cast<int>(list->size()) - 1},
                .macro = std::move(entry)});
}

MacroChange MacroStore::RenameMacro(const MacroLocator& at, const CWideString& name) {
  MacroEntryPtr entry = EntryOf(at);
  // Its own name counts as taken: a rename to it changes nothing.
  if (entry == nullptr || !NameFree(at, name)) return {};
  entry->name = name;
  return Saved({.kind = MacroChangeKind::Renamed, .at = at, .macro = std::move(entry)});
}

MacroChange MacroStore::DeleteMacro(const MacroLocator& at) {
  MacroEntryPtr entry = EntryOf(at);
  if (entry == nullptr) return {};
  MacroList& list = *ListOf(at);
  list.erase(std::next(list.begin(), at.index));
  return Saved({.kind = MacroChangeKind::Removed, .at = at, .macro = std::move(entry)});
}

MacroChange MacroStore::RestoreMacro(const MacroLocator& at, const MacroEntryPtr& macro) {
  MacroList* list = ListOf(at);
  if (list == nullptr || macro == nullptr || at.index < 0) return {};
  for (const MacroEntryPtr& entry : *list) {
    if (entry == macro) return {};
  }
  const size_t place = std::min(static_cast<size_t>(at.index), list->size());
  list->insert(std::next(list->begin(), static_cast<std::ptrdiff_t>(place)), macro);
  return Saved({.kind = MacroChangeKind::Replaced, .at = {.file = at.file, .index = -1}, .macro = macro});
}

bool MacroStore::ExportMacroList(const CWideString& path, const CWideString& file) const {
  const MacroFileRecord record = MacroFileRecord::Of(traits_.family);
  const MacroList* list = ListOf({.file = file, .index = -1});
  if (list == nullptr || path.IsEmpty()) return false;
  return WriteMacroListFile(list, path, false, CWideString(), record.dataSize, record.nameSize);
}

bool MacroStore::HoldsWholeRecords(const CWideString& path) const {
  const size_t recordSize = MacroFileRecord::Of(traits_.family).RecordSize();
  const auto bytes = ReadWholeFile(path);
  return bytes && !bytes->empty() && bytes->size() % recordSize == 0;
}

MacroChange MacroStore::ImportMacroList(const CWideString& path) {
  // A short or foreign file would empty the list and its file for good.
  if (path.IsEmpty() || !HoldsWholeRecords(path)) return {};
  DataFileManager::GetInstance().LoadMacroList(traits_.family, path, true);
  return Saved({.kind = MacroChangeKind::Replaced, .at = {}, .macro = nullptr});
}

bool MacroStore::ExportSingleMacro(const MacroLocator& at, const CWideString& path) const {
  const MacroEntry* entry = Find(at);
  if (entry == nullptr || path.IsEmpty()) return false;
  const MacroFileRecord record = MacroFileRecord::Of(traits_.family);
  return WriteSingleMacroFile(entry, record.dataSize, record.nameSize, path);
}

MacroChange MacroStore::ImportSingleMacro(const CWideString& path, const CWideString& file) {
  MacroList* list = ListOf({.file = file, .index = -1});
  if (list == nullptr || path.IsEmpty() || !HoldsWholeRecords(path)) return {};
  const size_t before = list->size();
  const MacroFileRecord record = MacroFileRecord::Of(traits_.family);
  ReadSingleMacroFile(path, *list, record.dataSize, record.nameSize, traits_.singleImportTrim);
  if (list->size() == before) return {};
  return Saved({.kind = MacroChangeKind::Added,
                .at = {.file = file, .index = static_cast<int>(list->size()) - 1},
                .macro = list->back()});
}

// ---------------------------------------------------------------------------
// Folder files

namespace {

constexpr std::u16string_view kHexExtension = u".hex";

// The key a picked file joins the folder under: its name with ".hex" (in
// any case) kept, another extension replaced by ".hex", none given one.
CWideString ImportKeyOf(const CWideString& fileName) {
  if (fileName.EndsWithNoCase(kHexExtension)) return fileName;
  const size_t dot = fileName.Str().find_last_of(u'.');
  // A leading dot starts the name, not an extension.
  const CWideString stem = dot == std::u16string::npos || dot == 0 ? fileName : fileName.Left(dot);
  return stem + kHexExtension;
}

MacroFileChange FileChange(MacroChangeKind kind, const CWideString& file, const CWideString& previousFile = {}) {
  MacroFileChange change;
  change.kind = kind;
  change.file = file;
  change.previousFile = previousFile;
  return change;
}

}  // namespace

const MacroFolderMap* MacroStore::Folders() const { return MacroFolderMapOf(traits_.family); }

bool MacroStore::FileKeyTaken(const CWideString& key) const {
  const MacroFolderMap* map = Folders();
  if (map == nullptr) return false;
  for (const auto& [held, list] : *map) {
    if (held.EqualsNoCase(key.Str())) return true;
  }
  return false;
}

MacroFileChange MacroStore::NewMacroFile(const CWideString& name) {
  MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  const CWideString key = name + kHexExtension;
  if (map == nullptr || !IsAcceptableNewName(name.Str()) || FileKeyTaken(key)) return {};
  (*map)[key];
  MacroFileChange change = FileChange(MacroChangeKind::Added, key);
  change.notSaved = !Save({.file = key, .index = -1});
  return change;
}

MacroFileChange MacroStore::RenameFile(const CWideString& file, const CWideString& name) {
  MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  if (map == nullptr || !map->contains(file) || !IsAcceptableNewName(name.Str())) return {};
  // A file may not take a macro's name either, as the name dialog is one.
  const CWideString key = name + kHexExtension;
  if (MacroNameExists(name, *map) || FileKeyTaken(key)) return {};
  const CWideString subFolder = MacroSubFolder(traits_.family);
  const std::optional<CWideString> oldPath = UserFolderPath(subFolder, file);
  if (!oldPath) return {};
  auto moved = map->extract(file);
  moved.key() = key;
  map->insert(std::move(moved));
  // A file the disk does not have yet (its save was refused) is written
  // under the new name instead of moved.
  const bool done = FileExists(*oldPath) ? RenameMacroFile(file, key, subFolder) : Save({.file = key, .index = -1});
  if (!done) {
    auto back = map->extract(key);
    back.key() = file;
    map->insert(std::move(back));
    return {};
  }
  return FileChange(MacroChangeKind::Renamed, key, file);
}

MacroFileChange MacroStore::DeleteFile(const CWideString& file) {
  MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  if (map == nullptr || !map->contains(file)) return {};
  const CWideString subFolder = MacroSubFolder(traits_.family);
  const std::optional<CWideString> path = UserFolderPath(subFolder, file);
  // A file the disk never had only leaves the map.
  if (!path || (FileExists(*path) && !DeleteMacroFile(file, subFolder))) return {};
  MacroFileChange change = FileChange(MacroChangeKind::Removed, file);
  change.macros = std::move(map->at(file));
  map->erase(file);
  return change;
}

bool MacroStore::ExportMacroFile(const CWideString& file, const CWideString& path) const {
  return !file.IsEmpty() && ExportMacroList(path, file);
}

MacroFileChange MacroStore::ImportMacroFile(const CWideString& path, const CWideString& into) {
  const MacroFolderMap* map = Folders();
  // The loader makes its key and appends whatever it reads: a short or
  // foreign file must not reach it.
  if (map == nullptr || path.IsEmpty() || !HoldsWholeRecords(path)) return {};
  CWideString key = into;
  if (key.IsEmpty()) {
    key = ImportKeyOf(platform::FileNamePart(path));
    bool merged = false;
    for (const auto& [held, list] : *map) {
      if (held.EqualsNoCase(key.Str())) {
        key = held;
        merged = true;
        break;
      }
    }
    // A new file is held to the rules of a typed name: its stem is checked.
    const std::u16string_view stem = std::u16string_view(key.Str()).substr(0, key.GetLength() - kHexExtension.size());
    if (!merged && !IsAcceptableNewName(stem)) return {};
  } else if (!map->contains(key)) {
    return {};
  }
  const bool isNew = !map->contains(key);
  const size_t before = isNew ? 0 : map->at(key).size();
  DataFileManager::GetInstance().LoadMacroFile(traits_.family, path, key);
  MacroFolderMap& folders = *MacroFolderMapOf(traits_.family);
  // Records without a name are skipped: a file of only such records adds
  // nothing, and the key the loader made for it goes again.
  if (folders.at(key).size() == before) {
    if (isNew) folders.erase(key);
    return {};
  }
  MacroFileChange change = FileChange(isNew ? MacroChangeKind::Added : MacroChangeKind::Replaced, key);
  change.notSaved = !Save({.file = key, .index = -1});
  return change;
}

}  // namespace macros
