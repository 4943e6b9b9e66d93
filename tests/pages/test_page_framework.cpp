// What every device page shares, once over the families: the pages in the
// main window, the sub-panel tags, the load order, the program
// notifications, the write request and the worker, the web link, the trace
// and shut-down.

#include <gmock/gmock.h>

#include <filesystem>

#include "kit/Controls.h"
#include "vendor/EmuControl.h"
#include "kit/TextResources.h"
#include "kit/Combo.h"
#include "pages/PageFactory.h"
#include "platform/DebugOutput.h"
#include "platform/Path.h"
#include "platform/Shell.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/pages/PageTestSupport.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Opens the main window over emulated devices, acts on it through the UI driver, the emulator's
// plug and unplug calls or posted messages, and then checks the pages, their panels and a log of
// what they did. Most tests run once per family, taking names and messages from the family's table
// entry through this fixture. Tests that call Probe open the frame without an argument, while
// those that rely on the pages' own device reads pass false. Posted messages and device work
// finish later, so a test pumps the UI and, where writes are involved, waits for the workers
// before it checks the result.
class ProbedFamilyTest : public PageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  DeviceFamily F() const { return GetParam().family; }
  const FamilyInfo& Info() const { return Family(F()); }
  std::string C() const { return Code(F()); }
  // Builds the name a control or tag has on this family's page: for T2W the role web_data becomes
  // web_data_T2W.
  base::CWideString Named(const char16_t* role) const { return base::CWideString(role) + u"_" + Info().code; }
};

// --- The pages in the main window ------------------------------------------

// With no device answering the window starts on its first page.
TEST_F(PageTest, MainWindowHoldsTheSixNamedPagesAndShowsTheKeyboardFirst) {
  // Unplugged before the frame opens, because the start page is chosen while opening, from the
  // devices that answer then.
  for (DeviceFamily f : kEveryFamily) EMU(f, emu_unplug)();
  OpenFrame(false);
  EXPECT_NE(dynamic_cast<pages::CDialogKeySetting*>(frame_->Page(DeviceFamily::R4K)), nullptr);
  EXPECT_NE(dynamic_cast<pages::CDialogMouseT2WSetting*>(frame_->Page(DeviceFamily::T2W)), nullptr);
  EXPECT_NE(dynamic_cast<pages::CDialogMouseT2WDriverSetting*>(frame_->Page(DeviceFamily::T2W_Driver)), nullptr);
  EXPECT_NE(dynamic_cast<pages::CDialogMouseN8PASetting*>(frame_->Page(DeviceFamily::N8PA)), nullptr);
  EXPECT_NE(dynamic_cast<pages::CDialogMouseN8PCSetting*>(frame_->Page(DeviceFamily::N8PC)), nullptr);
  EXPECT_NE(dynamic_cast<pages::CDialogMouseN8RBSetting*>(frame_->Page(DeviceFamily::N8RB)), nullptr);
  EXPECT_EQ(driver_->Get<kit::CTabLayoutUI>(u"tab_switch")->GetCount(), 6);
  for (DeviceFamily f : kEveryFamily) {
    // The family code in the message tells which page failed, as the loop runs over all of them in
    // one test.
    EXPECT_EQ(frame_->Page(f)->IsOwnVisible(), f == DeviceFamily::R4K) << Code(f);
  }
}

// The keyboard page's default keys follow the keys its layout has.
TEST_F(PageTest, TheKeyboardLoadsOneDefaultKeyPerKeyItLaysOut) {
  OpenFrame(false);
  const auto* keys = driver_->Get<kit::CContainerUI>(u"key_button_container");
  ASSERT_NE(keys, nullptr);
  // Without this check an empty layout and two empty key maps would satisfy the equalities below.
  ASSERT_GT(keys->GetCount(), 0);
  EXPECT_EQ(KeyMaps_R4K[0].size(), static_cast<size_t>(keys->GetCount()));
  EXPECT_EQ(KeyMaps_R4K[1].size(), static_cast<size_t>(keys->GetCount()));
}

class PageChoiceTest : public ProbedFamilyTest {};

