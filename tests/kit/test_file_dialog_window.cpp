// The kit's own file dialog: listing, moving between folders, filters,
// choosing, cancelling and the question before a file is replaced.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit/Container.h"
#include "kit/FileDialogWindow.h"
#include "kit/testing/UiDriver.h"
#include "platform/FileDialogs.h"
#include "platform/Path.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;
using kit::CFileDialogWnd;
using base::CWideString;
using kit::CWindowWnd;
using kit::UiLoop;
using kit::testing::ModalAnswers;
using kit::testing::UiDriver;
using platform::FileDialogRequest;

// SetUp points each of these at the test's home folder, so a folder looked up through them lies in
// the temporary tree and not with whoever runs the tests.
constexpr const char* kEnvNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

// Reads the row texts from the live list in display order, so one comparison covers filter,
// sorting and folder marks. The dialog must still be open, which is why the tests call this inside
// an answer.
std::vector<std::string> Entries(UiDriver& d) {
  std::vector<std::string> shown;
  auto* list = d.Get<kit::CContainerUI>(u"entries");
  for (int i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetItemAt(i)->GetText().ToUtf8());
  return shown;
}

// Each test gets a fresh tree: "home" with one file, and "files" with two folders and a mix of
// names. The requests built here start in "files"; a default FileDialogRequest names no folder and
// so shows where the dialog goes by itself.
class FileDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLoop::Instance().Rebind();
    // The remembered folder outlives a dialog. Left over from an earlier test, it would decide
    // where a request without a folder opens.
    CFileDialogWnd::ForgetLastFolder();
    // With an empty root the paths below would be relative, and the folders would be made in the
    // working directory.
    ASSERT_FALSE(root_.empty());
    home_ = root_ / "home";
    fs::create_directories(home_);
    for (const char* name : kEnvNames) env_.Set(name, home_.string());
    folder_ = root_ / "files";
    fs::create_directories(folder_ / "sub");
    fs::create_directories(folder_ / "Archive");
    // The names are picked for their edge cases: B.BIN differs from the filter in case, c.hex
    // belongs to the second filter, .hidden.bin fits the first one but must not be listed, and
    // inner.bin may show only inside "sub". The folders come first because ofstream creates none.
    for (const char* name : {"a.bin", "B.BIN", "c.hex", "sub/inner.bin", ".hidden.bin"}) {
      std::ofstream(folder_ / name) << "x";
    }
    std::ofstream(home_ / "home.bin") << "x";
  }
  void TearDown() override {
    // Two tests install the kit's dialog as the program's backend. Resetting it here keeps it from
    // reaching the next test, even when an assertion ended the body early.
    platform::SetFileDialogBackend(nullptr);
    CFileDialogWnd::ForgetLastFolder();
    UiLoop::Instance().Rebind();
  }

  FileDialogRequest Request(bool save) const {
    FileDialogRequest request;
    request.save = save;
    request.filters = {{u"Bin File", u"*.bin"}, {u"Hex File", u"*.hex"}};
    // Only a save gets a default extension, so "fresh" typed in a save ends as fresh.bin.
    if (save) request.defaultExtension = u"bin";
    request.initialFolder = Path(folder_);
    return request;
  }

  static CWideString Path(const fs::path& p) { return CWideString::FromUtf8(p.string()); }

  testsupport::ScopedTempFolder temp_{"file-dialog-window"};
  // Must stay declared after temp_: members are initialised in the order of declaration, and this
  // one binds to what temp_ returns.
  const fs::path& root_ = temp_.Path();
  fs::path home_;
  fs::path folder_;
  // Declared last and so destroyed first, before the folder its values point to is gone.
  testsupport::ScopedEnv env_;
};

