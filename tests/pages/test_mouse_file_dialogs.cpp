// Export and import of a mouse's image through the program's own file
// dialogs, on a real display (Xvfb, started by run_under_xvfb.sh): the main
// window and its page with the emulated mouse, the dialogs the program
// installs at start, and a private session bus of the test's own. Without a
// portal on that bus the kit's dialog shows; with the fake portal
// (fake_portal.cpp) the desktop's dialog is asked for over D-Bus. The round
// trip and the cancels run for the N8PA and both T2W mice; the portal's
// answers and the refused files for the N8PA.

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/FileDialogs.h"
#include "app/PanelRegistration.h"
#include "kit/FileDialogWindow.h"
#include "kit/TextResources.h"
#include "kit/desktop/Desktop.h"
#include "platform/FileDialogs.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/NamedCases.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Screenshots.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;
using kit::testing::ModalAnswers;
using kit::testing::UiDriver;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The private session bus: a dbus-daemon of the test's own, started before
// any thread of the test program (so it may fork), that dies with it.
class PrivateSessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    if (folder_.Path().empty()) return;
    const fs::path socket = folder_.Path() / "bus";
    const fs::path config = folder_.Path() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket.string()
                          << "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    const std::string configArg = "--config-file=" + config.string();
    const std::string logPath = (folder_.Path() / "bus.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!WaitFor([&] { return fs::exists(socket); })) return;
    address_ = "unix:path=" + socket.string();
    // Set before the first thread starts, and left alone while any runs.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  static const std::string& Address() { return address_; }

 private:
  testsupport::ScopedTempFolder folder_{"kelvorin-session-bus"};
  pid_t pid_ = -1;
  static inline std::string address_;
};

const ::testing::Environment* const kSessionBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// The fake portal on the private bus while the object lives.
class FakePortal {
 public:
  FakePortal(const fs::path& log, unsigned responseCode, const std::string& uri, bool vanish = false) : log_(log) {
    fs::remove(log);
    std::vector<std::string> words = {FAKE_PORTAL, PrivateSessionBus::Address(), log.string(),
                                      std::to_string(responseCode), uri};
    if (vanish) words.emplace_back("vanish");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // posix_spawn: no fork of this many-threaded process.
    if (posix_spawn(&pid_, FAKE_PORTAL, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~FakePortal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool Ready() const {
    return pid_ > 0 && WaitFor([this] { return ReadText(log_).find("ready\n") != std::string::npos; });
  }
  // The requests it answered, one line each, without the "ready" line.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(log_));
    for (std::string line; std::getline(in, line);) {
      if (line != "ready") lines.push_back(line);
    }
    return lines;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

// "file://" and the path with the characters a URI must escape escaped.
std::string FileUri(const fs::path& path) {
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    const bool plain = std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// The program's main window on the screen with its file dialogs installed,
// showing the page of one mouse family, read from its emulated mouse.
class FileDialogsTest : public PageTest {
 protected:
  explicit FileDialogsTest(DeviceFamily family) : family_(family) {}

  void SetUp() override {
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(PrivateSessionBus::Address().empty()) << "dbus-daemon did not start";
    PageTest::SetUp();
    folder_ = fs::path(apptest::UserFoldersEnvironment::Folders().Root()) / "file-dialogs";
    app::RegisterPanels();
    ASSERT_EQ(kit::desktop::StartPresenter(), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    // As the program's entry and start-up do.
    app::SetWindowExportHandler([](kit::HWND window) { return kit::desktop::NativeWindowExportHandle(window); });
    app::InstallFileDialogs(app::SessionBusAddress());
    // Each test is a run of its own: its first dialog starts at home.
    kit::CFileDialogWnd::ForgetLastFolder();
    OpenFrame(false);
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family_)));
    driver_->Pump();
    ASSERT_TRUE(driver_->Enabled(Name(u"save_data")));
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    // The main window is on the screen, as the user sees it.
    ASSERT_TRUE(PumpWithScreenUntil([this] { return kit::desktop::HasNativeWindow(handle_); }));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    platform::SetFileDialogBackend(nullptr);
    app::SetWindowExportHandler(nullptr);
    PageTest::TearDown();
    kit::desktop::StopPresenter();
  }

  DeviceFamily F() const { return family_; }
  const FamilyInfo& Info() const { return Family(family_); }
  // "<stem>_<code>": the family's control.
  base::CWideString Name(std::u16string_view stem) const { return pages::FamilyControlName(family_, stem); }
  kit::CControlUI* Panel() { return driver_->Find(base::CWideString(Info().devicePanel)); }

  // The image the emulated mouse holds.
  std::vector<uint8_t> MouseImage() {
    const fs::path dump = folder_ / "dump.bin";
    EXPECT_EQ(EMU(family_, emu_dump_state)(dump.string().c_str()), 0);
    return ReadBytes(dump);
  }

  bool PumpWithScreenUntil(const std::function<bool()>& done) {
    return PumpUntil([&] {
      kit::desktop::PumpPresenter();
      return done();
    });
  }
  // Lets the requests run on the mouse, and the read after a reset.
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
    ASSERT_TRUE(PumpUntil([&] { return Panel()->IsEnabled(); }));
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  // Another image on the mouse: the third preset.
  void ChangeTheMouse() {
    ASSERT_TRUE(driver_->Click(u"reset_data_" + base::CWideString(Info().code) + u"_3"));
    Settle();
  }
  fs::path Out(const std::string& name) const { return folder_ / "out" / name; }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) names.push_back(entry.path().filename().string());
    return names;
  }
  // A script for the kit's dialog: types the full path and confirms with Return.
  static ModalAnswers::Script Choose(const fs::path& file) {
    return [file](UiDriver& d, kit::CWindowWnd&) {
      EXPECT_EQ(d.FocusName(), u"name_edit");
      EXPECT_TRUE(d.TypeChars(base::CWideString::FromUtf8(file.string())));
      EXPECT_TRUE(d.PressKey(kit::vk::kReturn));
    };
  }

  fs::path folder_;

 private:
  DeviceFamily family_;
};

class N8PAFileDialogs : public FileDialogsTest {
 protected:
  N8PAFileDialogs() : FileDialogsTest(DeviceFamily::N8PA) {}
};

// A mouse family whose image goes through the dialogs.
struct DialogFamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  // The mouse keeps the program's four state bytes at 160..163 of its
  // image; the program keeps them in its state file.
  bool stateBytes;
};

