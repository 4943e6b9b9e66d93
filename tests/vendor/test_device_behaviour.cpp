// Presence, validity, callbacks, restarts, macro memory and the controls.
#include <atomic>
#include <fstream>

#include "tests/support/NamedCases.h"
#include "tests/vendor/EmuTestSupport.h"

namespace {

using namespace emutest;

// The empty subclass only gives these tests a suite name of their own. From EmuTest they take the
// reset of each family before and after the test, the 5 ms restart and the emptied call log.
class EmuDevice : public EmuTest {};

// Calls the family's full read and returns the library's own code, 0 for success. R4K has no
// branch and would land in the N8RB default, so callers leave it out.
int32_t ReadAll(int f) {
  switch (f) {
    case VENDOR_FAMILY_T2W: return FN(f, ReadMCUDevice_T2W)();
    case VENDOR_FAMILY_T2W_DRIVER: return FN(f, ReadMCUDevice_T2W_Driver)();
    case VENDOR_FAMILY_N8PA: {
      // The N8PA read needs somewhere to put this value; the tests only look at the return code.
      int32_t variant;
      return FN(f, ReadDeviceData_N8PA)(&variant);
    }
    case VENDOR_FAMILY_N8PC: return FN(f, ReadDeviceData_N8PC)();
    default: return FN(f, ReadDeviceData_N8RB)();
  }
}

// Opens the device with the parameter list its family expects and returns 0 when it is reachable.
// The default branch stands for N8RB.
int32_t Open(int f) {
  switch (f) {
    case VENDOR_FAMILY_R4K: return FN(f, InitMCUDevice)(1, 2);
    case VENDOR_FAMILY_T2W: return FN(f, InitMCUDevice_T2W)(1, 2);
    case VENDOR_FAMILY_T2W_DRIVER: return FN(f, InitMCUDevice_T2W_Driver)(1, 2, 1, 2, 0xFF, 4);
    case VENDOR_FAMILY_N8PA: return FN(f, InitMCUDevice_N8PA)(1, 2, 1);
    case VENDOR_FAMILY_N8PC: return FN(f, InitMCUDevice_N8PC)(1, 2, 1);
    default: return FN(f, InitMCUDevice_N8RB)(1, 2, 1);
  }
}

// A plain getter of each family, to see that calls other than the open fail.
int32_t SomeGet(int f) {
  int32_t v;
  // Large enough for the driver image, which is the one getter here that fills a buffer; it is
  // told the size through sizeof b.
  uint8_t b[VENDOR_DRIVER_IMAGE_SIZE];
  switch (f) {
    case VENDOR_FAMILY_R4K: return FN(f, Device_GetProFileIndex)(&v);
    case VENDOR_FAMILY_T2W: return FN(f, Device_Get_Key_Mode_T2W)(&v);
    case VENDOR_FAMILY_T2W_DRIVER: return FN(f, Device_Get_Device_Data_T2W_Driver)(b, sizeof b);
    case VENDOR_FAMILY_N8PA: return FN(f, Devcie_Get_Report_Rate_N8PA)(&v);
    case VENDOR_FAMILY_N8PC: return FN(f, Device_Get_Number_CPI_N8PC)(&v);
    default: return FN(f, Device_Get_Increased_Random_Time)(&v);
  }
}

// Sends a whole image to the device. The two T2W calls are given the size, the N8 calls are not,
// so the buffer must hold a full image whatever the family. N8PC and N8RB go away for a restart
// after an accepted write, so wait for them before the next call. R4K has no branch here.
int32_t WriteImage(int f, const uint8_t* image) {
  switch (f) {
    case VENDOR_FAMILY_T2W: return FN(f, Device_Set_Device_Data_T2W)(image, VENDOR_IMAGE_SIZE, 1);
    case VENDOR_FAMILY_T2W_DRIVER:
      return FN(f, Device_Set_Device_Data_T2W_Driver)(image, VENDOR_DRIVER_IMAGE_SIZE, 1);
    case VENDOR_FAMILY_N8PA: return FN(f, EEPROM_Write_Configuration_N8PA)(image, 1);
    case VENDOR_FAMILY_N8PC: return FN(f, EEPROM_Write_Configuration_N8PC)(image, 1);
    default: return FN(f, EEPROM_Write_Configuration_N8RB)(image, 1);
  }
}

// R4K is left out because neither ReadAll nor WriteImage has a branch for it.
const int kReadAllFamilies[] = {VENDOR_FAMILY_T2W, VENDOR_FAMILY_T2W_DRIVER, VENDOR_FAMILY_N8PA,
                                VENDOR_FAMILY_N8PC, VENDOR_FAMILY_N8RB};

// Walks each family from valid to invalid and back: the read gives 0, then E_UNEXPECTED after
// emu_set_invalid, then 0 again once a preset image has been written.
TEST_F(EmuDevice, ReadAllReportsNoValidSettingsUntilAnImageIsWritten) {
  for (int f : kReadAllFamilies) {
    SCOPED_TRACE(kVendorLibraryNames[f]);
    EXPECT_EQ(ReadAll(f), 0);
    ASSERT_EQ(FN(f, emu_set_invalid)(1), 0);
    EXPECT_EQ(ReadAll(f), E_UNEXPECTED);
    // The second read shows that reading does not itself clear the invalid state.
    EXPECT_EQ(ReadAll(f), E_UNEXPECTED) << "stays invalid until written";
    std::vector<uint8_t> preset(VENDOR_DRIVER_IMAGE_SIZE);
    ASSERT_GT(FN(f, emu_preset_image)(0, preset.data(), VENDOR_DRIVER_IMAGE_SIZE), 0);
    ASSERT_EQ(WriteImage(f, preset.data()), 0);
    // A family that restarts after the write is polled until its open call succeeds, as the read
    // could otherwise fall into the restart; for the two T2W families this returns true at once.
    ASSERT_TRUE(WaitBack(f));
    EXPECT_EQ(ReadAll(f), 0);
  }
}

// Checks the same open, get and read calls before, during and after an unplug, so a failure in the
// middle can only come from the missing device.
TEST_F(EmuDevice, UnplugFailsEveryCallAndPlugBringsTheDeviceBack) {
  for (int f = 0; f < VENDOR_FAMILY_COUNT; ++f) {
    SCOPED_TRACE(kVendorLibraryNames[f]);
    EventLog events;
    // The library keeps the address of this iteration's log, which is why the hook is taken off
    // again at the end of the loop body.
    FN(f, emu_set_device_event_hook)(&EventLog::Hook, &events);
    ASSERT_EQ(Open(f), 0);
    ASSERT_EQ(SomeGet(f), 0);
    ASSERT_EQ(FN(f, emu_unplug)(), 0);
    EXPECT_EQ(FN(f, emu_is_plugged)(), 0);
    EXPECT_NE(Open(f), 0);
    EXPECT_NE(SomeGet(f), 0);
    // ReadAll cannot be asked about R4K.
    if (f != VENDOR_FAMILY_R4K) {
      EXPECT_NE(ReadAll(f), 0);
    }
    // WaitFor searches all codes recorded so far, so an event that came in during the checks above
    // still counts.
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_REMOVE_COMPLETE));
    ASSERT_EQ(FN(f, emu_plug)(), 0);
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_ARRIVAL));
    EXPECT_EQ(Open(f), 0);
    EXPECT_EQ(SomeGet(f), 0);
    FN(f, emu_set_device_event_hook)(nullptr, nullptr);
  }
}

