// Every dialog layout of the skin builds headless and holds each control the
// program looks up, of the kind it expects; the suffix twins stay twins; each
// window draws as designed.
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/TreeView.h"
#include "tests/skin/SkinTestSupport.h"

namespace skintest {
namespace {

using base::CWideString;

// Kinds by the kit's class names; "container" is any container, "any" any control.
bool IsKind(kit::CControlUI* c, const std::string& kind) {
  // Apart from "container" and "any", a kind matches the exact class name, so a subclass with a
  // name of its own does not pass. That makes "custom" stricter than "container": it wants
  // "ContainerUI" itself, the plain container that SkinWindow puts in place of a program tag.
  const std::string cls = c->GetClassName().ToUtf8();
  if (kind == "container") return dynamic_cast<kit::CContainerUI*>(c) != nullptr;
  if (kind == "any") return true;
  static const std::map<std::string, std::string> kClass = {
      {"button", "ButtonUI"}, {"option", "OptionUI"},     {"check", "CheckBoxUI"},   {"edit", "EditUI"},
      {"label", "LabelUI"},   {"text", "TextUI"},         {"combo", "ComboUI"},      {"list", "ListUI"},
      {"tree", "TreeViewUI"}, {"treenode", "TreeNodeUI"}, {"slider", "SliderUI"},    {"tab", "TabLayoutUI"},
      {"item", "ListLabelElementUI"}, {"control", "ControlUI"}, {"gif", "GifAnimUI"}, {"custom", "ContainerUI"}};
  // A kind missing from the table makes at() throw, so a misspelt kind in the rows below fails the
  // test instead of passing unnoticed.
  return kClass.at(kind) == cls;
}

struct Named {
  std::string name;
  std::string kind;
};

// Puts the family in place of each "<c>", so "btn_ok_<c>" with "N8PA" becomes "btn_ok_N8PA". The
// search starts again from the front after each replacement, so the family itself must not contain
// "<c>", or the loop would not end. An empty family simply removes the mark.
std::string WithFamily(std::string text, const std::string& family) {
  for (size_t at = text.find("<c>"); at != std::string::npos; at = text.find("<c>")) text.replace(at, 3, family);
  return text;
}

// Turns patterns into the names a window must hold. A row without "%d" gives one name; a row with
// it gives eight, numbered from 1, so "result_led_switch_N8PA_%d" becomes
// "result_led_switch_N8PA_1" to "result_led_switch_N8PA_8". Only the first "%d" of a name is
// replaced. The result keeps the order of the rows.
std::vector<Named> Expand(const std::vector<Named>& rows, const std::string& family) {
  std::vector<Named> out;
  for (const auto& r : rows) {
    const size_t n = r.name.find("%d");
    if (n == std::string::npos) {
      out.push_back({WithFamily(r.name, family), r.kind});
      continue;
    }
    for (int i = 1; i <= 8; ++i) {
      out.push_back({WithFamily(r.name.substr(0, n) + std::to_string(i) + r.name.substr(n + 2), family), r.kind});
    }
  }
  return out;
}

// The underscore before "<c>" is part of these patterns, so the family is passed without one.
// Names without "<c>", such as "key_game_mode_element", are the same in each window that uses the
// table. The odd spellings, such as "btn_colse", are the names the skin must hold and are compared
// letter for letter.
const std::vector<Named> kKeyEditN8 = {
    {"user_defined_setting_<c>", "option"},
    {"base_macro_setting_<c>", "option"},
    {"standard_mouse_keys_setting_<c>", "option"},
    {"special_keys_setting_<c>", "option"},
    {"multimedia_setting_<c>", "option"},
    {"web_setting_<c>", "option"},
    {"pc_setting_<c>", "option"},
    {"fire_macro_setting_<c>", "option"},
    {"result_key_value_<c>", "text"},
    {"check_layout_<c>", "container"},
    {"ctrl_check_<c>", "check"},
    {"alt_check_<c>", "check"},
    {"shift_check_<c>", "check"},
    {"win_check_<c>", "check"},
    {"result_standard_mouse_keys_value_<c>", "list"},
    {"result_special_keys_value_<c>", "list"},
    {"result_multimedia_value_<c>", "list"},
    {"result_web_value_<c>", "list"},
    {"result_pc_value_<c>", "list"},
    {"result_fire_macro_value_<c>", "list"},
    {"result_macro_folder_value_<c>", "tree"},
    {"result_macro_file_value_<c>", "list"},
    {"result_macro_value_sample_<c>", "treenode"},
    {"key_game_mode_element", "any"},
    {"key_office_mode_element", "any"},
    {"btn_ok_<c>", "button"},
    {"btn_cancel_<c>", "button"},
    {"btn_colse_<c>", "button"},
    {"btn_reset_<c>", "button"},
};

std::vector<Named> KeyEditT2W() {
  std::vector<Named> rows;
  for (const auto& r : kKeyEditN8) {
    // The match is anchored at position 0, so the two names that begin with "key_" go and names
    // that merely contain it, such as "standard_mouse_keys_setting_<c>", stay. The 29 rows become
    // 27, and the row added after the loop makes 28.
    if (r.name.rfind("key_", 0) == 0) continue;  // the key-mode elements are N8Px only
    rows.push_back(r);
  }
  rows.push_back({"current_value_<c>", "text"});
  return rows;
}

// Here "<c>" follows the name directly, so the family has to bring its own underscore: "_T2W"
// gives "btn_ok_T2W", and an empty family gives the plain "btn_ok" of MacroEdit.xml. Passing "T2W"
// would give "btn_okT2W", which no window holds.
const std::vector<Named> kMacroEdit = {
    {"result_value<c>", "edit"},     {"result_value2<c>", "edit"},    {"x_value_message<c>", "label"},
    {"y_value_message<c>", "label"}, {"waring_messgae<c>", "label"},  {"btn_ok<c>", "button"},
    {"btn_cancel<c>", "button"},     {"btn_colse<c>", "button"},
};

// The control names are stored fully expanded, so the tests that walk the layouts look them up as
// they stand.
struct Layout {
  std::string file;
  std::string family;  // what "<c>" stands for
  std::vector<Named> controls;
};

// The order here is the order of the terms in the sum that
// EveryLayoutHoldsEveryNamedControlWithItsKind expects. A row added to a table or a layout must be
// added to that sum too.
std::vector<Layout> Layouts() {
  std::vector<Layout> all;
  all.push_back({"main_frame.xml", "", {{"closebtn", "button"},      {"minbtn", "button"},
                                        {"language_option", "container"}, {"language_1", "button"},
                                        {"language_2", "button"},    {"language_combo", "combo"},
                                        {"device_combo", "combo"},   {"tab_switch", "tab"},
                                        {"vid_N8PA", "label"},       {"pid_N8PA", "label"},
                                        {"vid_N8PC", "label"},       {"pid_N8PC", "label"},
                                        {"vid_N8RB", "label"},       {"pid_N8RB", "label"}}});
  all.push_back({"ProgressBox.xml", "", {{"progress_animation", "gif"}, {"progress_text", "label"}}});
  all.push_back({"MessageBox.xml", "", {{"label_display", "label"}, {"btn_ok", "button"},
                                        {"btn_cancel", "button"}, {"btn_colse", "button"}}});
  all.push_back({"ColorPicker.xml", "", {{"color_rainbow_control", "button"}, {"color_location_control", "control"},
                                         {"color_lightness_control", "control"}, {"color_lightness_slider", "slider"},
                                         {"current_color_control", "control"}, {"r_edit", "edit"},
                                         {"g_edit", "edit"}, {"b_edit", "edit"}, {"okbtn", "button"},
                                         {"cancelbtn", "button"}, {"closebtn", "button"}}});
  all.push_back({"KeyEdit.xml", "", {{"key_setting", "option"}, {"macro_setting", "option"},
                                     {"multimedia_setting", "option"}, {"result_key_value", "text"},
                                     {"ctrl_check", "check"}, {"alt_check", "check"}, {"shift_check", "check"},
                                     {"win_check", "check"}, {"result_macro_value", "list"},
                                     {"result_mulitmedia_value", "combo"}, {"FN_key_setting", "combo"},
                                     {"current_value", "text"}, {"btn_ok", "button"}, {"btn_cancel", "button"},
                                     {"btn_colse", "button"}, {"btn_reset", "button"}}});
  for (const char* c : {"N8PA", "N8PC", "N8RB"}) {
    std::vector<Named> rows = Expand(kKeyEditN8, c);
    // This name has no suffix in the N8 windows, while KeyEditT2W adds it as "current_value_<c>".
    // The two forms are not interchangeable, as names are compared exactly.
    rows.push_back({"current_value", "text"});
    // N8PA alone has the light switch page: one option and eight combos on top of the 30 rows the
    // three windows share, which gives 39.
    if (std::string(c) == "N8PA") {
      rows.push_back({"led_switch_setting_N8PA", "option"});
      for (const auto& r : Expand({{"result_led_switch_N8PA_%d", "combo"}}, c)) rows.push_back(r);
    }
    all.push_back({std::string("KeyEdit_") + c + ".xml", c, rows});
  }
  for (const char* c : {"T2W", "T2W_Driver"}) all.push_back({std::string("KeyEdit_") + c + ".xml", c, Expand(KeyEditT2W(), c)});
  all.push_back({"MacroEdit.xml", "", Expand(kMacroEdit, "")});
  for (const char* c : {"T2W", "T2W_Driver", "N8PA", "N8PC", "N8RB"}) {
    std::vector<Named> rows = Expand(kMacroEdit, std::string("_") + c);
    rows.push_back({std::string("result_mouse_combo_") + c, "combo"});
    all.push_back({std::string("MacroEdit_") + c + ".xml", c, rows});
  }
  all.push_back({"MacroManagerPage.xml", "", {{"listex", "custom"}, {"listex1", "custom"}, {"recordButton", "button"},
                                              {"delay_record", "option"}, {"delay_setting", "option"},
                                              {"delay_no", "option"}, {"delay_edit", "edit"},
                                              {"circle_setting", "option"}, {"circle_stop", "option"},
                                              {"circle_continue", "option"}, {"circle_edit", "edit"},
                                              {"AddMacroButton", "button"}, {"DeleteMacroButton", "button"},
                                              {"macro_insert_combo", "combo"}, {"macro_edit_container", "container"},
                                              {"delaytimelayout", "container"}, {"circlelayout", "container"},
                                              {"okbtn", "button"}, {"cancelbtn", "button"}, {"closebtn", "button"}}});
  all.push_back({"MacroNameMenu.xml", "", {{"menu_Name_New", "item"}, {"menu_Name_New_File", "item"},
                                           {"menu_Name_ChangeName", "item"}, {"menu_Name_Delete", "item"},
                                           {"menu_Name_Export", "item"}, {"menu_Name_Import", "item"},
                                           {"menu_Name_Export_Single", "item"}, {"menu_Name_Import_Single", "item"}}});
  all.push_back({"MacroContentMenu.xml", "", {{"menu_Content_Edit", "item"}, {"menu_Content_Delete", "item"}}});
  return all;
}

class SkinDialogsTest : public SkinTest {};

TEST_F(SkinDialogsTest, EveryLayoutHoldsEveryNamedControlWithItsKind) {
  // Counts the controls that were really looked up, so a table that shrinks or a loop that is
  // skipped shows in the sum at the end. The terms follow Layouts: for example 39 for
  // KeyEdit_N8PA.xml, then 30 for each of the other two N8 windows, 28 for each T2W window, and 5
  // * 9 for the MacroEdit windows with a suffix.
  int checked = 0;
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.file);
    SkinWindow& w = Open(layout.file);
    ASSERT_TRUE(w.IsWindow());
    for (const Named& n : layout.controls) {
      kit::CControlUI* c = w.Find(n.name.c_str());
      // Has to be an ASSERT, because the checks after it call through the pointer.
      ASSERT_NE(c, nullptr) << n.name;
      EXPECT_EQ(c->GetName().ToUtf8(), n.name) << "spelled exactly";
      EXPECT_TRUE(IsKind(c, n.kind)) << n.name << " is " << c->GetClassName().ToUtf8() << ", not " << n.kind;
      ++checked;
    }
  }
  // The fixed named controls of these windows, families expanded.
  EXPECT_EQ(checked, 14 + 2 + 4 + 11 + 16 + 39 + 30 + 30 + 28 + 28 + 8 + 5 * 9 + 20 + 8 + 2);
}