TEST_P(PageChoiceTest, ChoosingTheFamilyShowsOnlyItsPageBuiltFromItsLayoutEnabledOnceRead) {
  OpenFrame(false);
  // The combo's items are in the order of DeviceFamily, so the family's value is also its item
  // index.
  ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
  driver_->Pump();
  for (DeviceFamily f : kEveryFamily) EXPECT_EQ(frame_->Page(f)->IsOwnVisible(), f == F()) << Code(f);

  // The device panel comes from the page's own layout; every page has read
  // its device and enabled it.
  kit::CControlUI* panel = driver_->Find(base::CWideString(Info().devicePanel));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetParent(), frame_->Page(F()));
  EXPECT_EQ(frame_->Page(F())->connected, 1);
  EXPECT_TRUE(panel->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Families, PageChoiceTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

// A page whose device is away disables its controls and shows the line that
// says no device of its kind answers.
class NoDeviceLineTest : public ProbedFamilyTest {};

TEST_P(NoDeviceLineTest, APageWithoutItsDeviceShowsItsLineAndDisablesItsControls) {
  // Has to come before OpenFrame, so that the page's first read already finds no device.
  EMU(F(), emu_unplug)();
  OpenFrame(false);
  ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
  driver_->Pump();
  const base::CWideString line = Named(u"no_device");
  // The line's parents are followed right after this, so a missing control has to stop the test
  // here.
  ASSERT_NE(driver_->Find(line), nullptr);
  EXPECT_EQ(driver_->Find(line)->GetParent()->GetParent(), driver_->Find(base::CWideString(Info().devicePanel)));
  EXPECT_TRUE(driver_->Visible(line));
  // Both sides go through the text lookup, so the check holds in whatever language is shown.
  EXPECT_EQ(kit::CTextResources::LookupText(driver_->Text(line)), kit::CTextResources::LookupText(u"*215"));
  EXPECT_FALSE(driver_->Enabled(base::CWideString(Info().devicePanel)));
}

INSTANTIATE_TEST_SUITE_P(Families, NoDeviceLineTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

// The window starts on the page of the first device that answers, in the
// order of the device combo: here the N8PA mouse, the devices before it away.
TEST_F(PageTest, TheStartPageIsTheFirstConnectedDevicesPage) {
  // N8PC and N8RB stay plugged in, so this also shows that the first device in combo order wins
  // over later ones that answer too.
  for (DeviceFamily f : {DeviceFamily::R4K, DeviceFamily::T2W, DeviceFamily::T2W_Driver}) EMU(f, emu_unplug)();
  OpenFrame(false);
  ASSERT_EQ(frame_->Page(DeviceFamily::N8PA)->connected, 1);
  const int n8pa = static_cast<int>(DeviceFamily::N8PA);
  // The combo, the tab layout and the pages' visibility each hold the choice separately, so all
  // three are compared.
  EXPECT_EQ(driver_->Selection(u"device_combo"), n8pa);
  EXPECT_EQ(driver_->Get<kit::CTabLayoutUI>(u"tab_switch")->GetCurSel(), n8pa);
  for (DeviceFamily f : kEveryFamily) {
    EXPECT_EQ(frame_->Page(f)->IsOwnVisible(), f == DeviceFamily::N8PA) << Code(f);
  }
}

// Each item of the device combo says whether its device is connected, in the
// language shown, and follows the device as it goes.
TEST_F(PageTest, TheDeviceComboMarksTheConnectedDevices) {
  OpenFrame(false);
  auto* devices = driver_->Get<kit::CComboUI>(u"device_combo");
  ASSERT_NE(devices, nullptr);
  ASSERT_EQ(devices->GetCount(), static_cast<int>(kFamilyCount));
  const auto itemText = [devices](DeviceFamily f) {
    return kit::CTextResources::LookupText(devices->GetItemAt(static_cast<int>(f))->GetText());
  };
  // Looks the texts up at each call, so the same expectation made after the language switch below
  // is in the new language.
  const auto marked = [](const char16_t* name) {
    return kit::CTextResources::LookupText(name) + u" \u2014 " + kit::CTextResources::LookupText(u"*217");
  };
  EXPECT_EQ(itemText(DeviceFamily::N8PA), marked(u"*204"));
  EXPECT_EQ(itemText(DeviceFamily::R4K), marked(u"*201"));
  EXPECT_EQ(itemText(DeviceFamily::T2W), marked(u"*202"));

  ASSERT_TRUE(driver_->Click(u"language_2"));
  driver_->Pump();
  EXPECT_EQ(itemText(DeviceFamily::N8PA), marked(u"*204"));
  EXPECT_EQ(itemText(DeviceFamily::N8PC), marked(u"*205"));
  EXPECT_EQ(itemText(DeviceFamily::T2W), marked(u"*202"));
  EXPECT_EQ(itemText(DeviceFamily::R4K), marked(u"*201"));

  EMU(DeviceFamily::N8PA, emu_unplug)();
  // Waits for the page to notice the removal and for the device worker to finish, so that the
  // item's text is read only once things have settled.
  ASSERT_TRUE(PumpUntil([this] {
    return frame_->Page(DeviceFamily::N8PA)->connected == 0 && frame_->DeviceWorkerIdle();
  }));
  driver_->Pump();
  // With the device gone, the item is back to the bare name, without the dash and the connected
  // text.
  EXPECT_EQ(itemText(DeviceFamily::N8PA), kit::CTextResources::LookupText(u"*204"));
}

// --- Sub-panel tags ----------------------------------------------------------

// A panel without a layout of its own.
class EmptyPanel final : public pages::SkinPanel {
 public:
  explicit EmptyPanel(const pages::PanelContext& context) : SkinPanel(context, u"") {}
};

// Registers a creator for every kind of the family that logs what it made.
void RegisterLoggingPanels(DeviceFamily family, std::vector<pages::PanelKind>& made) {
  for (pages::PanelKind kind : {pages::PanelKind::MacroList, pages::PanelKind::MacroFolder, pages::PanelKind::Fire,
                                pages::PanelKind::LedStrip}) {
    // The kind is captured by value because the loop variable changes, and the vector by
    // reference, so it must outlive every panel creation that uses these creators.
    pages::RegisterPanel(kind, family, [kind, &made](DeviceFamily, const pages::PanelContext& context) {
      made.push_back(kind);
      return new EmptyPanel(context);
    });
  }
}

struct TagCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* tag;
  // Empty when the page must answer the tag with no control at all.
  std::optional<pages::PanelKind> made;
};

class PanelTagTest : public PageTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(PanelTagTest, TagGivesItsPanelOrNone) {
  OpenFrame(false);
  std::vector<pages::PanelKind> made;
  // Registered after the frame is open, so the panels that the layout itself creates do not end up
  // in the log.
  RegisterLoggingPanels(GetParam().family, made);
  // The control is never put into the window's tree, so the test owns it and has to free it.
  std::unique_ptr<kit::CControlUI> panel(Page(GetParam().family)->CreateCustomControl(GetParam().tag));
  EXPECT_EQ(panel != nullptr, GetParam().made.has_value());
  if (GetParam().made) {
    EXPECT_THAT(made, ElementsAre(*GetParam().made));
  } else {
    // A refused tag must not reach a creator either; making a panel and then dropping it would
    // fail here.
    EXPECT_THAT(made, IsEmpty());
  }
}

using pages::PanelKind;
// Creators for all four kinds are registered for the family under test, so an empty result shows
// that the page itself refuses the tag. A tag counts whatever its letter case, but only with the
// page's own family code: N8PA takes macrosettingfilepage_n8pa and refuses
// MacroSettingFilePage_N8PC.
INSTANTIATE_TEST_SUITE_P(
    Tags, PanelTagTest,
    ::testing::Values(
        TagCase{{"N8PA_Folder"}, DeviceFamily::N8PA, u"MacroSettingFolderPage_N8PA", PanelKind::MacroFolder},
        TagCase{{"N8PA_ListAnyCase"}, DeviceFamily::N8PA, u"macrosettingfilepage_n8pa", PanelKind::MacroList},
        TagCase{{"N8PA_Fire"}, DeviceFamily::N8PA, u"FireMacroSettingPage_N8PA", PanelKind::Fire},
        TagCase{{"N8PA_LedStrip"}, DeviceFamily::N8PA, u"UartLedSettingPage_N8PA", PanelKind::LedStrip},
        TagCase{{"N8PA_OtherFamilysTag"}, DeviceFamily::N8PA, u"MacroSettingFilePage_N8PC", std::nullopt},
        TagCase{{"N8PA_Unknown"}, DeviceFamily::N8PA, u"SomethingElse_N8PA", std::nullopt},
        TagCase{{"N8PC_Fire"}, DeviceFamily::N8PC, u"FireMacroSettingPage_N8PC", PanelKind::Fire},
        TagCase{{"N8PC_NoLedStrip"}, DeviceFamily::N8PC, u"UartLedSettingPage_N8PC", std::nullopt},
        TagCase{{"N8RB_Folder"}, DeviceFamily::N8RB, u"MacroSettingFolderPage_N8RB", PanelKind::MacroFolder},
        TagCase{{"N8RB_NoLedStrip"}, DeviceFamily::N8RB, u"UartLedSettingPage_N8RB", std::nullopt},
        TagCase{{"T2W_Fire"}, DeviceFamily::T2W, u"FireMacroSettingPage_T2W", PanelKind::Fire},
        TagCase{{"T2W_List"}, DeviceFamily::T2W, u"MacroSettingFilePage_T2W", PanelKind::MacroList},
        TagCase{{"T2W_Driver_List"}, DeviceFamily::T2W_Driver, u"MacroSettingFilePage_T2W_Driver",
                PanelKind::MacroList},
        TagCase{{"T2W_Driver_NoFire"}, DeviceFamily::T2W_Driver, u"FireMacroSettingPage_T2W_Driver", std::nullopt},
        TagCase{{"R4K_NoMacroPanel"}, DeviceFamily::R4K, u"MacroSettingFilePage_R4K", std::nullopt},
        TagCase{{"R4K_NoFire"}, DeviceFamily::R4K, u"FireMacroSettingPage_R4K", std::nullopt}),
    testsupport::CaseName());

class MacroTagTest : public ProbedFamilyTest {};

TEST_P(MacroTagTest, BothMacroTagsMakeBothPanelsAndTheLastDecides) {
  OpenFrame(false);
  std::vector<pages::PanelKind> made;
  RegisterLoggingPanels(F(), made);
  // Refers to the family's own flag, so each tag created below shows in it at once: 0 after the
  // list tag, 1 after the folder tag.
  int32_t& uses = *pages::UsesMacroFoldersOf(F());
  const base::CWideString folderTag = Named(u"MacroSettingFolderPage");
  const base::CWideString listTag = Named(u"MacroSettingFilePage");

  std::unique_ptr<kit::CControlUI> folder(Page(F())->CreateCustomControl(folderTag));
  std::unique_ptr<kit::CControlUI> list(Page(F())->CreateCustomControl(listTag));
  EXPECT_TRUE(folder && list);
  EXPECT_EQ(uses, 0);
  // The folder tag comes a second time to show that the latest tag sets the flag, not the first
  // one or the list.
  std::unique_ptr<kit::CControlUI> folderAgain(Page(F())->CreateCustomControl(folderTag));
  EXPECT_EQ(uses, 1);
  EXPECT_THAT(made, ElementsAre(PanelKind::MacroFolder, PanelKind::MacroList, PanelKind::MacroFolder));
}

// Without a panel class the tag still takes its place (an empty container),
// so the tabs after it keep their numbers.
TEST_P(MacroTagTest, MacroTagsSetTheFlagAndHoldTheirPlaceWithoutAPanelClass) {
  // No panel creator is registered in this test, so both tags have to fall back to the
  // placeholder.
  OpenFrame(false);
  int32_t& uses = *pages::UsesMacroFoldersOf(F());
  std::unique_ptr<kit::CControlUI> folder(Page(F())->CreateCustomControl(Named(u"MacroSettingFolderPage")));
  EXPECT_EQ(uses, 1);
  std::unique_ptr<kit::CControlUI> list(Page(F())->CreateCustomControl(Named(u"MacroSettingFilePage")));
  EXPECT_EQ(uses, 0);
  for (const auto* placeholder : {folder.get(), list.get()}) {
    const auto* container = dynamic_cast<const kit::CContainerUI*>(placeholder);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetCount(), 0);
  }
}