TEST_F(FileDialogWindow, ListsFoldersThenTheFilesOfTheFilter) {
  ModalAnswers answers;
  std::vector<std::string> shown;
  std::vector<std::string> afterSwitch;
  // The answer runs while Run below is still waiting, so it has to end by closing the dialog. What
  // it gathers goes into variables outside it and is compared once Run has returned.
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    EXPECT_EQ(d.Text(u"title"), u"Please Seleted File");
    EXPECT_EQ(d.Text(u"folder_path").ToUtf8(), folder_.string());
    auto* combo = d.Get<kit::CComboUI>(u"filter_combo");
    ASSERT_EQ(combo->GetCount(), 2);
    // A filter's label is its name with the pattern in brackets: {"Bin File", "*.bin"} reads "Bin
    // File (*.bin)".
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), u"Bin File (*.bin)");
    EXPECT_EQ(combo->GetItemAt(1)->GetText(), u"Hex File (*.hex)");
    EXPECT_EQ(d.Selection(u"filter_combo"), 0);
    shown = Entries(d);
    // A row is named "entry:" plus the text it shows, so a folder's slash belongs to the name, as
    // in "entry:sub/".
    auto* row = d.Get<kit::COptionUI>(u"entry:B.BIN");
    EXPECT_EQ(row->GetGroup(), u"file_entries");
    // The switch relists at once: the entries are read right after it, without a pump between.
    EXPECT_TRUE(d.Select(u"filter_combo", 1));
    afterSwitch = Entries(d);
    d.Click(u"cancelbtn");
  });
  EXPECT_TRUE(CFileDialogWnd::Run(Request(false)).IsEmpty());
  // Folders come first, and each part is sorted without regard to case; by plain character codes
  // B.BIN would stand before a.bin. The pattern ignores case too, since *.bin takes B.BIN.
  EXPECT_EQ(shown, (std::vector<std::string>{"Archive/", "sub/", "a.bin", "B.BIN"}));
  // The filter applies to files alone, so both folders stay when the pattern changes to *.hex.
  EXPECT_EQ(afterSwitch, (std::vector<std::string>{"Archive/", "sub/", "c.hex"}));
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_TRUE(answers.Unanswered().empty());
}

TEST_F(FileDialogWindow, FolderRowsEnterAndUpGoesBack) {
  ModalAnswers answers;
  std::vector<std::string> inside;
  std::vector<std::string> back;
  CWideString insidePath;
  CWideString backPath;
  CWideString typedPath;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    // One click on a folder row is enough to enter it; OK is not needed.
    EXPECT_TRUE(d.Click(u"entry:sub/"));
    inside = Entries(d);
    insidePath = d.Text(u"folder_path");
    EXPECT_TRUE(d.Click(u"up_btn"));
    back = Entries(d);
    backPath = d.Text(u"folder_path");
    // A folder typed by name is entered as well, and the name is not taken as the file.
    EXPECT_TRUE(d.Replace(u"name_edit", u"sub"));
    EXPECT_TRUE(d.Click(u"okbtn"));
    // Lets the loop finish what the click may have set off before the dialog is looked at again.
    d.Pump();
    typedPath = d.Text(u"folder_path");
    // A name left standing would be looked for inside "sub" by the next OK.
    EXPECT_TRUE(d.Text(u"name_edit").IsEmpty());
    d.Click(u"cancelbtn");
  });
  EXPECT_TRUE(CFileDialogWnd::Run(Request(false)).IsEmpty());
  // The list has no row for the parent folder; the Up button is the way back.
  EXPECT_EQ(inside, (std::vector<std::string>{"inner.bin"}));
  EXPECT_EQ(insidePath.ToUtf8(), (folder_ / "sub").string());
  EXPECT_EQ(back, (std::vector<std::string>{"Archive/", "sub/", "a.bin", "B.BIN"}));
  EXPECT_EQ(backPath.ToUtf8(), folder_.string());
  EXPECT_EQ(typedPath.ToUtf8(), (folder_ / "sub").string());
}

TEST_F(FileDialogWindow, AClickedFileIsChosenWithOk) {
  ModalAnswers answers;
  CWideString name;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    EXPECT_TRUE(d.Click(u"entry:B.BIN"));
    // A click on a file row just puts its name into the edit and leaves the dialog open. OK then
    // joins folder and name into the full path that Run returns.
    name = d.Text(u"name_edit");
    EXPECT_TRUE(d.Click(u"okbtn"));
  });
  EXPECT_EQ(CFileDialogWnd::Run(Request(false)).ToUtf8(), (folder_ / "B.BIN").string());
  EXPECT_EQ(name, u"B.BIN");
  EXPECT_EQ(CWindowWnd::FindWindowByClass(u"FileDialog"), 0u);  // gone with its answer
}

TEST_F(FileDialogWindow, OpeningAMissingFileKeepsTheDialogOpen) {
  ModalAnswers answers;
  bool openAfterOk = false;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd& w) {
    EXPECT_TRUE(d.Replace(u"name_edit", u"missing.bin"));
    EXPECT_TRUE(d.Click(u"okbtn"));
    d.Pump();
    // Run gives an empty string after the cancel below in either case, so this flag is what proves
    // that OK refused the missing file.
    openAfterOk = w.IsWindow();
    d.Click(u"cancelbtn");
  });
  EXPECT_TRUE(CFileDialogWnd::Run(Request(false)).IsEmpty());
  EXPECT_TRUE(openAfterOk);
}