TEST_F(EmuDevice, KeyboardMacroWriteFailsOnlyWithMinusOneWhileAway) {
  const int f = VENDOR_FAMILY_R4K;
  uint8_t name[R4K_MACRO_NAME_SIZE] = {}, data[R4K_MACRO_DATA_SIZE] = {};
  FN(f, emu_unplug)();
  // The exact code matters here, where the other tests settle for any result but 0.
  EXPECT_EQ(FN(f, Device_WriteMacroData)(0, name, data), -1);
}

// Records the change callback's values and thread, and calls back into the
// library from inside the callback as the pages do.
struct ChangeProbe {
  // Set this before registering the callback, which reads it without taking the lock.
  int family;
  std::mutex mutex;
  std::condition_variable cv;
  // One pair of mode and level for each callback, in order of arrival. This and the two fields
  // below are written under the mutex.
  std::vector<std::pair<int32_t, int32_t>> seen;
  std::thread::id thread;
  // Starts at a value that is not 0, so a callback that never ran cannot pass for a successful
  // call.
  int32_t reentryResult = -100;

  static void Callback(const int32_t* mode, const int32_t* level, void* ctx) {
    auto* self = static_cast<ChangeProbe*>(ctx);
    // The call back into the library comes before the probe's own lock is taken, so the two are
    // never nested here. If the library held a plain mutex while calling back, this call would
    // hang and WaitCount would run out of time.
    const int32_t reentry = SomeGet(self->family);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->seen.emplace_back(*mode, *level);
    self->thread = std::this_thread::get_id();
    self->reentryResult = reentry;
    self->cv.notify_all();
  }
  // Waits up to ten seconds for at least n callbacks, counting those that came before the wait
  // began. It does not show that no more than n arrived.
  bool WaitCount(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= n; });
  }
};

// Registers the change callback, or removes it when given null, as the tests do before their probe
// goes out of scope. Only T2W and the three N8 families are covered; anything else would land in
// the N8RB default.
int32_t RegisterChange(int f, VendorChangeCallback cb, void* ctx) {
  switch (f) {
    case VENDOR_FAMILY_T2W: return FN(f, Device_SetCallBack_T2W)(cb, ctx);
    case VENDOR_FAMILY_N8PA: return FN(f, Device_SetCallBack_N8PA)(cb, ctx);
    case VENDOR_FAMILY_N8PC: return FN(f, Device_SetCallBack_N8PC)(cb, ctx);
    default: return FN(f, Device_SetCallBack_N8RB)(cb, ctx);
  }
}

// For each family a profile change and then a DPI change must arrive as two callbacks. For N8PA
// the second pair must be (2, 7), the profile chosen first together with the new level.
TEST_F(EmuDevice, DeviceSideChangesFireTheChangeCallbackOnAnotherThread) {
  struct Case {
    int family;
    int32_t profile;
    int32_t level;  // T2W 0-based, N8Px gear 1..7
  };
  const Case kCases[] = {{VENDOR_FAMILY_T2W, 1, 6},
                         {VENDOR_FAMILY_N8PA, 2, 7},
                         {VENDOR_FAMILY_N8PC, 1, 1},
                         {VENDOR_FAMILY_N8RB, 1, 4}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(kVendorLibraryNames[c.family]);
    ChangeProbe probe;
    probe.family = c.family;
    ASSERT_EQ(RegisterChange(c.family, &ChangeProbe::Callback, &probe), 0);
    ASSERT_EQ(FN(c.family, emu_device_change_profile)(c.profile), 0);
    // Waiting here before the next change fixes which callback is seen[0] and which is seen[1].
    ASSERT_TRUE(probe.WaitCount(1));
    ASSERT_EQ(FN(c.family, emu_device_change_dpi)(c.level), 0);
    ASSERT_TRUE(probe.WaitCount(2));
    {
      // The callback writes these fields on another thread, so they are read under the same lock.
      std::lock_guard<std::mutex> lock(probe.mutex);
      // Only the profile is compared, because the test has not set a level yet.
      EXPECT_EQ(probe.seen[0].first, c.profile);
      EXPECT_EQ(probe.seen[1], std::make_pair(c.profile, c.level));
      EXPECT_NE(probe.thread, std::this_thread::get_id());
      EXPECT_EQ(probe.reentryResult, 0) << "calling back into the library from the callback";
    }
    // A level outside the family's range is refused with an error.
    EXPECT_NE(FN(c.family, emu_device_change_dpi)(99), 0);
    // The probe dies with this iteration, so the library must let go of its address first.
    ASSERT_EQ(RegisterChange(c.family, nullptr, nullptr), 0);
  }
  // T2W refuses profile 2, which N8PA accepts in the cases above.
  EXPECT_NE(FN(VENDOR_FAMILY_T2W, emu_device_change_profile)(2), 0);
}

// Records what the N8PA reset callback was told and whether opening, reading and registering
// worked from inside it. The results are stored together with the status under one lock, so after
// Wait returns true they are all filled in.
struct ResetProbe {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int32_t> statuses;
  // Both results start at -100, so a callback that never ran cannot look like a success.
  int32_t readResult = -100;
  int32_t registerResult = -100;

