// The device pages and their panels as the skin lays them out: every control
// the program looks up by name is there with its kind, names are unique in the
// main window, family files share one design, and each page draws.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/TreeView.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/render/Painter.h"
#include "tests/support/KitState.h"
#include "tests/support/SkinPageHost.h"

namespace {

using base::CWideString;

CWideString W(const std::string& s) { return CWideString::FromUtf8(s); }

// Formats one integer into a name, so the format has to take exactly one int: Fmt("KB_%02X", 10)
// gives "KB_0A". snprintf cuts longer results to 159 characters and still ends them with a null.
std::string Fmt(const char* format, int n) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

using testsupport::ReadText;
using PageHost = testsupport::SkinPageHost;

// Owns the windows a test opens and the process-wide screen and language state they are built
// against. Tests that go through many layouts clear hosts_ after each one, so only one page window
// exists at a time.
class SkinPagesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body but still run TearDown, so no page is
  // checked without its English texts.
  void SetUp() override {
    testsupport::ResetKitScreen(W(KELVORIN_SKIN_DIR));
    ASSERT_TRUE(testsupport::ResetLanguage(u"Languages\\English.xml"));
  }
  // The windows go first: they were created under this screen and language state and must not
  // outlive it.
  void TearDown() override {
    hosts_.clear();
    testsupport::ResetKitScreen();
    testsupport::ResetLanguage();
  }

  // Builds one layout file in a window of its own and returns a reference that stays good until
  // hosts_ is cleared. Load errors are reported with EXPECT because gtest's ASSERT macros only
  // work in functions returning void; the caller goes on with the host either way.
  PageHost& Open(const std::string& file) {
    hosts_.push_back(std::make_unique<PageHost>(file, KELVORIN_SKIN_DIR));
    PageHost& host = *hosts_.back();
    host.Create(0, u"page", kit::WS_POPUP, 0);
    EXPECT_TRUE(host.Errors().empty()) << file << ": " << (host.Errors().empty() ? "" : host.Errors().front());
    return host;
  }

  // Held by pointer so that a reference returned by Open survives the vector growing on a later
  // Open.
  std::vector<std::unique_ptr<PageHost>> hosts_;
};

// ---- the inventory -------------------------------------------------------------

enum class Kind { Any, Container, Tab, Button, Option, Check, Edit, Label, Slider, Combo, Gif, Tree, TreeNode, MacroList };

// The array is indexed by the enum's value, so its order has to follow Kind exactly. A kind added
// in the middle of the enum needs its text at the same position here.
const char* KindName(Kind k) {
  static const char* names[] = {"any",    "container", "tab layout", "button", "option",    "check box", "edit",
                                "label",  "slider",    "combo",      "GIF",    "tree view", "tree node", "macro list"};
  return names[static_cast<int>(k)];
}

// Decides the kind by dynamic_cast, which accepts derived classes too; the extra casts below rule
// out the more special kinds where a loose match would hide a wrong control. A null control fails
// every kind but Any and MacroList, which is left to the host, so callers test for null first.
bool IsKind(const PageHost& host, kit::CControlUI* c, Kind k) {
  using namespace kit;
  switch (k) {
    case Kind::Any:
      return true;
    case Kind::Container:
      return dynamic_cast<CContainerUI*>(c) != nullptr;
    case Kind::Tab:
      return dynamic_cast<CTabLayoutUI*>(c) != nullptr;
    case Kind::Button:
      // The second cast keeps an option or a check box from passing where the inventory asks for a
      // plain button.
      return dynamic_cast<CButtonUI*>(c) != nullptr && dynamic_cast<COptionUI*>(c) == nullptr;
    case Kind::Option:
      // An option must also belong to a group: one whose group is empty fails here even though its
      // class is right, since without a group it can't exclude its neighbours.
      return dynamic_cast<COptionUI*>(c) != nullptr && dynamic_cast<CCheckBoxUI*>(c) == nullptr &&
             !dynamic_cast<COptionUI*>(c)->GetGroup().IsEmpty();
    case Kind::Check:
      return dynamic_cast<CCheckBoxUI*>(c) != nullptr;
    case Kind::Edit:
      return dynamic_cast<CEditUI*>(c) != nullptr;
    case Kind::Label:
      // Buttons, edits and progress bars are turned away so that a control which merely shares the
      // label's base does not count as a label.
      return dynamic_cast<CLabelUI*>(c) != nullptr && dynamic_cast<CButtonUI*>(c) == nullptr &&
             dynamic_cast<CEditUI*>(c) == nullptr && dynamic_cast<CProgressUI*>(c) == nullptr;
    case Kind::Slider:
      return dynamic_cast<CSliderUI*>(c) != nullptr;
    case Kind::Combo:
      return dynamic_cast<CComboUI*>(c) != nullptr;
    case Kind::Gif:
      return dynamic_cast<CGifAnimUI*>(c) != nullptr;
    case Kind::Tree:
      return dynamic_cast<CTreeViewUI*>(c) != nullptr;
    case Kind::TreeNode:
      return dynamic_cast<CTreeNodeUI*>(c) != nullptr;
    case Kind::MacroList:
      return host.IsMacroList(c);
  }
  // Reached only for a value outside the enum; every listed kind returns from the switch.
  return false;
}

using Inventory = std::vector<std::pair<std::string, Kind>>;

// Appends without looking for duplicates; a name listed twice is simply checked twice.
void Add(Inventory& inv, Kind k, std::initializer_list<std::string> names) {
  for (const auto& n : names) inv.emplace_back(n, k);
}
// Both ends are included, so 1 to 7 gives seven entries; a first above last adds nothing.
void AddRange(Inventory& inv, Kind k, const char* format, int first, int last) {
  for (int n = first; n <= last; ++n) inv.emplace_back(Fmt(format, n), k);
}
// "%s" in a name stands for the family code.
std::string S(const std::string& pattern, const std::string& c) {
  // Puts the code in for every "%s" and leaves "%d" alone for Fmt to fill later. The search
  // restarts at the beginning after each replacement, so a code that itself contained "%s" would
  // never let the loop end.
  std::string out = pattern;
  for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s")) out.replace(at, 2, c);
  return out;
}
void AddC(Inventory& inv, Kind k, const std::string& c, std::initializer_list<std::string> patterns) {
  for (const auto& p : patterns) inv.emplace_back(S(p, c), k);
}
// The family code goes in before the number, because Fmt passes a single int and a "%s" left in
// the format would read an argument that isn't there. With code N8PA, "result_DPI%d_slider_%s"
// becomes "result_DPI%d_slider_N8PA" and then "result_DPI1_slider_N8PA" up to 7.
void AddRangeC(Inventory& inv, Kind k, const std::string& c, const std::string& pattern, int first, int last) {
  AddRange(inv, k, S(pattern, c).c_str(), first, last);
}

// The keyboard has a single layout, so its names are written out in full instead of going through
// the family patterns.
Inventory KeyboardInventory() {
  Inventory inv;
  Add(inv, Kind::Container, {"device_keyboard_page", "key_button_container"});
  Add(inv, Kind::Button, {"FN_Setting", "macro_manager", "write_data_R4K", "reset_data_R4K", "save_data_R4K",
                          "import_data_R4K"});
  Add(inv, Kind::Option, {"profile0", "profile1"});
  Add(inv, Kind::Combo, {"led_type_combo"});
  Add(inv, Kind::Slider, {"led_Speed", "led_light"});
  // The spelling "led_Speed_dispaly" is the key the lookup uses; it has to match the layout letter
  // for letter, here and in the T2W list.
  Add(inv, Kind::Label, {"led_Speed_dispaly", "led_light_display"});
  Add(inv, Kind::Check, {"led_sync"});
  Add(inv, Kind::Gif, {"loading_gif"});
  return inv;
}

