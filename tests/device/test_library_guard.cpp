// One thread at a time inside each family's library: a thread is held
// inside an emulated library by a delayed entry point while a second one
// calls into it, through the binding or past it, and the emulator's record
// of threads inside it says whether they overlapped. The guard's checks end
// the process when the UI thread would wait or a library callback calls in.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "device/DeviceCallbacks.h"
#include "device/LibraryGuard.h"
#include "platform/UiBridge.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using F = DeviceFamily;
using namespace std::chrono_literals;

// Long enough to stand for "until released": Release() ends it.
constexpr int32_t kHoldMs = 60000;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

int32_t Entries(DeviceFamily family) { return EMU(family, emu_entry_count)(); }
int32_t Overlaps(DeviceFamily family) { return EMU(family, emu_overlap_count)(); }
std::string OverlapLog(DeviceFamily family) {
  std::string text(4096, '\0');
  EMU(family, emu_overlap_log)(text.data(), static_cast<int32_t>(text.size()));
  return text.c_str();
}

// A call made on a thread of its own that stays inside the family's library,
// in `entry`, until released.
class HeldCall {
 public:
  HeldCall(DeviceFamily family, const char* entry, std::function<int32_t()> call) : family_(family), entry_(entry) {
    EMU(family_, emu_set_call_delay_ms)(entry_, kHoldMs);
    result_ = std::async(std::launch::async, std::move(call));
  }
  ~HeldCall() { Release(); }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;

  // True once the call is inside the library (the first entry since the
  // counts were cleared).
  bool WaitInside() const {
    return WaitUntil([&] { return Entries(family_) >= 1; }, 10s);
  }
  bool Returned() const { return result_.wait_for(0s) == std::future_status::ready; }
  void Release() { EMU(family_, emu_set_call_delay_ms)(entry_, 0); }
  int32_t Result() {
    Release();
    return result_.get();
  }

 private:
  DeviceFamily family_;
  const char* entry_;
  std::future<int32_t> result_;
};

class LibraryGuardTest : public DeviceOpsTest {
 protected:
  void SetUp() override {
    DeviceOpsTest::SetUp();
    for (DeviceFamily family : kAllFamilies) EMU(family, emu_clear_overlaps)();
  }
};

struct SecondCaller : testsupport::NamedCase {
  DeviceFamily family;
  const char* heldEntry;
  std::function<int32_t()> heldCall;
  std::function<int32_t()> secondCall;
  bool pastTheGuard;  // the second call goes to the library's own address
};

int32_t Ok(bool taken) { return taken ? 0 : 1; }

const SecondCaller kN8paCallHelpers{
    "N8PA_CallHelpers", F::N8PA, "Device_Get_Number_CPI_N8PA",
    [] {
      int32_t count = 0;
      return Dll().Call_Device_Get_Number_CPI_N8PA(&count);
    },
    [] {
      int32_t mode = 0;
      return Dll().Call_Devcie_Get_Key_Mode_N8PA(&mode);
    },
    false};
const SecondCaller kN8paPastTheGuard{
    "N8PA_PastTheGuard", F::N8PA, "Device_Get_Number_CPI_N8PA", kN8paCallHelpers.heldCall,
    [] {
      int32_t mode = 0;
      return Dll().Devcie_Get_Key_Mode_N8PA.LibraryAddress()(&mode);
    },
    true};
// Operations over the family forms, which copy the fields.
const SecondCaller kT2wOperations{"T2W_Operations", F::T2W, "Device_Get_Key_Mode_T2W",
                                  [] { return Ok(Dll().ReadKeyMode(F::T2W)); },
                                  [] { return Ok(Dll().ReadPressTypes(F::T2W)); }, false};
const SecondCaller kDriverOpen{"T2W_Driver_OpenDevice", F::T2W_Driver, "InitMCUDevice_T2W_Driver",
                               [] { return Ok(Dll().OpenDevice(F::T2W_Driver)); },
                               [] { return Ok(Dll().ReadCpiSettings(F::T2W_Driver)); }, false};
const SecondCaller kN8rbForms{"N8RB_FormOperations", F::N8RB, "Devcie_Get_Report_Rate_N8RB",
                              [] { return Ok(Dll().ReadReportRate(F::N8RB)); },
                              [] { return Ok(Dll().ReadFireKeyData(F::N8RB)); }, false};
// A field called as a function, and the keyboard's operations.
const SecondCaller kR4kFieldCalled{
    "R4K_FieldCalledDirectly", F::R4K, "Device_GetProFileIndex",
    [] {
      int32_t profile = 0;
      return Dll().Device_GetProFileIndex(&profile);
    },
    [] { return Ok(Dll().ReadKeyboardLed(0)); }, false};
