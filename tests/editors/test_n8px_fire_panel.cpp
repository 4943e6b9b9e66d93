// The N8PA, N8PC and N8RB rapid-fire panels, built from the real skin inside
// a window-less screen, driven by control name against the emulated devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/ColourWord.h"
#include "editors/N8PxFirePanel.h"
#include "kit/testing/UiDriver.h"
#include "platform/DebugOutput.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/editors/FirePanelSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using deviceopstest::CallLog;
using deviceopstest::Dll;
using editors::FireStageLook;
using editors::N8PxFirePanel;
using kit::CWideString;

// Checks the rapid-fire panels in two steps: first the plain functions that map a gun slot to its
// records and stage rows, then the real panel on a screen. A panel test fills the shared global
// record tables, calls Open, clicks a gun and types into the edits through D(). Edits go to the
// device by way of a worker, so results are read through SentRecords, BindingWrites or OnDevice,
// which let the worker finish first. Flags and tables that steer the panel are set before the gun
// is clicked, because that click loads them.
const editors::N8PxFireTraits& TraitsOf(DeviceFamily family) { return editors::FireTraitsOf(family); }

// --- Slots, records and stage rows -------------------------------------------

struct SlotCase : testsupport::NamedCase {
  DeviceFamily family;
  int slot;
  bool ledStrip;
  // Record indexes in stage order, so the length is the slot's number of stages; empty when the
  // slot is outside 0..6.
  std::vector<size_t> records;
};

class FireSlotRecordsTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(FireSlotRecordsTest, NamesTheRecordsOfEachStage) {
  const SlotCase& c = GetParam();
  EXPECT_EQ(editors::FireSlotRecords(TraitsOf(c.family), c.slot, c.ledStrip), c.records);
}

// Slots 0 to 4 take one record each. Where slot 5 takes two (5 and 6), slot 6 starts at 7 and
// takes three. With one record per slot, as on N8RB or an N8PA with the LED strip, the index
// equals the slot, so slot 6 is record 6. N8PC keeps its three stages even with the flag set.
INSTANTIATE_TEST_SUITE_P(
    Slots, FireSlotRecordsTest,
    ::testing::Values(SlotCase{"N8PA_Slot0", DeviceFamily::N8PA, 0, false, {0}},
                      SlotCase{"N8PA_Slot4", DeviceFamily::N8PA, 4, false, {4}},
                      SlotCase{"N8PA_Slot5TwoStages", DeviceFamily::N8PA, 5, false, {5, 6}},
                      SlotCase{"N8PA_Slot6ThreeStages", DeviceFamily::N8PA, 6, false, {7, 8, 9}},
                      SlotCase{"N8PA_LedStripSlot5", DeviceFamily::N8PA, 5, true, {5}},
                      SlotCase{"N8PA_LedStripSlot6", DeviceFamily::N8PA, 6, true, {6}},
                      SlotCase{"N8PC_Slot5TwoStages", DeviceFamily::N8PC, 5, false, {5, 6}},
                      SlotCase{"N8PC_Slot6IgnoresTheLedStripFlag", DeviceFamily::N8PC, 6, true, {7, 8, 9}},
                      SlotCase{"N8RB_Slot5", DeviceFamily::N8RB, 5, false, {5}},
                      SlotCase{"N8RB_Slot6", DeviceFamily::N8RB, 6, false, {6}},
                      SlotCase{"SlotPastTheLast", DeviceFamily::N8PA, 7, false, {}},
                      SlotCase{"NoSlot", DeviceFamily::N8PC, -1, false, {}}),
    testsupport::CaseName());

struct LookCase : testsupport::NamedCase {
  DeviceFamily family;
  int slot;
  bool ledStrip;
  bool sevenSlots;
  // Stage 1 has no expectation here: the two looks cover just the rows a slot may leave unused.
  FireStageLook stage2;
  FireStageLook stage3;
};

class FireStageLookTest : public ::testing::TestWithParam<LookCase> {};

// FireStageLookOf counts stages from 0, so the arguments 1 and 2 mean stages 2 and 3. The control
// names used further down count from 1 instead.
TEST_P(FireStageLookTest, ShowsOrEnablesTheStagesTheSlotUses) {
  const LookCase& c = GetParam();
  const auto& traits = TraitsOf(c.family);
  EXPECT_EQ(editors::FireStageLookOf(traits, c.slot, 1, c.ledStrip, c.sevenSlots), c.stage2);
  EXPECT_EQ(editors::FireStageLookOf(traits, c.slot, 2, c.ledStrip, c.sevenSlots), c.stage3);
}

// The members are shown, then enabled. The two are independent, because one family hides an unused
// stage and another greys it.
constexpr FireStageLook kShown{true, true};
constexpr FireStageLook kHidden{false, true};
constexpr FireStageLook kDisabled{true, false};
// Arises on N8PC with seven slots: the row is hidden for the slot count and disabled because the
// gun has no such stage.
constexpr FireStageLook kHiddenDisabled{false, false};