// Parts every mouse page has.
void AddMouseCommon(Inventory& inv, const std::string& c) {
  // Asked for as a tab layout and not just a container, since later tests call GetCount and
  // SelectTab on this control.
  inv.emplace_back(S("Setting_switch_%s", c), Kind::Tab);
  AddC(inv, Kind::Button, c,
       {"profile1_%s", "profile2_%s", "macro_manager_%s", "advanced_Settings_%s", "led_Settings_%s", "save_data_%s",
        "import_data_%s", "web_data_%s", "result_default_mouse_system_%s", "mouse_led_gif_button_%s"});
  AddC(inv, Kind::Option, c, {"option_profile1_%s", "option_profile2_%s"});
  // Eight keys, each with a separate icon button. The same eight stands as text in the profile
  // page's user data, which SkinDataThePagesReadIsConsistent compares.
  AddRangeC(inv, Kind::Button, c, "profile_key_%s_%d", 1, 8);
  AddRangeC(inv, Kind::Button, c, "profile_key_icon_%s_%d", 1, 8);
  inv.emplace_back(S("result_DPI_count_setting_%s", c), Kind::Combo);
  // Each of the seven DPI rows is an option, a slider, a value label and a colour button sharing
  // one row number, so a change in the number of rows touches all four ranges and the 1 to 7 loop
  // in the skin data test.
  AddRangeC(inv, Kind::Option, c, "result_DPI%d_check_%s", 1, 7);
  AddRangeC(inv, Kind::Slider, c, "result_DPI%d_slider_%s", 1, 7);
  AddRangeC(inv, Kind::Label, c, "result_DPI%d_edit_%s", 1, 7);
  AddRangeC(inv, Kind::Button, c, "result_DPI%d_color_%s", 1, 7);
  AddC(inv, Kind::Check, c, {"result_mouse_system_iscontrol_%s", "result_mouse_system_isscreen_%s"});
  AddC(inv, Kind::Slider, c,
       {"mouse_system_speed_%s", "mouse_system_double_speed_%s", "mouse_system_screen_speed_%s"});
  inv.emplace_back(S("mouse_led_gif_%s", c), Kind::Gif);
}

// Meant for N8PA, N8PC and N8RB only: the last else branch below takes whatever is not N8PA or
// N8PC as N8RB and adds names with that code written in.
Inventory N8Inventory(const std::string& c) {
  Inventory inv;
  AddMouseCommon(inv, c);
  inv.emplace_back(S("device_Mouse_%s_page", c), Kind::Container);
  // N8RB's profile container has the profile number in its name, so the common pattern does not
  // fit it; the skin data test makes the same choice.
  inv.emplace_back(c == "N8RB" ? "profile1_page_N8RB" : S("profile_page_%s", c), Kind::Container);
  inv.emplace_back(S("fire_macro_Settings_%s", c), Kind::Button);
  // Only N8PA and N8PC have a third profile; the first two come from AddMouseCommon.
  if (c != "N8RB") {
    AddC(inv, Kind::Button, c, {"profile3_%s"});
    AddC(inv, Kind::Option, c, {"option_profile3_%s"});
  }
  AddRangeC(inv, Kind::Button, c, "result_report_icon_rate%d_%s", 1, 4);
  AddRangeC(inv, Kind::Option, c, "result_report_rate%d_%s", 1, 4);
  AddC(inv, Kind::Option, c, {"result_LED_light_all_%s", "result_LED_light_half_%s"});
  inv.emplace_back(S("result_mode_speed_%s", c), Kind::Slider);
  AddRangeC(inv, Kind::Edit, c, "result_fire_count%d_%s", 1, 3);
  AddRangeC(inv, Kind::Edit, c, "result_fire_time%d_%s", 1, 3);
  AddRangeC(inv, Kind::Check, c, "result_fire_continue%d_%s", 1, 3);
  // The lighting modes have different names in each family, so they are listed whole instead of
  // being built from a pattern.
  if (c == "N8PA") {
    Add(inv, Kind::Option,
        {"result_LED_mode_DPI_color_breath_N8PA", "result_LED_mode_Colorful_light_N8PA", "result_LED_mode_rainbow_N8PA",
         "result_LED_mode_flow_light_N8PA", "result_LED_mode_waltz_N8PA", "result_LED_mode_4_seasons_N8PA",
         "result_LED_mode_off_N8PA"});
    Add(inv, Kind::Button, {"reset_data_N8PA_1", "reset_data_N8PA_2", "reset_data_N8PA_3"});
  } else if (c == "N8PC") {
    // In N8PC the reset buttons carry their number before the family code, in the other two after
    // it, which is why no common range covers them.
    Add(inv, Kind::Option,
        {"result_LED_mode_off_N8PC", "result_LED_mode_Random_N8PC", "result_LED_mode_Breath_in_turn_N8PC",
         "result_LED_mode_Fixed_Color_N8PC", "result_LED_mode_Mixed_Color_N8PC", "result_LED_mode_DPI_Color_N8PC"});
    Add(inv, Kind::Button, {"reset_data1_N8PC", "reset_data2_N8PC", "reset_data3_N8PC"});
  } else {
    // These modes are told apart by number, 0 to 6, and the skin data test expects each option's
    // user data to hold that same number.
    AddRange(inv, Kind::Option, "result_LED_mode_%d_N8RB", 0, 6);
    Add(inv, Kind::Button, {"reset_data_N8RB_1", "reset_data_N8RB_2", "reset_data_N8RB_3"});
    // The "+" and "-" are ordinary characters of the names; nothing in the lookup or in Fmt treats
    // them specially.
    Add(inv, Kind::Check,
        {"result_back_key_switch_led_N8RB", "result_middle_key_switch_mode_N8RB", "result_back_key_switch_mode_N8RB",
         "result_forward_key_switch_mode_N8RB", "result_cpi_key_switch_mode_N8RB", "result_cpi+_key_switch_mode_N8RB",
         "result_cpi-_key_switch_mode_N8RB", "result_gun_key_switch_mode_N8RB"});
  }
  return inv;
}

