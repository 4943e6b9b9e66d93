#pragma once
// One thread at a time inside each family's device library: every entry
// point of the binding is a GuardedEntryPoint, whose call holds its family's
// guard; other families never wait. Any thread may call; the guard is
// recursive. The UI thread must never wait for it, and the libraries'
// callbacks never take it (SetGuardChecks).

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "device/Records.h"

namespace device {

// Holds the family's library guard while it lives.
class LibraryGuard {
 public:
  explicit LibraryGuard(DeviceFamily family);
  ~LibraryGuard();
  LibraryGuard(const LibraryGuard&) = delete;
  LibraryGuard& operator=(const LibraryGuard&) = delete;

 private:
  std::recursive_mutex& mutex_;
};

// Takes the family's guard only when no other thread holds it; a thread
// that holds it already takes it again. For the UI thread's own short library
// calls, which must never wait for a worker: when Owns() is false the caller
// hands its call to the worker instead.
class TryLibraryGuard {
 public:
  explicit TryLibraryGuard(DeviceFamily family);
  ~TryLibraryGuard();
  TryLibraryGuard(const TryLibraryGuard&) = delete;
  TryLibraryGuard& operator=(const TryLibraryGuard&) = delete;
  bool Owns() const { return owns_; }

 private:
  std::recursive_mutex& mutex_;
  bool owns_;
};

// While on, a guard the UI thread cannot take at once, or a guard taken
// inside a library callback, ends the process with a message naming the
// family; while off, the UI thread just waits its turn. The worker hands work
// to the UI thread and waits for it (UiLoop::RunSync), so a UI thread waiting
// for a worker's guard can deadlock, and a library may call back while
// holding its own lock, which a thread of ours inside it waits for. Always on
// in debug builds; tests switch them on in the others.
void SetGuardChecks(bool on);
bool GuardChecksOn();

// Marks a library callback running on this thread (device/DeviceCallbacks).
class LibraryCallbackScope {
 public:
  LibraryCallbackScope();
  ~LibraryCallbackScope();
  LibraryCallbackScope(const LibraryCallbackScope&) = delete;
  LibraryCallbackScope& operator=(const LibraryCallbackScope&) = delete;
};

template <class EntryPoint>
class GuardedEntryPoint;

// An entry point of a family's library: its address there and its family.
// Calling it is the only way through it into the library, and the call holds
// the family's guard. An empty one (the library or the export is missing)
// compares equal to nullptr and must not be called.
template <class... Params>
class GuardedEntryPoint<int32_t (*)(Params...)> {
 public:
  using Address = int32_t (*)(Params...);

  explicit constexpr GuardedEntryPoint(DeviceFamily family) : family_(family) {}

  // Binds the address (or empties it); the family stays.
  GuardedEntryPoint& operator=(Address address) {
    address_ = address;
    return *this;
  }

  explicit operator bool() const { return address_ != nullptr; }
  bool operator==(std::nullptr_t) const { return address_ == nullptr; }

  DeviceFamily Family() const { return family_; }
  // The address as the library exports it, to compare with a looked-up
  // export. A call through it skips the guard.
  Address LibraryAddress() const { return address_; }

  int32_t operator()(Params... args) const {
    LibraryGuard guard(family_);
    return address_(args...);
  }

 private:
  DeviceFamily family_;
  Address address_ = nullptr;
};

}  // namespace device