// Every mouse page's settings tabs are where its page selects them, with or
// without the panels' classes.
TEST_P(MacroTagTest, TheSettingsTabsKeepTheirNumbersWithoutPanelClasses) {
  OpenFrame(false);
  auto* tabs = driver_->Get<kit::CTabLayoutUI>(Named(u"Setting_switch"));
  ASSERT_NE(tabs, nullptr);
  const auto tabOf = [&](const base::CWideString& name) {
    // Climbs from the control to the ancestor that is a direct child of the tab layout, since only
    // such a child has a tab index. Gives -1 when the control is missing or lies outside the tabs.
    kit::CControlUI* control = driver_->Find(name);
    while (control != nullptr && control->GetParent() != tabs) control = control->GetParent();
    return control != nullptr ? tabs->GetItemIndex(control) : -1;
  };
  // The advanced tab comes after the macro panel's.
  EXPECT_EQ(tabOf(Named(u"mouse_system_speed")), 2);
}

INSTANTIATE_TEST_SUITE_P(Families, MacroTagTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());

// --- Load order --------------------------------------------------------------

class LoadOrderTest : public ProbedFamilyTest {
 protected:
  // One macro in the user's list file and one file in the user's macro folder.
  void SeedUserMacros() const {
    // Data and name sizes differ by family record, so the entry and both files are made with the
    // sizes of the family under test.
    const MacroFileRecord record = MacroFileRecord::Of(F());
    MacroList list{std::make_shared<MacroEntry>(MacroEntry{u"Seeded", std::vector<uint8_t>(record.dataSize, 0), -1})};
    ASSERT_TRUE(WriteMacroListFile(&list, base::CWideString(Info().macroListFile), true, u"\\", record.dataSize,
                                   record.nameSize));
    const base::CWideString folder = platform::JoinPath(UserMacroFolder, base::CWideString(Info().macroFolder));
    // The folder has to exist before the macro file is written into it. A failing ASSERT here
    // leaves only this function; the checks on the loaded list and folder then show what is
    // missing.
    ASSERT_TRUE(CreateDirectoryPath(folder));
    ASSERT_TRUE(WriteMacroListFile(&list, platform::JoinPath(folder, u"Seeded.hex"), false, u"", record.dataSize,
                                   record.nameSize));
  }
};

