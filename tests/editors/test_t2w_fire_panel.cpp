// The T2W rapid-fire panel, built from the real skin inside the program's
// main window, driven by control name against the emulated T2W mouse.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/ColourWord.h"
#include "editors/T2WFireCodec.h"
#include "editors/T2WFirePanel.h"
#include "pages/PanelFactory.h"
#include "tests/editors/FirePanelSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using deviceopstest::CallLog;
using deviceopstest::CallNames;
using deviceopstest::Dll;
using editors::FirePanelBase;
using kit::CWideString;

constexpr DeviceFamily kT2W = DeviceFamily::T2W;

// A record as plain values; the buffer is padded with zeros to 24 bytes.
struct Record {
  std::vector<uint8_t> buffer;
  int32_t yAxis = 0;
  ColourChannels colour;
};

std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  bytes.resize(24, 0);
  return bytes;
}

void Put(size_t index, const Record& record) {
  if (FireRecords_T2W.size() <= index) FireRecords_T2W.resize(index + 1);
  auto entry = std::make_shared<FireRecord_T2W>();
  const std::vector<uint8_t> bytes = Padded(record.buffer);
  std::copy(bytes.begin(), bytes.end(), entry->fireBuffer.begin());
  entry->yAxis = record.yAxis;
  entry->red = record.colour.red;
  entry->green = record.colour.green;
  entry->blue = record.colour.blue;
  FireRecords_T2W[index] = entry;
}

// Every record i: stop off, count 10 + i, Y 4, delay 96, offset i.
void FillRecords() {
  for (size_t i = 0; i < kFireRecordCount_T2W; ++i) {
    const auto n = static_cast<uint8_t>(i);
    Put(i, Record{{0, 0xFD, static_cast<uint8_t>(9 + n), 0, 0, 0xFA, 4, 0xFE, 12}, n, {static_cast<uint8_t>(10 * n), 20, 30}});
  }
}

// What the mouse's library was asked, as "<entry point> <record>" (the
// record only for the fire entry points), in order.
std::vector<std::string> FireCallsSoFar() {
  std::vector<std::string> calls;
  for (const std::string& line : CallLog(kT2W)) {
    const std::string name = line.substr(0, line.find(' '));
    if (name == "WriteFireData_T2W") {
      calls.push_back(name);
    } else if (name.rfind("Device_Set_Fire_", 0) == 0) {
      const size_t at = line.find("arg=");
      calls.push_back(name + " " + (at == std::string::npos ? "?" : std::to_string(std::stoi(line.substr(at + 4)))));
    }
  }
  return calls;
}

// The records' writes a save makes, then its commit.
std::vector<std::string> RecordWrites(std::vector<int> records) {
  std::vector<std::string> calls;
  for (int r : records) {
    calls.push_back("Device_Set_Fire_RGB_T2W " + std::to_string(r));
    calls.push_back("Device_Set_Fire_Buffer_T2W " + std::to_string(r));
  }
  calls.push_back("WriteFireData_T2W");
  return calls;
}

// Stands for the page: runs the read-back where the page does (on the
// worker) and keeps what it would show, for the test to show.
class RecordingHost : public pages::PanelHost {
 public:
  void ReportRefusedWrite(const pages::WriteRequest&) override { Add({}); }
  void ReportRefusedWrite(const std::function<void()>& readBack, const std::function<void()>& show) override {
    if (readBack) readBack();
    Add(show);
  }
  // Shows what was read back (UI thread); the number of reports.
  size_t ShowReported() {
    std::vector<std::function<void()>> shows;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shows = shows_;
    }
    for (const auto& show : shows) {
      if (show) show();
    }
    return shows.size();
  }

 private:
  void Add(std::function<void()> show) {
    std::lock_guard<std::mutex> lock(mutex_);
    shows_.push_back(std::move(show));
  }
  std::mutex mutex_;
  std::vector<std::function<void()>> shows_;
};

class T2WFirePanelTest : public firetest::FirePanelFixture {
 protected:
  T2WFirePanelTest() : FirePanelFixture({kT2W}) {}

