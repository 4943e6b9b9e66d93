#pragma once
// The N8PA, N8PC and N8RB pages: one implementation, told apart by a traits
// record, with a named class per family.

#include <cstdint>
#include <string_view>

#include "pages/PageBase.h"

namespace pages {

// Operation codes of "WRITE_N8PADATA", "WRITE_N8PCDATA" and "WRITE_N8RBDATA".
// Codes 1 to 11 mean the same on all three; above that each family has its own.
enum class N8PxOp : int32_t {
  KeyMode = 1,
  DpiLevel = 2,
  ButtonBinding = 3,
  FireKey1 = 4,
  FireKey2 = 5,
  FireKey3 = 6,
  ReportRate = 7,
  LedBreath = 8,
  Preset1 = 9,  // N8PC: the preset chosen on the page
  Export = 10,
  Import = 11,
  N8PA_LedStripEntry = 12,
  N8PA_VoiceControl = 13,
  N8PA_LedPower = 14,
  N8PA_Preset2 = 15,
  N8PA_Preset3 = 16,
  N8RB_SwitchModeKeys = 12,
  N8RB_RandomTime = 13,
  N8RB_Preset2 = 14,
  N8RB_Preset3 = 15,
};

// What sets one N8Px family's page apart from the others.
struct N8PxTraits {
  DeviceFamily family;
  // The LED-strip sub-page (N8PA only).
  bool ledStrip;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
};

inline constexpr N8PxTraits kN8PATraits{DeviceFamily::N8PA, true, u"----"};
inline constexpr N8PxTraits kN8PCTraits{DeviceFamily::N8PC, false, u""};
inline constexpr N8PxTraits kN8RBTraits{DeviceFamily::N8RB, false, u"********"};

class N8PxPage : public PageBase {
 public:
  N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner);
  const N8PxTraits& Traits() const { return traits_; }

 protected:
  void SendWrite(N8PxOp op) { SendWriteCode(static_cast<int32_t>(op)); }

 private:
  const N8PxTraits& traits_;
};

// The page of each family, under the name the program knows it by.
class CDialogMouseN8PASetting : public N8PxPage {
 public:
  explicit CDialogMouseN8PASetting(kit::CWindowWnd* owner) : N8PxPage(kN8PATraits, owner) {}
};

class CDialogMouseN8PCSetting : public N8PxPage {
 public:
  explicit CDialogMouseN8PCSetting(kit::CWindowWnd* owner) : N8PxPage(kN8PCTraits, owner) {}
};

class CDialogMouseN8RBSetting : public N8PxPage {
 public:
  explicit CDialogMouseN8RBSetting(kit::CWindowWnd* owner) : N8PxPage(kN8RBTraits, owner) {}
};

}  // namespace pages