// N8PA hides a stage the slot does not use but leaves it enabled; N8PC leaves it visible but
// disabled. Seven slots hide the extra stages of slots 5 and 6, yet on N8PC slot 4 still shows
// them disabled. On N8PC slot 5 stage 2 is in use, so it is hidden but enabled, while stage 3 is
// both hidden and disabled.
INSTANTIATE_TEST_SUITE_P(
    Slots, FireStageLookTest,
    ::testing::Values(LookCase{"N8PA_Slot0", DeviceFamily::N8PA, 0, false, false, kHidden, kHidden},
                      LookCase{"N8PA_Slot5", DeviceFamily::N8PA, 5, false, false, kShown, kHidden},
                      LookCase{"N8PA_Slot6", DeviceFamily::N8PA, 6, false, false, kShown, kShown},
                      LookCase{"N8PA_LedStripSlot6", DeviceFamily::N8PA, 6, true, false, kHidden, kHidden},
                      LookCase{"N8PA_SevenSlotsSlot6", DeviceFamily::N8PA, 6, false, true, kHidden, kHidden},
                      LookCase{"N8PA_SevenSlotsSlot0", DeviceFamily::N8PA, 0, false, true, kHidden, kHidden},
                      LookCase{"N8PC_Slot0", DeviceFamily::N8PC, 0, false, false, kDisabled, kDisabled},
                      LookCase{"N8PC_Slot5", DeviceFamily::N8PC, 5, false, false, kShown, kDisabled},
                      LookCase{"N8PC_Slot6", DeviceFamily::N8PC, 6, false, false, kShown, kShown},
                      LookCase{"N8PC_SevenSlotsSlot5", DeviceFamily::N8PC, 5, false, true, kHidden, kHiddenDisabled},
                      LookCase{"N8PC_SevenSlotsSlot4", DeviceFamily::N8PC, 4, false, true, kDisabled, kDisabled}),
    testsupport::CaseName());

TEST(FireTraitsDeathTest, AFamilyWithoutARapidFirePanelAborts) {
  // The threadsafe style runs the test binary anew for the death check instead of continuing from
  // a plain fork, which matters once other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text is a regular expression, hence the escaped parentheses; it pins the family's number
  // and name in the message.
  EXPECT_DEATH(editors::FireTraitsOf(DeviceFamily::T2W), "FireTraitsOf.*: family 1 \\(T2W\\) has no entry here");
}

// --- The panel on a screen ----------------------------------------------------

// A record of any of the three families, as plain values.
struct Record {
  std::vector<uint8_t> buffer;  // padded with zeros to the family's size
  // Wider than the signed byte the tables store: Put narrows it, Get widens it again with its
  // sign.
  int xAdjust = 0;
  int yAdjust = 0;
  ColourChannels colour;
};

// Hands the family's global table to fn. The three tables hold different record types, so fn must
// be a generic lambda taking auto&, and it must return nothing. Any family other than N8PA and
// N8PC lands on the N8RB table.
template <class Fn>
void WithRecords(DeviceFamily family, Fn&& fn) {
  switch (family) {
    case DeviceFamily::N8PA: return fn(FireRecords_N8PA);
    case DeviceFamily::N8PC: return fn(FireRecords_N8PC);
    default: return fn(FireRecords_N8RB);
  }
}

size_t RecordCount(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::N8PA: return kFireRecordCount_N8PA;
    case DeviceFamily::N8PC: return kFireRecordCount_N8PC;
    default: return kFireRecordCount_N8RB;
  }
}

// Builds a fresh entry and swaps it into the table, so a record put twice keeps nothing of the
// first one, and a holder of the old pointer does not see the new values.
void Put(DeviceFamily family, size_t index, const Record& record) {
  WithRecords(family, [&](auto& records) {
    using Entry = typename std::decay_t<decltype(records)>::value_type::element_type;
    // Grows the table but never shrinks it. Indexes skipped over by the growth hold null pointers
    // until they are put themselves.
    if (records.size() <= index) records.resize(index + 1);
    auto entry = std::make_shared<Entry>();
    // Bounded by both sizes: a longer buffer is cut at the family's size, a shorter one leaves the
    // remaining bytes as the new entry had them.
    for (size_t i = 0; i < record.buffer.size() && i < entry->fireBuffer.size(); ++i) entry->fireBuffer[i] = record.buffer[i];
    entry->xAdjust = static_cast<int8_t>(record.xAdjust);
    entry->yAdjust = static_cast<int8_t>(record.yAdjust);
    entry->red = record.colour.red;
    entry->green = record.colour.green;
    entry->blue = record.colour.blue;
    records[index] = entry;
  });
}

// Copies the record out, so the result stays as it was when the table changes later. The index
// must hold a record: at() throws past the end, but a null entry is not checked.
Record Get(DeviceFamily family, size_t index) {
  Record out;
  WithRecords(family, [&](auto& records) {
    const auto& r = *records.at(index);
    out.buffer.assign(r.fireBuffer.begin(), r.fireBuffer.end());
    out.xAdjust = r.xAdjust;
    out.yAdjust = r.yAdjust;
    out.colour = {static_cast<uint8_t>(r.red), static_cast<uint8_t>(r.green), static_cast<uint8_t>(r.blue)};
  });
  return out;
}


// N8PC records have 32 buffer bytes, the other two families 24. The tests compare whole buffers,
// so the length has to match as well as the values.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, DeviceFamily family) {
  bytes.resize(family == DeviceFamily::N8PC ? 32 : 24, 0);
  return bytes;
}

// The record indexes the panel sent, in order.
std::vector<int> SentRecordsSoFar(DeviceFamily family) {
  // Reads the log as it stands, without waiting for the worker; SentRecords is the variant that
  // waits.
  std::vector<int> sent;
  for (const std::string& line : CallLog(family)) {
    // rfind with position 0 matches at the very start of the line or not at all, which makes it a
    // prefix test.
    if (line.rfind("Device_Set_Fire_Macro_Data_", 0) != 0) continue;
    const size_t at = line.find("arg=");
    // Skips the four characters of "arg=" and reads the number after them. A line without an
    // argument yields -1, so it shows up as a mismatch in the comparison instead of vanishing.
    sent.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 4)));
  }
  return sent;
}

size_t BindingWritesSoFar(DeviceFamily family) {
  size_t count = 0;
  // Like SentRecordsSoFar this takes the log as it is, and it counts calls, not changed values:
  // rewriting a binding with the value it already had counts too.
  for (const std::string& line : CallLog(family)) count += line.rfind("Devcie_Set_Macro_Key_", 0) == 0 ? 1 : 0;
  return count;
}

class FirePanelTest : public firetest::FirePanelFixture {
 protected:
  FirePanelTest() : FirePanelFixture({DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB}) {}

