// What the program does around the macro storage: the key count it reads
// from the skin, and the one warning about a user list it cannot read.
#include <filesystem>

#include "app/MacroStorage.h"
#include "device/Families.h"
#include "kit/Container.h"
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

TEST_F(MacroStorageTest, TheKeyCountIsTheKeyboardPagesKeys) {
  kit::CPaintManagerUI none;
  EXPECT_EQ(app::SkinKeyCount(none), 0);

  kit::CPaintManagerUI page;
  auto* root = new kit::CVerticalLayoutUI;
  auto* keys = new kit::CHorizontalLayoutUI;
  keys->SetName(u"key_button_container");
  for (int i = 0; i < 7; ++i) keys->Add(new kit::CControlUI);
  root->Add(keys);
  page.AttachDialog(root);
  EXPECT_EQ(app::SkinKeyCount(page), 7);

  AppFolder = kit::CPaintManagerUI::GetModuleFolder();  // the shipped default image
  app::LoadKeyboardDefaults(page);
  EXPECT_EQ(KeyMaps_R4K[0].size(), 7u);
  EXPECT_EQ(KeyMaps_R4K[1].size(), 7u);
  EXPECT_EQ(FnKeyMaps_R4K[0].size(), 12u);
}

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

}  // namespace
}  // namespace apptest