  // Runs a full read from inside the callback, as the N8PA page does.
  static void Callback(const int32_t* status, void* ctx) {
    auto* self = static_cast<ResetProbe*>(ctx);
    const int f = VENDOR_FAMILY_N8PA;
    int32_t variant;
    const int32_t open = FN(f, InitMCUDevice_N8PA)(0, 0, 1);
    // If the open fails, its code is kept as the read result, and the failure shows up without a
    // read being tried.
    const int32_t read = open == 0 ? FN(f, ReadDeviceData_N8PA)(&variant) : open;
    // The context is null, yet ChangeProbe::Callback uses its context, so no device-side change
    // may be triggered until the test has cleared this registration.
    const int32_t reg = FN(f, Device_SetCallBack_N8PA)(&ChangeProbe::Callback, nullptr);
    // The library calls above are finished before the lock is taken, so the waiting test is not
    // held up by them.
    std::lock_guard<std::mutex> lock(self->mutex);
    self->statuses.push_back(*status);
    self->readResult = read;
    self->registerResult = reg;
    self->cv.notify_all();
  }
  // Returns true as soon as one status has been recorded, or false after ten seconds.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return !statuses.empty(); });
  }
};

// Runs four calls that each make N8PA reset. Each must end in one callback with status 0 and an
// arrival event, without a removal event and with the open call working throughout.
TEST_F(EmuDevice, N8paResetsAfterReportRatePresetAndImportAndStaysReachable) {
  const int f = VENDOR_FAMILY_N8PA;
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  // Takes the image before any rate is changed; the last two calls write it back.
  ASSERT_EQ(FN(f, EEPROM_Save_Configuration_N8PA)(image.data()), 0);
  int32_t rate = -1;
  ASSERT_EQ(FN(f, Devcie_Get_Report_Rate_N8PA)(&rate), 0);
  // The second call sets the rate the first one already set, to show that an unchanged value
  // resets the device too. The last two differ only in the final argument of the image write.
  const std::vector<std::function<int32_t()>> kResettingCalls = {
      [] { return FN(VENDOR_FAMILY_N8PA, Devcie_Set_Report_Rate_N8PA)(1); },
      [&] { return FN(VENDOR_FAMILY_N8PA, Devcie_Set_Report_Rate_N8PA)(1); },  // unchanged
      [&] { return FN(VENDOR_FAMILY_N8PA, EEPROM_Write_Configuration_N8PA)(image.data(), 1); },
      [&] { return FN(VENDOR_FAMILY_N8PA, EEPROM_Write_Configuration_N8PA)(image.data(), 0); },
  };
  FN(f, emu_set_restart_ms)(300);  // the callback registers after the call returns, even on a busy machine
  for (size_t i = 0; i < kResettingCalls.size(); ++i) {
    SCOPED_TRACE(i);
    EventLog events;
    ResetProbe probe;
    FN(f, emu_set_device_event_hook)(&EventLog::Hook, &events);
    ASSERT_EQ(kResettingCalls[i](), 0);
    // The page registers only after the call returned; meanwhile a removal
    // probe must still find the device.
    ASSERT_EQ(FN(f, Device_SetResetCallBack_N8PA)(&ResetProbe::Callback, &probe), 0);
    EXPECT_EQ(FN(f, InitMCUDevice_N8PA)(0, 0, 1), 0) << "reachable while resetting";
    ASSERT_TRUE(probe.Wait());
    // Comparing the whole vector also catches a second callback, if it came before this line.
    EXPECT_EQ(probe.statuses, std::vector<int32_t>{0});
    EXPECT_EQ(probe.readResult, 0);
    EXPECT_EQ(probe.registerResult, 0);
    // Arrival ends the reset, so waiting for it lets the count below cover the whole reset.
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_ARRIVAL));
    {
      std::lock_guard<std::mutex> lock(events.mutex);
      EXPECT_EQ(std::count(events.codes.begin(), events.codes.end(), EMU_DEVICE_REMOVE_COMPLETE), 0);
    }
    FN(f, emu_set_device_event_hook)(nullptr, nullptr);
    // ResetProbe registered a change callback with a null context; it is removed before the next
    // round.
    FN(f, Device_SetCallBack_N8PA)(nullptr, nullptr);
  }
  ASSERT_EQ(FN(f, Devcie_Get_Report_Rate_N8PA)(&rate), 0);
  // Byte 9 of the image holds the report rate. The first two calls set the rate to 1, then the
  // image writes replace it, so the device must report the image's value again.
  EXPECT_EQ(rate, image[9]) << "the image written last holds its own rate";
}

// Checks that the reset can be varied: another status for the callback, no callback at all, or a
// device that goes away meanwhile.
TEST_F(EmuDevice, N8paResetOptionsOfTheHarness) {
  const int f = VENDOR_FAMILY_N8PA;
  // The window has to be long enough for the callback to be registered and the open call tried
  // while the reset is still running.
  FN(f, emu_set_restart_ms)(300);
  struct Case {
    int32_t options;
    // Handed to emu_set_reset_options and expected back in the callback; 7 in the first row shows
    // that the value is passed on and not fixed at 0.
    int32_t status;
    bool callback;
    // True when the open call must fail during the reset and a removal event must be logged.
    bool away;
  };
  const Case kCases[] = {{0, 7, true, false},
                         {EMU_RESET_NO_CALLBACK, 0, false, false},
                         {EMU_RESET_AWAY, 0, true, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    // The options have to be in place before the rate is set, as that call starts the reset.
    ASSERT_EQ(FN(f, emu_set_reset_options)(c.options, c.status), 0);
    EventLog events;
    ResetProbe probe;
    FN(f, emu_set_device_event_hook)(&EventLog::Hook, &events);
    ASSERT_EQ(FN(f, Devcie_Set_Report_Rate_N8PA)(2), 0);
    ASSERT_EQ(FN(f, Device_SetResetCallBack_N8PA)(&ResetProbe::Callback, &probe), 0);
    // The open call must fail in exactly the rows marked away.
    EXPECT_EQ(FN(f, InitMCUDevice_N8PA)(0, 0, 1) != 0, c.away);
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_ARRIVAL));
    // The arrival has been seen by now, so an earlier removal is already in the log and one
    // millisecond is enough. In the rows that stay reachable the wait is meant to run out.
    EXPECT_EQ(events.WaitFor(EMU_DEVICE_REMOVE_COMPLETE, std::chrono::milliseconds(1)), c.away);
    if (c.callback) {
      ASSERT_TRUE(probe.Wait());
      EXPECT_EQ(probe.statuses, std::vector<int32_t>{c.status});
    } else {
      // There is no event to wait for when nothing should happen, so a late callback gets a short
      // time to show up before the list is checked.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard<std::mutex> lock(probe.mutex);
      EXPECT_TRUE(probe.statuses.empty());
    }
    FN(f, emu_set_device_event_hook)(nullptr, nullptr);
    // In the row without a callback the library may still hold the probe's address, so it is
    // cleared by hand.
    FN(f, Device_SetResetCallBack_N8PA)(nullptr, nullptr);
    FN(f, Device_SetCallBack_N8PA)(nullptr, nullptr);
  }
  // Option value 8 is refused.
  EXPECT_NE(FN(f, emu_set_reset_options)(8, 0), 0);
}

