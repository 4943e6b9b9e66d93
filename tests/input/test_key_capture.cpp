// Live key capture, driven by keyboard events injected through the
// platform's hook chain on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "input/KeyCapture.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/support/NamedCases.h"

namespace {

using input::CapturedKey;
using input::KeyCapture;
using input::KeyCaptureOptions;

// Checks how keyboard messages turn into captures: which messages and keys count, when two presses
// join into one combination, how the caption is built, and how the capture shares the hook chain.
// The fixture switches to the virtual clock, builds a KeyCapture through Make() and collects the
// reported keys in captures, which tests compare with the capture's own CapturedCode(). Tests
// advance the clock between presses to set their spacing. The final suite needs no hook and checks
// the lookup from a virtual key to its macro modifier.
constexpr uint32_t kVkA = 'A';
constexpr uint32_t kVkB = 'B';
// Codes the capture reports, numbered apart from virtual keys: 'A' goes in as 0x41 and comes out
// as 0x04.
constexpr uint32_t kCodeA = 0x04;
constexpr uint32_t kCodeB = 0x05;

// Records what reaches the hooks older than the capture.
class OlderHook {
 public:
  OlderHook() {
    // The lambda holds this, so the object must stay in place until its destructor unhooks it.
    // Tests construct it before calling Make(), which puts it behind the capture in the chain.
    handle_ = platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, [this](int, uintptr_t wParam, intptr_t lParam) {
      seen.push_back({static_cast<uint32_t>(wParam), reinterpret_cast<const platform::KeyboardHookData*>(lParam)->vkCode});
      // A distinctive answer that a test can recognise when the capture hands it back. No further
      // hook is called from here.
      return intptr_t{7};
    });
  }
  ~OlderHook() { platform::UnhookWindowsHookEx(handle_); }
  struct Event {
    uint32_t msg;
    uint32_t vk;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> seen;

 private:
  platform::HookHandle handle_;
};

class KeyCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseVirtualClock(true); }
  void TearDown() override { platform::UseVirtualClock(false); }

  KeyCapture& Make(KeyCaptureOptions options = {}) {
    // The modifiers field is read when the callback runs, so a test can change the held modifiers
    // after Make().
    capture_ = std::make_unique<KeyCapture>(options, [this] { return modifiers; },
                                            [this](const CapturedKey& key) { captures.push_back(key); });
    capture_->Install();
    return *capture_;
  }
  static void Down(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk); }
  static void Up(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYUP, vk); }
  // Falls back to a default key because back() on an empty vector is undefined.
  CapturedKey Last() const { return captures.empty() ? CapturedKey{} : captures.back(); }

  uint32_t modifiers = 0;
  std::vector<CapturedKey> captures;
  // Declared last so that it is destroyed first, while the fields its callbacks use still exist.
  std::unique_ptr<KeyCapture> capture_;
};

// The first key fills the high byte: 4 * 256 + 5 = 1029. The stored time then returns to 0, so the
// finished pair leaves no first key waiting.
TEST_F(KeyCaptureTest, TwoKeys499MsApartMakeACombination) {
  KeyCapture& capture = Make();
  Down(kVkA);
  platform::AdvanceVirtualClock(499);
  Down(kVkB);
  EXPECT_EQ(capture.CapturedCode(), kCodeA * 256 + kCodeB);
  EXPECT_TRUE(Last().combination);
  EXPECT_EQ(Last().text, u"A+B");
  EXPECT_EQ(capture.LastKeyTime(), 0);
}

// The window excludes its upper bound: at exactly 500 ms the second key stands alone with code 5,
// not 1029.
TEST_F(KeyCaptureTest, TwoKeys500MsApartAreTwoSingleCaptures) {
  KeyCapture& capture = Make();
  Down(kVkA);
  platform::AdvanceVirtualClock(500);
  Down(kVkB);
  EXPECT_EQ(capture.CapturedCode(), kCodeB);
  EXPECT_FALSE(Last().combination);
  EXPECT_EQ(Last().text, u"B");
}

// C comes 100 ms after B and 200 ms after A, inside the window of both, yet must not join either.
TEST_F(KeyCaptureTest, AThirdKeyAfterACombinationStartsANewSingleCapture) {
  KeyCapture& capture = Make();
  Down(kVkA);
  platform::AdvanceVirtualClock(100);
  Down(kVkB);
  platform::AdvanceVirtualClock(100);
  Down('C');
  EXPECT_EQ(capture.CapturedCode(), 0x06u);
  EXPECT_EQ(Last().text, u"C");
  EXPECT_FALSE(Last().combination);
}