TEST_P(LoadOrderTest, MacroFolderAndListAreLoadedBeforeTheSkinMakesItsMacroPanel) {
  struct Seen {
    size_t listSize;
    bool folderHasFile;
  };
  std::vector<Seen> seen;
  // Both kinds are registered because the test does not say which of the two macro panels a layout
  // carries; exactly one is expected to be made.
  for (PanelKind kind : {PanelKind::MacroList, PanelKind::MacroFolder}) {
    pages::RegisterPanel(kind, F(), [&seen](DeviceFamily family, const pages::PanelContext& context) {
      const MacroFolderMap* map = MacroFolderMapOf(family);
      // Taken while the panel is being created, which is the moment the order matters: looking
      // after OpenFrame would also pass if the macros were loaded too late. A family without a
      // folder map counts as not having the file.
      seen.push_back({MacroListOf(family).size(), map != nullptr && map->contains(u"Seeded.hex")});
      return new EmptyPanel(context);
    });
  }
  // The creators above are registered before this call because the skin asks for its panel during
  // it. The seeding runs as OpenFrame's callback, so the files are there when the macros are
  // loaded.
  OpenFrame(false, [this] { SeedUserMacros(); });
  ASSERT_EQ(seen.size(), 1u) << "the layout carries one macro panel";
  EXPECT_EQ(seen[0].listSize, 1u);
  EXPECT_TRUE(seen[0].folderHasFile);
}

