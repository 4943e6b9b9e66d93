// The keyboard macro manager as a user meets it: opened from the keyboard
// page's "macro_manager" in the real main window against the emulated
// keyboard, driven on the window itself. It shows the keyboard's macros,
// records from the hook chain, inserts, edits and deletes steps, makes and
// deletes macros, imports and exports the list, and saves the keyboard's
// list file in the user macro folder after each change; the keyboard page's
// key dialog then offers what it made. It is one window, touches no device,
// takes no input while a dialog of the program is up, and goes with the
// main window, a recording in it too.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/Popup.h"
#include "kit/render/Painter.h"
#include "macros/KeyboardMacroWindow.h"
#include "macros/MacroByteCode.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/macros/MacroOperationsSupport.h"
#include "tests/macros/MacroPictures.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/Screenshots.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using macros::MacroRow;
using Rows = std::vector<MacroRow>;

constexpr DeviceFamily kR4K = DeviceFamily::R4K;
constexpr int32_t kHidA = 0x04;
constexpr int32_t kHidB = 0x05;
constexpr int32_t kLeftBit = 1;
// The tests advance the virtual clock by this much between two hook events, so a recorded delay
// row has to hold exactly 100, with no tolerance.
constexpr uint64_t kPauseMs = 100;
// Positions in the insert combo, as handed to Insert. The dialog of item 2 is answered with one
// number and yields one row; that of item 6 is answered with two and yields two rows, X and then
// Y.
constexpr int kDelayItem = 2;
constexpr int kMoveItem = 6;

// The name list's selected row, as the window's skin draws it.
constexpr kit::Color kSkinSelectedRow = 0xFF2F6FD6;

// Encoding and decoding in these tests both go through these traits, so rows compared after a
// round trip were read by the rules they were written with.
const macros::MacroTraits& Keyboard() { return macros::TraitsOf(kR4K); }

// The rows in the keyboard's byte code, loop count 1.
Bytes Encoded(const Rows& rows) { return macros::EncodeMacroBytes(Keyboard(), rows, {.loopMode = 0, .count = 1}); }

// Index 0 is the press and index 1 the release. Tests take the two rows apart by index to put a
// delay between them, so the order matters.
const Rows kPressA = {{macros::kKeyboardKeyPressCode, kHidA}, {macros::kKeyboardKeyReleaseCode, kHidA}};
const Rows kPressB = {{macros::kKeyboardKeyPressCode, kHidB}, {macros::kKeyboardKeyReleaseCode, kHidB}};

// Two drivers are in play once a manager is open: main_ for the main window and driver_ for the
// manager. A test that takes the manager down has to drop driver_ as well, because it was built on
// that window.
class KeyboardMacroWindowTest : public MacroOperationsTest {
 protected:
  KeyboardMacroWindowTest() : MacroOperationsTest(kR4K) {
    // The manager's own control names for the macro names and for the steps of the selected macro;
    // the tests below address the same two lists by these names.
    nameList_ = u"listex";
    contentList_ = u"listex1";
  }
  void SetUp() override {
    MacroOperationsTest::SetUp();
    // With the virtual clock, time between two recorded events passes when a test advances it, so
    // the delays do not depend on how fast the test machine runs.
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    // main_ belongs to this class, so the base teardown cannot release it and it is dropped here.
    // The real clock comes back last, so everything torn down before it still runs on virtual
    // time.
    MacroOperationsTest::TearDown();
    main_.reset();
    platform::UseVirtualClock(false);
  }