TEST_F(SkinDialogsTest, NamesAreUniqueInsideEachWindow) {
  for (const Layout& layout : Layouts()) {
    // Reads the XML text and not the built window, because a lookup by name gives back one control
    // and would hide a second one of the same name.
    const std::string xml = ReadFile(SourceSkin() / "XML" / layout.file);
    std::set<std::string> seen;
    // Takes the name attribute of a tag. The lookahead leaves out tags that begin with Font,
    // Default or Style. The blank required before "name" keeps attributes that merely end in it
    // from matching, and "[^>]*" keeps the match inside one tag, even when the tag runs over
    // several lines.
    const std::regex name(R"rx(<(?!Font|Default|Style)[A-Za-z]+[^>]*\sname="([^"]+)")rx");
    // The iterator keeps pointers to the text and the pattern, so both are named objects that
    // outlive the loop.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), name); it != std::sregex_iterator(); ++it) {
      // Names are lowered first, so two that differ only in case count as duplicates. The insert
      // reports false for a name already in the set.
      EXPECT_TRUE(seen.insert(CWideString::FromUtf8((*it)[1].str()).Lower().ToUtf8()).second)
          << layout.file << ": " << (*it)[1].str();
    }
  }
}

TEST_F(SkinDialogsTest, ControlsStartAsTheDialogsExpect) {
  SkinWindow& keys = Open("KeyEdit.xml");
  EXPECT_FALSE(keys.Find("FN_key_setting")->IsVisible());
  auto* fn = dynamic_cast<kit::CComboUI*>(keys.Find("FN_key_setting"));
  EXPECT_EQ(fn->GetCount(), 12);
  auto* media = dynamic_cast<kit::CComboUI*>(keys.Find("result_mulitmedia_value"));
  // The loop below reads 24 items by index, so a shorter list must stop the test here. Their user
  // data runs without a gap from 160 to 183 in list order, so an item moved or inserted in the
  // skin breaks the match.
  ASSERT_EQ(media->GetCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(media->GetItemAt(i)->GetUserData().ToLong(), 160 + i);
  EXPECT_EQ(media->GetItemAt(3)->GetText().ToUtf8(), "Play/Pause ") << "the program's own name, blank included";
  for (const char* tab : {"key_setting", "macro_setting", "multimedia_setting"}) {
    EXPECT_EQ(dynamic_cast<kit::COptionUI*>(keys.Find(tab))->GetGroup().ToUtf8(), "keyedit_tab") << tab;
  }

  for (const char* c : {"", "_T2W", "_N8RB"}) {
    SkinWindow& step = Open(std::string("MacroEdit") + c + ".xml");
    EXPECT_TRUE(step.Find((std::string("result_value") + c).c_str())->IsVisible()) << c;
    EXPECT_FALSE(step.Find((std::string("waring_messgae") + c).c_str())->IsVisible()) << c;
    // The plain MacroEdit.xml has no mouse combo, as its rows in Layouts show; only the windows
    // with a suffix are checked further.
    if (*c == 0) continue;
    auto* buttons = dynamic_cast<kit::CComboUI*>(step.Find((std::string("result_mouse_combo") + c).c_str()));
    EXPECT_FALSE(buttons->IsVisible());
    ASSERT_EQ(buttons->GetCount(), 3);
    // The text is expected with its star and number although SetUp loads English, so these checks
    // pin the entry the skin refers to and do not depend on the wording in a language file.
    EXPECT_EQ(buttons->GetItemAt(0)->GetText().ToUtf8(), "*054");
    EXPECT_EQ(buttons->GetItemAt(2)->GetText().ToUtf8(), "*056");
  }

  SkinWindow& picker = Open("ColorPicker.xml");
  auto* slider = dynamic_cast<kit::CSliderUI*>(picker.Find("color_lightness_slider"));
  EXPECT_EQ(slider->GetMinValue(), 0);
  EXPECT_EQ(slider->GetMaxValue(), 255);
  kit::CControlUI* marker = picker.Find("color_location_control");
  EXPECT_TRUE(marker->IsFloat());
  // The marker floats over the colour field, so it must leave the mouse to the field beneath it.
  EXPECT_FALSE(marker->IsMouseEnabled());
  EXPECT_EQ(marker->GetParent(), picker.Find("color_rainbow_control")->GetParent()) << "placed relative to the area";
  EXPECT_TRUE(dynamic_cast<kit::CEditUI*>(picker.Find("r_edit"))->IsNumberOnly());

  SkinWindow& manager = Open("MacroManagerPage.xml");
  EXPECT_EQ(dynamic_cast<kit::CComboUI*>(manager.Find("macro_insert_combo"))->GetCount(), 7);
  EXPECT_EQ(manager.Find("recordButton")->GetText().ToUtf8(), "*042");
  EXPECT_EQ(dynamic_cast<kit::CButtonUI*>(manager.Find("recordButton"))->GetNormalImage().ToUtf8(), "recbtn_nr.png");
}

TEST_F(SkinDialogsTest, AssignmentListsCarryTheBindingValues) {
  struct Case {
    std::string file, list;
    int index;
    std::string text, userdata;
  };
  // The index is a position in the list, so adding or moving an item in the skin shifts the rows
  // that follow. User data is compared as text, since not every value is a number: one is
  // "FireKey" and one is empty. Item 21 of the special keys differs between the three N8 windows,
  // and its N8PC and N8RB values are the same pair that SuffixTwinsDifferOnlyByTheirFamily lists
  // as a difference, so the two tables must change together.
  const std::vector<Case> cases = {
      {"KeyEdit_N8PA.xml", "result_standard_mouse_keys_value_N8PA", 0, "*054", "256"},
      {"KeyEdit_N8PA.xml", "result_standard_mouse_keys_value_N8PA", 4, "*078", "4096"},
      {"KeyEdit_N8PA.xml", "result_special_keys_value_N8PA", 1, "*089", "150994944"},
      {"KeyEdit_N8PA.xml", "result_special_keys_value_N8PA", 18, "*122", "FireKey"},
      {"KeyEdit_N8PA.xml", "result_special_keys_value_N8PA", 21, "*130", "268898559"},
      {"KeyEdit_N8PC.xml", "result_special_keys_value_N8PC", 21, "*130", "268869887"},
      {"KeyEdit_N8RB.xml", "result_special_keys_value_N8RB", 21, "*130", "268513535"},
      {"KeyEdit_N8PC.xml", "result_web_value_N8PC", 6, "*036", "50473472"},
      {"KeyEdit_N8RB.xml", "result_pc_value_N8RB", 2, "*029", "50435072"},
      {"KeyEdit_N8PA.xml", "result_fire_macro_value_N8PA", 6, "*106", ""},
      {"KeyEdit_T2W.xml", "result_special_keys_value_T2W", 9, "*099", "133127"},
      {"KeyEdit_T2W.xml", "result_multimedia_value_T2W", 3, "*022", "205"},
      {"KeyEdit_T2W_Driver.xml", "result_fire_macro_value_T2W_Driver", 6, "*106", "788480"},
      {"KeyEdit_T2W_Driver.xml", "result_pc_value_T2W_Driver", 0, "*027", "197002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.list);
    SkinWindow& w = Open(c.file);
    auto* list = dynamic_cast<kit::CListUI*>(w.Find(c.list.c_str()));
    ASSERT_NE(list, nullptr);
    // Keeps the index inside the list before the item is fetched and used.
    ASSERT_LT(c.index, list->GetCount());
    kit::CControlUI* item = list->GetItemAt(c.index);
    EXPECT_EQ(item->GetText().ToUtf8(), c.text);
    EXPECT_EQ(item->GetUserData().ToUtf8(), c.userdata);
  }
  // Opens the same layout once more beside the windows from the loop. Windows stay open until
  // TearDown, and the fixture holds each by pointer, so references from earlier calls stay valid
  // as more are opened.
  SkinWindow& pa = Open("KeyEdit_N8PA.xml");
  // The parent must be the list itself, so the element is a direct row of it and not nested in
  // some other container.
  EXPECT_EQ(pa.Find("key_office_mode_element")->GetParent(), pa.Find("result_special_keys_value_N8PA"));
  for (int k = 1; k <= 8; ++k) {
    auto* combo = dynamic_cast<kit::CComboUI*>(pa.Find(("result_led_switch_N8PA_" + std::to_string(k)).c_str()));
    EXPECT_EQ(combo->GetCount(), 32) << k;
  }
  EXPECT_FALSE(pa.GetPaintManager().LookupStyle(u"filename_folder_style").IsEmpty());
  EXPECT_FALSE(pa.GetPaintManager().LookupStyle(u"macroname_folder_style").IsEmpty());
  SkinWindow& main = Open("main_frame.xml");
  EXPECT_FALSE(main.GetPaintManager().LookupStyle(u"filename_folder_style").IsEmpty());
  EXPECT_FALSE(main.GetPaintManager().LookupStyle(u"macroname_folder_style").IsEmpty());
}

// Twins are plain copies: the same text once the family code is swapped,
// apart from the values the table of differences names.
TEST_F(SkinDialogsTest, SuffixTwinsDifferOnlyByTheirFamily) {
  struct Twin {
    std::string model, modelCode, copy, copyCode;
    std::vector<std::pair<std::string, std::string>> differences;  // in the model, after the swap
  };
  // The codes include the leading underscore, so the swap touches suffixes and not the same
  // letters elsewhere. KeyEdit_N8PA.xml has no row, since it holds light switch controls that the
  // other two N8 windows lack.
  const std::vector<Twin> twins = {
      {"KeyEdit_T2W.xml", "_T2W", "KeyEdit_T2W_Driver.xml", "_T2W_Driver", {}},
      {"KeyEdit_N8PC.xml", "_N8PC", "KeyEdit_N8RB.xml", "_N8RB", {{"268869887", "268513535"}}},
      {"MacroEdit_T2W.xml", "_T2W", "MacroEdit_T2W_Driver.xml", "_T2W_Driver", {}},
      {"MacroEdit_T2W.xml", "_T2W", "MacroEdit_N8PA.xml", "_N8PA", {}},
      {"MacroEdit_T2W.xml", "_T2W", "MacroEdit_N8PC.xml", "_N8PC", {}},
      {"MacroEdit_T2W.xml", "_T2W", "MacroEdit_N8RB.xml", "_N8RB", {}},
  };
  for (const Twin& t : twins) {
    std::string expected = ReadFile(SourceSkin() / "XML" / t.model);
    // ReadFile gives an empty string for a file that does not open. Without this check, two
    // missing files would compare as equal.
    ASSERT_FALSE(expected.empty()) << t.model;
    // The search goes on behind the inserted text, which matters because "_T2W_Driver" itself
    // begins with "_T2W". A match at 10 is replaced by 11 characters and the search resumes at 21;
    // resuming at 10 would find the new text again and never end.
    for (size_t at = expected.find(t.modelCode); at != std::string::npos;
         at = expected.find(t.modelCode, at + t.copyCode.size())) {
      expected.replace(at, t.modelCode.size(), t.copyCode);
    }
    // Each difference must be found, so an entry that no longer applies fails the test. Only its
    // first occurrence is replaced; a second one in the model would show up as a mismatch in the
    // comparison below.
    for (const auto& [from, to] : t.differences) {
      const size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    }
    // The files are read in binary, so the comparison is byte for byte, blanks and line ends
    // included.
    EXPECT_EQ(expected, ReadFile(SourceSkin() / "XML" / t.copy)) << t.copy << " is no copy of " << t.model;
  }
}

// ---- screenshots ----

kit::Color Pixel(const kit::render::Canvas& canvas, const kit::Rect& rc, int dx, int dy) {
  return canvas.At(rc.left + dx, rc.top + dy);
}

// Counts the pixels that differ at all from the given colour, so the soft edges of letters count
// too. The right and bottom edges are left out, and an empty rectangle gives 0. The result says
// that something is drawn there, not what it is.
int InkIn(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color background) {
  int ink = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) ink += canvas.At(x, y) != background ? 1 : 0;
  }
  return ink;
}

struct Shot {
  std::string file;
  int width, height;
  std::string okButton;  // the primary button, drawn in the accent colour
  std::string textControl;  // a control whose text must show
};

TEST_F(SkinDialogsTest, EveryDialogDrawsInTheToolsLook) {
  constexpr kit::Color kBar = 0xFF23272F;
  constexpr kit::Color kAccent = 0xFF3D6FD9;
  const std::vector<Shot> shots = {
      {"MessageBox.xml", 420, 220, "btn_ok", ""},
      {"ColorPicker.xml", 480, 384, "okbtn", ""},
      {"KeyEdit.xml", 560, 448, "btn_ok", "key_setting"},
      {"KeyEdit_N8PA.xml", 720, 648, "btn_ok_N8PA", "standard_mouse_keys_setting_N8PA"},
      {"KeyEdit_N8PC.xml", 720, 536, "btn_ok_N8PC", "result_standard_mouse_keys_value_N8PC"},
      {"KeyEdit_N8RB.xml", 720, 536, "btn_ok_N8RB", "special_keys_setting_N8RB"},
      {"KeyEdit_T2W.xml", 720, 536, "btn_ok_T2W", "result_standard_mouse_keys_value_T2W"},
      {"KeyEdit_T2W_Driver.xml", 720, 536, "btn_ok_T2W_Driver", "pc_setting_T2W_Driver"},
      {"MacroEdit.xml", 400, 280, "btn_ok", "btn_cancel"},
      {"MacroEdit_N8PA.xml", 400, 280, "btn_ok_N8PA", "btn_cancel_N8PA"},
      {"MacroManagerPage.xml", 800, 576, "okbtn", "delay_record"},
  };
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.file);
    SkinWindow& w = Open(s.file);
    auto& pm = w.GetPaintManager();
    const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
    KeepIfAsked(pm, s.file.substr(0, s.file.size() - 4) + ".png");
    // The exact size is asserted before single pixels are read, so the fixed positions below lie
    // inside the picture.
    ASSERT_EQ(canvas.Width(), s.width);
    ASSERT_EQ(canvas.Height(), s.height);
    EXPECT_EQ(canvas.At(8, 4), kBar) << "title bar";
    EXPECT_EQ(canvas.At(0, s.height / 2), 0xFF3A404C) << "window frame";
    const kit::Rect ok = w.Find(s.okButton.c_str())->GetPos();
    // Six pixels in from the left edge at half height should be the button's face, clear of both
    // the border and the centred caption. The next check takes the same colour as background and
    // expects more than 40 other pixels.
    EXPECT_EQ(Pixel(canvas, ok, 6, ok.Height() / 2), kAccent) << "primary button";
    EXPECT_GT(InkIn(canvas, ok, kAccent), 40) << "its caption";
    if (!s.textControl.empty()) {
      const kit::Rect rc = w.Find(s.textControl.c_str())->GetPos();
      // The first 30 pixels and a rim of 2 are left out, so whatever is drawn there does not count
      // as text. The background is sampled at the top right corner of the counted area, three
      // pixels from the right edge and two from the top, so that spot must stay free of text.
      EXPECT_GT(InkIn(canvas, {rc.left + 30, rc.top + 2, rc.right - 2, rc.bottom - 2}, Pixel(canvas, rc, rc.Width() - 3, 2)), 30)
          << s.textControl << " shows its text";
    }
  }
}

