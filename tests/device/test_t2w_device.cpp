// What the T2W pages ask of the device on the worker, over both T2W
// families against the emulated mice: the read, the image export and
// import, and the commit.
#include <array>
#include <string>
#include <vector>

#include "device/T2WDevice.h"
#include "device/T2WView.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using F = DeviceFamily;
using device::T2WImageWrite;
using device::T2WRead;

// What differs between the two mice, so that one test body can serve both. The base is the first
// member of the aggregate, which is why the case name stands in its own braces in the initialisers
// below.
struct Mouse : testsupport::NamedCase {
  DeviceFamily family;
  size_t imageSize;
  int32_t firstMacroAddress;
  // The calls of an export and of a commit, in order.
  std::vector<std::string> exportCalls;
  std::vector<std::string> commitCalls;
};
const Mouse kT2W{{"T2W"},
                 F::T2W,
                 VENDOR_IMAGE_SIZE,
                 T2W_MACRO_FIRST_ADDRESS,
                 {"InitMCUDevice_T2W", "Device_Get_Device_Data_T2W"},
                 {"InitMCUDevice_T2W", "WriteMCUDevice_T2W"}};
// The driver exports from the open mouse and sends its state bytes before the commit.
const Mouse kDriver{{"T2W_Driver"},
                    F::T2W_Driver,
                    VENDOR_DRIVER_IMAGE_SIZE,
                    T2W_DRIVER_MACRO_FIRST_ADDRESS,
                    {"Device_Get_Device_Data_T2W_Driver"},
                    {"Device_WriteLedCPIData_T2W_Driver", "WriteMCUDevice_T2W_Driver"}};

constexpr int32_t kButtons = 8;
// Where the four state bytes begin in the driver image. Each use is behind a check for the driver
// family; the T2W image is compared as a whole.
constexpr size_t kStateAt = DriverTempData::kImageOffset;

std::string Code(DeviceFamily family) { return base::CWideString(FamilyCode(family)).ToUtf8(); }
// Builds a library entry name from its stem: "InitMCUDevice" for the T2W gives
// "InitMCUDevice_T2W".
std::string EntryName(const char* stem, DeviceFamily family) { return std::string(stem) + "_" + Code(family); }

// The mouse pulled out; the log then holds only what follows.
void Unplug(DeviceFamily family) {
  // A failed ASSERT returns from this helper, not from the test that called it.
  ASSERT_EQ(EMU(family, emu_unplug)(), 0);
  ClearLogs();
}

// Each TEST_P on this fixture runs once per mouse. What holds for one family alone is tested with
// a plain TEST_F on DeviceOpsTest, with T2WDevice_ in front of the test name.
class T2WDevice : public DeviceOpsTest, public ::testing::WithParamInterface<Mouse> {
 protected:
  DeviceFamily Fam() const { return GetParam().family; }
  // The view refers to the family's global buffers. A value set through one view is seen through
  // the next, so keeping a view does not keep old values.
  device::T2WView View() const { return device::T2WViewOf(Fam()); }

  // The emulator's preset image (0 is the factory state).
  std::vector<uint8_t> Preset(int32_t index) const {
    std::vector<uint8_t> image(GetParam().imageSize, 0);
    // The emulator returns the number of bytes it filled in, so a wrong imageSize in the case
    // shows here. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(EMU(Fam(), emu_preset_image)(index, image.data(), static_cast<int32_t>(image.size())),
              static_cast<int32_t>(image.size()));
    return image;
  }
  // Preset 2; for the driver with state bytes 9, 8, 7, 6 while the program
  // holds 1, 2, 3, 4.
  std::vector<uint8_t> ImageWithOtherStateBytes() const {
    std::vector<uint8_t> image = Preset(2);
    if (Fam() == F::T2W_Driver) {
      // Program and image must disagree in these bytes, or a test could not tell whose bytes
      // arrived. This changes global state, so a test that wants other values has to set them
      // after this call.
      DeviceState_T2W_Driver.tempData = DriverTempData{1, 2, 3, 4};
      for (uint8_t n = 0; n < 4; ++n) image[kStateAt + n] = static_cast<uint8_t>(9 - n);
    }
    return image;
  }

  // What the mouse holds now, without an open.
  std::vector<uint8_t> DeviceImage() const {
    // This goes through the library. Tests that compare the call log check it before calling this,
    // or clear the log afterwards.
    std::vector<uint8_t> image(GetParam().imageSize, 0);
    EXPECT_TRUE(Dll().SaveDeviceImage(Fam(), image));
    return image;
  }
  // Values the buffers hold before a read that must not reach them.
  void FillSentinels() const {
    const device::T2WView view = View();
    // None of these match what the read test expects: 6 DPI levels, 5 fire levels and eight
    // buttons per table. A leftover is therefore told apart from a value that was read.
    view.dpiCount = 99;
    view.fireCount = 99;
    view.profile = 1;
    // The three entries share one binding object; the size is what the tests look at.
    view.Table(0)->assign(3, std::make_shared<ButtonBinding>());
    view.deviceMacroSlots[0x7777] = std::make_shared<MacroEntry>();
  }
};