  // The main window on the keyboard page, with `list` as the keyboard's list
  // file in the user macro folder (none: no such file), and the manager
  // opened by the page's button: driver_ then drives the manager, main_ the
  // main window.
  macros::KeyboardMacroWindow& OpenManager(const MacroList& list) {
    // The user macro files are removed before the list is written, so an empty `list` really
    // leaves the keyboard without a list file, whatever an earlier test left behind. listFile_
    // keeps the path for tests that tamper with the file later.
    OpenFrame(false, [this, &list] {
      RemoveUserMacroFiles();
      listFile_ = platform::JoinPath(UserMacroFolder, CWideString(Info().macroListFile));
      if (!list.empty()) WriteUserList(list);
    });
    // Warnings are collected by text id from before the keyboard page is chosen, so one raised
    // while the page or the manager opens also fails a test that expects none.
    frame_->recordWarning = [this](const CWideString& textId) { warnings_.push_back(textId); };
    // The combo's item index is the numeric value of the device family, so reordering either one
    // would select another device's page.
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(kR4K)));
    driver_->Pump();
    // This has to come before ClickMacroManager, which clicks through main_. It also frees driver_
    // for the manager.
    main_ = std::move(driver_);
    ClickMacroManager();
    // KeyboardMacroManager returns a window handle, 0 when no manager is open. The cast also
    // checks that the window behind the handle is of the manager's class.
    window_ = dynamic_cast<macros::KeyboardMacroWindow*>(kit::CWindowWnd::FromHandle(frame_->KeyboardMacroManager()));
    EXPECT_NE(window_, nullptr);
    driver_ = std::make_unique<UiDriver>(*window_);
    return *window_;
  }
  // It works on main_, so it can also be used while the manager is already open, as the test of
  // the second click does. A failed ASSERT leaves this helper but not the test that called it.
  void ClickMacroManager() {
    ASSERT_TRUE(main_->Click(u"macro_manager"));
    main_->Pump();
  }
  // The same button starts and stops a recording, so tests call this once before and once after
  // the events. Its own clicks add no rows to the macro.
  void ClickRecord() {
    ClickButton(u"recordButton");
    driver_->Leave(u"recordButton");
  }
  // The name field of record `index` of the keyboard's list file.
  Bytes StoredNameField(size_t index) const {
    // The file is read as raw bytes and not through the program's list, so a test can look at the
    // stored field itself, unused units included.
    std::ifstream in(ListFilePath(), std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    const MacroFileRecord record = MacroFileRecord::Of(kR4K);
    // Records have a fixed size and follow each other without a header, so record 1 starts at
    // exactly one RecordSize. In a file of one record the check below then fails for index 1 and
    // an empty field is returned, without reading past the end.
    const size_t at = index * record.RecordSize();
    if (file.size() < at + record.nameSize) return {};
    return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + record.nameSize));
  }
  // The name comes from the bytes of the list file, so a match proves that the change was saved
  // and not merely shown in the window.
  CWideString StoredName(size_t index) const { return MacroFileRecord::DecodeName(StoredNameField(index)); }
  Rows StoredRows(size_t index) const { return macros::DecodeMacroBytes(Keyboard(), Stored(index).data).rows; }
  size_t StoredCount() const { return MacroListOf(kR4K).size(); }
  // frame_ is set to null by tests whose main window has gone, and that counts as no manager.
  bool ManagerOpen() const { return frame_ != nullptr && frame_->KeyboardMacroManager() != 0; }

  std::unique_ptr<UiDriver> main_;
  // Not owned here. It is good as long as the manager is open; tests that close the manager do not
  // use it afterwards.
  macros::KeyboardMacroWindow* window_ = nullptr;
};

// --- The window ----------------------------------------------------------------

