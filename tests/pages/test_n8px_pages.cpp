// What the N8PA, N8PC and N8RB pages share, run over the family group in the
// real main window against the emulated mice: what a read shows, one write
// per change, the report-rate icons, the image files and the fire keys.

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/N8PxView.h"
#include "input/AssignmentText.h"
#include "input/PointerSettings.h"
#include "kit/testing/UiDriver.h"
#include "pages/MouseCommon.h"
#include "platform/FileDialogs.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The report rate's and the LED effect's bytes in the emulated mice's image.
constexpr size_t kImageReportRate = 9;
constexpr size_t kImageLedMode = 16;

struct N8PxCase : testsupport::NamedCase {
  DeviceFamily family;
};

const std::vector<N8PxCase> kN8PxCases = {
    {{"N8PA"}, DeviceFamily::N8PA}, {{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB}};

// The LED effect option of effect number `mode`, as each family's layout names it.
base::CWideString LedOptionName(DeviceFamily family, int32_t mode) {
  static const std::map<DeviceFamily, std::vector<std::u16string_view>> kOptions = {
      {DeviceFamily::N8PA,
       {u"DPI_color_breath", u"Colorful_light", u"rainbow", u"flow_light", u"waltz", u"4_seasons", u"off"}},
      {DeviceFamily::N8PC, {u"off", u"Random", u"Breath_in_turn", u"Fixed_Color", u"Mixed_Color", u"DPI_Color"}},
      {DeviceFamily::N8RB, {u"0", u"1", u"2", u"3", u"4", u"5", u"6"}},
  };
  return pages::FamilyControlName(family, u"result_LED_mode_%s",
                                  base::CWideString(kOptions.at(family).at(static_cast<size_t>(mode))));
}

class N8PxFamilyTest : public FamilyPageTest, public ::testing::WithParamInterface<N8PxCase> {
 protected:
  N8PxFamilyTest() : FamilyPageTest(GetParam().family, "n8px-images") {}
};

// --- What a read shows -----------------------------------------------------------

TEST_P(N8PxFamilyTest, AReadShowsTheMousesValuesAndWritesNothingBack) {
  EMU(F(), emu_device_change_profile)(1);
  OpenPage();
  const device::N8PxView view = N8PxBuffers();
  ASSERT_EQ(N8Px().connected, 1);
  ASSERT_EQ(view.profile, 1);
  EXPECT_TRUE(Panel()->IsEnabled());
  for (size_t i = 0; i < view.buttonTables[0].size(); ++i) {
    const ButtonBinding& b = *view.buttonTables[1].at(i);
    EXPECT_EQ(driver_->Text(N8Px().MouseControls()->KeyCaptionName(static_cast<int32_t>(i + 1))),
              AssignmentText(F(), b))
        << "button " << i + 1;
  }
  EXPECT_TRUE(driver_->Checked(Name(u"result_DPI%d_check", view.currentDpi)));
  EXPECT_TRUE(driver_->Checked(Name(u"result_report_rate%d", view.reportRate + 1)));
  EXPECT_TRUE(driver_->Checked(LedOptionName(F(), view.ledMode)));
  EXPECT_EQ(driver_->Value(Name(u"result_mode_speed")), view.ledSpeed);
  for (int32_t k = 0; k < 3; ++k) {
    const FireKeySetting& key = view.fireKeys[static_cast<size_t>(k)];
    EXPECT_EQ(driver_->Text(Name(u"result_fire_count%d", k + 1)).ToLong(), key.count + 1);
    EXPECT_EQ(driver_->Text(Name(u"result_fire_time%d", k + 1)).ToLong(), key.time);
  }

  // A read's own refresh sends nothing and writes nothing to the mouse.
  ClearCalls();
  N8Px().ReadDeviceSettings();
  Settle();
  EXPECT_THAT(SentOps(), IsEmpty());
  EXPECT_EQ(DeviceWrites(), 0);
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
}

// The mouse unplugged leaves the page not connected with its panel
// disabled; plugged in again, it is read and the page enabled.
TEST_P(N8PxFamilyTest, ThePageFollowsTheMouseUnpluggedAndPluggedIn) {
  OpenPage();
  ASSERT_TRUE(Panel()->IsEnabled());
  ASSERT_EQ(EMU(F(), emu_unplug)(), 0);
  ASSERT_TRUE(PumpUntil([&] { return N8Px().connected == 0 && !Panel()->IsEnabled(); }));
  Settle();
  ClearCalls();
  ASSERT_EQ(EMU(F(), emu_plug)(), 0);
  ASSERT_TRUE(PumpUntil([&] { return N8Px().connected == 1 && Panel()->IsEnabled(); }));
  Settle();
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
}

// --- One change, one write ---------------------------------------------------------

TEST_P(N8PxFamilyTest, ReportRateIcon3FromRate0SendsRate2AndTheRateInEffectSendsNothing) {
  PatchDevice(kImageReportRate, 0);
  OpenPage();
  ASSERT_EQ(N8PxBuffers().reportRate, 0);
  ShowTab(u"advanced_Settings");
  const auto icon = [&](int32_t rate) { return Name(u"result_report_icon_rate%d", rate); };
  const auto& images = pages::ReportRateIconsOf(F());
  ASSERT_TRUE(driver_->Click(icon(1)));
  EXPECT_THAT(SentRequests(), IsEmpty());

  ASSERT_TRUE(driver_->Click(icon(3)));
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(7, 0)));
  EXPECT_EQ(N8PxBuffers().reportRate, 2);
  EXPECT_EQ(driver_->Image(icon(3)), images[2 * 2 + 1]);
  EXPECT_EQ(driver_->Image(icon(1)), images[0]);
  Settle();
  EXPECT_EQ(DeviceImage().at(kImageReportRate), 2);
}

