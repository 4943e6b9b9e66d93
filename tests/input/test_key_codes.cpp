// Key codes and names: virtual keys to device codes (with the AZERTY switch),
// code names, mouse buttons and macro mouse events, bit helpers, keyboard
// combination and media texts, the clock and the byte-pair swap.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "device/SettingsBuffers.h"
#include "input/KeyCodes.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "platform/Clock.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;

// Turns a wide text into UTF-8 so that it can be compared with the narrow literals in the tables,
// and so that a failing check prints readable text.
std::string U8(const CWideString& s) { return s.ToUtf8(); }

// Each test starts with no language texts and the English language chosen.
class KeyCodeTest : public ::testing::Test {
 protected:
  // Key codes and names depend on global state, the language texts and CurrentLanguageName, so a
  // leftover from another test could switch the AZERTY layout on. The language name is assigned
  // after the resets, so it ends as English whatever they leave.
  void SetUp() override {
    kit::UiLoop::Instance().Rebind();
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
    CurrentLanguageName = u"English";
  }
  // Clears the same shared state again, so that a text such as "*200" does not reach tests of
  // other suites in the same process.
  void TearDown() override {
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
  }
  // "*200" names French; the switch is on while French is chosen.
  static void UseAzerty(bool on) {
    // The "*200" text is set for both values of the switch, so on and off differ in nothing but
    // the chosen language. "FRENCH" against "French" also makes each use rely on the comparison
    // ignoring case.
    kit::CTextResources::SetText(u"*200", u"French");
    CurrentLanguageName = on ? u"FRENCH" : u"English";
  }
};

// ---------------------------------------------------------------------------
// VirtualKeyToHidUsage

struct VkCase : testsupport::NamedCase {
  // Held in 32 bits so that a row can pass a value beyond the 256 virtual keys.
  uint32_t vk;
  uint8_t code;
};

// KeyCodeTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base and make its members
// ambiguous.
class KeyCodeVirtualKeys : public KeyCodeTest, public ::testing::WithParamInterface<VkCase> {};

// The fixture has set no "*200" text, so these are the plain layout's codes. The key number is
// printed because a failed comparison shows the two codes alone.
TEST_P(KeyCodeVirtualKeys, GiveTheirDeviceCodeWithAzertyOff) {
  EXPECT_EQ(VirtualKeyToHidUsage(GetParam().vk), GetParam().code) << "vk " << GetParam().vk;
}

