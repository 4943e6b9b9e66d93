/*
 * Translates between the eight switch-mode boxes and what the mouse stores for them: two four-byte
 * records and the b3 mark in the button bindings. A box reads as ticked only when a binding
 * carries a fitting mark and a record is in the fitting mode, so neither half is enough alone.
 * Applying boxes edits both halves in place in the caller's buffers and returns the places of the
 * bindings whose b3 changed; sending them to the mouse is left to the caller. The boxes also pack
 * into one integer, the form in which a write request carries them.
 */
#include "pages/N8RBSwitchMode.h"

#include <algorithm>

namespace pages {

namespace {

// Record A serves the back group (back, forward, LED switch), record B the middle group (middle
// button, CPI functions).
constexpr size_t kRecordA = 0;
constexpr size_t kRecordB = 1;

constexpr std::array<uint8_t, 4> kRecordOff = {0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 4> kRecordLedSwitch = {0x0E, 0x00, 0x00, 0x00};
// 0xD1 & 0x87 is 0x81, so a record set from this constant passes InSwitchMode when read again.
constexpr std::array<uint8_t, 4> kRecordSwitchMode = {0x07, 0xD1, 0xF0, 0x18};

// The bindings whose b3 carries a switch mode.
constexpr uint8_t kMouseButtonType = 1;
constexpr uint8_t kCpiType = 9;
constexpr uint8_t kFireMacroType = 11;
constexpr uint8_t kMiddleButton = 4;
constexpr uint8_t kBackButton = 8;
constexpr uint8_t kForwardButton = 16;
constexpr uint8_t kCpiCycle = 0;
constexpr uint8_t kCpiUp = 1;
constexpr uint8_t kCpiDown = 2;

// b3 of a binding whose button is in its group's switch mode.
constexpr uint8_t kMiddleGroupMark = 8;  // middle button, CPI functions
// The LED switch and the back button's switch mode share this mark; record A tells them apart.
constexpr uint8_t kBackGroupMark = 2;    // back and forward buttons, the LED switch

bool HoldsLedSwitch(const std::array<uint8_t, 4>& record) { return record[0] == 0x0E; }
// Only the bytes the mouse itself keeps fixed in this mode count.
bool InSwitchMode(const std::array<uint8_t, 4>& record) { return record[0] == 0x07 && (record[1] & 0x87) == 0x81; }

bool IsButton(const ButtonBinding& binding, uint8_t button) {
  return binding.type == kMouseButtonType && binding.b1 == button;
}
bool IsCpi(const ButtonBinding& binding, uint8_t function) {
  return binding.type == kCpiType && binding.b1 == function;
}

// Every binding at an index below the first table's size, of every table.
template <typename Table, typename Visit>
void ForEachBinding(std::span<Table> tables, Visit visit) {
  if (tables.empty()) return;
  const size_t buttons = tables[0].size();
  for (size_t p = 0; p < tables.size(); ++p) {
    for (size_t i = 0; i < buttons && i < tables[p].size(); ++i) {
      if (tables[p][i] != nullptr) visit(p, i, *tables[p][i]);
    }
  }
}

}  // namespace

int32_t SwitchModeBoxes::Bits() const {
  // The order fixes the bit numbers and must match FromBits: backLed and cpi ticked give 1 | 16 =
  // 17.
  const std::array<bool, 8> boxes = {backLed, middle, back, forward, cpi, cpiUp, cpiDown, gun};
  int32_t bits = 0;
  for (size_t i = 0; i < boxes.size(); ++i) bits |= (boxes[i] ? 1 : 0) << i;
  return bits;
}

SwitchModeBoxes SwitchModeBoxes::FromBits(int32_t bits) {
  const auto bit = [bits](int n) { return (bits >> n & 1) != 0; };
  return {.backLed = bit(0),
          .middle = bit(1),
          .back = bit(2),
          .forward = bit(3),
          .cpi = bit(4),
          .cpiUp = bit(5),
          .cpiDown = bit(6),
          .gun = bit(7)};
}

SwitchModeBoxes SwitchModeBoxesOf(std::span<const ButtonTable> tables, const SwitchModeRecords& records) {
  const bool ledSwitch = HoldsLedSwitch(records[kRecordA]);
  const bool backGroup = InSwitchMode(records[kRecordA]);
  const bool middleGroup = InSwitchMode(records[kRecordB]);
  SwitchModeBoxes boxes;
  // Results accumulate over the tables, so one matching binding in any key mode ticks its box.
  ForEachBinding(tables, [&](size_t, size_t, const ButtonBinding& binding) {
    const bool middleMark = binding.b3 == kMiddleGroupMark;
    const bool backMark = binding.b3 == kBackGroupMark;
    boxes.backLed |= IsButton(binding, kBackButton) && backMark && ledSwitch;
    boxes.middle |= IsButton(binding, kMiddleButton) && middleMark && middleGroup;
    boxes.back |= IsButton(binding, kBackButton) && backMark && backGroup;
    boxes.forward |= IsButton(binding, kForwardButton) && backMark && backGroup;
    boxes.cpi |= IsCpi(binding, kCpiCycle) && middleMark && middleGroup;
    boxes.cpiUp |= IsCpi(binding, kCpiUp) && middleMark && middleGroup;
    boxes.cpiDown |= IsCpi(binding, kCpiDown) && middleMark && middleGroup;
    // Fire macros can follow either group, so any nonzero b3 counts while one of the records is in
    // switch mode.
    boxes.gun |= binding.type == kFireMacroType && binding.b3 != 0 && (middleGroup || backGroup);
  });
  return boxes;
}

std::vector<SwitchModeBinding> ApplySwitchModeBoxes(const SwitchModeBoxes& boxes, std::span<ButtonTable> tables,
                                                    SwitchModeRecords& records) {
  // b3 of every binding before, to tell which ones changed.
  std::vector<std::vector<int>> before(tables.size());
  for (size_t p = 0; p < tables.size(); ++p) {
    for (const ButtonBindingPtr& binding : tables[p]) before[p].push_back(binding != nullptr ? binding->b3 : -1);
  }

  SwitchModeBoxes ticked = boxes;
  // Marks start at 0, so the passes below clear b3 wherever no ticked box sets it. With nothing
  // ticked the records stay as they were, yet the boxes read as unticked because the marks are
  // gone.
  uint8_t back = 0;
  uint8_t middle = 0;
  uint8_t forward = 0;
  uint8_t cpi = 0;
  uint8_t fire = 0;
  if (ticked.backLed) {
    // Record A holds either the LED switch or the switch mode, so the LED switch wins over back
    // and forward.
    ticked.back = false;
    ticked.forward = false;
    back = kBackGroupMark;
    records[kRecordA] = kRecordLedSwitch;
  }
  // The back buttons past the first table's size too: only here.
  for (ButtonTable& table : tables) {
    // At this point back is 0 or the LED mark, since the back box is handled further down.
    for (const ButtonBindingPtr& binding : table) {
      if (binding != nullptr && IsButton(*binding, kBackButton)) binding->b3 = back;
    }
  }
  if (ticked.middle) {
    middle = kMiddleGroupMark;
    fire = kMiddleGroupMark;
    records[kRecordA] = kRecordOff;
    records[kRecordB] = kRecordSwitchMode;
  }
  if (ticked.cpi || ticked.cpiUp || ticked.cpiDown) {
    cpi = kMiddleGroupMark;
    fire = kMiddleGroupMark;
    records[kRecordA] = kRecordOff;
    records[kRecordB] = kRecordSwitchMode;
  }
  // Coming last, the back group wins over the middle group: with middle and forward ticked, record
  // A ends in switch mode, record B is off and fire macros get 2. The middle button still gets 8
  // but reads as unticked.
  if (ticked.back || ticked.forward) {
    if (ticked.back) back = kBackGroupMark;
    if (ticked.forward) forward = kBackGroupMark;
    fire = kBackGroupMark;
    records[kRecordB] = kRecordOff;
    records[kRecordA] = kRecordSwitchMode;
  }
  ForEachBinding(tables, [&](size_t, size_t, ButtonBinding& binding) {
    if (IsButton(binding, kMiddleButton)) {
      binding.b3 = middle;
    } else if (IsButton(binding, kBackButton)) {
      binding.b3 = back;
    } else if (IsButton(binding, kForwardButton)) {
      binding.b3 = forward;
    } else if (binding.type == kCpiType) {
      // One mark covers every CPI function: ticking cpiUp alone also marks the cycle and down
      // bindings.
      binding.b3 = cpi;
    } else if (binding.type == kFireMacroType) {
      binding.b3 = fire;
    }
  });

  std::vector<SwitchModeBinding> changed;
  for (size_t p = 0; p < tables.size(); ++p) {
    for (size_t i = 0; i < tables[p].size(); ++i) {
      const ButtonBindingPtr& binding = tables[p][i];
      // Compared with the starting value, so a back button going from 2 to 0 and back to 2 is not
      // returned.
      if (binding != nullptr && binding->b3 != before[p][i]) {
        changed.push_back({static_cast<int32_t>(p), static_cast<int32_t>(i)});
      }
    }
  }
  return changed;
}

}  // namespace pages
