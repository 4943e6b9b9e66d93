// Inputs that once broke the skin builder, the text table or the row markup
// parser: every file kept below fixtures/fuzz is replayed, and the skin
// layouts among them are reported as skin errors naming file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/UiLoop.h"
#include "kit/render/Image.h"
#include "tests/fuzz/SkinFuzzEntries.h"
#include "tests/support/KitState.h"

namespace {

namespace fs = std::filesystem;
using base::CWideString;

// Each target has its own subfolder here: skin_layout, text_table, row_markup and image.
const fs::path kInputs = fs::path(KIT_TEST_FIXTURES) / "fuzz";

// A file that cannot be opened gives an empty vector and no error, so a test that would pass on
// empty input has to check for that itself.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because a directory iterator has no fixed order, and the tests should run in the same
// order everywhere. A missing folder throws.
std::vector<std::string> FilesIn(const char* target) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kInputs / target)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A test name may hold only letters, digits and '_', so "font_id_huge.xml" becomes
// "font_id_huge_xml". Two files that differ only in replaced characters would get the same name,
// which GoogleTest does not accept.
std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // The cast is needed because isalnum is undefined for a negative char.
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class KitState : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin folder is set to the kept layouts, so that the tests below can hand the builder a
    // bare file name.
    testsupport::ResetKitScreen(CWideString::FromUtf8((kInputs / "skin_layout").string()));
  }
  void TearDown() override { testsupport::ResetKitScreen(); }
};

// ---------------------------------------------------------------------------
// Every kept input runs to its end.

class SkinLayoutReplay : public KitState, public ::testing::WithParamInterface<std::string> {};
// Has no expectation on purpose: a broken rule aborts inside RunSkinLayout, so returning at all is
// the pass. Whether the layout was refused does not matter here.
TEST_P(SkinLayoutReplay, RunsToItsEnd) {
  const auto bytes = ReadBytes(kInputs / "skin_layout" / GetParam());
  skinfuzz::RunSkinLayout(bytes.data(), bytes.size());
}
INSTANTIATE_TEST_SUITE_P(Kept, SkinLayoutReplay, ::testing::ValuesIn(FilesIn("skin_layout")), CaseName);

class TextTableReplay : public KitState, public ::testing::WithParamInterface<std::string> {};
// Passes by returning, whether or not the table was accepted.
TEST_P(TextTableReplay, RunsToItsEnd) {
  const auto bytes = ReadBytes(kInputs / "text_table" / GetParam());
  skinfuzz::RunTextTable(bytes.data(), bytes.size());
}
INSTANTIATE_TEST_SUITE_P(Kept, TextTableReplay, ::testing::ValuesIn(FilesIn("text_table")), CaseName);

class RowMarkupReplay : public KitState, public ::testing::WithParamInterface<std::string> {};
// The checks are the ones inside RunRowMarkup, which abort the process on a violation.
TEST_P(RowMarkupReplay, RunsToItsEnd) {
  const auto bytes = ReadBytes(kInputs / "row_markup" / GetParam());
  skinfuzz::RunRowMarkup(bytes.data(), bytes.size());
}
INSTANTIATE_TEST_SUITE_P(Kept, RowMarkupReplay, ::testing::ValuesIn(FilesIn("row_markup")), CaseName);

// ---------------------------------------------------------------------------
// What the builder says about them.

struct SkinFaultCase {
  const char* file;
  int line;
  // A part of the message, not the whole of it.
  const char* says;
};
// GoogleTest finds this by argument lookup and prints the file name for a failed case instead of
// the raw bytes of the struct.
void PrintTo(const SkinFaultCase& c, std::ostream* os) { *os << c.file; }

class SkinFaultTest : public KitState, public ::testing::WithParamInterface<SkinFaultCase> {};