// Runs of keys are checked at their ends: letters count up from 0x04, so 90 gives 0x04 + 25 =
// 0x1D. Digits start at key 49 with 0x1E, and 48 (zero) comes after nine with 0x27; the numeric
// pad does the same with 0x59 to 0x62. Generic Shift (16) gives 0, while generic Ctrl (17) shares
// 0x91 with right Ctrl (163). The last row, 65601, has 65 in its low 16 bits and must still give
// 0, which shows that the key is not cut down before the lookup.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyCodeVirtualKeys,
    ::testing::Values(
        VkCase{"Vk65", 65, 0x04}, VkCase{"Vk77", 77, 0x10}, VkCase{"Vk90", 90, 0x1D}, VkCase{"Vk49", 49, 0x1E},
        VkCase{"Vk57", 57, 0x26}, VkCase{"Vk48", 48, 0x27}, VkCase{"Vk112", 112, 0x3A}, VkCase{"Vk123", 123, 0x45},
        VkCase{"Vk124", 124, 0x68}, VkCase{"Vk135", 135, 0x73}, VkCase{"Vk97", 97, 0x59}, VkCase{"Vk105", 105, 0x61},
        VkCase{"Vk96", 96, 0x62}, VkCase{"Vk8", 8, 0x2A}, VkCase{"Vk9", 9, 0x2B}, VkCase{"Vk12", 12, 0x9C},
        VkCase{"Vk13", 13, 0x28}, VkCase{"Vk16", 16, 0}, VkCase{"Vk17", 17, 0x91}, VkCase{"Vk18", 18, 0xE2},
        VkCase{"Vk19", 19, 0x48}, VkCase{"Vk20", 20, 0x39}, VkCase{"Vk27", 27, 0x29}, VkCase{"Vk32", 32, 0x2C},
        VkCase{"Vk33", 33, 0x4B}, VkCase{"Vk34", 34, 0x4E}, VkCase{"Vk35", 35, 0x4D}, VkCase{"Vk36", 36, 0x4A},
        VkCase{"Vk37", 37, 0x50}, VkCase{"Vk38", 38, 0x52}, VkCase{"Vk39", 39, 0x4F}, VkCase{"Vk40", 40, 0x51},
        VkCase{"Vk41", 41, 0x77}, VkCase{"Vk44", 44, 0x46}, VkCase{"Vk45", 45, 0x49}, VkCase{"Vk46", 46, 0x4C},
        VkCase{"Vk47", 47, 0x75}, VkCase{"Vk91", 91, 0x88}, VkCase{"Vk92", 92, 0x98}, VkCase{"Vk93", 93, 0x65},
        VkCase{"Vk106", 106, 0x55}, VkCase{"Vk107", 107, 0x57}, VkCase{"Vk108", 108, 0x58}, VkCase{"Vk109", 109, 0x56},
        VkCase{"Vk110", 110, 0x63}, VkCase{"Vk111", 111, 0x54}, VkCase{"Vk144", 144, 0x53}, VkCase{"Vk145", 145, 0x47},
        VkCase{"Vk160", 160, 0x82}, VkCase{"Vk161", 161, 0x92}, VkCase{"Vk162", 162, 0x81}, VkCase{"Vk163", 163, 0x91},
        VkCase{"Vk164", 164, 0x84}, VkCase{"Vk165", 165, 0x94}, VkCase{"Vk166", 166, 0xCA}, VkCase{"Vk167", 167, 0xCB},
        VkCase{"Vk168", 168, 0xCD}, VkCase{"Vk169", 169, 0xCC}, VkCase{"Vk170", 170, 0xC8}, VkCase{"Vk171", 171, 0xCE},
        VkCase{"Vk172", 172, 0xC9}, VkCase{"Vk173", 173, 0xC4}, VkCase{"Vk174", 174, 0xC6}, VkCase{"Vk175", 175, 0xC5},
        VkCase{"Vk176", 176, 0xC0}, VkCase{"Vk177", 177, 0xC1}, VkCase{"Vk178", 178, 0xC2}, VkCase{"Vk179", 179, 0xC3},
        VkCase{"Vk180", 180, 0xC7}, VkCase{"Vk181", 181, 0xD1}, VkCase{"Vk186", 186, 0x33}, VkCase{"Vk187", 187, 0x2E},
        VkCase{"Vk188", 188, 0x36}, VkCase{"Vk189", 189, 0x2D}, VkCase{"Vk190", 190, 0x37}, VkCase{"Vk191", 191, 0x38},
        VkCase{"Vk192", 192, 0x35}, VkCase{"Vk219", 219, 0x2F}, VkCase{"Vk220", 220, 0x31}, VkCase{"Vk221", 221, 0x30},
        VkCase{"Vk222", 222, 0x34}, VkCase{"Vk223", 223, 0}, VkCase{"Vk0", 0, 0}, VkCase{"Vk1", 1, 0},
        VkCase{"Vk255", 255, 0}, VkCase{"Vk65601", 0x10000 + 65, 0}),
    testsupport::CaseName());

// Every code a key gives is a named key, apart from the generic Alt and the
// media keys, which have no name of their own.
TEST_F(KeyCodeTest, EveryVirtualKeyCodeIsNamedExceptGenericAltAndMedia) {
  // Walks the whole byte range instead of the table above, so a code added for a further key
  // without a name fails here. It runs in English and says nothing about the AZERTY codes.
  for (uint32_t vk = 0; vk < 256; ++vk) {
    const uint8_t code = VirtualKeyToHidUsage(vk);
    // Code 0 means that the key has no device code. 0xE2 comes from generic Alt (18), and 0xC0 to
    // 0xD1 spans the codes of keys 166 to 181.
    if (code == 0 || code == 0xE2 || (code >= 0xC0 && code <= 0xD1)) continue;
    // The cast makes the message print a number, since a uint8_t would be streamed as a character.
    EXPECT_FALSE(HidUsageName(code).IsEmpty()) << "vk " << vk << " code " << int(code);
  }
}