INSTANTIATE_TEST_SUITE_P(Families, LoadOrderTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());

TEST_F(PageTest, KeyboardPrefersTheMacroListItsManagerSaved) {
  OpenFrame(false, [] {
    const MacroFileRecord record = MacroFileRecord::Of(DeviceFamily::R4K);
    MacroList saved{std::make_shared<MacroEntry>(MacroEntry{u"Saved", std::vector<uint8_t>(record.dataSize, 0), -1})};
    ASSERT_TRUE(WriteMacroListFile(&saved, base::CWideString(Family(DeviceFamily::R4K).macroListFile), true, u"\\",
                                   record.dataSize, record.nameSize));
  });
  // Exactly one entry means that the saved list stands alone, with nothing else merged into it.
  ASSERT_EQ(MacroList_R4K.size(), 1u);
  EXPECT_EQ(MacroList_R4K[0]->name, u"Saved");
}

// --- Program notifications ---------------------------------------------------

struct ProfileCase : testsupport::NamedCase {
  DeviceFamily family;
  int32_t connected;
  bool reacts;
};

class ProfileNotificationTest : public PageTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileNotificationTest, OnlyAConnectedMousePageFollowsProfileAndLanguageChanges) {
  OpenFrame();
  const ProfileCase& c = GetParam();
  // Sets the state directly on the page, so the case does not depend on what a device read would
  // find.
  Probe(c.family).Page().connected = c.connected;
  kit::CControlUI* root = frame_->GetPaintManager().GetRootControl();
  driver_->Pump();
  // A layout request left over from opening the window would make the check after the notification
  // pass for no reason.
  ASSERT_FALSE(root->IsLayoutNeeded());
  log_.Clear();