  // Every record i: count 10+i, move (i, -i), time 100+i, adjustments 1 and 2.
  void FillRecords(DeviceFamily family) {
    // The values follow the index, so a wrong record shows at once. Record 5 becomes FD 0F 04 05
    // FB FE 00 69: count 15, X 5, Y -5, time 105, with red 50. Hence the count sits at byte 1, X
    // at 3, Y at 4 and the time at 6 and 7, high byte first; later tests rely on these places.
    for (size_t i = 0; i < RecordCount(family); ++i) {
      const auto n = static_cast<uint8_t>(i);
      Put(family, i,
          Record{Padded({0xFD, static_cast<uint8_t>(10 + n), 0x04, n, static_cast<uint8_t>(-n), 0xFE, 0,
                         static_cast<uint8_t>(100 + n)},
                        family),
                 1, 2, {static_cast<uint8_t>(10 * n), 20, 30}});
    }
  }

  // The panel where the page puts it, in the main window the page sits
  // in, its panel made as the page makes it; the panel shows nothing yet.
  N8PxFirePanel& Open(DeviceFamily family) {
    // Family and code are set first because Name, Edit and Stage1 read them; calling those before
    // Open would look for N8PA stage names without a family code.
    family_ = family;
    code_ = CWideString(FamilyCode(family));
    panel_ = dynamic_cast<N8PxFirePanel*>(OpenPanel(
        family, [family](const pages::PanelContext& context) { return editors::CreateN8PxFirePanel(family, context); }));
    // EXPECT and not ASSERT, since the fatal form cannot be used in a function that returns a
    // value.
    EXPECT_NE(panel_, nullptr);
    return *panel_;
  }

  // The record indexes and binding writes the panel sent, once the device
  // worker ran what it was asked.
  std::vector<int> SentRecords(DeviceFamily family) {
    // Without this wait the log could be read before the worker made its calls, and an expected
    // write would seem missing.
    window_->Settle();
    return SentRecordsSoFar(family);
  }
  size_t BindingWrites(DeviceFamily family) {
    window_->Settle();
    return BindingWritesSoFar(family);
  }
  // What the device holds at that record once the worker ran.
  Record OnDevice(DeviceFamily family, size_t index) {
    window_->Settle();
    // The read replaces the host's record with the device's, so Get then returns what really
    // arrived. It also means that changes made to the host's table alone are lost here.
    EXPECT_TRUE(Dll().ReadFireMacro(family, static_cast<int32_t>(index)));
    return Get(family, index);
  }
  // "<stem>_<code>", or "<stem><stage>_<code>".
  CWideString Name(std::u16string_view stem, int stage = 0) const {
    // With code N8RB, Name(u"gun_AKM") gives gun_AKM_N8RB. A stage above 0 puts its digit before
    // the underscore, as in result_fire_X_Value2 followed by the code.
    CWideString name(stem);
    if (stage > 0) name += CWideString::Format(u"%d", stage);
    return name + u"_" + code_;
  }
  // A value edit of the stage (1..3; 0 on N8RB) in the family's naming.
  CWideString Edit(std::u16string_view field, int stage) const {
    // The count is the one field named differently: result_fire_gun_count with a stage digit where
    // there are stages, result_fire_count on N8RB. The other fields share one pattern.
    if (field == u"count") return stage > 0 ? Name(u"result_fire_gun_count", stage) : Name(u"result_fire_count");
    return Name(CWideString(u"result_fire_") + field, stage);
  }
  // N8RB has a single stage and no digit in its control names, which Name expresses as stage 0.
  // Depends on family_, so it is valid after Open.
  int Stage1() const { return family_ == DeviceFamily::N8RB ? 0 : 1; }

  N8PxFirePanel* panel_ = nullptr;
  DeviceFamily family_ = DeviceFamily::N8PA;
  CWideString code_;
};

TEST_F(FirePanelTest, EachFamilyFindsItsPanelByItsOwnClassName) {
  // One test opens three panels in turn; each Open replaces family_, code_ and panel_, so the
  // names built in the loop body belong to the panel just opened.
  for (DeviceFamily family : {DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB}) {
    N8PxFirePanel& panel = Open(family);
    EXPECT_EQ(panel.GetClassName(), u"FireKeyEdit_" + code_);
    // No slot is shown yet: -1 holds until a gun is clicked or EnsureSlotShown is called.
    EXPECT_EQ(panel.ShownSlot(), -1);
  }
}

TEST(FirePanelDeathTest, AFamilyOutsideTheN8PxGroupHasNoN8PxPanel) {
  // Needs no window or fixture: a default context is enough, as the abort expected here concerns
  // the family. The cast drops a result that is of no interest.
  EXPECT_DEATH((void)editors::CreateN8PxFirePanel(DeviceFamily::T2W, pages::PanelContext{}),
               "CreateN8PxFirePanel.*: family 1 \\(T2W\\) has no entry here");
}

TEST_F(FirePanelTest, EnsureSlotShownShowsSlot0OnlyUntilASlotIsShownAndAgainAfterARead) {
  FillRecords(DeviceFamily::N8PA);
  N8PxFirePanel& panel = Open(DeviceFamily::N8PA);
  panel.EnsureSlotShown();
  EXPECT_EQ(panel.ShownSlot(), 0);
  // Builds the same control name as Edit(u"count", 1), since the general branch also ends in
  // result_fire_gun_count1.
  EXPECT_EQ(D().Text(Edit(u"gun_count", 1)), u"10");
  // UMP9 is slot 3, so its count reads 10 + 3. The second EnsureSlotShown must leave it in place.
  ASSERT_TRUE(D().Click(Name(u"gun_UMP9")));
  panel.EnsureSlotShown();
  EXPECT_EQ(panel.ShownSlot(), 3);
  EXPECT_EQ(D().Text(Edit(u"count", 1)), u"13");
  // After forgetting, the next call starts again at slot 0 instead of returning to slot 3.
  panel.ForgetShownSlot();
  panel.EnsureSlotShown();
  EXPECT_EQ(panel.ShownSlot(), 0);
  // Showing a slot fills the edits by code, and that must not be taken for typing, or every gun
  // click would write to the device.
  EXPECT_EQ(SentRecords(DeviceFamily::N8PA), std::vector<int>{});
}

