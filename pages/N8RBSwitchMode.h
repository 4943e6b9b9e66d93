#pragma once
// The N8RB's switch-mode keys: which of the page's eight boxes the mouse's
// two switch records and button bindings stand for, and what ticking them
// does to those records and bindings. Pure functions over the buffers given;
// any thread that owns them.
//
// The records are the switch-mode keys of groups 2 (record A: back and
// forward buttons, or the back button's LED switch) and 4 (record B: middle
// button and the CPI functions). A binding carries its button's part in b3.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/SettingsBuffers.h"

namespace pages {

// Record A (group 2) and record B (group 4), bytes k1..k4 each, as
// DeviceState_N8RB.comboKeys holds them.
using SwitchModeRecords = std::array<std::array<uint8_t, 4>, 2>;

// The states of the page's eight switch-mode boxes.
struct SwitchModeBoxes {
  bool backLed = false;   // "result_back_key_switch_led"
  bool middle = false;    // "result_middle_key_switch_mode"
  bool back = false;      // "result_back_key_switch_mode"
  bool forward = false;   // "result_forward_key_switch_mode"
  bool cpi = false;       // "result_cpi_key_switch_mode"
  bool cpiUp = false;     // "result_cpi+_key_switch_mode"
  bool cpiDown = false;   // "result_cpi-_key_switch_mode"
  bool gun = false;       // "result_gun_key_switch_mode"

  // One bit per box, in the order above from bit 0: how a write request
  // carries them to the worker.
  int32_t Bits() const;
  static SwitchModeBoxes FromBits(int32_t bits);
  friend bool operator==(const SwitchModeBoxes&, const SwitchModeBoxes&) = default;
};

// A binding of a profile table: where a write of it goes.
struct SwitchModeBinding {
  int32_t profile = 0;
  int32_t index = 0;
  friend bool operator==(const SwitchModeBinding&, const SwitchModeBinding&) = default;
};

// The boxes the records and bindings stand for: a box is ticked when its
// button's binding at any index, in any of the tables, carries the mark of
// that box and its record is in the matching state. Indices past the first
// table's size are not looked at.
SwitchModeBoxes SwitchModeBoxesOf(std::span<const ButtonTable> tables, const SwitchModeRecords& records);

// The boxes into the records and into b3 of the bindings of every table
// (the gun box is not read: the fire-macro bindings follow the other boxes).
// Back or forward in switch mode wins over the middle and CPI boxes, the
// LED switch over back and forward. A record no box decides keeps its
// bytes. Returns the bindings whose b3 changed, table by table in index order.
std::vector<SwitchModeBinding> ApplySwitchModeBoxes(const SwitchModeBoxes& boxes, std::span<ButtonTable> tables,
                                                    SwitchModeRecords& records);

}  // namespace pages
