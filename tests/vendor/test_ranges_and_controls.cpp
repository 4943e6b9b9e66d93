// Values the program really sends at the edges of their ranges, macro
// addresses, and the harness controls beyond plug and unplug.
#include <set>

#include "tests/vendor/EmuTestSupport.h"

namespace {

using namespace emutest;

class EmuRanges : public EmuTest {};

using GetInt = int32_t (*)(int32_t*);
using SetInt = int32_t (*)(int32_t);

// Each value is validated against its own range only and reads back as sent.
TEST_F(EmuRanges, EdgeValuesTheProgramSendsAreKept) {
  // Entry points are looked up by name, so one loop can serve different families as long as the
  // getter and setter have the GetInt and SetInt shapes.
  const struct {
    int family;
    const char* get;
    const char* set;
    int32_t value;
  } kCases[] = {
      // An empty or zero count typed by the user arrives as -1.
      {VENDOR_FAMILY_T2W, "Device_Get_Fire_Count_T2W", "Device_Set_Fire_Count_T2W", -1},
      {VENDOR_FAMILY_T2W, "Device_Get_Fire_Count_T2W", "Device_Set_Fire_Count_T2W", 255},
      {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Fire_Count_T2W_Driver", "Device_Set_Fire_Count_T2W_Driver", -1},
      {VENDOR_FAMILY_T2W, "Device_Get_CPI_Step_T2W", "Device_Set_CPI_Step_T2W", 2},
      // The driver's active level travels as the whole state byte.
      {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Current_CPI_T2W_Driver", "Device_Set_Current_CPI_T2W_Driver", 0xF3},
      // The gear is set before the count, so it may exceed the stored count.
      {VENDOR_FAMILY_N8PA, "Device_Get_Current_CPI_Gear_N8PA", "Device_Set_Current_CPI_Gear_N8PA", 7},
  };
  // Stores a count of 2 before the loop, so the gear of 7 in the last case really does exceed it.
  ASSERT_EQ(FN(VENDOR_FAMILY_N8PA, Device_Set_Number_CPI_N8PA)(2), 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.set) + " " + std::to_string(c.value));
    ASSERT_EQ(Get<SetInt>(c.family, c.set)(c.value), 0);
    // No case sends 0, so a getter that returns success without writing its output is caught.
    int32_t got = 0;
    ASSERT_EQ(Get<GetInt>(c.family, c.get)(&got), 0);
    EXPECT_EQ(got, c.value);
  }
}

TEST_F(EmuRanges, N8pxFireKeyCountMinusOneMeansOneShot) {
  using SetFireKey = int32_t (*)(int32_t, int32_t, int32_t);
  using GetFireKey = int32_t (*)(int32_t, int32_t*, int32_t*);
  for (const char* sfx : {"N8PA", "N8PC", "N8RB"}) {
    SCOPED_TRACE(sfx);
    const int f = std::string(sfx) == "N8PA" ? VENDOR_FAMILY_N8PA
                  : std::string(sfx) == "N8PC" ? VENDOR_FAMILY_N8PC : VENDOR_FAMILY_N8RB;
    auto set = Get<SetFireKey>(f, (std::string("Device_Set_Fire_Key_Data_") + sfx).c_str());
    auto get = Get<GetFireKey>(f, (std::string("Device_Get_Fire_Key_Data_") + sfx).c_str());
    // The count and the time use different values, so a swap of the two would show up in the reads
    // below.
    ASSERT_EQ(set(1, -1, 4096), 0);
    int32_t count = 0, time = 0;
    ASSERT_EQ(get(1, &count, &time), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(time, 4096);
    // -1 is the one negative count tried that must pass; -2 must already be refused.
    EXPECT_NE(set(1, -2, 0), 0);
  }
}

// Addresses fit two bytes, are unique and never one of the values a type-16
// binding reads as "no macro".
TEST_F(EmuRanges, N8pxMacroAddressesAvoidTheNoMacroValues) {
  using SetData = int32_t (*)(int32_t, const uint8_t*, const uint8_t*, int32_t);
  using GetData = int32_t (*)(int32_t, uint8_t*, uint8_t*, int32_t*, int32_t*);
  for (const char* sfx : {"N8PA", "N8PC", "N8RB"}) {
    SCOPED_TRACE(sfx);
    const int f = std::string(sfx) == "N8PA" ? VENDOR_FAMILY_N8PA
                  : std::string(sfx) == "N8PC" ? VENDOR_FAMILY_N8PC : VENDOR_FAMILY_N8RB;
    auto setData = Get<SetData>(f, (std::string("Device_Set_Macro_Data_") + sfx).c_str());
    auto getData = Get<GetData>(f, (std::string("Device_Get_Macro_Data_") + sfx).c_str());
    auto name = SwappedName(u"M", N8PX_MACRO_NAME_FIELD_SIZE);
    // One buffer serves each write below, and only the length changes: 1 + i % 7 gives 1 at i = 0,
    // 7 at i = 6 and 1 again at i = 7. The loop has an empty body because its condition does the
    // storing, and it ends at the first refusal or at the limit on i.
    std::vector<uint8_t> data(N8RB_MACRO_DATA_FIELD_SIZE, 0x42);
    // Small macros of varying size walk every part of the macro memory.
    for (int i = 0; setData(-1, name.data(), data.data(), 1 + i % 7) == 0 && i < 500; ++i) {
    }
    std::set<int32_t> seen;
    // Has no end condition of its own: positions are read from 0 upward until the getter refuses
    // one, which marks the end of the stored macros.
    for (int32_t pos = 0;; ++pos) {
      uint8_t nameOut[32], dataOut[N8RB_MACRO_DATA_FIELD_SIZE];
      int32_t address = -1, length = 0;
      if (getData(pos, nameOut, dataOut, &address, &length) != 0) break;
      EXPECT_TRUE(address >= 0 && address <= 0xFFFF) << address;
      // insert reports false in second when the address was already in the set, that is, when two
      // macros share it.
      EXPECT_TRUE(seen.insert(address).second) << "duplicate " << address;
      EXPECT_NE(address, 0x0710);
      EXPECT_NE(address, 0x0122);
      EXPECT_NE(address, 0x06A0);
      // Compares the high byte, so this rules out the whole block 0x0100 to 0x01FF, and the next
      // line does the same for 0x3000 to 0x30FF.
      EXPECT_NE(address >> 8, 0x01) << address;
      EXPECT_NE(address >> 8, 0x30) << address;
    }
    // Guards against an empty pass: if storing or reading stopped early, the checks in the loop
    // would have run on few addresses or none.
    EXPECT_GT(seen.size(), 20u);
  }
}

TEST_F(EmuRanges, N8pxMacroReplaceInPlaceIsRefused) {
  const int f = VENDOR_FAMILY_N8PA;
  auto name = SwappedName(u"A", 16);
  std::vector<uint8_t> data(224, 1);
  // Position -1 adds a new macro. It must succeed first, so that position 0 is occupied when the
  // next line tries to overwrite it.
  ASSERT_EQ(FN(f, Device_Set_Macro_Data_N8PA)(-1, name.data(), data.data(), 10), 0);
  EXPECT_NE(FN(f, Device_Set_Macro_Data_N8PA)(0, name.data(), data.data(), 10), 0);
  EXPECT_NE(FN(f, Device_Set_Macro_Data_N8PA)(-2, name.data(), data.data(), 10), 0);
  // The length is one more than the 224 bytes in the buffer, so the call has to refuse it by the
  // length alone.
  EXPECT_NE(FN(f, Device_Set_Macro_Data_N8PA)(-1, name.data(), data.data(), 225), 0);
  // The same position that refused new data accepts null pointers with length 0.
  EXPECT_EQ(FN(f, Device_Set_Macro_Data_N8PA)(0, nullptr, nullptr, 0), 0);
}

// The macro areas start at 257 (T2W) and 256 (driver), below the program's
// own first addresses.
TEST_F(EmuRanges, T2wMacroAreasStartBelowTheFirstAddress) {
  const struct {
    int family;
    int32_t lowest;
  } kCases[] = {{VENDOR_FAMILY_T2W, 257}, {VENDOR_FAMILY_T2W_DRIVER, 256}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lowest);
    const bool driver = c.family == VENDOR_FAMILY_T2W_DRIVER;
    // Both branches of the conditional must yield the same function pointer type, which lets the
    // rest of the loop treat the two families alike.
    auto set = driver ? FN(c.family, Device_Set_Macro_Buffer_T2W_Driver) : FN(c.family, Device_Set_Macro_Buffer_T2W);
    auto get = driver ? FN(c.family, Device_Get_Macro_Buffer_T2W_Driver) : FN(c.family, Device_Get_Macro_Buffer_T2W);
    auto name = SwappedName(u"Low", T2W_MACRO_NAME_FIELD_SIZE);
    std::vector<uint8_t> data(T2W_DRIVER_MACRO_DATA_SIZE, 0);
    data[0] = 1;
    // The families get different bytes here: T2W receives 1, 3, 0x11 and the driver 1, 0, 3.
    data[1] = driver ? 0 : 3;
    data[2] = driver ? 3 : 0x11;
    // One below the lowest address must fail. For T2W that is 256, the very address the driver
    // accepts as its first.
    EXPECT_NE(set(c.lowest - 1, name.data(), data.data()), 0);
    ASSERT_EQ(set(c.lowest, name.data(), data.data()), 0);
    std::vector<uint8_t> nameOut(T2W_MACRO_NAME_BUFFER_SIZE), dataOut(T2W_DRIVER_MACRO_DATA_SIZE);
    ASSERT_EQ(get(c.lowest, nameOut.data(), dataOut.data()), 0);
    // Vector equality compares lengths too, so the name must be exactly 32 bytes long as well as
    // match.
    EXPECT_EQ(std::vector<uint8_t>(nameOut.begin(), nameOut.begin() + 32), name);
    // The byte sent is nonzero in both cases, while dataOut starts as zeros, so an untouched
    // buffer fails.
    EXPECT_EQ(dataOut[2], data[2]);
  }
}

// ---- Harness controls ----

class EmuControls : public EmuTest {};

TEST_F(EmuControls, DeviceIdsDecideWhetherTheOpenCallAnswers) {
  const int f = VENDOR_FAMILY_N8RB;
  EXPECT_EQ(FN(f, InitMCUDevice_N8RB)(1, 2, 0), 0) << "any ids by default";
  ASSERT_EQ(FN(f, emu_set_device_ids)(0x3A5C, 0x8B01), 0);
  EXPECT_EQ(FN(f, InitMCUDevice_N8RB)(0x3A5C, 0x8B01, 1), 0);
  // Only the second id differs from the accepted pair, which shows that it is compared too and not
  // just the first.
  EXPECT_NE(FN(f, InitMCUDevice_N8RB)(0x3A5C, 0x8A01, 1), 0);
  ASSERT_EQ(FN(VENDOR_FAMILY_T2W_DRIVER, emu_set_device_ids)(5, 6), 0);
  EXPECT_NE(FN(VENDOR_FAMILY_T2W_DRIVER, InitMCUDevice_T2W_Driver)(5, 7, 0, 0, 0, 0), 0);
  EXPECT_EQ(FN(VENDOR_FAMILY_T2W_DRIVER, InitMCUDevice_T2W_Driver)(5, 6, 0, 0, 0, 0), 0);
  // A second id of -1 matches any value, so 1234 opens below, but the first id is still compared
  // and 4 is refused.
  ASSERT_EQ(FN(VENDOR_FAMILY_R4K, emu_set_device_ids)(5, -1), 0);
  EXPECT_EQ(FN(VENDOR_FAMILY_R4K, InitMCUDevice)(5, 1234), 0);
  EXPECT_NE(FN(VENDOR_FAMILY_R4K, InitMCUDevice)(4, 1234), 0);
}

TEST_F(EmuControls, StickyInvalidSurvivesImageWrites) {
  const int f = VENDOR_FAMILY_T2W;
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  // This control returns the number of bytes it wrote, not 0, on success.
  ASSERT_EQ(FN(f, emu_preset_image)(0, image.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, emu_set_invalid)(EMU_INVALID_STICKY), 0);
  ASSERT_EQ(FN(f, Device_Set_Device_Data_T2W)(image.data(), VENDOR_IMAGE_SIZE, 1), 0);
  // The image write above succeeded, yet the read still fails, because the sticky flag lasts until
  // the control is called with 0.
  EXPECT_EQ(FN(f, ReadMCUDevice_T2W)(), E_UNEXPECTED);
  ASSERT_EQ(FN(f, emu_set_invalid)(0), 0);
  EXPECT_EQ(FN(f, ReadMCUDevice_T2W)(), 0);
}

TEST_F(EmuControls, FailuresForSomeCallsOrOneArgument) {
  const int f = VENDOR_FAMILY_N8PA;
  auto name = SwappedName(u"A", 16);
  std::vector<uint8_t> data(224, 1);
  // Three macros fill positions 0, 1 and 2, which leaves a working neighbour on each side of the
  // failing one.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(FN(f, Device_Set_Macro_Data_N8PA)(-1, name.data(), data.data(), 5), 0);
  uint8_t n[32], d[256];
  int32_t address, length;
  const int32_t position = 1;
  // The arguments are the entry point, the result to return, how many calls to fail and an
  // optional first argument to match. A count of -1 does not run out, so position 1 fails twice
  // below while 0 and 2 still answer.
  ASSERT_EQ(FN(f, emu_fail_call_ex)("Device_Get_Macro_Data_N8PA", 9, -1, &position), 0);
  EXPECT_EQ(FN(f, Device_Get_Macro_Data_N8PA)(0, n, d, &address, &length), 0);
  EXPECT_EQ(FN(f, Device_Get_Macro_Data_N8PA)(1, n, d, &address, &length), 9);
  EXPECT_EQ(FN(f, Device_Get_Macro_Data_N8PA)(1, n, d, &address, &length), 9);
  EXPECT_EQ(FN(f, Device_Get_Macro_Data_N8PA)(2, n, d, &address, &length), 0);
  // A result of 0 takes the failure off again.
  ASSERT_EQ(FN(f, emu_fail_call)("Device_Get_Macro_Data_N8PA", 0), 0);

  // With a null pointer the failure applies whatever the argument, and the count of 2 is used up
  // by the next two calls.
  ASSERT_EQ(FN(f, emu_fail_call_ex)("Device_Check_Change_Macro_Length_N8PA", 3, 2, nullptr), 0);
  EXPECT_EQ(FN(f, Device_Check_Change_Macro_Length_N8PA)(0, 5), 3);
  EXPECT_EQ(FN(f, Device_Check_Change_Macro_Length_N8PA)(0, 5), 3);
  EXPECT_EQ(FN(f, Device_Check_Change_Macro_Length_N8PA)(0, 5), 0) << "only the next two";

  char reply[512];
  // The text form carries the same parts in the same order: result -1, one call, first argument 2.
  ASSERT_EQ(FN(f, emu_command)("fail Device_Get_Fire_Key_Data_N8PA -1 1 2", reply, sizeof reply), 0);
  int32_t count, time;
  // A call with another argument passes and does not use up the single failure, which is still
  // waiting for argument 2.
  EXPECT_EQ(FN(f, Device_Get_Fire_Key_Data_N8PA)(1, &count, &time), 0);
  EXPECT_EQ(FN(f, Device_Get_Fire_Key_Data_N8PA)(2, &count, &time), -1);
  EXPECT_EQ(FN(f, Device_Get_Fire_Key_Data_N8PA)(2, &count, &time), 0);
}

TEST_F(EmuControls, UnreadableWindowAfterAT2wImageWrite) {
  const int f = VENDOR_FAMILY_T2W;
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, emu_preset_image)(1, image.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, Device_Set_Device_Data_T2W)(image.data(), VENDOR_IMAGE_SIZE, 0), 0);
  EXPECT_EQ(FN(f, InitMCUDevice_T2W)(0, 0), 0) << "no window by default";
  // Long enough that a loaded machine still finds the window open below.
  ASSERT_EQ(FN(f, emu_set_unreadable_ms)(1000), 0);
  // The image is written again after the setting, since it is the write that opens the window; the
  // earlier one ran with no window set.
  ASSERT_EQ(FN(f, Device_Set_Device_Data_T2W)(image.data(), VENDOR_IMAGE_SIZE, 0), 0);
  EXPECT_NE(FN(f, InitMCUDevice_T2W)(0, 0), 0);
  EXPECT_NE(FN(f, ReadMCUDevice_T2W)(), 0);
  int32_t mode;
  EXPECT_EQ(FN(f, Device_Get_Key_Mode_T2W)(&mode), 0) << "only the open and read-all fail";
  // Polls until the open call answers again, so the test does not depend on the exact moment the
  // window closes.
  EXPECT_TRUE(WaitUntil([f] { return FN(f, InitMCUDevice_T2W)(0, 0) == 0; }));
  EXPECT_EQ(FN(f, ReadMCUDevice_T2W)(), 0);
}

