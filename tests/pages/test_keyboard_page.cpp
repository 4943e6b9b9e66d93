// The keyboard page as a user meets it, in the real main window against the
// emulated keyboard: key pictures, profiles, LED controls, the write-all,
// export, import and reset, and the keyboard going and coming back.

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <map>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/TextResources.h"
#include "device/DLLFunctionManager.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Hooks.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/support/CallLogThreads.h"
#include "tests/support/NamedCases.h"

namespace pagetest {
namespace {

// Works the keyboard page through its controls and compares three places after each step: what the
// controls show, what the program's buffers (DeviceState_R4K, KeyMaps_R4K, FnKeyMaps_R4K) hold,
// and what the emulated keyboard's image and call log say. The usual course is to patch the device
// image, open the page so that it reads the patch, clear the call log, act, settle and check. That
// order matters: a patch made after the opening is not shown until the next read, and an uncleared
// log still holds the opening's calls. Edits stay in the buffers until a click on write_data_R4K
// hands them to the keyboard.
class KeyboardPageTest : public FamilyPageTest {
 protected:
  KeyboardPageTest() : FamilyPageTest(kR4K, "keyboard-images") {}
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- The key pictures ----

// The factory codes of the keys "KB_06" and "KB_09": their caps say F6 and F9.
constexpr int32_t kF6 = 0x3F;
constexpr int32_t kF9 = 0x42;

// One row of the picture table: the key's factory code, the code it has now, when the picture is
// chosen, and the picture's name. The moment matters because the same pair of codes gives
// different names, such as "Image\\key_normal.png" at a refresh and "key_normal.png" right after
// an edit.
struct KeyImageCase : testsupport::NamedCase {
  int32_t defaultCode;
  int32_t assignedCode;
  pages::KeyImageMoment moment;
  std::u16string_view image;
};

class KeyboardKeyImageTest : public ::testing::TestWithParam<KeyImageCase> {};

// Needs no page or device, as the picture follows from the three arguments alone. Both sides are
// turned into UTF-8 so that a mismatch prints as readable text.
TEST_P(KeyboardKeyImageTest, TheKeyShowsWhetherItStillDoesItsDefaultJob) {
  const KeyImageCase& c = GetParam();
  EXPECT_EQ(base::CWideString(pages::KeyImageOf(c.defaultCode, c.assignedCode, c.moment)).ToUtf8(),
            base::CWideString(c.image).ToUtf8());
}

using pages::KeyImageMoment;
// The rows pin two rules. At a refresh the space bar's code 0x2C has pictures of its own, for the
// space bar itself and for another key given that code; a space bar given 0x04 gets the plain
// changed picture. Right after an edit only changed or unchanged counts, so 0x2C gets no picture
// of its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardKeyImageTest,
    ::testing::Values(
        KeyImageCase{{"SpaceBarUnchanged"}, 0x2C, 0x2C, KeyImageMoment::Refresh, u"Image\\key_normal_Spacebar.png"},
        KeyImageCase{{"KeyGivenTheSpaceBar"}, 0x04, 0x2C, KeyImageMoment::Refresh, u"Image\\key_change_Spacebar.png"},
        KeyImageCase{{"SpaceBarGivenA"}, 0x2C, 0x04, KeyImageMoment::Refresh, u"Image\\key_change.png"},
        KeyImageCase{{"KeyUnchanged"}, 0x04, 0x04, KeyImageMoment::Refresh, u"Image\\key_normal.png"},
        KeyImageCase{{"KeyChanged"}, 0x04, 0x05, KeyImageMoment::Refresh, u"Image\\key_change.png"},
        KeyImageCase{{"MacroKey"}, 0x04, 0xC0, KeyImageMoment::Refresh, u"Image\\key_change.png"},
        KeyImageCase{{"AfterEditUnchanged"}, 0x04, 0x04, KeyImageMoment::AfterEdit, u"key_normal.png"},
        KeyImageCase{{"AfterEditChanged"}, 0x04, 0x05, KeyImageMoment::AfterEdit, u"key_change.png"},
        KeyImageCase{{"AfterEditSpaceBarUnchanged"}, 0x2C, 0x2C, KeyImageMoment::AfterEdit, u"key_normal.png"},
        KeyImageCase{{"AfterEditKeyGivenTheSpaceBar"}, 0x04, 0x2C, KeyImageMoment::AfterEdit, u"key_change.png"}),
    testsupport::CaseName());

// Each factory key does what its cap says: "KB_4F" is the space bar (0x2C).
TEST_F(KeyboardPageTest, AReadShowsTheSpaceBarPicturesBothWays) {
  // The hexadecimal end of a key's name is the offset of its byte in the profile record, so KB_04
  // lies at ProfileOffset(0) + 0x04. The two keys swap codes here: KB_04 becomes a space bar and
  // KB_4F stops being one.
  PatchDevice([](std::vector<uint8_t>& image) {
    image[ProfileOffset(0) + 0x04] = 0x2C;
    image[ProfileOffset(0) + 0x4F] = 0x04;
  });
  OpenPage();
  EXPECT_EQ(driver_->Image(u"KB_04"), u"Image\\key_change_Spacebar.png");
  EXPECT_EQ(driver_->Image(u"KB_4F"), u"Image\\key_change.png");
  // KB_05 was not patched; it shows that the changed pictures go only to keys whose code differs
  // from the factory one.
  EXPECT_EQ(driver_->Image(u"KB_05"), u"Image\\key_normal.png");
}

// ---- Profiles ----

// The program's keyboard page, counting its refreshes.
class CountingKeyboardPage : public pages::CDialogKeySetting {
 public:
  CountingKeyboardPage(kit::CWindowWnd* owner, pages::PageServices services, std::atomic<int>& refreshes)
      : CDialogKeySetting(owner, std::move(services)), refreshes_(refreshes) {}

 protected:
  // Counts and then runs the real refresh, so the page still shows everything the checks look at.
  void ShowSettings() override {
    ++refreshes_;
    CDialogKeySetting::ShowSettings();
  }

