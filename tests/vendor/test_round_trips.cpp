// Every get returns what the last set stored, per family.
#include "tests/vendor/EmuTestSupport.h"

namespace {

using namespace emutest;

using GetInt = int32_t (*)(int32_t*);
using SetInt = int32_t (*)(int32_t);

// One setting of one library family: the exported names of its getter and setter, and a value to
// try. The tables fill it by position, so the order of the fields matters. ScalarSettings uses
// rows whose value must be accepted, and the out-of-range test uses the same type for values that
// must be refused.
struct ScalarPair {
  int family;
  // Both names are looked up at run time, so they must match the exported spelling letter for
  // letter, including the entry points that begin with "Devcie".
  const char* get;
  const char* set;
  // Passed to the setter as it stands. Whether it counts as valid depends on the table the row
  // sits in, not on the row itself.
  int32_t value;
};

// Values differ from every factory value, so a set that stores nothing fails.
const ScalarPair kScalarPairs[] = {
    {VENDOR_FAMILY_T2W, "Device_Get_Key_Mode_T2W", "Device_Set_Key_Mode_T2W", 1},
    {VENDOR_FAMILY_T2W, "Device_Get_CPI_Step_T2W", "Device_Set_CPI_Step_T2W", 7},
    {VENDOR_FAMILY_T2W, "Device_Get_Current_CPI_T2W", "Device_Set_Current_CPI_T2W", 6},
    {VENDOR_FAMILY_T2W, "Device_Get_Led_On_Off_T2W", "Device_Set_Led_On_Off_T2W", 0},
    {VENDOR_FAMILY_T2W, "Device_Get_MCULED_Control_T2W", "Device_Set_MCULED_Control_T2W", 9},
    {VENDOR_FAMILY_T2W, "Device_Get_MCULED_Current_Mode_T2W", "Device_Set_MCULED_Current_Mode_T2W", 8},
    {VENDOR_FAMILY_T2W, "Device_Get_MCULED_Current_Step_T2W", "Device_Set_MCULED_Current_Step_T2W", 7},
    {VENDOR_FAMILY_T2W, "Device_Get_MiddleKey_Press_Type_T2W", "Device_Set_MiddleKey_Press_Type_T2W", 2},
    {VENDOR_FAMILY_T2W, "Device_Get_CPIKey_Press_Type_T2W", "Device_Set_CPIKey_Press_Type_T2W", 3},
    {VENDOR_FAMILY_T2W, "Device_Get_GunKey_Press_Type_T2W", "Device_Set_GunKey_Press_Type_T2W", 4},
    {VENDOR_FAMILY_T2W, "Device_Get_Fire_Count_T2W", "Device_Set_Fire_Count_T2W", 200},
    {VENDOR_FAMILY_T2W, "Device_Get_Fire_Time_T2W", "Device_Set_Fire_Time_T2W", 250},
    {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Key_Mode_T2W_Driver", "Device_Set_Key_Mode_T2W_Driver", 1},
    {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_CPI_Step_T2W_Driver", "Device_Set_CPI_Step_T2W_Driver", 7},
    {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Current_CPI_T2W_Driver", "Device_Set_Current_CPI_T2W_Driver", 5},
    {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Fire_Count_T2W_Driver", "Device_Set_Fire_Count_T2W_Driver", 12},
    {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Fire_Time_T2W_Driver", "Device_Set_Fire_Time_T2W_Driver", 200},
    {VENDOR_FAMILY_N8PA, "Devcie_Get_Key_Mode_N8PA", "Devcie_Set_Key_Mode_N8PA", 2},
    {VENDOR_FAMILY_N8PA, "Device_Get_Number_CPI_N8PA", "Device_Set_Number_CPI_N8PA", 7},
    {VENDOR_FAMILY_N8PA, "Device_Get_Current_CPI_Gear_N8PA", "Device_Set_Current_CPI_Gear_N8PA", 7},
    {VENDOR_FAMILY_N8PA, "Device_Get_LED_Breath_Mode_N8PA", "Device_Set_LED_Breath_Mode_N8PA", 9},
    {VENDOR_FAMILY_N8PA, "Devcie_Get_LED_Power_N8PA", "Devcie_Set_LED_Power_N8PA", 1},
    {VENDOR_FAMILY_N8PC, "Devcie_Get_Key_Mode_N8PC", "Devcie_Set_Key_Mode_N8PC", 2},
    {VENDOR_FAMILY_N8PC, "Device_Get_Number_CPI_N8PC", "Device_Set_Number_CPI_N8PC", 1},
    {VENDOR_FAMILY_N8PC, "Device_Get_Current_CPI_Gear_N8PC", "Device_Set_Current_CPI_Gear_N8PC", 6},
    {VENDOR_FAMILY_N8PC, "Device_Get_LED_Breath_Mode_N8PC", "Device_Set_LED_Breath_Mode_N8PC", 9},
    {VENDOR_FAMILY_N8PC, "Device_Get_LED_Breath_Rate_N8PC", "Device_Set_LED_Breath_Rate_N8PC", 11},
    {VENDOR_FAMILY_N8RB, "Devcie_Get_Key_Mode_N8RB", "Devcie_Set_Key_Mode_N8RB", 1},
    {VENDOR_FAMILY_N8RB, "Device_Get_Number_CPI_N8RB", "Device_Set_Number_CPI_N8RB", 3},
    {VENDOR_FAMILY_N8RB, "Device_Get_Current_CPI_Gear_N8RB", "Device_Set_Current_CPI_Gear_N8RB", 1},
    {VENDOR_FAMILY_N8RB, "Device_Get_LED_Breath_Mode_N8RB", "Device_Set_LED_Breath_Mode_N8RB", 9},
    {VENDOR_FAMILY_N8RB, "Device_Get_Increased_Random_Time", "Device_Set_Increased_Random_Time", 77},
};

class EmuRoundTrip : public EmuTest {};

// Each row is checked in four steps: read the present value, make sure it differs from the new
// one, set, and read again. Rows run in table order within one test, so a row sees whatever
// earlier rows of the same family have left behind.
TEST_F(EmuRoundTrip, ScalarSettings) {
  for (const auto& pair : kScalarPairs) {
    // Names the row in each failure message; without it a failed check inside the loop would not
    // say which setting broke.
    SCOPED_TRACE(pair.set);
    auto get = Get<GetInt>(pair.family, pair.get);
    auto set = Get<SetInt>(pair.family, pair.set);
    // A wrong name in the table stops the test here, before a null function pointer could be
    // called.
    ASSERT_TRUE(get && set);
    // Starts at -1, which no row uses as its value, so a getter that reports success without
    // writing its output cannot pass for a match later on.
    int32_t before = -1;
    ASSERT_EQ(get(&before), 0);
    // Compares with the state at this moment and not with a stored list of defaults, so it also
    // catches an earlier row that has already moved the setting to this value.
    ASSERT_NE(before, pair.value) << "pick a value the factory state does not hold";
    ASSERT_EQ(set(pair.value), 0);
    int32_t after = -1;
    ASSERT_EQ(get(&after), 0);
    EXPECT_EQ(after, pair.value);
  }
}

// The getter is called on both sides of the refused set, which proves two things: the setter
// reports an error, and it did so before storing anything. A setter that stored first and
// complained afterwards would fail the second check.
TEST_F(EmuRoundTrip, OutOfRangeSettingsAreRefusedAndChangeNothing) {
  // Many rows sit just past an accepted value. T2W key mode 1 and current CPI 6 pass in
  // kScalarPairs, so 2 and 7 are tried here; a fire count of 200 passes there, while -2 and 256
  // fall on either side of what a byte can hold. When a range changes, both tables need a look.
  const ScalarPair kBad[] = {
      {VENDOR_FAMILY_T2W, "Device_Get_Key_Mode_T2W", "Device_Set_Key_Mode_T2W", 2},
      {VENDOR_FAMILY_T2W, "Device_Get_Current_CPI_T2W", "Device_Set_Current_CPI_T2W", 7},
      {VENDOR_FAMILY_N8PC, "Device_Get_Current_CPI_Gear_N8PC", "Device_Set_Current_CPI_Gear_N8PC", 0},
      {VENDOR_FAMILY_N8RB, "Devcie_Get_Key_Mode_N8RB", "Devcie_Set_Key_Mode_N8RB", 2},
      {VENDOR_FAMILY_N8PC, "Devcie_Get_Report_Rate_N8PC", "Devcie_Set_Report_Rate_N8PC", 4},
      {VENDOR_FAMILY_T2W, "Device_Get_CPI_Step_T2W", "Device_Set_CPI_Step_T2W", 1},
      {VENDOR_FAMILY_T2W, "Device_Get_Fire_Count_T2W", "Device_Set_Fire_Count_T2W", -2},
      {VENDOR_FAMILY_T2W, "Device_Get_Fire_Count_T2W", "Device_Set_Fire_Count_T2W", 256},
      {VENDOR_FAMILY_T2W_DRIVER, "Device_Get_Fire_Time_T2W_Driver", "Device_Set_Fire_Time_T2W_Driver", 256},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.set);
    int32_t before = -1, after = -1;
    ASSERT_EQ(Get<GetInt>(bad.family, bad.get)(&before), 0);
    // Only a nonzero result is asked for, so the exact error code stays free to change.
    EXPECT_NE(Get<SetInt>(bad.family, bad.set)(bad.value), 0);
    ASSERT_EQ(Get<GetInt>(bad.family, bad.get)(&after), 0);
    EXPECT_EQ(before, after);
  }
}

// Takes one R4K device through its record, macro, LED, profile index and whole-image calls. The
// order matters: the image check near the end expects the record written to profile 1 at the start
// to be there still.
TEST_F(EmuRoundTrip, KeyboardRecordsMacrosLedAndImage) {
  const int f = VENDOR_FAMILY_R4K;
  std::vector<uint8_t> record(R4K_PROFILE_RECORD_SIZE);
  // Fills the record with a falling pattern from 200 down to 101 that starts again every 100
  // bytes: i = 0 gives 200, i = 99 gives 101, i = 100 gives 200 again. No byte is zero, so a part
  // that was never written stands out against the zeroed buffer it is read into.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(200 - i % 100);
  ASSERT_EQ(FN(f, Device_WriteProFileData)(1, record.data()), 0);
  std::vector<uint8_t> got(R4K_PROFILE_RECORD_SIZE);
  ASSERT_EQ(FN(f, Device_GetProFileData)(1, got.data()), 0);
  EXPECT_EQ(got, record);

  // Names go in swapped and come back in machine order.
  const std::vector<uint8_t> name = SwappedName(u"Strafe", R4K_MACRO_NAME_SIZE);
  std::vector<uint8_t> data(R4K_MACRO_DATA_SIZE, 0);
  // Marks two bytes far apart, at 0 and 143, with zeros between them, so a copy that is shifted or
  // cut short before index 143 fails the comparison below.
  data[0] = 0x11;
  data[143] = 0x99;
  uint8_t nameOut[R4K_MACRO_NAME_SIZE], dataOut[R4K_MACRO_DATA_SIZE];
  // This has to run before the write to slot 3, as it checks that a slot nobody has filled gives
  // an error and not a blank macro.
  EXPECT_NE(FN(f, Device_GetMacroData)(3, nameOut, dataOut), 0) << "empty slot reads as none";
  ASSERT_EQ(FN(f, Device_WriteMacroData)(3, name.data(), data.data()), 0);
  ASSERT_EQ(FN(f, Device_GetMacroData)(3, nameOut, dataOut), 0);
  // Building the string from a pointer reads up to the first zero character, so this also needs
  // the name to come back with its terminator.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(nameOut)), u"Strafe");
  EXPECT_TRUE(std::equal(data.begin(), data.end(), dataOut));
  // Index 6 must be refused, and with exactly -1, unlike the checks that accept any nonzero
  // result.
  EXPECT_EQ(FN(f, Device_WriteMacroData)(6, name.data(), data.data()), -1);

  uint8_t type, speed, brightness, sync;
  // The brightness passed in is 0x1FF, or 511, which does not fit the uint8_t it is read back
  // into. The expected 0xFF fits both a clamp to 255 and keeping the low byte, so this check does
  // not tell the two apart.
  ASSERT_EQ(FN(f, Device_WriteLedData)(1, 3, 200, 0x1FF, 1), 0);
  ASSERT_EQ(FN(f, Device_GetLedData)(1, &type, &speed, &brightness, &sync), 0);
  EXPECT_EQ((std::vector<int>{type, speed, brightness, sync}), (std::vector<int>{3, 200, 0xFF, 1}));

  int32_t profile = -1;
  ASSERT_EQ(FN(f, Device_WriteProFileIndex)(1), 0);
  ASSERT_EQ(FN(f, Device_GetProFileIndex)(&profile), 0);
  EXPECT_EQ(profile, 1);

  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE), back(VENDOR_IMAGE_SIZE);
  ASSERT_EQ(FN(f, Device_ReadEEPromData)(image.data()), 0);
  // Ties the two views of the device together: the record written through the profile call has to
  // appear in the whole image at the offset the macro gives for profile 1.
  EXPECT_TRUE(std::equal(record.begin(), record.end(), image.begin() + R4K_IMAGE_PROFILE_OFFSET(1)));
  // Changes one byte that belongs to profile 0 and leaves profile 1 alone. The image is then
  // written, the device reloaded, and the change looked for twice: in the whole image and through
  // the profile getter.
  image[R4K_IMAGE_PROFILE_OFFSET(0)] = 0x42;
  ASSERT_EQ(FN(f, Device_WriteEEpromData)(image.data()), 0);
  // Reloading between the write and the read makes the check cover what the device holds after a
  // reload, not just what the write call left in place.
  ASSERT_EQ(FN(f, Device_ReloadDevice)(), 0);
  ASSERT_EQ(FN(f, Device_ReadEEPromData)(back.data()), 0);
  EXPECT_EQ(back, image);
  ASSERT_EQ(FN(f, Device_GetProFileData)(0, got.data()), 0);
  EXPECT_EQ(got[0], 0x42);
}

// Runs the same button, CPI and colour checks on both T2W libraries, then the special LED keys and
// fire slots on the plain T2W alone. Each group is written in full before it is read, so an entry
// that overwrites a neighbour is caught.
TEST_F(EmuRoundTrip, T2wButtonsDpiLedAndFire) {
  for (int f : {VENDOR_FAMILY_T2W, VENDOR_FAMILY_T2W_DRIVER}) {
    const bool driver = f == VENDOR_FAMILY_T2W_DRIVER;
    SCOPED_TRACE(driver ? "driver" : "T2W");
    // The two libraries export different names, but the conditional needs one common type, so this
    // compiles only while both functions have the same signature.
    auto setButton = driver ? FN(f, Device_Set_Pro_File_Data_T2W_Driver) : FN(f, Device_Set_Pro_File_Data_T2W);
    auto getButton = driver ? FN(f, Device_Get_Pro_File_Data_T2W_Driver) : FN(f, Device_Get_Pro_File_Data_T2W);
    for (int p = 0; p < 2; ++p) {
      // The three stored values encode their own position. Profile 1, button 5 is written as 7, 5,
      // 105, so a mix-up of profiles, buttons or bytes changes at least one of them.
      for (int b = 0; b < 16; ++b) ASSERT_EQ(setButton(p, b, 6 + p, b, 100 + b), 0);
    }
    for (int p = 0; p < 2; ++p) {
      for (int b = 0; b < 16; ++b) {
        uint8_t t = 0, b1 = 0, b2 = 0;
        ASSERT_EQ(getButton(p, b, &t, &b1, &b2), 0);
        EXPECT_EQ((std::vector<int>{t, b1, b2}), (std::vector<int>{6 + p, b, 100 + b}));
      }
    }
    uint8_t t, b1, b2;
    // Profiles 0 and 1 were filled above, so 2 is the first index past them and must be refused.
    EXPECT_NE(getButton(2, 0, &t, &b1, &b2), 0);

    auto setValue = driver ? FN(f, Device_Set_CPI_Value_T2W_Driver) : FN(f, Device_Set_CPI_Value_T2W);
    auto getValue = driver ? FN(f, Device_Get_CPI_Value_T2W_Driver) : FN(f, Device_Get_CPI_Value_T2W);
    auto setRgb = driver ? FN(f, Device_Set_CPI_RGB_T2W_Driver) : FN(f, Device_Set_CPI_RGB_T2W);
    auto getRgb = driver ? FN(f, Device_Get_CPI_RGB_T2W_Driver) : FN(f, Device_Get_CPI_RGB_T2W);
    for (int level = 0; level < 7; ++level) {
      // The value comes first and the level second, both here and in the getter. The N8Px calls
      // further down take the level first.
      ASSERT_EQ(setValue(1234 + level, level), 0);
      // The first three arguments are red, green and blue, and the colour level comes last, one
      // higher than the value level. For level 3 the call is (3, 30, 252, 4), and the loop below
      // must then read 1237 for the value and 3, 30, 252 for the colour.
      ASSERT_EQ(setRgb(level, 10 * level, 255 - level, level + 1), 0);  // colour levels 1..7
    }
    for (int level = 0; level < 7; ++level) {
      int32_t v = 0, r = 0, g = 0, b = 0;
      ASSERT_EQ(getValue(&v, level), 0);
      ASSERT_EQ(getRgb(&r, &g, &b, level + 1), 0);
      EXPECT_EQ((std::vector<int32_t>{v, r, g, b}),
                (std::vector<int32_t>{1234 + level, level, 10 * level, 255 - level}));
    }
    int32_t r, g, b;
    EXPECT_NE(getRgb(&r, &g, &b, 0), 0) << "colour levels start at 1";
    EXPECT_NE(setValue(1, 7), 0) << "value levels end at 6";
  }

  const int f = VENDOR_FAMILY_T2W;
  int32_t k[4];
  // Four different numbers in falling order, so that swapped outputs or one value copied to all
  // four would show.
  ASSERT_EQ(FN(f, Device_Set_LedSpecialKeys_T2W)(4, 3, 2, 1), 0);
  ASSERT_EQ(FN(f, Device_Get_LedSpecialKeys_T2W)(&k[0], &k[1], &k[2], &k[3]), 0);
  EXPECT_EQ((std::vector<int32_t>(k, k + 4)), (std::vector<int32_t>{4, 3, 2, 1}));

  uint8_t buffer[T2W_FIRE_BUFFER_SIZE];
  // The cast keeps the low byte. As the step is 3, neighbouring bytes always differ, and a copy
  // shifted by one place cannot match.
  for (int i = 0; i < T2W_FIRE_BUFFER_SIZE; ++i) buffer[i] = static_cast<uint8_t>(i * 3 + 1);
  for (int slot = 0; slot < T2W_FIRE_SLOT_COUNT; ++slot) {
    // The colour call takes the slot last, while the buffer call below it takes the slot first.
    // Slot 3 gets the colour 3, 6, 247.
    ASSERT_EQ(FN(f, Device_Set_Fire_RGB_T2W)(slot, 2 * slot, 250 - slot, slot), 0);
    ASSERT_EQ(FN(f, Device_Set_Fire_Buffer_T2W)(slot, buffer, T2W_FIRE_BUFFER_SIZE), 0);
  }
  for (int slot = 0; slot < T2W_FIRE_SLOT_COUNT; ++slot) {
    int32_t red, green, blue, y;
    // Four bytes longer than the size passed to the getter. The whole array is filled with 0xEE
    // first, and the first byte past the buffer is checked afterwards, so a getter that writes too
    // much is noticed.
    uint8_t got[T2W_FIRE_BUFFER_SIZE + 4];
    std::memset(got, 0xEE, sizeof got);
    uint8_t a, bb, c;
    ASSERT_EQ(FN(f, Device_Get_Fire_RGB_T2W)(&red, &green, &blue, slot), 0);
    ASSERT_EQ(FN(f, Device_Get_Fire_Buffer_T2W)(slot, got, T2W_FIRE_BUFFER_SIZE), 0);
    // For the macro data and the Y axis only the result code is checked; their outputs are not
    // compared with anything.
    ASSERT_EQ(FN(f, Device_Get_Fire_Macro_Data_T2W)(slot, &a, &bb, &c), 0);
    ASSERT_EQ(FN(f, Device_Get_Fire_YAxis_T2W)(slot, &y), 0);
    EXPECT_EQ((std::vector<int32_t>{red, green, blue}), (std::vector<int32_t>{slot, 2 * slot, 250 - slot}));
    EXPECT_EQ(std::memcmp(got, buffer, T2W_FIRE_BUFFER_SIZE), 0);
    EXPECT_EQ(got[T2W_FIRE_BUFFER_SIZE], 0xEE);
  }
  // Valid slots end at T2W_FIRE_SLOT_COUNT - 1, so the count itself is the first index that must
  // be refused.
  EXPECT_NE(FN(f, Device_Set_Fire_RGB_T2W)(1, 1, 1, T2W_FIRE_SLOT_COUNT), 0);
}

// For each listed family, writes a complete preset image and expects to read back the same bytes.
// R4K is not in the table, as its image goes through different calls in the keyboard test above.
TEST_F(EmuRoundTrip, DeviceImagesRoundTripWhole) {
  // The libraries export their image calls with different names and arguments. The two functions
  // wrap them into one shape, a read into a buffer and a write from one, so that the loop needs no
  // case for each family.
  struct Case {
    int family;
    // Sizes all three buffers, so it must agree with the size written out in the row's own
    // lambdas. The T2W driver has a size constant of its own.
    size_t size;
    std::function<int32_t(uint8_t*)> read;
    std::function<int32_t(const uint8_t*)> write;
  };
  const Case kCases[] = {
      {VENDOR_FAMILY_T2W, VENDOR_IMAGE_SIZE,
       [](uint8_t* b) { return FN(VENDOR_FAMILY_T2W, Device_Get_Device_Data_T2W)(b, VENDOR_IMAGE_SIZE); },
       [](const uint8_t* b) { return FN(VENDOR_FAMILY_T2W, Device_Set_Device_Data_T2W)(b, VENDOR_IMAGE_SIZE, 0); }},
      {VENDOR_FAMILY_T2W_DRIVER, VENDOR_DRIVER_IMAGE_SIZE,
       [](uint8_t* b) {
         return FN(VENDOR_FAMILY_T2W_DRIVER, Device_Get_Device_Data_T2W_Driver)(b, VENDOR_DRIVER_IMAGE_SIZE);
       },
       [](const uint8_t* b) {
         return FN(VENDOR_FAMILY_T2W_DRIVER, Device_Set_Device_Data_T2W_Driver)(b, VENDOR_DRIVER_IMAGE_SIZE, 0);
       }},
      {VENDOR_FAMILY_N8PA, VENDOR_IMAGE_SIZE,
       [](uint8_t* b) { return FN(VENDOR_FAMILY_N8PA, EEPROM_Save_Configuration_N8PA)(b); },
       [](const uint8_t* b) { return FN(VENDOR_FAMILY_N8PA, EEPROM_Write_Configuration_N8PA)(b, 0); }},
      {VENDOR_FAMILY_N8PC, VENDOR_IMAGE_SIZE,
       [](uint8_t* b) { return FN(VENDOR_FAMILY_N8PC, EEPROM_Save_Configuration_N8PC)(b); },
       [](const uint8_t* b) { return FN(VENDOR_FAMILY_N8PC, EEPROM_Write_Configuration_N8PC)(b, 0); }},
      {VENDOR_FAMILY_N8RB, VENDOR_IMAGE_SIZE,
       [](uint8_t* b) { return FN(VENDOR_FAMILY_N8RB, Devcie_Get_Device_Data_N8RB)(b, VENDOR_IMAGE_SIZE); },
       [](const uint8_t* b) { return FN(VENDOR_FAMILY_N8RB, EEPROM_Write_Configuration_N8RB)(b, 0); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(kVendorLibraryNames[c.family]);
    std::vector<uint8_t> preset(c.size);
    // The library builds the preset itself and returns its length; anything other than the full
    // size ends the test before a half-filled image is written.
    ASSERT_EQ(FN(c.family, emu_preset_image)(1, preset.data(), static_cast<int32_t>(c.size)),
              static_cast<int32_t>(c.size));
    std::vector<uint8_t> before(c.size);
    ASSERT_EQ(c.read(before.data()), 0);
    // If the device already held the preset, a write that did nothing would pass, so that case is
    // ruled out first.
    ASSERT_NE(before, preset);
    ASSERT_EQ(c.write(preset.data()), 0);
    // A device can be away or unreadable for a time after an image write, so the read below must
    // come after this wait.
    ASSERT_TRUE(WaitBack(c.family));
    std::vector<uint8_t> after(c.size);
    ASSERT_EQ(c.read(after.data()), 0);
    EXPECT_EQ(after, preset);
  }
}

// Runs one set of checks over N8PA, N8PC and N8RB, finding each entry point by a family suffix,
// then covers the calls that only one family has. Limits that differ between the families come
// from the Fam table.
TEST_F(EmuRoundTrip, N8pxButtonsDpiFireAndLed) {
  // The limits that differ: N8RB has 2 modes and 7 fire slots where the other two have 3 and 10,
  // and N8PC has a 32-byte fire buffer where the others use 24.
  struct Fam {
    int family;
    int modes;
    int fireSlots;
    size_t fireBuffer;
  };
  const Fam kFams[] = {{VENDOR_FAMILY_N8PA, 3, 10, 24}, {VENDOR_FAMILY_N8PC, 3, 10, 32},
                       {VENDOR_FAMILY_N8RB, 2, 7, 24}};
  for (const auto& fam : kFams) {
    const int f = fam.family;
    SCOPED_TRACE(kVendorLibraryNames[f]);
    using SetKey = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    using GetKey = int32_t (*)(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*);
    // Completes the export names at run time. For N8RB, "Devcie_Set_Macro_Key" becomes
    // "Devcie_Set_Macro_Key_N8RB", which is why the lookups here use Get with a spelled-out
    // signature instead of FN.
    const std::string sfx = std::string("_") + (f == VENDOR_FAMILY_N8PA ? "N8PA" : f == VENDOR_FAMILY_N8PC ? "N8PC" : "N8RB");
    auto setKey = Get<SetKey>(f, ("Devcie_Set_Macro_Key" + sfx).c_str());
    auto getKey = Get<GetKey>(f, ("Devcie_Get_Macro_Key" + sfx).c_str());
    for (int m = 1; m <= fam.modes; ++m) {
      // Modes and buttons both count from 1 here, unlike the T2W calls. Mode 2, button 5 stores
      // 16, 2, 5, 7, so the middle two bytes tell which entry was really read.
      for (int b = 1; b <= 16; ++b) ASSERT_EQ(setKey(m, b, 16, m, b, 7), 0);
    }
    for (int m = 1; m <= fam.modes; ++m) {
      for (int b = 1; b <= 16; ++b) {
        uint8_t t, b1, b2, b3;
        ASSERT_EQ(getKey(m, b, &t, &b1, &b2, &b3), 0);
        EXPECT_EQ((std::vector<int>{t, b1, b2, b3}), (std::vector<int>{16, m, b, 7}));
      }
    }
    uint8_t t, b1, b2, b3;
    EXPECT_NE(getKey(0, 1, &t, &b1, &b2, &b3), 0) << "modes count from 1";
    // With 3 modes this asks for mode 4, and with 2 modes for mode 3, the first one past the end
    // in either case.
    EXPECT_NE(getKey(fam.modes + 1, 1, &t, &b1, &b2, &b3), 0);
    EXPECT_NE(getKey(1, 0, &t, &b1, &b2, &b3), 0) << "buttons count from 1";

    using SetValue = int32_t (*)(int32_t, int32_t);
    using GetValue = int32_t (*)(int32_t, int32_t*);
    using SetColor = int32_t (*)(int32_t, int32_t, int32_t, int32_t);
    using GetColor = int32_t (*)(int32_t, uint8_t*, uint8_t*, uint8_t*);
    for (int level = 0; level < 7; ++level) {
      ASSERT_EQ(Get<SetValue>(f, ("Device_Set_CPI_Value" + sfx).c_str())(level, 3000 + level), 0);
      // Unlike on the T2W, colour levels start at 0, just as value levels do. Level 4 stores the
      // value 3004 and the colour 4, 8, 12.
      ASSERT_EQ(Get<SetColor>(f, ("Device_Set_CPI_Color" + sfx).c_str())(level, level, 2 * level, 3 * level), 0);
    }
    for (int level = 0; level < 7; ++level) {
      int32_t v;
      uint8_t r, g, b;
      ASSERT_EQ(Get<GetValue>(f, ("Device_Get_CPI_Value" + sfx).c_str())(level, &v), 0);
      ASSERT_EQ(Get<GetColor>(f, ("Device_Get_CPI_Color" + sfx).c_str())(level, &r, &g, &b), 0);
      EXPECT_EQ((std::vector<int32_t>{v, r, g, b}), (std::vector<int32_t>{3000 + level, level, 2 * level, 3 * level}));
    }

    using SetFireKey = int32_t (*)(int32_t, int32_t, int32_t);
    using GetFireKey = int32_t (*)(int32_t, int32_t*, int32_t*);
    // The second number starts at 500, too large for a single byte, so storage that kept only the
    // low byte would return 244 and fail.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(Get<SetFireKey>(f, ("Device_Set_Fire_Key_Data" + sfx).c_str())(k, 10 + k, 500 + k), 0);
    for (int k = 0; k < 3; ++k) {
      int32_t count, time;
      ASSERT_EQ(Get<GetFireKey>(f, ("Device_Get_Fire_Key_Data" + sfx).c_str())(k, &count, &time), 0);
      EXPECT_EQ(count, 10 + k);
      EXPECT_EQ(time, 500 + k);
    }

    using SetFire = int32_t (*)(int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
    using GetFire = int32_t (*)(int32_t, uint8_t*, int8_t*, int8_t*, int32_t*, int32_t*, int32_t*);
    std::vector<uint8_t> buffer(fam.fireBuffer);
    // Gives 0xA0 up to 0xB7 for 24 bytes and up to 0xBF for 32, so the data never contains the
    // 0xEE used as a guard value below.
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(0xA0 + i);
    for (int s = 0; s < fam.fireSlots; ++s) {
      // -3 and 4 test the sign of the two offsets. They are read back through int8_t, where a lost
      // sign would show up as a wrong number.
      ASSERT_EQ(Get<SetFire>(f, ("Device_Set_Fire_Macro_Data" + sfx).c_str())(s, buffer.data(), -3, 4, s, 2 * s, 3 * s), 0);
    }
    EXPECT_NE(Get<SetFire>(f, ("Device_Set_Fire_Macro_Data" + sfx).c_str())(fam.fireSlots, buffer.data(), 0, 0, 0, 0, 0), 0);
    for (int s = 0; s < fam.fireSlots; ++s) {
      // Sized from the family's own buffer length plus four guard bytes, so a library that copied
      // 32 bytes for a family with 24 would overwrite the guard.
      std::vector<uint8_t> got(fam.fireBuffer + 4, 0xEE);
      int8_t x, y;
      int32_t r, g, b;
      ASSERT_EQ(Get<GetFire>(f, ("Device_Get_Fire_Macro_Data" + sfx).c_str())(s, got.data(), &x, &y, &r, &g, &b), 0);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), got.begin()));
      EXPECT_EQ(got[fam.fireBuffer], 0xEE) << "wrote past the fire buffer";
      EXPECT_EQ((std::vector<int32_t>{x, y, r, g, b}), (std::vector<int32_t>{-3, 4, s, 2 * s, 3 * s}));
    }
  }

  // Family-only pairs.
  int32_t speed, brightness;
  ASSERT_EQ(FN(VENDOR_FAMILY_N8PA, Device_Set_LED_Breath_Rate_N8PA)(9, 99), 0);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8PA, Device_Get_LED_Breath_Rate_N8PA)(&speed, &brightness), 0);
  EXPECT_EQ(speed, 9);
  EXPECT_EQ(brightness, 99);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Device_Set_LED_Breath_Rate_N8RB)(5, 55, 0), 0);
  // The last argument picks one of two separate entries. Both are set before either is read, so a
  // library that kept just one pair would return 6 and 66 for entry 0 as well.
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Device_Set_LED_Breath_Rate_N8RB)(6, 66, 1), 0);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Device_Get_LED_Breath_Rate_N8RB)(&speed, &brightness, 0), 0);
  // Folds the pair into one number: 5 * 100 + 55 = 555, and 6 * 100 + 66 = 666 for the other
  // entry.
  EXPECT_EQ(speed * 100 + brightness, 555);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Device_Get_LED_Breath_Rate_N8RB)(&speed, &brightness, 1), 0);
  EXPECT_EQ(speed * 100 + brightness, 666);

  uint8_t k[4];
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Set_Combo_Key_N8RB)(2, 1, 2, 3, 4), 0);
  // Fills a second combo before the first is read, to show that the two do not share storage.
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Set_Combo_Key_N8RB)(4, 5, 6, 7, 8), 0);
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Get_Combo_Key_N8RB)(2, &k[0], &k[1], &k[2], &k[3]), 0);
  EXPECT_EQ((std::vector<int>(k, k + 4)), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(FN(VENDOR_FAMILY_N8RB, Devcie_Get_Combo_Key_N8RB)(4, &k[0], &k[1], &k[2], &k[3]), 0);
  EXPECT_EQ((std::vector<int>(k, k + 4)), (std::vector<int>{5, 6, 7, 8}));

  const int pa = VENDOR_FAMILY_N8PA;
  // Eight different bytes, with 0xFF at the end to show that the full byte range survives.
  const uint8_t switches[8] = {7, 6, 5, 4, 3, 2, 1, 0xFF};
  uint8_t gotSwitches[8];
  ASSERT_EQ(FN(pa, Devcie_Set_Led_Mode_Data_N8PA)(switches), 0);
  ASSERT_EQ(FN(pa, Devcie_Get_Led_Mode_Data_N8PA)(gotSwitches), 0);
  EXPECT_EQ(std::memcmp(switches, gotSwitches, 8), 0);
  // Each zone gets its own number and the complement to 255. Zone 3 stores 3, 252, 7, which
  // exposes both a wrong zone and swapped bytes.
  for (int z = 0; z < N8PA_LED_ZONE_COUNT; ++z) ASSERT_EQ(FN(pa, Devcie_Set_Uart_Led_Data_N8PA)(z, z, 255 - z, 7), 0);
  for (int z = 0; z < N8PA_LED_ZONE_COUNT; ++z) {
    uint8_t d0, d1, d2;
    ASSERT_EQ(FN(pa, Devcie_Get_Uart_Led_Data_N8PA)(z, &d0, &d1, &d2), 0);
    EXPECT_EQ((std::vector<int>{d0, d1, d2}), (std::vector<int>{z, 255 - z, 7}));
  }
  uint8_t d0, d1, d2;
  EXPECT_NE(FN(pa, Devcie_Get_Uart_Led_Data_N8PA)(32, &d0, &d1, &d2), 0);
  ASSERT_EQ(FN(pa, Device_Set_Uart_Led_Voice_Control_N8PA)(3, 1, 0), 0);
  ASSERT_EQ(FN(pa, Device_Get_Uart_Led_Voice_Control_N8PA)(&d0, &d1, &d2), 0);
  EXPECT_EQ((std::vector<int>{d0, d1, d2}), (std::vector<int>{3, 1, 0}));
}