// Serves both T2W and T2W_Driver. The shared controls go through patterns, while those only one of
// the two has are written out in the branches at the end.
Inventory T2WInventory(const std::string& c) {
  const bool driver = c == "T2W_Driver";
  Inventory inv;
  AddMouseCommon(inv, c);
  // Written out because the plain T2W page spells its code "T2w" here, which the pattern with
  // "T2W" would not produce.
  inv.emplace_back(driver ? "device_Mouse_T2W_Driver_page" : "device_Mouse_T2w_page", Kind::Container);
  inv.emplace_back(S("profile_page_%s", c), Kind::Container);
  AddC(inv, Kind::Check, c,
       {"result_middle_key_switch_pro_%s", "result_cpi_key_switch_pro_%s", "result_gun_key_switch_pro_%s",
        "result_fire_continue_%s"});
  AddC(inv, Kind::Option, c, {"result_LED_status_on_%s", "result_LED_status_off_%s"});
  AddC(inv, Kind::Option, c,
       {"result_LED_mode_rainbow_%s", "result_LED_mode_random_leisure_%s", "result_LED_mode_random_sleep_%s",
        "result_LED_mode_random_sport_%s", "result_LED_mode_DPI_color_breath_%s", "result_LED_mode_DPI_light_on_%s",
        "result_LED_mode_off_%s"});
  AddC(inv, Kind::Slider, c, {"led_light_%s", "led_Speed_%s"});
  AddC(inv, Kind::Label, c, {"led_light_display_%s", "led_Speed_dispaly_%s"});
  AddC(inv, Kind::Edit, c, {"result_fire_count_%s", "result_fire_time_%s"});
  // The trailing _1 to _3 are part of the patterns; S only replaces the "%s", so "reset_data_%s_1"
  // becomes "reset_data_T2W_1".
  AddC(inv, Kind::Button, c,
       {"write_data_%s", "reset_data_%s_1", "reset_data_%s_2", "reset_data_%s_3"});
  if (driver) {
    Add(inv, Kind::Check,
        {"result_middle_key_switch_pro1_T2W_Driver", "result_middle_key_switch_pro2_T2W_Driver",
         "result_cpi_key_switch_pro1_T2W_Driver", "result_cpi_key_switch_pro2_T2W_Driver",
         "result_gun_key_switch_pro2_T2W_Driver"});
  } else {
    Add(inv, Kind::Button, {"fire_macro_Settings_T2W"});
    Add(inv, Kind::Check,
        {"result_B4CPI_On_Off_T2W", "result_LCPI_On_Off_T2W", "result_FireFn_On_Off_T2W", "result_SaveKey_On_Off_T2W"});
    Add(inv, Kind::Option, {"result_LED_light_all_T2W", "result_LED_light_half_T2W"});
    Add(inv, Kind::Slider, {"result_mode_speed_T2W"});
  }
  return inv;
}

// Each colour yields two options in the strip panel, one for the transition and one for the
// background, so these eight words stand for sixteen controls.
const char* const kColours[] = {"red", "green", "blue", "yellow", "cyan", "purple", "white", "orange"};

Inventory UartInventory() {
  Inventory inv;
  // The first seven containers are the groups an effect can show or hide, in the order
  // LedStripEffectsCarryValidLayoutSpecs reads them; the last two are not addressed by an effect's
  // seven pieces.
  Add(inv, Kind::Container,
      {"uart_LED_direction_N8PA", "uart_LED_speed_N8PA", "uart_LED_loop_count_corlor_N8PA", "uart_LED_RGB_N8PA",
       "uart_LED_Step_RGB_N8PA", "uart_LED_transition_bg_color_N8PA", "uart_LED_voice_type_N8PA",
       "uart_LED_transition_color_N8PA", "uart_LED_bg_color_N8PA"});
  Add(inv, Kind::Label, {"current_uart_led_mode_N8PA", "uart_LED_voice_level_display_N8PA"});
  for (const char* d : {"loop", "left2right", "right2left", "up2down", "down2up", "left_change_right", "down_change_up"}) {
    inv.emplace_back(std::string("result_uart_LED_direction_") + d + "_N8PA", Kind::Option);
  }
  Add(inv, Kind::Slider, {"result_uart_mode_speed_N8PA", "uart_LED_voice_level_setting_N8PA"});
  Add(inv, Kind::Edit, {"result_uart_LED_loop_count_direction_N8PA", "result_uart_LED_loop_count_color_N8PA"});
  for (const char* col : kColours) {
    inv.emplace_back(std::string("result_uart_LED_transition_") + col + "_N8PA", Kind::Option);
    inv.emplace_back(std::string("result_uart_LED_bg_") + col + "_N8PA", Kind::Option);
  }
  Add(inv, Kind::Check,
      {"result_uart_LED_transition_bg_color_enable_N8PA", "uart_LED_voice_enable_setting_N8PA",
       "uart_LED_test_enable_setting_N8PA", "uart_LED_power_on_off_N8PA"});
  Add(inv, Kind::Button, {"result_uart_RGB_N8PA", "result_uart_Step_RGB_N8PA"});
  // Eight combos and eight mode options, numbered from 1. Of the combos, only the first has its
  // items examined, in LedStripEffectsCarryValidLayoutSpecs.
  AddRange(inv, Kind::Combo, "result_led_switch_N8PA_%d", 1, 8);
  AddRange(inv, Kind::Option, "result_uart_led_mode_N8PA_%d", 1, 8);
  Add(inv, Kind::Option, {"result_uart_LED_voice_rhythm_N8PA", "result_uart_LED_voice_classic_N8PA"});
  return inv;
}

// Used unchanged as the middle part of button names, hyphen and underscore included: "SCAR-L" with
// N8PA gives "gun_SCAR-L_N8PA".
const char* const kGuns[] = {"AKM", "M16", "M4", "UMP9", "SCAR-L", "556mm_Fire", "762mm_Fire"};

// Three designs share this function: T2W returns early with its own three rows, N8RB returns with
// one set of unnumbered fields, and the N8 codes left over get three numbered rows.
Inventory FireInventory(const std::string& c) {
  Inventory inv;
  for (const char* g : kGuns) inv.emplace_back(std::string("gun_") + g + "_" + c, Kind::Button);
  if (c == "T2W") {
    AddRangeC(inv, Kind::Check, c, "fire_stop_check_%d_%s", 1, 3);
    AddRangeC(inv, Kind::Edit, c, "result_fire_count%d_%s", 1, 3);
    AddRangeC(inv, Kind::Edit, c, "result_fire_Y-Axis%d_%s", 1, 3);
    AddRangeC(inv, Kind::Edit, c, "result_fire_Y-Axis_offset%d_%s", 1, 3);
    AddRangeC(inv, Kind::Edit, c, "result_fire_delay_times%d_%s", 1, 3);
    AddRangeC(inv, Kind::Button, c, "result_fire_color%d_%s", 1, 3);
    return inv;
  }
  // Placed after the T2W return because that panel is not expected to have this check box.
  inv.emplace_back(S("keep_left_check_%s", c), Kind::Check);
  if (c == "N8RB") {
    Add(inv, Kind::Edit,
        {"result_fire_count_N8RB", "result_fire_X_Value_N8RB", "result_fire_X_Adjustment_Value_N8RB",
         "result_fire_Y_Value_N8RB", "result_fire_Y_Adjustment_Value_N8RB", "result_fire_shoot_time_Value_N8RB"});
    Add(inv, Kind::Button, {"result_fire_color_N8RB"});
    return inv;
  }
  // Six patterns over three rows make eighteen edits, with names such as
  // "result_fire_X_Value2_N8PA".
  for (const char* p : {"result_fire_gun_count%d_%s", "result_fire_X_Value%d_%s", "result_fire_X_Adjustment_Value%d_%s",
                        "result_fire_Y_Value%d_%s", "result_fire_Y_Adjustment_Value%d_%s",
                        "result_fire_shoot_time_Value%d_%s"}) {
    AddRangeC(inv, Kind::Edit, c, p, 1, 3);
  }
  AddRangeC(inv, Kind::Button, c, "result_fire_color%d_%s", 1, 3);
  return inv;
}

