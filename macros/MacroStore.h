#pragma once
// A family's stored macros: where a macro locator points (the family's list
// or one file of its folder map), the save of that list's file, and the
// operations on the lists (new, rename, delete, import, export). Each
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
  // list, or, for a folder file, by any macro of the family's folder map.
  bool NameFree(const MacroLocator& at, const base::CWideString& name) const;

  // A new macro named `name` at the end of the family's list (`file`
  // empty) or of that folder file, not in the device, with the bytes of an
  // empty macro of the family. A name NameFree refuses changes nothing.
  MacroChange NewMacro(const base::CWideString& name, const base::CWideString& file = {});
  // The macro gets the name; its own name, a blank or taken one, or a
  // locator that finds no macro change nothing.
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
};

}  // namespace macros