TEST_F(FileDialogWindow, EveryWayOutButOkCancels) {
  const std::vector<std::function<void(UiDriver&, CWindowWnd&)>> exits = {
      [](UiDriver& d, CWindowWnd&) { d.Click(u"cancelbtn"); },
      [](UiDriver&, CWindowWnd& w) { w.Close(2); },
      // Closing the window (result 1 by default) is no choice, even with a name typed.
      [](UiDriver& d, CWindowWnd& w) {
        // The file a.bin exists, so OK would have accepted this name. The empty result therefore
        // comes from the way the window was closed.
        d.Replace(u"name_edit", u"a.bin");
        w.Close();
      },
  };
  for (size_t i = 0; i < exits.size(); ++i) {
    ModalAnswers answers;
    answers.Add(u"FileDialog", exits[i]);
    EXPECT_TRUE(CFileDialogWnd::Run(Request(false)).IsEmpty()) << "exit " << i;
  }
}

// The name takes the keys at once; Tab moves on to the filter and the
// buttons; Return on a folder row enters it and in the name confirms;
// Escape cancels.
TEST_F(FileDialogWindow, WorksFromTheKeyboard) {
  ModalAnswers answers;
  std::vector<CWideString> focus;
  CWideString entered;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    // Taken before the first key, this shows where the focus is when the dialog opens.
    focus.push_back(d.FocusName());
    // Round to the start, past the Up button, to the second folder.
    for (int i = 0; i < 6; ++i) {
      d.PressKey(kit::vk::kTab);
      focus.push_back(d.FocusName());
    }
    EXPECT_TRUE(d.PressKey(kit::vk::kReturn));
    entered = d.Text(u"folder_path");
    // Entering a folder puts the focus back on the name, so the characters typed next land there
    // without a click.
    focus.push_back(d.FocusName());
    EXPECT_TRUE(d.TypeChars(u"fresh"));
    EXPECT_TRUE(d.PressKey(kit::vk::kReturn));
  });
  // "fresh" was typed inside "sub" and gets the default extension. No such file exists there, so
  // the question about replacing does not come up.
  EXPECT_EQ(CFileDialogWnd::Run(Request(true)).ToUtf8(), (folder_ / "sub" / "fresh.bin").string());
  // Eight names: one at the start, six from the Tab keys and one after the folder was entered.
  EXPECT_EQ(focus, (std::vector<CWideString>{u"name_edit", u"filter_combo", u"okbtn", u"cancelbtn", u"up_btn",
                                             u"entry:Archive/", u"entry:sub/", u"name_edit"}));
  EXPECT_EQ(entered.ToUtf8(), (folder_ / "sub").string());

  answers.Add(u"FileDialog", [](UiDriver& d, CWindowWnd&) {
    // The name of an existing file is typed first, so that the empty result can come from Escape
    // alone.
    d.TypeChars(u"a.bin");
    EXPECT_TRUE(d.PressKey(kit::vk::kEscape));
  });
  EXPECT_TRUE(CFileDialogWnd::Run(Request(false)).IsEmpty());
  EXPECT_EQ(answers.Seen().size(), 2u);
}

// A save may offer a name, ready to be taken with Return.
TEST_F(FileDialogWindow, ASaveOffersItsInitialName) {
  ModalAnswers answers;
  CWideString offered;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    offered = d.Text(u"name_edit");
    EXPECT_TRUE(d.PressKey(kit::vk::kReturn));
  });
  FileDialogRequest request = Request(true);
  request.initialName = u"profile";
  // The extension is added when the name is confirmed: the edit still showed "profile" while the
  // result is profile.bin.
  EXPECT_EQ(CFileDialogWnd::Run(request).ToUtf8(), (folder_ / "profile.bin").string());
  EXPECT_EQ(offered, u"profile");
}

TEST_F(FileDialogWindow, StartsAtHomeWithoutAFolder) {
  ModalAnswers answers;
  CWideString shownFolder;
  std::vector<std::string> shown;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    shownFolder = d.Text(u"folder_path");
    shown = Entries(d);
    d.Click(u"cancelbtn");
  });
  // No folder and no filters, and SetUp has cleared the remembered folder, so the home folder is
  // what remains.
  FileDialogRequest request;
  CFileDialogWnd::Run(request);
  EXPECT_EQ(shownFolder.ToUtf8(), home_.string());
  EXPECT_EQ(shown, (std::vector<std::string>{"home.bin"}));
}

