#pragma once
// A family's stored macros: where a macro locator points (the family's list
// or one file of its folder map), the save of that list's file, the
// operations on the lists (new, rename, delete, import, export) and on the
// folder's files as wholes. Each
// operation saves what it changed at once and answers what changed, so the
// window shows it and carries it to the device. No kit: UI thread only, as
// the family containers are unlocked.

#include <cstdint>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "macros/MacroTraits.h"

namespace macros {

// Where a macro lives: entry `index` of the family's macro list, or of the
// folder file `file` (its key in the family's folder map, ".hex" included).
struct MacroLocator {
  base::CWideString file;
  int index = -1;
  friend bool operator==(const MacroLocator&, const MacroLocator&) = default;
};

// What an operation did to a list.
enum class MacroChangeKind {
  None,      // refused or nothing to do: nothing changed, nothing written
  Added,     // `at` is the new macro, last in its list
  Renamed,   // `at` kept its place and has its new name
  Removed,   // `at` was taken out; the entries after it moved up by one
  Replaced,  // the whole list at `at.file` was replaced (`at.index` -1)
};

struct MacroChange {
  MacroChangeKind kind = MacroChangeKind::None;
  MacroLocator at;
  // The macro added, renamed or removed. A removed entry is only taken out
  // of its list: the device containers may still hold it.
  MacroEntryPtr macro;
  // A change whose save the storage layer refused: it stays in memory.
  bool notSaved = false;

  bool Changed() const { return kind != MacroChangeKind::None; }
};

// What an operation on a whole folder file did.
struct MacroFileChange {
  // None: refused, nothing changed. Added: a new file (also a whole import
  // under a new key). Renamed: `file` is the new key, `previousFile` the old.
  // Removed: the file and its macros left the map and the disk. Replaced: a
  // whole import appended its macros to the existing file.
  MacroChangeKind kind = MacroChangeKind::None;
  base::CWideString file;
  base::CWideString previousFile;
  // A removed file's macros, in file order: the device containers may still
  // hold them.
  MacroList macros;
  // A change whose save the storage layer refused: it stays in memory.
  bool notSaved = false;

  bool Changed() const { return kind != MacroChangeKind::None; }
};

class MacroStore {
 public:
  explicit MacroStore(const MacroTraits& traits) : traits_(traits) {}

  const MacroTraits& Traits() const { return traits_; }

  // The list the locator points into; none for a folder file the family's
  // map does not hold. The file is found by its exact key and never made.
  MacroList* ListOf(const MacroLocator& at) const;
  MacroEntry* Find(const MacroLocator& at) const;
  MacroEntryPtr EntryOf(const MacroLocator& at) const;

  // Rewrites the whole file of the locator's list: the family's list file,
  // or the folder file in the family's sub-folder. False when the storage
  // layer did not take it (no such list, an unreadable list file kept, a
  // refused write).
  bool Save(const MacroLocator& at) const;

  // Whether the name may be given to a macro of the locator's list: not
  // empty or blank, and not taken exactly (case counts) in the family's
  // list (where the traits ask for unique names), or, for a folder file, by
  // any macro of the family's folder map.
  bool NameFree(const MacroLocator& at, const base::CWideString& name) const;

  // A new macro named `name` at the end of the family's list (`file`
  // empty) or of that folder file, not in the device, with the bytes of an
  // empty macro of the family. A name NameFree refuses changes nothing.
  MacroChange NewMacro(const base::CWideString& name, const base::CWideString& file = {});
  // The macro gets the name; a blank or taken one (its own counts as taken
  // where names are unique), or a locator that finds no macro change nothing.
  MacroChange RenameMacro(const MacroLocator& at, const base::CWideString& name);
  // Takes the macro out of its list.
  MacroChange DeleteMacro(const MacroLocator& at);
  // Puts a macro DeleteMacro took out back at its place (at the end of the
  // list when that has grown shorter since): a removal the device refused
  // keeps the macro. Answers the whole list as replaced; a macro already
  // in the list, or a list that is gone, changes nothing.
  MacroChange RestoreMacro(const MacroLocator& at, const MacroEntryPtr& macro);

  // Every macro of the list as records to the full path; false when
  // nothing was written.
  bool ExportMacroList(const base::CWideString& path, const base::CWideString& file = {}) const;
  // Replaces the family's list with the file's macros (the path as given;
  // none in the device). A file that cannot be read, or whose length is not
  // a whole, positive number of the family's records, changes nothing.
  MacroChange ImportMacroList(const base::CWideString& path);
  // The macro as a one-record file at the full path; no macro: nothing.
  bool ExportSingleMacro(const MacroLocator& at, const base::CWideString& path) const;
  // Appends the file's first record to the family's list (`file` empty) or
  // to that folder file, an empty name as " ", the data cut by the family's
  // trim code; the name may be taken. Files refused as by ImportMacroList
  // add nothing.
  MacroChange ImportSingleMacro(const base::CWideString& path, const base::CWideString& file = {});

 private:
  // Whether the file holds a whole, positive number of the family's records.
  bool HoldsWholeRecords(const base::CWideString& path) const;
  // Saves the list the change is in and notes a refused save.
  MacroChange Saved(MacroChange change) const;

  const MacroTraits& traits_;

 public:
  // ---- The family's folder files. Keys are found exactly and never made by
  // a lookup; names the user types or picks pass IsAcceptableNewName.

  // The family's folder map; none for a family without folders.
  const MacroFolderMap* Folders() const;
  // Whether `key` would name a file the map holds: the same key, or one
  // differing only in case (the same file where the file system ignores case).
  bool FileKeyTaken(const base::CWideString& key) const;

  // A new, empty file `name` + ".hex", written at once. A refused or taken
  // name changes nothing.
  MacroFileChange NewMacroFile(const base::CWideString& name);
  // The file `file` becomes `name` + ".hex" on disk and in the map, its
  // macros kept. Refused, changing nothing: an unacceptable name, one a macro
  // of the family carries, a taken file name (its own included), or a disk
  // rename that failed.
  MacroFileChange RenameFile(const base::CWideString& file, const base::CWideString& name);
  // The file leaves the disk, then the map; its macros are handed back for
  // the device. A disk delete that failed changes nothing.
  MacroFileChange DeleteFile(const base::CWideString& file);

  // The file's macros as records to the full path; no such file: nothing.
  bool ExportMacroFile(const base::CWideString& file, const base::CWideString& path) const;
  // Appends the picked file's macros (none in the device) to `into`, or,
  // when `into` is empty, to the file the picked one is named after: its
  // final name component, ".hex" put in place of another extension, merged
  // into a file of that name in any case. A file of no whole, positive
  // number of the family's records, an unacceptable new name or an `into`
  // the map does not hold change nothing and make no file.
  MacroFileChange ImportMacroFile(const base::CWideString& path, const base::CWideString& into = {});
};

}  // namespace macros