TEST_F(KeyboardMacroWindowTest, OpensOnceCentredOnTheMainWindowAndASecondClickBringsItToTheFront) {
  macros::KeyboardMacroWindow& window = OpenManager({Macro(u"Alpha", Encoded(kPressA)), Macro(u"Beta", {})});
  EXPECT_EQ(window.GetWindowClassName(), CWideString(u"MacroManagerPage"));
  EXPECT_EQ(window.GetOwner(), handle_);
  EXPECT_NE(window.GetExStyle() & kit::WS_EX_TOOLWINDOW, 0u);
  EXPECT_FALSE(window.IsModal());
  EXPECT_TRUE(window.IsWindowVisible());
  EXPECT_TRUE(frame_->IsWindowEnabled()) << "the main window stays usable";
  const kit::Rect main = frame_->GetWindowRect();
  const kit::Rect placed = window.GetWindowRect();
  // Halving whole pixels rounds down, so the centres may differ by one. A 401-pixel window centred
  // in an 800-pixel one at 0 starts at 199; its centre is 199 + 200 = 399 against 400.
  EXPECT_NEAR(placed.left + placed.Width() / 2, main.left + main.Width() / 2, 1);
  EXPECT_NEAR(placed.top + placed.Height() / 2, main.top + main.Height() / 2, 1);
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Alpha", u"Beta"}));
  // Alpha has steps, so an empty content list shows that the manager opens with no macro selected.
  EXPECT_THAT(ContentRows(), IsEmpty());

  // The main window on top, then the page's button once more.
  kit::SetWindowPos(handle_, kit::HWND_TOP, 0, 0, 0, 0, kit::SWP_NOMOVE | kit::SWP_NOSIZE);
  // Without this check the later one could pass because the manager had never left the front; here
  // the main window is known to cover it first.
  ASSERT_EQ(kit::GetZOrder().front(), handle_);
  ClickMacroManager();
  EXPECT_EQ(frame_->KeyboardMacroManager(), window.GetWindowHandle()) << "the same window";
  EXPECT_EQ(kit::GetZOrder().front(), window.GetWindowHandle()) << "in front";
  // Comparing handles would miss a second manager that the main window does not know of, so every
  // window of the class is counted.
  int managers = 0;
  for (kit::CWindowWnd* other : kit::CWindowWnd::AllWindows()) managers += other->GetWindowClassName() == u"MacroManagerPage";
  EXPECT_EQ(managers, 1);
}

// Each of its three buttons closes it; what it made stays saved, and the
// keyboard page's key dialog offers the new macro.
class KeyboardMacroWindowClose : public KeyboardMacroWindowTest,
                                 public ::testing::WithParamInterface<testsupport::NamedCase> {};

TEST_P(KeyboardMacroWindowClose, AMacroMadeInTheWindowIsSavedAndTheKeyDialogOffersIt) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  {
    ModalAnswers answers;
    // The answer is queued before the click because the dialog runs while the click is being
    // handled. Nothing pending afterwards means the dialog did appear and took the answer.
    answers.Add(DialogClass(), Confirm(u"Made here"));
    ClickButton(u"AddMacroButton");
    EXPECT_EQ(answers.Pending(), 0u);
  }
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Alpha", u"Made here"}));
  EXPECT_EQ(StoredName(1), CWideString(u"Made here")) << "saved at once";

  // The case's name is the name of the button to click. The cancel button is among them: the macro
  // was saved when it was made, so cancelling must not take it back.
  ASSERT_TRUE(driver_->Click(CWideString::FromUtf8(GetParam().name)));
  driver_->Pump();
  EXPECT_FALSE(ManagerOpen());
  driver_.reset();

  std::vector<CWideString> offered;
  ModalAnswers answers;
  // This runs inside the key dialog. The macro option is clicked first and the offered names are
  // read after it. If the list is not found, nothing is collected and the comparison below fails
  // instead of the test crashing. The dialog has to be closed here, or the click that opened it
  // would not return.
  answers.Add(u"KeyEdit", [&offered](UiDriver& d, kit::CWindowWnd& dialog) {
    d.Click(u"macro_setting");
    auto* list = d.Get<kit::CListUI>(u"result_macro_value");
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) offered.push_back(list->GetItemAt(i)->GetText());
    dialog.Close(0);
  });
  ASSERT_TRUE(main_->Click(u"KB_09"));
  main_->Pump();
  EXPECT_EQ(answers.Pending(), 0u) << "the key dialog ran";
  EXPECT_EQ(offered, (std::vector<CWideString>{u"Alpha", u"Made here"}));
  EXPECT_THAT(warnings_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, KeyboardMacroWindowClose,
                         ::testing::Values(testsupport::NamedCase{"okbtn"}, testsupport::NamedCase{"cancelbtn"},
                                           testsupport::NamedCase{"closebtn"}),
                         testsupport::CaseName());