  frame_->GetPaintManager().SendNotification(nullptr, u"Update_Profile");
  // Read before the second notification is sent, so the layout request can only come from the
  // profile update.
  EXPECT_EQ(root->IsLayoutNeeded(), c.reacts);
  frame_->GetPaintManager().SendNotification(nullptr, u"Change_Language_Profile");
  if (c.reacts) {
    // The log covers both notifications and all pages, so it also shows that no other page reacted
    // and that the tabs were updated before the captions.
    EXPECT_THAT(log_.Lines(), ElementsAre("tabs:" + Code(c.family), "captions:" + Code(c.family)));
  } else {
    EXPECT_THAT(log_.Lines(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileNotificationTest,
    ::testing::Values(ProfileCase{{"T2W_Unconnected"}, DeviceFamily::T2W, 0, false},
                      ProfileCase{{"T2W_Connected"}, DeviceFamily::T2W, 1, true},
                      ProfileCase{{"T2W_Driver_Unconnected"}, DeviceFamily::T2W_Driver, 0, false},
                      ProfileCase{{"T2W_Driver_Connected"}, DeviceFamily::T2W_Driver, 1, true},
                      ProfileCase{{"N8PA_Unconnected"}, DeviceFamily::N8PA, 0, false},
                      ProfileCase{{"N8PA_Connected"}, DeviceFamily::N8PA, 1, true},
                      ProfileCase{{"N8PC_Unconnected"}, DeviceFamily::N8PC, 0, false},
                      ProfileCase{{"N8PC_Connected"}, DeviceFamily::N8PC, 1, true},
                      ProfileCase{{"N8RB_Unconnected"}, DeviceFamily::N8RB, 0, false},
                      ProfileCase{{"N8RB_Connected"}, DeviceFamily::N8RB, 1, true},
                      ProfileCase{{"R4K_ConnectedIgnoresBoth"}, DeviceFamily::R4K, 1, false}),
    testsupport::CaseName());

class ConnectErrorTest : public ProbedFamilyTest {};

TEST_P(ConnectErrorTest, LostDeviceDisconnectsOnlyItsPageAndDisablesItsPanel) {
  OpenFrame();
  ShowConnected(F());
  // Any second page would do, as long as it is not the one under test, so T2W stands in when that
  // one is N8RB.
  const DeviceFamily other = F() == DeviceFamily::N8RB ? DeviceFamily::T2W : DeviceFamily::N8RB;
  Probe(other).Page().connected = 1;
  Probe(other).Refresh();
  // The panel has to be enabled first, or finding it disabled at the end would prove nothing.
  ASSERT_TRUE(driver_->Enabled(base::CWideString(Info().devicePanel)));

  // Posted rather than sent: nothing happens until the pump below takes the message from the
  // queue.
  frame_->PostMessage(Info().connectErrorMessage, 0, static_cast<kit::LPARAM>(Info().connectErrorParam));
  driver_->Pump();
  // What the refreshes asked to write has run (its page's panel is disabled meanwhile).
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_EQ(Page(F())->connected, 0);
  EXPECT_FALSE(driver_->Enabled(base::CWideString(Info().devicePanel)));
  EXPECT_EQ(Page(other)->connected, 1);
  EXPECT_TRUE(driver_->Enabled(base::CWideString(Family(other).devicePanel)));
}

INSTANTIATE_TEST_SUITE_P(Families, ConnectErrorTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

// What a panel asks of its page before it queues a device job: whether the
// page's device is connected, as its reads and removal checks found it.
class DeviceConnectedTest : public ProbedFamilyTest {
 protected:
  // Asks through the PanelHost interface, the way a panel sees its page, rather than through the
  // page's own field.
  bool HostSaysConnected() const { return static_cast<const pages::PanelHost&>(*Page(F())).DeviceConnected(); }
};

TEST_P(DeviceConnectedTest, ThePanelsHostFollowsItsDeviceUnpluggedAndPluggedIn) {
  OpenFrame(false);
  ASSERT_EQ(Page(F())->connected, 1);
  EXPECT_TRUE(HostSaysConnected());
  ASSERT_EQ(EMU(F(), emu_unplug)(), 0);
  // The page learns of the unplugging some time after the call, so the test pumps until the field
  // changes instead of checking at once.
  ASSERT_TRUE(PumpUntil([&] { return Page(F())->connected == 0; }));
  EXPECT_FALSE(HostSaysConnected());
  ASSERT_EQ(EMU(F(), emu_plug)(), 0);
  ASSERT_TRUE(PumpUntil([&] { return Page(F())->connected == 1; }));
  EXPECT_TRUE(HostSaysConnected());
  // A device the library reports lost.
  frame_->PostMessage(Info().connectErrorMessage, 0, static_cast<kit::LPARAM>(Info().connectErrorParam));
  // The emulated device is still plugged in at this point, so it is the posted message that takes
  // the page to disconnected.
  ASSERT_TRUE(PumpUntil([&] { return Page(F())->connected == 0; }));
  EXPECT_FALSE(HostSaysConnected());
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceConnectedTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

// --- Write requests ----------------------------------------------------------

class WriteRequestTest : public ProbedFamilyTest {
 protected:
  // The code the worker hands the page: the one requested, for every family.
  int32_t Applied(int32_t code) const { return code; }
  // The line the log is expected to hold, for example apply:T2W:7:worker; the last part says that
  // the write ran on the worker.
  std::string ApplyLine(int32_t code) const { return "apply:" + C() + ":" + std::to_string(Applied(code)) + ":worker"; }
};

TEST_P(WriteRequestTest, WriteRequestReachesThePageOnTheWorker) {
  OpenFrame();
  log_.Clear();
  Probe(F()).Write(7);
  // The pump hands the request on before the test waits; waiting first could find idle workers and
  // return too early.
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre(ApplyLine(7)));
}

TEST_P(WriteRequestTest, RequestRaisedInsideTheWorkersOwnRunIsDropped) {
  OpenFrame();
  log_.Clear();
  // Makes the probe raise request 8 itself while it applies 7, as a control would that changes
  // during a write.
  Probe(F()).raiseOnApply = Applied(7);
  Probe(F()).raisedCode = 8;
  Probe(F()).Write(7);
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  // A second round of pumping and waiting gives request 8 the time to run if it was not dropped;
  // without it the check could pass too early.
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre(ApplyLine(7))) << "no write-back after the worker's own run";

  // What the user raises afterwards still goes through.
  Probe(F()).raiseOnApply = -1;
  // Shows that only the request raised during the run was dropped and that the page still accepts
  // new ones.
  Probe(F()).Write(5);
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre(ApplyLine(7), ApplyLine(5)));
}

INSTANTIATE_TEST_SUITE_P(Families, WriteRequestTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

// --- The controls every mouse page shares -----------------------------------

class SharedMouseControlsTest : public ProbedFamilyTest {};

TEST_P(SharedMouseControlsTest, PageHandsItsSharedControlsTheirNotifications) {
  OpenFrame();
  ShowConnected(F());
  ASSERT_NE(Page(F())->MouseControls(), nullptr);
  const base::CWideString caption = Page(F())->MouseControls()->KeyCaptionName(1);
  const base::CWideString icon = Page(F())->MouseControls()->KeyIconName(1);
  // Kept to prove two things: hovering changes the picture, and leaving brings back this very one.
  const base::CWideString image = driver_->Image(icon);
  ASSERT_TRUE(driver_->Hover(caption));
  driver_->Pump();
  // The pointer is over the caption, but the state and the picture belong to the icon beside it,
  // so the shared controls have to pair the two by key number.
  EXPECT_EQ(driver_->UserData(icon), u"MouseEnter");
  EXPECT_NE(driver_->Image(icon), image);
  ASSERT_TRUE(driver_->Leave(caption));
  driver_->Pump();
  EXPECT_EQ(driver_->UserData(icon), u"MouseLeave");
  EXPECT_EQ(driver_->Image(icon), image);
}

INSTANTIATE_TEST_SUITE_P(Families, SharedMouseControlsTest, ::testing::ValuesIn(kMouseCases),
                         testsupport::CaseName());

TEST_F(PageTest, KeyboardPageHasNoSharedMouseControls) {
  OpenFrame();
  // Code that goes through all families has to expect null from the keyboard page.
  EXPECT_EQ(Page(DeviceFamily::R4K)->MouseControls(), nullptr);
}

// --- Web link and trace ------------------------------------------------------

class WebLinkTest : public ProbedFamilyTest {
 protected:
  void TearDown() override {
    // The backend is set for the whole program, so it would otherwise stay in place for the tests
    // that follow.
    platform::SetShellOpenBackend(nullptr);
    ProbedFamilyTest::TearDown();
  }
};

TEST_P(WebLinkTest, WebLinkOpensItsWebAddressAndNothingElse) {
  std::vector<std::string> opened;
  platform::SetShellOpenBackend([&opened](const base::CWideString& url) {
    // Records the address instead of opening it, and returns true so that the page takes the link
    // as opened.
    opened.push_back(url.ToUtf8());
    return true;
  });
  OpenFrame();
  ShowConnected(F());
  const base::CWideString link = Named(u"web_data");
  const std::string address = driver_->UserData(link).ToUtf8();
  // rfind with position 0 looks only at the start of the text, so this is a prefix check.
  ASSERT_EQ(address.rfind("https://", 0), 0u);
  ASSERT_TRUE(driver_->Click(link));
  driver_->Pump();
  EXPECT_THAT(opened, ElementsAre(address));

  // The page reads the address from the control's user data at each click, so replacing it is
  // enough to try another kind of address.
  driver_->Find(link)->SetUserData(u"file:///etc/passwd");
  ASSERT_TRUE(driver_->Click(link));
  driver_->Pump();
  // Still only the first address: the second click added nothing.
  EXPECT_THAT(opened, ElementsAre(address)) << "only web addresses are opened";
}

INSTANTIATE_TEST_SUITE_P(Families, WebLinkTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());

TEST_F(PageTest, DriverVariantN8PAAndN8RBTraceNotificationsWithASender) {
  platform::SetShellOpenBackend([](const base::CWideString&) { return true; });
  OpenFrame();
  ShowConnected(DeviceFamily::T2W);
  // Cleared after the page is shown, so that only lines caused by the click are left to count.
  platform::ClearDebugOutput();
  ASSERT_TRUE(driver_->Click(u"web_data_T2W"));
  driver_->Pump();
  // This test uses the plain fixture, which has no reset of its own for the backend, so it is done
  // here before the checks.
  platform::SetShellOpenBackend(nullptr);
  std::vector<std::string> clicks;
  for (const base::CWideString& line : platform::DebugOutputEntries()) {
    const std::string text = line.ToUtf8();
    // Keeps only click lines of this one control, since a click causes other notifications that
    // are traced too.
    if (text.rfind("web_data_T2W", 0) == 0 && text.ends_with("click")) clicks.push_back(text);
  }
  // T2W_Driver and N8PA with dashes, N8RB with stars, in the order the pages listen.
  EXPECT_THAT(clicks, ElementsAre("web_data_T2W----click", "web_data_T2W----click", "web_data_T2W********click"));
}

// --- Shut-down ---------------------------------------------------------------

class QuitMessageTest : public ProbedFamilyTest {};

TEST_P(QuitMessageTest, DestroyedPagePostsOneQuitMessage) {
  // The counter runs on through the whole program, so only the difference made by this test
  // counts.
  const size_t before = kit::CPaintManagerUI::QuitMessageCount();
  // A page can be made and destroyed without a window; the caller owns what CreatePage returns.
  delete pages::CreatePage(F(), nullptr, {});
  EXPECT_EQ(kit::CPaintManagerUI::QuitMessageCount(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Families, QuitMessageTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

TEST_F(PageTest, ClosingTheMainWindowPostsOneQuitMessagePerPageAndOneOfItsOwn) {
  OpenFrame(false);
  const size_t before = kit::CPaintManagerUI::QuitMessageCount();
  CloseFrame();
  // Six pages and the window itself add up to seven messages.
  EXPECT_EQ(kit::CPaintManagerUI::QuitMessageCount(), before + kFamilyCount + 1);
  EXPECT_TRUE(kit::UiLoop::Instance().QuitRequested());
}

// --- The factory -----------------------------------------------------------------

// A value outside DeviceFamily gets no page, not even an empty one.
TEST(PageFactoryDeathTest, AnImpossibleFamilyAborts) {
  // The threadsafe style starts the test program anew for the dying part instead of only forking
  // it, which matters once other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // kFamilyCount is 6, the first value after the last family, which is the 6 in the expected
  // message. The parentheses and the question mark are escaped because the text is matched as a
  // regular expression.
  EXPECT_DEATH((void)pages::CreatePage(static_cast<DeviceFamily>(kFamilyCount), nullptr, {}),
               "CreatePage.*: family 6 \\(\\?\\) has no entry here");
}

}  // namespace
}  // namespace pagetest
