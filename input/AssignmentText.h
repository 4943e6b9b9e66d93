#pragma once
// The caption of one mouse button assignment, as the mouse pages and the
// assignment dialogs show it. Not free of effects: the N8Px captions refresh
// the family's fire keys and last fire value from the bindings they render.
// A caption never calls a device: it names the macros the family's macro map
// holds, and the page's refresh brings in the ones the bindings need
// (DLLFunctionManager::FetchBoundMacros) before anything is painted.

#include <cstdint>

#include "device/Records.h"
#include "base/WideString.h"

// The caption of a binding of a mouse family, by the family's own caption
// rules; the keyboard or an impossible family aborts (it has no binding captions).
base::CWideString AssignmentText(DeviceFamily family, const ButtonBinding& binding);

// The same by family and bytes, for the codec's tables of cases.
// Type, byte 1, byte 2, byte 3 of the binding in stored order.
base::CWideString AssignmentText_N8PA(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
base::CWideString AssignmentText_N8PC(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
base::CWideString AssignmentText_N8RB(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3);
// Type, flags (b1), value (b2).
base::CWideString AssignmentText_T2W(uint8_t type, uint8_t flags, uint8_t value);
base::CWideString AssignmentText_T2W_Driver(uint8_t type, uint8_t flags, uint8_t value);