TEST_F(KeyboardMacroWindowTest, TheNameMenuOpensAtTheMousePositionWithoutTheMousePanelsEntries) {
  macros::KeyboardMacroWindow& window = OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  kit::CControlUI* row = driver_->Get<MacroListUI>(u"listex")->GetItemAt(0);
  ASSERT_TRUE(driver_->RightClickItem(u"listex", 0));
  driver_->Pump();
  macros::CMenuWndEx* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // The row's position is in the manager's client coordinates and the menu's rectangle in screen
  // coordinates, so the point is converted before the two are compared.
  const kit::Point at = window.ClientToScreen(row->GetPos().Center());
  EXPECT_EQ(menu->GetWindowRect().left, at.x);
  EXPECT_EQ(menu->GetWindowRect().top, at.y);
  UiDriver entries(menu->GetPaintManager());
  for (const char16_t* entry : {u"menu_Name_New_File", u"menu_Name_Export_Single", u"menu_Name_Import_Single"}) {
    EXPECT_FALSE(entries.Enabled(entry)) << CWideString(entry).ToUtf8();
  }
  for (const char16_t* entry : {u"menu_Name_New", u"menu_Name_Export", u"menu_Name_Import"}) {
    EXPECT_TRUE(entries.Enabled(entry)) << CWideString(entry).ToUtf8();
  }
}

// --- Steps -----------------------------------------------------------------------

