/*
 * Builds the keyboard's default key and FN tables from one image file, and loads and saves the
 * driver variant's state bytes. Each table loader reads the image into a fixed buffer and turns
 * single bytes at fixed offsets into entries; if the image cannot be opened, the tables stay as
 * they were. State bytes fall back to built-in defaults instead.
 */
#include "storage/DefaultKeys.h"

#include <algorithm>
#include <array>

#include "input/KeyCodes.h"
#include "platform/Path.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"

namespace {

using DefaultImage = std::array<uint8_t, Family(DeviceFamily::R4K).imageSize>;

// The default image, read beside the program whatever the working folder is.
bool ReadDefaultImage(DefaultImage& image) {
  // A short image still counts as opened; the bytes it lacks read as zero because the reader
  // clears the buffer first.
  return ReadWholeFile(platform::JoinPath(AppFolder, kDefaultImageFile_R4K), image.data(), image.size()).opened;
}

KeyAssignmentPtr DefaultEntry(uint8_t code) {
  auto entry = std::make_shared<KeyAssignment>();
  entry->defaultCode = code;
  entry->assignedCode = code;
  entry->type = kKeyTypeKey;
  entry->displayName = HidUsageName(code);
  entry->defaultName = entry->displayName;
  return entry;
}

}  // namespace

void DataFileManager::LoadDefaultKeys(int profile, int keyCount) {
  if (profile != 0 && profile != 1) return;
  DefaultImage image{};
  if (!ReadDefaultImage(image)) return;
  const int count = std::clamp(keyCount, 0, static_cast<int>(kMaxDefaultKeyCount));
  for (int i = 0; i < count; ++i) {
    // Key 3 of profile 1 comes from byte 304 + 3 = 307. Entries under other names stay in the map.
    KeyMaps_R4K[profile][KeyMapName(i)] = DefaultEntry(image[kDefaultKeyOffset[profile] + static_cast<size_t>(i)]);
  }
}

void DataFileManager::LoadDefaultFnKeys() {
  DefaultImage image{};
  if (!ReadDefaultImage(image)) return;
  for (int profile = 0; profile < 2; ++profile) {
    for (size_t k = 0; k < FnKeyNames.size(); ++k) {
      FnKeyMaps_R4K[profile][base::CWideString(FnKeyNames[k])] = DefaultEntry(image[kDefaultFnOffset[profile] + k]);
    }
  }
}

void DataFileManager::LoadDriverTempData(const base::CWideString& fileName) {
  if (!IsSafeStorageName(fileName)) return;
  const auto userCopy = UserFolderPath(u"", fileName);
  // The file is chosen once, by existence: a user copy that exists but cannot be opened leads to
  // the defaults, not to the program folder's file.
  const base::CWideString path = userCopy && FileExists(*userCopy) ? *userCopy : platform::JoinPath(AppFolder, fileName);
  std::array<uint8_t, DriverTempData::kSize> bytes{};
  if (ReadWholeFile(path, bytes.data(), bytes.size()).opened) {
    DeviceState_T2W_Driver.tempData = *DriverTempData::FromBytes(bytes);
  } else {
    DeviceState_T2W_Driver.tempData = DriverTempData::Defaults();
  }
}

void DataFileManager::SaveDriverTempData(const base::CWideString& fileName) {
  const auto path = UserFolderPath(u"", fileName);
  if (!path || !EnsureDirectory(UserMacroFolder)) return;
  const auto bytes = DeviceState_T2W_Driver.tempData.ToBytes();
  WriteWholeFile(*path, bytes.data(), bytes.size());
}
