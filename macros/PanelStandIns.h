#pragma once
// TEMPORARY stand-ins for the macro byte code, the content rows, the list
// control's new calls and the context menu while they are written on other
// branches; removed once they are merged.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/WideString.h"
#include "kit/Types.h"
#include "macros/MacroListUI.h"
#include "macros/MacroTraits.h"

namespace kit {
class CControlUI;
class CWindowWnd;
}

namespace macros {

struct MacroRow {
  int32_t code = 0;
  int32_t value = 0;
  friend bool operator==(const MacroRow&, const MacroRow&) = default;
};
struct LoopSettings {
  int loopMode = 0;
  int loopContinue = 1;
  int count = 1;
  friend bool operator==(const LoopSettings&, const LoopSettings&) = default;
};
struct DecodedMacro {
  std::vector<MacroRow> rows;
  std::optional<int> loopMode;
  std::optional<int> loopContinue;
  std::optional<int> count;
};
DecodedMacro DecodeMacroBytes(const MacroTraits& traits, std::span<const uint8_t> data);
std::optional<std::vector<uint8_t>> PatchMacroLoop(const MacroTraits& traits, std::span<const uint8_t> data,
                                                   const LoopSettings& loop);
struct RowLook {
  int icon = 0;
  base::CWideString caption;
};
std::vector<RowLook> DescribeDecodedRows(const MacroTraits& traits, std::span<const MacroRow> rows);
void ShowMacroMenu(kit::CControlUI* ownerList, kit::Point screenPoint);

}  // namespace macros

base::CWideString ContentRowText(std::u16string_view iconStrip, int icon, const base::CWideString& caption);
struct StandInNode {
  int32_t rowCode = 0;
  int32_t rowValue = 0;
};
void StandInClear(MacroListUI& list);
void StandInAdd(MacroListUI& list, const base::CWideString& text, int32_t code, int32_t value);
kit::Point StandInClientToScreen(const kit::CWindowWnd& window, kit::Point point);
