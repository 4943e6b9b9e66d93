#pragma once
// What the device operation tests share: the emulated devices beside the
// test program, reset before every test, their call logs and controls (the
// caller's thread in them: tests/support/CallLogThreads.h), and a way to
// stand in for one entry point for a while.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "platform/Library.h"
#include "tests/support/CallLogThreads.h"
#include "tests/support/ScopedUserFolders.h"
#include "vendor/EmuControl.h"

namespace deviceopstest {

inline constexpr DeviceFamily kAllFamilies[] = {DeviceFamily::R4K,  DeviceFamily::T2W,  DeviceFamily::T2W_Driver,
                                                DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB};

inline DLLFunctionManager& Dll() { return DLLFunctionManager::GetInstance(); }

template <class Fn>
Fn Control(DeviceFamily family, const char* name) {
  return reinterpret_cast<Fn>(platform::GetProcAddress(Dll().Module(family), name));
}
#define EMU(family, name) ::deviceopstest::Control<PFN_##name>(family, #name)

// Entry-point calls of the family since the last clear: "name result ... arg=N".
inline std::vector<std::string> CallLog(DeviceFamily family) {
  std::string text(1 << 20, '\0');
  const int32_t length = EMU(family, emu_call_log)(text.data(), static_cast<int32_t>(text.size()));
  text.resize(static_cast<size_t>(std::max(0, std::min<int32_t>(length, static_cast<int32_t>(text.size()) - 1))));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The names of the logged calls, in order.
inline std::vector<std::string> CallNames(DeviceFamily family) {
  std::vector<std::string> names;
  for (const std::string& line : CallLog(family)) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

inline size_t CountCalls(DeviceFamily family, const std::string& name) {
  const auto names = CallNames(family);
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

inline void ClearLogs() {
  for (DeviceFamily family : kAllFamilies) EMU(family, emu_clear_call_log)();
}

// Puts a binding field back when the test ends. The stand-in is called as
// the library would be, under the field's family guard.
template <class EntryPoint>
class FieldSwap {
 public:
  FieldSwap(device::GuardedEntryPoint<EntryPoint>& field, EntryPoint replacement) : field_(field), saved_(field) {
    field_ = replacement;
  }
  ~FieldSwap() { field_ = saved_; }
  FieldSwap(const FieldSwap&) = delete;
  FieldSwap& operator=(const FieldSwap&) = delete;

 private:
  device::GuardedEntryPoint<EntryPoint>& field_;
  device::GuardedEntryPoint<EntryPoint> saved_;
};

// The devices keep their state under the user's folders: one temporary
// tree for the whole run, since the libraries stay loaded till the end.
class UserFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { folders_ = std::make_unique<testsupport::ScopedUserFolders>("device-ops-tests"); }
  void TearDown() override { folders_.reset(); }

 private:
  std::unique_ptr<testsupport::ScopedUserFolders> folders_;
};

class DeviceOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (DeviceFamily family : kAllFamilies) {
      ASSERT_TRUE(Dll().IsFamilyPresent(family)) << base::CWideString(FamilyCode(family)).ToUtf8();
      EMU(family, emu_factory_reset)();
      EMU(family, emu_set_restart_ms)(5);
    }
    ClearLogs();
    ResetAllSettingsBuffers();
  }
  void TearDown() override { ResetAllSettingsBuffers(); }
};

// A T2W family's mouse read through its library: the binding of a button
// (type, b1, b2) and the name of the macro at an address ("-" for none).
inline std::array<int, 3> T2WMouseBinding(DeviceFamily family, int32_t profile, int32_t button) {
  uint8_t t = 0, b1 = 0, b2 = 0;
  EXPECT_EQ(family == DeviceFamily::T2W ? Dll().Call_Device_Get_Pro_File_Data_T2W(profile, button, &t, &b1, &b2)
                                        : Dll().Call_Device_Get_Pro_File_Data_T2W_Driver(profile, button, &t, &b1, &b2),
            0);
  return {t, b1, b2};
}
inline std::string T2WMouseMacroName(DeviceFamily family, int32_t address) {
  std::array<uint8_t, T2W_MACRO_NAME_BUFFER_SIZE> name{};
  std::vector<uint8_t> data(T2W_DRIVER_MACRO_DATA_SIZE);
  const int32_t result = family == DeviceFamily::T2W
                             ? Dll().Call_Device_Get_Macro_Buffer_T2W(address, name.data(), data.data())
                             : Dll().Call_Device_Get_Macro_Buffer_T2W_Driver(address, name.data(), data.data());
  if (result != 0) return "-";
  std::string text;
  for (size_t i = 0; i + 1 < name.size() && name[i + 1] != 0; i += 2) text += static_cast<char>(name[i + 1]);
  return text;
}

// A 16-unit name field with the units' bytes swapped (high byte first).
inline std::vector<uint8_t> BigEndianName(std::u16string_view name, size_t bytes) {
  std::vector<uint8_t> field(bytes, 0);
  for (size_t i = 0; i < name.size() && 2 * i + 1 < bytes; ++i) {
    field[2 * i] = static_cast<uint8_t>(name[i] >> 8);
    field[2 * i + 1] = static_cast<uint8_t>(name[i] & 0xFF);
  }
  return field;
}

}  // namespace deviceopstest