INSTANTIATE_TEST_SUITE_P(Mice, T2WDevice, ::testing::Values(kT2W, kDriver), testsupport::CaseName());

// ---- The read ----

TEST_P(T2WDevice, AReadFillsTheBuffersFromTheMouseAndSetsNothing) {
  // The test first brings the mouse into a known state, then wipes the buffers and fills them with
  // wrong values, and only then reads. Preset indexes start at 0, so Preset(2) is the third one.
  const DeviceFamily f = Fam();
  // Preset 3 plays a macro on button 5 of the first profile.
  ASSERT_TRUE(Dll().WriteDeviceImage(f, Preset(2), 1));
  const device::T2WView view = View();
  // WriteKeyMode sends the active profile to the mouse, so it must be set in the buffers first.
  view.profile = 1;
  ASSERT_TRUE(Dll().WriteKeyMode(f));
  if (f == F::T2W) {
    ASSERT_EQ(Dll().Call_Device_Set_GunKey_Press_Type_T2W(1), 0);
  }
  ResetAllSettingsBuffers();
  FillSentinels();
  // FillSentinels sets profile 1, the same value the mouse now holds. With 0 here, the 1 expected
  // below can only come from the read.
  view.profile = 0;
  // The setup itself made set and write calls; without this they would trip the name checks at the
  // end.
  ClearLogs();

  ASSERT_EQ(device::ReadT2WSettings(f, kButtons), T2WRead::Read);

  // Both profiles must be filled, not just the active one, and the table of three sentinels must
  // be replaced rather than extended.
  for (size_t p = 0; p < 2; ++p) {
    ASSERT_EQ(view.Table(p)->size(), static_cast<size_t>(kButtons)) << p;
    const ButtonBinding& left = *(*view.Table(p))[0];
    EXPECT_EQ(left.type, 1) << p;
    EXPECT_EQ(left.b1, 1) << p;
  }
  const ButtonBinding& macroButton = *(*view.Table(0))[5];
  EXPECT_EQ(macroButton.type, kT2WMacroBindingType);
  EXPECT_EQ(BindingMacroAddress(macroButton), GetParam().firstMacroAddress);
  // The bound macro is fetched for the captions; the stale entry is gone.
  ASSERT_EQ(view.deviceMacroSlots.size(), 1u);
  ASSERT_TRUE(view.deviceMacroSlots.contains(GetParam().firstMacroAddress));
  EXPECT_EQ(view.deviceMacroSlots.at(GetParam().firstMacroAddress)->name, base::CWideString(u"Demo"));

  EXPECT_EQ(view.profile, 1);
  EXPECT_EQ(view.dpiCount, 6);
  EXPECT_EQ(view.fireCount, 5);
  EXPECT_EQ(view.fireTime, 70);
  // The table holds every level, also those beyond the active count: dpiCount is 6, yet entry 6,
  // the seventh, has its value.
  ASSERT_EQ(view.dpiTable.size(), kDpiLevelCount);
  EXPECT_EQ(view.dpiTable[0]->value, 9);
  EXPECT_EQ(view.dpiTable[6]->value, 69);
  EXPECT_EQ(view.dpiTable[0]->blue, 200);

  // Fire records, LED values and the press type belong to the T2W alone; the driver's read does
  // not ask for them.
  if (f == F::T2W) {
    EXPECT_EQ(*view.currentDpi, 2);
    ASSERT_EQ(view.fireRecords->size(), static_cast<size_t>(T2W_FIRE_SLOT_COUNT));
    EXPECT_EQ((*view.fireRecords)[9]->red, 225);
    EXPECT_EQ((*view.fireRecords)[9]->yAxis, 2);
    EXPECT_EQ(*view.ledOnOff, 1);
    EXPECT_EQ(*view.mcuLedControl, 2);
    EXPECT_EQ(*view.mcuLedMode, 3);
    EXPECT_EQ(*view.mcuLedStep, 4);
    EXPECT_EQ(*view.ledSpecialKeys, (std::array<int32_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(view.gunKeyPressType, 1);
  }

  for (const std::string& name : CallNames(f)) {
    EXPECT_EQ(name.find("_Set_"), std::string::npos) << name;
    // rfind with position 0 looks only at the start of the name. It returns 0 for
    // "WriteMCUDevice_T2W" and npos for a name that does not begin with "Write".
    EXPECT_NE(name.rfind("Write", 0), 0u) << name;
    // This needs its own check, as "SetCallBack" has no underscore behind "Set" and the first
    // pattern would miss it.
    EXPECT_EQ(name.find("SetCallBack"), std::string::npos) << name;
  }
}

TEST_P(T2WDevice, AnAbsentMouseIsNotOpenedAndNothingIsRead) {
  Unplug(Fam());
  FillSentinels();
  EXPECT_EQ(device::ReadT2WSettings(Fam(), kButtons), T2WRead::NotOpened);
  EXPECT_EQ(CallNames(Fam()), std::vector<std::string>{EntryName("InitMCUDevice", Fam())});
  EXPECT_EQ(View().dpiCount, 99);
  // A failed open comes before the slots are emptied, so the stale entry is still there. After an
  // open that succeeds but finds no valid settings it is gone.
  EXPECT_EQ(View().deviceMacroSlots.size(), 1u);
  EXPECT_EQ(View().Table(0)->size(), 3u);
}

TEST_P(T2WDevice, AMouseWithoutValidSettingsIsReadNoFurther) {
  ASSERT_EQ(EMU(Fam(), emu_set_invalid)(EMU_INVALID_STICKY), 0);
  FillSentinels();
  EXPECT_EQ(device::ReadT2WSettings(Fam(), kButtons), T2WRead::NoValidSettings);
  // The library's own read reports the invalid settings, and no value is fetched after it.
  EXPECT_EQ(CallNames(Fam()),
            (std::vector<std::string>{EntryName("InitMCUDevice", Fam()), EntryName("ReadMCUDevice", Fam())}));
  EXPECT_EQ(View().dpiCount, 99);
  EXPECT_EQ(View().fireCount, 99);
  EXPECT_EQ(View().profile, 1);
  EXPECT_EQ(View().Table(0)->size(), 3u);
  EXPECT_TRUE(View().deviceMacroSlots.empty()) << "emptied before the library's read";
}

// Every fire record of the factory T2W mouse is a gun stage the fire tab can
// show: stop off, then a count, a Y and a delay in the T2W codes.
TEST_F(DeviceOpsTest, T2WDevice_TheFactoryMouseHoldsAFireStageInEverySlot) {
  ASSERT_EQ(device::ReadT2WSettings(F::T2W, kButtons), T2WRead::Read);
  ASSERT_EQ(FireRecords_T2W.size(), static_cast<size_t>(T2W_FIRE_SLOT_COUNT));
  for (size_t slot = 0; slot < FireRecords_T2W.size(); ++slot) {
    SCOPED_TRACE(slot);
    const auto& buffer = FireRecords_T2W[slot]->fireBuffer;
    EXPECT_EQ(buffer[0], 0) << "stop flag";
    // The codes at 1, 5 and 7 stand in front of the values they belong to: 0xFD before the shot
    // count at 2, 0xFA before the pull down at 6 and 0xFE before the delay at 8.
    EXPECT_EQ(buffer[1], 0xFD);
    EXPECT_GT(buffer[2], 0) << "more than one shot";
    EXPECT_EQ(buffer[5], 0xFA);
    EXPECT_GT(buffer[6], 0) << "a pull down";
    EXPECT_EQ(buffer[7], 0xFE);
    EXPECT_GT(buffer[8], 0) << "a delay";
  }
  // The AKM: 30 shots, 7 down, 96 ms apart.
  const auto& akm = FireRecords_T2W[0]->fireBuffer;
  // The count is stored as one less than the shots, so 30 shots give 29, and a stored value above
  // 0 means more than one shot. The delay is stored in steps of 8 ms, so 96 ms gives 12.
  EXPECT_EQ(akm[2], 29);
  EXPECT_EQ(akm[6], 7);
  EXPECT_EQ(akm[8], 96 / 8);
  // The three stages of the 7.62 mm gun differ.
  EXPECT_NE(FireRecords_T2W[7]->fireBuffer, FireRecords_T2W[8]->fireBuffer);
  EXPECT_NE(FireRecords_T2W[8]->fireBuffer, FireRecords_T2W[9]->fireBuffer);
}

TEST_F(DeviceOpsTest, T2WDevice_TheDriverReadsNoFireRecordsLedOrPressTypes) {
  ASSERT_EQ(device::ReadT2WSettings(F::T2W_Driver, kButtons), T2WRead::Read);
  for (const std::string& name : CallNames(F::T2W_Driver)) {
    EXPECT_EQ(name.find("Fire_Macro"), std::string::npos) << name;
    // This also rules out Device_WriteLedCPIData, the call that sends the state bytes; a read must
    // not make it.
    EXPECT_EQ(name.find("Led"), std::string::npos) << name;
    EXPECT_EQ(name.find("Press_Type"), std::string::npos) << name;
  }
  EXPECT_TRUE(CallLog(F::T2W).empty()) << "the T2W library is not asked";
}

// ---- Export ----

TEST_P(T2WDevice, ExportDeliversTheFamilysWholeImage) {
  std::vector<uint8_t> expected = Preset(0);
  if (Fam() == F::T2W_Driver) {
    // The state bytes the program holds, not the ones the mouse delivered.
    DeviceState_T2W_Driver.tempData = DriverTempData{5, 6, 7, 8};
    // If the preset already held 5 here, the test could not tell the program's byte from the
    // mouse's.
    ASSERT_NE(expected[kStateAt], 5);
    expected[kStateAt] = 5;
    expected[kStateAt + 1] = 6;
    expected[kStateAt + 2] = 7;
    expected[kStateAt + 3] = 8;
  }
  // The target starts with three junk bytes, so the export has to set the size itself and leave
  // nothing of the old content.
  std::vector<uint8_t> image(3, 0xEE);
  ASSERT_TRUE(device::SaveT2WImage(Fam(), image));
  EXPECT_EQ(image.size(), GetParam().imageSize);
  EXPECT_EQ(image, expected);
  EXPECT_EQ(CallNames(Fam()), GetParam().exportCalls);
}

TEST_P(T2WDevice, ARefusedExportDeliversNothing) {
  // Just the get is made to fail while the mouse stays plugged in, so the false result comes from
  // that call and not from a failed open.
  ASSERT_EQ(EMU(Fam(), emu_fail_call)(EntryName("Device_Get_Device_Data", Fam()).c_str(), 1), 0);
  std::vector<uint8_t> image;
  EXPECT_FALSE(device::SaveT2WImage(Fam(), image));
}

// T2W only, because the driver's export does not open the mouse first.
TEST_F(DeviceOpsTest, T2WDevice_ExportWithoutAMouseDeliversNothing) {
  Unplug(F::T2W);
  std::vector<uint8_t> image;
  EXPECT_FALSE(device::SaveT2WImage(F::T2W, image));
  EXPECT_EQ(CallNames(F::T2W), std::vector<std::string>{"InitMCUDevice_T2W"}) << "no get after a failed open";
}

// ---- Import ----

TEST_P(T2WDevice, AnImportWritesTheImageIntoTheMouse) {
  const std::vector<uint8_t> image = ImageWithOtherStateBytes();
  // If the mouse already held this image, the comparison after the import would pass without a
  // write.
  ASSERT_NE(DeviceImage(), image);
  ClearLogs();
  EXPECT_EQ(device::WriteT2WImage(Fam(), image, 0), T2WImageWrite::Written);
  EXPECT_EQ(CallNames(Fam()), (std::vector<std::string>{EntryName("InitMCUDevice", Fam()),
                                                        EntryName("Device_Set_Device_Data", Fam())}));
  // Read after the log was compared, since this fetch is a library call of its own.
  EXPECT_EQ(DeviceImage(), image);
  if (Fam() == F::T2W_Driver) {
    EXPECT_EQ(DeviceState_T2W_Driver.tempData, (DriverTempData{9, 8, 7, 6})) << "the image's state bytes are kept";
  }
}

// A refused image leaves the mouse as it was; the driver keeps its state
// bytes, though it was opened with the image's.
TEST_P(T2WDevice, ARefusedImportIsReportedAndChangesNothing) {
  const std::vector<uint8_t> image = ImageWithOtherStateBytes();
  // Taken after the image was built and before the failure is set up, so it shows the mouse as the
  // import finds it.
  const std::vector<uint8_t> before = DeviceImage();
  ASSERT_EQ(EMU(Fam(), emu_fail_call)(EntryName("Device_Set_Device_Data", Fam()).c_str(), 1), 0);
  EXPECT_EQ(device::WriteT2WImage(Fam(), image, 1), T2WImageWrite::Refused);
  std::vector<uint8_t> after = DeviceImage();
  if (Fam() == F::T2W_Driver) {
    EXPECT_EQ(DeviceState_T2W_Driver.tempData, (DriverTempData{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + kStateAt, after.begin() + kStateAt + 4),
              (std::vector<uint8_t>{9, 8, 7, 6}))
        << "the open handed over the image's state bytes";
    // The open has already replaced these four bytes in the mouse. They were checked above, so the
    // earlier ones are put back and the comparison below can cover the rest of the image.
    std::copy(before.begin() + kStateAt, before.begin() + kStateAt + 4, after.begin() + kStateAt);
  }
  EXPECT_EQ(after, before);
}

TEST_P(T2WDevice, AnImportWithoutAMouseWritesNothing) {
  Unplug(Fam());
  // Set for both families: in the T2W run this checks that an import for that mouse leaves the
  // driver's state alone.
  DeviceState_T2W_Driver.tempData = DriverTempData{1, 2, 3, 4};
  EXPECT_EQ(device::WriteT2WImage(Fam(), Preset(2), 0), T2WImageWrite::NotOpened);
  EXPECT_EQ(CallNames(Fam()), std::vector<std::string>{EntryName("InitMCUDevice", Fam())});
  EXPECT_EQ(DeviceState_T2W_Driver.tempData, (DriverTempData{1, 2, 3, 4}));
}

TEST_P(T2WDevice, AnImageOfAnotherSizeIsRefusedWithoutACall) {
  // Covers an empty image, one byte too few, one too many and the size of the other family. The
  // list also holds the family's own size, which is skipped below.
  for (size_t size : {size_t{0}, GetParam().imageSize - 1, GetParam().imageSize + 1, size_t{VENDOR_IMAGE_SIZE},
                      size_t{VENDOR_DRIVER_IMAGE_SIZE}}) {
    if (size == GetParam().imageSize) continue;
    SCOPED_TRACE(size);
    const std::vector<uint8_t> image(size, 0x5A);
    EXPECT_EQ(device::WriteT2WImage(Fam(), image, 0), T2WImageWrite::Refused);
  }
  // The size is checked before the mouse is opened, so not even the open appears in the log.
  EXPECT_EQ(CallLog(Fam()), std::vector<std::string>{});
}

// ---- Commit ----

TEST_P(T2WDevice, ACommitStoresTheLibrarysSettings) {
  // These bytes differ from each other, so a wrong order in the mouse would show.
  DeviceState_T2W_Driver.tempData = DriverTempData{3, 0x0A, 0xFF, 9};
  EXPECT_TRUE(device::CommitT2WSettings(Fam()));
  EXPECT_EQ(CallNames(Fam()), GetParam().commitCalls);
  if (Fam() == F::T2W_Driver) {
    const std::vector<uint8_t> image = DeviceImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + kStateAt, image.begin() + kStateAt + 4),
              (std::vector<uint8_t>{3, 0x0A, 0xFF, 9}));
  }
}

TEST_P(T2WDevice, ARefusedCommitIsReported) {
  // This is the last call of a commit for both families, so the calls before it succeed and the
  // failure must still be reported.
  ASSERT_EQ(EMU(Fam(), emu_fail_call)(EntryName("WriteMCUDevice", Fam()).c_str(), 1), 0);
  EXPECT_FALSE(device::CommitT2WSettings(Fam()));
}

TEST_F(DeviceOpsTest, T2WDevice_RefusedStateBytesFailTheDriversCommit) {
  // The driver's commit makes two calls, and this is the first. Its failure must count and not be
  // hidden by the result of the write that may follow.
  ASSERT_EQ(EMU(F::T2W_Driver, emu_fail_call)("Device_WriteLedCPIData_T2W_Driver", 1), 0);
  EXPECT_FALSE(device::CommitT2WSettings(F::T2W_Driver));
}

TEST_F(DeviceOpsTest, T2WDevice_TheT2WCommitNeedsTheMouse) {
  // The T2W commit opens the mouse first, which the driver's does not. After a failed open no
  // write is tried, so the log holds a single name.
  Unplug(F::T2W);
  EXPECT_FALSE(device::CommitT2WSettings(F::T2W));
  EXPECT_EQ(CallNames(F::T2W), std::vector<std::string>{"InitMCUDevice_T2W"});
}

}  // namespace