class KitFileDialogs : public FileDialogsTest, public ::testing::WithParamInterface<DialogFamilyCase> {
 protected:
  KitFileDialogs() : FileDialogsTest(GetParam().family) {}

  static constexpr size_t kStateBytesAt = 160;
  static std::vector<uint8_t> StateBytesOf(const std::vector<uint8_t>& image) {
    if (image.size() < kStateBytesAt + 4) return {};
    return {image.begin() + kStateBytesAt, image.begin() + kStateBytesAt + 4};
  }
  // The state bytes the program keeps for its next start.
  static std::vector<uint8_t> StateFile() {
    const auto path = UserFolderPath(u"", base::CWideString(kDriverTempDataFile));
    EXPECT_TRUE(path.has_value());
    return ReadBytes(platform::NativePath(path ? path->Str() : std::u16string_view()));
  }
};

// The mouse's image into a file through the kit's dialog, another image on
// the mouse, and the file back: the mouse holds what was exported, for the
// driver variant its state bytes too, which the program keeps as its own.
TEST_P(KitFileDialogs, ExportTheMousesImageAndImportItBack) {
  const std::vector<uint8_t> image = MouseImage();
  ASSERT_EQ(image.size(), Info().imageSize);
  ModalAnswers answers;
  std::string filter;
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd& w) {
    filter = d.Get<kit::CComboUI>(u"filter_combo")->GetText().ToUtf8();
    testsupport::KeepIfAsked(d.Manager(), ("kit_file_dialog_" + std::string(GetParam().name) + ".png").c_str());
    EXPECT_EQ(w.GetOwner(), handle_);
    Choose(Out("image"))(d, w);  // the dialog adds ".bin"
  });
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  EXPECT_EQ(filter, "Bin File (*.bin)");
  ASSERT_EQ(OutFiles(), std::vector<std::string>{"image.bin"});
  EXPECT_EQ(ReadBytes(Out("image.bin")).size(), Info().imageSize);
  EXPECT_EQ(ReadBytes(Out("image.bin")), image);

  ChangeTheMouse();
  ASSERT_NE(MouseImage(), image);
  if (GetParam().stateBytes) {
    ASSERT_NE(StateBytesOf(MouseImage()), StateBytesOf(image)) << "the preset brings state bytes of its own";
  }
  answers.Add(u"FileDialog", Choose(Out("image.bin")));
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_EQ(MouseImage(), image);
  if (GetParam().stateBytes) {
    EXPECT_EQ(StateBytesOf(MouseImage()), StateBytesOf(image));
    EXPECT_EQ(StateFile(), StateBytesOf(image));
  }
  EXPECT_EQ(answers.Seen(), (std::vector<base::CWideString>{u"FileDialog", u"FileDialog"}));
  EXPECT_TRUE(answers.Unanswered().empty());
}

