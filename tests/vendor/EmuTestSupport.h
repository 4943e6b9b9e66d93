// Loads the emulated device libraries straight from the build's bin folder
// and gives each test a fresh device in a temporary state folder.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "vendor/EmuControl.h"
#include "vendor/VendorApi.h"

namespace emutest {

inline std::string LibraryPath(int family) {
  return std::string(EMU_LIBRARY_DIR) + "/" + kVendorLibraryNames[family];
}

// One handle per family for the whole run: the libraries own threads, so
// they are never unloaded.
inline void* Library(int family) {
  static void* handles[VENDOR_FAMILY_COUNT] = {};
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (!handles[family]) {
    handles[family] = dlopen(LibraryPath(family).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return handles[family];
}

template <class Fn>
Fn Get(int family, const char* name) {
  void* lib = Library(family);
  return lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

// FN(family, Name) -> typed pointer to the library's entry point or control.
#define FN(family, name) ::emutest::Get<PFN_##name>(family, #name)

// Points HOME and the XDG folders at one temporary folder for the whole
// run; the libraries read them when loaded and at each factory reset.
class TempHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<testsupport::ScopedTempFolder>("emu-tests");
    env_ = std::make_unique<testsupport::ScopedEnv>();
    for (const char* name : kNames) {
      const std::filesystem::path dir = root_->Path() / name;
      std::filesystem::create_directories(dir);
      env_->Set(name, dir.string());
    }
  }
  void TearDown() override {
    env_.reset();
    root_.reset();
  }
  static std::string StateDir() {
    return std::string(std::getenv("XDG_STATE_HOME")) + "/Kelvorin/emulated-devices";
  }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                                           "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
  std::unique_ptr<testsupport::ScopedTempFolder> root_;
  std::unique_ptr<testsupport::ScopedEnv> env_;
};

// Records device events and lets a test wait for them.
struct EventLog {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<uint32_t> codes;

  static void Hook(uint32_t code, uint32_t, void* ctx) {
    auto* self = static_cast<EventLog*>(ctx);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->codes.push_back(code);
    self->cv.notify_all();
  }
  bool WaitFor(uint32_t code, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, limit, [&] {
      return std::find(codes.begin(), codes.end(), code) != codes.end();
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    codes.clear();
  }
};

// Waits until pred holds (the emulator thread works asynchronously).
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

// Brings every device back to its factory state with fast restarts.
class EmuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int f = 0; f < VENDOR_FAMILY_COUNT; ++f) {
      ASSERT_NE(Library(f), nullptr) << dlerror();
      FN(f, emu_set_device_event_hook)(nullptr, nullptr);
      FN(f, emu_factory_reset)();
      FN(f, emu_set_restart_ms)(5);
      FN(f, emu_clear_call_log)();
    }
  }
  void TearDown() override {
    for (int f = 0; f < VENDOR_FAMILY_COUNT; ++f) {
      FN(f, emu_set_device_event_hook)(nullptr, nullptr);
      FN(f, emu_factory_reset)();
    }
  }
  // Waits for a device that restarts to answer its open call again.
  static bool WaitBack(int family) {
    return WaitUntil([family] {
      switch (family) {
        case VENDOR_FAMILY_N8PA: return FN(family, InitMCUDevice_N8PA)(0, 0, 1) == 0;
        case VENDOR_FAMILY_N8PC: return FN(family, InitMCUDevice_N8PC)(0, 0, 1) == 0;
        case VENDOR_FAMILY_N8RB: return FN(family, InitMCUDevice_N8RB)(0, 0, 1) == 0;
        default: return true;
      }
    });
  }
};

// Big-endian UTF-16 name field, as the program sends names.
inline std::vector<uint8_t> SwappedName(const std::u16string& name, size_t size) {
  std::vector<uint8_t> field(size, 0);
  for (size_t i = 0; i < name.size() && 2 * i + 1 < size; ++i) {
    field[2 * i] = static_cast<uint8_t>(name[i] >> 8);
    field[2 * i + 1] = static_cast<uint8_t>(name[i]);
  }
  return field;
}

}  // namespace emutest