// A family has two macro panels. The folder one shows its macros in a tree with a sample node, the
// file one in a flat macro list; the content list is a macro list in both.
Inventory MacroInventory(const std::string& c, bool folder) {
  Inventory inv;
  inv.emplace_back(S("Macro_Info_list_%s", c), folder ? Kind::Tree : Kind::MacroList);
  inv.emplace_back(S("Macro_Content_list_%s", c), Kind::MacroList);
  AddC(inv, Kind::Button, c, {"recordButton_%s", "AddMacroButton_%s", "DeleteMacroButton_%s"});
  AddC(inv, Kind::Option, c, {"delay_record_%s", "delay_setting_%s", "delay_no_%s", "circle_setting_%s"});
  AddC(inv, Kind::Edit, c, {"delay_edit_%s", "circle_edit_%s"});
  inv.emplace_back(S("macro_insert_combo_%s", c), Kind::Combo);
  AddC(inv, Kind::Container, c, {"macro_edit_layout_%s", "macro_edit_container_%s"});
  // The repeat options differ by family: N8RB has its own three, the others share circle_all, and
  // the two T2W codes add stop and continue to it.
  if (c == "N8RB") {
    Add(inv, Kind::Option, {"circle_stop_any_key_N8RB", "circle_stop_N8RB", "circle_continue_N8RB"});
  } else {
    inv.emplace_back(S("circle_all_%s", c), Kind::Option);
  }
  if (c == "T2W" || c == "T2W_Driver") AddC(inv, Kind::Option, c, {"circle_stop_%s", "circle_continue_%s"});
  // The sample node exists only where there is a tree.
  // MacroPanelsOfferTheSevenInsertStepsAndListMenus expects it to be hidden.
  if (folder) inv.emplace_back(S("Macro_Info_list_sample_%s", c), Kind::TreeNode);
  // The random time pair is asked for only in N8RB's folder panel, not in its file panel.
  if (folder && c == "N8RB") {
    Add(inv, Kind::Check, {"random_time_check_N8RB"});
    Add(inv, Kind::Edit, {"random_time_edit_N8RB"});
  }
  return inv;
}

// The codes that have a mouse page and both macro panels. Rapid-fire panels are listed separately
// wherever they are needed, because T2W_Driver has none among these layouts.
const std::vector<std::string> kFamilies = {"T2W", "T2W_Driver", "N8PA", "N8PC", "N8RB"};

// One skin file with the names and kinds it must hold.
struct LayoutCase {
  std::string file;
  Inventory inventory;
};

// Twenty-one layouts: the keyboard page, the strip panel, five mouse pages, four rapid-fire panels
// and two macro panels for each of five families. A new skin file is checked by the inventory test
// only once it is added here.
std::vector<LayoutCase> AllLayouts() {
  std::vector<LayoutCase> cases = {{"KeyboardPage.xml", KeyboardInventory()},
                                   {"UartLedEdit_N8PA.xml", UartInventory()}};
  // The loop variable is a std::string because the braced list holds bare literals, and
  // "MousePage_" + c needs a string on one side to compile.
  for (const std::string c : {"N8PA", "N8PC", "N8RB"}) cases.push_back({"MousePage_" + c + ".xml", N8Inventory(c)});
  for (const std::string c : {"T2W", "T2W_Driver"}) cases.push_back({"MousePage_" + c + ".xml", T2WInventory(c)});
  for (const std::string c : {"N8PA", "N8PC", "N8RB", "T2W"}) cases.push_back({"FireKeyEdit_" + c + ".xml", FireInventory(c)});
  for (const auto& c : kFamilies) {
    cases.push_back({"MacroManagerFile_" + c + ".xml", MacroInventory(c, false)});
    cases.push_back({"MacroManagerFolder_" + c + ".xml", MacroInventory(c, true)});
  }
  return cases;
}

TEST_F(SkinPagesTest, EveryLayoutHoldsEveryNamedControlWithItsKind) {
  for (const LayoutCase& layout : AllLayouts()) {
    SCOPED_TRACE(layout.file);
    PageHost& host = Open(layout.file);
    // Fatal on purpose: when nothing was built, every lookup below would fail and bury the cause.
    ASSERT_FALSE(host.Built().empty());
    for (const auto& [name, kind] : layout.inventory) {
      kit::CControlUI* c = host.Find(name);
      // Non-fatal, so one run reports all the missing names of a layout; the null test that
      // follows keeps a missing control from being reported a second time as the wrong kind.
      EXPECT_NE(c, nullptr) << name << " is missing";
      if (c != nullptr) {
        EXPECT_TRUE(IsKind(host, c, kind)) << name << " is not a " << KindName(kind);
      }
    }
    // Destroys the window, so host dangles from here on; the next round opens its own.
    hosts_.clear();
  }
}

// The pages with the panels their tags stand for, one window as in the program.
TEST_F(SkinPagesTest, PagesBuildTheirPanelsAndNamesAreUniqueInTheWindow) {
  // For each page, the exact set of panel files it must pull in: one too many fails just like one
  // too few. An empty list means the page builds nothing but itself. N8RB is the one that takes
  // the folder version of the macro panel.
  const std::map<std::string, std::vector<std::string>> panels = {
      {"MousePage_N8PA.xml", {"MacroManagerFile_N8PA.xml", "UartLedEdit_N8PA.xml", "FireKeyEdit_N8PA.xml"}},
      {"MousePage_N8PC.xml", {"MacroManagerFile_N8PC.xml", "FireKeyEdit_N8PC.xml"}},
      {"MousePage_N8RB.xml", {"MacroManagerFolder_N8RB.xml", "FireKeyEdit_N8RB.xml"}},
      {"MousePage_T2W.xml", {"MacroManagerFile_T2W.xml", "FireKeyEdit_T2W.xml"}},
      {"MousePage_T2W_Driver.xml", {"MacroManagerFile_T2W_Driver.xml"}},
      {"KeyboardPage.xml", {}},
  };
  // Counts by text and not by control, since each page's window is gone before the next page is
  // opened while the totals run on over all six.
  std::map<std::string, int> all;
  for (const auto& [page, expected] : panels) {
    SCOPED_TRACE(page);
    PageHost& host = Open(page);
    std::vector<std::string> built;
    for (const auto& file : host.Built()) {
      // Built lists the page's own file along with its panels, and only the panels are compared.
      if (file != page) built.push_back(file);
    }
    // Both lists are sorted because the order in which panels are built is not part of the check.
    std::sort(built.begin(), built.end());
    std::vector<std::string> want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(built, want);
    // Controls without a name can't clash, and host_root belongs to the test window: it would turn
    // up once for every page and count as a duplicate.
    for (kit::CControlUI* c : host.GetPaintManager().FindControls(
             [](kit::CControlUI* c) { return !c->GetName().IsEmpty() && c->GetName() != u"host_root"; })) {
      ++all[c->GetName().ToUtf8()];
    }
    hosts_.clear();
  }
  // All six pages live in the main window: no name twice (kit controls of the
  // same window compare names without case).
  std::map<std::string, std::vector<std::string>> lower;
  for (const auto& [name, count] : all) {
    EXPECT_EQ(count, 1) << name;
    std::string l = name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lower[l].push_back(name);
  }
  // Catches names that differ only in case, which the exact count above lets through: "Led_Light"
  // and "led_light" each count once but land in the same entry here.
  for (const auto& [l, names] : lower) EXPECT_EQ(names.size(), 1u) << l;
  // Keeps the test from passing on nothing: with an empty map both loops above would succeed.
  EXPECT_GT(all.size(), 600u);
}

