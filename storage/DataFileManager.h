#pragma once
// Reads the macro storage into the family containers: each family's macro
// list file and macro folder, the keyboard's default key tables and the
// driver variant's state bytes. Writing is done by the writers of
// MacroFiles.h. Nothing is shown to the user here: unreadable files leave the
// containers as they were, and an unreadable user list is marked for the
// program to report (below).

#include <cstdint>

#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "base/WideString.h"

// Key codes of the keyboard's default image (kDefaultImageFile_R4K): key codes of a profile's keys start here in that image (profile 1: + 224).
inline constexpr size_t kDefaultKeyOffset[2] = {80, 304};
// FN_1..FN_12 of a profile.
inline constexpr size_t kDefaultFnOffset[2] = {264, 488};

class DataFileManager {
 public:
  // The program's instance, made on the first call and never destroyed.
  static DataFileManager& GetInstance();

  // A separate instance (tests, tools).
  DataFileManager() = default;
  DataFileManager(const DataFileManager&) = delete;
  DataFileManager& operator=(const DataFileManager&) = delete;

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

  // The keyboard's default assignments of profile 0 or 1 from the default
  // image: keys KB_00 up to keyCount - 1 (the keys the keyboard page lays
  // out; at most 152, none for a count of 0 or less).
  void LoadDefaultKeys(int profile, int keyCount);
  // FN_1..FN_12 of both profiles from the default image.
  void LoadDefaultFnKeys();
  // The driver variant's four state bytes: the user's copy, else the
  // program folder's, else 01 02 FF 04.
  void LoadDriverTempData(const base::CWideString& fileName);
  // Writes them as the user's copy.
  void SaveDriverTempData(const base::CWideString& fileName);
};

// A family whose user list file exists but could not be read keeps its list
// as it was; saves to that file are refused (MacroFiles.h) so the file is
// never replaced. The program tells the user once: TakeUnreadableListReport
// is true when a family was marked since the last call that said so.
bool IsMacroListUnreadable(DeviceFamily family);
bool TakeUnreadableListReport();
// Clears the marks and reports (tests, a new user folder).
void ForgetUnreadableLists();

// The family's macro list; its folder map, none for the keyboard.
MacroList& MacroListOf(DeviceFamily family);
MacroFolderMap* MacroFolderMapOf(DeviceFamily family);