TEST_F(EmuControls, LimitsShrinkMacroMemoryCountAndButtons) {
  const int f = VENDOR_FAMILY_N8PC;
  // The limits are macro memory, macro count and buttons, in that order, and 0 means no special
  // limit for that one.
  ASSERT_EQ(FN(f, emu_set_limits)(0, 2, 12), 0);
  auto name = SwappedName(u"A", 16);
  std::vector<uint8_t> data(224, 1);
  EXPECT_EQ(FN(f, Device_Set_Macro_Data_N8PC)(-1, name.data(), data.data(), 5), 0);
  EXPECT_EQ(FN(f, Device_Set_Macro_Data_N8PC)(-1, name.data(), data.data(), 5), 0);
  EXPECT_NE(FN(f, Device_Set_Macro_Data_N8PC)(-1, name.data(), data.data(), 5), 0) << "two at most";
  uint8_t t, b1, b2, b3;
  // Buttons count from 1 here, so a limit of 12 accepts 12 and refuses 13. The T2W call at the end
  // counts from 0: a limit of 16 accepts 15 and refuses 16.
  EXPECT_EQ(FN(f, Devcie_Get_Macro_Key_N8PC)(1, 12, &t, &b1, &b2, &b3), 0);
  EXPECT_NE(FN(f, Devcie_Get_Macro_Key_N8PC)(1, 13, &t, &b1, &b2, &b3), 0);

  // Each call replaces the three limits together, so the zeros here also lift the button limit,
  // and button 13 becomes readable again below.
  ASSERT_EQ(FN(f, emu_set_limits)(60, 0, 0), 0);
  EXPECT_NE(FN(f, Device_Check_Change_Macro_Length_N8PC)(0, 30), 0) << "19 + 30 + 19 + 5 > 60";
  // Two macros of length 5 are stored. Changing the first to 10 needs 19 + 10 + 19 + 5 = 53, which
  // fits in 60, whereas 30 would need 73.
  EXPECT_EQ(FN(f, Device_Check_Change_Macro_Length_N8PC)(0, 10), 0);
  EXPECT_EQ(FN(f, Devcie_Get_Macro_Key_N8PC)(1, 13, &t, &b1, &b2, &b3), 0);

  ASSERT_EQ(FN(VENDOR_FAMILY_T2W, emu_set_limits)(0, 0, 16), 0);
  EXPECT_EQ(FN(VENDOR_FAMILY_T2W, Device_Get_Pro_File_Data_T2W)(0, 15, &t, &b1, &b2), 0);
  EXPECT_NE(FN(VENDOR_FAMILY_T2W, Device_Get_Pro_File_Data_T2W)(0, 16, &t, &b1, &b2), 0);
}

