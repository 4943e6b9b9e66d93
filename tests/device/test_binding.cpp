// Loading and binding of the device libraries, run against the emulated
// devices that sit in the same folder as this test program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "platform/DeviceEvents.h"
#include "platform/Library.h"
#include "platform/UiBridge.h"
#include "tests/support/ScopedEnv.h"
#include "vendor/EmuControl.h"

namespace {

using Loader = DLLFunctionManager::Loader;



// Converts to UTF-8 so the family can be named in SCOPED_TRACE and failure messages.
std::string Code(DeviceFamily family) {
  return base::CWideString(FamilyCode(family)).ToUtf8();
}

// The libraries and their threads live as long as the process, so the home
// and XDG folders point at one temporary folder for the whole run rather
// than per test. A death-test child re-runs this program and shares its
// parent's folder, which the parent removes.
class TempHome : public ::testing::Environment {
 public:
  void SetUp() override {
    // With the marker inherited from the parent, a death-test child stops here: both pointers stay
    // null and the folder variables keep the values the parent gave them.
    if (std::getenv(kMarker) != nullptr) return;
    root_ = std::make_unique<testsupport::ScopedTempFolder>("binding-tests");
    // An empty root would turn the paths below into relative ones such as "HOME", created in the
    // current directory, so set-up stops before any variable changes.
    ASSERT_FALSE(root_->Path().empty());
    env_ = std::make_unique<testsupport::ScopedEnv>();
    for (const char* name : kNames) {
      const std::filesystem::path dir = root_->Path() / name;
      std::filesystem::create_directories(dir);
      env_->Set(name, dir.string());
    }
    // Set after the folders are in place. Only its presence is tested above; the path it holds is
    // not read back here.
    env_->Set(kMarker, root_->Path().string());
  }
  void TearDown() override {
    // Reverse order of SetUp: the environment object goes while the folder its variables name is
    // still held. In a process that skipped SetUp both resets act on null and do nothing.
    env_.reset();
    root_.reset();
  }