// Values the pages and panels read from the skin.
TEST_F(SkinPagesTest, SkinDataThePagesReadIsConsistent) {
  for (const std::string c : {"T2W", "T2W_Driver", "N8PA", "N8PC", "N8RB"}) {
    SCOPED_TRACE(c);
    PageHost& host = Open("MousePage_" + c + ".xml");
    // rfind with position 0 can only match at the start, so this reads "begins with T2W" and holds
    // for T2W and T2W_Driver.
    const bool t2w = c.rfind("T2W", 0) == 0;
    // DPI value texts: one per slider position, each followed by a comma.
    const std::string texts = host.Find("result_DPI1_edit_" + c)->GetUserData().ToUtf8();
    // Must be fatal, as back() on an empty string is undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), ',');
    // With a comma after every value, the commas count the values: "400,800,1600," has three, so
    // its slider must run from 0 to 2.
    const auto positions = std::count(texts.begin(), texts.end(), ',');
    for (int n = 1; n <= 7; ++n) {
      // All seven sliders are measured against the text list of row 1, so every row must offer the
      // same number of steps.
      auto* slider = dynamic_cast<kit::CSliderUI*>(host.Find(Fmt("result_DPI%d_slider_", n) + c));
      ASSERT_NE(slider, nullptr);
      EXPECT_EQ(slider->GetMinValue(), 0);
      EXPECT_EQ(slider->GetMaxValue(), positions - 1);
    }
    auto* count = dynamic_cast<kit::CComboUI*>(host.Find("result_DPI_count_setting_" + c));
    // The T2W pages start at two DPI levels and the others at one, both ending at seven: 2 to 7
    // makes six entries, 1 to 7 makes seven.
    ASSERT_EQ(count->GetCount(), t2w ? 6 : 7);
    EXPECT_EQ(count->GetItemAt(0)->GetText(), t2w ? u"2" : u"1");
    EXPECT_EQ(count->GetItemAt(count->GetCount() - 1)->GetText(), u"7");
    // Button count, the single-profile label hidden, the first profile label's colours.
    const std::string page = c == "N8RB" ? "profile1_page_N8RB" : "profile_page_" + c;
    EXPECT_EQ(host.Find(page)->GetUserData(), u"8");
    // This label is optional, so a missing one is accepted; where it exists, it has to start
    // hidden.
    if (auto* single = host.Find("profile_" + c)) {
      EXPECT_FALSE(single->IsVisible());
    }
    const kit::CControlUI* first = host.Find("profile1_" + c);
    // Fails only if the pushed text colour is missing in both places it can come from: the custom
    // attribute is empty and the button's own value is 0.
    EXPECT_FALSE(first->GetCustomAttribute(u"pushedtextcolor").IsEmpty() &&
                 dynamic_cast<const kit::CButtonUI*>(first)->GetPushedTextColor() == 0);
    // The two states need different images, or the chosen profile would look like the rest.
    EXPECT_NE(dynamic_cast<const kit::CButtonUI*>(first)->GetNormalImage(),
              dynamic_cast<const kit::CButtonUI*>(first)->GetPushedImage());
    EXPECT_EQ(host.Find("web_data_" + c)->GetUserData().ToUtf8().rfind("https://", 0), 0u);
    for (const std::string pointer : {"mouse_system_speed_", "mouse_system_double_speed_"}) {
      auto* s = dynamic_cast<kit::CSliderUI*>(host.Find(pointer + c));
      EXPECT_EQ(s->GetMinValue(), 1);
      EXPECT_EQ(s->GetMaxValue(), 11);
    }
    // T2W_Driver's inventory has no such button, so looking it up there would give a null pointer
    // to call through.
    if (c != "T2W_Driver") {
      EXPECT_TRUE(host.Find("fire_macro_Settings_" + c)->IsVisible());
    }
    auto* tabs = dynamic_cast<kit::CTabLayoutUI*>(host.Find("Setting_switch_" + c));
    // Six tabs for N8PA, four for T2W_Driver and five for the rest. Adding or removing a tab in a
    // page has to be followed here.
    EXPECT_EQ(tabs->GetCount(), c == "N8PA" ? 6 : (c == "T2W_Driver" ? 4 : 5));
    hosts_.clear();
  }
  PageHost& rb = Open("MousePage_N8RB.xml");
  EXPECT_EQ(rb.Find("result_mode_speed_N8RB")->GetUserData(), u"RGB");
  for (int k = 0; k <= 6; ++k) EXPECT_EQ(rb.Find(Fmt("result_LED_mode_%d_N8RB", k))->GetUserData().ToUtf8(), std::to_string(k));
}

// Every effect of the LED strip panel says which option group children it shows.
TEST_F(SkinPagesTest, LedStripEffectsCarryValidLayoutSpecs) {
  PageHost& host = Open("UartLedEdit_N8PA.xml");
  auto* effects = dynamic_cast<kit::CComboUI*>(host.Find("result_led_switch_N8PA_1"));
  ASSERT_NE(effects, nullptr);
  ASSERT_EQ(effects->GetCount(), 32);
  // The order carries meaning: piece number g of an effect's user data speaks about groups[g], and
  // childNames below is filled in the same order.
  const char* const groups[] = {"uart_LED_direction_N8PA", "uart_LED_speed_N8PA", "uart_LED_loop_count_corlor_N8PA",
                                "uart_LED_RGB_N8PA", "uart_LED_Step_RGB_N8PA", "uart_LED_transition_bg_color_N8PA",
                                "uart_LED_voice_type_N8PA"};
  std::vector<std::set<std::string>> childNames;
  for (const char* g : groups) {
    auto* group = dynamic_cast<kit::CContainerUI*>(host.Find(g));
    ASSERT_NE(group, nullptr) << g;
    std::set<std::string> names;
    for (int i = 0; i < group->GetCount(); ++i) {
      // A child's user data is the name by which effects refer to it, so an empty one could never
      // be picked out.
      EXPECT_FALSE(group->GetItemAt(i)->GetUserData().IsEmpty()) << g << " child " << i;
      names.insert(group->GetItemAt(i)->GetUserData().ToUtf8());
    }
    childNames.push_back(names);
  }
  for (int i = 0; i < effects->GetCount(); ++i) {
    SCOPED_TRACE(i);
    auto* item = dynamic_cast<kit::CListLabelElementUI*>(effects->GetItemAt(i));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsResourceText());
    // A lookup that returns its own argument has found no text for the id.
    EXPECT_NE(kit::CTextResources::LookupText(item->GetText()), item->GetText()) << "the effect's name is a text id";
    std::string layout = item->GetUserData().ToUtf8();
    std::vector<std::string> pieces;
    // Takes off one piece with its ";" per round, so the separator also has to close the last
    // piece. "a;b;" gives a and b and leaves nothing, while "a;b" leaves "b" behind and fails the
    // check that layout is empty.
    for (size_t at; (at = layout.find(';')) != std::string::npos; layout.erase(0, at + 1)) pieces.push_back(layout.substr(0, at));
    // Fatal because the loop below indexes pieces 0 to 6.
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_TRUE(layout.empty());
    for (size_t g = 0; g < 7; ++g) {
      const std::string& piece = pieces[g];
      // These two words address the whole group, so there are no child names to look up.
      if (piece == "all-true" || piece == "all-false") continue;
      // Named parts: every name is a child of that group.
      static const std::regex name(R"(([A-Za-z0-9_]+),)");
      // Each name is matched together with the comma that ends it, and the capture leaves the
      // comma out: "left,right," is checked as left and then right.
      for (auto it = std::sregex_iterator(piece.begin(), piece.end(), name); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(childNames[g].count((*it)[1].str()), 1u) << piece;
      }
    }
  }
  // Entry 16 shows the step colour, entry 21 the plain colour (both take the DPI colour).
  auto piece = [&](int entry, int group) {
    // Drops as many pieces as the group's index and returns the next one, without its ";". So
    // piece(16, 4) skips four and reads the fifth, for uart_LED_Step_RGB_N8PA, and piece(21, 3)
    // reads the fourth, for uart_LED_RGB_N8PA.
    std::string layout = effects->GetItemAt(entry)->GetUserData().ToUtf8();
    for (int g = 0; g < group; ++g) layout.erase(0, layout.find(';') + 1);
    return layout.substr(0, layout.find(';'));
  };
  EXPECT_EQ(piece(16, 4), "all-true");
  EXPECT_EQ(piece(21, 3), "all-true");
  EXPECT_TRUE(dynamic_cast<kit::CLabelUI*>(host.Find("current_uart_led_mode_N8PA"))->IsResourceText());
}

