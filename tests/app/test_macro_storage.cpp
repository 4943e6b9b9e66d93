// The one warning about a user list the program cannot read.
#include <chrono>
#include <filesystem>

#include "app/MacroStorage.h"
#include "device/Families.h"
#include "storage/DataFileManager.h"
#include "tests/app/AppTestSupport.h"

namespace apptest {
namespace {

using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

class MacroStorageTest : public AppTest {
 protected:
  MacroStorageTest() { needsDevices_ = false; }
  void SetUp() override {
    AppTest::SetUp();
    ForgetUnreadableLists();
  }
  void TearDown() override {
    ForgetUnreadableLists();
    AppTest::TearDown();
  }
};

TEST_F(MacroStorageTest, AnUnreadableUserListIsReportedOnce) {
  OpenFrame({});
  const std::filesystem::path list = std::filesystem::path(UserMacroFolder.ToUtf8()) / base::CWideString(Family(DeviceFamily::N8PA).macroListFile).ToUtf8();
  std::filesystem::create_directories(list);  // there, but not a file that can be read
  int boxes = 0;
  base::CWideString shown;
  ModalAnswers answers;
  answers.Add(u"MessageBox", [&](UiDriver& ui, kit::CWindowWnd&) {
    ++boxes;
    shown = ui.Text(u"label_display");
    ui.Click(u"btn_ok");
  });

  app::ReportUnreadableMacroLists(frame_);
  EXPECT_EQ(boxes, 0) << "nothing to report yet";
  DataFileManager::GetInstance().LoadMacroList(DeviceFamily::N8PA, Family(DeviceFamily::N8PA).macroListFile, false);
  app::ReportUnreadableMacroLists(frame_);
  DataFileManager::GetInstance().LoadMacroList(DeviceFamily::N8PA, Family(DeviceFamily::N8PA).macroListFile, false);
  app::ReportUnreadableMacroLists(frame_);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(shown, base::CTextResources::LookupText(u"*499"));
  EXPECT_NE(shown.ToUtf8().find("could not be read"), std::string::npos);
  std::filesystem::remove(list);
}

// The start-up warning is a modal box over the main window while it is still
// being created. A close asked for meanwhile (headless: "close" on the
// standard input, with nobody to answer the box) ends the box unanswered;
// the window finishes its creation and goes after it.
TEST_F(MacroStorageTest, AMainWindowClosedUnderTheStartUpWarningEndsItAndGoesOnceCreated) {
  app::StartUp();
  const std::filesystem::path list = std::filesystem::path(UserMacroFolder.ToUtf8()) / base::CWideString(Family(DeviceFamily::N8PA).macroListFile).ToUtf8();
  std::filesystem::create_directories(list);  // there, but not a file that can be read
  DataFileManager::GetInstance().LoadMacroList(DeviceFamily::N8PA, Family(DeviceFamily::N8PA).macroListFile, false);
  int boxes = 0;
  bool alive = false;
  bool endedByTheClose = false;
  ModalAnswers answers;
  answers.Add(u"MessageBox", [&](UiDriver& ui, kit::CWindowWnd& box) {
    ++boxes;
    const kit::HWND main = kit::CWindowWnd::FindWindowByClass(u"Kelvorin");
    const kit::HWND boxHandle = box.GetWindowHandle();
    kit::CWindowWnd::PostMessage(main, kit::WM_CLOSE, 1, 0);
    PumpUntil([boxHandle] { return kit::CWindowWnd::FromHandle(boxHandle) == nullptr; }, std::chrono::milliseconds(500));
    alive = kit::CWindowWnd::FromHandle(main) != nullptr;
    endedByTheClose = kit::CWindowWnd::FromHandle(boxHandle) == nullptr;
    // Nobody else ends it (without the close's help the test must not hang).
    if (!endedByTheClose) ui.Click(u"btn_ok");
  });
  OpenFrame({}, false);
  recorder_.reset();
  driver_.reset();
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(endedByTheClose) << "the close ends the box nobody answers";
  EXPECT_TRUE(alive) << "the window is not destroyed under its start-up warning";
  EXPECT_TRUE(PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; }));
  std::filesystem::remove(list);
}

}  // namespace
}  // namespace apptest