 private:
  static constexpr const char* kMarker = "BINDING_TESTS_ROOT";
  static constexpr const char* kNames[] = {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                           "XDG_RUNTIME_DIR"};
  std::unique_ptr<testsupport::ScopedTempFolder> root_;  // only in the process that made the folder
  std::unique_ptr<testsupport::ScopedEnv> env_;
};

// The initialiser does the work: the environment is registered during static initialisation,
// before RUN_ALL_TESTS can start. GoogleTest takes ownership of the object, so nothing here
// deletes it.
[[maybe_unused]] ::testing::Environment* const kTempHome =
    ::testing::AddGlobalTestEnvironment(new TempHome);

// The emulators' control functions, reached without going through the binding.
template <class Fn>
Fn Control(DeviceFamily family, const char* name) {
  // Asks the platform layer rather than a DLLFunctionManager, so a family that a filtered manager
  // reports as absent can still be inspected. The tests count on both routes reaching the same
  // loaded library, because calls made through a manager are looked up in the log read this way.
  const platform::LibraryHandle library = platform::LoadLibrary(DLLFunctionManager::LibraryName(family));
  // Fn must match the export's real signature, and the export must exist, since users of EMU call
  // the result at once.
  return reinterpret_cast<Fn>(platform::GetProcAddress(library, name));
}
// One token supplies both the pointer type and the export name: EMU(family, emu_plug) becomes
// Control<PFN_emu_plug>(family, "emu_plug"), so the two cannot drift apart.
#define EMU(family, name) Control<PFN_##name>(family, #name)

std::vector<std::string> CallLog(DeviceFamily family) {
  // 65536 bytes, all zero to begin with, so an untouched buffer reads as an empty string and
  // yields no lines.
  std::vector<char> buffer(1 << 16);
  EMU(family, emu_call_log)(buffer.data(), static_cast<int32_t>(buffer.size()));
  std::vector<std::string> lines;
  std::istringstream in(buffer.data());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the log holds a call of `name` (with `result`, when given).
bool Logged(DeviceFamily family, const std::string& name, std::optional<int32_t> result = std::nullopt) {
  for (const std::string& line : CallLog(family)) {
    // The space after the name keeps "InitMCUDevice" from matching a line that starts with
    // "InitMCUDevice_N8PA". With a result the prefix is, for example, "InitMCUDevice 0", and the
    // test below wants the line to end there or go on with a space, so a result of 1 does not
    // match 10.
    const std::string prefix = result ? name + " " + std::to_string(*result) : name + " ";
    if (line.compare(0, prefix.size(), prefix) == 0 &&
        (line.size() == prefix.size() || !result || line[prefix.size()] == ' ')) {
      return true;
    }
  }
  return false;
}

// Every entry point of the table, per family, straight from the export lists.
struct EntryPoint {
  // The spelling of both the manager's field and the library's export, since the macro below makes
  // the string from the field's own name.
  const char* name;
  // Plain function pointers are enough here and below, because the lambdas in the table capture
  // nothing and take the manager as an argument. One table therefore serves the shared instance
  // and the filtered managers alike.
  bool (*bound)(const DLLFunctionManager&);
  // The family whose guard a call holds, and the address the call reaches.
  DeviceFamily (*family)(const DLLFunctionManager&);
  void* (*address)(const DLLFunctionManager&);
};
// Expands to one EntryPoint initialiser. The signature in `params` is accepted because the lists
// pass it, but it is not used.
#define BINDING_TEST_ENTRY(name, params)                                                  \
  {#name, [](const DLLFunctionManager& d) { return d.name != nullptr; },                  \
   [](const DLLFunctionManager& d) { return d.name.Family(); },                           \
   [](const DLLFunctionManager& d) { return reinterpret_cast<void*>(d.name.LibraryAddress()); }},
// `list` is itself a macro that applies its argument to each entry point of the family, so passing
// BINDING_TEST_ENTRY turns the family's list into table rows.
#define BINDING_TEST_FAMILY(family, list) {DeviceFamily::family, {list(BINDING_TEST_ENTRY)}},
const std::vector<std::pair<DeviceFamily, std::vector<EntryPoint>>> kEntryPoints = {
    DLL_FUNCTION_MANAGER_LIBRARIES(BINDING_TEST_FAMILY)};
#undef BINDING_TEST_FAMILY
#undef BINDING_TEST_ENTRY

// Hands out a reference into the table, so callers get the entries in list order without a copy.
const std::vector<EntryPoint>& EntryPointsOf(DeviceFamily family) {
  for (const auto& [f, list] : kEntryPoints) {
    if (f == family) return list;
  }
  // Static, so the reference returned for a family without a row stays valid after the call.
  static const std::vector<EntryPoint> none;
  return none;
}

// Names come out in table order, the same order AllNames uses, so for a wholly unbound family the
// two vectors compare equal.
std::vector<std::string> Unbound(const DLLFunctionManager& dll, DeviceFamily family) {
  std::vector<std::string> names;
  for (const EntryPoint& e : EntryPointsOf(family)) {
    if (!e.bound(dll)) names.push_back(e.name);
  }
  return names;
}

std::vector<std::string> AllNames(DeviceFamily family) {
  std::vector<std::string> names;
  for (const EntryPoint& e : EntryPointsOf(family)) names.push_back(e.name);
  return names;
}

// Each family's open call, as the program makes it; VENDOR_CALL_FAILED when it failed.
int32_t Open(const DLLFunctionManager& d, DeviceFamily family) {
  // Folds OpenDevice's yes or no into the vendor style of result, so that opening can be compared
  // in the same way as the Call_ wrappers.
  return d.OpenDevice(family) ? 0 : VENDOR_CALL_FAILED;
}

// Indexed by the enum's numeric value, so kVendorOpenNames has to keep the order of DeviceFamily.
const char* OpenName(DeviceFamily family) { return kVendorOpenNames[static_cast<int>(family)]; }

// Loads through the platform layer, except the libraries `keep` rejects and
// the exports `hide` rejects.
Loader FilteredLoader(std::function<bool(const std::string& bareName)> keep,
                      std::function<bool(const char* exportedName)> hide = {}) {
  // Both predicates are captured by value, because the Loader is used after this function has
  // returned and its parameters are gone.
  return Loader{[keep](const base::CWideString& bareName) -> platform::LibraryHandle {
                  // A null handle is how a rejected library is reported to the manager.
                  return keep(bareName.ToUtf8()) ? platform::LoadLibrary(bareName) : nullptr;
                },
                [hide](platform::LibraryHandle library, const char* exportedName) -> void* {
                  // `hide` is tested first because it is empty by default, and calling an empty
                  // std::function throws. A hidden export comes back as null.
                  return hide && hide(exportedName) ? nullptr : platform::GetProcAddress(library, exportedName);
                }};
}

// Gives each test the same starting point. The emulators stay loaded for the life of the process,
// so settings and log lines from one test would otherwise carry over to the next.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    for (DeviceFamily family : kEveryFamily) {
      // Checked before the EMU calls, which would go through a null pointer if the library were
      // not there. A fatal failure in SetUp also keeps the test body from running.
      ASSERT_NE(platform::LoadLibrary(DLLFunctionManager::LibraryName(family)), nullptr)
          << "the emulated " << Code(family) << " library must sit beside the test program";
      EMU(family, emu_factory_reset)();
      EMU(family, emu_set_restart_ms)(5);
      EMU(family, emu_clear_call_log)();
    }
  }
};