TEST_F(KeyboardMacroWindowTest, RecordingFromTheHookChainTouchesNoDeviceAndHoldsTheListsAndOptions) {
  OpenManager({Macro(u"Alpha", {}), Macro(u"Beta", Encoded(kPressB))});
  ASSERT_TRUE(SelectMacro(0));
  // Opening the page may already have talked to the emulated keyboard. With the log cleared here,
  // the empty log expected at the end speaks for the recording alone.
  EMU(kR4K, emu_clear_call_log)();
  ClickRecord();
  ASSERT_TRUE(window_->Recording());
  EXPECT_EQ(frame_->MacroRecordings(), 0) << "no device work held";
  for (const char16_t* held : {u"listex", u"listex1", u"macro_insert_combo", u"delay_record", u"delay_no",
                               u"circle_setting", u"circle_stop", u"circle_edit"}) {
    EXPECT_FALSE(driver_->Enabled(held)) << CWideString(held).ToUtf8();
  }
  EXPECT_TRUE(driver_->Enabled(u"AddMacroButton"));

  // Four events with a pause between neighbours give 4 + 3 = 7 rows. The time before the first
  // event and after the last gives no row.
  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'A');
  platform::AdvanceVirtualClock(kPauseMs);
  platform::DispatchKeyboardEvent(platform::WM_KEYUP, 'A');
  platform::AdvanceVirtualClock(kPauseMs);
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  platform::AdvanceVirtualClock(kPauseMs);
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  EXPECT_EQ(ContentRows().size(), 7u) << "shown as they come";
  ClickRecord();

  const MacroRow pause{macros::kKeyboardDelayCode, static_cast<int32_t>(kPauseMs)};
  const Rows recorded = {kPressA[0], pause, kPressA[1], pause, {macros::kKeyboardButtonPressCode, kLeftBit}, pause,
                         {macros::kKeyboardButtonReleaseCode, kLeftBit}};
  EXPECT_EQ(StoredRows(0), recorded);
  ExpectStoredInFile(0, Stored(0).data);
  EXPECT_EQ(StoredRows(1), kPressB) << "the other macro keeps its steps";
  // The hooks must be gone as soon as the recording stops; one left installed would go on
  // receiving the input of the whole test process.
  EXPECT_EQ(platform::InstalledHookCount(), 0u);
  EXPECT_TRUE(driver_->Enabled(u"listex"));
  EXPECT_FALSE(driver_->Enabled(u"delay_edit")) << "back to its own state";
  EXPECT_THAT(pagetest::EmuCallNames(kR4K), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(KeyboardMacroWindowTest, AnEditedRowIsReplacedAndAMoveIsDeletedAsAPairButNotEdited) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  ASSERT_TRUE(SelectMacro(0));
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u"250"));
    // No step is selected yet, so the new delay lands after the release, as row 2.
    Insert(kDelayItem);
  }
  const MacroRow delay250{macros::kKeyboardDelayCode, 250};
  EXPECT_EQ(StoredRows(0), (Rows{kPressA[0], kPressA[1], delay250}));
  ASSERT_TRUE(SelectRow(2));
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u"300"));
    PickMenu(u"listex1", 2, u"menu_Content_Edit");
    EXPECT_EQ(answers.Pending(), 0u);
  }
  EXPECT_EQ(StoredRows(0), (Rows{kPressA[0], kPressA[1], {macros::kKeyboardDelayCode, 300}}));
  ExpectStoredInFile(0, Stored(0).data);
  EXPECT_EQ(ContentRows()[2].caption, CWideString(u"300 ms"));
  EXPECT_EQ(driver_->Selection(u"listex1"), 2) << "the new row is the selected one";

  {
    // One dialog with two values makes two rows, 3 for X and 4 for Y, which the rest of the test
    // treats as a pair.
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u"3", u"-4"));
    Insert(kMoveItem);
  }
  const Rows withMove = {kPressA[0], kPressA[1], {macros::kKeyboardDelayCode, 300},
                         {macros::kKeyboardMoveCode, 3}, {macros::kKeyboardMoveCode, -4}};
  ASSERT_EQ(StoredRows(0), withMove);
  // Row 4 is the Y half. Selecting the second row of the pair shows that deletion also looks
  // backwards: the five rows shrink to three, not four.
  ASSERT_TRUE(SelectRow(4));
  {
    // A move row gets no editor: no dialog, nothing changes.
    ModalAnswers answers;
    // The queue of answers is empty but still notes each dialog that opens, so an empty Seen
    // proves that the edit entry opened none.
    PickMenu(u"listex1", 4, u"menu_Content_Edit");
    EXPECT_THAT(answers.Seen(), IsEmpty());
  }
  EXPECT_EQ(StoredRows(0), withMove);
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u""));
    PickMenu(u"listex1", 4, u"menu_Content_Delete");
  }
  EXPECT_EQ(StoredRows(0), (Rows{kPressA[0], kPressA[1], {macros::kKeyboardDelayCode, 300}})) << "X and Y go together";
  EXPECT_EQ(ContentRows().size(), 3u);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(KeyboardMacroWindowTest, LoopOptionsAndTheCountSetTheWindowOnlyAndTheFieldsKeepTheirBounds) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  ASSERT_TRUE(SelectMacro(0));
  // Taken after the macro is selected, so a file changed from here on would be due to the options
  // and fields.
  const auto before = UserFiles();
  // Each option is clicked once and circle_setting comes last, which leaves the loop mode at 0 for
  // the check below.
  for (const char16_t* option : {u"circle_stop", u"circle_continue", u"circle_setting"}) {
    ASSERT_TRUE(ClickOption(option));
  }
  EXPECT_EQ(window_->LoopMode(), 0);
  // Out-of-range input is pulled to the nearest bound, not refused: 300 becomes 254 and 0 becomes
  // 1. The delay field has other bounds, so 70000 becomes 65535 while 0 stays 0.
  ASSERT_TRUE(driver_->Replace(u"circle_edit", u"300"));
  EXPECT_EQ(driver_->Text(u"circle_edit"), CWideString(u"254"));
  ASSERT_TRUE(driver_->Replace(u"circle_edit", u"0"));
  EXPECT_EQ(driver_->Text(u"circle_edit"), CWideString(u"1"));
  ASSERT_TRUE(ClickOption(u"delay_setting"));
  ASSERT_TRUE(driver_->Replace(u"delay_edit", u"70000"));
  EXPECT_EQ(driver_->Text(u"delay_edit"), CWideString(u"65535"));
  ASSERT_TRUE(driver_->Replace(u"delay_edit", u"0"));
  EXPECT_EQ(driver_->Text(u"delay_edit"), CWideString(u"0"));
  driver_->Pump();
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty()) << "nothing saved";
  EXPECT_TRUE(HoldsBytes(Stored(0).data, Encoded(kPressA)));

  // They count at the next encoding: a step inserted stores the stop.
  ASSERT_TRUE(ClickOption(u"circle_stop"));
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u"5"));
    Insert(kDelayItem);
  }
  // The macro was stored with loop mode 0, so the 1 must come from the option clicked just before
  // the insert. A macro decoded without a loop mode would fail here too.
  EXPECT_EQ(macros::DecodeMacroBytes(Keyboard(), Stored(0).data).loopMode, std::optional<int>(1));
}