TEST_F(SkinDialogsTest, ColourFieldRunsThroughTheHuesAndFadesToGrey) {
  SkinWindow& w = Open("ColorPicker.xml");
  const kit::render::Canvas& canvas = kit::render::Snapshot(w.GetPaintManager());
  const kit::Rect area = w.Find("color_rainbow_control")->GetPos();
  // At 360 pixels wide, one column is one degree of hue, which is why the offsets below can be
  // read as hues. At x = 20 the green part is 20 / 60 * 255 = 85, or 0x55, which gives 0xFFFF5500.
  ASSERT_EQ(area.Width(), 360);
  // Compares blue, green and red, each within 12, and ignores alpha. The channels are cast to int
  // before subtracting, because an unsigned difference would wrap round when the wanted value is
  // larger.
  auto near = [](kit::Color c, kit::Color want) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 12) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(Pixel(canvas, area, 20, 1), 0xFFFF5500)) << std::hex << Pixel(canvas, area, 20, 1);  // hue 20
  EXPECT_TRUE(near(Pixel(canvas, area, 120, 1), 0xFF00FF00)) << std::hex << Pixel(canvas, area, 120, 1);
  EXPECT_TRUE(near(Pixel(canvas, area, 240, 1), 0xFF0000FF)) << std::hex << Pixel(canvas, area, 240, 1);
  EXPECT_TRUE(near(Pixel(canvas, area, 200, area.Height() - 1), 0xFF808080)) << "saturation 0 at the bottom";
  // Half way down, green has saturation 0.5 at lightness 0.5. Its strong channel is 0.75 * 255,
  // about 191 or 0xBF, and the other two are 0.25 * 255, about 64 or 0x40.
  EXPECT_TRUE(near(Pixel(canvas, area, 120, area.Height() / 2), 0xFF40BF40)) << "half saturation";
}