TEST_F(Binding, GetInstanceBindsEveryUsedEntryPointOfEveryFamily) {
  const DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  // Written out by hand on purpose: the table is generated from the same lists as the binding, so
  // an entry dropped from a list would vanish from both and only these numbers would show it.
  // Adding or removing an entry point means changing its family's count.
  const std::pair<DeviceFamily, size_t> kUsedCounts[] = {
      {DeviceFamily::R4K, 12},  {DeviceFamily::T2W, 47},  {DeviceFamily::T2W_Driver, 24},
      {DeviceFamily::N8PA, 40}, {DeviceFamily::N8PC, 31}, {DeviceFamily::N8RB, 35}};
  for (const auto& [family, count] : kUsedCounts) {
    SCOPED_TRACE(Code(family));
    EXPECT_EQ(EntryPointsOf(family).size(), count);
    EXPECT_NE(dll.Module(family), nullptr);
    EXPECT_TRUE(dll.IsFamilyPresent(family));
    EXPECT_EQ(Unbound(dll, family), std::vector<std::string>{});
    // The field reaches its own family's library.
    EXPECT_EQ(Open(dll, family), 0);
    EXPECT_TRUE(Logged(family, OpenName(family), 0));
  }
}

// A call through a field holds its own family's guard and reaches the
// library's export itself.
TEST_F(Binding, EveryFieldBelongsToItsFamilyAndHoldsTheExportsOwnAddress) {
  const DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  for (const auto& [family, list] : kEntryPoints) {
    SCOPED_TRACE(Code(family));
    for (const EntryPoint& e : list) {
      EXPECT_EQ(e.family(dll), family) << e.name;
      // Compares addresses, not just non-null values, so a field bound to some other export of the
      // right library fails too.
      EXPECT_EQ(e.address(dll), platform::GetProcAddress(dll.Module(family), e.name)) << e.name;
    }
  }
}