struct FamilyOneWriteCase : testsupport::NamedCase {
  std::u16string_view tab;  // the tab label that shows the option; empty: the page as it opens
  // The option to click, given the buffers the read filled.
  base::CWideString (*option)(DeviceFamily family, const device::N8PxView& view);
  int op;
  std::string entryPoint;  // its stem, before "_<code>"
};

class FamilyOneWriteTest : public N8PxFamilyTest {
 protected:
  static const std::vector<FamilyOneWriteCase>& Cases() {
    static const std::vector<FamilyOneWriteCase> cases = {
        {{"DpiLevel"},
         u"",
         [](DeviceFamily family, const device::N8PxView& view) {
           return pages::FamilyControlName(family, u"result_DPI%d_check", view.currentDpi == 1 ? 2 : 1);
         },
         2,
         "Device_Set_Current_CPI_Gear"},
        {{"LedEffect"},
         u"led_Settings",
         [](DeviceFamily family, const device::N8PxView& view) {
           return LedOptionName(family, view.ledMode == 2 ? 4 : 2);
         },
         8,
         "Device_Set_LED_Breath_Mode"},
        {{"LedBrightness"},
         u"led_Settings",
         [](DeviceFamily family, const device::N8PxView& view) {
           return pages::FamilyControlName(
               family, view.ledBrightness != 0 ? u"result_LED_light_half" : u"result_LED_light_all");
         },
         8,
         "Device_Set_LED_Breath_Mode"},
    };
    return cases;
  }
};

// In an option group the option losing the selection writes nothing.
TEST_P(FamilyOneWriteTest, OneChangeOfTheUserMakesOneDeviceWrite) {
  OpenPage();
  for (const FamilyOneWriteCase& change : Cases()) {
    if (!change.tab.empty()) ShowTab(change.tab);
    SentRequests();
    ClearCalls();
    ASSERT_TRUE(driver_->Click(change.option(F(), N8PxBuffers()))) << change.name;
    EXPECT_THAT(SentOps(), ElementsAre(change.op)) << change.name;
    Settle();
    EXPECT_EQ(Calls(Entry(change.entryPoint)), 1) << change.name;
  }
}