// --- The list ------------------------------------------------------------------

TEST_F(KeyboardMacroWindowTest, ASixteenCharacterNameFillsTheNameFieldAndALongerOneIsCut) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  const CWideString sixteen(u"ABCDEFGHIJKLMNOP");
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), [&sixteen](UiDriver& d, kit::CWindowWnd&) {
      // 18 characters are typed and the last two must be dropped by the field.
      d.Type(u"result_value", sixteen + u"QR");
      d.Click(u"btn_ok");
    });
    ClickButton(u"AddMacroButton");
  }
  ASSERT_EQ(StoredCount(), 2u);
  EXPECT_EQ(Stored(1).name, sixteen) << "the field takes 16 characters";
  const Bytes field = StoredNameField(1);
  // 16 characters of 2 bytes each fill all 32 bytes, so there is no room for a closing zero. The
  // loop checks that no unit is zero, and the last check that decoding stops at the end of the
  // field without one.
  ASSERT_EQ(field.size(), 32u);
  for (size_t unit = 0; unit < 16; ++unit) {
    EXPECT_TRUE(field[2 * unit] != 0 || field[2 * unit + 1] != 0) << "no zero unit at " << unit;
  }
  EXPECT_EQ(StoredName(1), sixteen);
}

TEST_F(KeyboardMacroWindowTest, DeleteWithNoMacroSelectedAsksAndChangesNothing) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  const auto before = UserFiles();
  ModalAnswers answers;
  // The question is asked even with nothing selected. It is answered with yes here, so the
  // unchanged list and files are not due to a cancelled dialog.
  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(answers.Seen(), (std::vector<CWideString>{u"MacroEdit"}));
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Alpha"}));
  EXPECT_THAT(ContentRows(), IsEmpty());
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(KeyboardMacroWindowTest, AMacroDeletedGoesFromTheListTheFileAndTheContentList) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA)), Macro(u"Beta", Encoded(kPressB))});
  ASSERT_TRUE(SelectMacro(0));
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Beta"}));
  EXPECT_THAT(ContentRows(), IsEmpty());
  EXPECT_EQ(StoredName(0), CWideString(u"Beta"));
  // The file held two records, so exactly one record's size shows that the deleted one was removed
  // and not blanked or left at the end.
  EXPECT_EQ(fs::file_size(ListFilePath()), MacroFileRecord::Of(kR4K).RecordSize());
}

TEST_F(KeyboardMacroWindowTest, AnExportedListImportedAgainIsSavedAtOnce) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA)), Macro(u"Beta", Encoded(kPressB))});
  const fs::path exported = fs::path(UserMacroFolder.ToUtf8()).parent_path() / "keyboard-export.hex";
  // It stands in for the system's file dialogs: each answer is queued before the menu entry that
  // asks for a path, and the requests are kept for checking.
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(CWideString::FromUtf8(exported.string()));
  PickMenu(u"listex", 0, u"menu_Name_Export");
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(dialogs.Requests()[0].save);
  EXPECT_EQ(dialogs.Requests()[0].defaultExtension, CWideString(u"hex"));
  ASSERT_EQ(fs::file_size(exported), 2 * MacroFileRecord::Of(kR4K).RecordSize());

  // The list changes, then the export comes back: the file holds it at once.
  ASSERT_TRUE(SelectMacro(1));
  {
    ModalAnswers answers;
    answers.Add(DialogClass(), Confirm(u""));
    ClickButton(u"DeleteMacroButton");
  }
  // With Alpha selected its steps are on show before the import, which gives the check for an
  // empty content list something to prove. The list holds Alpha alone by now, so an import that
  // appended would show Alpha twice.
  ASSERT_TRUE(SelectMacro(0));
  dialogs.Answer(CWideString::FromUtf8(exported.string()));
  PickMenu(u"listex", 0, u"menu_Name_Import");
  EXPECT_FALSE(dialogs.Requests().back().save);
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Alpha", u"Beta"}));
  EXPECT_EQ(StoredCount(), 2u);
  EXPECT_EQ(StoredName(1), CWideString(u"Beta")) << "saved after the import";
  EXPECT_EQ(StoredRows(1), kPressB);
  EXPECT_THAT(ContentRows(), IsEmpty()) << "the rows of a list that was replaced go";
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(KeyboardMacroWindowTest, ASaveTheStorageRefusesWarns) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  // Done once the manager is open, so the list has been loaded normally and it is the save that
  // fails.
  MarkListFileUnreadable(listFile_);
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Fire"));
  ClickButton(u"AddMacroButton");
  EXPECT_THAT(warnings_, ElementsAre(CWideString(macros::kMacroListNotSavedText)));
  EXPECT_EQ(Names().back(), CWideString(u"Fire")) << "the change stays in memory";
}