TEST_F(Binding, LoadsTheSixLibrariesInOrderAndASecondGetLoadsNothing) {
  std::vector<std::string> loaded;
  int resolved = 0;
  // This loader, the vector and the counter are captured by reference, so they are declared before
  // the slot and outlive it.
  const Loader platformLoader = DLLFunctionManager::PlatformLoader();
  DLLFunctionManager::InstanceSlot slot(Loader{
      [&](const base::CWideString& bareName) {
        loaded.push_back(bareName.ToUtf8());
        return platformLoader.load(bareName);
      },
      [&](platform::LibraryHandle library, const char* name) {
        ++resolved;
        return platformLoader.resolve(library, name);
      }});

  DLLFunctionManager& first = slot.Get();
  std::vector<std::string> kOrder;
  for (const FamilyInfo& info : kFamilies) kOrder.push_back(base::CWideString(info.libraryName).ToUtf8());
  EXPECT_EQ(loaded, kOrder);
  const int resolvedOnce = resolved;
  // The six counts add up to 189. It is a lower bound, so lookups beyond the table's entries are
  // allowed; the exact number is kept to compare with after the second Get.
  EXPECT_GE(resolvedOnce, 12 + 47 + 24 + 40 + 31 + 35);

  EXPECT_EQ(&slot.Get(), &first);
  // Neither the second Get nor an explicit LoadAll on a loaded manager may reach the loader again,
  // which the two unchanged counters show.
  first.LoadAll();
  EXPECT_EQ(loaded.size(), kOrder.size());
  EXPECT_EQ(resolved, resolvedOnce);

  EXPECT_EQ(&DLLFunctionManager::GetInstance(), &DLLFunctionManager::GetInstance());
}

TEST_F(Binding, WithOnlyTheN8paLibraryTheOtherFamiliesAreAbsentAndNeverCalled) {
  // The filter accepts a single bare name, so the loader returns null for the other five. This
  // manager is a local object and leaves the shared instance alone.
  DLLFunctionManager dll(FilteredLoader([](const std::string& name) { return name == base::CWideString(Family(DeviceFamily::N8PA).libraryName).ToUtf8(); }));
  dll.LoadAll();

  int32_t value = 0;
  // Two calls for each absent family, its open call and one ordinary wrapper, since the failure
  // result has to come from both paths.
  const std::pair<DeviceFamily, std::function<int32_t(const DLLFunctionManager&)>> kAbsentCalls[] = {
      {DeviceFamily::R4K, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::R4K); }},
      {DeviceFamily::R4K, [&](const DLLFunctionManager& d) { return d.Call_Device_GetProFileIndex(&value); }},
      {DeviceFamily::T2W, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::T2W); }},
      {DeviceFamily::T2W, [](const DLLFunctionManager& d) { return d.Call_ReadMCUDevice_T2W(); }},
      {DeviceFamily::T2W_Driver, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::T2W_Driver); }},
      {DeviceFamily::T2W_Driver, [](const DLLFunctionManager& d) { return d.Call_Device_Set_Fire_Count_T2W_Driver(3); }},
      {DeviceFamily::N8PC, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::N8PC); }},
      {DeviceFamily::N8PC, [&](const DLLFunctionManager& d) { return d.Call_Device_Get_Number_CPI_N8PC(&value); }},
      {DeviceFamily::N8RB, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::N8RB); }},
      {DeviceFamily::N8RB, [](const DLLFunctionManager& d) { return d.Call_Device_Set_Increased_Random_Time(5); }},
  };
  for (const auto& [family, call] : kAbsentCalls) {
    SCOPED_TRACE(Code(family));
    EXPECT_FALSE(dll.IsFamilyPresent(family));
    EXPECT_EQ(dll.Module(family), nullptr);
    EXPECT_EQ(Unbound(dll, family), AllNames(family));
    EXPECT_EQ(call(dll), VENDOR_CALL_FAILED);
    // The fixture has loaded this library itself, so its log can be read even though the manager
    // has no handle to it. An empty log shows that the wrapper gave up before calling.
    EXPECT_EQ(CallLog(family), std::vector<std::string>{}) << "nothing reached the library";
  }

  // The N8PA family works as usual.
  ASSERT_TRUE(dll.IsFamilyPresent(DeviceFamily::N8PA));
  EXPECT_EQ(Unbound(dll, DeviceFamily::N8PA), std::vector<std::string>{});
  EXPECT_EQ(dll.Call_InitMCUDevice_N8PA(1, 2, 1), 0);
  int32_t variant = -1;
  EXPECT_EQ(dll.Call_ReadDeviceData_N8PA(&variant), 0);
  // Written and then read back into a variable that was 0, so 1600 can only come from the device's
  // stored value.
  EXPECT_EQ(dll.Call_Device_Set_CPI_Value_N8PA(2, 1600), 0);
  EXPECT_EQ(dll.Call_Device_Get_CPI_Value_N8PA(2, &value), 0);
  EXPECT_EQ(value, 1600);
  for (const char* name : {"InitMCUDevice_N8PA", "ReadDeviceData_N8PA", "Device_Set_CPI_Value_N8PA",
                           "Device_Get_CPI_Value_N8PA"}) {
    EXPECT_TRUE(Logged(DeviceFamily::N8PA, name, 0)) << name;
  }
}