// A preset the mouse refuses leaves the pointer settings as the user set
// them; one the mouse takes sets them back, as on the T2W pages.
TEST_P(N8PxFamilyTest, APresetResetsThePointerSettingsOnlyWhenTheMouseTookIt) {
  OpenPage();
  const std::string write = Entry("EEPROM_Write_Configuration");
  for (const bool refused : {true, false}) {
    PointerSettings.pointerSpeedLevel = 9;
    PointerSettings.doubleClickLevel = 2;
    const PointerSettingsRecord before = PointerSettings;
    EMU(F(), emu_fail_call)(write.c_str(), refused ? 1 : 0);
    ClearCalls();
    Send(static_cast<int32_t>(pages::N8PxOp::Preset1), 0);
    EMU(F(), emu_fail_call)(write.c_str(), 0);
    EXPECT_EQ(Calls(write), 1) << refused;
    if (refused) {
      EXPECT_TRUE(PointerSettings == before);
    } else {
      EXPECT_EQ(PointerSettings.pointerSpeedLevel, kDefaultPointerLevel);
      EXPECT_EQ(PointerSettings.doubleClickLevel, kDefaultPointerLevel);
    }
  }
}

// --- Image files ---------------------------------------------------------------------

// A file that is not one device image is refused, not padded into the mouse.
TEST_P(N8PxFamilyTest, AnImageOfTheWrongSizeIsRefusedWith083) {
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  const base::CWideString odd = WriteFile("odd.bin", std::vector<uint8_t>(100, 0x5A));
  ClearCalls();
  Send(11, 0, odd);
  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 0);
  EXPECT_EQ(DeviceImage(), before);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(u"*083")));
}

// Save writes the mouse's image to the file the dialog names; the same file
// imported makes the mouse as it was.
TEST_P(N8PxFamilyTest, ExportAndImportRoundTripThroughTheFileDialog) {
  OpenPage();
  const std::vector<uint8_t> saved = DeviceImage();
  const std::filesystem::path file = folder_ / "round-trip.bin";
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(base::CWideString::FromUtf8(file.string()));
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  EXPECT_THAT(SentOps(), ElementsAre(10));
  Settle();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), Family(F()).imageSize);

  // The mouse changed behind the page's back.
  std::vector<uint8_t> other(Family(F()).imageSize);
  ASSERT_EQ(EMU(F(), emu_preset_image)(2, other.data(), static_cast<int32_t>(other.size())),
            static_cast<int32_t>(other.size()));
  ASSERT_NE(other, saved);
  LoadDevice(other);

  dialogs.Answer(base::CWideString::FromUtf8(file.string()));
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  EXPECT_THAT(SentOps(), ElementsAre(11));
  Settle();
  EXPECT_EQ(DeviceImage(), saved);
  EXPECT_EQ(dialogs.Requests().size(), 2u);
}

struct GateCase : testsupport::NamedCase {
  DeviceFamily family;
  int32_t op;
  int32_t arg;
  bool withFile;  // the request names a valid image file
  bool written;   // the family writes images also while not connected
};

class ImportGateTest : public FamilyPageTest, public ::testing::WithParamInterface<GateCase> {
 protected:
  ImportGateTest() : FamilyPageTest(GetParam().family, "n8px-images") {}
};

// Where the family asks for it, only a page that counts as connected writes
// an image; otherwise it warns "*081" and leaves the mouse and the pointer
// settings as they were.
TEST_P(ImportGateTest, AnImportOrPresetWhileNotConnectedIsWrittenOnlyWithoutTheGate) {
  OpenPage();
  const base::CWideString file = WriteFile("valid.bin", DeviceImage());
  const PointerSettingsRecord pointer = PointerSettings;
  N8Px().connected = 0;
  ClearCalls();
  Send(GetParam().op, GetParam().arg, GetParam().withFile ? file : base::CWideString());
  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), GetParam().written ? 1 : 0);
  if (!GetParam().written) {
    EXPECT_THAT(warnings_, ElementsAre(base::CWideString(u"*081")));
    EXPECT_TRUE(PointerSettings == pointer);
  }
  Settle();
}