 private:
  // Belongs to the test, which sets it back to 0 after the opening so that only the refreshes
  // caused by the click are counted.
  std::atomic<int>& refreshes_;
};

TEST_F(KeyboardPageTest, OneClickOnTheSecondProfileShowsItOnceAndWritesNothing) {
  // The two profiles are made to differ in a key, the effect, the speed, the brightness and the
  // sync box, so a control still showing profile 0 after the switch is caught by its value.
  PatchDevice([](std::vector<uint8_t>& image) {
    image[ProfileOffset(1) + 0x07] = 0x09;
    image[LedByte(0, kLedType)] = 1;
    image[LedByte(1, kLedType)] = 5;
    image[LedByte(1, kLedSpeed)] = 3;
    image[LedByte(1, kLedBrightness)] = 1;
    image[LedByte(1, kLedSync)] = 1;
  });
  std::atomic<int> refreshes = 0;
  // Puts the counting page in place of the keyboard's page and gives null for the other families,
  // for which the test has no page of its own.
  OpenPage(true, {}, [&](DeviceFamily family, kit::CWindowWnd* owner, const pages::PageServices& services) -> app::DevicePage* {
    return family == kR4K ? new CountingKeyboardPage(owner, services, refreshes) : nullptr;
  });
  ASSERT_TRUE(driver_->Checked(u"profile0"));
  EXPECT_EQ(driver_->Image(u"KB_07"), u"Image\\key_normal.png");
  EXPECT_EQ(driver_->Selection(u"led_type_combo"), 1);
  // The opening read the keyboard and refreshed the page; both records start afresh here, or the
  // checks for one refresh and no calls would include the opening's.
  ClearCalls();
  refreshes = 0;

  ASSERT_TRUE(driver_->Click(u"profile1"));
  driver_->Pump();

  // Choosing profile1 also unticks profile0, so one click changes two options. A page that
  // refreshed for both changes would give 2 here.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(DeviceState_R4K.profile, 1);
  EXPECT_TRUE(driver_->Checked(u"profile1"));
  EXPECT_FALSE(driver_->Checked(u"profile0"));
  EXPECT_EQ(driver_->Image(u"KB_07"), u"Image\\key_change.png");
  EXPECT_EQ(driver_->Selection(u"led_type_combo"), 5);
  EXPECT_EQ(driver_->Value(u"led_Speed"), 3);
  EXPECT_EQ(driver_->Value(u"led_light"), 1);
  EXPECT_EQ(driver_->Text(u"led_Speed_dispaly"), u"3");
  EXPECT_EQ(driver_->Text(u"led_light_display"), u"1");
  EXPECT_TRUE(driver_->Checked(u"led_sync"));
  EXPECT_THAT(CallLines(), IsEmpty()) << "a profile switch asks nothing of the keyboard";
}

// ---- LED controls ----

// Records the current profile's brightness byte each time the slider moves.
class BrightnessWhileDragging : public kit::INotifyUI {
 public:
  explicit BrightnessWhileDragging(kit::CPaintManagerUI& manager) : manager_(manager) {
    manager_.AddNotifyListener(this);
  }
  // The listener is a local of the test and goes before the window does, so it must take itself
  // off the list or the manager would keep a pointer to a dead object.
  ~BrightnessWhileDragging() override { manager_.RemoveNotifyListener(this); }
  void OnNotify(kit::TNotifyUI& msg) override {
    // A notification may come without a sender, hence the null check before the name is asked.
    // Only the changing notifications count; the release, which stores the byte, comes as another
    // type.
    if (msg.sender != nullptr && msg.sender->GetName() == u"led_light" && msg.type == kit::notify::kValueChanging) {
      // Reads profile 0's record, so the listener only fits a test that stays on the first
      // profile.
      bytes.push_back(DeviceState_R4K.ledSettings[0].brightness);
    }
  }
  std::vector<int> bytes;

 private:
  kit::CPaintManagerUI& manager_;
};

TEST_F(KeyboardPageTest, DraggingTheBrightnessMovesOnlyItsLabelAndTheReleaseStoresTheByte) {
  // Brightness starts at 1 and is dragged to 3, so a byte stored too early differs from 1. The
  // sync byte is set to 1 because it belongs to the same LED record: storing the brightness must
  // not clear it.
  PatchDevice([](std::vector<uint8_t>& image) {
    image[LedByte(0, kLedBrightness)] = 1;
    image[LedByte(0, kLedSync)] = 1;
  });
  OpenPage();
  ASSERT_EQ(driver_->Value(u"led_light"), 1);
  ClearCalls();
  BrightnessWhileDragging dragging(frame_->GetPaintManager());

  ASSERT_TRUE(driver_->DragSlider(u"led_light", 3));
  driver_->Pump();

  // Without this the loop below would pass on an empty list, when no changing notification had
  // come at all.
  ASSERT_FALSE(dragging.bytes.empty());
  for (int byte : dragging.bytes) EXPECT_EQ(byte, 1) << "stored while the thumb still moved";
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].brightness, 3);
  EXPECT_EQ(driver_->Text(u"led_light_display"), u"3");
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].sync, 1);
  EXPECT_TRUE(driver_->Checked(u"led_sync"));
  // The other profile's brightness must still be what the keyboard holds, as nothing has been
  // written to it yet.
  EXPECT_EQ(DeviceState_R4K.ledSettings[1].brightness, DeviceImage()[LedByte(1, kLedBrightness)]);
  EXPECT_THAT(CallLines(), IsEmpty()) << "the keyboard learns it with the write-all";
}

// A value of the sync byte on the keyboard and how the box shows it. The value 2 is neither off
// nor on: the box stays unticked, yet the byte has to survive.
struct SyncCase : testsupport::NamedCase {
  uint8_t byte;
  bool ticked;
};

class KeyboardLedSyncTest : public KeyboardPageTest, public ::testing::WithParamInterface<SyncCase> {};

// The box is ticked exactly when the byte is 1; a refresh leaves the byte as
// it is, and the user's choice comes back with every refresh and write-all.
TEST_P(KeyboardLedSyncTest, TheBoxAndTheByteRoundTripThroughARefreshAndAWriteAll) {
  const SyncCase& c = GetParam();
  PatchDevice([&](std::vector<uint8_t>& image) { image[LedByte(0, kLedSync)] = c.byte; });
  OpenPage();
  EXPECT_EQ(driver_->Checked(u"led_sync"), c.ticked);
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].sync, c.byte);

  // Written back before anything is clicked. A page that built the byte from the box would turn an
  // unknown 2 into 0 here.
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(DeviceImage()[LedByte(0, kLedSync)], c.byte) << "the write-all gives back what it read";
  EXPECT_THAT(warnings_, IsEmpty());

  ASSERT_TRUE(driver_->Click(u"led_sync"));
  driver_->Pump();
  // The click flips what the box showed, not the byte: 1 was ticked and becomes 0, while 0 and 2
  // were both unticked and become 1.
  const uint8_t chosen = c.ticked ? 0 : 1;
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].sync, chosen);
  // Leaving the profile and coming back makes the page set the box from the buffer again, which
  // shows that the choice was stored and not just left standing in the control.
  ASSERT_TRUE(driver_->Click(u"profile1"));
  ASSERT_TRUE(driver_->Click(u"profile0"));
  driver_->Pump();
  EXPECT_EQ(driver_->Checked(u"led_sync"), !c.ticked) << "the next refresh shows the choice";
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].sync, chosen);
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(DeviceImage()[LedByte(0, kLedSync)], chosen);
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyboardLedSyncTest,
                         ::testing::Values(SyncCase{{"Off"}, 0, false}, SyncCase{{"On"}, 1, true},
                                           SyncCase{{"UnknownValue"}, 2, false}),
                         testsupport::CaseName());

// The list's index is the byte itself: entry 6 is stored, and later written, as 6.
TEST_F(KeyboardPageTest, AnEffectChosenIsStoredForTheCurrentProfileOnly) {
  OpenPage();
  // Taken from the buffer before the choice, so the check holds for whatever effect the second
  // profile came with.
  const uint8_t other = DeviceState_R4K.ledSettings[1].type;
  ASSERT_TRUE(driver_->Select(u"led_type_combo", 6));
  driver_->Pump();
  EXPECT_EQ(DeviceState_R4K.ledSettings[0].type, 6);
  EXPECT_EQ(DeviceState_R4K.ledSettings[1].type, other);
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(DeviceImage()[LedByte(0, kLedType)], 6);
}