TEST_P(KitFileDialogs, CancelledWithEscapeOrItsButtonWritesNothing) {
  const std::vector<uint8_t> image = MouseImage();
  const std::vector<uint8_t> state = GetParam().stateBytes ? StateFile() : std::vector<uint8_t>{};
  ModalAnswers answers;
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd&) {
    d.TypeChars(base::CWideString::FromUtf8(Out("never.bin").string()));
    EXPECT_TRUE(d.PressKey(kit::vk::kEscape));
  });
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd&) {
    d.TypeChars(base::CWideString::FromUtf8(Out("never.bin").string()));
    EXPECT_TRUE(d.Click(u"cancelbtn"));
  });
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  std::ofstream(Out("image.bin"), std::ios::binary) << std::string(Info().imageSize, '\x11');
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_EQ(answers.Seen().size(), 2u);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"image.bin"});
  EXPECT_EQ(MouseImage(), image);
  if (GetParam().stateBytes) {
    EXPECT_EQ(StateFile(), state);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, KitFileDialogs,
                         ::testing::Values(DialogFamilyCase{{"N8PA"}, DeviceFamily::N8PA, false},
                                           DialogFamilyCase{{"T2W"}, DeviceFamily::T2W, false},
                                           DialogFamilyCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, true}),
                         testsupport::CaseName());

TEST_F(N8PAFileDialogs, KitDialogImportOfAWrongSizeFileWarnsAndWritesNothing) {
  const std::vector<uint8_t> image = MouseImage();
  for (const size_t size : {size_t{2047}, size_t{2049}}) {
    const fs::path file = Out("wrong" + std::to_string(size) + ".bin");
    std::ofstream(file, std::ios::binary) << std::string(size, '\x5A');
    ModalAnswers answers;
    answers.Add(u"FileDialog", Choose(file));
    base::CWideString warning;
    answers.Add(u"MessageBox", [&](UiDriver& d, kit::CWindowWnd&) {
      warning = d.Text(u"label_display");
      d.Click(u"btn_ok");
    });
    ASSERT_TRUE(driver_->Click(Name(u"import_data")));
    Settle();
    EXPECT_EQ(warning, kit::CTextResources::LookupText(u"*083")) << size;
    EXPECT_FALSE(warning.IsEmpty());
    EXPECT_EQ(MouseImage(), image) << size;
    EXPECT_EQ(ReadBytes(file), std::vector<uint8_t>(size, 0x5A)) << size;
  }
}

TEST_F(N8PAFileDialogs, PortalDialogExportsAndImportsTheChosenFile) {
  const std::vector<uint8_t> image = MouseImage();
  // A name the URI must escape.
  const fs::path file = Out("my image #1.bin");
  FakePortal portal(folder_ / "portal.log", 0, FileUri(file));
  ASSERT_TRUE(portal.Ready());
  ModalAnswers answers;
  // The portal's dialog is modal for the kit too, with nothing on the screen.
  answers.LetRun(u"PortalFileDialog");
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  ASSERT_THAT(OutFiles(), ::testing::ElementsAre("my image #1.bin")) << ::testing::PrintToString(portal.Requests());
  EXPECT_EQ(ReadBytes(file), image);

  ChangeTheMouse();
  ASSERT_NE(MouseImage(), image);
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_EQ(MouseImage(), image);
  EXPECT_EQ(answers.Seen(), (std::vector<base::CWideString>{u"PortalFileDialog", u"PortalFileDialog"}));

  const std::vector<std::string> requests = portal.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0], StartsWith("SaveFile parent=x11:"));
  EXPECT_THAT(requests[0], HasSubstr("filters=Bin File:0*.bin"));
  EXPECT_THAT(requests[0], HasSubstr("modal=true"));
  EXPECT_THAT(requests[0], HasSubstr("current_name="));
  EXPECT_THAT(requests[1], StartsWith("OpenFile parent=" + kit::desktop::NativeWindowExportHandle(handle_) + " "));
  EXPECT_THAT(requests[1], HasSubstr("filters=Bin File:0*.bin"));
}

struct RefusedAnswer : testsupport::NamedCase {
  unsigned code;
  const char* uri;  // "<file>" for the file the test offers
  bool vanish;
};

class PortalAnswersWithoutAFile : public N8PAFileDialogs, public ::testing::WithParamInterface<RefusedAnswer> {};