// N8PC and N8RB restart after every report-rate set, also an unchanged one,
// and after an accepted image write: away for the window, then back.
TEST_F(EmuDevice, N8pcAndN8rbRestartAfterReportRateAndImageWrite) {
  struct Case {
    int family;
    std::function<int32_t()> call;
  };
  // Being static, the image can be used by the lambdas below without a capture.
  static std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  const Case kCases[] = {
      {VENDOR_FAMILY_N8PC, [] { return FN(VENDOR_FAMILY_N8PC, Devcie_Set_Report_Rate_N8PC)(0); }},
      {VENDOR_FAMILY_N8PC, [] { return FN(VENDOR_FAMILY_N8PC, Devcie_Set_Report_Rate_N8PC)(0); }},
      {VENDOR_FAMILY_N8PC, [] { return FN(VENDOR_FAMILY_N8PC, EEPROM_Write_Configuration_N8PC)(image.data(), 1); }},
      {VENDOR_FAMILY_N8RB, [] { return FN(VENDOR_FAMILY_N8RB, Devcie_Set_Report_Rate_N8RB)(1); }},
      {VENDOR_FAMILY_N8RB, [] { return FN(VENDOR_FAMILY_N8RB, Devcie_Set_Report_Rate_N8RB)(1); }},
      {VENDOR_FAMILY_N8RB, [] { return FN(VENDOR_FAMILY_N8RB, EEPROM_Write_Configuration_N8RB)(image.data(), 1); }},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(i);
    // Refilled in each round with a preset of the row's own family, so the write calls send an
    // image that fits. After the loop it holds the N8RB preset.
    ASSERT_EQ(FN(c.family, emu_preset_image)(2, image.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
    FN(c.family, emu_set_restart_ms)(1000);  // long enough that a busy machine still finds it away
    EventLog events;
    FN(c.family, emu_set_device_event_hook)(&EventLog::Hook, &events);
    ASSERT_EQ(c.call(), 0);
    // This must run inside the one-second window opened by the call above, so nothing slow belongs
    // between them.
    EXPECT_NE(Open(c.family), 0) << "away during the restart window";
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_REMOVE_COMPLETE));
    EXPECT_TRUE(events.WaitFor(EMU_DEVICE_ARRIVAL));
    EXPECT_EQ(Open(c.family), 0);
    FN(c.family, emu_set_device_event_hook)(nullptr, nullptr);
  }
  int32_t rate = -1;
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Get_Report_Rate_N8RB)(&rate), 0);
  // The last row wrote this N8RB image after the rate had been set to 1, so the rate must come
  // from its byte 9.
  EXPECT_EQ(rate, image[9]);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8PC, Devcie_Set_Report_Rate_N8PC)(2), 0);
  // The one-second restart from the loop is still set, so the rate can only be read once the
  // device is back.
  ASSERT_TRUE(WaitBack(VENDOR_FAMILY_N8PC));
  ASSERT_EQ(FN(VENDOR_FAMILY_N8PC, Devcie_Get_Report_Rate_N8PC)(&rate), 0);
  EXPECT_EQ(rate, 2);
}

// Covers the short restart of 5 ms from SetUp. Polling could miss such a brief absence, so the
// removal is proved by the recorded event.
TEST_F(EmuDevice, N8rbRestartsAfterAnImageWriteAndComesBack) {
  const int f = VENDOR_FAMILY_N8RB;
  EventLog events;
  FN(f, emu_set_device_event_hook)(&EventLog::Hook, &events);
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, emu_preset_image)(2, image.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, EEPROM_Write_Configuration_N8RB)(image.data(), 1), 0);
  EXPECT_TRUE(events.WaitFor(EMU_DEVICE_REMOVE_COMPLETE));
  EXPECT_TRUE(events.WaitFor(EMU_DEVICE_ARRIVAL));
  EXPECT_TRUE(WaitBack(f));
}

// ---- Macro memory ----