// --- Loading a slot, per family ----------------------------------------------

struct GunCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* gun;
  // Applies to the N8PA cases: it switches the host's flag, the emulated device's variant and the
  // table size together.
  bool ledStrip;
  bool sevenSlots;
  std::vector<int> stageCounts;  // the count each stage edit shows, stage 1 first
  FireStageLook stage2;          // ignored on N8RB
  FireStageLook stage3;
  std::vector<int> sent;  // records a change of stage 1's count sends
};

class FirePanelGunTest : public FirePanelTest, public ::testing::WithParamInterface<GunCase> {};

TEST_P(FirePanelGunTest, ShowsTheSlotsRecordsAndSendsThemAll) {
  const GunCase& c = GetParam();
  // Both families' flags are written in either case, including back to 0, so a value left by an
  // earlier case cannot leak into this one.
  DeviceState_N8PA.uartLedVariant = c.ledStrip ? 1 : 0;
  DeviceState_N8PA.sevenFireSlots = c.sevenSlots ? 1 : 0;
  DeviceState_N8PC.sevenFireSlots = c.sevenSlots ? 1 : 0;
  // The host's flag alone would leave the emulated device as the ordinary variant, with host and
  // device disagreeing about the records.
  if (c.ledStrip) EMU(c.family, emu_set_n8pa_variant)(1);
  FillRecords(c.family);
  // Comes after FillRecords, which fills the ordinary number of records; shortening earlier would
  // be undone, as Put grows the table.
  if (c.ledStrip) FireRecords_N8PA.resize(kFireRecordCount_N8PA_LedStrip);
  Open(c.family);
  ASSERT_TRUE(D().Click(Name(c.gun)));

  const int first = Stage1();
  // For the three-stage N8PA gun this reads edits 1, 2 and 3 and expects 17, 18 and 19. On N8RB
  // the loop runs once with stage 0, the name without a digit.
  for (size_t s = 0; s < c.stageCounts.size(); ++s) {
    EXPECT_EQ(D().Text(Edit(u"count", first + static_cast<int>(s))), CWideString::Format(u"%d", c.stageCounts[s])) << s;
  }
  // N8RB has no rows for stages 2 and 3, so there is nothing to look up.
  if (c.family != DeviceFamily::N8RB) {
    const FireStageLook looks[] = {c.stage2, c.stage3};
    for (int stage = 2; stage <= 3; ++stage) {
      // Three fields stand for the row; both adjustments and Y are not looked at. The looks array
      // starts at stage 2, hence the index stage - 2.
      for (std::u16string_view field : {u"count", u"X_Value", u"shoot_time_Value"}) {
        kit::CControlUI* edit = D().Find(Edit(field, stage));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->IsOwnVisible(), looks[stage - 2].shown) << stage;
        EXPECT_EQ(edit->IsEnabled(), looks[stage - 2].enabled) << stage;
      }
      EXPECT_EQ(D().Find(Name(u"result_fire_color", stage))->IsOwnVisible(), looks[stage - 2].shown);
      // The label naming the stage goes with its fields.
      const auto* row = dynamic_cast<kit::CContainerUI*>(D().Find(Edit(u"count", stage))->GetParent());
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->GetItemAt(0)->IsOwnVisible(), looks[stage - 2].shown) << "stage " << stage << " label";
    }
  }

  // Typing in stage 1 alone must send the records of each stage, hidden ones included: 7, 8 and 9
  // for the N8PA 762mm gun.
  ASSERT_TRUE(D().Replace(Edit(u"count", first), u"42"));
  EXPECT_EQ(SentRecords(c.family), c.sent);
  // The first sent record is stage 1's, and byte 1 is its count in the layout FillRecords writes.
  EXPECT_EQ(OnDevice(c.family, static_cast<size_t>(c.sent.front())).buffer[1], 42);
}

// Counts are 10 plus the record index, so they tell which records were loaded: the 762mm gun shows
// 17 from record 7, but 16 from record 6 where slots have one stage. With seven slots the extra
// edits are hidden yet still filled and sent.
INSTANTIATE_TEST_SUITE_P(
    Guns, FirePanelGunTest,
    ::testing::Values(
        GunCase{"N8PA_AKM", DeviceFamily::N8PA, u"gun_AKM", false, false, {10}, kHidden, kHidden, {0}},
        GunCase{"N8PA_556mmTwoStages", DeviceFamily::N8PA, u"gun_556mm_Fire", false, false, {15, 16}, kShown, kHidden, {5, 6}},
        GunCase{"N8PA_762mmThreeStages", DeviceFamily::N8PA, u"gun_762mm_Fire", false, false, {17, 18, 19}, kShown, kShown, {7, 8, 9}},
        GunCase{"N8PA_LedStrip762mmSingleStage", DeviceFamily::N8PA, u"gun_762mm_Fire", true, false, {16}, kHidden, kHidden, {6}},
        GunCase{"N8PA_SevenSlots762mmHidesStagesSendsAll", DeviceFamily::N8PA, u"gun_762mm_Fire", false, true, {17, 18, 19}, kHidden, kHidden, {7, 8, 9}},
        GunCase{"N8PC_M16", DeviceFamily::N8PC, u"gun_M16", false, false, {11}, kDisabled, kDisabled, {1}},
        GunCase{"N8PC_556mmTwoStages", DeviceFamily::N8PC, u"gun_556mm_Fire", false, false, {15, 16}, kShown, kDisabled, {5, 6}},
        GunCase{"N8PC_SevenSlots556mmHidesStagesSendsAll", DeviceFamily::N8PC, u"gun_556mm_Fire", false, true, {15, 16}, kHidden, kHiddenDisabled, {5, 6}},
        GunCase{"N8RB_762mmSingleStage", DeviceFamily::N8RB, u"gun_762mm_Fire", false, false, {16}, {}, {}, {6}}),
    testsupport::CaseName());