// ---- The key dialog ----

struct KeyDialogCase : testsupport::NamedCase {
  // True opens the dialog from FN_Setting and looks in the FN map; false opens it from KB_09 and
  // looks in the map of the plain keys.
  bool fnKey;
  // What the dialog does with its copy: the name it ends on (empty: the one
  // given) and the code it gives, and whether the user pressed OK; none: no
  // dialog in the program.
  std::u16string_view endsOn;
  std::optional<int32_t> code;
  bool ok;
  // The map name whose record must change, and the picture after OK.
  std::u16string_view changed;
  // Always the picture of KB_09, also in the FN cases. There it has to stay the changed picture of
  // the opening, as an FN key has no say in it.
  std::u16string_view image;
};

class KeyboardKeyDialogTest : public KeyboardPageTest, public ::testing::WithParamInterface<KeyDialogCase> {};

TEST_P(KeyboardKeyDialogTest, TheKeyTakesTheDialogsCopyOnlyOnOk) {
  const KeyDialogCase& c = GetParam();
  // KB_09 of the second profile starts away from its factory code, so going back to the default is
  // a visible change: 0x22 becomes 0x42 and the picture turns to key_normal.png.
  PatchDevice([](std::vector<uint8_t>& image) { image[ProfileOffset(1) + 0x09] = 0x22; });
  std::vector<base::CWideString> asked;
  OpenPage(true, [&](pages::PageServices& services) {
    // A case without a code takes the dialog out of the services, and the click on the key must
    // then do nothing.
    if (!c.code) {
      services.editKeyboardKey = nullptr;
      return;
    }
    services.editKeyboardKey = [&](kit::CWindowWnd*, pages::KeyboardKeyChoice& choice) {
      asked.push_back(choice.name);
      EXPECT_EQ(choice.profile, 1);
      // The dialog works on a copy, not on the page's record.
      const KeyAssignmentMap& map = c.fnKey ? FnKeyMaps_R4K[1] : KeyMaps_R4K[1];
      // Compares addresses: were the choice to refer to the page's own record, the edits below
      // would reach the map even when the dialog is cancelled.
      EXPECT_NE(&choice.key, map.at(choice.name).get());
      if (!c.endsOn.empty()) choice.name = base::CWideString(c.endsOn);
      choice.key.assignedCode = *c.code;
      choice.key.type = kKeyTypeKey;
      // The && keeps a cancelled dialog from applying anything, though the copy has been changed
      // by then. Only the answer and the apply step part OK from Cancel.
      return c.ok && ApplyAsTheDialogDoes(choice);
    };
  });
  ASSERT_TRUE(driver_->Click(u"profile1"));
  driver_->Pump();
  std::map<base::CWideString, int32_t> profile0;
  for (const auto& [name, key] : KeyMaps_R4K[0]) profile0[name] = key->assignedCode;
  // Plain and FN keys go into one map; their names cannot collide, since the FN ones start with
  // "FN_". The check below uses that prefix to find the right map again.
  std::map<base::CWideString, int32_t> before;
  for (const auto& [name, key] : KeyMaps_R4K[1]) before[name] = key->assignedCode;
  for (const auto& [name, key] : FnKeyMaps_R4K[1]) before[name] = key->assignedCode;
  const size_t keyCount = KeyMaps_R4K[1].size() + FnKeyMaps_R4K[1].size();
  ClearCalls();

  ASSERT_TRUE(driver_->Click(c.fnKey ? u"FN_Setting" : u"KB_09"));
  driver_->Pump();

  if (c.code) {
    EXPECT_THAT(asked, ElementsAre(c.fnKey ? u"FN_1" : u"KB_09"));
  }
  // A lookup that inserts a missing name would show here, above all in the case that ends on
  // FN_13, which the map lacks.
  EXPECT_EQ(KeyMaps_R4K[1].size() + FnKeyMaps_R4K[1].size(), keyCount) << "no key added to a map";
  for (const auto& [name, code] : before) {
    const KeyAssignmentMap& map = name.Left(3) == u"FN_" ? FnKeyMaps_R4K[1] : KeyMaps_R4K[1];
    const int32_t now = map.at(name)->assignedCode;
    // A case with an empty name matches no key, so every code must then equal its snapshot.
    if (name == base::CWideString(c.changed)) {
      EXPECT_EQ(now, *c.code) << name.ToUtf8();
    } else {
      EXPECT_EQ(now, code) << name.ToUtf8();
    }
  }
  for (const auto& [name, key] : KeyMaps_R4K[0]) EXPECT_EQ(key->assignedCode, profile0.at(name)) << name.ToUtf8();
  // A picture without the "Image\\" folder comes from the edit just made; one with it is still
  // from the last refresh. The cancelled and FN cases expect the latter, so KB_09 was not redrawn
  // as edited.
  EXPECT_EQ(driver_->Image(u"KB_09"), base::CWideString(c.image));
  EXPECT_THAT(CallLines(), IsEmpty()) << "the keyboard learns it with the write-all";

  // The next refresh shows the key in the table's pictures.
  ASSERT_TRUE(driver_->Click(u"profile0"));
  // Switching away and back refreshes the second profile, which replaces the bare name left by an
  // edit. After OkReassigned, for example, key_change.png becomes Image\key_change.png.
  ASSERT_TRUE(driver_->Click(u"profile1"));
  driver_->Pump();
  const KeyAssignment& shown = *KeyMaps_R4K[1].at(u"KB_09");
  EXPECT_EQ(driver_->Image(u"KB_09"),
            base::CWideString(pages::KeyImageOf(shown.defaultCode, shown.assignedCode, KeyImageMoment::Refresh)));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, KeyboardKeyDialogTest,
    ::testing::Values(
        // KB_09 of profile 1 starts reassigned (0x22).
        KeyDialogCase{{"OkBackToItsDefault"}, false, u"", kF9, true, u"KB_09", u"key_normal.png"},
        KeyDialogCase{{"OkReassigned"}, false, u"", 0x05, true, u"KB_09", u"key_change.png"},
        KeyDialogCase{{"Cancelled"}, false, u"", 0x05, false, u"", u"Image\\key_change.png"},
        KeyDialogCase{{"NoDialog"}, false, u"", std::nullopt, false, u"", u"Image\\key_change.png"},
        KeyDialogCase{{"FnKeyOk"}, true, u"", 0x05, true, u"FN_1", u"Image\\key_change.png"},
        KeyDialogCase{{"FnListMovedToAnotherKey"}, true, u"FN_3", 0x06, true, u"FN_3", u"Image\\key_change.png"},
        KeyDialogCase{{"FnListMovedToAKeyTheMapLacks"}, true, u"FN_13", 0x06, true, u"", u"Image\\key_change.png"}),
    testsupport::CaseName());