// Without a folder of its own, a dialog starts where the last file of this
// run was chosen; a folder the request names still comes first.
TEST_F(FileDialogWindow, StartsWhereTheLastFileWasChosen) {
  ModalAnswers answers;
  std::vector<std::string> startedIn;
  // Opens in "files" but chooses in "sub", which tells the folder of the chosen file from the one
  // the dialog started in.
  const auto chooseInner = [&](UiDriver& d, CWindowWnd&) {
    startedIn.push_back(d.Text(u"folder_path").ToUtf8());
    EXPECT_TRUE(d.Click(u"entry:sub/"));
    EXPECT_TRUE(d.Click(u"entry:inner.bin"));
    EXPECT_TRUE(d.Click(u"okbtn"));
  };
  const auto look = [&](UiDriver& d, CWindowWnd&) {
    startedIn.push_back(d.Text(u"folder_path").ToUtf8());
    d.Click(u"cancelbtn");
  };
  answers.Add(u"FileDialog", look);
  // Nothing has been chosen yet, so this run falls back to the home folder.
  CFileDialogWnd::Run(FileDialogRequest{});
  answers.Add(u"FileDialog", chooseInner);
  EXPECT_EQ(CFileDialogWnd::Run(Request(false)).ToUtf8(), (folder_ / "sub" / "inner.bin").string());
  answers.Add(u"FileDialog", look);
  CFileDialogWnd::Run(FileDialogRequest{});
  answers.Add(u"FileDialog", look);
  FileDialogRequest elsewhere;
  elsewhere.initialFolder = Path(home_);
  CFileDialogWnd::Run(elsewhere);
  // A cancel moves nothing.
  answers.Add(u"FileDialog", look);
  CFileDialogWnd::Run(FileDialogRequest{});
  // By run: home as the fallback, "files" as requested, "sub" as remembered, home as requested
  // again, then "sub" once more because the cancel in home did not replace it.
  EXPECT_EQ(startedIn, (std::vector<std::string>{home_.string(), folder_.string(), (folder_ / "sub").string(),
                                                 home_.string(), (folder_ / "sub").string()}));
}

// Names are names of this system: a backslash typed or listed is part of the
// name, and a name that is no UTF-8 is chosen byte for byte.
TEST_F(FileDialogWindow, NamesKeepEveryByte) {
  // The byte 0xE9 followed by a dot is no valid UTF-8, and on this system the backslash is an
  // ordinary character, no separator.
  for (const char* name : {"a\\slash.bin", "caf\xE9.bin"}) std::ofstream(folder_ / name) << "x";
  struct Pick {
    std::u16string row;  // "" to type `typed` instead
    const char16_t* typed;
    bool save;
    const char* file;
  };
  // The second row shows U+FFFD in place of the bad byte, yet the file chosen must be the one with
  // 0xE9. The text on show is thus not enough to find the file.
  const Pick picks[] = {
      {u"entry:a\\slash.bin", u"", false, "a\\slash.bin"},
      {u"entry:caf\xFFFD.bin", u"", false, "caf\xE9.bin"},
      {u"", u"b\\slash", true, "b\\slash.bin"},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.file);
    ModalAnswers answers;
    answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
      if (!pick.row.empty()) {
        EXPECT_TRUE(d.Click(CWideString(pick.row)));
      } else {
        EXPECT_TRUE(d.Replace(u"name_edit", pick.typed));
      }
      EXPECT_TRUE(d.Click(u"okbtn"));
    });
    const CWideString chosen = CFileDialogWnd::Run(Request(pick.save));
    // Compared as a native path, because the byte 0xE9 would not survive a comparison as UTF-8
    // text.
    EXPECT_EQ(platform::NativePath(chosen).string(), (folder_ / pick.file).string());
  }
  EXPECT_FALSE(fs::exists(folder_ / "b")) << "a typed backslash named a folder";
}

struct SaveCase : testsupport::NamedCase {
  const char* typed;
  bool confirmShown;
  const char16_t* confirmButton;  // when the question comes
  const char* expected;           // below the folder; "" for a cancel
};