TEST_F(Binding, ALibraryLackingOneEntryPointFailsOnlyThatCall) {
  struct Case {
    DeviceFamily family;
    const char* hidden;
    // Expected IsFamilyPresent while the export is hidden: true for an ordinary entry point, false
    // when the hidden one is the family's open call.
    bool familyPresent;
    std::function<int32_t(const DLLFunctionManager&)> callHidden;
    const char* other;
    std::function<int32_t(const DLLFunctionManager&)> callOther;
  };
  int32_t v = 0, r = 0, g = 0, b = 0;
  const Case kCases[] = {
      {DeviceFamily::N8PA, "Device_Get_CPI_Value_N8PA", true,
       [&](const DLLFunctionManager& d) { return d.Call_Device_Get_CPI_Value_N8PA(0, &v); },
       "Device_Get_Number_CPI_N8PA", [&](const DLLFunctionManager& d) { return d.Call_Device_Get_Number_CPI_N8PA(&v); }},
      {DeviceFamily::T2W, "Device_Set_CPI_RGB_T2W", true,
       [](const DLLFunctionManager& d) { return d.Call_Device_Set_CPI_RGB_T2W(1, 2, 3, 1); },
       "Device_Get_CPI_RGB_T2W", [&](const DLLFunctionManager& d) { return d.Call_Device_Get_CPI_RGB_T2W(&r, &g, &b, 1); }},
      {DeviceFamily::N8RB, "Device_Set_Increased_Random_Time", true,
       [](const DLLFunctionManager& d) { return d.Call_Device_Set_Increased_Random_Time(3); },
       "Device_Get_Increased_Random_Time", [&](const DLLFunctionManager& d) { return d.Call_Device_Get_Increased_Random_Time(&v); }},
      // Without its open call the family is absent; its other fields stay as bound.
      {DeviceFamily::R4K, "InitMCUDevice", false, [](const DLLFunctionManager& d) { return Open(d, DeviceFamily::R4K); },
       "Device_GetProFileIndex", [&](const DLLFunctionManager& d) { return d.Call_Device_GetProFileIndex(&v); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hidden);
    // The fixture clears the logs once per test, not once per case, so without this a line from an
    // earlier case could satisfy or spoil the checks below.
    for (DeviceFamily family : kEveryFamily) EMU(family, emu_clear_call_log)();
    // A std::string makes the filter's comparison one of text; two const char pointers would
    // compare by address.
    const std::string hidden = c.hidden;
    // Every library loads and one export is hidden by its full name, so hiding "InitMCUDevice"
    // leaves "InitMCUDevice_N8PA" bound.
    DLLFunctionManager dll(FilteredLoader([](const std::string&) { return true; },
                                          [hidden](const char* name) { return hidden == name; }));
    dll.LoadAll();

    for (DeviceFamily family : kEveryFamily) {
      SCOPED_TRACE(Code(family));
      EXPECT_NE(dll.Module(family), nullptr);
      // Exactly the hidden name is unbound in its own family and nothing in the other five.
      EXPECT_EQ(Unbound(dll, family), family == c.family ? std::vector<std::string>{hidden} : std::vector<std::string>{});
      EXPECT_EQ(dll.IsFamilyPresent(family), family == c.family ? c.familyPresent : true);
    }
    EXPECT_EQ(c.callHidden(dll), VENDOR_CALL_FAILED);
    // Asked without a result, so a logged call counts whatever it returned.
    EXPECT_FALSE(Logged(c.family, c.hidden)) << "the missing entry point was not called";
    // For R4K this passes although the family counts as absent: the wrapper depends on its own
    // field, not on IsFamilyPresent.
    EXPECT_EQ(c.callOther(dll), 0);
    EXPECT_TRUE(Logged(c.family, c.other, 0));
  }
}

TEST_F(Binding, ThreadsRacingOnTheFirstGetShareOneObjectLoadedOnce) {
  // Atomic because the loader runs on whichever thread gets to load first.
  std::atomic<int> loads{0};
  const Loader platformLoader = DLLFunctionManager::PlatformLoader();
  DLLFunctionManager::InstanceSlot slot(Loader{
      [&](const base::CWideString& bareName) {
        ++loads;
        return platformLoader.load(bareName);
      },
      platformLoader.resolve});

  constexpr int kThreads = 8;
  // Holds each thread until the eighth has arrived, so the Get calls start as close together as
  // possible.
  std::latch start(kThreads);
  // Sized in advance so each thread writes its own element and no lock is needed; the joins make
  // the values visible to this thread.
  std::vector<DLLFunctionManager*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &slot.Get();
    });
  }
  for (std::thread& t : threads) t.join();
  for (DLLFunctionManager* p : seen) EXPECT_EQ(p, seen[0]);
  // One load per family. A second manager loading through the same slot would bring the count to
  // 12.
  EXPECT_EQ(loads.load(), 6);
  EXPECT_TRUE(seen[0]->IsFamilyPresent(DeviceFamily::N8RB));
}