TEST_F(KeyboardPageTest, AClickOnAControlThatIsNoKeyAddsNothingToTheKeyMap) {
  // The FN list's dialog opens and is cancelled.
  OpenPage(true, [](pages::PageServices& services) {
    services.editKeyboardKey = [](kit::CWindowWnd*, pages::KeyboardKeyChoice&) { return false; };
  });
  // Both profiles are counted because the clicks pass through the second one and end on the first;
  // a name added under either would show.
  const size_t keys0 = KeyMaps_R4K[0].size();
  const size_t keys1 = KeyMaps_R4K[1].size();
  for (const char16_t* name : {u"FN_Setting", u"profile1", u"profile0", u"led_sync"}) {
    ASSERT_TRUE(driver_->Click(name)) << base::CWideString(name).ToUtf8();
    driver_->Pump();
  }
  EXPECT_EQ(KeyMaps_R4K[0].size(), keys0);
  EXPECT_EQ(KeyMaps_R4K[1].size(), keys1);
  // count() looks without inserting, where operator[] would itself add the key whose absence is
  // being checked.
  EXPECT_EQ(KeyMaps_R4K[0].count(u"FN_Setting"), 0u);
}

struct MacroManagerCase : testsupport::NamedCase {
  bool opener;
};

class KeyboardMacroManagerButtonTest : public KeyboardPageTest, public ::testing::WithParamInterface<MacroManagerCase> {};

// The button must look dead when it can do nothing: without an opener it is unreachable and the
// click is refused, with one the click opens the manager exactly once.
TEST_P(KeyboardMacroManagerButtonTest, TheButtonIsLiveExactlyWhenTheProgramCanOpenTheManager) {
  int opened = 0;
  OpenPage(true, [&](pages::PageServices& services) {
    // Cleared first, so that an opener the program may have put there cannot make the case without
    // one pass or fail by chance.
    services.openKeyboardMacroManager = nullptr;
    if (GetParam().opener) services.openKeyboardMacroManager = [&](kit::CWindowWnd*, const pages::PageServices&) { ++opened; };
  });
  EXPECT_EQ(driver_->Reachable(u"macro_manager"), GetParam().opener);
  EXPECT_EQ(driver_->Click(u"macro_manager"), GetParam().opener);
  driver_->Pump();
  EXPECT_EQ(opened, GetParam().opener ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Program, KeyboardMacroManagerButtonTest,
                         ::testing::Values(MacroManagerCase{{"WithOpener"}, true},
                                           MacroManagerCase{{"WithoutOpener"}, false}),
                         testsupport::CaseName());

// ---- Write-all ----

// One shared combination table, laid out in the order the keys use it, as
// the program writes it: a read and a write-all give the keyboard back
// every record as it was.
TEST_F(KeyboardPageTest, AReadThenAWriteAllKeepsEveryCombination) {
  // Each pair is stored high byte first, so 0x8104 lies in the record as 0x81, 0x04. Both profiles
  // get the same table.
  constexpr std::array<uint16_t, 3> kTable = {0x8104, 0x0405, 0x8206};
  PatchDevice([&](std::vector<uint8_t>& image) {
    for (int p = 0; p < 2; ++p) {
      uint8_t* record = image.data() + ProfileOffset(p);
      for (size_t n = 0; n < kTable.size(); ++n) {
        record[R4K_PROFILE_COMBO_OFFSET + 2 * n] = static_cast<uint8_t>(kTable[n] >> 8);
        record[R4K_PROFILE_COMBO_OFFSET + 2 * n + 1] = static_cast<uint8_t>(kTable[n] & 0xFF);
      }
    }
    // 0xE0 goes with the table's first pair, as in the captured-key cases further down, and 0xE1
    // and 0xE2 with the next two. The second profile starts at 0xE1, so its record comes back
    // unchanged only if the table is shared and not rebuilt from that profile's keys alone.
    image[ProfileOffset(0) + 0x10] = 0xE0;
    image[ProfileOffset(0) + 0x20] = 0xE1;
    image[ProfileOffset(1) + 0x11] = 0xE1;
    // FN keys are counted from 1, so number 2 lies one byte after the start of the FN part:
    // R4K_PROFILE_FN_OFFSET - 1 + 2.
    image[ProfileOffset(1) + R4K_PROFILE_FN_OFFSET - 1 + 2] = 0xE2;
  });
  const std::vector<uint8_t> before = DeviceImage();
  OpenPage();
  ClearCalls();
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(Calls("Device_WriteProFileData"), 2);
  EXPECT_EQ(WrittenPart(DeviceImage()), WrittenPart(before));
  EXPECT_THAT(warnings_, IsEmpty());
}

// Pins the order of the calls: the keyboard is opened first, then come both profile records, the
// active profile's index and both LED records, and the reload is last, after everything has been
// written.
TEST_F(KeyboardPageTest, AWriteAllRunsOnTheWorkerInThePartsOrder) {
  OpenPage();
  ClearCalls();
  ClickAndSettle(u"write_data_R4K");
  std::vector<std::string> names;
  // Keeps the part before the first space, which is the call's name; a line without a space is
  // kept whole.
  for (const std::string& line : CallLines()) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_THAT(names, ElementsAre("InitMCUDevice", "Device_WriteProFileData", "Device_WriteProFileData",
                                 "Device_WriteProFileIndex", "Device_WriteLedData", "Device_WriteLedData",
                                 "Device_ReloadDevice"));
}

// A refused profile write: the other calls still run, then the page reads the
// keyboard again, shows what it holds and warns.
TEST_F(KeyboardPageTest, ARefusedProfileWriteIsReadBackAndWarned) {
  OpenPage(true, [](pages::PageServices& services) {
    // Stands in for the dialog and gives the key 0x05, so the buffer differs from the keyboard
    // when the write is refused.
    services.editKeyboardKey = [](kit::CWindowWnd*, pages::KeyboardKeyChoice& choice) {
      choice.key.assignedCode = 0x05;
      return ApplyAsTheDialogDoes(choice);
    };
  });
  ASSERT_TRUE(driver_->Click(u"KB_09"));
  driver_->Pump();
  ASSERT_EQ(driver_->Image(u"KB_09"), u"key_change.png");
  // A 1 makes every such call fail until it is switched off with 0, so both profiles' writes are
  // refused and not just the first.
  EMU(kR4K, emu_fail_call)("Device_WriteProFileData", 1);
  ClearCalls();

  ClickAndSettle(u"write_data_R4K");

  EXPECT_EQ(Calls("Device_WriteProFileData"), 2);
  EXPECT_EQ(Calls("Device_WriteLedData"), 2);
  EXPECT_EQ(Calls("Device_ReloadDevice"), 1);
  EXPECT_GE(Calls("Device_GetProFileData"), 2) << "read again";
  // The edit is lost on purpose: the keyboard never took it, so reading again puts F9 back into
  // the buffer and the page shows what the keyboard really does.
  EXPECT_EQ(KeyMaps_R4K[0].at(u"KB_09")->assignedCode, kF9);
  EXPECT_EQ(driver_->Image(u"KB_09"), u"Image\\key_normal.png");
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kWriteRefusedText)));
  EXPECT_TRUE(driver_->Enabled(u"device_keyboard_page"));
}