// Records when the change callback ran. A default time point means it has not run yet, and the
// mutex guards that field between the notifying thread and the waiting test.
struct DelayProbe {
  std::mutex mutex;
  std::condition_variable cv;
  std::chrono::steady_clock::time_point at{};
  // Static, so that it can be passed as a plain function pointer; the probe itself comes back
  // through ctx.
  static void Callback(const int32_t*, const int32_t*, void* ctx) {
    auto* self = static_cast<DelayProbe*>(ctx);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->at = std::chrono::steady_clock::now();
    self->cv.notify_all();
  }
};

TEST_F(EmuControls, ChangeCallbackCanBeDelayedAndTheLogNamesThreads) {
  const int f = VENDOR_FAMILY_N8RB;
  DelayProbe probe;
  ASSERT_EQ(FN(f, Device_SetCallBack_N8RB)(&DelayProbe::Callback, &probe), 0);
  ASSERT_EQ(FN(f, emu_set_change_delay_ms)(20), 0);
  // Taken before the change is triggered, so the measured time includes the whole delay.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(FN(f, emu_device_change_dpi)(3), 0);
  {
    std::unique_lock<std::mutex> lock(probe.mutex);
    // The predicate covers a callback that ran before the wait began, and also wakeups without a
    // notification.
    ASSERT_TRUE(probe.cv.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return probe.at != std::chrono::steady_clock::time_point{}; }));
    EXPECT_GE(probe.at - start, std::chrono::milliseconds(20));
  }
  // The library holds a pointer to a local probe, so the callback is removed before the test goes
  // on.
  FN(f, Device_SetCallBack_N8RB)(nullptr, nullptr);

  int32_t v;
  uint8_t r, g, b;
  // Empties the log so that the searches below can only find the two calls made next.
  FN(f, emu_clear_call_log)();
  ASSERT_EQ(FN(f, Device_Get_CPI_Color_N8RB)(4, &r, &g, &b), 0);
  // Runs on a thread of its own and is joined at once, so its entry is complete before the log is
  // read.
  std::thread([&] { FN(f, Device_Get_Number_CPI_N8RB)(&v); }).join();
  char log[1024];
  FN(f, emu_call_log)(log, sizeof log);
  const std::string text(log);
  const auto first = text.find("Device_Get_CPI_Color_N8RB 0 arg=4 thread=");
  const auto second = text.find("Device_Get_Number_CPI_N8RB 0 thread=");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  auto threadOf = [&](size_t at) {
    // 7 is the length of "thread=", so the substring starts at the identifier itself and runs to
    // the end of that log line.
    const size_t begin = text.find("thread=", at) + 7;
    return text.substr(begin, text.find('\n', begin) - begin);
  };
  EXPECT_NE(threadOf(first), threadOf(second));
}