  FirePanelBase& Open() {
    panel_ = dynamic_cast<FirePanelBase*>(
        OpenPanel(kT2W, [](const pages::PanelContext& context) { return new editors::FireKeyEdit_T2W(context); }, &host_));
    EXPECT_NE(panel_, nullptr);
    return *panel_;
  }
  // The mouse's own records, read as the page reads them.
  static void ReadRecords() {
    for (int32_t r = 0; r < static_cast<int32_t>(kFireRecordCount_T2W); ++r) ASSERT_TRUE(Dll().ReadFireRecord(r)) << r;
  }
  std::vector<std::string> FireCalls() {
    window_->Settle();
    return FireCallsSoFar();
  }
  // What the mouse holds in the record once the worker ran.
  FireRecord_T2W OnDevice(size_t index) {
    window_->Settle();
    EXPECT_TRUE(Dll().ReadFireRecord(static_cast<int32_t>(index)));
    return *FireRecords_T2W.at(index);
  }
  // "<stem>_T2W", or "<stem><stage>_T2W".
  static CWideString Name(std::u16string_view stem, int stage = 0) {
    CWideString name(stem);
    if (stage > 0) name += CWideString::Format(u"%d", stage);
    return name + u"_T2W";
  }
  static CWideString Stop(int stage) { return CWideString::Format(u"fire_stop_check_%d_T2W", stage); }

  RecordingHost host_;
  FirePanelBase* panel_ = nullptr;
};

TEST_F(T2WFirePanelTest, IsThePanelTheApplicationMakesForTheT2WAlone) {
  app::RegisterPanels();
  std::unique_ptr<pages::SkinPanel> panel(pages::CreatePanel(pages::PanelKind::Fire, kT2W, pages::PanelContext{}));
  ASSERT_NE(dynamic_cast<editors::FireKeyEdit_T2W*>(panel.get()), nullptr);
  EXPECT_EQ(panel->GetClassName(), u"FireKeyEdit_T2W");
  EXPECT_EQ(pages::CreatePanel(pages::PanelKind::Fire, DeviceFamily::T2W_Driver, pages::PanelContext{}), nullptr);
  pages::ClearPanelRegistrations();
}

// --- The mouse's factory records ---------------------------------------------

struct StageShown {
  int count;
  int y;
  int delay;
};

struct GunCase : testsupport::NamedCase {
  const char16_t* gun;
  std::vector<StageShown> stages;
  bool stage2Shown;
  bool stage3Shown;
  std::vector<int> sent;  // the records a change of stage 1's count sends
};

class T2WFireGunTest : public T2WFirePanelTest, public ::testing::WithParamInterface<GunCase> {};

// Each stage of the chosen gun shows its record; stages the gun lacks are
// hidden with their stop box, and a change sends all the gun's records
// followed by the commit.
TEST_P(T2WFireGunTest, ShowsTheGunsFactoryStagesAndSendsTheirRecordsThenTheCommit) {
  const GunCase& c = GetParam();
  ReadRecords();
  Open().EnsureSlotShown();
  ASSERT_TRUE(D().Click(Name(c.gun)));
  for (size_t s = 0; s < c.stages.size(); ++s) {
    const int stage = static_cast<int>(s) + 1;
    EXPECT_EQ(D().Text(Name(u"result_fire_count", stage)), CWideString::Format(u"%d", c.stages[s].count)) << stage;
    EXPECT_EQ(D().Text(Name(u"result_fire_Y-Axis", stage)), CWideString::Format(u"%d", c.stages[s].y)) << stage;
    EXPECT_EQ(D().Text(Name(u"result_fire_delay_times", stage)), CWideString::Format(u"%d", c.stages[s].delay)) << stage;
    EXPECT_FALSE(D().Checked(Stop(stage))) << stage;
  }
  const bool shown[] = {c.stage2Shown, c.stage3Shown};
  for (int stage = 2; stage <= 3; ++stage) {
    for (const CWideString& name : {Name(u"result_fire_count", stage), Name(u"result_fire_Y-Axis_offset", stage),
                                    Name(u"result_fire_color", stage), Stop(stage)}) {
      ASSERT_NE(D().Find(name), nullptr) << name.ToUtf8();
      EXPECT_EQ(D().Find(name)->IsOwnVisible(), shown[stage - 2]) << name.ToUtf8();
    }
  }
  EXPECT_EQ(FireCalls(), std::vector<std::string>{}) << "showing a gun writes nothing";

  ASSERT_TRUE(D().Replace(Name(u"result_fire_count", 1), u"42"));
  EXPECT_EQ(FireCalls(), RecordWrites(c.sent));
  EXPECT_EQ(OnDevice(static_cast<size_t>(c.sent.front())).fireBuffer[2], 41);
}