TEST_F(KeyboardPageTest, AWriteAllWithTheKeyboardGoneWarnsAndShowsTheNotConnectedState) {
  OpenPage();
  // Set after the opening, so the page believes it is connected and learns of the loss only when
  // the write-all tries to open the keyboard.
  EMU(kR4K, emu_fail_call)("InitMCUDevice", 1);
  ClearCalls();
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(DeviceWrites(), 0);
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kKeyboardNotOpenedText)));
  EXPECT_EQ(Keyboard().connected, 0);
  EXPECT_FALSE(driver_->Enabled(u"device_keyboard_page"));
  EXPECT_TRUE(driver_->Visible(u"no_device_R4K"));
}

// Whether the LED read goes on failing when the write-all comes, or answers by then.
struct PartlyReadCase : testsupport::NamedCase {
  bool stillFailing;
};

class KeyboardPartlyReadTest : public KeyboardPageTest, public ::testing::WithParamInterface<PartlyReadCase> {};

// The LED read failed at start: the buffers do not hold the keyboard's LED
// records, so a write-all must not give them to it.
TEST_P(KeyboardPartlyReadTest, AWriteAllAfterAPartlyFailedReadReadsAgainFirst) {
  // Values to recognise the keyboard's own records by: if the write-all sent buffers that were
  // never filled, the image would no longer hold this 2 and 3.
  PatchDevice([](std::vector<uint8_t>& image) {
    image[LedByte(0, kLedBrightness)] = 2;
    image[LedByte(1, kLedSpeed)] = 3;
  });
  // Must be set before the page opens, as it is the opening's read that has to fail. The keyboard
  // still counts as connected, so the page stays live with LED buffers it cannot vouch for.
  EMU(kR4K, emu_fail_call)("Device_GetLedData", 1);
  OpenPage();
  ASSERT_EQ(Keyboard().connected, 1) << "the keyboard opened";
  const std::vector<uint8_t> before = DeviceImage();
  if (!GetParam().stillFailing) EMU(kR4K, emu_fail_call)("Device_GetLedData", 0);
  ClearCalls();

  ClickAndSettle(u"write_data_R4K");

  EXPECT_GE(Calls("Device_GetLedData"), 1);
  // If the repeated read fails too, nothing at all is written, not even the profiles that were
  // read well. If it answers, the write-all goes on without a warning and the slider shows the
  // keyboard's 2.
  if (GetParam().stillFailing) {
    EXPECT_EQ(DeviceWrites(), 0);
    EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kTransferFailedText)));
  } else {
    EXPECT_EQ(Calls("Device_WriteLedData"), 2);
    EXPECT_THAT(warnings_, IsEmpty());
    EXPECT_EQ(driver_->Value(u"led_light"), 2);
  }
  EXPECT_EQ(WrittenPart(DeviceImage()), WrittenPart(before));
}

INSTANTIATE_TEST_SUITE_P(LedRead, KeyboardPartlyReadTest,
                         ::testing::Values(PartlyReadCase{{"StillFailing"}, true},
                                           PartlyReadCase{{"AnswersNow"}, false}),
                         testsupport::CaseName());

// ---- Export, import, reset ----

TEST_F(KeyboardPageTest, AnExportThenAnImportRoundTripThroughTheProgramsFileDialog) {
  PatchDevice([](std::vector<uint8_t>& image) {
    image[LedByte(0, kLedBrightness)] = 3;
    image[ProfileOffset(0) + 0x09] = 0x22;
  });
  // Taken before the page opens; the exported file must equal it byte for byte.
  const std::vector<uint8_t> exported = DeviceImage();
  OpenPage();
  // The test runs on the UI thread, so this is the mark that thread leaves in the call log. It is
  // asked for before the log is cleared, so that nothing of the asking is counted among the calls
  // checked at the end.
  const std::string uiThread = testsupport::ThisThreadInCallLog(kR4K);
  ASSERT_FALSE(uiThread.empty());
  ClearCalls();
  platform::ScriptedFileDialogs dialogs;
  const base::CWideString file = base::CWideString::FromUtf8((folder_ / "keyboard.bin").string());

  // The busy animation plays while the keyboard is read.
  EMU(kR4K, emu_set_call_delay_ms)("Device_ReadEEPromData", 200);
  dialogs.Answer(file);
  ASSERT_TRUE(driver_->Click(u"save_data_R4K"));
  auto* busy = driver_->Get<kit::CGifAnimUI>(u"loading_gif");
  // Waits for the animation while the read is held up for 200 ms; without that delay the export
  // could be over before the test looked.
  EXPECT_TRUE(PumpUntil([&] { return busy->IsPlaying() && busy->IsVisible(); }));
  Settle();
  EMU(kR4K, emu_set_call_delay_ms)("Device_ReadEEPromData", 0);
  EXPECT_FALSE(busy->IsPlaying());
  EXPECT_FALSE(busy->IsVisible());
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(dialogs.Requests()[0].save);
  EXPECT_EQ(dialogs.Requests()[0].defaultExtension, u"bin");
  std::ifstream in(folder_ / "keyboard.bin", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), exported);

  // The keyboard changes; the import gives it the file back and the page shows it.
  LoadDevice(std::vector<uint8_t>(exported.size(), 0));
  // The answer is queued before the click, because the page asks for the file while it handles the
  // click. The keyboard holds only zeros now, so whatever matches the export afterwards came from
  // the file.
  dialogs.Answer(file);
  ClickAndSettle(u"import_data_R4K");
  EXPECT_EQ(DeviceImage(), exported);
  EXPECT_EQ(driver_->Value(u"led_light"), 3);
  EXPECT_EQ(driver_->Image(u"KB_09"), u"Image\\key_change.png");
  EXPECT_THAT(warnings_, IsEmpty());

  // Every call of both ran on the worker.
  const std::vector<std::string> calls = CallLines();
  // Makes sure that the loop below has calls to check; an empty log would pass it.
  EXPECT_GE(calls.size(), 4u);
  for (const std::string& line : calls) EXPECT_NE(testsupport::ThreadOfCallLine(line), uiThread) << line;
}

// The key is moved off its factory code first, so both the image and the picture have to change
// for the reset to show.
TEST_F(KeyboardPageTest, AResetGivesTheKeyboardTheDefaultImageFromTheWorker) {
  PatchDevice([](std::vector<uint8_t>& image) { image[ProfileOffset(0) + 0x09] = 0x22; });
  OpenPage();
  const std::string uiThread = testsupport::ThisThreadInCallLog(kR4K);
  ASSERT_FALSE(uiThread.empty());
  ClearCalls();
  ClickAndSettle(u"reset_data_R4K");
  EXPECT_EQ(Calls("Device_WriteEEpromData"), 1);
  EXPECT_EQ(DeviceImage()[ProfileOffset(0) + 0x09], kF9);
  EXPECT_EQ(driver_->Image(u"KB_09"), u"Image\\key_normal.png") << "read again";
  for (const std::string& line : CallLines()) EXPECT_NE(testsupport::ThreadOfCallLine(line), uiThread) << line;
  EXPECT_THAT(warnings_, IsEmpty());
}

struct RefusedExportCase : testsupport::NamedCase {
  const char* refused;  // the entry point that fails
  std::u16string_view warning;
};

