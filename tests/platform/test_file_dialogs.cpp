// The rules every file dialog answer goes through, and the scripted dialogs
// the other tests answer with.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/FileDialogs.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;
using base::CWideString;
using platform::FileDialogRequest;
using platform::ScriptedFileDialogs;
using platform::ShowFileDialog;

// Variables that lead to user folders; pointing them at the temporary folder keeps the real home
// out of the tests.
constexpr const char* kEnvNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the files below would land in the working folder.
    ASSERT_FALSE(root_.empty());
    for (const char* name : kEnvNames) env_.Set(name, root_.string());
    fs::create_directories(root_ / "data");
    std::ofstream(root_ / "data" / "profile.bin") << "x";
    std::ofstream(root_ / "data" / "noext") << "x";
    // The backend outlives a test; clearing it here and in TearDown keeps one test's dialogs from
    // answering another's.
    platform::SetFileDialogBackend(nullptr);
  }
  void TearDown() override {
    platform::SetFileDialogBackend(nullptr);
  }

  CWideString At(const std::string& relative) const { return CWideString::FromUtf8((root_ / relative).string()); }

  static FileDialogRequest Save() {
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = u"bin";
    return request;
  }

  // The order matters: root_ refers into temp_ and needs it constructed first, and env_, declared
  // last, is destroyed before the folder is.
  testsupport::ScopedTempFolder temp_{"file-dialogs"};
  const fs::path& root_ = temp_.Path();
  testsupport::ScopedEnv env_;
};

TEST_F(FileDialogs, WithoutBackendEveryDialogIsCancelled) {
  // An empty path is how a cancelled dialog is reported, for saving and opening alike.
  EXPECT_TRUE(ShowFileDialog(Save()).IsEmpty());
  EXPECT_TRUE(ShowFileDialog(FileDialogRequest{}).IsEmpty());
}

struct SaveCase : testsupport::NamedCase {
  const char* answer;         // below the temporary folder
  const char16_t* extension;  // the request's default extension
  const char* expected;       // below the temporary folder; "" for none
};