TEST_F(EmuDevice, N8pxMacrosKeepListPositionsAndPackedAddresses) {
  // The suffix completes the names of the entry points, and field is the largest macro in bytes
  // that the family takes.
  struct Fam {
    int family;
    const char* sfx;
    size_t field;
  };
  for (const Fam& fam : {Fam{VENDOR_FAMILY_N8PA, "N8PA", 224}, Fam{VENDOR_FAMILY_N8PC, "N8PC", 224},
                         Fam{VENDOR_FAMILY_N8RB, "N8RB", 488}}) {
    SCOPED_TRACE(fam.sfx);
    const int f = fam.family;
    using SetData = int32_t (*)(int32_t, const uint8_t*, const uint8_t*, int32_t);
    using GetData = int32_t (*)(int32_t, uint8_t*, uint8_t*, int32_t*, int32_t*);
    using Check = int32_t (*)(int32_t, int32_t);
    using Rename = int32_t (*)(int32_t, const uint8_t*);
    const std::string s = fam.sfx;
    // The names are put together at run time, so Get is used directly; the FN macro needs the name
    // written out in the source.
    auto setData = Get<SetData>(f, ("Device_Set_Macro_Data_" + s).c_str());
    auto getData = Get<GetData>(f, ("Device_Get_Macro_Data_" + s).c_str());
    auto check = Get<Check>(f, ("Device_Check_Change_Macro_Length_" + s).c_str());
    auto rename = Get<Rename>(f, ("Device_Set_Macro_Name_" + s).c_str());

    const int32_t sizes[] = {10, 40, 25};
    const std::u16string names[] = {u"One", u"Two", u"Three"};
    for (int i = 0; i < 3; ++i) {
      auto name = SwappedName(names[i], N8PX_MACRO_NAME_FIELD_SIZE);
      std::vector<uint8_t> data(fam.field, 0);
      // Each macro gets its own range of bytes: 0 to 9, 50 to 89 and 100 to 124. A mix-up of list
      // positions therefore shows in the data.
      for (int j = 0; j < sizes[i]; ++j) data[j] = static_cast<uint8_t>(i * 50 + j);
      // Index -1 appends to the list.
      ASSERT_EQ(setData(-1, name.data(), data.data(), sizes[i]), 0);
    }
    std::vector<int32_t> addresses;
    for (int i = 0; i < 3; ++i) {
      // Filled with 0xEE so that a write past the 16-byte name can be seen.
      std::vector<uint8_t> name(N8PX_MACRO_NAME_BUFFER_SIZE, 0xEE);
      std::vector<uint8_t> data(fam.field == 488 ? 488 : N8PX_MACRO_DATA_BUFFER_SIZE, 0);
      int32_t address = -1, length = -1;
      ASSERT_EQ(getData(i, name.data(), data.data(), &address, &length), 0);
      EXPECT_EQ(length, sizes[i]);
      // For the second macro this is 50 + 39 = 89, the last byte that was stored.
      EXPECT_EQ(data[sizes[i] - 1], static_cast<uint8_t>(i * 50 + sizes[i] - 1));
      EXPECT_EQ(data[sizes[i]], 0);
      EXPECT_EQ(name[16], 0xEE) << "name field is 16 bytes";
      EXPECT_EQ(std::vector<uint8_t>(name.begin(), name.begin() + 16), SwappedName(names[i], 16));
      addresses.push_back(address);
    }
    // Packed back to back in list order.
    EXPECT_LT(addresses[0], addresses[1]);
    // Each macro takes its length plus a fixed extra. The distances are then 10 + extra and 40 +
    // extra, which differ by 30 whatever the extra is.
    EXPECT_EQ(addresses[1] - addresses[0], addresses[2] - addresses[1] - 30);
    // 488 bytes are enough for the largest field of the three families.
    uint8_t name[32], data[488];
    int32_t address, length;
    EXPECT_NE(getData(3, name, data, &address, &length), 0) << "past the end of the list";

    // Asks whether the macro at a list position may grow to a length. One byte more than the field
    // is refused, and so is position 3, which does not exist in a list of three.
    EXPECT_EQ(check(1, 100), 0);
    EXPECT_NE(check(1, static_cast<int32_t>(fam.field) + 1), 0);
    EXPECT_NE(check(1, 5000), 0);
    EXPECT_NE(check(3, 10), 0);

    auto renamed = SwappedName(u"Renamed", 16);
    // Renaming goes by the macro's address and not by its list position; an address one byte off
    // is refused.
    ASSERT_EQ(rename(addresses[2], renamed.data()), 0);
    EXPECT_NE(rename(addresses[2] + 1, renamed.data()), 0);

    // Deleting the first moves the others down.
    ASSERT_EQ(setData(0, nullptr, nullptr, 0), 0);
    ASSERT_EQ(getData(0, name, data, &address, &length), 0);
    // The second macro, 40 bytes long, now starts where the deleted one did.
    EXPECT_EQ(address, addresses[0]);
    EXPECT_EQ(length, 40);
    ASSERT_EQ(getData(1, name, data, &address, &length), 0);
    // The new name has moved down together with its macro.
    EXPECT_EQ(std::vector<uint8_t>(name, name + 16), renamed);
    EXPECT_NE(getData(2, name, data, &address, &length), 0);
  }
}

// Appends macros of full size until one is refused, then checks the length rule on the full
// memory.
TEST_F(EmuDevice, N8pxMacroMemoryFillsUp) {
  const int f = VENDOR_FAMILY_N8PC;
  std::vector<uint8_t> data(224, 0x11);
  auto name = SwappedName(u"Big", 16);
  int placed = 0;
  while (FN(f, Device_Set_Macro_Data_N8PC)(-1, name.data(), data.data(), 224) == 0 && placed < 100) ++placed;
  // The loop also stops at 100, so a library that never refuses fails the next check and does not
  // loop forever.
  EXPECT_GT(placed, 1);
  EXPECT_LT(placed, 100);
  EXPECT_NE(FN(f, Device_Check_Change_Macro_Length_N8PC)(0, 224 + 64), 0);
  // Shrinking a macro from 224 to 100 bytes must be allowed even when nothing more fits.
  EXPECT_EQ(FN(f, Device_Check_Change_Macro_Length_N8PC)(0, 100), 0);
}

// Builds a T2W macro: a 1, the number of bytes after the first two, the contents and a check byte.
// A size of 150 gives 148 in byte 1, contents in bytes 2 to 148 and the check in byte 149. The
// size must be at least 2, and size - 2 must fit in one byte.
std::vector<uint8_t> T2wMacro(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size, 0);
  data[0] = 1;
  data[1] = static_cast<uint8_t>(size - 2);
  for (size_t i = 2; i + 1 < size; ++i) data[i] = static_cast<uint8_t>(seed + i);
  data[size - 1] = 0;
  unsigned sum = 0;
  // The sum takes in the length byte but neither byte 0 nor the check byte itself.
  for (size_t i = 1; i + 1 < size; ++i) sum += data[i];
  data[size - 1] = static_cast<uint8_t>((sum & 0xFF) ^ T2W_MACRO_CHECK_MASK);
  return data;
}