// Two threads race on the program's own instance; the exit code says
// whether both got the same, loaded object.
[[noreturn]] void RaceOnTheFirstGetInstance() {
  std::latch start(2);
  DLLFunctionManager* seen[2] = {nullptr, nullptr};
  std::thread a([&] {
    start.arrive_and_wait();
    seen[0] = &DLLFunctionManager::GetInstance();
  });
  std::thread b([&] {
    start.arrive_and_wait();
    seen[1] = &DLLFunctionManager::GetInstance();
  });
  a.join();
  b.join();
  // A shared pointer alone is not enough: the object must also be loaded by the time Get returns,
  // which the two families checked here stand for.
  const bool ok = seen[0] != nullptr && seen[0] == seen[1] && seen[0]->IsFamilyPresent(DeviceFamily::R4K) &&
                  seen[0]->IsFamilyPresent(DeviceFamily::N8RB);
  // No exit handlers: the libraries' threads are still running.
  _exit(ok ? 0 : 1);
}

// Run in a fresh process, so the call really is the first one.
TEST_F(Binding, TwoThreadsRacingOnTheFirstGetInstanceGetOneObject) {
  // This style runs the program afresh for the child. A plain fork would inherit an instance that
  // an earlier test had already created, and there would be no first call left to race on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The outcome travels in the exit code alone; the empty pattern accepts whatever the child
  // prints to stderr.
  EXPECT_EXIT(RaceOnTheFirstGetInstance(), ::testing::ExitedWithCode(0), "");
}