// --- The mice's factory records ----------------------------------------------

// One stage's values as the edits show them, in the order of FireField.
using StageValues = std::array<int, 6>;

struct FactoryCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* gun;
  std::vector<StageValues> stages;  // count, X, X adjustment, Y, Y adjustment, time
};

class FirePanelFactoryTest : public FirePanelTest, public ::testing::WithParamInterface<FactoryCase> {};

// A mouse as it leaves the factory holds a fire record in every slot: after
// a read each stage of the chosen gun shows its shots, moves and time, and
// the chosen gun keeps the look the skin gives it while pressed.
TEST_P(FirePanelFactoryTest, TheChosenGunShowsTheFactoryStagesAndLooksChosen) {
  const FactoryCase& c = GetParam();
  // Fills the host's table from the emulated device instead of FillRecords, so the values shown
  // are the device's own.
  for (int32_t slot = 0; slot < static_cast<int32_t>(RecordCount(c.family)); ++slot) {
    ASSERT_TRUE(Dll().ReadFireMacro(c.family, slot)) << slot;
  }
  // Slot 0 is shown first so that the AKM button has been the chosen one; otherwise the check that
  // it loses that look would prove nothing.
  Open(c.family).EnsureSlotShown();
  ASSERT_TRUE(D().Click(Name(c.gun)));
  // The pointer moves off the button, so the look checked below is the lasting one and not an
  // effect of hovering.
  ASSERT_TRUE(D().Leave(Name(c.gun)));

  // Must keep the order of StageValues, because the loop pairs name and value by position.
  constexpr std::array<std::u16string_view, 6> kFields = {u"count",  u"X_Value", u"X_Adjustment_Value",
                                                          u"Y_Value", u"Y_Adjustment_Value", u"shoot_time_Value"};
  for (size_t stage = 0; stage < c.stages.size(); ++stage) {
    for (size_t f = 0; f < kFields.size(); ++f) {
      EXPECT_EQ(D().Text(Edit(kFields[f], Stage1() + static_cast<int>(stage))).ToUtf8(),
                std::to_string(c.stages[stage][f]))
          << "stage " << stage + 1 << ", " << base::CWideString(kFields[f]).ToUtf8();
    }
  }
  const auto* chosen = D().Get<kit::CButtonUI>(Name(c.gun));
  const auto* first = D().Get<kit::CButtonUI>(Name(u"gun_AKM"));
  // Guards the two checks below: they demand opposite things of the two buttons and could not both
  // hold if these were the same one.
  ASSERT_NE(chosen, first);
  // The chosen look is made by giving the button its pushed image as the normal one, so equal
  // images mean chosen.
  EXPECT_EQ(chosen->GetNormalImage(), chosen->GetPushedImage());
  EXPECT_NE(first->GetNormalImage(), first->GetPushedImage()) << "the gun shown before looks as the others";
  EXPECT_EQ(SentRecords(c.family), std::vector<int>{});
}

// Read {10, 1, 0, 7, 1, 100} as 10 shots, X 1 with adjustment 0, Y 7 with adjustment 1, time 100.
// The number of rows is the number of stages checked.
INSTANTIATE_TEST_SUITE_P(
    Families, FirePanelFactoryTest,
    ::testing::Values(FactoryCase{"N8PA_M16", DeviceFamily::N8PA, u"gun_M16", {{30, 0, 0, 5, 0, 75}}},
                      FactoryCase{"N8PA_762mmThreeStages", DeviceFamily::N8PA, u"gun_762mm_Fire",
                                  {{8, 0, 0, 5, 0, 100}, {10, 1, 0, 7, 1, 100}, {12, 1, 1, 9, 1, 100}}},
                      FactoryCase{"N8PC_556mmTwoStages", DeviceFamily::N8PC, u"gun_556mm_Fire",
                                  {{10, 0, 0, 4, 0, 86}, {20, 1, 0, 6, 1, 86}}},
                      FactoryCase{"N8PC_762mmThreeStages", DeviceFamily::N8PC, u"gun_762mm_Fire",
                                  {{8, 0, 0, 5, 0, 100}, {10, 1, 0, 7, 1, 100}, {12, 1, 1, 9, 1, 100}}},
                      FactoryCase{"N8RB_762mmOneStage", DeviceFamily::N8RB, u"gun_762mm_Fire",
                                  {{30, 1, 0, 7, 1, 100}}}),
    testsupport::CaseName());

// The write carries the values of the edit: the worker never looks at the
// records or the controls, which the user may change before it runs.
TEST_F(FirePanelTest, AWriteSendsTheValuesOfTheMomentItWasAskedFor) {
  FillRecords(DeviceFamily::N8PA);
  Open(DeviceFamily::N8PA);
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  // Holding the worker opens a gap between the edit and the write, in which the record is changed
  // behind its back.
  window_->Host().Hold();
  ASSERT_TRUE(D().Replace(Edit(u"count", 1), u"42"));
  FireRecords_N8PA[1]->fireBuffer[1] = 99;
  FireRecords_N8PA[1]->xAdjust = 5;
  // The release has to come before OnDevice, which waits for the worker to finish.
  window_->Host().Release();
  const Record sent = OnDevice(DeviceFamily::N8PA, 1);
  // 42 is the typed count; 99 here would mean the worker read the host's record when it ran.
  // Likewise xAdjust keeps the 1 from FillRecords and not the later 5.
  EXPECT_EQ(sent.buffer[1], 42);
  EXPECT_EQ(sent.xAdjust, 1);
}

