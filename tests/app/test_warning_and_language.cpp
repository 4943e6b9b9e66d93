// The warning box and the language manager.
#include <filesystem>
#include <fstream>

#include "app/LanguageManager.h"
#include "app/WarrningMessage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/NamedCases.h"

namespace apptest {
namespace {

using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

// Each row pairs the id of the button to press with the answer Confirm() must then return.
struct ButtonCase : testsupport::NamedCase {
  const char16_t* button;
  bool confirmed;
};

class WarningTest : public AppTest, public ::testing::WithParamInterface<ButtonCase> {
 protected:
  WarningTest() { needsDevices_ = false; }
};

// Confirm() returns only once the box is answered, so the handler is registered before the call.
// It runs while Confirm() is still waiting and fills boxRect and shown for the checks afterwards.
TEST_P(WarningTest, ButtonsGiveTheAnswerAndTheBoxSitsCentredOnItsOwner) {
  OpenFrame({});
  frame_->MoveWindow(300, 40);  // off the screen's centre
  kit::Rect boxRect;
  base::CWideString shown;
  ModalAnswers answers;
  answers.Add(u"MessageBox", [&](UiDriver& ui, kit::CWindowWnd& box) {
    // The click ends the box, so its rectangle and text are copied first.
    boxRect = box.GetWindowRect();
    shown = ui.Text(u"label_display");
    ui.Click(GetParam().button);
  });
  const bool ok = (new app::WarrningMessage(frame_, u"Device not connected."))->Confirm();
  EXPECT_EQ(ok, GetParam().confirmed);
  EXPECT_EQ(shown.ToUtf8(), "Device not connected.");
  // The owner is 1310 by 749 with its corner at (300, 40). A box 400 by 200 would have to sit at
  // left 300 + 455 = 755 and top 40 + 274 = 314, the odd half pixel being dropped.
  EXPECT_EQ(boxRect.left, 300 + (1310 - boxRect.Width()) / 2);
  EXPECT_EQ(boxRect.top, 40 + (749 - boxRect.Height()) / 2);
  // A box of no width could still pass the centring check, at left 955, so the size is checked on
  // its own.
  EXPECT_GT(boxRect.Width(), 0);
  EXPECT_TRUE(frame_->IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Buttons, WarningTest,
                         ::testing::Values(ButtonCase{"btn_ok", u"btn_ok", true},
                                           ButtonCase{"btn_cancel", u"btn_cancel", false},
                                           ButtonCase{"btn_colse", u"btn_colse", false}),
                         testsupport::CaseName());

struct KeyCase : testsupport::NamedCase {
  char16_t key;
  bool confirmed;
};

class WarningKeyTest : public AppTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  WarningKeyTest() { needsDevices_ = false; }
};

TEST_P(WarningKeyTest, ReturnIsOkAndEscapeIsCancel) {
  OpenFrame({});
  ModalAnswers answers;
  bool taken = false;
  // PressKey's result is kept so that a key the box ignored is told apart from a wrong answer.
  answers.Add(u"MessageBox", [&](UiDriver& ui, kit::CWindowWnd&) { taken = ui.PressKey(GetParam().key); });
  EXPECT_EQ((new app::WarrningMessage(frame_, u"Device not connected."))->Confirm(), GetParam().confirmed);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(answers.Unanswered().empty());
  EXPECT_TRUE(frame_->IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Keys, WarningKeyTest,
                         ::testing::Values(KeyCase{"Return", kit::vk::kReturn, true},
                                           KeyCase{"Escape", kit::vk::kEscape, false}),
                         testsupport::CaseName());

class WarningThreadTest : public AppTest {
 protected:
  WarningThreadTest() { needsDevices_ = false; }
};

TEST_F(WarningThreadTest, ABoxRaisedOnTheWorkerIsShownOnTheUiThreadAndWaitsForTheAnswer) {
  OpenFrame({});
  bool shownOnUiThread = false;
  ModalAnswers answers;
  answers.Add(u"MessageBox", [&](UiDriver& ui, kit::CWindowWnd&) {
    shownOnUiThread = kit::UiLoop::Instance().IsUiThread();
    ui.Click(u"btn_ok");
  });
  // -1 stands for no answer yet. It differs from both 0 and 1, so a refusal ends the pumping as
  // well as a confirmation.
  std::atomic<int> result{-1};
  std::thread worker([&] { result = app::WarrningMessage::ConfirmOnUiThread(frame_, u"Connect Error") ? 1 : 0; });
  // The box needs this thread's loop while the worker waits for its answer, so joining before
  // pumping would deadlock. The outcome is stored, not asserted here, because a failed ASSERT
  // would return past join() and destroying a joinable std::thread terminates the program.
  const bool answered = PumpUntil([&] { return result != -1; });
  worker.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(shownOnUiThread);
}

class LanguageTest : public AppTest {
 protected:
  LanguageTest() { needsDevices_ = false; }
  void SetUp() override {
    AppTest::SetUp();
    root_ = UserFoldersEnvironment::Folders().Root() / "skin";
    // An ofstream does not create folders, so without this the writes below would fail silently.
    std::filesystem::create_directories(root_ / "Languages");
    Write("a.xml", R"(<L><Text id="*200" value="Français"/><Text id="*300" value="A"/></L>)");
    // The spelling of elements and attributes varies in case on purpose, and *300 has no value.
    // Only *301 may therefore change the texts.
    Write("b.xml", R"(<L><text ID="*300"/><TEXT id="*301" Value="B"/></L>)");
    // The entry is complete up to its missing end, so a loader that applied entries while parsing
    // would leave "broken" in *300.
    Write("bad.xml", R"(<L><Text id="*300" value="broken")");
    kit::CPaintManagerUI::SetResourcePath(base::CWideString::FromUtf8(root_.string() + "/"));
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything loads it.
  void Write(const char* name, const char* text) { std::ofstream(root_ / "Languages" / name) << text; }
  static std::string Text(const char16_t* id) { return kit::CTextResources::LookupText(id).ToUtf8(); }
  std::filesystem::path root_;
};

TEST_F(LanguageTest, LoadingAddsAndReplacesButNeverRemoves) {
  app::LanguageManager& manager = app::LanguageManager::GetInstance(u"a.xml");
  // The file name passed to GetInstance does not select an instance: both calls give the same
  // manager.
  EXPECT_EQ(&manager, &app::LanguageManager::GetInstance(u"b.xml"));
  EXPECT_TRUE(manager.Load(u"a.xml"));
  EXPECT_TRUE(manager.Load(u"a.xml"));
  EXPECT_TRUE(manager.Load(u"b.xml"));
  EXPECT_EQ(Text(u"*200"), "Français");  // b.xml lacks it
  EXPECT_EQ(Text(u"*300"), "A");         // a Text without value changes nothing
  EXPECT_EQ(Text(u"*301"), "B");
  EXPECT_FALSE(manager.Load(u"bad.xml"));
  EXPECT_FALSE(manager.Load(u"missing.xml"));
  EXPECT_EQ(Text(u"*300"), "A");
  // An id without a text is looked up as itself.
  EXPECT_EQ(Text(u"*999"), "*999");
}

struct BrokenLanguageCase : testsupport::NamedCase {
  const char16_t* file;
  const char* says;  // what the skin error reads, file and line included
};

class BrokenLanguageTest : public LanguageTest, public ::testing::WithParamInterface<BrokenLanguageCase> {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    // The stray "<" stands on the third line. The valid second line would set *300 to "x", so a
    // load that applied entries before reaching the error would be noticed.
    Write("two_lines_then_broken.xml", "<L>\n<Text id=\"*300\" value=\"x\"/>\n<Text id=\"*301\" value=\"y\" <\n</L>");
  }
};

TEST_P(BrokenLanguageTest, IsDescribedLikeABrokenSkinAndChangesNothing) {
  // The texts are looked up globally, so *300 gets a known value before the failing load.
  ASSERT_TRUE(app::LanguageManager::GetInstance(u"a.xml").Load(u"a.xml"));
  kit::SkinError error;
  EXPECT_FALSE(app::LanguageManager::GetInstance(u"a.xml").Load(GetParam().file, &error));
  EXPECT_NE(error.Describe().ToUtf8().find(GetParam().says), std::string::npos) << error.Describe().ToUtf8();
  EXPECT_EQ(Text(u"*300"), "A");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLanguageTest,
    ::testing::Values(BrokenLanguageCase{{"Missing"}, u"missing.xml", "Languages\\missing.xml: the language file is missing"},
                      BrokenLanguageCase{{"Unclosed"}, u"bad.xml", "Languages\\bad.xml, line 1: "},
                      BrokenLanguageCase{{"BrokenOnLineThree"}, u"two_lines_then_broken.xml",
                                         "two_lines_then_broken.xml, line 3: "}),
    testsupport::CaseName());

TEST_F(LanguageTest, ShippedLanguagesDefineTheSameIds) {
  kit::CPaintManagerUI::SetResourcePath(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
  auto ids = [](const char* file) {
    std::set<std::string> out;
    std::ifstream in((kit::CPaintManagerUI::GetModuleFolder() + u"res/Skin/Languages/").ToUtf8() + file);
    for (std::string line; std::getline(in, line);) {
      // For id="*200" the match starts at the i, so at + 4 is the asterisk and the four characters
      // taken are *200. One id per line is found, and only with a lower-case id attribute.
      const auto at = line.find("id=\"*");
      if (at != std::string::npos) out.insert(line.substr(at + 4, 4));
    }
    return out;
  };
  const auto english = ids("English.xml");
  EXPECT_EQ(english, ids("French.xml"));
  // A file that cannot be opened gives an empty set, and two empty sets would compare equal above.
  // These ids make sure that something was really read.
  for (const char* id : {"*015", "*016", "*017", "*080", "*081", "*083", "*088", "*183", "*195", "*196", "*200"}) {
    EXPECT_TRUE(english.contains(id)) << id;
  }
  EXPECT_TRUE(app::LanguageManager::GetInstance(u"English.xml").Load(u"English.xml"));
  EXPECT_EQ(Text(u"*200"), "Français");
}

}  // namespace
}  // namespace apptest