// A cancel, a dialog ended otherwise, or an answer that is no local file
// chooses nothing: no file is written and the mouse keeps its image.
TEST_P(PortalAnswersWithoutAFile, WriteNothing) {
  const RefusedAnswer& c = GetParam();
  const std::vector<uint8_t> image = MouseImage();
  const fs::path offered = Out("offered.bin");
  const std::string uri = std::string(c.uri) == "<file>" ? FileUri(offered) : c.uri;
  FakePortal portal(folder_ / "portal.log", c.code, uri);
  ASSERT_TRUE(portal.Ready());
  ModalAnswers answers;
  answers.LetRun(u"PortalFileDialog");
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  EXPECT_TRUE(OutFiles().empty());

  std::ofstream(offered, std::ios::binary) << std::string(2048, '\x11');
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_EQ(MouseImage(), image);
  EXPECT_THAT(portal.Requests(), ::testing::SizeIs(2));
  EXPECT_EQ(answers.Seen(), (std::vector<base::CWideString>{u"PortalFileDialog", u"PortalFileDialog"}));
}

INSTANTIATE_TEST_SUITE_P(N8PAFileDialogs, PortalAnswersWithoutAFile,
                         ::testing::Values(RefusedAnswer{{"UserCancelled"}, 1, "<file>", false},
                                           RefusedAnswer{{"EndedOtherwise"}, 2, "<file>", false},
                                           RefusedAnswer{{"RemoteFile"}, 0, "sftp://host/offered.bin", false},
                                           RefusedAnswer{{"WebAddress"}, 0, "https://example.org/offered.bin", false}),
                         testsupport::CaseName());

// Without a portal on the bus, or with one that goes away before it
// answers, the kit's dialog shows instead.
TEST_F(N8PAFileDialogs, WithoutAnAnsweringPortalTheKitDialogShows) {
  ModalAnswers answers;
  answers.Add(u"FileDialog", Choose(Out("first.bin")));
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();

  FakePortal portal(folder_ / "portal.log", 0, FileUri(Out("portal.bin")), /*vanish=*/true);
  ASSERT_TRUE(portal.Ready());
  answers.LetRun(u"PortalFileDialog");
  answers.Add(u"FileDialog", Choose(Out("second.bin")));
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();

  EXPECT_EQ(answers.Seen(), (std::vector<base::CWideString>{u"FileDialog", u"PortalFileDialog", u"FileDialog"}));
  EXPECT_EQ(portal.Requests().size(), 1u);
  std::vector<std::string> files = OutFiles();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"first.bin", "second.bin"}));
}

// A pipe chosen for an import is refused at once, as an unreadable file is:
// the worker never waits on it, the mouse keeps its image.
TEST_F(N8PAFileDialogs, APipeChosenForAnImportIsRefusedAtOnce) {
  const std::vector<uint8_t> image = MouseImage();
  const fs::path pipe = Out("pipe.bin");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  FakePortal portal(folder_ / "portal.log", 0, FileUri(pipe));
  ASSERT_TRUE(portal.Ready());
  ModalAnswers answers;
  answers.LetRun(u"PortalFileDialog");
  testsupport::PipeWatchdog watchdog(pipe);
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_FALSE(watchdog.Stop()) << "the import waited on the pipe";
  EXPECT_EQ(MouseImage(), image);
  EXPECT_EQ(answers.Seen(), (std::vector<base::CWideString>{u"PortalFileDialog"}));
}

// A file name as the user picked it, whichever dialog picked it: a backslash
// is part of the name, and a name that is no UTF-8 is kept byte for byte.
struct PickedNameCase : testsupport::NamedCase {
  bool portal;       // the desktop's dialog; else the kit's
  const char* file;  // below the test's output folder
};

class PickedNames : public N8PAFileDialogs, public ::testing::WithParamInterface<PickedNameCase> {};