// Joins the folder fixture with the parameter, so each case runs in its own fresh folder.
class SaveAnswers : public FileDialogs, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveAnswers, GetTheDefaultExtensionOnlyWhenTheNameHasNone) {
  const SaveCase& c = GetParam();
  ScriptedFileDialogs dialogs;
  dialogs.Answer(At(c.answer));
  FileDialogRequest request = Save();
  request.defaultExtension = c.extension;
  // An empty entry means no path. At("") would not do, since joining an empty name yields the root
  // with a slash, not an empty text.
  const CWideString expected = std::string(c.expected).empty() ? CWideString() : At(c.expected);
  EXPECT_EQ(ShowFileDialog(request).ToUtf8(), expected.ToUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    FileDialogs, SaveAnswers,
    ::testing::Values(SaveCase{"NoExtension", "data/new", u"bin", "data/new.bin"},
                      SaveCase{"SameExtension", "data/new.bin", u"bin", "data/new.bin"},
                      SaveCase{"OtherExtension", "data/new.hex", u"bin", "data/new.hex"},
                      SaveCase{"CapitalExtension", "data/NEW.BIN", u"bin", "data/NEW.BIN"},
                      SaveCase{"DefaultWithDot", "data/new", u".bin", "data/new.bin"},
                      SaveCase{"NoDefault", "data/new", u"", "data/new"},
                      // Dots in the folder part say nothing about the file name.
                      SaveCase{"DotsInFolder", "data/../data/new", u"bin", "data/../data/new.bin"},
                      SaveCase{"ExistingFile", "data/profile.bin", u"bin", "data/profile.bin"},  // replacing is allowed
                      SaveCase{"MissingFolder", "missing/new.bin", u"bin", ""},                  // folder must exist
                      SaveCase{"MissingFolderNoExtension", "missing/new", u"bin", ""},
                      SaveCase{"Folder", "data", u"", ""}),
    testsupport::CaseName());  // a folder is no file

// The folder name has a dot and the last separator is a backslash. Looking for slashes alone would
// take "v1.2\macro" as the file name and ".2\macro" as its extension, and .bin would not be added.
TEST_F(FileDialogs, SaveLooksAtTheFileNameOfABackslashedPath) {
  fs::create_directories(root_ / "v1.2");
  ScriptedFileDialogs dialogs;
  dialogs.Answer(At("v1.2") + u"\\macro");
  EXPECT_EQ(ShowFileDialog(Save()), At("v1.2") + u"\\macro.bin");
}

TEST_F(FileDialogs, OpenNeedsAnExistingFileAndNeverAddsTheExtension) {
  struct OpenCase {
    const char* answer;
    bool accepted;
  };
  // data/profile is refused although data/profile.bin exists, so the extension was not tried.
  // data/noext passes because a name without an extension is fine as long as the file exists, and
  // data fails because it is a folder.
  for (const OpenCase& c : {OpenCase{"data/profile.bin", true}, OpenCase{"data/noext", true},
                            OpenCase{"data/profile", false}, OpenCase{"data/missing.bin", false},
                            OpenCase{"data", false}, OpenCase{"missing/profile.bin", false}}) {
    ScriptedFileDialogs dialogs;
    dialogs.Answer(At(c.answer));
    FileDialogRequest request;
    request.defaultExtension = u"bin";  // ignored when opening
    EXPECT_EQ(ShowFileDialog(request).ToUtf8(), c.accepted ? At(c.answer).ToUtf8() : "") << c.answer;
  }
}

TEST_F(FileDialogs, TheWorkingFolderNeverMoves) {
  const fs::path before = fs::current_path();
  // A backend that wanders off, as the system dialog does.
  platform::SetFileDialogBackend([this](const FileDialogRequest&) {
    // ShowFileDialog must undo this move, or relative paths used later would resolve below data.
    fs::current_path(root_ / "data");
    return At("data/profile.bin");
  });
  EXPECT_EQ(ShowFileDialog(FileDialogRequest{}), At("data/profile.bin"));
  EXPECT_EQ(fs::current_path(), before);
  // The same backend answers a save: the file name already has an extension, so the path comes
  // back unchanged.
  EXPECT_EQ(ShowFileDialog(Save()), At("data/profile.bin"));
  EXPECT_EQ(fs::current_path(), before);
}

// The script hands out its queue in order: first a path, then a cancel. The third dialog finds the
// queue empty, is cancelled as well, and alone counts as unanswered; all three are recorded.
TEST_F(FileDialogs, ScriptRecordsEveryRequestAndCountsTheUnanswered) {
  ScriptedFileDialogs dialogs;
  dialogs.Answer(At("data/profile.bin"));
  dialogs.Cancel();

  FileDialogRequest open;
  FileDialogRequest save = Save();
  save.title = u"Export Macro";
  save.filters = {{u"Hex File", u"*.hex"}, {u"Bin File", u"*.bin"}};
  save.initialFolder = At("data");

  EXPECT_EQ(ShowFileDialog(open), At("data/profile.bin"));
  EXPECT_TRUE(ShowFileDialog(save).IsEmpty());  // the queued cancel
  EXPECT_EQ(dialogs.Unanswered(), 0u);
  EXPECT_TRUE(ShowFileDialog(open).IsEmpty());  // nothing left
  EXPECT_EQ(dialogs.Unanswered(), 1u);
  EXPECT_EQ(dialogs.Pending(), 0u);

  ASSERT_EQ(dialogs.Requests().size(), 3u);
  const FileDialogRequest& first = dialogs.Requests()[0];
  EXPECT_FALSE(first.save);
  // The request was left untouched, so this title and the single filter are the defaults of
  // FileDialogRequest.
  EXPECT_EQ(first.title, u"Please Seleted File");
  ASSERT_EQ(first.filters.size(), 1u);
  EXPECT_EQ(first.filters[0].description, u"Bin File");
  EXPECT_EQ(first.filters[0].pattern, u"*.bin");
  const FileDialogRequest& second = dialogs.Requests()[1];
  EXPECT_TRUE(second.save);
  EXPECT_EQ(second.title, u"Export Macro");
  ASSERT_EQ(second.filters.size(), 2u);
  EXPECT_EQ(second.filters[0].pattern, u"*.hex");
  EXPECT_EQ(second.filters[1].description, u"Bin File");
  EXPECT_EQ(second.defaultExtension, u"bin");
  EXPECT_EQ(second.initialFolder, At("data"));
}

TEST_F(FileDialogs, AScriptPutsThePreviousBackendBack) {
  ScriptedFileDialogs outer;
  outer.Answer(At("data/profile.bin"));
  {
    ScriptedFileDialogs inner;
    inner.Answer(At("data/noext"));
    EXPECT_EQ(ShowFileDialog(FileDialogRequest{}), At("data/noext"));
    // The inner script took the request; the outer one keeps its queued answer until the block
    // ends and its backend returns.
    EXPECT_EQ(outer.Requests().size(), 0u);
  }
  EXPECT_EQ(ShowFileDialog(FileDialogRequest{}), At("data/profile.bin"));
  EXPECT_EQ(outer.Requests().size(), 1u);
}

TEST_F(FileDialogs, FilterPatternsMatchWithoutCase) {
  struct MatchCase {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  };
  // The whole name has to match, so a.bin.bak fails *.bin. A semicolon separates alternatives, one
  // of which is enough, and ? stands for one character. *.* matches noext although it has no dot,
  // while *.bin needs the dot and refuses bin.
  for (const MatchCase& c : {MatchCase{u"a.bin", u"*.bin", true}, MatchCase{u"B.BIN", u"*.bin", true},
                             MatchCase{u"c.hex", u"*.bin", false}, MatchCase{u"a.bin.bak", u"*.bin", false},
                             MatchCase{u"c.hex", u"*.bin;*.hex", true}, MatchCase{u"noext", u"*.*", true},
                             MatchCase{u"x.bin", u"?.bin", true}, MatchCase{u"xy.bin", u"?.bin", false},
                             MatchCase{u"bin", u"*.bin", false}}) {
    EXPECT_EQ(platform::MatchesFilterPattern(c.name, c.pattern), c.matches)
        << CWideString(c.name).ToUtf8() << " ~ " << CWideString(c.pattern).ToUtf8();
  }
}

}  // namespace
