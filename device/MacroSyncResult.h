#pragma once
// What one device macro step came to, for the key dialogs and the macro
// panels alike. A refused step leaves the program's list and files with the
// user's change; the caller reports it and the page reads the device again.
// Pure data: any thread.

#include <cstdint>

namespace device {

enum class MacroSyncResult {
  Done,         // the device holds what the program holds
  NotOnDevice,  // the macro is not in the device: nothing was sent
  StillUsed,    // another button still plays the macro: it was kept
  DoesNotFit,   // the device has no room for the macro: it stays out
  Refused,      // the device refused a write (check, delete, append, rename, slot or binding)
};

// The button whose binding an assignment dialog edits. The dialog works on a
// copy of the binding, so the button is known by where it sits: its key mode
// (binding table) and its index there, never by the binding object.
struct EditedButton {
  int32_t keyMode = -1;
  int32_t buttonIndex = -1;
};

}  // namespace device