// --- Its life beside the main window ---------------------------------------------

TEST_F(KeyboardMacroWindowTest, WhileADialogOverTheWindowIsOpenNoOtherWindowTakesInputAndTheMainWindowWaitsToClose) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  bool mainEnabled = true;
  bool mainClicked = true;
  ModalAnswers answers;
  // This runs inside the click on the add button further down, while the name dialog is up. The
  // results are kept in variables that start out true, so a callback that never ran cannot pass
  // for disabled input.
  answers.Add(DialogClass(), [&](UiDriver& d, kit::CWindowWnd&) {
    mainEnabled = frame_->IsWindowEnabled();
    mainClicked = main_->Click(u"KB_09");
    // The main window is asked to close: it waits for the dialog.
    frame_->Close(1);
    // The close request gets a chance to be handled here; the main window still existing
    // afterwards shows that it was put off and not merely unprocessed.
    d.Pump();
    EXPECT_NE(kit::CWindowWnd::FromHandle(handle_), nullptr);
    d.Replace(u"result_value", u"Late");
    d.Click(u"btn_ok");
  });
  ASSERT_TRUE(driver_->Click(u"AddMacroButton"));
  // The postponed close is carried out by the pumping below and takes the manager with it, so the
  // driver built on the manager goes first.
  driver_.reset();
  EXPECT_FALSE(mainEnabled);
  EXPECT_FALSE(mainClicked);
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_TRUE(apptest::PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; }));
  frame_ = nullptr;
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"MacroManagerPage"), 0u) << "the manager went with it";
  // The name was confirmed after the close had been requested, so finding it in the list shows
  // that closing did not discard the dialog's result.
  EXPECT_EQ(MacroListOf(kR4K).back()->name, CWideString(u"Late")) << "the dialog's answer was applied first";
}

TEST_F(KeyboardMacroWindowTest, WhileTheKeyDialogIsOpenTheManagerTakesNoInput) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  bool managerEnabled = true;
  bool managerClicked = true;
  ModalAnswers answers;
  answers.Add(u"KeyEdit", [&](UiDriver&, kit::CWindowWnd& dialog) {
    managerEnabled = window_->IsWindowEnabled();
    // A click on a disabled window reports false. The list of dialogs seen, checked at the end,
    // adds that no name dialog opened behind the key dialog.
    managerClicked = driver_->Click(u"AddMacroButton");
    dialog.Close(0);
  });
  ASSERT_TRUE(main_->Click(u"KB_09"));
  main_->Pump();
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_FALSE(managerEnabled);
  EXPECT_FALSE(managerClicked);
  EXPECT_TRUE(window_->IsWindowEnabled()) << "and takes it again afterwards";
  EXPECT_EQ(answers.Seen(), (std::vector<CWideString>{u"KeyEdit"})) << "no name dialog";
}

// The main window closed under the manager, mid-recording too: the manager
// goes first, its hooks with it, and the macro keeps what it had.
class KeyboardMacroWindowMainCloses : public KeyboardMacroWindowTest,
                                      public ::testing::WithParamInterface<testsupport::NamedCase> {};