TEST_F(SkinPagesTest, KeyboardKeysAreNumberedChildrenOfTheKeyContainer) {
  PageHost& host = Open("KeyboardPage.xml");
  auto* keys = dynamic_cast<kit::CContainerUI*>(host.Find("key_button_container"));
  ASSERT_NE(keys, nullptr);
  // More than 60 and at most 152 keys; the lower bound also keeps the loop below from passing on
  // an empty container.
  ASSERT_GT(keys->GetCount(), 60);
  ASSERT_LE(keys->GetCount(), 152);
  for (int i = 0; i < keys->GetCount(); ++i) {
    // A key's name is its position in upper-case hex with at least two digits: child 10 must be
    // KB_0A, child 31 KB_1F. Reordering keys, or putting a spacer among them, shifts every name
    // after it and fails here.
    EXPECT_EQ(keys->GetItemAt(i)->GetName().ToUtf8(), Fmt("KB_%02X", i));
    EXPECT_NE(dynamic_cast<kit::CButtonUI*>(keys->GetItemAt(i)), nullptr);
  }
  // The animation has to start hidden, as the page is tested right after it was built.
  EXPECT_FALSE(host.Find("loading_gif")->IsVisible());
}

TEST_F(SkinPagesTest, MacroPanelsOfferTheSevenInsertStepsAndListMenus) {
  for (const auto& c : kFamilies) {
    for (const std::string kind : {"File", "Folder"}) {
      SCOPED_TRACE(kind + c);
      PageHost& host = Open("MacroManager" + kind + "_" + c + ".xml");
      EXPECT_EQ(dynamic_cast<kit::CComboUI*>(host.Find("macro_insert_combo_" + c))->GetCount(), 7);
      for (const std::string list : {"Macro_Info_list_", "Macro_Content_list_"}) {
        // One cast for both kinds of panel: the folder's tree and the macro lists all have to pass
        // as a CListUI to offer the context menu.
        auto* l = dynamic_cast<kit::CListUI*>(host.Find(list + c));
        ASSERT_NE(l, nullptr) << list;
        EXPECT_TRUE(l->IsContextMenuUsed()) << list;
      }
      if (kind == "Folder") {
        EXPECT_FALSE(host.Find("Macro_Info_list_sample_" + c)->IsVisible());
      }
      // Compared with the caption id itself, so the result does not depend on the loaded language.
      EXPECT_EQ(host.Find("recordButton_" + c)->GetText(), u"*042");
      hosts_.clear();
    }
  }
}

// ---- one design per family ---------------------------------------------------------

// The file without the parts marked as the family's own and without comments.
std::string SharedPart(const std::string& file) {
  // The marked parts have to go before the comments: their markers are comments themselves, and
  // without them the family's own controls would stay in the text. The lazy [\s\S]*? runs over
  // line ends and stops at the nearest closing marker, so shared text between two marked parts is
  // kept.
  std::string text = ReadText(std::filesystem::path(KELVORIN_SKIN_SOURCE) / "XML" / file);
  text = std::regex_replace(text, std::regex(R"(<!-- variant -->[\s\S]*?<!-- /variant -->)"), "");
  return std::regex_replace(text, std::regex(R"(<!--[\s\S]*?-->)"), "");
}

// Goes on searching behind the inserted text, so the new text may contain the old one, as
// T2W_Driver contains T2W, without looping forever. An empty from would match at every position
// and never finish.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Plain TEST without the fixture, because only the source files are read and no window is made.
// Each copy has its code turned into the model's and must then equal the model line by line, apart
// from the marked parts.
TEST(SkinPagesFamilies, FamilyFilesDifferOnlyByCodeAndTheirMarkedParts) {
  struct Family {
    std::string model, copy, modelCode, copyCode;
  };
  std::vector<Family> families = {
      {"MousePage_N8PA.xml", "MousePage_N8PC.xml", "N8PA", "N8PC"},
      {"MousePage_N8PA.xml", "MousePage_N8RB.xml", "N8PA", "N8RB"},
      {"MousePage_T2W.xml", "MousePage_T2W_Driver.xml", "T2W", "T2W_Driver"},
      {"FireKeyEdit_N8PA.xml", "FireKeyEdit_N8PC.xml", "N8PA", "N8PC"},
      {"FireKeyEdit_N8PA.xml", "FireKeyEdit_N8RB.xml", "N8PA", "N8RB"},
  };
  for (const auto& c : kFamilies) {
    // N8PA is the model of all macro panels and needs no comparison with itself.
    if (c == "N8PA") continue;
    families.push_back({"MacroManagerFile_N8PA.xml", "MacroManagerFile_" + c + ".xml", "N8PA", c});
    families.push_back({"MacroManagerFolder_N8PA.xml", "MacroManagerFolder_" + c + ".xml", "N8PA", c});
  }
  for (const auto& f : families) {
    SCOPED_TRACE(f.copy);
    const std::string model = SharedPart(f.model);
    // Guards against a match of two nearly empty texts, as when most of the file had ended up
    // inside marked parts.
    ASSERT_GT(model.size(), 1000u);
    // The first line that differs, for a readable failure.
    std::istringstream a(Replace(SharedPart(f.copy), f.copyCode, f.modelCode));
    std::istringstream b(model);
    std::string la;
    std::string lb;
    int line = 0;
    bool same = true;
    // The sum is there to run both getline calls every round; with || the second would be skipped
    // whenever the first succeeded, and the files would fall out of step. The loop ends when
    // neither gives a line.
    while (same && (std::getline(a, la) ? 1 : 0) + (std::getline(b, lb) ? 1 : 0) > 0) {
      ++line;
      // Comparing the end-of-file flags catches a file that stops earlier, even if the lines so
      // far agree. It also counts a line break at the end of only one file as a difference.
      if (a.eof() != b.eof() || la != lb) same = false;
      if (a.eof() && b.eof()) break;
    }
    EXPECT_TRUE(same) << "line " << line << " of the shared part:\n  " << la << "\n  " << lb;
  }
  // The N8PA and N8PC rapid-fire panels are the same but for the code.
  EXPECT_EQ(Replace(ReadText(std::filesystem::path(KELVORIN_SKIN_SOURCE) / "XML" / "FireKeyEdit_N8PC.xml"), "N8PC", "N8PA"),
            Replace(ReadText(std::filesystem::path(KELVORIN_SKIN_SOURCE) / "XML" / "FireKeyEdit_N8PA.xml"), "N8PC", "N8PA"));
}