// Fills the memory with macros of two sizes, renames the first and then reads them all back, so
// that any overlap between neighbours shows up.
TEST_F(EmuDevice, T2wMacroBufferFollowsTheAddressLayoutUpToCapacity) {
  const int f = VENDOR_FAMILY_T2W;
  // Lay macros out as the program does until the capacity rule refuses one.
  struct Placed {
    int32_t address;
    std::vector<uint8_t> data;
    std::u16string name;
  };
  std::vector<Placed> placed;
  // A running position from which the address follows. The first macro has 150 bytes and goes to
  // 256 + 33 = 289; next becomes 438, so the second goes to 471, which is 289 + 150 + 32.
  size_t next = 256;
  for (int i = 0;; ++i) {
    auto data = T2wMacro(i % 2 ? 224 : 150, static_cast<uint8_t>(i));
    // The memory counts as used up to next - 224, which is 32 before the first macro is placed.
    if (data.size() + next - 224 > T2W_MACRO_CAPACITY) break;
    const int32_t address = static_cast<int32_t>(next + 33);
    if (i == 0) {
      EXPECT_EQ(address, T2W_MACRO_FIRST_ADDRESS);
    } else {
      EXPECT_EQ(address, placed.back().address + static_cast<int32_t>(placed.back().data.size()) + T2W_MACRO_GAP);
    }
    std::u16string name = u"Macro" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    auto field = SwappedName(name, T2W_MACRO_NAME_FIELD_SIZE);
    // The set call takes no length, so the data is handed over in a field of full size with zeros
    // after the macro.
    std::vector<uint8_t> padded(T2W_MACRO_DATA_FIELD_SIZE, 0);
    std::copy(data.begin(), data.end(), padded.begin());
    ASSERT_EQ(FN(f, Device_Set_Macro_Buffer_T2W)(address, field.data(), padded.data()), 0);
    placed.push_back({address, data, name});
    next += data.size() + 32;
  }
  // With four macros both sizes occur twice, and the renamed one has neighbours to disturb.
  ASSERT_GE(placed.size(), 4u);
  // Rewriting the first one's name must not disturb the others.
  auto renamed = SwappedName(u"First", T2W_MACRO_NAME_FIELD_SIZE);
  std::vector<uint8_t> padded(T2W_MACRO_DATA_FIELD_SIZE, 0);
  // Name and data can only be written together, so the old data is sent again with the new name.
  std::copy(placed[0].data.begin(), placed[0].data.end(), padded.begin());
  ASSERT_EQ(FN(f, Device_Set_Macro_Buffer_T2W)(placed[0].address, renamed.data(), padded.data()), 0);
  placed[0].name = u"First";
  for (const auto& p : placed) {
    std::vector<uint8_t> name(T2W_MACRO_NAME_BUFFER_SIZE, 0xEE), data(T2W_MACRO_DATA_BUFFER_SIZE, 0xEE);
    ASSERT_EQ(FN(f, Device_Get_Macro_Buffer_T2W)(p.address, name.data(), data.data()), 0);
    EXPECT_EQ(std::vector<uint8_t>(name.begin(), name.begin() + 32), SwappedName(p.name, 32));
    EXPECT_EQ(name[32], 0xEE) << "name written past 32 bytes";
    EXPECT_TRUE(std::equal(p.data.begin(), p.data.end(), data.begin()));
    EXPECT_EQ(data[T2W_MACRO_DATA_FIELD_SIZE], 0xEE) << "data written past 224 bytes";
  }
  uint8_t name[34], data[256];
  // This is where the next macro would have gone if it had fitted.
  EXPECT_NE(FN(f, Device_Get_Macro_Buffer_T2W)(static_cast<int32_t>(next + 33), name, data), 0)
      << "nothing written there";
}

TEST_F(EmuDevice, DriverMacroBufferHoldsWholeMacrosFrom288) {
  const int f = VENDOR_FAMILY_T2W_DRIVER;
  std::vector<int32_t> addresses;
  // The same capacity rule with a fixed macro size: with 2,016 bytes of data the addresses are
  // 288, 2336 and so on, 2,048 apart.
  for (size_t next = 256; T2W_DRIVER_MACRO_DATA_SIZE + next - 224 <= T2W_DRIVER_MACRO_CAPACITY;
       next += T2W_DRIVER_MACRO_DATA_SIZE + 32) {
    addresses.push_back(static_cast<int32_t>(next + 32));
  }
  EXPECT_EQ(addresses.front(), T2W_DRIVER_MACRO_FIRST_ADDRESS);
  for (size_t i = 0; i < addresses.size(); ++i) {
    std::vector<uint8_t> data(T2W_DRIVER_MACRO_DATA_SIZE, 0);
    data[0] = 1;
    data[1] = 0x07;
    data[2] = 0xD0;  // 2000 bytes follow
    // The length in bytes 1 and 2 is 0x07D0, or 2000, so the contents run from byte 3 to byte
    // 2002. The mark sits on the last of them and is lost if a macro is cut short.
    data[2002] = static_cast<uint8_t>(i + 1);
    auto name = SwappedName(u"D" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 32);
    ASSERT_EQ(FN(f, Device_Set_Macro_Buffer_T2W_Driver)(addresses[i], name.data(), data.data()), 0) << i;
  }
  // Reading starts only after the last write, so a macro that spilled over its neighbour would be
  // noticed.
  for (size_t i = 0; i < addresses.size(); ++i) {
    std::vector<uint8_t> name(34, 0), data(T2W_DRIVER_MACRO_DATA_SIZE, 0);
    ASSERT_EQ(FN(f, Device_Get_Macro_Buffer_T2W_Driver)(addresses[i], name.data(), data.data()), 0);
    EXPECT_EQ(data[2002], i + 1);
    // Names are big-endian, so the letter is in the second byte of the pair.
    EXPECT_EQ(name[1], 'D');
  }
}

// ---- Buffers ----

TEST_F(EmuDevice, GetsNeverWritePastTheSmallestCallerBuffer) {
  // A hostile macro claiming 255 bytes still yields at most 224.
  const int f = VENDOR_FAMILY_T2W;
  std::vector<uint8_t> big(T2W_MACRO_DATA_FIELD_SIZE, 0x77);
  big[1] = 0xFF;
  auto field = SwappedName(u"Long", 32);
  ASSERT_EQ(FN(f, Device_Set_Macro_Buffer_T2W)(T2W_MACRO_FIRST_ADDRESS, field.data(), big.data()), 0);
  std::vector<uint8_t> name(34, 0xEE), data(256, 0xEE);
  ASSERT_EQ(FN(f, Device_Get_Macro_Buffer_T2W)(T2W_MACRO_FIRST_ADDRESS, name.data(), data.data()), 0);
  EXPECT_EQ(data[223], 0x77);
  EXPECT_EQ(data[224], 0xEE);
  EXPECT_EQ(name[32], 0xEE);

  // The 16 spare bytes make a write past the image visible.
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE + 16, 0xEE);
  ASSERT_EQ(FN(f, Device_Get_Device_Data_T2W)(image.data(), VENDOR_IMAGE_SIZE), 0);
  EXPECT_EQ(image[VENDOR_IMAGE_SIZE], 0xEE);
  // Without the refill, byte 100 would still hold data from the get above and prove nothing about
  // the size argument.
  std::fill(image.begin(), image.end(), 0xEE);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Get_Device_Data_N8RB)(image.data(), 100), 0);
  EXPECT_EQ(image[100], 0xEE) << "size argument respected";
}

