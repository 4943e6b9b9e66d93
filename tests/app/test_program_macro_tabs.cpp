// The program started as a person would, once per mouse family, headless
// against the emulated mice: the user chooses the family's mouse in the
// device combo and clicks its page's macros tab, and the picture of the
// main window shows the page's macro panel with the sample macros.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/Families.h"
#include "kit/render/Canvas.h"
#include "tests/app/ProgramSupport.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/Screenshots.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

struct MousePage : testsupport::NamedCase {
  DeviceFamily family;
};

class ProgramMacroTab : public ::testing::TestWithParam<MousePage> {
 protected:
  std::string Code() const { return base::CWideString(FamilyCode(GetParam().family)).ToUtf8(); }
  // Asks the program for a picture of the main window, or of one of its controls.
  bool TakePicture(Program& program, const fs::path& file, const std::string& control = {}) {
    const std::string line = "picture " + file.string() + (control.empty() ? "" : " " + control);
    return program.Ask(line, {"picture=" + file.string(), "no-picture=" + file.string()}) == "picture=" + file.string();
  }

  testsupport::ScopedUserFolders folders_{"kelvorin-macro-tab-test"};
};

TEST_P(ProgramMacroTab, ThePagesMacrosTabShowsItsMacroPanelWithTheSamples) {
  Program program(folders_.Root() / "program.log");
  ASSERT_TRUE(program.SayUntilSaid("status", "progress=0 ready=1")) << program.Said();

  const std::string row = std::to_string(static_cast<int>(GetParam().family));
  ASSERT_EQ(program.Ask("choose device_combo " + row, {"chosen=device_combo " + row, "not-chosen=device_combo " + row}),
            "chosen=device_combo " + row)
      << program.Said();
  const std::string names = "Macro_Info_list_" + Code();
  const fs::path page = folders_.Root() / "page.png";
  const fs::path tab = folders_.Root() / "macros.png";
  const fs::path list = folders_.Root() / "names.png";
  EXPECT_FALSE(TakePicture(program, list, names)) << "the panel shows only on its tab";
  ASSERT_TRUE(TakePicture(program, page));

  const std::string tabButton = "macro_manager_" + Code();
  ASSERT_EQ(program.Ask("click " + tabButton, {"clicked=" + tabButton, "not-clicked=" + tabButton}),
            "clicked=" + tabButton)
      << program.Said();
  ASSERT_TRUE(TakePicture(program, tab));
  ASSERT_TRUE(TakePicture(program, list, names)) << program.Said();
  program.Say("close");
  EXPECT_EQ(program.WaitForExit(10), 0) << program.Said();

  const kit::render::Canvas before = ReadPicture(page);
  const kit::render::Canvas after = ReadPicture(tab);
  const kit::render::Canvas shown = ReadPicture(list);
  ASSERT_GT(after.Width(), 0);
  ASSERT_EQ(after.Width(), before.Width());
  ASSERT_EQ(after.Height(), before.Height());
  const kit::Rect whole{0, 0, after.Width(), after.Height()};
  EXPECT_NE(pagetest::PictureOf(after, whole), pagetest::PictureOf(before, whole)) << "the tab changes the page";
  if (const char* keep = std::getenv("KELVORIN_KEEP_SCREENSHOTS")) {
    fs::copy_file(tab, fs::path(keep) / ("program_macros_" + Code() + ".png"), fs::copy_options::overwrite_existing);
  }

  // The name list (the N8RB page's tree of files) shows the samples' names:
  // text drawn over most of its rows' height, not only a row or two.
  ASSERT_GT(shown.Width(), 0);
  const kit::Rect inside{0, 0, shown.Width(), shown.Height()};
  const kit::Color background = pagetest::MainColour(shown, inside);
  EXPECT_GT(testsupport::InkIn(shown, inside, background), 150) << "names drawn in the list";
  int rowsWithInk = 0;
  for (int y = 0; y < shown.Height(); ++y) {
    rowsWithInk += testsupport::InkIn(shown, {0, y, shown.Width(), y + 1}, background) > 0 ? 1 : 0;
  }
  EXPECT_GT(rowsWithInk, 20) << "more than one line of text";
}

INSTANTIATE_TEST_SUITE_P(MousePages, ProgramMacroTab,
                         ::testing::Values(MousePage{{"T2W"}, DeviceFamily::T2W},
                                           MousePage{{"T2W_Driver"}, DeviceFamily::T2W_Driver},
                                           MousePage{{"N8PA"}, DeviceFamily::N8PA},
                                           MousePage{{"N8PC"}, DeviceFamily::N8PC},
                                           MousePage{{"N8RB"}, DeviceFamily::N8RB}),
                         testsupport::CaseName());

}  // namespace
}  // namespace apptest
