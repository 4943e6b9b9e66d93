#pragma once
// Keeps an N8Px mouse's macro list and the program's mirror of it (the
// family's deviceMacroSlots) in step while the button assignment dialog
// places and drops macros: it appends a macro and reads its address back,
// deletes a macro no other button plays any more and reads the others'
// addresses anew, and points the other macro bindings at the addresses
// their macros have after either.
//
// Threads: Append and Release make library calls and edit the family's
// mirror, its macros' addresses and its binding tables, so they run on the
// device worker while the UI thread waits for them (the dialog hands each
// over with pages::RunDeviceWorkAndWait). The constructor and OnDevice run
// on the UI thread.

#include <cstdint>
#include <optional>

#include "device/N8PxView.h"
#include "device/Records.h"

namespace device {

class N8PxMacroSync {
 public:
  // `edited` is the binding the dialog edits: the passes over the other
  // bindings skip it. Notes the mirror's names and addresses as they are
  // now, which is what the other macro bindings point at.
  N8PxMacroSync(DeviceFamily family, const ButtonBinding* edited);

  // Whether the device's list holds the macro: the mirror holds this very
  // entry (each device read keeps the entries of the macros the device
  // still has). A macro without an address (-1) never is.
  bool OnDevice(const MacroEntry& macro) const;

  // Appends the macro behind the device's others (its name cut to the
  // device's field, its data to the family's) and reads back its address,
  // which becomes its deviceIndex; the other macro bindings then follow the
  // new list. None when the device refused the macro or gave no address.
  // Once the device took it the mirror holds it, whatever the read-back says.
  std::optional<int32_t> Append(const MacroEntryPtr& macro);

  // Deletes the macro at the address from the device unless a binding other
  // than the edited one plays it or the mirror has none there; the macros
  // left take the addresses read back and the other bindings follow them.
  // True when the macro was deleted.
  bool Release(int32_t address);

 private:
  // A refused write leaves that binding changed in memory only; the page's
  // next write of the table sends it again.
  void RebindOthers();

  N8PxView view_;
  const ButtonBinding* edited_;
  // The names and addresses the other bindings pointed at before the last change.
  MacroList before_;
};

}  // namespace device