// The right-hand modifiers name as their own side.
TEST_F(KeyCodeTest, ModifierKeysNameTheirOwnSide) {
  // Keys 91 and 92 give different codes, 0x88 and 0x98, yet both read "Win": that name carries no
  // side.
  const struct {
    uint32_t vk;
    const char* name;
  } cases[] = {{160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Ctrl"}, {163, "Right Ctrl"},
               {164, "Left Alt"},   {165, "Right Alt"},   {91, "Win"},        {92, "Win"}};
  // Chains both lookups, so a change to the codes in one function without the other shows up here.
  // Key 161, for example, gives 0x92, which names as "Right Shift".
  for (const auto& c : cases) EXPECT_EQ(U8(HidUsageName(VirtualKeyToHidUsage(c.vk))), c.name) << c.vk;
}

// One key with its code while the switch is on and its code while it is off.
struct AzertyCase : testsupport::NamedCase {
  uint32_t vk;
  uint8_t azertyCode;
  uint8_t plainCode;
};

class KeyCodeAzerty : public KeyCodeTest, public ::testing::WithParamInterface<AzertyCase> {};

// Both layouts are read in one test, on first and then off, so a layout remembered from the first
// call would fail the second check.
TEST_P(KeyCodeAzerty, TenKeysSwitchWithTheLanguage) {
  UseAzerty(true);
  EXPECT_EQ(VirtualKeyToHidUsage(GetParam().vk), GetParam().azertyCode);
  UseAzerty(false);
  EXPECT_EQ(VirtualKeyToHidUsage(GetParam().vk), GetParam().plainCode);
}

// A and Q trade codes, as do W and Z. The punctuation keys move along a chain: 188 takes 0x10,
// which 77 leaves, 190 takes 188's 0x36, 191 takes 190's 0x37, and 223, which has no code in the
// plain layout, takes 191's 0x38. Key 66 is the control that must not move.
INSTANTIATE_TEST_SUITE_P(Table, KeyCodeAzerty,
                         ::testing::Values(AzertyCase{"Vk65", 65, 0x14, 0x04}, AzertyCase{"Vk81", 81, 0x04, 0x14},
                                           AzertyCase{"Vk87", 87, 0x1D, 0x1A}, AzertyCase{"Vk90", 90, 0x1A, 0x1D},
                                           AzertyCase{"Vk77", 77, 0x33, 0x10}, AzertyCase{"Vk188", 188, 0x10, 0x36},
                                           AzertyCase{"Vk190", 190, 0x36, 0x37}, AzertyCase{"Vk191", 191, 0x37, 0x38},
                                           AzertyCase{"Vk192", 192, 0x34, 0x35}, AzertyCase{"Vk223", 223, 0x38, 0},
                                           AzertyCase{"Vk66", 66, 0x05, 0x05}),
                         testsupport::CaseName());

TEST_F(KeyCodeTest, AzertySwitchNeedsANamedLanguageAndIsReadAtEachCall) {
  // No "*200" text: the id comes back as itself and never switches, not even
  // for a language that happens to be called like the id.
  CurrentLanguageName = u"*200";
  // The missing text comes back as "*200", which equals the chosen language here, so comparing the
  // two strings alone would switch the layout on. The name of 0x14 is checked as well because
  // HidUsageName follows the same switch.
  EXPECT_EQ(VirtualKeyToHidUsage(65), 0x04);
  EXPECT_EQ(U8(HidUsageName(0x14)), "Q");
  // An empty text names no language either.
  kit::CTextResources::SetText(u"*200", u"");
  CurrentLanguageName = u"";
  EXPECT_EQ(VirtualKeyToHidUsage(65), 0x04);
  // Case does not matter; a change of language takes effect at the next call.
  kit::CTextResources::SetText(u"*200", u"French");
  CurrentLanguageName = u"french";
  EXPECT_EQ(VirtualKeyToHidUsage(65), 0x14);
  // Only the chosen language changes and the "*200" text stays "French", so returning to 0x04
  // depends on the name being read afresh.
  CurrentLanguageName = u"German";
  EXPECT_EQ(VirtualKeyToHidUsage(65), 0x04);
}

// ---------------------------------------------------------------------------
// HidUsageName

struct NameCase : testsupport::NamedCase {
  // Wider than a byte so that 0x104 can be passed. Its low byte is the code of A, but it must have
  // no name.
  uint32_t code;
  const char* keyName;
};

class KeyNames : public KeyCodeTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(KeyNames, NameOrEmptyWithAzertyOff) {
  EXPECT_EQ(U8(HidUsageName(GetParam().code)), GetParam().keyName) << "code " << GetParam().code;
}

// The left modifiers are 0x80 plus one bit: 1 Ctrl, 2 Shift, 4 Alt, 8 Win; the right ones add the
// same bits to 0x90. Codes with no such bit or with two, 0x80 and 0x83, are therefore unnamed
// here, although CombinationKeyText reads 0x83 as Ctrl+Shift. 0xC0 and 0xE2 are codes that
// VirtualKeyToHidUsage does give, but they have no name.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyNames,
    ::testing::Values(
        NameCase{"Code04", 0x04, "A"}, NameCase{"Code10", 0x10, "M"}, NameCase{"Code14", 0x14, "Q"},
        NameCase{"Code1D", 0x1D, "Z"}, NameCase{"Code1E", 0x1E, "1"}, NameCase{"Code26", 0x26, "9"},
        NameCase{"Code27", 0x27, "0"}, NameCase{"Code3A", 0x3A, "F1"}, NameCase{"Code45", 0x45, "F12"},
        NameCase{"Code68", 0x68, "F13"}, NameCase{"Code73", 0x73, "F24"}, NameCase{"Code59", 0x59, "1 (numeric pad)"},
        NameCase{"Code61", 0x61, "9 (numeric pad)"}, NameCase{"Code62", 0x62, "0 (numeric pad)"},
        NameCase{"Code28", 0x28, "Enter"}, NameCase{"Code29", 0x29, "Esc"}, NameCase{"Code2A", 0x2A, "Backspace"},
        NameCase{"Code2B", 0x2B, "Tab"}, NameCase{"Code2C", 0x2C, "Space bar"}, NameCase{"Code2D", 0x2D, "OEM_Minus"},
        NameCase{"Code2E", 0x2E, "OEM_Plus"}, NameCase{"Code2F", 0x2F, "OEM_4"}, NameCase{"Code30", 0x30, "OEM_6"},
        NameCase{"Code31", 0x31, "OEM_5"}, NameCase{"Code33", 0x33, "OEM_1"}, NameCase{"Code34", 0x34, "OEM_7"},
        NameCase{"Code35", 0x35, "OEM_3"}, NameCase{"Code36", 0x36, "OEM_Comma"},
        NameCase{"Code37", 0x37, "OEM_Period"}, NameCase{"Code38", 0x38, "OEM_2"},
        NameCase{"Code39", 0x39, "Caps Lock"}, NameCase{"Code46", 0x46, "Print Screen"},
        NameCase{"Code47", 0x47, "Scroll Lock"}, NameCase{"Code48", 0x48, "Pause"}, NameCase{"Code49", 0x49, "Insert"},
        NameCase{"Code4A", 0x4A, "Home"}, NameCase{"Code4B", 0x4B, "Page Up"}, NameCase{"Code4C", 0x4C, "Delete"},
        NameCase{"Code4D", 0x4D, "End"}, NameCase{"Code4E", 0x4E, "Page Down"}, NameCase{"Code4F", 0x4F, "Right Arrow"},
        NameCase{"Code50", 0x50, "Left Arrow"}, NameCase{"Code51", 0x51, "Down Arrow"},
        NameCase{"Code52", 0x52, "Up Arrow"}, NameCase{"Code53", 0x53, "Num Lock"},
        NameCase{"Code54", 0x54, "Divide (numeric pad)"}, NameCase{"Code55", 0x55, "Multiply (numeric pad)"},
        NameCase{"Code56", 0x56, "Subtract (numeric pad)"}, NameCase{"Code57", 0x57, "Add (numeric pad)"},
        NameCase{"Code58", 0x58, "Separator (numeric pad)"}, NameCase{"Code63", 0x63, "Decimal (numeric pad)"},
        NameCase{"Code65", 0x65, "Applications"}, NameCase{"Code75", 0x75, "Help"}, NameCase{"Code77", 0x77, "Select"},
        NameCase{"Code7E", 0x7E, "UKB_Fn"}, NameCase{"Code7F", 0x7F, "UKB_LED"}, NameCase{"Code81", 0x81, "Left Ctrl"},
        NameCase{"Code82", 0x82, "Left Shift"}, NameCase{"Code84", 0x84, "Left Alt"}, NameCase{"Code88", 0x88, "Win"},
        NameCase{"Code91", 0x91, "Right Ctrl"}, NameCase{"Code92", 0x92, "Right Shift"},
        NameCase{"Code94", 0x94, "Right Alt"}, NameCase{"Code98", 0x98, "Win"}, NameCase{"Code9C", 0x9C, "Clear"},
        // Unnamed codes.
        NameCase{"Code00", 0x00, ""}, NameCase{"Code01", 0x01, ""}, NameCase{"Code03", 0x03, ""},
        NameCase{"Code32", 0x32, ""}, NameCase{"Code64", 0x64, ""}, NameCase{"Code80", 0x80, ""},
        NameCase{"Code83", 0x83, ""}, NameCase{"Code9D", 0x9D, ""}, NameCase{"CodeA0", 0xA0, ""},
        NameCase{"CodeC0", 0xC0, ""}, NameCase{"CodeE2", 0xE2, ""}, NameCase{"CodeFF", 0xFF, ""},
        NameCase{"Code104", 0x104, ""}),
    testsupport::CaseName());