TEST_P(SkinFaultTest, IsASkinErrorNamingFileAndLine) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  EXPECT_EQ(builder.Create(CWideString::FromUtf8(GetParam().file), u"", nullptr, &manager), nullptr);
  // Without an error there is nothing to describe, so the test stops here.
  ASSERT_TRUE(builder.HasError());
  EXPECT_EQ(builder.GetLastError().line, GetParam().line);
  const std::string text = builder.GetLastError().Describe().ToUtf8();
  EXPECT_NE(text.find(GetParam().file + std::string(", line ") + std::to_string(GetParam().line) + ": "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
}

// The style faults cover a direct loop, a loop through other styles, one through a default, and
// plain depth. For the longer loop the message spells out the chain, which starts and ends with
// the same style. The first font id is the largest 32-bit int, so it parses as a number and is
// refused for its range.
INSTANTIATE_TEST_SUITE_P(
    Files, SkinFaultTest,
    ::testing::Values(SkinFaultCase{"style_uses_itself.xml", 4, "style \"loop\" uses itself"},
                      SkinFaultCase{"style_cycle_through_styles.xml", 8,
                                    "\"second\" -> \"third\" -> \"first\" -> \"second\""},
                      SkinFaultCase{"style_cycle_through_default.xml", 6, "style \"round\" uses itself"},
                      SkinFaultCase{"style_fan_out.xml", 27, "styles nest too deeply"},
                      SkinFaultCase{"controls_nested_deep.xml", 2, "controls nest deeper than"},
                      SkinFaultCase{"font_id_huge.xml", 3, "font id 2147483647 is out of range"},
                      SkinFaultCase{"font_id_negative.xml", 2, "font id -7 is out of range"}),
    [](const ::testing::TestParamInfo<SkinFaultCase>& info) {
      // Wraps the file name in the parameter type that CaseName takes, so both kinds of suite
      // share one naming rule.
      return CaseName({std::string(info.param.file), info.index});
    });

// Builds into an existing parent. The failure must undo whatever was already built, so the parent
// ends with no children.
TEST_F(KitState, ABrokenLayoutLeavesNothingInTheParent) {
  kit::CPaintManagerUI manager;
  kit::CVerticalLayoutUI parent;
  kit::CSkinBuilder builder;
  EXPECT_EQ(builder.Create(u"style_cycle_through_styles.xml", u"", nullptr, &manager, &parent), nullptr);
  EXPECT_TRUE(builder.HasError());
  EXPECT_EQ(parent.GetCount(), 0);
}

// Here the style is applied by SetAttribute, with no builder to report to. The text set before the
// loop is still applied, and the fault waits in the manager until it is taken.
TEST_F(KitState, AStyleLoopMetAfterTheBuildStopsAndIsKeptForTheBuilder) {
  kit::CPaintManagerUI manager;
  manager.AddStyle(u"a", u"text=\"x\" style=\"a\"");
  kit::CButtonUI button;
  button.SetManager(&manager, nullptr, false);
  button.SetAttribute(u"style", u"a");
  EXPECT_EQ(button.GetText(), u"x");
  const auto fault = manager.TakeStyleFault();
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->ToUtf8().find("uses itself"), std::string::npos);
  // Taking the fault clears it, so a second take finds nothing and a later build is not blamed for
  // it.
  EXPECT_FALSE(manager.TakeStyleFault().has_value());
}

// The bound applies before the scale: a number is first held at 100,000 either way and then
// multiplied by 1.5. Font sizes have a bound of their own, 256.
TEST_F(KitState, NumbersBeyondAnyScreenAreHeldAtTheSkinBound) {
  kit::CPaintManagerUI::SetScaleForAll(150);
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  kit::CControlUI* root = builder.Create(u"numbers_beyond_any_screen.xml", u"", nullptr, &manager);
  ASSERT_NE(root, nullptr) << builder.GetLastError().Describe().ToUtf8();
  manager.AttachDialog(root);
  auto* wide = manager.FindControlByName(u"wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->GetFixedWidth(), 150000);   // 100,000 at 150 %
  EXPECT_EQ(wide->GetFixedHeight(), 150000);
  EXPECT_EQ(manager.FindControlByName(u"root")->GetPadding().left, -150000);  // -100,000 at 150 %
  EXPECT_EQ(manager.GetFontInfo(0).size, 256);
  manager.LayoutIfNeeded();
  // A position that overflowed would show here as a negative width.
  EXPECT_GE(manager.FindControlByName(u"far")->GetPos().Width(), 0);
}

TEST_F(KitState, AWindowIsNoLargerThanAnyScreen) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  // The root is never attached to the manager in this test, so the unique_ptr has to free it.
  const std::unique_ptr<kit::CControlUI> root(builder.Create(u"window_size_beyond_any_screen.xml", u"", nullptr, &manager));
  ASSERT_NE(root, nullptr);
  // The width is held at 8192, while the height comes out as 0.
  EXPECT_EQ(manager.GetInitialSize(), (kit::Size{8192, 0}));
}

// ---------------------------------------------------------------------------
// Pictures that are broken, or larger than any skin picture, decode to
// nothing rather than to a crash or to gigabytes of pixels.

class BrokenPictureTest : public ::testing::TestWithParam<std::string> {};
TEST_P(BrokenPictureTest, DecodesToNothing) {
  const auto bytes = ReadBytes(kInputs / "image" / GetParam());
  // Guards the test itself: a file that could not be read would decode to nothing as well and pass
  // for the wrong reason.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(kit::render::ImageCache::Decode(std::vector<char>(bytes.begin(), bytes.end())), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Kept, BrokenPictureTest, ::testing::ValuesIn(FilesIn("image")), CaseName);

}  // namespace
