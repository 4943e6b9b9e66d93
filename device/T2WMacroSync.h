#pragma once
// Keeps a T2W mouse's macro buffer and the program's map of it (the family's
// deviceMacroSlots) in step when a macro is put on a button, renamed, changed
// or deleted: the button assignment dialog and the macro panels run these
// same sequences. A macro counts as on the mouse only while the map holds
// that very entry: an address kept from before a read is never trusted.
//
// Threads: every function here (but none of the types) makes library calls
// and edits the family's map, its macros' addresses and its binding tables,
// so it runs on the device worker inside the caller's job.

#include <cstdint>
#include <optional>
#include <span>

#include "device/Families.h"
#include "device/MacroSyncResult.h"
#include "device/Records.h"

namespace device {

// Where the map holds this very entry; none when it holds it nowhere.
std::optional<int32_t> DeviceAddressOf(DeviceFamily family, const MacroEntryPtr& macro);

// The map's macro a binding plays; null for a binding of another type or an
// address the map does not hold.
MacroEntryPtr DeviceMacroPlayedBy(DeviceFamily family, const ButtonBinding& binding);

// After a rename: writes the macro, its new name and its bytes, where it
// sits; the map and the bindings stay. NotOnDevice without a call when the
// map does not hold it; Refused when the device refused the write.
MacroSyncResult SendMacroToDevice(DeviceFamily family, const MacroEntryPtr& macro);

// Before a macro is deleted: it leaves the map (deviceIndex -1), the buttons
// of either profile that still play it are cleared and written, and every
// other macro is written once where it is (no binding has to follow). The
// next placement lays the map out anew. NotOnDevice without a call when the
// map does not hold it.
MacroSyncResult ReleaseDeviceSlot(DeviceFamily family, const MacroEntryPtr& macro);

// Before a folder file is deleted: every one of its macros the map holds
// leaves it in one pass, the buttons of either profile that play any of
// them are cleared and written, and the macros left are written once where
// they are. NotOnDevice without a call when the map holds none of them.
MacroSyncResult ReleaseDeviceSlots(DeviceFamily family, std::span<const MacroEntryPtr> macros);

// After the macro's bytes changed: it leaves the map and is placed again
// behind the others (AllocateDeviceMacro), which lays the map out, points
// its buttons and the moved macros' buttons at the new addresses and writes
// each binding and each macro once. DoesNotFit: it stays off the mouse and
// its buttons are cleared. NotOnDevice without a call when the map does not
// hold it.
MacroSyncResult ResendDeviceMacros(DeviceFamily family, const MacroEntryPtr& macro);

struct ButtonMacroChange {
  // Of the chosen macro: Done (also when none was chosen), DoesNotFit or
  // Refused; the button takes `binding` only when Done.
  MacroSyncResult placed = MacroSyncResult::Done;
  // Of the button's old macro: Done (it left the mouse), NotOnDevice (the
  // button played none, or still plays it), StillUsed or Refused.
  MacroSyncResult released = MacroSyncResult::NotOnDevice;
  // What the button is to play: `next`, or the placed macro at its address.
  ButtonBinding binding;
};

// The dialog's job for one button going from `old` to `next`, or to
// `chosen` when a macro was chosen. The chosen macro is placed as the map's
// own entry, else as the mouse's copy of the same macro (same name and
// bytes), else anew; the button's old macro then leaves the mouse unless
// the button still plays it or another button of either profile does.
// Every macro is written at most once in the job.
ButtonMacroChange ChangeButtonMacro(DeviceFamily family, EditedButton edited, const ButtonBinding& old,
                                    const ButtonBinding& next, const MacroEntryPtr& chosen);

// What a refused macro write is followed by: both binding tables and the
// macros they play read again (the map emptied first), so the page shows
// what the mouse holds.
void ReadBackT2WDeviceMacros(DeviceFamily family);

}  // namespace device