// Every caption id these layouts use has an English and a French text.
TEST(SkinPagesFamilies, CaptionIdsExistInBothLanguages) {
  const auto dir = std::filesystem::path(KELVORIN_SKIN_SOURCE);
  std::map<std::string, std::set<std::string>> ids;
  for (const char* lang : {"English.xml", "French.xml"}) {
    const std::string text = ReadText(dir / "Languages" / lang);
    // The rx delimiter is needed because the pattern contains )" itself, which would end a plain
    // raw string too early.
    static const std::regex id(R"rx(<Text id="(\*[0-9]+)")rx");
    // The iterators point into text, so it has to be a named variable that lives through the loop
    // and not a temporary.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
      ids[lang].insert((*it)[1].str());
    }
  }
  // T2W's rapid-fire panel is named here because the loop below adds that panel only for codes
  // beginning with N8.
  std::vector<std::string> files = {"KeyboardPage.xml", "UartLedEdit_N8PA.xml", "FireKeyEdit_T2W.xml"};
  for (const auto& c : kFamilies) {
    files.push_back("MousePage_" + c + ".xml");
    files.push_back("MacroManagerFile_" + c + ".xml");
    files.push_back("MacroManagerFolder_" + c + ".xml");
    if (c.rfind("N8", 0) == 0) files.push_back("FireKeyEdit_" + c + ".xml");
  }
  int used = 0;
  for (const auto& file : files) {
    const std::string text = ReadText(dir / "XML" / file);
    // Only captions and tooltips written as a star with exactly three digits count as ids; literal
    // texts are passed over.
    static const std::regex use(R"rx((?:text|tooltip)="(\*[0-9]{3})")rx");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it) {
      ++used;
      EXPECT_EQ(ids["English.xml"].count((*it)[1].str()), 1u) << file << " " << (*it)[1].str();
      EXPECT_EQ(ids["French.xml"].count((*it)[1].str()), 1u) << file << " " << (*it)[1].str();
    }
  }
  // Shows that the pattern really found captions; with no match at all the checks above would
  // never run.
  EXPECT_GT(used, 300);
}

// ---- what a person sees ----------------------------------------------------------------

constexpr kit::Color kBody = 0xFF1B1E24;
// Canvas pixels are compared with these two colours for exact equality, so a new page or card
// colour in the skin has to be carried over here.
constexpr kit::Color kCard = 0xFF23272F;

// Counts the pixels that differ from the background, after cutting the rectangle to the canvas.
// Right and bottom are excluded, so {1296, 0, 1310, 657} covers the 14 columns 1296 to 1309. An
// empty rectangle, or one outside the canvas, gives 0.
int InkIn(const kit::render::Canvas& canvas, const kit::Rect& rc, kit::Color background) {
  int ink = 0;
  for (int y = std::max(rc.top, 0); y < std::min(rc.bottom, canvas.Height()); ++y) {
    for (int x = std::max(rc.left, 0); x < std::min(rc.right, canvas.Width()); ++x) {
      ink += canvas.At(x, y) != background ? 1 : 0;
    }
  }
  return ink;
}

// Saves the picture only when KELVORIN_KEEP_SCREENSHOTS names a folder, which is created if need
// be; otherwise getenv returns null and nothing is written.
void Keep(kit::CPaintManagerUI& pm, const std::string& name) {
  if (const char* folder = std::getenv("KELVORIN_KEEP_SCREENSHOTS")) {
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(kit::render::SaveScreenshot(pm, (std::filesystem::path(folder) / name).string()));
  }
}

// One layout to draw and what to look at in it.
struct Shot {
  std::string file;
  std::string tabs;     // the page's tab layout, empty for a panel
  std::string caption;  // a control whose text must show on every tab
};

TEST_F(SkinPagesTest, EveryPageAndPanelDraws) {
  std::vector<Shot> shots = {{"KeyboardPage.xml", "", "write_data_R4K"}};
  for (const auto& c : kFamilies) shots.push_back({"MousePage_" + c + ".xml", "Setting_switch_" + c, "profile1_" + c});
  // The macro panels no page holds.
  for (const std::string c : {"T2W", "T2W_Driver", "N8PA", "N8PC"}) {
    shots.push_back({"MacroManagerFolder_" + c + ".xml", "", "AddMacroButton_" + c});
  }
  // N8RB is the reverse of the other four: its page holds the folder panel, so here the file panel
  // is the one left to draw by itself.
  shots.push_back({"MacroManagerFile_N8RB.xml", "", "AddMacroButton_N8RB"});
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    PageHost& host = Open(shot.file);
    auto& pm = host.GetPaintManager();
    auto* tabs = shot.tabs.empty() ? nullptr : dynamic_cast<kit::CTabLayoutUI*>(host.Find(shot.tabs));
    // A file without tabs goes through the loop once, so pages and panels share the same checks.
    const int count = tabs != nullptr ? tabs->GetCount() : 1;
    for (int tab = 0; tab < count; ++tab) {
      if (tabs != nullptr) tabs->SelectTab(tab);
      const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
      // Cuts off the four characters of ".xml": "KeyboardPage.xml" is saved as "KeyboardPage.png".
      const std::string base = shot.file.substr(0, shot.file.size() - 4);
      Keep(pm, tabs != nullptr ? base + "_tab" + std::to_string(tab) + ".png" : base + ".png");
      // Fatal, because the fixed coordinates below, up to (1307, 654), only make sense on a canvas
      // of this size.
      ASSERT_EQ(canvas.Width(), 1310);
      ASSERT_EQ(canvas.Height(), 657);
      EXPECT_EQ(canvas.At(2, 2), kBody);
      EXPECT_EQ(canvas.At(1307, 654), kBody);
      const kit::Rect caption = host.Find(shot.caption)->GetPos();
      EXPECT_FALSE(caption.IsEmpty());
      // The background is sampled one pixel inside the left edge at half height, where no letter
      // is expected; more than 30 pixels unlike it count as a drawn caption.
      EXPECT_GT(InkIn(canvas, caption, canvas.At(caption.left + 1, caption.top + caption.Height() / 2)), 30)
          << shot.caption << " shows its caption";
      // The visible tab holds cards: some of the area below the tab labels is card-coloured.
      int cards = 0;
      // A grid of 30 rows by 79 columns, 2370 samples in all, of which more than 200 must have the
      // card colour. Sampling every sixteenth pixel is enough to tell a filled tab from a bare
      // one.
      for (int y = 80; y < 560; y += 16) {
        for (int x = 24; x < 1280; x += 16) cards += canvas.At(x, y) == kCard ? 1 : 0;
      }
      EXPECT_GT(cards, 200) << "tab " << tab;
      // Nothing drawn past the right edge of the content (the 16-px margin stays empty).
      EXPECT_EQ(InkIn(canvas, {1296, 0, 1310, 657}, kBody), 0) << "tab " << tab;
    }
    hosts_.clear();
  }
}