// Records what the platform posts to windows.
class PostRecorder {
 public:
  struct Post {
    platform::WindowHandle window;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
  };

  // Copies the current bridge and replaces just postMessage, so the other callbacks keep working
  // as before.
  PostRecorder() : saved_(platform::GetUiBridge()) {
    platform::UiBridge bridge = saved_;
    // Holds a pointer to this recorder, so the recorder must stay alive while the bridge is
    // installed. The lock lets posts arrive on a different thread from the one in WaitFor.
    bridge.postMessage = [this](platform::WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
      std::lock_guard lock(mutex_);
      posts_.push_back({window, msg, wParam, lParam});
      cv_.notify_all();
      return true;
    };
    platform::SetUiBridge(bridge);
  }
  // Puts the earlier bridge back before the members that the callback uses are destroyed.
  ~PostRecorder() { platform::SetUiBridge(saved_); }

  // Waits for a device notice with `code` to `window` and returns it.
  std::optional<Post> WaitFor(platform::WindowHandle window, uint32_t code) {
    std::unique_lock lock(mutex_);
    std::optional<Post> found;
    // The predicate is checked under the lock before any waiting, so a notice that came in earlier
    // is found at once. If several match, the latest is returned; after ten seconds without one
    // the result is empty.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const Post& p : posts_) {
        if (p.window == window && p.msg == platform::WM_DEVICECHANGE && p.wParam == code) found = p;
      }
      return found.has_value();
    });
    return found;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    posts_.clear();
  }

 private:
  platform::UiBridge saved_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Post> posts_;
};

TEST_F(Binding, UnpluggingAnEmulatedDeviceReachesARegisteredWindow) {
  // Installed before the window is registered, so no notice can go to the previous bridge.
  PostRecorder recorder;
  // Serves as a label to match posts by; the recorder stores and compares it without needing a
  // real window.
  constexpr platform::WindowHandle kWindow = 0x5150;
  const platform::DeviceNotifyHandle registration = platform::RegisterDeviceNotification(kWindow);
  ASSERT_NE(registration, 0u);
  const DLLFunctionManager& dll = DLLFunctionManager::GetInstance();

  for (DeviceFamily family : kEveryFamily) {
    SCOPED_TRACE(Code(family));
    const auto unplug = reinterpret_cast<PFN_emu_unplug>(platform::GetProcAddress(dll.Module(family), "emu_unplug"));
    const auto plug = reinterpret_cast<PFN_emu_plug>(platform::GetProcAddress(dll.Module(family), "emu_plug"));
    ASSERT_NE(unplug, nullptr);
    ASSERT_NE(plug, nullptr);
    // Unplug comes first and plug second, so both changes are seen and the device is attached
    // again before the next family's turn.
    for (const auto& [step, code] : {std::pair{unplug, platform::DBT_DEVICEREMOVECOMPLETE},
                                     std::pair{plug, platform::DBT_DEVICEARRIVAL}}) {
      // Cleared before the step, not after it: the notice may arrive while step() is still
      // running, and clearing later could discard it.
      recorder.Clear();
      ASSERT_EQ(step(), 0);
      const std::optional<PostRecorder::Post> post = recorder.WaitFor(kWindow, code);
      ASSERT_TRUE(post.has_value()) << "event " << code;
      // lParam carries the header's address as an integer, so it is cast back before the device
      // type can be read.
      const auto* header = reinterpret_cast<const platform::DeviceBroadcastHeader*>(post->lParam);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->deviceType, platform::DBT_DEVTYP_DEVICEINTERFACE);
      // The open call must agree with the notice: it fails after the removal and returns 0 after
      // the arrival.
      EXPECT_EQ(Open(dll, family), code == platform::DBT_DEVICEARRIVAL ? 0 : VENDOR_CALL_FAILED);
    }
  }
  EXPECT_TRUE(platform::UnregisterDeviceNotification(registration));
}

}  // namespace
