// Shared core of the emulated device libraries: one device per library,
// its image in memory and on disk, presence, injected failures, the call log,
// the record of threads inside the library at once, and the emulator thread
// that runs callbacks and device events.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vendor/EmuControl.h"
#include "vendor/emu/CommandFolder.h"
#include "vendor/VendorApi.h"

namespace emu {

class Device;

// What differs between the families, apart from their entry points.
struct Family {
  const char* name;  // also the state file's base name
  size_t imageSize;
  // Fills imageSize bytes with preset 0..2; preset 0 is the factory state.
  void (*preset)(int index, uint8_t* image);
  // Active profile and DPI level in the change callback's encoding.
  int32_t (*keyMode)(const uint8_t* image);
  int32_t (*dpiLevel)(const uint8_t* image);
  // False when the value is out of range for this device.
  bool (*setKeyMode)(Device& device, uint8_t* image, int32_t mode);
  bool (*setDpiLevel)(Device& device, uint8_t* image, int32_t level);
  bool hasChangeCallback;
};

// Byte helpers for the image formats.
inline uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline int32_t GetLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLe32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
inline bool IsByte(int32_t v) { return InRange(v, 0, 255); }
// Swaps the two bytes of every UTF-16 unit (names travel big-endian).
inline void SwapPairs(uint8_t* p, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}
uint8_t T2wCheckByte(const uint8_t* data, size_t count);

class Device {
 public:
  explicit Device(const Family& family);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const Family& family() const { return family_; }

  // One entry-point call: notes the thread inside the library for its whole
  // length, logs it, applies latency, its entry point's delay and injected
  // failures, refuses it while the device is absent, and holds the device lock.
  class Call {
   public:
    // arg: the call's index argument (position, slot, address, key, level,
    // zone or button), which a failure can be limited to.
    Call(Device& device, const char* name, bool needsPresence = true,
         std::optional<int32_t> arg = std::nullopt);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    bool refused() const { return refused_; }
    int32_t early() const { return result_; }
    uint8_t* image() { return device_.image_.data(); }
    Device& device() { return device_; }
    // Marks the image changed: it is saved when the call ends.
    void changed() { device_.dirty_ = true; }
    int32_t ret(int32_t result) {
      result_ = result;
      return result;
    }
    void note(const char* text) { note_ = text; }

   private:
    Device& device_;
    const char* name_;
    std::optional<int32_t> arg_;
    std::unique_lock<std::mutex> lock_;
    bool refused_ = false;
    int32_t result_ = 0;
    const char* note_ = nullptr;
  };

  // Called inside a Call (lock held).
  bool invalid() const { return invalid_ != 0; }
  // An accepted image write: valid again, unless the harness made the
  // invalid mark sticky.
  void imageWritten() {
    if (invalid_ != EMU_INVALID_STICKY) invalid_ = 0;
    dirty_ = true;
    if (unreadableMs_ > 0) {
      unreadableUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(unreadableMs_);
    }
  }
  bool idsMatch(int32_t vendorId, int32_t productId) const {
    return (vendorId_ < 0 || vendorId == vendorId_) && (productId_ < 0 || productId == productId_);
  }
  // Limits the harness set (0 when it set none).
  int32_t macroMemoryLimit() const { return macroMemory_; }
  int32_t macroCountLimit() const { return macroCount_; }
  int32_t buttonLimit() const { return buttons_; }
  int32_t variant() const { return variant_; }
  void setChangeCallback(VendorChangeCallback cb, void* ctx) {
    changeCb_ = cb;
    changeCtx_ = ctx;
  }
  void setResetCallback(VendorResetCallback cb, void* ctx) {
    resetCb_ = cb;
    resetCtx_ = ctx;
  }
  // The device restarts: it is away for the restart time, leaves and comes
  // back as device events.
  void restart();
  // The device resets and stays reachable: after the restart time it
  // reports through the reset callback registered by then, and arrives.
  void reset();

  // Controls (take the lock themselves).
  int32_t plug(bool plugged);
  bool plugged();
  int32_t changeProfile(int32_t mode);
  int32_t changeDpi(int32_t level);
  void failCall(const std::string& name, int32_t result, int32_t count = -1,
                std::optional<int32_t> arg = std::nullopt);
  void setLatencyMs(int32_t ms);
  void setRestartMs(int32_t ms);
  int32_t setVariant(int32_t variant);
  int32_t setInvalidControl(int32_t mode);
  int32_t setDeviceIds(int32_t vendorId, int32_t productId);
  int32_t setResetOptions(int32_t options, int32_t status);
  void setUnreadableMs(int32_t ms);
  void setChangeDelayMs(int32_t ms);
  void setLimits(int32_t macroMemory, int32_t macroCount, int32_t buttons);
  int32_t dump(const std::string& path);
  int32_t load(const std::string& path);
  void factoryReset();
  // Reads the state and command folders from the environment. Only the
  // loading thread and the test control API call it: the environment may be
  // changed by another thread at any time, so the emulator thread never reads it.
  void takeFolders();
  std::string callLog();
  void clearCallLog();
  // A call of the entry point waits this long right after it entered, outside
  // the device lock; 0 clears it and ends the waits under way.
  void setCallDelayMs(const std::string& name, int32_t ms);
  int32_t entryCount();
  int32_t overlapCount();
  std::string overlapLog();
  void clearOverlaps();
  void setEventHook(EmuDeviceEventHook hook, void* ctx);
  std::string status();