const SecondCaller kR4kPastTheGuard{
    "R4K_PastTheGuard", F::R4K, "Device_GetProFileIndex", kR4kFieldCalled.heldCall,
    [] {
      int32_t profile = 0;
      return Dll().Device_GetProFileIndex.LibraryAddress()(&profile);
    },
    true};

class SecondCallerTest : public LibraryGuardTest, public ::testing::WithParamInterface<SecondCaller> {};

INSTANTIATE_TEST_SUITE_P(Callers, SecondCallerTest,
                         ::testing::Values(kN8paCallHelpers, kN8paPastTheGuard, kT2wOperations, kDriverOpen,
                                           kN8rbForms, kR4kFieldCalled, kR4kPastTheGuard),
                         testsupport::CaseName());

// Through the binding the second caller waits outside the library until the
// first is out; past the guard it enters at once, and the emulator reports
// the two threads inside together.
TEST_P(SecondCallerTest, EntersTheLibraryOnlyAfterTheHeldCallLeftIt) {
  const SecondCaller& c = GetParam();
  HeldCall held(c.family, c.heldEntry, c.heldCall);
  ASSERT_TRUE(held.WaitInside());

  auto second = std::async(std::launch::async, c.secondCall);
  // Past the guard the second call is inside at once; through it, it may not
  // get in however long it is given.
  const bool secondInside = WaitUntil([&] { return Entries(c.family) >= 2; }, c.pastTheGuard ? 10s : 300ms);
  EXPECT_EQ(secondInside, c.pastTheGuard);
  EXPECT_FALSE(held.Returned());

  EXPECT_EQ(held.Result(), 0);
  EXPECT_EQ(second.get(), 0);
  EXPECT_GE(Entries(c.family), 2);
  EXPECT_EQ(Overlaps(c.family), c.pastTheGuard ? 1 : 0) << OverlapLog(c.family);
  if (c.pastTheGuard) {
    EXPECT_NE(OverlapLog(c.family).find(std::string("entered while inside: ") + c.heldEntry), std::string::npos)
        << OverlapLog(c.family);
  }
}

// A call held inside the N8PA library keeps no other family waiting.
TEST_F(LibraryGuardTest, AThreadInsideOneLibraryKeepsNoOtherFamilyWaiting) {
  HeldCall held(F::N8PA, "InitMCUDevice_N8PA", [] { return Ok(Dll().OpenDevice(F::N8PA)); });
  ASSERT_TRUE(held.WaitInside());
  // On a thread of its own, so a call that waits for the N8PA one fails the
  // test rather than holding it till the N8PA call is released.
  auto others = std::async(std::launch::async, [] {
    for (DeviceFamily family : kAllFamilies) {
      if (family != F::N8PA && !Dll().OpenDevice(family)) return false;
    }
    return true;
  });
  const bool inTime = others.wait_for(10s) == std::future_status::ready;
  const bool stillInside = !held.Returned();
  EXPECT_EQ(held.Result(), 0);
  ASSERT_TRUE(inTime) << "another family waited for the N8PA call";
  EXPECT_TRUE(others.get());
  EXPECT_TRUE(stillInside) << "the other calls were made while the N8PA call was inside";
  for (DeviceFamily family : kAllFamilies) {
    if (family != F::N8PA) {
      EXPECT_EQ(CountCalls(family, kVendorOpenNames[static_cast<int>(family)]), 1u);
    }
  }
}

// A stand-in for an N8PA entry point that itself calls into the library, as
// a call made while its thread holds the guard.
int32_t CountThroughKeyMode(int32_t* count) { return Dll().Call_Devcie_Get_Key_Mode_N8PA(count); }

TEST_F(LibraryGuardTest, ACallWhileTheSameThreadHoldsTheGuardDoesNotWait) {
  FieldSwap<PFN_Device_Get_Number_CPI_N8PA> nested(Dll().Device_Get_Number_CPI_N8PA, &CountThroughKeyMode);
  auto done = std::make_shared<std::promise<int32_t>>();
  auto result = done->get_future();
  // Detached, so a call that never returns fails the test instead of hanging it.
  std::thread([done] {
    int32_t count = -1;
    done->set_value(Dll().Call_Device_Get_Number_CPI_N8PA(&count));
  }).detach();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "the nested call waited for its own thread";
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(CountCalls(F::N8PA, "Devcie_Get_Key_Mode_N8PA"), 1u);
}

// ---- The guard's checks ----