class KeyboardRefusedExportTest : public KeyboardPageTest, public ::testing::WithParamInterface<RefusedExportCase> {};

// Each refused call has a warning of its own: a keyboard that does not open is told apart from one
// that opens but does not give its image. In both cases no file may be left behind.
TEST_P(KeyboardRefusedExportTest, AnExportTheKeyboardRefusesWritesNoFileAndWarns) {
  OpenPage();
  EMU(kR4K, emu_fail_call)(GetParam().refused, 1);
  platform::ScriptedFileDialogs dialogs;
  const std::filesystem::path file = folder_ / "refused.bin";
  // A file left by an earlier run would look like one written by this export.
  std::filesystem::remove(file);
  dialogs.Answer(base::CWideString::FromUtf8(file.string()));
  ClickAndSettle(u"save_data_R4K");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(GetParam().warning)));
  EXPECT_FALSE(driver_->Visible(u"loading_gif"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, KeyboardRefusedExportTest,
    ::testing::Values(RefusedExportCase{{"NotOpened"}, "InitMCUDevice", pages::kKeyboardNotOpenedText},
                      RefusedExportCase{{"ImageNotRead"}, "Device_ReadEEPromData", pages::kTransferFailedText}),
    testsupport::CaseName());

struct CancelCase : testsupport::NamedCase {
  std::u16string_view button;
};

class KeyboardCancelledDialogTest : public KeyboardPageTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(KeyboardCancelledDialogTest, ACancelledFileDialogAsksNothingOfTheKeyboard) {
  OpenPage();
  ClearCalls();
  platform::ScriptedFileDialogs dialogs;
  dialogs.Cancel();
  ClickAndSettle(base::CWideString(GetParam().button));
  // One request shows that the button did open the dialog, so the empty call log comes from the
  // cancel and not from a click that was lost.
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_THAT(CallLines(), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, KeyboardCancelledDialogTest,
                         ::testing::Values(CancelCase{{"Export"}, u"save_data_R4K"},
                                           CancelCase{{"Import"}, u"import_data_R4K"}),
                         testsupport::CaseName());

struct BadImageCase : testsupport::NamedCase {
  std::optional<size_t> size;  // none: no such file
  // Chooses between two ways to the same check: the reset takes DefaultData_1.bin from the
  // program's folder, the import takes the path the scripted dialog answers.
  bool reset;                  // the default image beside the program, else a file the user chose
};

class KeyboardBadImageTest : public KeyboardPageTest, public ::testing::WithParamInterface<BadImageCase> {};

// Every image the program exports has exactly the keyboard's image size; any
// other file would overwrite the keyboard's settings with whatever it holds.
TEST_P(KeyboardBadImageTest, AFileThatIsNoImageIsRefusedAndNothingIsWritten) {
  const BadImageCase& c = GetParam();
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  const std::filesystem::path folder = folder_ / "program";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "DefaultData_1.bin";
  std::filesystem::remove(file);
  // Tests whether there is a size, not whether it is nonzero: 0 still writes an empty file, and
  // only a case without a size leaves the file missing.
  if (c.size) WriteFile("program/DefaultData_1.bin", std::vector<uint8_t>(*c.size, 0x5A));
  ClearCalls();

  // AppFolder is shared by the whole program, so it is kept here and put back as soon as the reset
  // has settled; later tests would otherwise look for the program's files in this folder.
  const base::CWideString programFolder = AppFolder;
  platform::ScriptedFileDialogs dialogs;
  if (c.reset) {
    AppFolder = base::CWideString::FromUtf8(folder.string() + "/");
    ClickAndSettle(u"reset_data_R4K");
    AppFolder = programFolder;
  } else {
    dialogs.Answer(base::CWideString::FromUtf8(file.string()));
    ClickAndSettle(u"import_data_R4K");
  }

  EXPECT_EQ(DeviceWrites(), 0);
  EXPECT_EQ(DeviceImage(), before);
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kTransferFailedText)));
}

// The right size is 2048 bytes. 2047 and 2049 miss it by one each way, and 4096 is an exact
// multiple, which a check for at least one whole image would let through.
INSTANTIATE_TEST_SUITE_P(Files, KeyboardBadImageTest,
                         ::testing::Values(BadImageCase{{"Empty"}, 0, false}, BadImageCase{{"Bytes100"}, 100, false},
                                           BadImageCase{{"OneByteShort"}, 2047, false},
                                           BadImageCase{{"OneByteLong"}, 2049, false},
                                           BadImageCase{{"TwoImages"}, 4096, false},
                                           BadImageCase{{"ResetWithoutDefaultFile"}, std::nullopt, true},
                                           BadImageCase{{"ResetWithDamagedDefaultFile"}, 100, true}),
                         testsupport::CaseName());

// Unlike a refused write-all, a refused import is not followed by a new read: the page's buffers
// were never changed by the file, so the slider keeps 1 and not the file's 3.
TEST_F(KeyboardPageTest, ARefusedImportWarnsAndLeavesThePageAsItWas) {
  PatchDevice([](std::vector<uint8_t>& image) { image[LedByte(0, kLedBrightness)] = 1; });
  OpenPage();
  std::vector<uint8_t> image = DeviceImage();
  image[LedByte(0, kLedBrightness)] = 3;
  const base::CWideString file = WriteFile("other.bin", image);
  EMU(kR4K, emu_fail_call)("Device_WriteEEpromData", 1);
  ClearCalls();
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(file);
  ClickAndSettle(u"import_data_R4K");
  EXPECT_EQ(Calls("Device_ReloadDevice"), 1) << "the reload follows whatever the write gave";
  EXPECT_EQ(Calls("Device_GetProFileData"), 0) << "not read again";
  EXPECT_EQ(driver_->Value(u"led_light"), 1);
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kTransferFailedText)));
}

// ---- The program's own key dialog ----

