#pragma once
// The one record format every family keeps its macros in, and the small file
// utilities around it. Paths are the program's own spelling (backslashes or
// slashes); writes replace a file in one step, so an interrupted save leaves
// the previous file whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/Families.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "base/WideString.h"
#include "platform/FileDialogs.h"

// One record: a name field of nameSize bytes (UTF-16, high byte first,
// zero-filled, no terminator when full) and a data field of dataSize bytes
// (zero-filled). Files are records back to back, without header or count.
struct MacroFileRecord {
  size_t nameSize = 0;
  size_t dataSize = 0;

  constexpr size_t RecordSize() const { return nameSize + dataSize; }
  // Whole records in a file of `fileBytes` bytes; a trailing part is ignored.
  constexpr size_t CountIn(size_t fileBytes) const { return RecordSize() == 0 ? 0 : fileBytes / RecordSize(); }

  // Field sizes of a family's list and folder files (its FamilyInfo); an
  // impossible family aborts.
  static constexpr MacroFileRecord Of(DeviceFamily family, device::CallSite where = device::CallSite::Here()) {
    const FamilyInfo& info = Family(family, where);
    return {info.macroNameSize, info.macroDataSize};
  }

  // Appends the entry as one record; a longer name or longer data is cut to
  // its field.
  void Append(const MacroEntry& entry, std::vector<uint8_t>& out) const;
  // The name of a name field: its units up to the first zero unit.
  static base::CWideString DecodeName(std::span<const uint8_t> nameField);
};

// T2W byte code: keeps data[1] + 2 bytes when fewer than the data.
void TrimMacroByLength(MacroEntry& macro);
// N8Px byte code: keeps the bytes up to and including the code's closing
// 0. Data whose code does not end inside it keeps its bytes unchanged.
void TrimMacroByOpcodes(MacroEntry& macro);

// Files larger than this are refused by the whole-file reader (a list that
// size is damaged or foreign, never the program's own).
inline constexpr size_t kMaxStorageFileSize = size_t{64} * 1024 * 1024;

// ReadSingleMacroFile family codes; any other code keeps the data whole.
inline constexpr int kMacroTrimByLength = 0;  // T2W
inline constexpr int kMacroTrimN8PA = 1;      // also N8PC; 2 behaves alike
inline constexpr int kMacroTrimN8RB = 3;
inline constexpr int kMacroKeepWhole = 5;  // T2W_Driver

// Writes the list as records to UserMacroFolder + subFolder + fileName when
// inUserFolder (the folder is created when missing; an unsafe file name or
// sub-folder writes nothing), else to fileName as a full path. No list, or a
// list file found unreadable (above), writes nothing; an empty list leaves an
// empty file. True when written.
bool WriteMacroListFile(const MacroList* list, const base::CWideString& fileName, bool inUserFolder,
                        const base::CWideString& subFolder, size_t dataSize, size_t nameSize);
// One record for the entry at the full path; no entry writes nothing.
bool WriteSingleMacroFile(const MacroEntry* entry, size_t dataSize, size_t nameSize, const base::CWideString& path);
// Appends the file's first record to the list (an empty name becomes " ",
// data trimmed by the family code, deviceIndex -1); a missing file or one
// shorter than a record appends nothing.
void ReadSingleMacroFile(const base::CWideString& path, MacroList& list, size_t dataSize, size_t nameSize,
                         int familyCode);

struct WholeFileRead {
  bool opened = false;
  size_t count = 0;
};
// Zero-fills the buffer up to its capacity, then reads the first
// min(length, capacity) bytes of the file.
WholeFileRead ReadWholeFile(const base::CWideString& path, uint8_t* buffer, size_t capacity);
// The whole file, whatever its size up to kMaxStorageFileSize; none when it
// cannot be read, is a folder or is larger.
std::optional<std::vector<uint8_t>> ReadWholeFile(const base::CWideString& path);
// Replaces the file with the bytes; on failure the old file stays as it was.
bool WriteWholeFile(const base::CWideString& path, const uint8_t* bytes, size_t length);

// Appends the names (with extension) of the folder's ".hex" files, the
// extension compared without case; an empty folder path appends nothing.
void EnumerateHexFiles(const base::CWideString& folder, std::vector<base::CWideString>& names);

// The name a folder file shows in the macro trees: the file name without one
// final ".hex" ("a.hex.hex" shows "a.hex", "Old.HEX" stays). Several files
// may show alike, so a tree keeps each file's own key beside its node.
base::CWideString WithoutFinalHex(const base::CWideString& fileName);

// Whether name + ".hex" is a key of the map (exact comparison). Both
// argument orders are offered, as callers name them either way.
bool MacroFileExists(const base::CWideString& name, const MacroFolderMap& map);
bool MacroFileExists(const MacroFolderMap& map, const base::CWideString& name);
// Whether any macro of any file of the map has exactly that name.
bool MacroNameExists(const base::CWideString& name, const MacroFolderMap& map);
bool MacroNameExists(const MacroFolderMap& map, const base::CWideString& name);

// UserMacroFolder + subFolder + name. None while UserMacroFolder is not set
// (a path built from it would land in the working folder or at the root) or
// when a part could leave the folder.
std::optional<base::CWideString> UserFolderPath(const base::CWideString& subFolder, const base::CWideString& name);

// User list files that exist but could not be read (permissions, I/O error,
// over kMaxStorageFileSize). A save never replaces one of them, so what the
// user still has on disk survives until the program can read it again.
void MarkListFileUnreadable(const base::CWideString& path);
void MarkListFileReadable(const base::CWideString& path);
bool IsListFileUnreadable(const base::CWideString& path);

// A file or a folder.
bool FileExists(const base::CWideString& path);
// True when the folder exists afterwards.
bool EnsureDirectory(const base::CWideString& path);
// Creates the folder and its missing parents. A path without any separator
// gives false and creates nothing.
bool CreateDirectoryPath(const base::CWideString& path);

// Within UserMacroFolder + subFolder: renames without ever replacing an
// existing target; deletes a file. Unsafe names change nothing.
bool RenameMacroFile(const base::CWideString& oldName, const base::CWideString& newName,
                     const base::CWideString& subFolder);
bool DeleteMacroFile(const base::CWideString& name, const base::CWideString& subFolder);

// The filter the macro windows pass.
inline const platform::FileFilter kHexFileFilter{u"Hex File", u"*.hex", platform::kHexFilterTextId};

// The program's save and open dialogs. No filters: "Bin File" / "*.bin"; no
// title: "Please Seleted File"; no folder: the user's home. The save dialog's
// default extension follows the first filter ("hex" for "*.hex", "bin" when
// the pattern names no single extension). Empty when cancelled.
base::CWideString SaveFileDialog(const std::vector<platform::FileFilter>& filters = {},
                                const base::CWideString& title = {}, const base::CWideString& initialFolder = {});
base::CWideString OpenFileDialog(const std::vector<platform::FileFilter>& filters = {},
                                const base::CWideString& title = {}, const base::CWideString& initialFolder = {});