TEST_P(PickedNames, ExportAndImportTheFileOfThatVeryName) {
  const PickedNameCase& c = GetParam();
  const fs::path file = Out(c.file);
  // Were the backslash a separator, this folder would take the image.
  fs::create_directories(Out("a"));
  std::unique_ptr<FakePortal> portal;
  ModalAnswers answers;
  if (c.portal) {
    portal = std::make_unique<FakePortal>(folder_ / "portal.log", 0, FileUri(file));
    ASSERT_TRUE(portal->Ready());
    answers.LetRun(u"PortalFileDialog");
  } else {
    answers.Add(u"FileDialog", Choose(file));
    answers.Add(u"FileDialog", Choose(file));
  }
  const std::vector<uint8_t> image = MouseImage();
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  EXPECT_EQ(ReadBytes(file), image);
  EXPECT_FALSE(fs::exists(Out("a/slash.bin")));

  ChangeTheMouse();
  ASSERT_NE(MouseImage(), image);
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();
  EXPECT_EQ(MouseImage(), image);
  EXPECT_EQ(answers.Seen().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(N8PAFileDialogs, PickedNames,
                         ::testing::Values(PickedNameCase{{"BackslashThroughTheKitDialog"}, false, "a\\slash.bin"},
                                           PickedNameCase{{"BackslashThroughThePortal"}, true, "a\\slash.bin"},
                                           PickedNameCase{{"NoUtf8ThroughThePortal"}, true, "caf\xE9 \xFF.bin"}),
                         testsupport::CaseName());

// The kit's dialog in the program's language: its buttons, the filter's name
// and the question before a file is replaced; the title stays as it is. The
// second dialog starts in the folder where the first chose its file.
struct DialogLanguageCase : testsupport::NamedCase {
  const char16_t* languageLabel;  // clicked on the main window first; empty: the start language
  const char* save;
  const char* open;
  const char* cancel;
  const char* up;
  const char* filter;
  const char* yes;
  const char* no;
  const char* question;  // the replace question, for the file "taken.bin"
};

class KitDialogLanguage : public N8PAFileDialogs, public ::testing::WithParamInterface<DialogLanguageCase> {};

TEST_P(KitDialogLanguage, SpeaksTheProgramsLanguageAndStartsInTheLastFolder) {
  const DialogLanguageCase& c = GetParam();
  if (*c.languageLabel != u'\0') {
    ASSERT_TRUE(driver_->Click(c.languageLabel));
    driver_->Pump();
  }
  std::ofstream(Out("taken.bin"), std::ios::binary) << "x";
  struct Seen {
    std::string title, ok, cancel, up, filter, folder;
  };
  const auto look = [](UiDriver& d, Seen& seen) {
    seen = {d.Text(u"title").ToUtf8(),        d.Text(u"okbtn").ToUtf8(),
            d.Text(u"cancelbtn").ToUtf8(),    d.Text(u"up_btn").ToUtf8(),
            d.Get<kit::CComboUI>(u"filter_combo")->GetText().ToUtf8(), d.Text(u"folder_path").ToUtf8()};
  };
  Seen saving;
  Seen opening;
  std::string question;
  std::string yes;
  std::string no;
  ModalAnswers answers;
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd& w) {
    look(d, saving);
    Choose(Out("taken.bin"))(d, w);
  });
  answers.Add(u"FileDialogConfirm", [&](UiDriver& d, kit::CWindowWnd&) {
    question = d.Text(u"confirm_text").ToUtf8();
    yes = d.Text(u"yesbtn").ToUtf8();
    no = d.Text(u"nobtn").ToUtf8();
    d.Click(u"yesbtn");
  });
  ASSERT_TRUE(driver_->Click(Name(u"save_data")));
  Settle();
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd&) {
    look(d, opening);
    d.Click(u"cancelbtn");
  });
  ASSERT_TRUE(driver_->Click(Name(u"import_data")));
  Settle();

  EXPECT_EQ(saving.title, "Please Seleted File");
  EXPECT_EQ(saving.ok, c.save);
  EXPECT_EQ(saving.cancel, c.cancel);
  EXPECT_EQ(saving.up, c.up);
  EXPECT_EQ(saving.filter, c.filter);
  EXPECT_EQ(question, c.question);
  EXPECT_EQ(yes, c.yes);
  EXPECT_EQ(no, c.no);
  EXPECT_EQ(opening.title, "Please Seleted File");
  EXPECT_EQ(opening.ok, c.open);
  EXPECT_EQ(opening.filter, c.filter);
  EXPECT_EQ(ReadBytes(Out("taken.bin")), MouseImage()) << "the export replaced the file";
  EXPECT_NE(saving.folder, (folder_ / "out").string()) << "the first dialog of the run starts at home";
  EXPECT_EQ(opening.folder, (folder_ / "out").string());
}

INSTANTIATE_TEST_SUITE_P(
    N8PAFileDialogs, KitDialogLanguage,
    ::testing::Values(DialogLanguageCase{{"English"}, u"", "Save", "Open", "Cancel", "Up", "Bin File (*.bin)", "Yes",
                                         "No", "taken.bin already exists.\nDo you want to replace it?"},
                      DialogLanguageCase{{"French"}, u"language_2", "Enregistrer", "Ouvrir", "Annuler", "Remonter",
                                         "Fichier bin (*.bin)", "Oui", "Non",
                                         "« taken.bin » existe déjà.\nVoulez-vous le remplacer ?"}),
    testsupport::CaseName());

}  // namespace
}  // namespace pagetest
