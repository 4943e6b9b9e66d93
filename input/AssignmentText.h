#pragma once
// The caption of one mouse button assignment, as the mouse pages and the
// assignment dialogs show it. Not free of effects: the N8Px captions refresh
// the family's fire keys and last fire value from the bindings they render,
// and the T2W captions fetch a macro the program has not read yet.

#include <cstdint>
#include <functional>

#include "device/Records.h"
#include "base/WideString.h"

// Type, byte 1, byte 2, byte 3 of the binding in stored order.
base::CWideString AssignmentText_N8PA(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
base::CWideString AssignmentText_N8PC(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
base::CWideString AssignmentText_N8RB(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
// Type, flags (b1), value (b2).
base::CWideString AssignmentText_T2W(uint8_t type, uint8_t flags, uint8_t value);
base::CWideString AssignmentText_T2W_Driver(uint8_t type, uint8_t flags, uint8_t value);

// Brings the macro at a T2W family's device address into the family's
// DeviceMacroSlots map, reading it from the device when it is not there yet;
// true when the map then holds it. A failed fetch is not remembered, so the
// next caption asks again.
using MacroSlotFetcher = std::function<bool(DeviceFamily family, int32_t address)>;
// Replaces the fetch the T2W captions use. Without one (the start state) only
// the map is consulted.
void SetMacroSlotFetcher(MacroSlotFetcher fetcher);