TEST_F(FirePanelTest, AMissingRecordLeavesTheEditsAndWritesNothing) {
  FillRecords(DeviceFamily::N8PA);
  // The table now ends at record 7, so slot 6 has its first stage but lacks the other two. One
  // missing record is enough to refuse the whole slot.
  FireRecords_N8PA.resize(8);  // slot 6 needs records 7, 8 and 9
  Open(DeviceFamily::N8PA);
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  ASSERT_TRUE(D().Click(Name(u"gun_762mm_Fire")));
  // Still 11, the count of slot 1, so the edits were not half filled from record 7.
  EXPECT_EQ(D().Text(Edit(u"count", 1)), u"11");
  FireKeepLeft[0] = 0;
  // Ticked by code and not by a click, so that the count edit below is what makes the panel store
  // the box.
  D().Get<kit::CCheckBoxUI>(Name(u"keep_left_check"))->SetChecked(true, false);
  ASSERT_TRUE(D().Replace(Edit(u"count", 1), u"5"));
  EXPECT_EQ(SentRecords(DeviceFamily::N8PA), std::vector<int>{});
  EXPECT_EQ(FireKeepLeft[0], 1);  // only the box is stored
  // Record 7 does exist, and it must keep its 17 although stage 1 of the clicked gun belongs to
  // it.
  EXPECT_EQ(Get(DeviceFamily::N8PA, 7).buffer[1], 17);
}

// --- Values through the edits -------------------------------------------------

// A buffer of `size` bytes: `head` at its start, `tail` at its end.
std::vector<uint8_t> Bytes(std::vector<uint8_t> head, std::vector<uint8_t> tail = {}, size_t size = 24) {
  // The gap between head and tail is zero. Bytes({0xFD, 4}, {0x04, 0x7F}) puts the tail at bytes
  // 22 and 23 of 24. Head and tail together must fit in size, and the tail may not be longer than
  // it, as the subtraction is unsigned.
  head.resize(size - tail.size(), 0);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

using FieldText = std::pair<const char16_t*, const char16_t*>;  // stage 1's field, its text

struct BufferCase : testsupport::NamedCase {
  DeviceFamily family;
  std::vector<std::pair<size_t, std::vector<uint8_t>>> records;  // put over the filled ones
  // The last one is the gun under test; earlier ones are there to leave behind whatever a faulty
  // load might reuse.
  std::vector<const char16_t*> guns;  // clicked in order
  std::vector<FieldText> shown;
  std::vector<FieldText> typed;
  size_t record;  // what the device holds there afterwards
  // The whole buffer, so a byte changed by mistake fails the case as well as a value not written.
  std::vector<uint8_t> stored;
};

class FirePanelBufferTest : public FirePanelTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(FirePanelBufferTest, ShowsTheBuffersValuesAndChangesOnlyTheirBytes) {
  const BufferCase& c = GetParam();
  FillRecords(c.family);
  // The case's records replace the filled ones with adjustments of 0, so no adjustment narrows the
  // range of the typed values.
  for (const auto& [index, bytes] : c.records) Put(c.family, index, Record{bytes, 0, 0, {}});
  Open(c.family);
  for (const char16_t* gun : c.guns) ASSERT_TRUE(D().Click(Name(gun)));
  for (const auto& [field, text] : c.shown) EXPECT_EQ(D().Text(Edit(field, Stage1())), text) << CWideString(field).ToUtf8();
  // Each replaced text triggers its own save, so later writes must build on the earlier ones
  // without undoing them.
  for (const auto& [field, text] : c.typed) ASSERT_TRUE(D().Replace(Edit(field, Stage1()), text));
  EXPECT_EQ(OnDevice(c.family, c.record).buffer, c.stored);
}

// In the first case the second move is shown and edited: -7 goes to byte 7 as 0xF9, and bytes 1
// and 2 stay. The time 300 is 0x012C and goes to bytes 4 and 5, high byte first. In the second
// case the time stands before the move, so its edit stays empty and its bytes stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Buffers, FirePanelBufferTest,
    ::testing::Values(
        BufferCase{"TwoMovesAndOneTimeShowAndSaveTheSecondMoveAndTheFirstTime",
                   DeviceFamily::N8PC,
                   {{2, Bytes({0x04, 1, 2, 0xFE, 0, 50, 0x04, 5, 6, 0xFD, 3}, {}, 32)}},
                   {u"gun_M4"},
                   {{u"X_Value", u"5"}, {u"Y_Value", u"6"}, {u"shoot_time_Value", u"50"}},
                   {{u"X_Value", u"-7"}, {u"shoot_time_Value", u"300"}},
                   2,
                   Bytes({0x04, 1, 2, 0xFE, 0x01, 0x2C, 0x04, 0xF9, 6, 0xFD, 3}, {}, 32)},
        BufferCase{"ATimeBeforeAnyMoveIsNeitherShownNorChanged",
                   DeviceFamily::N8PA,
                   {{0, Bytes({0xFE, 1, 0, 0x04, 3, 4, 0xFD, 9})}},
                   {u"gun_AKM"},
                   {{u"shoot_time_Value", u""}},
                   {{u"count", u"8"}},
                   0,
                   Bytes({0xFE, 1, 0, 0x04, 3, 4, 0xFD, 8})},
        // Decision: every parse starts with no position known, so a value
        // the shown buffer lacks is not written where another buffer had it.
        BufferCase{"AValueTheShownBufferLacksIsNotWrittenWhereTheGunShownBeforeHadIt",
                   DeviceFamily::N8RB,
                   {{0, Bytes({0xFD, 10, 0x04, 1, 2, 0xFE, 0, 100})}, {1, Bytes({0x21, 0x55, 0x04, 7, 8, 0xA1, 0x66, 0x77})}},
                   {u"gun_AKM", u"gun_M16"},
                   {{u"count", u""}, {u"shoot_time_Value", u""}},
                   {{u"Y_Value", u"9"}},
                   1,
                   Bytes({0x21, 0x55, 0x04, 7, 9, 0xA1, 0x66, 0x77})},
        // Decision: a code cut off by the end of the buffer is ignored, and
        // the panel neither reads nor writes past the buffer.
        BufferCase{"AMoveCutOffByTheEndOfTheBufferIsIgnored",
                   DeviceFamily::N8PA,
                   {{3, Bytes({0xFD, 4}, {0x04, 0x7F})}},
                   {u"gun_UMP9"},
                   {{u"X_Value", u""}},
                   {{u"X_Value", u"-1"}, {u"count", u"6"}},
                   3,
                   Bytes({0xFD, 6}, {0x04, 0x7F})}),
    testsupport::CaseName());