// The driver's macro fields as the program hands them over: a set reads no
// byte past the 32-byte name or the 2,016-byte data, whatever length the
// macro claims, and a get writes none past them.
TEST_F(EmuDevice, DriverMacroSetsAndGetsStayInsideTheirFields) {
  const int f = VENDOR_FAMILY_T2W_DRIVER;
  std::vector<uint8_t> data(T2W_DRIVER_MACRO_DATA_SIZE, 0x66);
  // Bytes 1 and 2 now claim 65,535 bytes, far more than the 2,016 in the buffer.
  data[1] = 0xFF;
  data[2] = 0xFF;
  const std::vector<uint8_t> field = SwappedName(u"Long", T2W_MACRO_NAME_FIELD_SIZE);
  ASSERT_EQ(FN(f, Device_Set_Macro_Buffer_T2W_Driver)(T2W_DRIVER_MACRO_FIRST_ADDRESS, field.data(), data.data()), 0);
  std::vector<uint8_t> name(T2W_MACRO_NAME_BUFFER_SIZE + 2, 0xEE), out(T2W_DRIVER_MACRO_DATA_SIZE + 16, 0xEE);
  ASSERT_EQ(FN(f, Device_Get_Macro_Buffer_T2W_Driver)(T2W_DRIVER_MACRO_FIRST_ADDRESS, name.data(), out.data()), 0);
  // The last byte of the field must come back although the claimed length is wrong, and the byte
  // after it must stay untouched.
  EXPECT_EQ(out[T2W_DRIVER_MACRO_DATA_SIZE - 1], 0x66);
  EXPECT_EQ(out[T2W_DRIVER_MACRO_DATA_SIZE], 0xEE);
  EXPECT_EQ(std::vector<uint8_t>(name.begin(), name.begin() + T2W_MACRO_NAME_FIELD_SIZE), field);
  EXPECT_EQ(name[T2W_MACRO_NAME_FIELD_SIZE], 0xEE);
}

// ---- Controls ----

TEST_F(EmuDevice, InjectedFailuresLatencyAndCallLog) {
  const int f = VENDOR_FAMILY_T2W;
  int32_t v;
  // The named call returns this code until it is set back to 0.
  ASSERT_EQ(FN(f, emu_fail_call)("Device_Get_Key_Mode_T2W", 7), 0);
  EXPECT_EQ(FN(f, Device_Get_Key_Mode_T2W)(&v), 7);
  EXPECT_EQ(FN(f, Device_Get_CPI_Step_T2W)(&v), 0) << "only the named call fails";
  ASSERT_EQ(FN(f, emu_fail_call)("Device_Get_Key_Mode_T2W", 0), 0);
  EXPECT_EQ(FN(f, Device_Get_Key_Mode_T2W)(&v), 0);

  ASSERT_EQ(FN(f, emu_set_latency_ms)(3), 0);
  const auto start = std::chrono::steady_clock::now();
  FN(f, Device_Get_Key_Mode_T2W)(&v);
  // Only a lower limit can be checked, since a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
  FN(f, emu_set_latency_ms)(0);

  char log[4096];
  const int32_t length = FN(f, emu_call_log)(log, sizeof log);
  ASSERT_GT(length, 0);
  const std::string text(log);
  // The log names each call with its result, and a forced result is marked as injected.
  EXPECT_NE(text.find("Device_Get_Key_Mode_T2W 7 injected"), std::string::npos) << text;
  EXPECT_NE(text.find("Device_Get_CPI_Step_T2W 0"), std::string::npos);
  char tiny[4];
  // The return value is the full length even when the buffer is too small. What fits is still
  // terminated, so four bytes hold three characters.
  EXPECT_EQ(FN(f, emu_call_log)(tiny, sizeof tiny), length);
  EXPECT_EQ(std::strlen(tiny), 3u);
}

TEST_F(EmuDevice, StateIsPersistedAtomicallyAndDumpLoadRoundTrips) {
  const int f = VENDOR_FAMILY_N8RB;
  // The setter alone must bring the state file about; there is no separate save call.
  ASSERT_EQ(FN(f, Device_Set_Increased_Random_Time)(4242), 0);
  const std::string dir = TempHomeEnvironment::StateDir();
  ASSERT_TRUE(std::filesystem::exists(dir + "/N8RB.state"));
  // A file with another extension would be a temporary one left over from saving.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().extension(), ".state") << entry.path();
  }
  const std::string dump = dir + "/../dump.bin";
  ASSERT_EQ(FN(f, emu_dump_state)(dump.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(dump), size_t{VENDOR_IMAGE_SIZE});
  std::ifstream state(dir + "/N8RB.state", std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  std::vector<uint8_t> stateBytes((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
  std::ifstream dumped(dump, std::ios::binary);
  std::vector<uint8_t> dumpBytes((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
  // The state file is the dumped image with 8 bytes in front of it.
  ASSERT_EQ(stateBytes.size(), dumpBytes.size() + 8);
  EXPECT_TRUE(std::equal(dumpBytes.begin(), dumpBytes.end(), stateBytes.begin() + 8));

  // Another value is stored first, so that 4242 can only come from the load.
  ASSERT_EQ(FN(f, Device_Set_Increased_Random_Time)(1), 0);
  ASSERT_EQ(FN(f, emu_load_state)(dump.c_str()), 0);
  int32_t value = 0;
  ASSERT_EQ(FN(f, Device_Get_Increased_Random_Time)(&value), 0);
  EXPECT_EQ(value, 4242);
  std::filesystem::remove(dump);
}

// An empty file is no image: loading it is refused and the device keeps
// what it holds.
TEST_F(EmuDevice, AnEmptyImageIsRefusedAndTheDeviceKeepsItsImage) {
  const int f = VENDOR_FAMILY_N8RB;
  ASSERT_EQ(FN(f, Device_Set_Increased_Random_Time)(4242), 0);
  const std::string empty = TempHomeEnvironment::StateDir() + "/../empty.bin";
  std::ofstream(empty, std::ios::binary).close();
  // Makes sure that the refusal below is about an empty file and not a missing one.
  ASSERT_TRUE(std::filesystem::exists(empty));
  EXPECT_EQ(FN(f, emu_load_state)(empty.c_str()), -1);
  char reply[512];
  // The text command must refuse the file as well; the value read afterwards covers both attempts.
  EXPECT_NE(FN(f, emu_command)(("load " + empty).c_str(), reply, sizeof reply), 0);
  int32_t value = 0;
  ASSERT_EQ(FN(f, Device_Get_Increased_Random_Time)(&value), 0);
  EXPECT_EQ(value, 4242);
  std::filesystem::remove(empty);
}

TEST_F(EmuDevice, ToolCommandsReachTheLibrary) {
  const int f = VENDOR_FAMILY_N8PC;
  char reply[512];
  EXPECT_EQ(FN(f, emu_command)("unplug", reply, sizeof reply), 0);
  EXPECT_EQ(FN(f, emu_is_plugged)(), 0);
  EXPECT_NE(std::string(reply).find("unplugged"), std::string::npos) << reply;
  EXPECT_EQ(FN(f, emu_command)("plug", reply, sizeof reply), 0);
  // Does the same as emu_fail_call, as the next get shows.
  EXPECT_EQ(FN(f, emu_command)("fail Device_Get_Number_CPI_N8PC 5", reply, sizeof reply), 0);
  int32_t v;
  EXPECT_EQ(FN(f, Device_Get_Number_CPI_N8PC)(&v), 5);
  EXPECT_NE(FN(f, emu_command)("frobnicate", reply, sizeof reply), 0);
  EXPECT_NE(FN(f, emu_command)("variant 1", reply, sizeof reply), 0) << "N8PA only";

  // The file exchange a running program watches.
  const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/Kelvorin-emulated-devices";
  std::filesystem::create_directories(folder);
  {
    // The command is written under a temporary name and then renamed, so the watcher never sees
    // half a file. The block closes the stream before the rename; otherwise the text might still
    // be in its buffer.
    std::ofstream cmd(folder + "/N8PC.test.cmd.tmp");
    cmd << "profile 2\n";
  }
  std::filesystem::rename(folder + "/N8PC.test.cmd.tmp", folder + "/N8PC.test.cmd");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder + "/N8PC.test.reply"); }));
  std::ifstream in(folder + "/N8PC.test.reply");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "ok");
  // The forced failure from before is still in place after the profile change, and has to be
  // lifted separately.
  EXPECT_EQ(FN(f, Device_Get_Number_CPI_N8PC)(&v), 5);
  FN(f, emu_fail_call)("Device_Get_Number_CPI_N8PC", 0);
  ASSERT_EQ(FN(f, Devcie_Get_Key_Mode_N8PC)(&v), 0);
  // The key mode reports the profile that the command file asked for.
  EXPECT_EQ(v, 2);
  // The runtime folder is shared by the whole run, so later tests must not find these files.
  std::filesystem::remove_all(folder);
}