INSTANTIATE_TEST_SUITE_P(
    Families, ImportGateTest,
    ::testing::Values(GateCase{{"N8PAImport"}, DeviceFamily::N8PA, 11, 0, true, true},
                      GateCase{{"N8PCImport"}, DeviceFamily::N8PC, 11, 0, true, false},
                      GateCase{{"N8PCPreset3"}, DeviceFamily::N8PC, 9, 2, false, false},
                      GateCase{{"N8RBImport"}, DeviceFamily::N8RB, 11, 0, true, false},
                      GateCase{{"N8RBPreset3"}, DeviceFamily::N8RB, 15, 2, false, false}),
    testsupport::CaseName());

struct NothingWrittenCase : testsupport::NamedCase {
  const char* refusedCall;  // its stem, before "_<code>"; null: the import file is missing
};

class NothingWrittenTest : public N8PxFamilyTest {
 protected:
  static constexpr std::array<NothingWrittenCase, 2> kCases = {
      {{{"MissingFile"}, nullptr}, {{"WriteRefused"}, "EEPROM_Write_Configuration"}}};
};

// An import that wrote nothing leaves no panel waiting for a mouse that
// does not restart; a missing file says nothing.
TEST_P(NothingWrittenTest, ThePanelIsEnabledAgainAtOnce) {
  OpenPage();
  for (const NothingWrittenCase& c : kCases) {
    base::CWideString path = WriteFile("valid.bin", DeviceImage());
    if (c.refusedCall != nullptr) {
      EMU(F(), emu_fail_call)(Entry(c.refusedCall).c_str(), 1);
    } else {
      path = base::CWideString::FromUtf8((folder_ / "missing.bin").string());
    }
    Send(11, 0, path);
    if (c.refusedCall != nullptr) {
      EMU(F(), emu_fail_call)(Entry(c.refusedCall).c_str(), 0);
    } else {
      EXPECT_THAT(warnings_, IsEmpty());
    }
    EXPECT_TRUE(Panel()->IsEnabled()) << c.name;
  }
}

// --- Fire keys ---------------------------------------------------------------------------

TEST_P(N8PxFamilyTest, AFireCountOf1IsShownAndSentAs2) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_count1"), u"1"));
  EXPECT_EQ(driver_->Text(Name(u"result_fire_count1")), u"2");
  EXPECT_THAT(SentOps(), ElementsAre(4));
  Settle();
  EXPECT_EQ(MouseFireKey(0).count, 1);
}

// A count of 3 rewrites the bindings that follow the key in every binding
// table of the family; one whose time is 0 keeps its bytes.
TEST_P(N8PxFamilyTest, AFireCountOf3RewritesTheKeysBindingsInEveryTable) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  const size_t tables = N8Px().Traits().readPlan.bindingTables;
  ASSERT_GE(ButtonCount(), 3);
  const int32_t old = N8PxBuffers().fireKeys[1].count;
  const auto oldB1 = static_cast<uint8_t>(old | 0x10);
  for (size_t p = 0; p < tables; ++p) Bind(static_cast<int32_t>(p), p, {6, oldB1, 0x00, 0x20});
  Bind(0, 2, {6, oldB1, 0x00, 0x00});  // no time: not the key's
  driver_->Find(Name(u"result_fire_time2"))->SetText(u"32");
  driver_->Get<kit::CCheckBoxUI>(Name(u"result_fire_continue2"))->SetChecked(false, false);

  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_count2"), u"3"));
  EXPECT_THAT(SentOps(), ElementsAre(5));
  Settle();

  for (size_t p = 0; p < tables; ++p) {
    EXPECT_EQ(Bytes(MouseBinding(static_cast<int32_t>(p), p)), (std::vector<int>{6, 2 | 0x10, 0, 0x20}))
        << "table " << p;
  }
  EXPECT_EQ(Bytes(MouseBinding(0, 2)), (std::vector<int>{6, oldB1, 0, 0}));
  EXPECT_EQ(MouseFireKey(1).count, 2);
}