// Switches the N8PA to its other variant and checks that its limits shrink. The standard device
// accepts key mode 2 and ten fire slots in the tests above; here mode 2 and slot 7 must be
// refused, while mode 1 and slot 6 still work.
TEST_F(EmuRoundTrip, N8paLedStripVariantHasTwoModesAndSevenFireSlots) {
  const int f = VENDOR_FAMILY_N8PA;
  int32_t variant = -1;
  ASSERT_EQ(FN(f, ReadDeviceData_N8PA)(&variant), 0);
  EXPECT_EQ(variant, 0);
  ASSERT_EQ(FN(f, emu_set_n8pa_variant)(1), 0);
  ASSERT_EQ(FN(f, ReadDeviceData_N8PA)(&variant), 0);
  EXPECT_NE(variant, 0);
  EXPECT_NE(FN(f, Devcie_Set_Key_Mode_N8PA)(2), 0);
  EXPECT_EQ(FN(f, Devcie_Set_Key_Mode_N8PA)(1), 0);
  uint8_t buffer[N8PX_FIRE_BUFFER_SIZE] = {};
  EXPECT_EQ(FN(f, Device_Set_Fire_Macro_Data_N8PA)(6, buffer, 0, 0, 1, 2, 3), 0);
  EXPECT_NE(FN(f, Device_Set_Fire_Macro_Data_N8PA)(7, buffer, 0, 0, 1, 2, 3), 0);
  EXPECT_EQ(FN(VENDOR_FAMILY_N8PC, emu_set_n8pa_variant)(1), -1) << "only the N8PA has variants";
}