// The page with the program's key dialog over the main window; keys reach
// the dialog's capture through the hook chain on the virtual clock.
class KeyboardRealDialogTest : public KeyboardPageTest {
 protected:
  // The clock is switched once the base has set everything up; from then on time in the dialog
  // moves only when Press moves it, so the capture does not depend on the machine's speed.
  void SetUp() override {
    KeyboardPageTest::SetUp();
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    // The base closes the page first, while the clock is still the one it ran on; the real clock
    // is given back after that for the tests that follow.
    KeyboardPageTest::TearDown();
    platform::UseVirtualClock(false);
  }
  // Opens the page; each key dialog's answer, its copy and the code its key
  // holds in the page's buffers the moment the dialog returns are recorded.
  void OpenWithTheProgramsDialog() {
    OpenPage(true, [this](pages::PageServices& services) {
      // The program's own dialog is copied into the capture before the service is overwritten, so
      // the wrapper calls that dialog and not itself.
      services.editKeyboardKey = [this, program = services.editKeyboardKey](kit::CWindowWnd* owner,
                                                                             pages::KeyboardKeyChoice& choice) {
        answered_ = program(owner, choice);
        copy_ = choice.key;
        // Looked up after the dialog returned, with the name it ended on, and before the page goes
        // on. So appliedCode_ shows what the dialog itself stored, apart from anything the page
        // does next.
        const KeyAssignment* key = device::FindKeyboardKey(
            Buffers_R4K, {.profile = choice.profile, .fnKey = choice.fnKey, .name = choice.name});
        appliedCode_ = key == nullptr ? -1 : key->assignedCode;
        return answered_;
      };
    });
  }
  // Clicks the key and runs the script in the dialog it opens.
  void EditKey(const char16_t* key, kit::testing::ModalAnswers::Script script) {
    // The script has to be waiting before the click, since the dialog runs inside the click or the
    // pump after it and holds the test there until it closes. A script still pending afterwards
    // means that no KeyEdit window came up.
    kit::testing::ModalAnswers answers;
    answers.Add(u"KeyEdit", std::move(script));
    ASSERT_TRUE(driver_->Click(key));
    driver_->Pump();
    EXPECT_EQ(answers.Pending(), 0u) << "the dialog never ran";
  }
  static void Press(uint32_t vk, int64_t thenMs) {
    // Press and release come at the same instant, and only then does the clock move on, so the
    // capture sees the pause between this key and whatever follows.
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk);
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, vk);
    platform::AdvanceVirtualClock(static_cast<uint64_t>(thenMs));
  }
  // The combination table of a profile record on the keyboard, up to its first empty entry.
  std::vector<uint16_t> KeyboardCombinations(int profile) {
    const std::vector<uint8_t> image = DeviceImage();
    std::vector<uint16_t> table;
    // Goes through the table two bytes at a time and stops before the FN part, which follows it;
    // at + 1 keeps the second byte of the last pair inside as well.
    for (size_t at = ProfileOffset(profile) + R4K_PROFILE_COMBO_OFFSET;
         at + 1 < ProfileOffset(profile) + R4K_PROFILE_FN_OFFSET; at += 2) {
      // High byte first, so 0x81, 0x04 reads as 0x8104. A pair of zeros ends the table, and an
      // unused table gives an empty list.
      const auto pair = static_cast<uint16_t>(image[at] << 8 | image[at + 1]);
      if (pair == 0) break;
      table.push_back(pair);
    }
    return table;
  }

  bool answered_ = false;
  KeyAssignment copy_;
  // -1 before any dialog has returned, and also when the name it ended on is no key of the
  // profile.
  int32_t appliedCode_ = -1;
};

struct CapturedKeyCase : testsupport::NamedCase {
  // Ticking a modifier's box makes even a single key a combination, which then needs an entry in
  // the table.
  const char16_t* box;  // ticked before the keys; none: no box
  std::vector<uint32_t> keys;
  uint8_t code;  // the key's byte in the keyboard's record
  std::vector<uint16_t> combinations;
};

class KeyboardWriteAllAfterTheDialogTest : public KeyboardRealDialogTest,
                                           public ::testing::WithParamInterface<CapturedKeyCase> {};

// A key captured in the dialog, then the write-all: the keyboard's record of
// the profile shown holds the key (and the combination table it needs);
// the other profile's record keeps the key's factory code.
TEST_P(KeyboardWriteAllAfterTheDialogTest, TheKeyboardsRecordHoldsTheCapturedKey) {
  const CapturedKeyCase& c = GetParam();
  OpenWithTheProgramsDialog();
  ASSERT_TRUE(driver_->Click(u"profile1"));
  driver_->Pump();
  // Edits on the second profile, so the record written must be that one; a write to the wrong
  // profile would show in the check of the first.
  EditKey(u"KB_06", [&](kit::testing::UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Click(u"key_setting"));
    if (c.box != nullptr) {
      ASSERT_TRUE(d.Click(c.box));
    }
    for (uint32_t vk : c.keys) Press(vk, 100);
    d.Click(u"btn_ok");
  });
  ASSERT_TRUE(answered_);
  EXPECT_EQ(driver_->Image(u"KB_06"), u"key_change.png");
  ClearCalls();

  ClickAndSettle(u"write_data_R4K");

  EXPECT_THAT(warnings_, IsEmpty());
  const std::vector<uint8_t> image = DeviceImage();
  EXPECT_EQ(image[ProfileOffset(1) + 0x06], c.code);
  EXPECT_EQ(KeyboardCombinations(1), c.combinations);
  EXPECT_EQ(image[ProfileOffset(0) + 0x06], kF6);
  // The write-all also sends which profile is shown, so the keyboard ends up on the one the user
  // edited.
  EXPECT_EQ(image[kActiveProfileOffset], 1);
}

// Worked through: B alone is 0x05 and goes straight into the key's byte, with no table. A and B
// are 0x04 and 0x05, so the table gets 0x0405 and the key's byte becomes 0xE0. With the Ctrl box
// ticked, A gives 0x8104: 0x81 for the box and 0x04 for the key.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardWriteAllAfterTheDialogTest,
    ::testing::Values(CapturedKeyCase{{"PlainKey"}, nullptr, {'B'}, 0x05, {}},
                      CapturedKeyCase{{"TwoKeys"}, nullptr, {'A', 'B'}, 0xE0, {0x0405}},
                      CapturedKeyCase{{"CtrlWithAKey"}, u"ctrl_check", {'A'}, 0xE0, {0x8104}}),
    testsupport::CaseName());

// A factory keyboard: each key does what its cap says, and its dialog names
// it so, after the label once; the dialog opens on the key tab and captures
// a key pressed at once, without a click on that tab.
struct FactoryKeyCase : testsupport::NamedCase {
  const char16_t* key;
  const char* keyName;
};

class KeyboardFactoryKeyTest : public KeyboardRealDialogTest, public ::testing::WithParamInterface<FactoryKeyCase> {
 protected:
  // The texts shown anywhere in the dialog that hold `part`.
  static int Shown(const kit::CControlUI* control, std::u16string_view part) {
    // A hidden control ends the search for everything inside it, so a label on a tab that is not
    // shown does not count.
    if (control == nullptr || !control->IsVisible()) return 0;
    // Counts controls and not occurrences: a text that holds the label twice still adds 1. The
    // children are added to this one's own count.
    int found = control->GetDisplayText().Contains(part) ? 1 : 0;
    if (const auto* container = dynamic_cast<const kit::CContainerUI*>(control)) {
      for (int i = 0; i < container->GetCount(); ++i) found += Shown(container->GetItemAt(i), part);
    }
    return found;
  }
};