// --- The LED effect set ------------------------------------------------------------------

// The N8RB mouse keeps a speed and brightness per effect set; the page
// addresses the set its layout names ("RGB" on "result_mode_speed_N8RB").
class N8RBLedEffectSetTest : public FamilyPageTest {
 protected:
  N8RBLedEffectSetTest() : FamilyPageTest(DeviceFamily::N8RB, "n8px-images") {}
  // Speed and brightness of the RGB set, then of the other one.
  static constexpr size_t kRgbPair = 12;
  static constexpr size_t kOtherPair = 14;
};

TEST_F(N8RBLedEffectSetTest, TheReadAndTheLedWriteAddressTheRgbSet) {
  std::vector<uint8_t> image = DeviceImage();
  image.at(kRgbPair) = 1;
  image.at(kRgbPair + 1) = 7;
  image.at(kOtherPair) = 3;
  image.at(kOtherPair + 1) = 9;
  LoadDevice(image);
  OpenPage();
  EXPECT_EQ(N8PxBuffers().ledSpeed, 1);
  EXPECT_EQ(N8PxBuffers().ledBrightness, 7);

  ShowTab(u"led_Settings");
  ASSERT_TRUE(driver_->DragSlider(Name(u"result_mode_speed"), 4));
  EXPECT_THAT(SentOps(), ElementsAre(8));
  Settle();
  image = DeviceImage();
  EXPECT_EQ(image.at(kRgbPair), 4);
  EXPECT_EQ(image.at(kRgbPair + 1), 7);
  EXPECT_EQ(image.at(kOtherPair), 3);
  EXPECT_EQ(image.at(kOtherPair + 1), 9);
}

// An N8RB LED option names its effect in its user data; one that names no
// number stands for effect 0.
class N8RBLedOptionUserDataTest : public FamilyPageTest {
 protected:
  N8RBLedOptionUserDataTest() : FamilyPageTest(DeviceFamily::N8RB, "n8px-images") {}
  void SetUp() override {
    FamilyPageTest::SetUp();
    // The program's skin, with option 3's user data no number.
    const std::filesystem::path skin = folder_ / "skin";
    std::filesystem::remove_all(skin);
    const std::filesystem::path shipped =
        std::filesystem::path(kit::CPaintManagerUI::GetModuleFolder().ToUtf8()) / "res" / "Skin";
    std::filesystem::copy(shipped, skin, std::filesystem::copy_options::recursive);
    const std::filesystem::path layout = skin / "XML" / "MousePage_N8RB.xml";
    std::ifstream in(layout, std::ios::binary);
    std::string xml{std::istreambuf_iterator<char>(in), {}};
    in.close();
    const size_t option = xml.find("name=\"result_LED_mode_3_N8RB\"");
    ASSERT_NE(option, std::string::npos);
    const size_t data = xml.find("userdata=\"3\"", option);
    ASSERT_NE(data, std::string::npos);
    xml.replace(data, std::string("userdata=\"3\"").size(), "userdata=\"three\"");
    std::ofstream(layout, std::ios::binary) << xml;
    testsupport::ResetKitScreen(base::CWideString::FromUtf8((skin / "").string()));
  }
};

TEST_F(N8RBLedOptionUserDataTest, AnOptionWhoseUserDataIsNoNumberSelectsEffect0) {
  PatchDevice(kImageLedMode, 5);
  OpenPage();
  ASSERT_EQ(N8PxBuffers().ledMode, 5);
  ShowTab(u"led_Settings");
  ASSERT_TRUE(driver_->Click(u"result_LED_mode_3_N8RB"));
  EXPECT_THAT(SentOps(), ElementsAre(8));
  EXPECT_EQ(N8PxBuffers().ledMode, 0);
  Settle();
  EXPECT_EQ(DeviceImage().at(kImageLedMode), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, N8PxFamilyTest, ::testing::ValuesIn(kN8PxCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, NothingWrittenTest, ::testing::ValuesIn(kN8PxCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, FamilyOneWriteTest, ::testing::ValuesIn(kN8PxCases), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