// A whole frame of every page and tab is the same whatever the window's
// image held before (fills leave out only what later paint covers), plain,
// with a button hot and with the page disabled.
TEST_F(SkinPagesTest, EveryPageAndTabDrawsTheSameFrameWhateverTheImageHeldBefore) {
  std::vector<std::pair<std::string, std::string>> pages = {{"KeyboardPage.xml", ""}};
  for (const auto& c : kFamilies) pages.emplace_back("MousePage_" + c + ".xml", "Setting_switch_" + c);
  for (const auto& [file, tabsName] : pages) {
    SCOPED_TRACE(file);
    PageHost& host = Open(file);
    auto& pm = host.GetPaintManager();
    // Fills the canvas with a given colour, marks the whole surface for repaint and takes the
    // frame. Any pixel the painting leaves out keeps the fill colour.
    const auto frameOver = [&](kit::Color held) {
      pm.GetSurface().GetCanvas().Clear(held);
      pm.GetSurface().InvalidateAll();
      return kit::render::Snapshot(pm).ToRgba();
    };
    auto* tabs = tabsName.empty() ? nullptr : dynamic_cast<kit::CTabLayoutUI*>(host.Find(tabsName));
    // Collected once for the whole page, from all its tabs; that is why the hot case below still
    // asks whether each one is visible.
    const auto buttons = pm.FindControls([](kit::CControlUI* c) { return dynamic_cast<kit::CButtonUI*>(c) != nullptr; });
    ASSERT_FALSE(buttons.empty());
    const int count = tabs != nullptr ? tabs->GetCount() : 1;
    for (int tab = 0; tab < count; ++tab) {
      if (tabs != nullptr) tabs->SelectTab(tab);
      for (const char* state : {"plain", "hot", "disabled"}) {
        // Cleared at the start of each state, so the button made hot in one round is not still hot
        // in the disabled round or on the next tab.
        pm.SetHot(nullptr);
        pm.GetRootControl()->SetEnabled(std::string(state) != "disabled");
        if (std::string(state) == "hot") {
          // A visible button of the tab, a key cap on the keyboard's.
          for (auto* b : buttons) {
            // The loop does not stop at the first hit: each call replaces the one before, so the
            // last visible button with an area ends up hot.
            if (b->IsVisible() && !b->GetPos().IsEmpty()) pm.SetHot(b);
          }
        }
        // Two different fills under the same state: a pixel nobody paints comes out in one colour
        // in the first frame and in the other in the second, and the frames differ.
        const auto over = frameOver(0xFF000000);
        EXPECT_EQ(frameOver(0xFFFF00FF), over) << "tab " << tab << ", " << state;
      }
      // Undoes the disabled round before the next tab is selected.
      pm.GetRootControl()->SetEnabled(true);
    }
    hosts_.clear();
  }
}

// Each page's line that says no device answers stands right after the last
// visible tab label of its header, where the eye starts, and keeps the
// warning colour on the page disabled for want of its device.
TEST_F(SkinPagesTest, TheNoDeviceLineStandsBesideTheTabLabelsInTheWarningColour) {
  constexpr kit::Color kWarning = 0xFFF0A04B;
  // The second value is the ending of the line's name: "no_device_R4K" for the keyboard, the
  // family code for the mouse pages.
  std::vector<std::pair<std::string, std::string>> pages = {{"KeyboardPage.xml", "R4K"}};
  for (const auto& c : kFamilies) pages.emplace_back("MousePage_" + c + ".xml", c);
  for (const auto& [file, code] : pages) {
    SCOPED_TRACE(file);
    PageHost& host = Open(file);
    auto* line = dynamic_cast<kit::CLabelUI*>(host.Find("no_device_" + code));
    ASSERT_NE(line, nullptr);
    auto* header = dynamic_cast<kit::CContainerUI*>(line->GetParent());
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->GetParent(), nullptr);
    // Both changes come before the snapshot, so the positions and pixels read below belong to the
    // state with the line shown and the part around its header disabled.
    line->SetVisible(true);
    header->GetParent()->SetEnabled(false);
    const kit::render::Canvas& canvas = kit::render::Snapshot(host.GetPaintManager());
    Keep(host.GetPaintManager(), file.substr(0, file.size() - 4) + "_no_device.png");
    const kit::CControlUI* before = nullptr;
    // Walks back from the line to the nearest sibling that is visible and has a name, so the gap
    // is measured from the last label actually shown. If the line is the first child, the walk
    // never starts and before stays null.
    for (int i = header->GetItemIndex(line) - 1; i >= 0 && before == nullptr; --i) {
      // A spacer (no name) is no label.
      if (header->GetItemAt(i)->IsVisible() && !header->GetItemAt(i)->GetName().IsEmpty()) before = header->GetItemAt(i);
    }
    ASSERT_NE(before, nullptr) << "tab labels come first";
    // If the label ends at x = 400, the line may begin at 424 at the latest.
    EXPECT_LE(line->GetPos().left - before->GetPos().right, 24) << "right after " << before->GetName().ToUtf8();
    const kit::Rect rc = line->GetPos();
    int warning = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
      // Counts pixels equal to the colour, the reverse of InkIn, so text drawn in some other
      // disabled colour does not help.
      for (int x = rc.left; x < rc.right; ++x) warning += canvas.At(x, y) == kWarning ? 1 : 0;
    }
    EXPECT_GT(warning, 30) << "drawn in the warning colour";
    hosts_.clear();
  }
}

TEST_F(SkinPagesTest, PagesDrawAtOneAndAHalfTimesTheSize) {
  // Set before the page is opened, so that the page is built at this scale.
  kit::CPaintManagerUI::SetScaleForAll(150);
  PageHost& host = Open("MousePage_N8PA.xml");
  const kit::render::Canvas& canvas = kit::render::Snapshot(host.GetPaintManager());
  Keep(host.GetPaintManager(), "MousePage_N8PA_150.png");
  // The 1310 pixels of the normal width times 1.5.
  EXPECT_EQ(canvas.Width(), 1965);
  const kit::Rect tab = host.Find("profile1_N8PA")->GetPos();
  EXPECT_EQ(tab.Height(), 60);
  EXPECT_GT(InkIn(canvas, tab, canvas.At(tab.left + 1, tab.top + tab.Height() / 2)), 60);
  // The scale holds for all windows and not just this one, so it is put back for the tests that
  // follow. The checks above are non-fatal, so a failing one still reaches this line.
  kit::CPaintManagerUI::SetScaleForAll(100);
}


// The French captions are longer: every page still lays out within the window.
TEST_F(SkinPagesTest, PagesDrawInFrench) {
  // Loaded over the English table from SetUp and before any page is opened; TearDown resets the
  // language afterwards.
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\French.xml"));
  for (const std::string file : {"KeyboardPage.xml", "MousePage_N8PA.xml", "MousePage_T2W.xml", "MousePage_N8RB.xml"}) {
    SCOPED_TRACE(file);
    PageHost& host = Open(file);
    // Cuts the code out of the file name: "MousePage_" is 10 characters and ".xml" is 4, so
    // "MousePage_N8PA.xml" with its 18 gives the 4 characters "N8PA". The keyboard page has no
    // code and no tabs.
    const std::string code = file == "KeyboardPage.xml" ? "" : file.substr(10, file.size() - 14);
    auto* tabs = code.empty() ? nullptr : dynamic_cast<kit::CTabLayoutUI*>(host.Find("Setting_switch_" + code));
    const int count = tabs != nullptr ? tabs->GetCount() : 1;
    for (int tab = 0; tab < count; ++tab) {
      if (tabs != nullptr) tabs->SelectTab(tab);
      const kit::render::Canvas& canvas = kit::render::Snapshot(host.GetPaintManager());
      Keep(host.GetPaintManager(), file.substr(0, file.size() - 4) + "_fr_tab" + std::to_string(tab) + ".png");
      // A row pushed too far right by longer captions would leave ink in this margin.
      EXPECT_EQ(InkIn(canvas, {1296, 0, 1310, 657}, kBody), 0) << "tab " << tab;
    }
    if (!code.empty()) {
      const kit::Rect first = host.Find("profile1_" + code)->GetPos();
      // Runs once after the loop, with the last tab still selected; the profile label has to show
      // its French caption there too.
      EXPECT_GT(InkIn(kit::render::Snapshot(host.GetPaintManager()), first, kit::render::Snapshot(host.GetPaintManager()).At(first.left + 1, first.top + first.Height() / 2)), 30);
    }
    hosts_.clear();
  }
}

}  // namespace
