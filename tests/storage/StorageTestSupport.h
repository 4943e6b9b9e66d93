#pragma once
// A fresh user macro folder and program folder per test, and byte helpers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/SettingsBuffers.h"
#include "kit/UiLoop.h"
#include "base/WideString.h"
#include "tests/support/ScopedUserFolders.h"

namespace storagetest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline base::CWideString W(const fs::path& path) { return base::CWideString::FromUtf8(path.string()); }
// A file or folder name of the family table as a path part.
inline fs::path P(std::u16string_view name) { return fs::path(base::CWideString(name).ToUtf8()); }

// The family's list file and folder names, from the family table.
inline std::u16string_view ListFile(DeviceFamily family) { return Family(family).macroListFile; }
inline std::u16string_view Folder(DeviceFamily family) { return Family(family).macroFolder; }

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One record: name units high byte first, then the data, each zero-filled.
inline Bytes Record(std::u16string_view name, const Bytes& data, size_t nameSize, size_t dataSize) {
  Bytes bytes(nameSize + dataSize, 0);
  for (size_t i = 0; i < name.size() && 2 * i + 1 < nameSize; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(name[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(name[i] & 0xFF);
  }
  for (size_t i = 0; i < data.size() && i < dataSize; ++i) bytes[nameSize + i] = data[i];
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline MacroEntryPtr Macro(std::u16string_view name, Bytes data) {
  auto entry = std::make_shared<MacroEntry>();
  entry->name = base::CWideString(name);
  entry->data = std::move(data);
  return entry;
}

// The user macro folder (not created) and the program folder (created, with
// its trailing separator) under a private tree; the working folder is a
// third folder, so nothing may depend on it.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiLoop::Instance().Rebind();
    ResetAllSettingsBuffers();
    userFolder_ = folders_.Root() / "data" / "Quindal_MacroBin";
    appFolder_ = folders_.Root() / "app";
    fs::create_directories(appFolder_);
    UserMacroFolder = W(userFolder_);
    AppFolder = W(appFolder_) + u"/";
    oldWorkingFolder_ = fs::current_path();
    fs::create_directories(folders_.Root() / "elsewhere");
    fs::current_path(folders_.Root() / "elsewhere");
  }
  void TearDown() override {
    fs::current_path(oldWorkingFolder_);
    ResetAllSettingsBuffers();
  }

  testsupport::ScopedUserFolders folders_{"storage-test"};
  fs::path userFolder_;
  fs::path appFolder_;
  fs::path oldWorkingFolder_;
};

}  // namespace storagetest