TEST_P(KeyboardFactoryKeyTest, TheDialogNamesTheKeyOnceAndCapturesFromTheStart) {
  const FactoryKeyCase& c = GetParam();
  OpenWithTheProgramsDialog();
  const base::CWideString label = base::CTextResources::LookupText(u"*009");
  // The lookup gives back the id itself when no text is loaded, and the comparisons below would
  // then be made against "*009".
  ASSERT_NE(label, u"*009") << "a language is loaded";
  EXPECT_TRUE(driver_->Image(c.key).Contains(u"key_normal")) << "the factory key does its own job";
  std::string current;
  int labels = 0;
  std::string captured;
  EditKey(c.key, [&](kit::testing::UiDriver& d, kit::CWindowWnd&) {
    // Read before any key is pressed, while the dialog still shows the key as it came.
    current = d.Text(u"current_value").ToUtf8();
    labels = Shown(d.Manager().GetRootControl(), label.Str());
    // Pressed without a click on key_setting first, so the capture works only if the dialog opened
    // on that tab already.
    Press('B', 100);
    captured = d.Text(u"result_key_value").ToUtf8();
    d.Click(u"btn_ok");
  });
  EXPECT_EQ(current, (label + u" " + base::CWideString::FromUtf8(c.keyName)).ToUtf8());
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(captured, "B");
  EXPECT_TRUE(answered_);
  EXPECT_EQ(appliedCode_, 0x05);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardFactoryKeyTest,
                         ::testing::Values(FactoryKeyCase{{"Escape"}, u"KB_00", "Esc"},
                                           FactoryKeyCase{{"FunctionKey"}, u"KB_0C", "F12"},
                                           FactoryKeyCase{{"Letter"}, u"KB_33", "A"},
                                           FactoryKeyCase{{"SpaceBar"}, u"KB_4F", "Space bar"},
                                           FactoryKeyCase{{"Modifier"}, u"KB_4C", "Left Ctrl"},
                                           FactoryKeyCase{{"LastKey"}, u"KB_56", "Right Arrow"}),
                         testsupport::CaseName());

// The keyboard unplugged and plugged in again while the dialog is up: the
// main window handles both only after the dialog closed (nothing reads the
// keyboard or rebuilds its tables meanwhile), and OK still puts the
// dialog's copy into the key.
TEST_F(KeyboardRealDialogTest, AnUnplugAndReplugWhileTheDialogIsOpenWaitForItToClose) {
  OpenWithTheProgramsDialog();
  // The address of the record, not its code: a rebuilt table would hold new records even where the
  // codes came out the same.
  const KeyAssignment* keyBefore = KeyMaps_R4K[0].at(u"KB_06").get();
  bool untouchedWhileOpen = false;
  EditKey(u"KB_06", [&](kit::testing::UiDriver& d, kit::CWindowWnd&) {
    // Cleared inside the dialog, so the calls counted below are those made while it is open.
    ClearCalls();
    ASSERT_EQ(EMU(kR4K, emu_unplug)(), 0);
    d.Pump();
    ASSERT_EQ(EMU(kR4K, emu_plug)(), 0);
    d.Pump();
    // The mice are looked for at once; the keyboard is not.
    PumpUntil([&] { return frame_->DeviceWorkerIdle(); });
    // All of it is gathered while the dialog is up and checked after it closes: the same record,
    // still connected, the worker idle, and neither an opening nor a profile read in the log.
    untouchedWhileOpen = KeyMaps_R4K[0].at(u"KB_06").get() == keyBefore && Keyboard().connected == 1 &&
                         frame_->DeviceWorkerIdle() && Calls("InitMCUDevice") + Calls("Device_GetProFileData") == 0;
    ASSERT_TRUE(d.Click(u"key_setting"));
    Press('B', 100);
    d.Click(u"btn_ok");
  });
  EXPECT_TRUE(untouchedWhileOpen);
  EXPECT_TRUE(answered_);
  EXPECT_EQ(copy_.assignedCode, 0x05);
  EXPECT_EQ(appliedCode_, 0x05);

  // Lets the main window handle the two device changes that waited for the dialog.
  Settle();
  // The keyboard was back before the changes were handled: the page stays
  // live and keeps the key, and the next write-all gives it to the keyboard.
  EXPECT_EQ(Keyboard().connected, 1);
  EXPECT_TRUE(driver_->Enabled(u"device_keyboard_page"));
  EXPECT_FALSE(driver_->Visible(u"no_device_R4K"));
  // The keyboard still holds F6 at this point, so a new read would have brought that back; 0x05
  // shows that the waiting changes did not cost the user the edit.
  EXPECT_EQ(KeyMaps_R4K[0].at(u"KB_06")->assignedCode, 0x05);
  EXPECT_EQ(driver_->Image(u"KB_06"), u"key_change.png");
  // The log has not been cleared since the dialog was open, so neither OK nor the replug wrote
  // anything; only the click below does.
  EXPECT_EQ(DeviceWrites(), 0);
  ClickAndSettle(u"write_data_R4K");
  EXPECT_EQ(DeviceImage()[ProfileOffset(0) + 0x06], 0x05);
  EXPECT_THAT(warnings_, IsEmpty());
}

// ---- The keyboard coming and going ----

TEST_F(KeyboardPageTest, AnUnpluggedKeyboardShowsTheNotConnectedStateAndAReplugReadsItAgain) {
  OpenPage();
  ASSERT_TRUE(driver_->Enabled(u"device_keyboard_page"));
  ASSERT_FALSE(driver_->Visible(u"no_device_R4K"));

  EMU(kR4K, emu_unplug)();
  // Waits for the worker as well as the state: the unplug makes it look for devices, and a search
  // still running could change the page under the checks.
  EXPECT_TRUE(PumpUntil([&] { return Keyboard().connected == 0 && frame_->DeviceWorkerIdle(); }));
  driver_->Pump();
  EXPECT_FALSE(driver_->Enabled(u"device_keyboard_page"));
  EXPECT_TRUE(driver_->Visible(u"no_device_R4K"));
  // The whole page is disabled, so the button takes no click and no write can start without a
  // keyboard.
  EXPECT_FALSE(driver_->Click(u"write_data_R4K"));

  // Changed while the keyboard is away. The page still has the factory code in its buffers, so
  // only a real read after the replug can show the changed picture.
  PatchDevice([](std::vector<uint8_t>& image) { image[ProfileOffset(0) + 0x09] = 0x22; });
  ClearCalls();
  EMU(kR4K, emu_plug)();
  EXPECT_TRUE(PumpUntil([&] { return Keyboard().connected == 1 && frame_->DeviceWorkerIdle(); }));
  driver_->Pump();
  EXPECT_TRUE(driver_->Enabled(u"device_keyboard_page"));
  EXPECT_FALSE(driver_->Visible(u"no_device_R4K"));
  EXPECT_EQ(driver_->Image(u"KB_09"), u"Image\\key_change.png") << "read again";
}

TEST_F(KeyboardPageTest, WithOnlyTheKeyboardPluggedTheProgramStartsOnItsLivePage) {
  // The mice must be gone before the window opens, because the page to start on is chosen from
  // what is connected at that time.
  for (DeviceFamily family : {DeviceFamily::T2W, DeviceFamily::T2W_Driver, DeviceFamily::N8PA, DeviceFamily::N8PC,
                              DeviceFamily::N8RB}) {
    EMU(family, emu_unplug)();
  }
  OpenFrame(false);
  driver_->Pump();
  // The list's index is the family's enum value, which is why the cast can be compared with the
  // selection.
  EXPECT_EQ(driver_->Selection(u"device_combo"), static_cast<int>(kR4K));
  EXPECT_TRUE(Page(kR4K)->IsVisible());
  EXPECT_EQ(Page(kR4K)->connected, 1);
  EXPECT_TRUE(driver_->Reachable(u"write_data_R4K"));
  EXPECT_FALSE(driver_->Visible(u"no_device_R4K"));
}

}  // namespace
}  // namespace pagetest
