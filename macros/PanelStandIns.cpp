// TEMPORARY: see PanelStandIns.h.
#include "macros/PanelStandIns.h"

#include "input/KeyCodes.h"
#include "kit/Markup.h"
#include "kit/Window.h"
#include "macros/RecordingHelpers.h"

namespace macros {

namespace {
bool IsButton(int b) { return (b & 0x7F) == 0x21 || (b & 0x7F) == 0x22 || (b & 0x7F) == 0x24 || (b & 0x7F) == 0x28 || (b & 0x7F) == 0x30; }
}  // namespace

DecodedMacro DecodeMacroBytes(const MacroTraits& traits, std::span<const uint8_t> d) {
  DecodedMacro out;
  if (traits.group == MacroGroup::T2W) {
    if (d.empty()) return out;
    out.loopContinue = d[0] == 1 ? 0 : 1;
    const size_t lf = traits.lengthFieldBytes;
    if (d.size() < 1 + lf) return out;
    const size_t L = lf == 1 ? d[1] : (size_t{d[1]} << 8 | d[2]);
    size_t i = 1 + lf;
    while (i < L + 1 && i < d.size()) {
      const int b = d[i];
      if (b == 0x81 || b == 0x01 || b == 0x82 || b == 0x02 || b == 0xFB || b == 0xFA || b == 0xFE || b == 0xFD) {
        if (i + 1 >= d.size()) break;
        const int v = d[i + 1];
        if (b == 0xFD) {
          out.loopMode = v == 0xFF ? 1 : 0;
          if (v != 0xFF) out.count = v + 1;
        } else if (b == 0xFE) {
          out.rows.push_back({b, v * 8});
        } else if (b == 0xFB || b == 0xFA) {
          out.rows.push_back({b, static_cast<int8_t>(v)});
        } else {
          out.rows.push_back({b, v});
        }
        i += 2;
      } else if (IsButton(b)) {
        out.rows.push_back({b, b});
        ++i;
      } else {
        ++i;
      }
    }
    return out;
  }
  if (d.size() < 2) return out;
  if (traits.family == DeviceFamily::N8RB) out.loopMode = 3;
  size_t i = 0;
  while (i < d.size() && d[i] != 0) {
    const int b = d[i];
    if (b == 0x81 || b == 0x01 || b == 0x82 || b == 0x02 || b == 0xFD) {
      if (i + 1 >= d.size()) break;
      const int v = d[i + 1];
      if (b == 0xFD) {
        int mode = 0;
        for (size_t m = 1; m < traits.loopModeBytes.size(); ++m) {
          if (traits.loopModeBytes[m] == v) mode = static_cast<int>(m);
        }
        out.loopMode = mode;
        if (mode == 0) out.count = v;
      } else {
        out.rows.push_back({b, v});
      }
      i += 2;
    } else if (b == 0x04 || b == 0xFE) {
      if (i + 2 >= d.size()) break;
      out.rows.push_back({b, d[i + 1] * 256 + d[i + 2]});
      i += 3;
    } else if (IsButton(b)) {
      out.rows.push_back({b, b});
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> PatchMacroLoop(const MacroTraits& traits, std::span<const uint8_t> data,
                                                   const LoopSettings& loop) {
  std::vector<uint8_t> d(data.begin(), data.end());
  if (traits.group == MacroGroup::T2W) {
    if (d.size() < 5) return std::nullopt;
    const size_t lf = traits.lengthFieldBytes;
    const size_t L = lf == 1 ? d[1] : (size_t{d[1]} << 8 | d[2]);
    const size_t check = L + lf;
    if (check >= d.size() || d[check - 1] != 0xFC) return std::nullopt;
    d[0] = loop.loopContinue == 0 ? 1 : 0;
    d[1 + lf] = 0xFD;
    d[2 + lf] = loop.loopMode == 1 ? 0xFF : static_cast<uint8_t>(loop.count - 1);
    d[check] = ComputeMacroCheckByte(std::span(d).first(check));
    return d;
  }
  if (d.size() < 4) return std::nullopt;
  d[0] = 0xFD;
  const int byte = loop.loopMode == 0 ? loop.count : traits.loopModeBytes[static_cast<size_t>(loop.loopMode)];
  d[1] = static_cast<uint8_t>(byte);
  return d;
}

std::vector<RowLook> DescribeDecodedRows(const MacroTraits& traits, std::span<const MacroRow> rows) {
  std::vector<RowLook> looks;
  for (const MacroRow& r : rows) {
    RowLook look;
    if (r.code == 0xFE) {
      look = {0, base::CWideString::Format(u"%d ms", r.value)};
    } else if (r.code == 4 && traits.group == MacroGroup::N8Px) {
      look = {3, base::CWideString::Format(u"X: %d  Y: %d", int(int8_t(r.value >> 8)), int(int8_t(r.value & 0xFF)))};
    } else if (r.code == 0xFB || r.code == 0xFA) {
      look = {3, base::CWideString::Format(r.code == 0xFB ? u"X: %d" : u"Y: %d", r.value)};
    } else if (IsButton(r.code)) {
      look = {(r.code & 0x80) ? 2 : 1, MacroMouseEventName(r.code | 0x80)};
    } else if (r.code == 0x82 || r.code == 0x02) {
      look = {r.code == 0x82 ? 2 : 1, HidUsageName(static_cast<uint32_t>(r.value))};
    } else {
      const char16_t* names[] = {u"Control", u"Shift", u"Alt", u"LWin"};
      base::CWideString name;
      for (int bit = 0; bit < 4; ++bit) {
        if (r.value == (1 << bit)) name = names[bit];
      }
      if (r.value == 0x80) name = u"RWin";
      look = {r.code == 0x81 ? 2 : 1, name};
    }
    looks.push_back(look);
  }
  return looks;
}

void ShowMacroMenu(kit::CControlUI*, kit::Point) {}

}  // namespace macros

base::CWideString ContentRowText(std::u16string_view iconStrip, int icon, const base::CWideString& caption) {
  return base::CWideString::Format(u"{x 4}{i %s 18 %d}{x 4}", iconStrip, icon) + kit::EscapeMarkup(caption);
}

void StandInClear(MacroListUI& list) { list.RemoveAll(); }
void StandInAdd(MacroListUI& list, const base::CWideString& text, int32_t code, int32_t value) {
  list.AddNode(nullptr, text, code, value);
}
kit::Point StandInClientToScreen(const kit::CWindowWnd& window, kit::Point point) {
  return {point.x + window.GetWindowRect().left, point.y + window.GetWindowRect().top};
}
