#pragma once
// Keeps an N8Px mouse's macro list, the program's mirror of it (the family's
// deviceMacroSlots) and the macro bindings in step: the macro panels replace,
// delete and rename a macro on the device; the button assignment dialog
// appends the macro it binds and deletes the one its button leaves. Both run
// the same steps: the device's list is changed, the addresses read back, and
// every other macro binding follows the macro it played (by identity, else by
// exact name) and is written.
//
// Threads: everything here but TerminateMacroData makes library calls and
// edits the family's mirror, its macros' addresses and its binding tables,
// so it runs on the device worker: in a DeviceWork job the panel queues, or
// while the dialog waits for it (pages::RunDeviceWorkAndWait). The UI thread
// reads what a job changed only after the job's end. The N8PxMacroSync
// constructor may run on any thread. Every family given is an N8Px family;
// another aborts (N8PxViewOf).

#include <cstdint>
#include <span>

#include "device/MacroSyncResult.h"
#include "device/N8PxView.h"
#include "device/Records.h"

namespace device {

// A macro is on the device while the mirror holds that very entry with an
// address; an address alone is only as new as the read that gave it.
bool IsOnDevice(const N8PxView& view, const MacroEntry& macro);

// After the macro's bytes changed: replaces it on the device (length check,
// delete, append at the end, every address read back, the bindings re-pointed
// and written). Done; NotOnDevice (nothing sent); Refused when the length
// check or the delete was refused (the device keeps the old version, nothing
// else changes), when the append after the delete was refused (the macro is
// off the device, its bindings reset and written as for a deletion), or when
// an address read-back or a binding write was refused.
[[nodiscard]] MacroSyncResult UpdateDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro);
// Before the macro is deleted from its list: deletes it from the device, reads
// the addresses back, resets and writes the bindings that played it and
// re-points the others. Done; NotOnDevice (nothing sent); Refused. A refused
// delete changes nothing and leaves the macro on the device (IsOnDevice still
// true: the caller keeps it in its list); after a taken delete the macro has
// no address, and Refused then means a binding write or read-back was refused.
[[nodiscard]] MacroSyncResult RemoveDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro);
// Before a folder file is deleted: deletes each of its macros that is on
// the device, in file order, then reads the addresses back once, resets and
// writes the bindings that played any of them and re-points the others, each
// binding written once. Done; NotOnDevice (none was on it: nothing sent);
// Refused when a delete (that macro stays on the device), the read-back or
// a binding write was refused; the other deletes go ahead.
[[nodiscard]] MacroSyncResult RemoveDeviceMacros(DeviceFamily family, std::span<const MacroEntryPtr> macros);
// After a rename: renames the macro at its address on the device (the name
// cut to the device's eight units) and the mirror's entries at that address.
// Done; NotOnDevice (nothing sent); Refused (the mirror keeps its names).
[[nodiscard]] MacroSyncResult RenameDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro);
// At the end of a recording: the macro's bytes end with a 0 byte (one is
// appended to empty bytes or bytes ending otherwise). Bytes that already fill
// the family's data field stay as they are, since the device takes no more.
// Touches the macro only: run it where the macro may be changed.
void TerminateMacroData(DeviceFamily family, const MacroEntryPtr& macro);

// What a refused macro step is read back with: the device's macros into the
// mirror and every binding table of the family (each as long as it is).
void ReadBackN8PxDeviceMacros(DeviceFamily family);

// The assignment dialog's steps, which leave the edited button's binding to
// the dialog: the passes over the bindings skip it.
class N8PxMacroSync {
 public:
  N8PxMacroSync(DeviceFamily family, EditedButton edited);

  bool OnDevice(const MacroEntry& macro) const { return IsOnDevice(view_, macro); }

  // Appends the macro behind the device's others (its name cut to the
  // device's field, its data to the family's) and reads back its address,
  // which becomes its deviceIndex; the other macro bindings then follow the
  // new list. Done: the macro is on the device. Refused: the append was
  // refused (the macro stays off), its address could not be read (the mirror
  // holds it without one), or a binding write was refused (it is on the
  // device all the same; OnDevice tells).
  [[nodiscard]] MacroSyncResult Append(const MacroEntryPtr& macro);

  // Deletes the macro at the address from the device unless a binding other
  // than the edited one plays it; the macros left take the addresses read
  // back and the other bindings follow them. Done; StillUsed (kept, nothing
  // sent); NotOnDevice (the mirror has no macro there); Refused (the delete,
  // which then changed nothing, or a read-back or binding write after it).
  [[nodiscard]] MacroSyncResult Release(int32_t address);

 private:
  // The edited button's binding in its table as it is now; null when none.
  const ButtonBinding* EditedBinding() const;

  N8PxView view_;
  EditedButton edited_;
};

}  // namespace device