// The emulator thread never reads the environment, which a test may change
// under it: the folders are taken at load and again at each factory reset,
// on the caller's thread.
struct NewFolderCase : testsupport::NamedCase {
  bool commandFolderBeforeReset;  // else the tool makes it afterwards
};

// A separate fixture, because tests with parameters need WithParamInterface; the resets still come
// from EmuTest.
class EmuNewFolders : public EmuTest, public ::testing::WithParamInterface<NewFolderCase> {};

// Resets the device while the variables point to a new tree, then shows that the state is saved
// there and that commands are picked up there, even after the variables have changed back.
TEST_P(EmuNewFolders, AFactoryResetMovesTheDeviceToTheNewFolders) {
  const int f = VENDOR_FAMILY_N8PC;
  testsupport::ScopedTempFolder tree("emu-new-folders");
  ASSERT_FALSE(tree.Path().empty());
  const std::filesystem::path run = tree.Path() / "run";
  const std::filesystem::path commands = run / "Kelvorin-emulated-devices";
  const std::filesystem::path state = tree.Path() / "state" / "Kelvorin" / "emulated-devices" / "N8PC.state";
  std::filesystem::create_directories(run);
  {
    testsupport::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", run.string());
    env.Set("XDG_STATE_HOME", (tree.Path() / "state").string());
    if (GetParam().commandFolderBeforeReset) std::filesystem::create_directories(commands);
    ASSERT_EQ(FN(f, emu_factory_reset)(), 0);
  }  // the variables are back as they were; the device keeps the new folders
  EXPECT_TRUE(std::filesystem::exists(state)) << "the reset saves the factory image in the new folder";

  // Does nothing if the folder was made before the reset. In the other case the device has to
  // notice a folder that appears later.
  std::filesystem::create_directories(commands);
  {
    std::ofstream cmd(commands / "N8PC.moved.cmd.tmp");
    cmd << "profile 2\n";
  }
  std::filesystem::rename(commands / "N8PC.moved.cmd.tmp", commands / "N8PC.moved.cmd");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(commands / "N8PC.moved.reply"); }));
  std::ifstream in(commands / "N8PC.moved.reply");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "ok");
  int32_t mode = 0;
  ASSERT_EQ(FN(f, Devcie_Get_Key_Mode_N8PC)(&mode), 0);
  EXPECT_EQ(mode, 2);
  // Back to the run's folders before this tree goes.
  ASSERT_EQ(FN(f, emu_factory_reset)(), 0);
}

INSTANTIATE_TEST_SUITE_P(CommandFolder, EmuNewFolders,
                         ::testing::Values(NewFolderCase{{"FolderAlreadyThere"}, true},
                                           NewFolderCase{{"FolderMadeLater"}, false}),
                         testsupport::CaseName());

// Two threads set and get while device-side changes fire a callback that calls the library again.
// A deadlock would show as a join that never returns.
TEST_F(EmuDevice, ConcurrentCallersAndCallbacksDoNotDeadlock) {
  const int f = VENDOR_FAMILY_T2W;
  ChangeProbe probe;
  probe.family = f;
  ASSERT_EQ(FN(f, Device_SetCallBack_T2W)(&ChangeProbe::Callback, &probe), 0);
  // Counted atomically because both workers add to it; it is compared once they have been joined.
  std::atomic<int> failures{0};
  auto worker = [&](int seed) {
    for (int i = 0; i < 200; ++i) {
      int32_t v;
      if (FN(f, Device_Set_Pro_File_Data_T2W)(seed, i % 16, 1, i % 256, seed) != 0) ++failures;
      if (FN(f, Device_Get_Key_Mode_T2W)(&v) != 0) ++failures;
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  // Runs on the test's own thread while the workers are busy, cycling through levels 0 to 6.
  for (int i = 0; i < 20; ++i) FN(f, emu_device_change_dpi)(i % 7);
  a.join();
  b.join();
  // Each of the 20 changes must have reached the callback, none being dropped under load.
  EXPECT_TRUE(probe.WaitCount(20));
  EXPECT_EQ(failures.load(), 0);
  // The probe is about to go out of scope, so the library must forget its address.
  FN(f, Device_SetCallBack_T2W)(nullptr, nullptr);
}

}  // namespace
