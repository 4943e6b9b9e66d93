// The list panel as a shell on the macros tab of each mouse page: the rows
// it shows are its editor's, and a store operation's result reaches the
// name list, the content list and the warning through one call.

#include <gmock/gmock.h>

#include <vector>

#include "tests/macros/MacroPanelSupport.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test runs once per entry of kListPanelCases; the entry's family goes to the base fixture,
// whose helpers then work on that family's page and list.
class MacroPanelShell : public MacroPanelTest, public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  MacroPanelShell() : MacroPanelTest(GetParam().family) {}

  // Reads the codes from the nodes directly under the content list's root, in shown order. A
  // missing list or root gives an empty vector, not a crash.
  std::vector<int32_t> ShownCodes() const {
    std::vector<int32_t> codes;
    MacroListUI* content = List(u"Macro_Content_list");
    MacroNode* root = content != nullptr ? content->rootNode() : nullptr;
    if (root == nullptr) return codes;
    for (const MacroNode* node : root->children) codes.push_back(node->rowCode);
    return codes;
  }
};

TEST_P(MacroPanelShell, TheContentListShowsTheEditorsRows) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(SelectMacro(0));
  std::vector<int32_t> codes;
  for (const macros::MacroRow& row : panel.Editor().Rows()) codes.push_back(row.code);
  // ShownCodes is also empty when the list is missing, so without this check the comparison below
  // could pass with nothing on either side.
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(ShownCodes(), codes);

  // The row goes straight into the editor's vector, past the panel; ShowRows then has to bring it
  // to the list.
  panel.Editor().Rows().push_back({.code = macros::kDelayCode, .value = 40});
  panel.ShowRows();
  codes.push_back(macros::kDelayCode);
  EXPECT_EQ(ShownCodes(), codes);
  EXPECT_EQ(ContentRows().size(), codes.size());
}

TEST_P(MacroPanelShell, AStoreChangeReachesTheNameListAndTheContentList) {
  macros::MacroPanel& panel = Open();
  const std::vector<CWideString> samples = Names();
  // Row 1 is neither the first nor the last once Fire is appended, so a deletion that takes the
  // wrong end shows up in the names.
  ASSERT_TRUE(SelectMacro(1));

  panel.ShowChange(panel.Store().NewMacro(u"Fire"));
  std::vector<CWideString> names = samples;
  names.push_back(u"Fire");
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(panel.SelectedMacro().index, 1) << "a new macro leaves the selection";
  EXPECT_FALSE(ContentRows().empty());

  // The selection is still index 1 here, as checked above, which is why the expected names lose
  // begin() + 1.
  panel.ShowChange(panel.Store().DeleteMacro(panel.SelectedMacro()));
  names.erase(names.begin() + 1);
  EXPECT_EQ(Names(), names);
  EXPECT_TRUE(ContentRows().empty()) << "the deleted macro's steps go";
  EXPECT_TRUE(panel.Editor().Rows().empty());
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_EQ(MacroListOf(F()).size(), names.size());
  EXPECT_TRUE(fs::exists(ListFilePath()));
}

TEST_P(MacroPanelShell, AChangeWhoseSaveIsRefusedWarnsOnce) {
  macros::MacroPanel& panel = Open();
  // Has to come before ShowChange: NewMacro is evaluated as its argument, and that is where the
  // refused save must happen. The name still joins the list, with one warning and no file on disk.
  MarkListFileUnreadable(listFile_);
  panel.ShowChange(panel.Store().NewMacro(u"Fire"));
  EXPECT_THAT(warnings_, ElementsAre(CWideString(macros::kMacroListNotSavedText)));
  EXPECT_EQ(Names().back(), CWideString(u"Fire"));
  EXPECT_FALSE(fs::exists(ListFilePath()));
}

INSTANTIATE_TEST_SUITE_P(ListPanels, MacroPanelShell, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