// Fixes the place of four state bytes in the driver image, at 160 to 163, by changing them through
// two different calls and reading the image after each. Other values in the same places show that
// both calls write to the same bytes.
TEST_F(EmuRoundTrip, DriverStateBytesSitAt160To163) {
  const int f = VENDOR_FAMILY_T2W_DRIVER;
  std::vector<uint8_t> image(VENDOR_DRIVER_IMAGE_SIZE);
  ASSERT_EQ(FN(f, Device_Get_Device_Data_T2W_Driver)(image.data(), VENDOR_DRIVER_IMAGE_SIZE), 0);
  EXPECT_EQ((std::vector<uint8_t>(image.begin() + 160, image.begin() + 164)),
            (std::vector<uint8_t>{0x01, 0x02, 0xFF, 0x04}));
  // The last four arguments are the ones that land in bytes 160 to 163, in the order given.
  ASSERT_EQ(FN(f, InitMCUDevice_T2W_Driver)(0, 0, 9, 8, 7, 6), 0);
  ASSERT_EQ(FN(f, Device_Get_Device_Data_T2W_Driver)(image.data(), VENDOR_DRIVER_IMAGE_SIZE), 0);
  EXPECT_EQ((std::vector<uint8_t>(image.begin() + 160, image.begin() + 164)), (std::vector<uint8_t>{9, 8, 7, 6}));
  ASSERT_EQ(FN(f, Device_WriteLedCPIData_T2W_Driver)(1, 2, 3, 4), 0);
  ASSERT_EQ(FN(f, Device_Get_Device_Data_T2W_Driver)(image.data(), VENDOR_DRIVER_IMAGE_SIZE), 0);
  EXPECT_EQ((std::vector<uint8_t>(image.begin() + 160, image.begin() + 164)), (std::vector<uint8_t>{1, 2, 3, 4}));
  // An import shorter than the image clears the rest.
  std::vector<uint8_t> shortImage(200, 0x33);
  ASSERT_EQ(FN(f, Device_Set_Device_Data_T2W_Driver)(shortImage.data(), 200, 0), 0);
  ASSERT_EQ(FN(f, Device_Get_Device_Data_T2W_Driver)(image.data(), VENDOR_DRIVER_IMAGE_SIZE), 0);
  // Indexes 163 and 199 lie inside the 200 imported bytes and must hold 0x33, state bytes
  // included. Index 200 is the first one past them and must read as zero.
  EXPECT_EQ(image[163], 0x33);
  EXPECT_EQ(image[199], 0x33);
  EXPECT_EQ(image[200], 0);
}

}  // namespace