// The platform's UI thread is `ui` while this lives; posted tasks run at once
// on the posting thread when asked.
class UiBridgeFake {
 public:
  explicit UiBridgeFake(std::thread::id ui, bool runPostedTasks = false) : saved_(platform::GetUiBridge()) {
    platform::UiBridge bridge = saved_;
    bridge.isUiThread = [ui] { return std::this_thread::get_id() == ui; };
    if (runPostedTasks) bridge.postTask = [](std::function<void()> task) { task(); };
    platform::SetUiBridge(bridge);
  }
  ~UiBridgeFake() { platform::SetUiBridge(saved_); }
  UiBridgeFake(const UiBridgeFake&) = delete;
  UiBridgeFake& operator=(const UiBridgeFake&) = delete;

 private:
  platform::UiBridge saved_;
};

class GuardChecks : public LibraryGuardTest {
 protected:
  void SetUp() override {
    LibraryGuardTest::SetUp();
    device::SetGuardChecks(true);
  }
  void TearDown() override {
    device::SetGuardChecks(false);
    device_callbacks::SetResetHandler({});
    LibraryGuardTest::TearDown();
  }
};

TEST_F(GuardChecks, TheUiThreadCallsFreelyWhileNoOtherThreadIsInsideItsLibrary) {
  const UiBridgeFake ui(std::this_thread::get_id());
  HeldCall otherFamily(F::T2W, "InitMCUDevice_T2W", [] { return Ok(Dll().OpenDevice(F::T2W)); });
  ASSERT_TRUE(otherFamily.WaitInside());
  EXPECT_TRUE(Dll().OpenDevice(F::N8PA));
  // Its own guard again, from inside a call.
  FieldSwap<PFN_Device_Get_Number_CPI_N8PA> nested(Dll().Device_Get_Number_CPI_N8PA, &CountThroughKeyMode);
  int32_t count = -1;
  EXPECT_EQ(Dll().Call_Device_Get_Number_CPI_N8PA(&count), 0);
  EXPECT_EQ(otherFamily.Result(), 0);
}

#ifdef NDEBUG
TEST_F(LibraryGuardTest, WithTheChecksOffTheUiThreadWaitsItsTurn) {
  ASSERT_FALSE(device::GuardChecksOn());
  HeldCall worker(F::N8PA, "InitMCUDevice_N8PA", [] { return Ok(Dll().OpenDevice(F::N8PA)); });
  ASSERT_TRUE(worker.WaitInside());
  auto uiCall = std::async(std::launch::async, [&] {
    const UiBridgeFake ui(std::this_thread::get_id());
    return Dll().OpenDevice(F::N8PA);
  });
  EXPECT_EQ(uiCall.wait_for(300ms), std::future_status::timeout) << "the UI thread went in beside the worker";
  EXPECT_EQ(worker.Result(), 0);
  EXPECT_TRUE(uiCall.get());
  EXPECT_EQ(Overlaps(F::N8PA), 0) << OverlapLog(F::N8PA);
}
#endif

struct Misuse : testsupport::NamedCase {
  std::function<void()> act;
  const char* message;
};

const Misuse kUiThreadWaits{"UiThreadWaitingForTheWorker",
                            [] {
                              HeldCall worker(F::N8PA, "InitMCUDevice_N8PA",
                                              [] { return Ok(Dll().OpenDevice(F::N8PA)); });
                              if (!worker.WaitInside()) return;
                              const UiBridgeFake ui(std::this_thread::get_id());
                              (void)Dll().OpenDevice(F::N8PA);
                            },
                            "the UI thread would wait for another thread holding the N8PA library guard"};
// A callback that reached the library through a UI hand-over run at once.
const Misuse kCallbackCallsIn{"LibraryCallbackCallingALibrary",
                              [] {
                                const UiBridgeFake ui(std::thread::id(), /*runPostedTasks=*/true);
                                device_callbacks::SetResetHandler(
                                    [](const device_callbacks::ResetReport&) { (void)Dll().OpenDevice(F::T2W); });
                                std::thread library([] {
                                  const int32_t status = 0;
                                  device_callbacks::ResetEntry(&status, nullptr);
                                });
                                library.join();
                              },
                              "a library callback took the T2W library guard"};

class GuardCheckDeathTest : public GuardChecks, public ::testing::WithParamInterface<Misuse> {};

INSTANTIATE_TEST_SUITE_P(Misuses, GuardCheckDeathTest, ::testing::Values(kUiThreadWaits, kCallbackCallsIn),
                         testsupport::CaseName());

TEST_P(GuardCheckDeathTest, EndsTheProcessNamingTheFamily) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(GetParam().act(), GetParam().message);
}

}  // namespace
