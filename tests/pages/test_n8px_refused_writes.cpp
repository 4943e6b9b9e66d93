// Writes an N8Px mouse refuses, made by the page's image operations, its
// sub-panels and its assignment dialog: the page reads back what the write
// was to change, shows what the mouse holds and warns once. Files that are
// no image never reach the mouse.

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/N8PxView.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "tests/pages/N8PxPageSupport.h"
#include "tests/support/NamedCases.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const base::CWideString kRefused(pages::kWriteRefusedText);

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

// The N8Px families whose pages read and write their mouse.
const auto kFamilies = ::testing::Values(FamilyCase{{"N8PA"}, DeviceFamily::N8PA});

class N8PxRefusalTest : public N8PxPageTest {
 protected:
  explicit N8PxRefusalTest(DeviceFamily family) : N8PxPageTest(family) {}
  void SetUp() override {
    N8PxPageTest::SetUp();
    app::RegisterPanels();
  }
  // The family's name of a library entry point: "<stem>_<code>".
  std::string Entry(const std::string& stem) const { return stem + "_" + std::string(base::CWideString(Family(F()).code).ToUtf8()); }
  void Refuse(const std::string& stem) { EMU(F(), emu_fail_call)(Entry(stem).c_str(), 1); }
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  base::CWideString Caption(int32_t n) { return driver_->Text(MousePage().MouseControls()->KeyCaptionName(n)); }
  base::CWideString TextOf(const ButtonBinding& b) const {
    return pages::N8PxTraitsOf(F()).assignmentText(b.type, b.b1, b.b2, b.b3);
  }
  static std::vector<int> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }
  ButtonBinding& Shown(size_t keyMode, size_t index) {
    return *device::N8PxViewOf(F()).buttonTables[keyMode][index];
  }
};

// --- Image writes ---------------------------------------------------------------------

class RefusedImageTest : public N8PxRefusalTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  RefusedImageTest() : N8PxRefusalTest(GetParam().family) {}
};

// The import the mouse refuses: the whole mouse is read again (what the page
// held in memory only goes), and the user is warned.
TEST_P(RefusedImageTest, ARefusedImportRereadsTheMouseAndWarns) {
  OpenPage();
  const base::CWideString file = WriteFile("image.bin", MouseImage());
  const ButtonBinding held = MouseBinding(0, 1);
  Shown(0, 1).type = static_cast<uint8_t>(held.type + 1);
  MousePage().ShowProfileKeys();
  ASSERT_NE(Caption(2), TextOf(held));
  Refuse("EEPROM_Write_Configuration");
  ClearCalls();

  Send(static_cast<int32_t>(pages::N8PxOp::Import), 0, file);

  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 1);
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
  EXPECT_EQ(Bytes(Shown(0, 1)), Bytes(held));
  EXPECT_EQ(Caption(2), TextOf(held));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_FALSE(MousePage().AwaitsDevice());
}

TEST_P(RefusedImageTest, ARefusedPresetRereadsTheMouseAndWarns) {
  OpenPage();
  Refuse("EEPROM_Write_Configuration");
  ClearCalls();
  Send(static_cast<int32_t>(pages::N8PxTraitsOf(F()).presetOperations[0]));
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_TRUE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedImageTest, kFamilies, testsupport::CaseName());

// What an import makes of a file that cannot be the mouse's image.
struct ImportFileCase : testsupport::NamedCase {
  DeviceFamily family;
  // Makes the file in the folder given; its path (may be empty).
  std::string (*make)(const std::filesystem::path& folder);
  // The warning shown; none for a file that cannot be read at all.
  const char16_t* warning;
};

class ImportFileTest : public N8PxRefusalTest, public ::testing::WithParamInterface<ImportFileCase> {
 protected:
  ImportFileTest() : N8PxRefusalTest(GetParam().family) {}
};

TEST_P(ImportFileTest, TheMouseIsNeitherWrittenNorReadAgain) {
  OpenPage();
  const std::vector<uint8_t> before = MouseImage();
  const std::string path = GetParam().make(folder_);
  ClearCalls();
  Send(static_cast<int32_t>(pages::N8PxOp::Import), 0, base::CWideString::FromUtf8(path));
  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 0);
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 0);
  EXPECT_EQ(MouseImage(), before);
  if (GetParam().warning == nullptr) {
    EXPECT_THAT(warnings_, IsEmpty());
  } else {
    EXPECT_THAT(warnings_, ElementsAre(base::CWideString(GetParam().warning)));
  }
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_FALSE(MousePage().AwaitsDevice());
}

std::string MissingFile(const std::filesystem::path& folder) { return (folder / "missing.bin").string(); }
std::string AFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "folder.bin");
  return (folder / "folder.bin").string();
}
std::string NoPath(const std::filesystem::path&) { return {}; }
// Past the largest file the program's storage reads whole; sparse, so it costs no disk.
std::string Oversized(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "huge.bin";
  std::ofstream(path, std::ios::binary).put('\0');
  std::filesystem::resize_file(path, std::uintmax_t{65} * 1024 * 1024);
  return path.string();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportFileTest,
    ::testing::Values(ImportFileCase{{"N8PA_MissingFile"}, DeviceFamily::N8PA, &MissingFile, nullptr},
                      ImportFileCase{{"N8PA_Folder"}, DeviceFamily::N8PA, &AFolder, nullptr},
                      ImportFileCase{{"N8PA_EmptyPath"}, DeviceFamily::N8PA, &NoPath, nullptr},
                      ImportFileCase{{"N8PA_LongerThanAnyImage"}, DeviceFamily::N8PA, &Oversized, u"*083"}),
    testsupport::CaseName());

}  // namespace
}  // namespace pagetest