TEST_P(KeyboardMacroWindowMainCloses, TheManagerGoesFirstAndStoresNothing) {
  OpenManager({Macro(u"Alpha", Encoded(kPressA))});
  const bool recording = std::string(GetParam().name) == "MidRecording";
  if (recording) {
    ASSERT_TRUE(SelectMacro(0));
    ClickRecord();
    // The key differs from the macro's own A, so a half-finished recording stored by mistake would
    // show up in the comparison of the bytes.
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'B');
    ASSERT_TRUE(window_->Recording());
  }
  const auto before = UserFiles();
  // The manager closes along with the main window, so its driver is dropped beforehand. frame_ is
  // cleared afterwards because the window it pointed to is gone.
  driver_.reset();
  CloseFrame();
  frame_ = nullptr;
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"MacroManagerPage"), 0u);
  EXPECT_EQ(platform::InstalledHookCount(), 0u);
  // Events after it reach nothing of the gone window.
  platform::DispatchKeyboardEvent(platform::WM_KEYUP, 'B');
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  EXPECT_TRUE(HoldsBytes(Stored(0).data, Encoded(kPressA)));
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, KeyboardMacroWindowMainCloses,
                         ::testing::Values(testsupport::NamedCase{"Idle"}, testsupport::NamedCase{"MidRecording"}),
                         testsupport::CaseName());

// --- Picture ---------------------------------------------------------------------

TEST_F(KeyboardMacroWindowTest, PictureOfTheManagerWithAMacroSelected) {
  // The delay is stored between press and release, so the three rows have three different icons
  // and the picture check can tell each from the others.
  OpenManager({Macro(u"Alpha", Encoded({kPressA[0], {macros::kKeyboardDelayCode, 20}, kPressA[1]})),
               Macro(u"Beta", Encoded(kPressB))});
  ASSERT_TRUE(SelectMacro(0));
  kit::CPaintManagerUI& pm = window_->GetPaintManager();
  const kit::render::Canvas picture = kit::render::Snapshot(pm);
  testsupport::KeepIfAsked(pm, "keyboard_macro_manager.png");

  MacroListUI* names = List(u"listex");
  ASSERT_EQ(names->GetCount(), 2);
  const kit::Color selected = pagetest::MainColour(picture, names->GetItemAt(0)->GetPos());
  EXPECT_EQ(selected, kSkinSelectedRow) << "the selected name drawn selected";
  for (int row = 0; row < names->GetCount(); ++row) {
    const kit::Rect pos = names->GetItemAt(row)->GetPos();
    // More than 20 units of ink against the row's own main colour count as a drawn name. Taking
    // the background per row makes the check work for the selected row and the plain one alike.
    EXPECT_GT(testsupport::InkIn(picture, pos, pagetest::MainColour(picture, pos)), 20) << "name row " << row;
  }
  // A down, its delay, A up: each with its icon and caption.
  ExpectRowsDrawn(picture, List(u"listex1"), {2, 0, 1});
  // The loop option the macro carries shows the selected radio picture, the others the plain one.
  const auto radio = [this, &picture](const char16_t* option) {
    // The radio picture is cut out as an 18 by 18 pixel square at the control's left edge, 7
    // pixels below its top. The caption stays outside, since differing captions would make any two
    // options look different.
    const kit::Rect pos = driver_->Find(option)->GetPos();
    return pagetest::PictureOf(picture, {pos.left, pos.top + 7, pos.left + 18, pos.top + 25});
  };
  EXPECT_NE(radio(u"circle_setting"), radio(u"circle_stop"));
  EXPECT_EQ(radio(u"circle_stop"), radio(u"circle_continue"));
  // The insert combo shows its first item's text, not its text id.
  const kit::Rect combo = driver_->Find(u"macro_insert_combo")->GetPos();
  EXPECT_GT(testsupport::InkIn(picture, combo, pagetest::MainColour(picture, combo)), 20);
  const auto* insert = driver_->Get<kit::CComboUI>(u"macro_insert_combo");
  // Nothing is chosen in the combo, yet it has to show a text.
  EXPECT_EQ(insert->GetCurrentSelection(), -1);
  EXPECT_NE(insert->GetDisplayText(), insert->GetText()) << "drawn in the current language";
}

}  // namespace
}  // namespace macropaneltest
