// The list panels' name source on a window-less name list: the family's
// macros one row each, the selection as a locator, and the rows following
// what the store's operations changed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/UiLoop.h"
#include "macros/MacroListUI.h"
#include "macros/MacroSource.h"
#include "macros/MacroStore.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"

namespace {

using namespace storagetest;
using base::CWideString;
using macros::MacroLocator;

class MacroListTag : public kit::IDialogBuilderCallback {
 public:
  // The tag is compared in lower case, so <MacroList> in the window's XML matches; null means the
  // tag is not one of ours.
  kit::CControlUI* CreateCustomControl(const CWideString& tag) override {
    return tag.Lower() == u"macrolist" ? new MacroListUI : nullptr;
  }
};

class MacroListSourceTest : public StorageTest {
 protected:
  // The storage fixture comes first because the test fills its macro list, and the kit screen is
  // reset before a window is built on it.
  void SetUp() override {
    StorageTest::SetUp();
    testsupport::ResetKitScreen();
    screen_ = std::make_unique<testsupport::Screen>(
        CWideString(u"<Window size=\"200,120\"><VerticalLayout>"
                    u"<MacroList name=\"names\" height=\"100\" itemshowhtml=\"true\"/></VerticalLayout></Window>"),
        &tag_);
    names_ = screen_->Get<MacroListUI>(u"names");
    ASSERT_NE(names_, nullptr);
    // One name looks like markup and the list has itemshowhtml on, so the rows prove that a name
    // is shown as typed. Fill comes last because it reads the list built here.
    for (const char16_t* name : {u"One", u"{b Two}", u"Three"}) MacroList_N8PA.push_back(Macro(name, {0x00}));
    source_.Fill(*names_);
  }
  void TearDown() override {
    // The screen goes before the loop is rebound and the storage is torn down; names_ points into
    // it and must not be used after this.
    screen_.reset();
    kit::UiLoop::Instance().Rebind();
    StorageTest::TearDown();
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (int i = 0; i < names_->GetCount(); ++i) shown.push_back(names_->GetItemPlainText(i).ToUtf8());
    return shown;
  }

  // Declared before screen_, which holds its address, so it is destroyed after it. store_ likewise
  // precedes source_, which is built on it.
  MacroListTag tag_;
  std::unique_ptr<testsupport::Screen> screen_;
  MacroListUI* names_ = nullptr;
  macros::MacroStore store_{macros::TraitsOf(DeviceFamily::N8PA)};
  macros::MacroListSource source_{store_};
};

TEST_F(MacroListSourceTest, FillsOneRowPerMacroNamesAsTypedAndTellsTheSelection) {
  EXPECT_EQ(Shown(), (std::vector<std::string>{"One", "{b Two}", "Three"}));
  // With no row selected the answer is a default locator, and an empty file name stands for the
  // family's own list.
  EXPECT_EQ(source_.Selected(*names_), MacroLocator{});
  names_->SelectItem(2);
  EXPECT_EQ(source_.Selected(*names_), (MacroLocator{.file = {}, .index = 2}));
}

TEST_F(MacroListSourceTest, RowsFollowNewRenamedAndDeletedMacrosKeepingTheSelection) {
  names_->SelectItem(1);
  // Show takes the store's result and changes just the rows it tells of; the selection on row 1
  // has to survive the append.
  source_.Show(*names_, store_.NewMacro(u"Four"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"One", "{b Two}", "Three", "Four"}));
  EXPECT_EQ(names_->GetCurrentSelection(), 1);
  source_.Show(*names_, store_.RenameMacro({.file = {}, .index = 2}, u"<i>3</i>"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"One", "{b Two}", "<i>3</i>", "Four"}));
  EXPECT_EQ(names_->GetCurrentSelection(), 1);
  // Deleting index 0 moves the later rows up by one, so {b Two} is now first.
  source_.Show(*names_, store_.DeleteMacro({.file = {}, .index = 0}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"{b Two}", "<i>3</i>", "Four"}));
  // Refused operations and changes of folder files leave the rows alone.
  source_.Show(*names_, store_.NewMacro(u"Four"));
  // The folder file must exist in the map before a macro can be added to it; that change belongs
  // to the file, not to the list on show.
  MacroFolderMap_N8PA[u"Keys.hex"] = {};
  source_.Show(*names_, store_.NewMacro(u"Five", u"Keys.hex"));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"{b Two}", "<i>3</i>", "Four"}));
}

TEST_F(MacroListSourceTest, AnImportedListIsShownWhole) {
  const fs::path exported = folders_.Root() / "list.hex";
  // Replaces the three macros without telling the source, so the rows still show the old names
  // until the import is shown.
  MacroList_N8PA = {Macro(u"Ice", {0x00}), Macro(u"Fire", {0x00})};
  ASSERT_TRUE(store_.ExportMacroList(W(exported)));
  MacroList_N8PA.clear();
  source_.Show(*names_, store_.ImportMacroList(W(exported)));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Ice", "Fire"}));
}

}  // namespace