struct LimitCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* field;    // of stage 1
  const char16_t* partner;  // set first, without a save; null for none
  const char16_t* partnerText;
  const char16_t* typed;
  const char16_t* shown;
  // Where the value lands: a buffer byte, or the X adjustment (-1).
  int byte;
  // Compared as an unsigned byte, so a negative value is given in two's complement: -5 is 0xFB.
  int stored;
};

class FirePanelLimitTest : public FirePanelTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FirePanelLimitTest, ShowsTheLimitAndSavesIt) {
  const LimitCase& c = GetParam();
  FillRecords(c.family);
  Open(c.family);
  // SCAR-L is slot 4, which uses record 4 alone in each of the three families, so one index serves
  // all cases.
  ASSERT_TRUE(D().Click(Name(u"gun_SCAR-L")));
  // Set straight into the control, so the partner is in place when the typed value is limited but
  // has caused no save of its own.
  if (c.partner) D().Get<kit::CEditUI>(Edit(c.partner, Stage1()))->SetText(c.partnerText);
  ASSERT_TRUE(D().Replace(Edit(c.field, Stage1()), c.typed));
  EXPECT_EQ(D().Text(Edit(c.field, Stage1())), c.shown);
  const Record record = OnDevice(c.family, 4);
  if (c.byte >= 0) {
    EXPECT_EQ(record.buffer[static_cast<size_t>(c.byte)], c.stored);
  } else {
    // Get widened the signed byte, so -5 is masked back to 0xFB before comparing.
    EXPECT_EQ(record.xAdjust & 0xFF, c.stored);
  }
}

// X and its adjustment together must fit a signed byte: with 50 in the adjustment, 127 - 50 leaves
// 77, so 100 shows 77. The time stops at 65534, or 0xFFFE, whose high byte 0xFF is at byte 6. Its
// lower limit 1 is seen in the low byte at 7.
INSTANTIATE_TEST_SUITE_P(
    Edits, FirePanelLimitTest,
    ::testing::Values(
        LimitCase{"N8PA_Count300Shows255", DeviceFamily::N8PA, u"count", nullptr, nullptr, u"300", u"255", 1, 255},
        LimitCase{"N8PC_X100WithAdjustment50Shows77", DeviceFamily::N8PC, u"X_Value", u"X_Adjustment_Value", u"50", u"100", u"77", 3, 77},
        LimitCase{"N8RB_AdjustmentMinus5Saves0xFB", DeviceFamily::N8RB, u"X_Adjustment_Value", nullptr, nullptr, u"-5", u"-5", -1, 0xFB},
        LimitCase{"N8RB_Time0Shows1", DeviceFamily::N8RB, u"shoot_time_Value", nullptr, nullptr, u"0", u"1", 7, 1},
        LimitCase{"N8PA_Time65535Shows65534", DeviceFamily::N8PA, u"shoot_time_Value", nullptr, nullptr, u"65535", u"65534", 6, 0xFF}),
    testsupport::CaseName());

// --- Colours -------------------------------------------------------------------

TEST_F(FirePanelTest, APickedColourIsShownStoredAndSentAndCancelChangesNothing) {
  const DeviceFamily f = DeviceFamily::N8PA;
  FillRecords(f);
  Open(f);
  ASSERT_TRUE(D().Click(Name(u"gun_556mm_Fire")));
  // Stage 2 of slot 5 is record 6, whose red FillRecords set to 10 * 6.
  EXPECT_EQ(D().BkColor(Name(u"result_fire_color", 2)), PackColourWord(60, 20, 30));
  {
    // The answer is registered before the click because the dialog runs inside it. The block ends
    // its lifetime, so the cancelling answer cannot serve the second dialog.
    kit::testing::ModalAnswers answers;
    answers.ClickIn(u"ColorPicker", u"cancelbtn");
    ASSERT_TRUE(D().Click(Name(u"result_fire_color", 2)));
  }
  EXPECT_EQ(SentRecords(f), std::vector<int>{});
  {
    kit::testing::ModalAnswers answers;
    answers.Add(u"ColorPicker", [](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      // Just red is typed; green and blue must come back as the 20 and 30 the dialog was opened
      // with.
      d.Replace(u"r_edit", u"200");
      d.Click(u"okbtn");
    });
    ASSERT_TRUE(D().Click(Name(u"result_fire_color", 2)));
  }
  EXPECT_EQ(D().BkColor(Name(u"result_fire_color", 2)), PackColourWord(200, 20, 30));
  // Both records of the slot go out although one colour changed, as with a changed value. Record 5
  // is checked too, so stage 1 keeps its own red of 50.
  EXPECT_EQ(SentRecords(f), (std::vector<int>{5, 6}));
  EXPECT_EQ(OnDevice(f, 6).colour, (ColourChannels{200, 20, 30}));
  EXPECT_EQ(OnDevice(f, 5).colour, (ColourChannels{50, 20, 30}));
}

// --- Keep-left -------------------------------------------------------------------

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  size_t keepLeftIndex;  // the family's place in FireKeepLeft
};

