#pragma once
// Reads the macro storage into the family containers: each family's macro
// list file and macro folder, the keyboard's default key tables and the
// driver variant's state bytes. Writing is done by the writers of
// MacroFiles.h. Nothing is reported to the user: unreadable files leave the
// containers as they were.

#include <cstdint>

#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "base/WideString.h"

namespace kit {
class CPaintManagerUI;
}

// Key codes of the keyboard's default image (kDefaultImageFile_R4K): key codes of a profile's keys start here in that image (profile 1: + 224).
inline constexpr size_t kDefaultKeyOffset[2] = {80, 304};
// FN_1..FN_12 of a profile.
inline constexpr size_t kDefaultFnOffset[2] = {264, 488};

class DataFileManager {
 public:
  // The program's instance, made on the first call with that paint manager
  // (later arguments are ignored) and never destroyed.
  static DataFileManager& GetInstance(kit::CPaintManagerUI* manager);

  // A separate instance (tests, tools); the paint manager may be none.
  explicit DataFileManager(kit::CPaintManagerUI* manager) : manager_(manager) {}
  DataFileManager(const DataFileManager&) = delete;
  DataFileManager& operator=(const DataFileManager&) = delete;

  kit::CPaintManagerUI* GetPaintManager() const { return manager_; }

  // Refills the family's macro list from its list file. pathAsGiven: the
  // name is a full path (import). Otherwise the name must be a plain file
  // name, read from the user macro folder when a copy is there, else from
  // the program folder. R4K reads like the keyboard form.
  void LoadMacroList(DeviceFamily family, const base::CWideString& fileName, bool pathAsGiven);
  // The keyboard's list: the path as given; a bare name is read from the
  // program folder.
  void LoadMacroList(const base::CWideString& path);
  // Refills the family's folder map from the user's copy of the folder. A
  // missing copy is first seeded from the program folder's folder of that
  // name, and appears only with its seed files in it.
  void LoadMacroFolder(DeviceFamily family, const base::CWideString& folderName);
  // Appends the file's macros to the map's list under the key (an empty list
  // when the file cannot be read).
  void LoadMacroFile(DeviceFamily family, const base::CWideString& path, const base::CWideString& key);

  // T2W byte code: keeps data[1] + 2 bytes when fewer than the data.
  static void TrimMacroByLength(MacroEntry& macro);
  // N8Px byte code: keeps the bytes up to and including the code's closing
  // 0. Data whose code does not end inside it keeps its bytes unchanged.
  static void TrimMacroByOpcodes(MacroEntry& macro);

  // The keyboard's default assignments of profile 0 or 1 from the default
  // image, one per child of "key_button_container" (at most 152).
  void LoadDefaultKeys(int profile);
  // FN_1..FN_12 of both profiles from the default image.
  void LoadDefaultFnKeys();
  // The driver variant's four state bytes: the user's copy, else the
  // program folder's, else 01 02 FF 04.
  void LoadDriverTempData(const base::CWideString& fileName);
  // Writes them as the user's copy.
  void SaveDriverTempData(const base::CWideString& fileName);

 private:
  int DefaultKeyCount() const;

  kit::CPaintManagerUI* manager_;
};

// The family's macro list; its folder map, none for the keyboard.
MacroList& MacroListOf(DeviceFamily family);
MacroFolderMap* MacroFolderMapOf(DeviceFamily family);