class KeyNamesAzerty : public KeyCodeTest, public ::testing::WithParamInterface<NameCase> {};

// Only the names are looked up here; the matching codes are covered by KeyCodeAzerty. The two
// tables have to change together.
TEST_P(KeyNamesAzerty, TenCodesRenamedWhileAzerty) {
  UseAzerty(true);
  EXPECT_EQ(U8(HidUsageName(GetParam().code)), GetParam().keyName) << "code " << GetParam().code;
}

// The names undo the moved codes: key 65 gives 0x14 with the switch on, and 0x14 then reads "A"
// again. Comparison is exact, so "OEM_COMMA" for 0x10 is a different text from the plain layout's
// "OEM_Comma" for 0x36.
INSTANTIATE_TEST_SUITE_P(Table, KeyNamesAzerty,
                         ::testing::Values(NameCase{"Code04", 0x04, "Q"}, NameCase{"Code14", 0x14, "A"},
                                           NameCase{"Code1D", 0x1D, "W"}, NameCase{"Code1A", 0x1A, "Z"},
                                           NameCase{"Code10", 0x10, "OEM_COMMA"}, NameCase{"Code33", 0x33, "M"},
                                           NameCase{"Code36", 0x36, "OEM_Period"}, NameCase{"Code37", 0x37, "OEM_2"},
                                           NameCase{"Code38", 0x38, "OEM_8"}, NameCase{"Code34", 0x34, "OEM_3"},
                                           // Not switched.
                                           NameCase{"Code05", 0x05, "B"}, NameCase{"Code2F", 0x2F, "OEM_4"},
                                           NameCase{"Code32", 0x32, ""}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Mouse buttons and macro mouse events

class MouseNames : public KeyCodeTest {
 protected:
  // The base set-up has to run first because it clears the language texts; in the other order the
  // five button names would be lost.
  void SetUp() override {
    KeyCodeTest::SetUp();
    const std::pair<const char16_t*, const char16_t*> texts[] = {
        {u"*054", u"Left"}, {u"*055", u"Right"}, {u"*056", u"Middle"}, {u"*078", u"Extra 1"}, {u"*079", u"Extra 2"}};
    for (const auto& [id, text] : texts) kit::CTextResources::SetText(id, text);
  }
};

// A press event is 0xA0 plus the button's bit and a release is 0x20 plus it, so the button with
// bit 16 has 0xB0 and 0x30. Every value goes to both functions to show that they do not accept
// each other's numbers: 1 is a button but no event, 0xA1 an event but no button. Two bits together
// (3) or an event with no bit (0xA0) name nothing.
TEST_F(MouseNames, ButtonBitsAndEventCodesNameTheirButton) {
  const struct {
    int32_t value;
    const char* button;
    const char* event;
  } cases[] = {
      {1, "Left", ""},     {2, "Right", ""},         {4, "Middle", ""},      {8, "Extra 1", ""},
      {16, "Extra 2", ""}, {0, "", ""},              {3, "", ""},            {32, "", ""},
      {0xA1, "", "Left"},  {0x21, "", "Left"},       {0xA2, "", "Right"},    {0x22, "", "Right"},
      {0xA4, "", "Middle"}, {0x24, "", "Middle"},    {0xA8, "", "Extra 1"},  {0x28, "", "Extra 1"},
      {0xB0, "", "Extra 2"}, {0x30, "", "Extra 2"},  {0x81, "", ""},         {0xA0, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U8(MouseButtonName(c.value)), c.button) << c.value;
    EXPECT_EQ(U8(MacroMouseEventName(c.value)), c.event) << c.value;
  }
}

// Uses the plain fixture, since the MouseNames one would have supplied the texts. Bit 8 and event
// 0xB0 are chosen because they lead to different ids.
TEST_F(KeyCodeTest, MouseNamesWithoutLanguageTextsShowTheIds) {
  EXPECT_EQ(U8(MouseButtonName(8)), "*078");
  EXPECT_EQ(U8(MacroMouseEventName(0xB0)), "*079");
  kit::CTextResources::SetText(u"*078", u"Back");
  EXPECT_EQ(U8(MouseButtonName(8)), "Back");  // looked up at each call
}

// For the extra buttons the two functions test for different high words: the bit is 8 only for
// high word 2, and the event is 0xA8 or 0x28 only for high word 1. High words 0 and 3 match
// neither test and so give bit 16 with event 0xB0 or 0x30. The double-click messages 0x0203 and
// 0x0209 give 0, as do moves, wheel turns and key messages.
TEST_F(KeyCodeTest, MouseMessagesGiveButtonBitsAndEventCodes) {
  const struct {
    uint32_t message;
    uint32_t highWord;
    int32_t bit;
    uint8_t event;
  } cases[] = {
      {platform::WM_LBUTTONDOWN, 0, 1, 0xA1}, {platform::WM_LBUTTONUP, 0, 1, 0x21},
      {platform::WM_RBUTTONDOWN, 0, 2, 0xA2}, {platform::WM_RBUTTONUP, 0, 2, 0x22},
      {platform::WM_MBUTTONDOWN, 0, 4, 0xA4}, {platform::WM_MBUTTONUP, 0, 4, 0x24},
      // Extra button 1 (high word 1): bit 16 but event 0xA8; button 2 the other way round.
      {platform::WM_XBUTTONDOWN, 1, 16, 0xA8}, {platform::WM_XBUTTONUP, 1, 16, 0x28},
      {platform::WM_XBUTTONDOWN, 2, 8, 0xB0},  {platform::WM_XBUTTONUP, 2, 8, 0x30},
      {platform::WM_XBUTTONDOWN, 0, 16, 0xB0}, {platform::WM_XBUTTONUP, 3, 16, 0x30},
      {platform::WM_MOUSEMOVE, 0, 0, 0},       {platform::WM_MOUSEWHEEL, 1, 0, 0},
      {0x0203, 0, 0, 0},                       {0x0209, 0, 0, 0},
      {platform::WM_KEYDOWN, 0, 0, 0},         {0, 0, 0, 0},
  };
  // The button number is packed into the upper half of mouseData, so high word 2 becomes 0x21234.
  // The filler in the lower half would break the expected results if the whole value were
  // compared.
  for (const auto& c : cases) {
    // The low word of mouseData never matters.
    const platform::MouseHookData record{5, 7, (c.highWord << 16) | 0x1234, 0, 0};
    EXPECT_EQ(MouseMessageToButtonBit(c.message, record), c.bit) << std::hex << c.message << " " << c.highWord;
    EXPECT_EQ(MouseMessageToEventCode(c.message, record), c.event) << std::hex << c.message << " " << c.highWord;
  }
}

// ---------------------------------------------------------------------------
// Bits

TEST_F(KeyCodeTest, SetBitAndClearBitChangeOneBit) {
  // The field types differ because the functions do: SetBit keeps all 32 bits, ClearBit returns
  // the low byte only. For 0x1FF and bit 0, setting leaves 0x1FF, while clearing makes 0x1FE and
  // returns 0xFE.
  const struct {
    int32_t value;
    int bit;
    int32_t set;
    uint8_t cleared;
  } cases[] = {
      {0x00, 0, 0x01, 0x00}, {0x00, 7, 0x80, 0x00}, {0xFF, 3, 0xFF, 0xF7},  {0x1FF, 0, 0x1FF, 0xFE},
      {0x100, 0, 0x101, 0x00}, {0x80, 7, 0x80, 0x00}, {0x0F, 4, 0x1F, 0x0F}, {-1, 1, -1, 0xFD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetBit(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
    EXPECT_EQ(ClearBit(c.value, c.bit), c.cleared) << c.value << " bit " << c.bit;
  }
}

TEST_F(KeyCodeTest, BitNumbersOutside0To31ChangeNothing) {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, and some
  // processors wrap the count. A wrapped 32 would act as bit 0 and turn 0x12 into 0x13. ClearBit
  // still narrows its result when it clears nothing, hence 0xFF from 0x1FF.
  for (const int bit : {-1, 32, 33, 64, -32}) {
    EXPECT_EQ(SetBit(0x12, bit), 0x12) << "bit " << bit;
    EXPECT_EQ(SetBit(-1, bit), -1) << "bit " << bit;
    EXPECT_EQ(ClearBit(0x1FF, bit), 0xFF) << "bit " << bit;
  }
  // Bit 31 is the last valid number and the sign bit, so setting it in 0 gives the smallest
  // int32_t. Clearing it in -1 leaves 0x7FFFFFFF, whose low byte is 0xFF.
  EXPECT_EQ(SetBit(0, 31), INT32_MIN);
  EXPECT_EQ(ClearBit(-1, 31), 0xFF);
}

// ---------------------------------------------------------------------------
// Keyboard combinations and media keys

TEST_F(KeyCodeTest, CombinationKeyTextReadsTheRecordsEntry) {
  KeyProfileRecord_R4K record;
  const struct {
    size_t entry;
    uint8_t first;
    uint8_t second;
    const char* text;
  } cases[] = {
      {0, 0x83, 0x04, "Ctrl+Shift+A"},
      {1, 0x80, 0x04, "+A"},  // 0x80 carries no modifier: an unnamed first key
      {2, 0x81, 0x29, "Ctrl+Esc"},
      {3, 0x8F, 0x3A, "Ctrl+Shift+Alt+Win+F1"},
      {4, 0x8C, 0x00, "Alt+Win+"},
      {5, 0x04, 0x05, "A+B"},
      {6, 0x91, 0x05, "Right Ctrl+B"},  // a right modifier is a key of its own
      {7, 0x00, 0x00, "+"},
      {15, 0x82, 0x2C, "Shift+Space bar"},
  };
  // The first key is the high byte, so 0x83 and 0x04 are stored as 0x8304. All entries are filled
  // before one is read, so a wrong index would show another row's text.
  for (const auto& c : cases) record.comboCodes[c.entry] = static_cast<uint16_t>(c.first * 256 + c.second);
  for (const auto& c : cases) {
    // Codes from 0xE0 select the entry by their distance from it, up to 0xEF for entry 15. The
    // plus sign is written even if a side has no name, which is why entry 7 gives "+" alone.
    EXPECT_EQ(U8(CombinationKeyText(static_cast<int32_t>(0xE0 + c.entry), record)), c.text) << c.entry;
  }
  // 0xDF and 0xF0 lie just outside the sixteen combination codes, and 0x1E0 would pass as 0xE0 if
  // only its low byte were looked at.
  for (int32_t code : {0, 0x04, 0xDF, 0xF0, 0x1E0}) EXPECT_EQ(U8(CombinationKeyText(code, record)), "") << code;
}

TEST_F(KeyCodeTest, CombinationKeyTextUsesTheAzertyNames) {
  KeyProfileRecord_R4K record;
  // High byte 0x81 is the Ctrl modifier and low byte 0x04 the key, which reads "A" in the plain
  // layout and "Q" with the switch on.
  record.comboCodes[0] = 0x8104;
  UseAzerty(true);
  EXPECT_EQ(U8(CombinationKeyText(0xE0, record)), "Ctrl+Q");
}

// Names run from 0xA0 to 0xB7, with 0x9F and 0xB8 as the empty neighbours. The trailing spaces in
// "Play/Pause " and "WWW Search " are part of the expected texts.
TEST_F(KeyCodeTest, MediaKeyNamesAreTheUntranslatedTable) {
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {
      {0xA0, "Scan Next Track"}, {0xA1, "Scan Previous Track"}, {0xA3, "Play/Pause "}, {0xA7, "Volume Increment"},
      {0xB1, "WWW Search "},     {0xB7, "WWW Favorites"},       {0x9F, ""},            {0xB8, ""},
      {0xC0, ""},                {0, ""},
  };
  // Plants a language text whose id equals a media key's name. If the names went through the
  // language texts, 0xA2 would come back as "Halt".
  kit::CTextResources::SetText(u"Stop", u"Halt");
  for (const auto& c : cases) EXPECT_EQ(U8(MediaKeyName(c.code)), c.name) << c.code;
  EXPECT_EQ(U8(MediaKeyName(0xA2)), "Stop");
}

// ---------------------------------------------------------------------------
// Clock and byte-pair swap

TEST_F(KeyCodeTest, MillisecondClockIsSignedMillisecondsOfThePlatformClock) {
  // Checked at compile time, and decltype does not call the function. The signed type keeps
  // differences between two readings usable when they are negative.
  static_assert(std::is_same_v<decltype(MillisecondClock()), int64_t>);
  platform::UseVirtualClock(true);
  // The virtual clock's starting value is not assumed; only the distance between two readings is
  // compared, which must equal the 1234 ms advanced.
  const int64_t before = MillisecondClock();
  platform::AdvanceVirtualClock(1234);
  const int64_t after = MillisecondClock();
  // Switched off before the checks, so that the last one reads the clock outside virtual time and
  // later tests do not inherit the virtual one.
  platform::UseVirtualClock(false);
  EXPECT_EQ(after - before, 1234);
  EXPECT_GE(MillisecondClock(), 0);
}

// The length counts bytes, and only complete pairs within it are swapped: 3 bytes make one pair,
// and length 2 leaves the third and fourth byte alone. Zero and negative lengths change nothing.
TEST_F(KeyCodeTest, SwapBytePairsSwapsWholeUnitsInPlace) {
  const struct {
    std::vector<uint8_t> bytes;
    int64_t length;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0x41, 0x00, 0x42, 0x00}, 4, {0x00, 0x41, 0x00, 0x42}},
      {{1, 2, 3, 4}, 2, {2, 1, 3, 4}},
      {{1, 2, 3}, 3, {2, 1, 3}},  // a stray last byte stays
      {{1, 2}, 0, {1, 2}},
      {{1, 2}, -2, {1, 2}},
      {{1}, 1, {1}},
  };
  // Copies the row on purpose, because the swap writes into the buffer and the table is const.
  for (auto c : cases) {
    SwapBytePairs(c.bytes.data(), c.length);
    // Compares the whole vector, so a write past the given length is noticed too.
    EXPECT_EQ(c.bytes, c.expected) << "length " << c.length;
  }
  SwapBytePairs(nullptr, 4);  // no buffer: nothing, and no crash
  SwapBytePairs(nullptr, 0);
}

}  // namespace