// A repeated key-down for a held key counts as a second press, giving 4 * 256 + 4 = 1028.
TEST_F(KeyCaptureTest, AnAutoRepeatWithinTheWindowGivesAPlusA) {
  KeyCapture& capture = Make();
  Down(kVkA);
  platform::AdvanceVirtualClock(30);
  Down(kVkA);
  EXPECT_EQ(capture.CapturedCode(), kCodeA * 256 + kCodeA);
  EXPECT_EQ(Last().text, u"A+A");
}

// Windows sends this message instead of WM_KEYDOWN for keys pressed while Alt is held.
TEST_F(KeyCaptureTest, SystemKeyDownCapturesLikeKeyDown) {
  KeyCapture& capture = Make();
  platform::DispatchKeyboardEvent(platform::WM_SYSKEYDOWN, kVkB);
  EXPECT_EQ(capture.CapturedCode(), kCodeB);
}

struct ModifierKeyCase : testsupport::NamedCase {
  uint32_t vk;
};

class ModifierKeyAlone : public KeyCaptureTest, public ::testing::WithParamInterface<ModifierKeyCase> {};

TEST_P(ModifierKeyAlone, IsIgnoredButPassedOn) {
  OlderHook older;
  KeyCapture& capture = Make();
  Down(GetParam().vk);
  platform::DispatchKeyboardEvent(platform::WM_SYSKEYDOWN, GetParam().vk);
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(capture.CapturedCode(), 0u);
  EXPECT_EQ(older.seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifierKeyAlone,
                         ::testing::Values(ModifierKeyCase{{"LeftWin"}, 0x5B}, ModifierKeyCase{{"RightWin"}, 0x5C},
                                           ModifierKeyCase{{"LeftShift"}, 0xA0}, ModifierKeyCase{{"RightShift"}, 0xA1},
                                           ModifierKeyCase{{"LeftCtrl"}, 0xA2}, ModifierKeyCase{{"RightCtrl"}, 0xA3},
                                           ModifierKeyCase{{"LeftAlt"}, 0xA4}, ModifierKeyCase{{"RightAlt"}, 0xA5}),
                         testsupport::CaseName());

TEST_F(KeyCaptureTest, KeyReleasesAreNotCapturedOnKeyDown) {
  Make();
  Up(kVkA);
  platform::DispatchKeyboardEvent(platform::WM_SYSKEYUP, kVkA);
  EXPECT_TRUE(captures.empty());
}

TEST_F(KeyCaptureTest, ModifierPrefixesReadWinShiftAltCtrl) {
  Make();
  modifiers = input::kModifierCtrl | input::kModifierShift;
  Down(kVkA);
  EXPECT_EQ(Last().text, u"Shift+Ctrl+A");
  modifiers = input::kModifierCtrl | input::kModifierShift | input::kModifierAlt | input::kModifierWin;
  // Moves past the 500 ms window; otherwise this A would pair with the previous one.
  platform::AdvanceVirtualClock(600);
  Down(kVkA);
  EXPECT_EQ(Last().text, u"Win+Shift+Alt+Ctrl+A");
}

// Calls the handler directly because Down() and Up() discard the result. The release is passed on
// but not captured, hence two events seen and one capture.
TEST_F(KeyCaptureTest, EveryEventIsPassedOnWithTheOlderHooksAnswer) {
  OlderHook older;
  KeyCapture& capture = Make();
  platform::KeyboardHookData data{kVkA, 0, 0, 0};
  EXPECT_EQ(capture.OnHookedKey(platform::HC_ACTION, platform::WM_KEYDOWN, reinterpret_cast<intptr_t>(&data)), 7);
  EXPECT_EQ(capture.OnHookedKey(platform::HC_ACTION, platform::WM_KEYUP, reinterpret_cast<intptr_t>(&data)), 7);
  EXPECT_EQ(older.seen, (std::vector<OlderHook::Event>{{platform::WM_KEYDOWN, kVkA}, {platform::WM_KEYUP, kVkA}}));
  EXPECT_EQ(captures.size(), 1u);
}

// A zero lParam means there is no record to read. OlderHook is left out here because it reads the
// record unconditionally.
TEST_F(KeyCaptureTest, AnEventWithoutItsRecordIsOnlyPassedOn) {
  KeyCapture& capture = Make();
  capture.OnHookedKey(platform::HC_ACTION, platform::WM_KEYDOWN, 0);
  EXPECT_TRUE(captures.empty());
}

TEST_F(KeyCaptureTest, NothingIsCapturedOnceRemoved) {
  KeyCapture& capture = Make();
  capture.Remove();
  EXPECT_FALSE(capture.Installed());
  Down(kVkA);
  EXPECT_TRUE(captures.empty());
}

// A second hook would report the single press twice.
TEST_F(KeyCaptureTest, InstallingAgainKeepsOneHook) {
  KeyCapture& capture = Make();
  capture.Install();
  Down(kVkA);
  EXPECT_EQ(captures.size(), 1u);
}

TEST_F(KeyCaptureTest, DestructionRemovesTheHook) {
  Make();
  capture_.reset();
  Down(kVkA);
  EXPECT_TRUE(captures.empty());
}

// The step recorder's kind of capture: key releases, modifier keys kept,
// every key on its own.
TEST_F(KeyCaptureTest, ReleaseCaptureKeepsModifierKeysAndHasNoWindow) {
  KeyCaptureOptions options;
  options.message = KeyCaptureOptions::Message::KeyUp;
  options.skipModifierKeys = false;
  options.twoKeyWindow = false;
  KeyCapture& capture = Make(options);
  Down(kVkA);
  EXPECT_TRUE(captures.empty());
  Up(0xA2);
  EXPECT_EQ(capture.CapturedCode(), 0x81u);
  // No time passes between the releases, so with the window on they would have combined as 0x81 *
  // 256 + 4.
  Up(kVkA);
  EXPECT_EQ(capture.CapturedCode(), kCodeA);
  EXPECT_FALSE(Last().combination);
}

TEST_F(KeyCaptureTest, ACaptureCarriesTheSystemsKeyThatGaveIt) {
  Make();
  Down(kVkA);
  EXPECT_EQ(Last().virtualKey, kVkA);
  platform::AdvanceVirtualClock(100);
  Down(kVkB);
  EXPECT_TRUE(Last().combination);
  // The code of a combination holds both keys, but virtualKey names only the second.
  EXPECT_EQ(Last().virtualKey, kVkB);
}

struct MacroModifierCase : testsupport::NamedCase {
  uint32_t vk;
  uint32_t bit;  // 0: not a modifier
  const char16_t* caption;
};

class MacroModifierKeys : public ::testing::TestWithParam<MacroModifierCase> {};

TEST_P(MacroModifierKeys, GiveTheirBitAndName) {
  const MacroModifierCase& c = GetParam();
  const auto modifier = input::MacroModifierOf(c.vk);
  ASSERT_EQ(modifier.has_value(), c.bit != 0);
  // Leaves before the empty optional is dereferenced and before the null caption is used.
  if (!modifier) return;
  EXPECT_EQ(modifier->bit, c.bit);
  EXPECT_EQ(base::CWideString(modifier->name), c.caption);
}

// Left and right Shift, Ctrl and Alt share a bit and name, while the two Win keys stay distinct.
// 0x5D and 0xA6 directly follow the Win and Alt keys, so a range check one too wide would fail
// here.
INSTANTIATE_TEST_SUITE_P(
    Keys, MacroModifierKeys,
    ::testing::Values(MacroModifierCase{{"LeftWin"}, 0x5B, 8, u"LWin"}, MacroModifierCase{{"RightWin"}, 0x5C, 0x80, u"RWin"},
                      MacroModifierCase{{"LeftShift"}, 0xA0, 2, u"Shift"},
                      MacroModifierCase{{"RightShift"}, 0xA1, 2, u"Shift"},
                      MacroModifierCase{{"LeftCtrl"}, 0xA2, 1, u"Control"},
                      MacroModifierCase{{"RightCtrl"}, 0xA3, 1, u"Control"},
                      MacroModifierCase{{"LeftAlt"}, 0xA4, 4, u"Alt"}, MacroModifierCase{{"RightAlt"}, 0xA5, 4, u"Alt"},
                      MacroModifierCase{{"CtrlWithoutSide"}, 0x11, 0, nullptr},
                      MacroModifierCase{{"Applications"}, 0x5D, 0, nullptr},
                      MacroModifierCase{{"BrowserBack"}, 0xA6, 0, nullptr}, MacroModifierCase{{"KeyA"}, 'A', 0, nullptr}),
    testsupport::CaseName());

}  // namespace