INSTANTIATE_TEST_SUITE_P(
    Guns, T2WFireGunTest,
    ::testing::Values(GunCase{{"AKM"}, u"gun_AKM", {{30, 7, 96}}, false, false, {0}},
                      GunCase{{"SCAR_L"}, u"gun_SCAR-L", {{20, 5, 96}}, false, false, {4}},
                      GunCase{{"Gun556mmTwoStages"}, u"gun_556mm_Fire", {{10, 4, 88}, {20, 6, 88}}, true, false, {5, 6}},
                      GunCase{{"Gun762mmThreeStages"}, u"gun_762mm_Fire", {{8, 5, 104}, {10, 7, 104}, {12, 9, 104}}, true, true,
                              {7, 8, 9}}),
    testsupport::CaseName());

// --- Values through the edits -------------------------------------------------

using FieldText = std::pair<const char16_t*, const char16_t*>;  // a field's stem, its text

struct BufferCase : testsupport::NamedCase {
  std::vector<std::pair<size_t, std::vector<uint8_t>>> records;  // put over the filled ones
  std::vector<const char16_t*> guns;                            // clicked in order
  std::vector<FieldText> shown;                                 // of stage 1
  std::vector<FieldText> typed;
  size_t record;  // what the mouse holds there afterwards
  std::vector<uint8_t> stored;
};

class T2WFireBufferTest : public T2WFirePanelTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(T2WFireBufferTest, ShowsTheBuffersValuesAndChangesOnlyTheirBytes) {
  const BufferCase& c = GetParam();
  FillRecords();
  for (const auto& [index, bytes] : c.records) Put(index, Record{bytes, 0, {}});
  Open();
  for (const char16_t* gun : c.guns) ASSERT_TRUE(D().Click(Name(gun)));
  for (const auto& [field, text] : c.shown) EXPECT_EQ(D().Text(Name(field, 1)), text) << CWideString(field).ToUtf8();
  for (const auto& [field, text] : c.typed) ASSERT_TRUE(D().Replace(Name(field, 1), text));
  const FireRecord_T2W stored = OnDevice(c.record);
  EXPECT_EQ(std::vector<uint8_t>(stored.fireBuffer.begin(), stored.fireBuffer.end()), Padded(c.stored));
}