class FirePanelFamilyTest : public FirePanelTest, public ::testing::WithParamInterface<FamilyCase> {};

// Decision: the box's state is stored when it changes, not at the next save.
TEST_P(FirePanelFamilyTest, TickingKeepLeftAloneStoresItAtOnce) {
  const DeviceFamily f = GetParam().family;
  // A reference into the global array, so the checks below see the panel's change directly.
  uint8_t& keepLeft = FireKeepLeft[GetParam().keepLeftIndex];
  FillRecords(f);
  // Cleared before the gun is clicked, since that click loads the box from here.
  keepLeft = 0;
  Open(f);
  ASSERT_TRUE(D().Click(Name(u"gun_AKM")));
  EXPECT_FALSE(D().Checked(Name(u"keep_left_check")));
  ASSERT_TRUE(D().Click(Name(u"keep_left_check")));
  EXPECT_EQ(keepLeft, 1);
  ASSERT_TRUE(D().Click(Name(u"keep_left_check")));
  EXPECT_EQ(keepLeft, 0);
  // Keep-left lives in FireKeepLeft and not in a fire record, so toggling it sends no record.
  EXPECT_EQ(SentRecords(f), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Families, FirePanelFamilyTest,
                         ::testing::Values(FamilyCase{"N8PA", DeviceFamily::N8PA, 0},
                                           FamilyCase{"N8PC", DeviceFamily::N8PC, 1},
                                           FamilyCase{"N8RB", DeviceFamily::N8RB, 2}),
                         testsupport::CaseName());

// A fire-macro binding of the N8RB's second table.
ButtonBindingPtr FireBinding(uint8_t b1, int32_t buttonIndex) {
  // Members not named here keep their defaults; the index tells which button of the table the
  // binding belongs to.
  return std::make_shared<ButtonBinding>(ButtonBinding{.type = editors::kFireMacroBindingType, .b1 = b1, .buttonIndex = buttonIndex});
}

TEST_F(FirePanelTest, N8RBKeepLeftRewritesTheShownSlotsFireBindingsAtOnce) {
  const DeviceFamily f = DeviceFamily::N8RB;
  FillRecords(f);
  // In b1 the low digit is the slot and 0x10 marks keep-left: 0x12 is slot 2 with it, 0x02
  // without. The second entry is for slot 1 and the last is of another type, so neither may be
  // touched while slot 2 is shown.
  ButtonTables_N8RB[1] = {FireBinding(0x12, 0), FireBinding(0x01, 1), FireBinding(0x02, 2),
                          std::make_shared<ButtonBinding>(ButtonBinding{.type = 16, .b1 = 0x02, .buttonIndex = 3})};
  // Starts at 1 so that the box is ticked on load and the first click unticks it.
  FireKeepLeft[2] = 1;
  Open(f);
  ASSERT_TRUE(D().Click(Name(u"gun_M4")));  // slot 2
  EXPECT_EQ(BindingWrites(f), 0u);
  ASSERT_TRUE(D().Click(Name(u"keep_left_check")));  // untick
  EXPECT_EQ(ButtonTables_N8RB[1][0]->b1, 0x02);
  EXPECT_EQ(ButtonTables_N8RB[1][2]->b1, 0x02);
  EXPECT_EQ(ButtonTables_N8RB[1][1]->b1, 0x01);
  EXPECT_EQ(ButtonTables_N8RB[1][3]->b1, 0x02);
  // Two writes, for entries 0 and 2. Entry 2 already held 0x02 and is written all the same. The
  // last entry reads 0x02 either way, so this count is what shows it was left alone.
  EXPECT_EQ(BindingWrites(f), 2u);
  EXPECT_EQ(FireKeepLeft[2], 0);
  ASSERT_TRUE(D().Click(Name(u"keep_left_check")));  // tick again
  EXPECT_EQ(ButtonTables_N8RB[1][0]->b1, 0x12);
  EXPECT_EQ(ButtonTables_N8RB[1][2]->b1, 0x12);
  // The log is never cleared, so this is the total: two for the untick and two for the tick.
  EXPECT_EQ(BindingWrites(f), 4u);
}

// Decision: the load sets the box without a notification, so showing another
// gun never rewrites the bindings of the gun shown before.
TEST_F(FirePanelTest, ShowingAnotherGunLeavesTheBindingsOfTheGunShownBefore) {
  const DeviceFamily f = DeviceFamily::N8RB;
  FillRecords(f);
  // A binding for slot 0, the AKM's, without keep-left; a rewrite with the box ticked would turn
  // it into 0x10.
  ButtonTables_N8RB[1] = {FireBinding(0x00, 0)};
  FireKeepLeft[2] = 0;
  Open(f);
  ASSERT_TRUE(D().Click(Name(u"gun_AKM")));
  FireKeepLeft[2] = 1;  // changed elsewhere (the key assignment dialog reads it too)
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  // The box did follow the changed value, so the untouched binding below is not just the result of
  // a load that did nothing.
  EXPECT_TRUE(D().Checked(Name(u"keep_left_check")));
  EXPECT_EQ(ButtonTables_N8RB[1][0]->b1, 0x00);
  EXPECT_EQ(BindingWrites(f), 0u);
}

TEST_F(FirePanelTest, N8RBTracesEveryNotificationWithASender) {
  FillRecords(DeviceFamily::N8RB);
  Open(DeviceFamily::N8RB);
  ASSERT_TRUE(D().Click(Name(u"gun_M16")));
  const std::vector<CWideString> lines = platform::DebugOutputEntries();
  // The line consists of sender, panel class and event, joined by four dashes. It is compared
  // whole, ending included, but may stand anywhere among the other output.
  EXPECT_NE(std::find(lines.begin(), lines.end(), CWideString(u"gun_M16_N8RB----FireKeyEdit_N8RB----click;\n")), lines.end());
}

}  // namespace