// The overlap record: a thread held inside one entry point by its delay,
// a second thread entering meanwhile, and calls one after the other.
TEST_F(EmuControls, ASecondThreadEnteringWhileOneIsInsideIsAnOverlapNamingBoth) {
  const int f = VENDOR_FAMILY_N8PA;
  int32_t v = 0;
  // Long enough to be a hold: the clear below ends it.
  ASSERT_EQ(FN(f, emu_set_call_delay_ms)("Device_Get_Number_CPI_N8PA", 60000), 0);
  const auto start = std::chrono::steady_clock::now();
  std::thread held([&] {
    int32_t count = 0;
    FN(f, Device_Get_Number_CPI_N8PA)(&count);
  });
  // Waits until the other thread is counted as inside. Without this the call below could come
  // first, and no overlap would be recorded.
  ASSERT_TRUE(WaitUntil([&] { return FN(f, emu_entry_count)() == 1; }));
  EXPECT_EQ(FN(f, emu_overlap_count)(), 0) << "one thread alone";

  ASSERT_EQ(FN(f, Devcie_Get_Key_Mode_N8PA)(&v), 0);
  EXPECT_EQ(FN(f, emu_overlap_count)(), 1);
  char log[1024];
  ASSERT_GT(FN(f, emu_overlap_log)(log, sizeof log), 0);
  const std::string text(log);
  // Position 0 means the record opens with the thread that came in second; the one already inside
  // is named after it.
  EXPECT_EQ(text.find("Devcie_Get_Key_Mode_N8PA thread="), 0u) << text;
  EXPECT_NE(text.find(" entered while inside: Device_Get_Number_CPI_N8PA thread="), std::string::npos) << text;

  // Setting the delay to 0 releases the held thread. Otherwise the join would wait out the 60
  // seconds.
  ASSERT_EQ(FN(f, emu_set_call_delay_ms)("Device_Get_Number_CPI_N8PA", 0), 0);
  held.join();
  // 30 seconds is half the delay that was set, so staying below it proves that the call was cut
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the clear ended the delay";

  // One after the other, from two threads: no overlap.
  ASSERT_EQ(FN(f, Devcie_Get_Key_Mode_N8PA)(&v), 0);
  std::thread([&] { FN(f, Devcie_Get_Key_Mode_N8PA)(&v); }).join();
  EXPECT_EQ(FN(f, emu_overlap_count)(), 1);
  // Four entries: the held call, the one made during it and the two made in turn. The emu_
  // controls called in between are not counted.
  EXPECT_EQ(FN(f, emu_entry_count)(), 4);

  // Clears the overlap count, the entry count and the log together, as the next three checks show.
  ASSERT_EQ(FN(f, emu_clear_overlaps)(), 0);
  EXPECT_EQ(FN(f, emu_overlap_count)(), 0);
  EXPECT_EQ(FN(f, emu_entry_count)(), 0);
  EXPECT_EQ(FN(f, emu_overlap_log)(log, sizeof log), 0);
}

TEST_F(EmuControls, ACallDelayLengthensOnlyItsEntryPoint) {
  const int f = VENDOR_FAMILY_T2W;
  int32_t v = 0;
  // A null name and a negative delay are both refused with -1.
  EXPECT_EQ(FN(f, emu_set_call_delay_ms)(nullptr, 5), -1);
  EXPECT_EQ(FN(f, emu_set_call_delay_ms)("Device_Get_Key_Mode_T2W", -1), -1);
  ASSERT_EQ(FN(f, emu_set_call_delay_ms)("Device_Get_Key_Mode_T2W", 200), 0);
  auto timed = [](const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_GE(timed([&] { FN(f, Device_Get_Key_Mode_T2W)(&v); }), std::chrono::milliseconds(200));
  // Another entry point must stay under the 200 ms, which shows that the delay belongs to the
  // named call and not to the library as a whole.
  EXPECT_LT(timed([&] { FN(f, Device_Get_CPI_Step_T2W)(&v); }), std::chrono::milliseconds(200));
  FN(f, emu_factory_reset)();
  EXPECT_LT(timed([&] { FN(f, Device_Get_Key_Mode_T2W)(&v); }), std::chrono::milliseconds(200))
      << "a factory reset clears the delays";
}

}  // namespace