// `head` at the start of the buffer, `tail` at its end.
std::vector<uint8_t> Bytes(std::vector<uint8_t> head, std::vector<uint8_t> tail) {
  head.resize(24 - tail.size(), 0);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, T2WFireBufferTest,
    ::testing::Values(
        BufferCase{{"CountByte0Shows1AndCount256Stores255"},
                   {{1, {0, 0xFD, 0, 0, 0}}},
                   {u"gun_M16"},
                   {{u"result_fire_count", u"1"}},
                   {{u"result_fire_count", u"256"}},
                   1,
                   {0, 0xFD, 255, 0, 0}},
        BufferCase{{"DelayByte255Shows2040"},
                   {{2, {0, 0xFE, 255, 0xFA, 3}}},
                   {u"gun_M4"},
                   {{u"result_fire_delay_times", u"2040"}, {u"result_fire_Y-Axis", u"3"}},
                   {{u"result_fire_Y-Axis", u"-3"}},
                   2,
                   {0, 0xFE, 255, 0xFA, 0xFD}},
        // The count code takes four bytes: a 0xFA among them is no Y.
        BufferCase{{"TheCountCodeSwallowsFourBytes"},
                   {{3, {0, 0xFD, 3, 0xFA, 7, 0xFA, 9}}},
                   {u"gun_UMP9"},
                   {{u"result_fire_count", u"4"}, {u"result_fire_Y-Axis", u"9"}},
                   {{u"result_fire_Y-Axis", u"5"}},
                   3,
                   {0, 0xFD, 3, 0xFA, 7, 0xFA, 5}},
        // Every parse starts with no place known, so a value the shown
        // buffer lacks is not written where the gun shown before had it.
        BufferCase{{"AValueTheShownBufferLacksIsNotWrittenWhereTheGunShownBeforeHadIt"},
                   {{1, {0, 0x21, 0xFA, 8, 0xA1, 0x66}}},
                   {u"gun_AKM", u"gun_M16"},
                   {{u"result_fire_count", u""}, {u"result_fire_delay_times", u""}},
                   {{u"result_fire_Y-Axis", u"9"}, {u"result_fire_count", u"7"}, {u"result_fire_delay_times", u"800"}},
                   1,
                   {0, 0x21, 0xFA, 9, 0xA1, 0x66}},
        // A code whose operands would pass the end of the buffer is no code.
        BufferCase{{"ACountCutOffByTheEndIsNeitherShownNorWritten"},
                   {{4, Bytes({0, 0xFA, 3}, {0xFD, 4, 0})}},
                   {u"gun_SCAR-L"},
                   {{u"result_fire_count", u""}},
                   {{u"result_fire_count", u"6"}, {u"result_fire_Y-Axis", u"5"}},
                   4,
                   Bytes({0, 0xFA, 5}, {0xFD, 4, 0})}),
    testsupport::CaseName());

struct LimitCase : testsupport::NamedCase {
  const char16_t* gun;
  int stage;                // 1..3
  const char16_t* partner;  // set first, without a save; null for none
  const char16_t* partnerText;
  const char16_t* field;
  const char16_t* typed;
  const char16_t* shown;
  // Where the value lands in the stage's record: a buffer byte, or the low
  // byte of `yAxis` (-1).
  int byte;
  int stored;
};

