// The macro list panels in the real main window against the emulated mice:
// the T2W, T2W driver, N8PA and N8PC panels on their own pages, the N8RB
// panel on an N8RB page whose layout asks for the list panel instead of its
// folder panel. The user folder is the run's temporary one; each test starts
// without user macro files, so a page shows the samples beside the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "base/TextResources.h"
#include "device/SettingsBuffers.h"
#include "kit/Markup.h"
#include "kit/Popup.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroControls.h"
#include "macros/MacroListUI.h"
#include "macros/MacroMenu.h"
#include "macros/MacroPanel.h"
#include "pages/PanelFactory.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Path.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/macros/N8RBListPage.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/NamedCases.h"

namespace base {
// Failures show texts as text.
inline void PrintTo(const CWideString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }
}  // namespace base

namespace macropaneltest {

namespace fs = std::filesystem;
using base::CWideString;
using Bytes = std::vector<uint8_t>;

// One row of a content list as shown: the icon picture and the caption.
struct ShownRow {
  CWideString iconFile;
  int icon = -1;
  CWideString caption;
};

// The five list panels, one named case each.
struct ListPanelCase : testsupport::NamedCase {
  DeviceFamily family;
};
inline const std::vector<ListPanelCase> kListPanelCases = {
    {{"T2W"}, DeviceFamily::T2W},   {{"T2W_Driver"}, DeviceFamily::T2W_Driver}, {{"N8PA"}, DeviceFamily::N8PA},
    {{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB},
};

class MacroPanelTest : public pagetest::PageTest {
 protected:
  explicit MacroPanelTest(DeviceFamily family, pages::PanelKind kind = pages::PanelKind::MacroList)
      : family_(family), kind_(kind) {}

  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
    platform::ClearDebugOutput();
  }
  void TearDown() override {
    CloseMenus();
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
    if (!listFile_.IsEmpty()) MarkListFileReadable(listFile_);
  }

  DeviceFamily F() const { return family_; }
  const FamilyInfo& Info() const { return Family(family_); }
  // A control of the family's macro window: "<stem>_<code>", the keyboard's the stem alone.
  CWideString Name(std::u16string_view stem) const {
    return macros::MacroControlName(macros::TraitsOf(family_), stem);
  }

  // The main window with the family's page shown on its macros tab, with
  // the test's kind of macro panel. The user's macro files are gone first;
  // `userList`, when not empty, is the family's list file of the user, and
  // `userFolder`, when not empty, the files of its macro folder (keys as
  // file names), which then replace the sample files.
  macros::MacroPanel& Open(const MacroList& userList = {}, const MacroFolderMap& userFolder = {}) {
    OpenFrame(false, [this, &userList, &userFolder] {
      RemoveUserMacroFiles();
      listFile_ = platform::JoinPath(UserMacroFolder, CWideString(Info().macroListFile));
      if (!userList.empty()) WriteUserList(userList);
      if (!userFolder.empty()) WriteUserFolder(userFolder);
      frame_->makePage = kind_ == pages::PanelKind::MacroFolder ? &MakePanelKindPage<pages::PanelKind::MacroFolder>
                                                                 : &MakePanelKindPage<pages::PanelKind::MacroList>;
    });
    frame_->recordWarning = [this](const CWideString& textId) { warnings_.push_back(textId); };
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family_)));
    driver_->Pump();
    EXPECT_TRUE(driver_->Click(Name(u"macro_manager")));
    driver_->Pump();
    auto* panel = dynamic_cast<macros::MacroPanel*>(Page(family_)->Panel(kind_));
    EXPECT_NE(panel, nullptr);
    return *panel;
  }

  static void RemoveUserMacroFiles() {
    std::error_code error;
    fs::remove_all(fs::path(UserMacroFolder.ToUtf8()), error);
    fs::create_directories(fs::path(UserMacroFolder.ToUtf8()));
  }
  void WriteUserList(const MacroList& list) const {
    const MacroFileRecord record = MacroFileRecord::Of(family_);
    ASSERT_TRUE(WriteMacroListFile(&list, CWideString(Info().macroListFile), true, u"\\", record.dataSize,
                                   record.nameSize));
  }
  void WriteUserFolder(const MacroFolderMap& folder) const {
    const MacroFileRecord record = MacroFileRecord::Of(family_);
    fs::create_directories(FolderPath());
    for (const auto& [key, list] : folder) {
      ASSERT_TRUE(WriteMacroListFile(&list, key, true, MacroSubFolder(family_), record.dataSize, record.nameSize));
    }
  }
  // The family's macro folder under the user's.
  fs::path FolderPath() const {
    return fs::path(UserMacroFolder.ToUtf8()) / CWideString(Info().macroFolder).ToUtf8();
  }
  static MacroEntryPtr Macro(const CWideString& name, Bytes data) {
    return std::make_shared<MacroEntry>(MacroEntry{name, std::move(data), -1});
  }

  fs::path ListFilePath() const { return fs::path(listFile_.ToUtf8()); }
  // The data field of record `index` of the user's list file.
  Bytes StoredData(size_t index) const {
    std::ifstream in(ListFilePath(), std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    const MacroFileRecord record = MacroFileRecord::Of(family_);
    const size_t at = index * record.RecordSize() + record.nameSize;
    if (file.size() < at + record.dataSize) return {};
    return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + record.dataSize));
  }

  // Every file under the user's macro folder with its bytes.
  static std::map<std::string, Bytes> UserFiles() {
    std::map<std::string, Bytes> files;
    const fs::path root(UserMacroFolder.ToUtf8());
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      files[fs::relative(item.path(), root).string()] = Bytes{std::istreambuf_iterator<char>(in), {}};
    }
    return files;
  }

  // The files written, made or removed between two looks at the user folder.
  static std::vector<std::string> Changed(const std::map<std::string, Bytes>& before,
                                          const std::map<std::string, Bytes>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : after) {
      const auto was = before.find(path);
      if (was == before.end() || was->second != bytes) changed.push_back(path);
    }
    for (const auto& [path, bytes] : before) {
      if (!after.contains(path)) changed.push_back(path);
    }
    return changed;
  }

  MacroListUI* List(std::u16string_view stem) const { return driver_->Get<MacroListUI>(Name(stem)); }
  std::vector<CWideString> Names() const {
    std::vector<CWideString> names;
    MacroListUI* list = List(nameList_);
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) names.push_back(list->GetItemPlainText(i));
    return names;
  }
  std::vector<ShownRow> ContentRows() const {
    std::vector<ShownRow> rows;
    MacroListUI* list = List(contentList_);
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
      ShownRow row;
      for (const kit::MarkupRun& run : list->GetItemRuns(i)) {
        if (run.kind == kit::MarkupRun::Kind::Image) {
          row.iconFile = run.file;
          row.icon = run.index;
        } else if (run.kind == kit::MarkupRun::Kind::Text) {
          row.caption += run.text;
        }
      }
      rows.push_back(row);
    }
    return rows;
  }
  MacroEntry& Stored(size_t index) const { return *MacroListOf(family_).at(index); }

  // Each waits for the device job the change made: the panel takes no
  // other change until it ended.
  bool SelectMacro(int index) {
    const bool selected = driver_->SelectItem(Name(nameList_), index);
    driver_->Pump();
    EXPECT_TRUE(WaitForWorkers());
    driver_->Pump();
    return selected;
  }
  bool ClickOption(std::u16string_view stem) {
    const bool clicked = driver_->Click(Name(stem));
    driver_->Pump();
    EXPECT_TRUE(WaitForWorkers());
    driver_->Pump();
    return clicked;
  }

  // Open context menus of the program's lists.
  static int OpenMenus() {
    int open = 0;
    for (kit::HWND handle : kit::GetZOrder()) {
      kit::CWindowWnd* window = kit::CWindowWnd::FromHandle(handle);
      if (window != nullptr && window->IsWindowVisible() && window->GetWindowClassName() == u"MenuWnd") ++open;
    }
    return open;
  }
  static macros::CMenuWndEx* OpenMenu() {
    for (kit::HWND handle : kit::GetZOrder()) {
      if (auto* menu = dynamic_cast<macros::CMenuWndEx*>(kit::CWindowWnd::FromHandle(handle))) return menu;
    }
    return nullptr;
  }
  void CloseMenus() {
    for (kit::HWND handle : kit::GetZOrder()) {
      kit::CWindowWnd* window = kit::CWindowWnd::FromHandle(handle);
      if (window != nullptr && window->GetWindowClassName() == u"MenuWnd") window->Close(0);
    }
    if (driver_ != nullptr) driver_->Pump();
  }

  std::vector<CWideString> warnings_;
  CWideString listFile_;
  // The stems of the window's name and content lists.
  std::u16string_view nameList_ = u"Macro_Info_list";
  std::u16string_view contentList_ = u"Macro_Content_list";

 private:
  DeviceFamily family_;
  pages::PanelKind kind_;
};

// A folder of the run's user tree for the files a test exports and
// imports, emptied when the test starts.
class ExportsFolder {
 protected:
  ExportsFolder() : exports_(apptest::UserFoldersEnvironment::Folders().Root() / "exports") {
    fs::remove_all(exports_);
    fs::create_directories(exports_);
  }
  CWideString ExportPath(const std::string& name) const { return CWideString::FromUtf8((exports_ / name).string()); }
  static void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path exports_;
};

// A panel test on the virtual clock, so that recorded delays are the test's own.
class RecordingPanelTest : public MacroPanelTest {
 protected:
  using MacroPanelTest::MacroPanelTest;
  void SetUp() override {
    MacroPanelTest::SetUp();
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    MacroPanelTest::TearDown();
    platform::UseVirtualClock(false);
  }
};

}  // namespace macropaneltest