 private:
  // A thread enters or leaves an entry point; enter also spends the entry
  // point's delay. Neither holds the device lock when it takes entryMutex_.
  void enter(const char* name);
  void leave(const char* name);
  void clearCallDelays();
  void ensureLoaded();  // lock held
  void save();          // lock held
  void ensureThread();
  void post(std::chrono::milliseconds delay, std::function<void()> task);
  void emitEvent(uint32_t code);  // on the emulator thread, no lock
  void fireChange();              // queues the change callback
  void threadMain();
  void pollCommands(const std::string& folder);
  void wake();  // after a change to the queue, the folder or stopping_
  // Sleeps until the deadline, a wake() or activity on watchFd (-1: none);
  // true when watchFd is readable. queueMutex_ held by lock.
  bool waitUntil(std::unique_lock<std::mutex>& lock,
                 std::optional<std::chrono::steady_clock::time_point> deadline, int watchFd);

  const Family& family_;
  std::mutex mutex_;
  std::vector<uint8_t> image_;
  bool loaded_ = false;
  bool dirty_ = false;
  int32_t invalid_ = 0;  // 0, EMU_INVALID_UNTIL_WRITE or EMU_INVALID_STICKY
  int32_t variant_ = 0;
  bool plugged_ = true;
  bool restarting_ = false;
  uint64_t restartGeneration_ = 0;
  int32_t latencyMs_ = 0;
  // Long enough to outlast the program's write worker, which may hold back
  // the removal until it is done.
  int32_t restartMs_ = 1000;
  int32_t resetOptions_ = 0;
  int32_t resetStatus_ = 0;
  int32_t unreadableMs_ = 0;
  int32_t changeDelayMs_ = 0;
  std::chrono::steady_clock::time_point unreadableUntil_{};
  int32_t vendorId_ = -1;
  int32_t productId_ = -1;
  int32_t macroMemory_ = 0;
  int32_t macroCount_ = 0;
  int32_t buttons_ = 0;
  std::string statePath_;  // empty: no state file
  struct Failure {
    int32_t result;
    int32_t remaining;  // -1: every call
    std::optional<int32_t> arg;
  };
  std::multimap<std::string, Failure> failures_;
  std::deque<std::string> log_;
  // Who is inside which entry point. Its own lock, taken before a call waits
  // for the device lock, so a thread waiting there counts as inside: a real
  // library has no such lock, and two threads in it at once is the fault the
  // record is for. Lock order: mutex_, then entryMutex_.
  struct Inside {
    std::thread::id thread;
    const char* name;
  };
  std::mutex entryMutex_;
  std::condition_variable delayCv_;
  std::vector<Inside> inside_;
  int32_t entries_ = 0;
  int32_t overlaps_ = 0;
  std::deque<std::string> overlapLog_;
  std::map<std::string, int32_t> callDelays_;
  uint64_t delayGeneration_ = 0;  // bumped when a delay is changed: waits look again
  std::map<std::thread::id, int> threadNumbers_;
  std::string threadLabel();                           // takes entryMutex_
  std::string threadLabelLocked(std::thread::id id);  // entryMutex_ held
  VendorChangeCallback changeCb_ = nullptr;
  void* changeCtx_ = nullptr;
  VendorResetCallback resetCb_ = nullptr;
  void* resetCtx_ = nullptr;
  EmuDeviceEventHook eventHook_ = nullptr;
  void* eventCtx_ = nullptr;

  // Emulator thread.
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> queue_;
  bool stopping_ = false;
  std::string commandFolder_;  // guarded by queueMutex_
  // Wakes the emulator thread out of its wait; -1 when it could not be made,
  // and the thread then waits on queueCv_ and polls the command folder.
  int wakeFd_ = -1;
  std::thread thread_;
  std::once_flag threadOnce_;
};

// The one device of this library (defined by each family's library).
Device& ThisDevice();
const Family& ThisFamily();

// Scalar fields of the image for the plain get/set entry points; a set out
// of [lo, hi] is refused with 1. name is the entry point's name, for the log.
int32_t GetU8(const char* name, size_t offset, int32_t* out);
int32_t SetU8(const char* name, size_t offset, int32_t value, int32_t lo, int32_t hi);
int32_t GetU16(const char* name, size_t offset, int32_t* out);
int32_t SetU16(const char* name, size_t offset, int32_t value, int32_t lo, int32_t hi);

// Runs one tool command against the device.
std::string RunCommand(Device& device, const std::string& line, int32_t* status);

}  // namespace emu

// Opens an entry point's body: `call` then holds the device lock.
#define EMU_ENTER()                                    \
  emu::Device::Call call(emu::ThisDevice(), __func__); \
  if (call.refused()) return call.early()
// The same for calls that work while the device is away (callback slots).
// The same with the call's index argument, for failures limited to it.
#define EMU_ENTER_ARG(a)                                           \
  emu::Device::Call call(emu::ThisDevice(), __func__, true, (a)); \
  if (call.refused()) return call.early()
#define EMU_ENTER_ANYTIME()                                   \
  emu::Device::Call call(emu::ThisDevice(), __func__, false); \
  if (call.refused()) return call.early()