class T2WFireLimitTest : public T2WFirePanelTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(T2WFireLimitTest, ShowsTheLimitAndSavesIt) {
  const LimitCase& c = GetParam();
  FillRecords();
  Open();
  ASSERT_TRUE(D().Click(Name(c.gun)));
  if (c.partner) D().Get<kit::CEditUI>(Name(c.partner, c.stage))->SetText(c.partnerText);
  ASSERT_TRUE(D().Replace(Name(c.field, c.stage), c.typed));
  EXPECT_EQ(D().Text(Name(c.field, c.stage)), c.shown);
  const size_t record = c.stage == 3 ? 9 : 4;
  if (c.byte >= 0) {
    EXPECT_EQ(OnDevice(record).fireBuffer[static_cast<size_t>(c.byte)], c.stored);
  } else {
    // The library has no call for the offset: the panel keeps it in the record.
    window_->Settle();
    EXPECT_EQ(FireRecords_T2W[record]->yAxis & 0xFF, c.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, T2WFireLimitTest,
    ::testing::Values(
        LimitCase{{"Count300Shows256AndSaves255"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_count", u"300", u"256", 2, 255},
        LimitCase{{"Count0Shows1"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_count", u"0", u"1", 2, 0},
        LimitCase{{"EmptyCountShows1"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_count", u"", u"1", 2, 0},
        LimitCase{{"Delay2047Shows2040"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_delay_times", u"2047", u"2040", 8, 255},
        LimitCase{{"Delay15Saves1"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_delay_times", u"15", u"15", 8, 1},
        LimitCase{{"Delay0Saves0"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_delay_times", u"0", u"0", 8, 0},
        LimitCase{{"Y100WithOffset50Shows77"}, u"gun_SCAR-L", 1, u"result_fire_Y-Axis_offset", u"50", u"result_fire_Y-Axis",
                  u"100", u"77", 6, 77},
        LimitCase{{"NegativeYSavesItsLowByte"}, u"gun_SCAR-L", 1, nullptr, nullptr, u"result_fire_Y-Axis", u"-5", u"-5", 6, 0xFB},
        LimitCase{{"Stage3Offset100WithY50Shows77"}, u"gun_762mm_Fire", 3, u"result_fire_Y-Axis", u"50",
                  u"result_fire_Y-Axis_offset", u"100", u"77", -1, 77}),
    testsupport::CaseName());

TEST_F(T2WFirePanelTest, ADelayIsKeptInStepsOf8) {
  FillRecords();
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  ASSERT_TRUE(D().Replace(Name(u"result_fire_delay_times", 1), u"15"));
  ASSERT_TRUE(D().Click(Name(u"gun_AKM")));
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  EXPECT_EQ(D().Text(Name(u"result_fire_delay_times", 1)), u"8");
  EXPECT_EQ(OnDevice(1).fireBuffer[8], 1);
}

TEST_F(T2WFirePanelTest, AMissingRecordLeavesTheEditsWritesNoRecordAndStillCommits) {
  FillRecords();
  FireRecords_T2W.resize(8);  // the 7.62 mm gun needs records 7, 8 and 9
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  ASSERT_TRUE(D().Click(Name(u"gun_762mm_Fire")));
  EXPECT_EQ(D().Text(Name(u"result_fire_count", 1)), u"11");
  ASSERT_TRUE(D().Replace(Name(u"result_fire_count", 1), u"5"));
  EXPECT_EQ(FireCalls(), std::vector<std::string>{"WriteFireData_T2W"});
  EXPECT_EQ(FireRecords_T2W[7]->fireBuffer[2], 16);
}

// --- Stop boxes -------------------------------------------------------------------

// A stop box stores its stage the moment it changes; the load sets the boxes
// from byte 0 of each stage without storing or sending anything.
TEST_F(T2WFirePanelTest, AStopBoxStoresByte0AtOnceAndTheLoadSetsItWithoutAWrite) {
  FillRecords();
  FireRecords_T2W[7]->fireBuffer[0] = 1;
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_762mm_Fire")));
  EXPECT_TRUE(D().Checked(Stop(1)));
  EXPECT_FALSE(D().Checked(Stop(2)));
  EXPECT_EQ(FireCalls(), std::vector<std::string>{});

  ASSERT_TRUE(D().Click(Stop(2)));
  EXPECT_EQ(FireCalls(), RecordWrites({7, 8, 9}));
  EXPECT_EQ(OnDevice(8).fireBuffer[0], 1);
  EXPECT_EQ(OnDevice(7).fireBuffer[0], 1);

  deviceopstest::ClearLogs();
  ASSERT_TRUE(D().Click(Stop(1)));
  EXPECT_EQ(FireCalls(), RecordWrites({7, 8, 9}));
  EXPECT_EQ(OnDevice(7).fireBuffer[0], 0);
  EXPECT_EQ(OnDevice(8).fireBuffer[0], 1);
}

// --- Colours -------------------------------------------------------------------

TEST_F(T2WFirePanelTest, APickedColourIsShownStoredAndSent) {
  FillRecords();
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_556mm_Fire")));
  EXPECT_EQ(D().BkColor(Name(u"result_fire_color", 2)), PackColourWord(60, 20, 30));
  {
    kit::testing::ModalAnswers answers;
    answers.Add(u"ColorPicker", [](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      d.Replace(u"g_edit", u"200");
      d.Click(u"okbtn");
    });
    ASSERT_TRUE(D().Click(Name(u"result_fire_color", 2)));
  }
  EXPECT_EQ(D().BkColor(Name(u"result_fire_color", 2)), PackColourWord(60, 200, 30));
  EXPECT_EQ(FireCalls(), RecordWrites({5, 6}));
  const FireRecord_T2W sent = OnDevice(6);
  EXPECT_EQ((ColourChannels{static_cast<uint8_t>(sent.red), static_cast<uint8_t>(sent.green), static_cast<uint8_t>(sent.blue)}),
            (ColourChannels{60, 200, 30}));
}

// --- Device reads and refusals ----------------------------------------------------

// After a read the panel forgets the slot it showed: opening the tab again
// shows slot 0 from the records just read, and a change never saves the
// controls of the gun shown before over them.
TEST_F(T2WFirePanelTest, AfterADeviceReadTheNextOpeningShowsSlot0FromTheRecordsJustRead) {
  FillRecords();
  FirePanelBase& panel = Open();
  panel.OnTabShown();
  ASSERT_TRUE(D().Click(Name(u"gun_762mm_Fire")));
  EXPECT_EQ(panel.ShownSlot(), 6);

  ReadRecords();
  panel.OnDeviceRead();
  EXPECT_EQ(panel.ShownSlot(), -1);
  panel.OnTabShown();
  EXPECT_EQ(panel.ShownSlot(), 0);
  EXPECT_EQ(D().Text(Name(u"result_fire_count", 1)), u"30");
  EXPECT_EQ(FireCalls(), std::vector<std::string>{});

  ASSERT_TRUE(D().Replace(Name(u"result_fire_Y-Axis", 1), u"6"));
  EXPECT_EQ(FireCalls(), RecordWrites({0}));
  EXPECT_EQ(OnDevice(0).fireBuffer[6], 6);
  EXPECT_EQ(OnDevice(7).fireBuffer[2], 7) << "the 7.62 mm gun's first stage keeps the mouse's 8 shots";
}

struct RefusalCase : testsupport::NamedCase {
  const char* entryPoint;
  int32_t onlyRecord;  // the record whose writes are refused; -1: every record's
  int shots;           // what the mouse then holds for stage 2
  std::vector<int> readBack;  // the records read back from the mouse
};

class T2WFireRefusalTest : public T2WFirePanelTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // The records whose stages were read from the mouse since the logs were cleared.
  static std::vector<int> RecordsReadBack() {
    std::vector<int> records;
    for (const std::string& line : CallLog(kT2W)) {
      const size_t at = line.find("arg=");
      if (line.rfind("Device_Get_Fire_Buffer_T2W ", 0) == 0 && at != std::string::npos) {
        records.push_back(std::stoi(line.substr(at + 4)));
      }
    }
    return records;
  }
};

// A record or commit the mouse refuses is reported to the page, which reads
// the refused records back and shows what the mouse holds; a refused commit
// may have lost any of the slot's records: all of them are read back.
TEST_P(T2WFireRefusalTest, TheRefusedRecordsAreReportedReadBackAndShown) {
  const RefusalCase& c = GetParam();
  ReadRecords();
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_556mm_Fire")));
  window_->Settle();
  deviceopstest::ClearLogs();
  const int32_t record = c.onlyRecord;
  EMU(kT2W, emu_fail_call_ex)(c.entryPoint, 1, -1, record >= 0 ? &record : nullptr);
  ASSERT_TRUE(D().Replace(Name(u"result_fire_count", 2), u"42"));
  window_->Settle();
  EMU(kT2W, emu_fail_call)(c.entryPoint, 0);
  EXPECT_EQ(host_.ShowReported(), 1u);
  EXPECT_EQ(RecordsReadBack(), c.readBack);
  EXPECT_EQ(FireRecords_T2W[6]->fireBuffer[2], c.shots - 1) << "read back from the mouse";
  EXPECT_EQ(D().Text(Name(u"result_fire_count", 2)), CWideString::Format(u"%d", c.shots));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, T2WFireRefusalTest,
    // The emulated mouse takes each record as it comes; its commit only
    // confirms them. The 5.56 mm gun's slot holds records 5 and 6.
    ::testing::Values(RefusalCase{{"BufferRefused"}, "Device_Set_Fire_Buffer_T2W", -1, 20, {5, 6}},
                      RefusalCase{{"CommitRefused"}, "WriteFireData_T2W", -1, 42, {5, 6}},
                      RefusalCase{{"OneRecordsBufferRefused"}, "Device_Set_Fire_Buffer_T2W", 6, 20, {6}}),
    testsupport::CaseName());

TEST_F(T2WFirePanelTest, AWriteTheMouseTakesIsNotReported) {
  ReadRecords();
  Open();
  ASSERT_TRUE(D().Click(Name(u"gun_AKM")));
  ASSERT_TRUE(D().Replace(Name(u"result_fire_count", 1), u"12"));
  window_->Settle();
  EXPECT_EQ(host_.ShowReported(), 0u);
  EXPECT_EQ(OnDevice(0).fireBuffer[2], 11);
}

}  // namespace