// Takes the folder tree from the fixture and one SaveCase per run, so each case starts with an
// untouched a.bin.
class SavingOver : public FileDialogWindow, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavingOver, AnExistingFileIsReplacedOnlyAfterYes) {
  const SaveCase& c = GetParam();
  ModalAnswers answers;
  bool openAfterOk = false;
  CWideString question;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd& w) {
    EXPECT_TRUE(d.Replace(u"name_edit", CWideString::FromUtf8(c.typed)));
    EXPECT_TRUE(d.Click(u"okbtn"));
    d.Pump();
    openAfterOk = w.IsWindow();
    // After an accepted name the dialog is gone and there is nothing left to cancel.
    if (openAfterOk) d.Click(u"cancelbtn");
  });
  // Added before Run because the question opens while the file dialog is still up, from its OK. In
  // the cases without a question this answer stays unused.
  answers.Add(u"FileDialogConfirm", [&](UiDriver& d, CWindowWnd&) {
    question = d.Text(u"confirm_text");
    d.Click(c.confirmButton);
  });

  const CWideString chosen = CFileDialogWnd::Run(Request(true));
  // An empty string stands for a cancel. It is not joined to the folder, as that would give the
  // folder's own path.
  const std::string expected = std::string(c.expected).empty() ? "" : (folder_ / c.expected).string();
  EXPECT_EQ(chosen.ToUtf8(), expected);
  // The dialog stays open exactly when no path results: after No the user may type another name,
  // and a missing folder is refused.
  EXPECT_EQ(openAfterOk, expected.empty());
  if (c.confirmShown) {
    EXPECT_EQ(answers.Seen(), (std::vector<CWideString>{u"FileDialog", u"FileDialogConfirm"}));
    EXPECT_TRUE(question.Contains(u"a.bin")) << question.ToUtf8();
  } else {
    EXPECT_EQ(answers.Seen(), (std::vector<CWideString>{u"FileDialog"}));
  }
}

// Typed "a" becomes a.bin, which exists, so the question comes even though the typed name itself
// is new. "fresh.hex" keeps its extension. "nowhere/x.bin" is refused without a question, and its
// button is never clicked.
INSTANTIATE_TEST_SUITE_P(FileDialogWindow, SavingOver,
                         ::testing::Values(SaveCase{"ExistingThenYes", "a.bin", true, u"yesbtn", "a.bin"},
                                           SaveCase{"ExistingThenNo", "a.bin", true, u"nobtn", ""},
                                           // The default extension names the existing file.
                                           SaveCase{"ExistingByDefaultExtension", "a", true, u"yesbtn", "a.bin"},
                                           SaveCase{"NewGetsDefaultExtension", "fresh", false, u"yesbtn", "fresh.bin"},
                                           SaveCase{"NewWithOwnExtension", "fresh.hex", false, u"yesbtn", "fresh.hex"},
                                           SaveCase{"MissingFolder", "nowhere/x.bin", false, u"yesbtn", ""}),
                         testsupport::CaseName());

TEST_F(FileDialogWindow, InstalledAsTheProgramsFileDialog) {
  kit::InstallKitFileDialogs();
  ModalAnswers answers;
  answers.Add(u"FileDialog", [](UiDriver& d, CWindowWnd&) {
    d.Click(u"entry:a.bin");
    d.Click(u"okbtn");
  });
  // Answers are used in the order they were added: the first ShowFileDialog below chooses a.bin,
  // the second is cancelled.
  answers.ClickIn(u"FileDialog", u"cancelbtn");
  EXPECT_EQ(platform::ShowFileDialog(Request(false)).ToUtf8(), (folder_ / "a.bin").string());
  EXPECT_TRUE(platform::ShowFileDialog(Request(false)).IsEmpty());
  EXPECT_EQ(answers.Seen().size(), 2u);
}

TEST_F(FileDialogWindow, AWorkerAskingForAFileWaitsForTheUiThread) {
  kit::InstallKitFileDialogs();
  ModalAnswers answers;
  bool onUiThread = false;
  answers.Add(u"FileDialog", [&](UiDriver& d, CWindowWnd&) {
    onUiThread = UiLoop::Instance().IsUiThread();
    d.Click(u"entry:a.bin");
    d.Click(u"okbtn");
  });
  // Atomic because the worker sets it while the UI thread reads it. The plain string `chosen` is
  // written before it and read after the join.
  std::atomic<bool> finished{false};
  CWideString chosen;
  std::thread worker([&] {
    chosen = platform::ShowFileDialog(Request(false));
    finished = true;
    UiLoop::Instance().Post([] {});  // wakes the loop to see it
  });
  // The loop has to run while the worker waits, since the dialog is shown on this thread. Joining
  // first would leave both threads waiting for each other.
  UiLoop::Instance().RunUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(chosen.ToUtf8(), (folder_ / "a.bin").string());
}

}  // namespace