TEST_F(SkinDialogsTest, MenusDrawTheirItemsInsideTheShadowMargin) {
  for (const auto& [file, first, count] : {std::tuple{"MacroNameMenu.xml", "menu_Name_New", 8},
                                           std::tuple{"MacroContentMenu.xml", "menu_Content_Edit", 2}}) {
    SCOPED_TRACE(file);
    SkinWindow& w = Open(file);
    auto& pm = w.GetPaintManager();
    const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
    KeepIfAsked(pm, std::string(file).substr(0, std::string(file).size() - 4) + ".png");
    const kit::Rect item = w.Find(first)->GetPos();
    EXPECT_GE(item.left, 8);
    EXPECT_GE(item.top, 8);
    // Items are 32 high with 24 left over for the space around them: 8 items give 280 and 2 items
    // give 88. An item added to a menu must change the count in the loop's list.
    EXPECT_EQ(canvas.Height(), count * 32 + 24);
    EXPECT_EQ(Pixel(canvas, item, item.Width() - 8, item.Height() / 2), 0xFF2E333D) << "menu panel";
    EXPECT_EQ(Pixel(canvas, item, 10, item.Height() / 2), 0xFF292D35) << "icon gutter";
    // Starts 40 pixels in, past the icon gutter, whose different colour would otherwise be counted
    // as text.
    EXPECT_GT(InkIn(canvas, {item.left + 40, item.top, item.right, item.bottom}, 0xFF2E333D), 40) << "item text";
  }
}

TEST_F(SkinDialogsTest, DialogsScaleToOneHundredFiftyPerCent) {
  // The scale is set before the windows are opened, so they are built at that size.
  kit::CPaintManagerUI::SetScaleForAll(150);
  for (const char* file : {"KeyEdit_N8PA.xml", "ColorPicker.xml"}) {
    SkinWindow& w = Open(file);
    auto& pm = w.GetPaintManager();
    const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
    KeepIfAsked(pm, std::string("150_") + file + ".png");
    EXPECT_EQ(canvas.Width(), pm.GetInitialSize().cx);
    // The point (8, 4) of the unscaled title bar check, times 1.5.
    EXPECT_EQ(canvas.At(12, 6), 0xFF23272F);
  }
  // The width check in the loop compares two values that would also agree if neither were scaled.
  // This one fixes the number: 720 * 150 / 100 = 1080.
  EXPECT_EQ(Open("KeyEdit_N8PA.xml").GetPaintManager().GetInitialSize().cx, 1080);
}

}  // namespace
}  // namespace skintest
