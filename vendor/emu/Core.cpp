/*
 * Keeps one emulated device in memory: a settings image plus the presence, faults and delays that
 * a test or the tool can set. An entry point such as GetU8() builds a Device::Call, which records
 * the thread, waits, takes mutex_ and decides on a refusal; its destructor saves and logs. Events,
 * callbacks and command files run on one emulator thread, fed through post(), with no device lock
 * held. mutex_ guards the device state, queueMutex_ the tasks and command folder, entryMutex_ the
 * record of threads inside; the last two may be taken under mutex_, so code holding either must
 * not take mutex_.
 */
#include "vendor/emu/Core.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace emu {
namespace {

// Past its limit a log drops its oldest line, so a long run does not grow memory without end.
constexpr size_t kLogLimit = 2000;
constexpr size_t kOverlapLogLimit = 200;
constexpr char kStateMagic[4] = {'K', 'E', 'M', 'U'};
// Bytes 0 to 3 hold the magic, byte 4 is written as 1, byte 5 holds invalid_, byte 6 variant_ and
// byte 7 stays 0. The image follows, so a 2048-byte image makes a 2056-byte file.
constexpr size_t kStateHeader = 8;
// Only when the command folder cannot be watched.
constexpr auto kPollInterval = std::chrono::milliseconds(200);

// A variable set to an empty text counts as unset. With neither variable the result is empty,
// which turns persistence off: ensureLoaded() starts from the preset and save() writes nothing.
std::string StateFile(const Family& family) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return base + "/Kelvorin/emulated-devices/" + family.name + ".state";
}

// Leaves out untouched when the file cannot be opened. An empty file still counts as read, so
// load() tests for that itself.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Write to a sibling temporary file, then rename over the target, so a
// reader or a crash never sees half a file.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  std::error_code ec;
  // The error is not looked at here, because the open below fails too if the folder is missing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // The process id keeps two processes that save the same file from sharing one temporary file.
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  // write() may take fewer bytes than asked, so each pass goes on from what is done.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Watches the command folder for this family's command files, so an idle
// device sleeps until one arrives. While the folder does not exist its parent
// is watched for it to appear (the tool makes it on its first command);
// watching the parent for good would wake us for everything else there.
class FolderWatch {
 public:
  // read() folds a batch of events into one of these. kFolderChanged outranks kCommand, since
  // following the folder again also leads to a scan that finds waiting commands.
  enum class Seen { kNothing, kCommand, kFolderChanged };

  // usable false: the caller cannot wait on the watch, so it does not make one.
  FolderWatch(const char* family, bool usable)
      : fd_(usable ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1), prefix_(std::string(family) + ".") {}
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  int fd() const { return fd_; }
  // False: neither the folder nor its parent can be watched, so it must be polled.
  bool watching() const { return folderWd_ >= 0 || parentWd_ >= 0; }

  // Tries the folder first and its parent second. The caller must scan afterwards, because files
  // already in the folder raise no event.
  void follow(const std::string& folder) {
    drop();
    if (fd_ < 0 || folder.empty()) return;
    const std::filesystem::path path(folder);
    name_ = path.filename().string();
    folderWd_ = addFolder(folder);
    if (folderWd_ >= 0) return;
    parentWd_ = ::inotify_add_watch(fd_, path.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    // The folder may have appeared before the parent's watch was in place.
    folderWd_ = addFolder(folder);
    if (folderWd_ >= 0) dropParent();
  }

  // Drains the non-blocking descriptor until it is empty; otherwise poll() would report the same
  // events again.
  Seen read() {
    // Events are read in place, hence the alignment. The buffer must hold at least one event with
    // the longest file name, or the read fails.
    alignas(inotify_event) char buffer[4096];
    Seen seen = Seen::kNothing;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Records vary in length: len counts the name with its padding zeros and is 0 for an event
        // on the watched folder itself.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len ? event->name : "";
        if (event->mask & IN_Q_OVERFLOW) {
          seen = Seen::kFolderChanged;  // events were lost: look again
        } else if (event->wd == folderWd_) {
          // Removing a watch raises IN_IGNORED as well. Such events left over from drop() carry
          // the old watch number, so they match neither field and are skipped.
          if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            seen = Seen::kFolderChanged;
          } else if (seen == Seen::kNothing && IsCommand(name)) {
            seen = Seen::kCommand;
          }
        } else if (event->wd == parentWd_ && name == name_) {
          seen = Seen::kFolderChanged;
        }
      }
    }
    return seen;
  }

 private:
  // Needs at least one character between prefix and suffix: for N8PA, "N8PA.1.cmd" has 10
  // characters, more than 5 + 4, and passes, while "N8PA..cmd" has 9 and does not. The dot in the
  // prefix keeps apart families whose names begin alike.
  bool IsCommand(const std::string& name) const {
    return name.size() > prefix_.size() + 4 && name.compare(0, prefix_.size(), prefix_) == 0 &&
           name.compare(name.size() - 4, 4, ".cmd") == 0;
  }
  int addFolder(const std::string& folder) {
    // A file is reported once its writer has closed it or it was renamed into place, not while it
    // is being written. IN_ONLYDIR makes the call fail on a plain file of that name.
    return ::inotify_add_watch(fd_, folder.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  }
  void dropParent() {
    if (parentWd_ >= 0) ::inotify_rm_watch(fd_, parentWd_);
    parentWd_ = -1;
  }
  void drop() {
    if (folderWd_ >= 0) ::inotify_rm_watch(fd_, folderWd_);
    folderWd_ = -1;
    dropParent();
  }

  int fd_;
  std::string prefix_;
  std::string name_;
  // -1 means no watch. After follow() at most one of the two is set.
  int folderWd_ = -1;
  int parentWd_ = -1;
};

}  // namespace

// Sums bytes 1 to count - 1, leaving out byte 0. For the bytes 9, 1, 2, 3 the sum is 6, and 6 ^
// 0x5A gives 0x5C. A count of 0 or 1 gives the bare mask.
uint8_t T2wCheckByte(const uint8_t* data, size_t count) {
  unsigned sum = 0;
  for (size_t i = 1; i < count; ++i) sum += data[i];
  return static_cast<uint8_t>((sum & 0xFF) ^ T2W_MACRO_CHECK_MASK);
}

// If eventfd() fails, wakeFd_ is negative and wake() and waitUntil() use the condition variable.
// The command folder is then polled, as a condition variable cannot wait for folder events.
Device::Device(const Family& family)
    : family_(family), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  takeFolders();
}

// Joins the emulator thread before closing the descriptor it sleeps on. Tasks still queued are
// dropped, even due ones, since the loop tests stopping_ before each.
Device::~Device() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Reads the environment again. The two locks are taken one after the other, never nested. An image
// already loaded stays in memory, and the next save() writes it to the new path.
void Device::takeFolders() {
  std::string state = StateFile(family_);
  std::string commands = CommandFolder();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    statePath_ = std::move(state);
  }
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (commandFolder_ == commands) return;
    commandFolder_ = std::move(commands);
  }
  // threadMain() notices the new folder by comparing it with its own copy, but only once it is
  // awake.
  wake();
}

// ---- Calls ----

Device::Call::Call(Device& device, const char* name, bool needsPresence,
                   std::optional<int32_t> arg)
    : device_(device), name_(name), arg_(arg) {
  // enter() comes before any waiting, so a second thread that arrives during the latency, or
  // blocks on mutex_, is seen as an overlap.
  device_.ensureThread();
  device_.enter(name_);
  int32_t latency;
  {
    std::lock_guard<std::mutex> lock(device_.mutex_);
    latency = device_.latencyMs_;
  }
  // Latency is spent outside the lock, as a slow bus would be.
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  lock_ = std::unique_lock<std::mutex>(device_.mutex_);
  device_.ensureLoaded();
  // Injected failures come before the presence test, so they also apply to an absent device. The
  // first rule that fits decides; a rule with an argument fits only a call that passes the same
  // argument.
  auto [first, last] = device_.failures_.equal_range(name_);
  for (auto it = first; it != last; ++it) {
    Failure& failure = it->second;
    if (failure.arg && failure.arg != arg_) continue;
    refused_ = true;
    result_ = failure.result;
    note_ = "injected";
    // A count of 2 drops to 1 on the first call and to 0 on the second, which removes the rule; -1
    // is never lowered. Erasing invalidates the iterator, so the return must follow at once.
    if (failure.remaining > 0 && --failure.remaining == 0) device_.failures_.erase(it);
    return;
  }
  // Right after an image write the device may still be busy taking it.
  const bool opensOrReads = std::strncmp(name_, "InitMCUDevice", 13) == 0 ||
                            std::strncmp(name_, "ReadMCUDevice", 13) == 0;
  // A call made without needsPresence gets an answer even while the device is away. The name tests
  // compare 13 characters, so suffixed names such as InitMCUDevice_N8PA match too.
  if (needsPresence && (!device_.plugged_ || device_.restarting_ ||
                        (opensOrReads &&
                         std::chrono::steady_clock::now() < device_.unreadableUntil_))) {
    refused_ = true;
    result_ = VENDOR_CALL_FAILED;
    note_ = "absent";
  }
}

// mutex_ is still held here, because lock_ is a member and is released only after this body;
// save() and the log rely on that. A log line looks like "Device_Get_Key_Mode_T2W -1 absent
// thread=1", with the argument, if given, before the thread.
Device::Call::~Call() {
  if (device_.dirty_) device_.save();
  std::string line = std::string(name_) + " " + std::to_string(result_);
  if (note_) line += std::string(" ") + note_;
  if (arg_) line += " arg=" + std::to_string(*arg_);
  line += " thread=" + device_.threadLabel();
  device_.log_.push_back(std::move(line));
  if (device_.log_.size() > kLogLimit) device_.log_.pop_front();
  device_.leave(name_);
}

std::string Device::threadLabel() {
  std::lock_guard<std::mutex> lock(entryMutex_);
  return threadLabelLocked(std::this_thread::get_id());
}

// entryMutex_ must be held. Threads are numbered 1, 2, 3 in the order they are first seen;
// emplace() leaves the number of a known thread alone.
std::string Device::threadLabelLocked(std::thread::id id) {
  if (id == thread_.get_id()) return "emu";
  auto [it, added] = threadNumbers_.emplace(id, static_cast<int>(threadNumbers_.size()) + 1);
  return std::to_string(it->second);
}

// ---- Threads inside the library ----

void Device::enter(const char* name) {
  std::unique_lock<std::mutex> lock(entryMutex_);
  ++entries_;
  const auto self = std::this_thread::get_id();
  const std::string label = threadLabelLocked(self);
  std::string others;
  for (const Inside& in : inside_) {
    if (in.thread == self) continue;  // a call nested on one thread is not an overlap
    others += std::string(others.empty() ? "" : ", ") + in.name + " thread=" + threadLabelLocked(in.thread);
  }
  if (!others.empty()) {
    // An entering call adds one overlap however many threads it meets: a third thread joining two
    // others adds one line that names both.
    ++overlaps_;
    overlapLog_.push_back(std::string(name) + " thread=" + label + " entered while inside: " + others);
    if (overlapLog_.size() > kOverlapLogLimit) overlapLog_.pop_front();
  }
  // Recorded before the delay below, so a thread that enters during the delay finds this one
  // inside.
  inside_.push_back({self, name});
  const auto delay = callDelays_.find(name);
  if (delay == callDelays_.end()) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay->second);
  // The wait releases entryMutex_, so other calls can come and go meanwhile. Any change to the
  // delays raises the generation and ends the wait early, even a change for another name.
  const uint64_t generation = delayGeneration_;
  delayCv_.wait_until(lock, until, [&] { return delayGeneration_ != generation; });
}

// Searches from the newest entry, so calls nested on one thread unwind from the inside out.
void Device::leave(const char* name) {
  std::lock_guard<std::mutex> lock(entryMutex_);
  const auto self = std::this_thread::get_id();
  for (auto it = inside_.rbegin(); it != inside_.rend(); ++it) {
    if (it->thread == self && it->name == name) {
      // base() of a reverse iterator lies one past its element. With three entries and the
      // iterator on the last, its own base() is the end, while that of the next one is the third
      // entry.
      inside_.erase(std::next(it).base());
      return;
    }
  }
}

// Zero or less removes the delay. Calls already waiting are let go at once and do not wait again
// for the new value.
void Device::setCallDelayMs(const std::string& name, int32_t ms) {
  {
    std::lock_guard<std::mutex> lock(entryMutex_);
    if (ms > 0) {
      callDelays_[name] = ms;
    } else {
      callDelays_.erase(name);
    }
    ++delayGeneration_;
  }
  delayCv_.notify_all();
}

void Device::clearCallDelays() {
  {
    std::lock_guard<std::mutex> lock(entryMutex_);
    callDelays_.clear();
    ++delayGeneration_;
  }
  delayCv_.notify_all();
}

int32_t Device::entryCount() {
  std::lock_guard<std::mutex> lock(entryMutex_);
  return entries_;
}

int32_t Device::overlapCount() {
  std::lock_guard<std::mutex> lock(entryMutex_);
  return overlaps_;
}

std::string Device::overlapLog() {
  std::lock_guard<std::mutex> lock(entryMutex_);
  std::string out;
  for (const auto& line : overlapLog_) out += line + "\n";
  return out;
}

// inside_ is kept, because calls in progress must still find their entries in leave().
void Device::clearOverlaps() {
  std::lock_guard<std::mutex> lock(entryMutex_);
  entries_ = 0;
  overlaps_ = 0;
  overlapLog_.clear();
}

// mutex_ must be held. The state file is read once; a later change of statePath_ affects only
// where save() writes.
void Device::ensureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  image_.assign(family_.imageSize, 0);
  std::vector<uint8_t> file;
  const std::string& path = statePath_;
  // The size must match exactly, so a file cut short, or one for another image size, is passed
  // over in favour of preset 0.
  if (!path.empty() && ReadFile(path, file) && file.size() == kStateHeader + family_.imageSize &&
      std::memcmp(file.data(), kStateMagic, 4) == 0) {
    invalid_ = file[5];
    variant_ = file[6];
    std::memcpy(image_.data(), file.data() + kStateHeader, family_.imageSize);
  } else {
    family_.preset(0, image_.data());
  }
}

// mutex_ must be held. dirty_ is cleared even without a path, so later calls do not try again for
// nothing.
void Device::save() {
  dirty_ = false;
  const std::string& path = statePath_;
  if (path.empty()) return;
  std::vector<uint8_t> file(kStateHeader + image_.size(), 0);
  std::memcpy(file.data(), kStateMagic, 4);
  file[4] = 1;
  file[5] = static_cast<uint8_t>(invalid_);
  file[6] = static_cast<uint8_t>(variant_);
  std::memcpy(file.data() + kStateHeader, image_.data(), image_.size());
  WriteFileAtomically(path, file.data(), file.size());
}

// ---- Emulator thread ----

void Device::ensureThread() {
  // Entry points may arrive here on several threads at once; call_once starts a single emulator
  // thread.
  std::call_once(threadOnce_, [this] { thread_ = std::thread([this] { threadMain(); }); });
}

// May be called with mutex_ held, as it takes only queueMutex_. The wake-up makes threadMain()
// work out its deadline again, since the new task may be due before the one it sleeps for.
void Device::post(std::chrono::milliseconds delay, std::function<void()> task) {
  ensureThread();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  wake();
}

void Device::wake() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    // Fails only when the counter is full, and then a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  } else {
    queueCv_.notify_all();
  }
}

bool Device::waitUntil(std::unique_lock<std::mutex>& lock,
                       std::optional<std::chrono::steady_clock::time_point> deadline, int watchFd) {
  // The lock is held on entry and on return, and released during the sleep. True means only that
  // the folder watch has events; after a wake-up or a timeout the caller's loop looks again for
  // what is due.
  if (wakeFd_ < 0) {
    if (deadline) {
      queueCv_.wait_until(lock, *deadline);
    } else {
      queueCv_.wait(lock);
    }
    return false;
  }
  int timeoutMs = -1;
  if (deadline) {
    const auto left = *deadline - std::chrono::steady_clock::now();
    // Rounded up: waking a little early would only spin until the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // With 0.3 ms left this gives 1, and a deadline already past gives 0. Without a deadline the
    // timeout stays -1, which sleeps without limit.
    timeoutMs = static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
  }
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {watchFd, POLLIN, 0}};
  // A wake() between this unlock and poll() is not lost: the eventfd keeps its count, so poll()
  // returns at once.
  lock.unlock();
  const int ready = ::poll(fds, watchFd >= 0 ? 2 : 1, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    // Reading sets the count back to 0. Without it each later poll() would return immediately.
    uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
  }
  lock.lock();
  return ready > 0 && watchFd >= 0 && (fds[1].revents & POLLIN);
}

// Sleeps until a queued task is due, a command file arrives or the folder
// changes; polls the folder only when it cannot be watched.
void Device::threadMain() {
  FolderWatch watch(family_.name, wakeFd_ >= 0);
  std::string folder;
  bool followed = false;
  std::optional<std::chrono::steady_clock::time_point> nextScan;
  std::unique_lock<std::mutex> lock(queueMutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (!queue_.empty() && queue_.begin()->first <= now) {
      // Taken out of the queue before the lock is released, because the task itself or another
      // thread may call post().
      auto task = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
      lock.unlock();
      task();  // never under a device lock: callbacks call back into us
      lock.lock();
      continue;
    }
    if (!followed || folder != commandFolder_) {
      folder = commandFolder_;
      followed = true;
      lock.unlock();
      // Uses the local copy, since takeFolders() may change commandFolder_ while the lock is free;
      // the comparison above catches that on the next pass.
      watch.follow(folder);
      lock.lock();
      nextScan = now;  // commands may have come before the watch
      continue;
    }
    if (nextScan && now >= *nextScan) {
      lock.unlock();
      if (!watch.watching()) watch.follow(folder);  // the folder or its parent may be there by now
      pollCommands(folder);
      lock.lock();
      // With a working watch no scan is planned until an event asks for one; without it the next
      // follows after 200 ms.
      nextScan.reset();
      if (!watch.watching()) nextScan = std::chrono::steady_clock::now() + kPollInterval;
      continue;
    }
    // Sleeps until the scan or the first task, whichever is earlier. With neither, only a wake-up
    // or a folder event ends the sleep.
    auto wakeAt = nextScan;
    if (!queue_.empty() && (!wakeAt || queue_.begin()->first < *wakeAt)) wakeAt = queue_.begin()->first;
    if (waitUntil(lock, wakeAt, watch.watching() ? watch.fd() : -1)) {
      lock.unlock();
      const FolderWatch::Seen seen = watch.read();
      lock.lock();
      if (seen == FolderWatch::Seen::kFolderChanged) {
        // The next pass follows the folder again and then scans it, which also finds commands
        // whose events were lost.
        followed = false;
      } else if (seen == FolderWatch::Seen::kCommand) {
        nextScan = std::chrono::steady_clock::now();
      }
    }
  }
}

// Must be called without mutex_. The hook is copied under the lock and run after it, so it may
// call entry points, which take mutex_ themselves.
void Device::emitEvent(uint32_t code) {
  EmuDeviceEventHook hook;
  void* ctx;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = eventHook_;
    ctx = eventCtx_;
  }
  if (hook) hook(code, EMU_DEVICE_TYPE_INTERFACE, ctx);
}

// Must be called without mutex_. The delay is read now, but the callback and values only when the
// task runs: two profile changes within the delay give two callbacks that both report the second
// profile.
void Device::fireChange() {
  int32_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delay = changeDelayMs_;
  }
  post(std::chrono::milliseconds(delay), [this] {
    VendorChangeCallback cb;
    void* ctx;
    int32_t mode, level;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ensureLoaded();
      cb = changeCb_;
      ctx = changeCtx_;
      mode = family_.keyMode(image_.data());
      level = family_.dpiLevel(image_.data());
    }
    if (cb) cb(&mode, &level, ctx);
  });
}

// The caller must hold mutex_. Each restart takes a new generation: with 500 ms, a restart at 0
// and another at 300 leave the first return, at 500, with nothing to do, and the device is back at
// 800.
void Device::restart() {
  restarting_ = true;
  const uint64_t generation = ++restartGeneration_;
  const auto away = std::chrono::milliseconds(restartMs_);
  post(std::chrono::milliseconds(0), [this] { emitEvent(EMU_DEVICE_REMOVE_COMPLETE); });
  post(away, [this, generation] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (generation != restartGeneration_) return;  // a later restart owns the return
      restarting_ = false;
      // Unplugged meanwhile: the restart is over, but no arrival is announced until plug() brings
      // the device back.
      if (!plugged_) return;
    }
    emitEvent(EMU_DEVICE_ARRIVAL);
  });
}

// The page registers its reset callback only after the resetting call has
// returned, so the callback slot is read when the reset ends, not now. A
// failing open during the reset would make the page report a lost device,
// so by default the device stays reachable and only arrives at the end.
void Device::reset() {
  // The caller must hold mutex_, as for restart(), and the generation is shared with it, so the
  // latest of either kind decides when the device is back.
  const bool away = (resetOptions_ & EMU_RESET_AWAY) != 0;
  const uint64_t generation = ++restartGeneration_;
  if (away) {
    restarting_ = true;
    post(std::chrono::milliseconds(0), [this] { emitEvent(EMU_DEVICE_REMOVE_COMPLETE); });
  }
  post(std::chrono::milliseconds(restartMs_), [this, generation] {
    VendorResetCallback cb = nullptr;
    void* ctx = nullptr;
    int32_t status = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (generation != restartGeneration_) return;  // a later reset owns the return
      // Cleared even if this reset did not set it, since an earlier one may have, and its own
      // return is now skipped.
      restarting_ = false;
      if (!plugged_) return;
      if ((resetOptions_ & EMU_RESET_NO_CALLBACK) == 0) {
        cb = resetCb_;
        ctx = resetCtx_;
      }
      status = resetStatus_;
    }
    // The arrival is announced before the callback runs, and both run after mutex_ is released.
    emitEvent(EMU_DEVICE_ARRIVAL);
    if (cb) cb(&status, ctx);
  });
}

// ---- Controls ----

int32_t Device::plug(bool plugged) {
  bool changed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    // Plugging in a device that is already plugged in is logged but raises no event.
    changed = plugged_ != plugged;
    plugged_ = plugged;
    log_.push_back(plugged ? "[control] plug" : "[control] unplug");
  }
  if (changed) {
    const uint32_t code = plugged ? EMU_DEVICE_ARRIVAL : EMU_DEVICE_REMOVE_COMPLETE;
    post(std::chrono::milliseconds(0), [this, code] { emitEvent(code); });
  }
  return 0;
}

bool Device::plugged() {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugged_;
}

int32_t Device::changeProfile(int32_t mode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    // A refusal by the family returns before anything is saved, logged or announced. No Call is
    // involved here, so saving and logging are done by hand.
    if (!family_.setKeyMode(*this, image_.data(), mode)) return -1;
    save();
    log_.push_back("[control] profile " + std::to_string(mode));
  }
  // fireChange() takes mutex_ itself, so it must come after the block above has released it.
  if (family_.hasChangeCallback) fireChange();
  return 0;
}

int32_t Device::changeDpi(int32_t level) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    // A family with no setDpiLevel refuses every request.
    if (!family_.setDpiLevel || !family_.setDpiLevel(*this, image_.data(), level)) return -1;
    save();
    log_.push_back("[control] dpi " + std::to_string(level));
  }
  if (family_.hasChangeCallback) fireChange();
  return 0;
}

void Device::failCall(const std::string& name, int32_t result, int32_t count,
                      std::optional<int32_t> arg) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A result of 0 removes all rules for the name, whatever their arguments. A count of 0 with
  // another result adds nothing, and a negative count becomes -1, a rule without end.
  if (result == 0) {
    failures_.erase(name);
  } else if (count != 0) {
    failures_.emplace(name, Failure{result, count < 0 ? -1 : count, arg});
  }
}

int32_t Device::setDeviceIds(int32_t vendorId, int32_t productId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Negative ids are all stored as -1, the value factoryReset() also restores.
  vendorId_ = vendorId < 0 ? -1 : vendorId;
  productId_ = productId < 0 ? -1 : productId;
  return 0;
}

int32_t Device::setResetOptions(int32_t options, int32_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown bit refuses the whole request, so the status stays unchanged too.
  if (options & ~(EMU_RESET_NO_CALLBACK | EMU_RESET_AWAY)) return -1;
  resetOptions_ = options;
  resetStatus_ = status;
  return 0;
}

void Device::setUnreadableMs(int32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stores only a length of time; what a Call checks is the deadline in unreadableUntil_.
  unreadableMs_ = ms < 0 ? 0 : ms;
}

void Device::setChangeDelayMs(int32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  changeDelayMs_ = ms < 0 ? 0 : ms;
}

void Device::setLimits(int32_t macroMemory, int32_t macroCount, int32_t buttons) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Negative limits become 0, the value factoryReset() also sets.
  macroMemory_ = macroMemory < 0 ? 0 : macroMemory;
  macroCount_ = macroCount < 0 ? 0 : macroCount;
  buttons_ = buttons < 0 ? 0 : buttons;
}

void Device::setLatencyMs(int32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  latencyMs_ = ms < 0 ? 0 : ms;
}

void Device::setRestartMs(int32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  restartMs_ = ms < 0 ? 0 : ms;
}

int32_t Device::setVariant(int32_t variant) {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  variant_ = variant ? 1 : 0;
  save();
  return 0;
}

// The mode goes into byte 5 of the state file, so it outlives the process.
int32_t Device::setInvalidControl(int32_t mode) {
  if (mode < 0 || mode > EMU_INVALID_STICKY) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  invalid_ = mode;
  save();
  return 0;
}

// Writes the bare image without the state file's header, the same form load() takes.
int32_t Device::dump(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  return WriteFileAtomically(path, image_.data(), image_.size()) ? 0 : -1;
}

int32_t Device::load(const std::string& path) {
  std::vector<uint8_t> file;
  // An empty file holds no image: the device keeps the one it has.
  if (!ReadFile(path, file) || file.empty()) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  // A shorter file leaves the rest at 0: 100 bytes on a 2048-byte image leave 1948 zeros. Bytes
  // beyond the image size are ignored.
  std::fill(image_.begin(), image_.end(), 0);
  std::memcpy(image_.data(), file.data(), std::min(file.size(), image_.size()));
  invalid_ = 0;
  save();
  return 0;
}

// Returns to preset 0 and drops injected failures, delays and the two device callbacks. The event
// hook, call log and restart time are kept. A device that was unplugged comes back and announces
// its arrival.
void Device::factoryReset() {
  bool wasAway;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ensureLoaded();
    family_.preset(0, image_.data());
    invalid_ = 0;
    variant_ = 0;
    resetOptions_ = 0;
    resetStatus_ = 0;
    unreadableMs_ = 0;
    unreadableUntil_ = {};
    vendorId_ = productId_ = -1;
    macroMemory_ = macroCount_ = buttons_ = 0;
    changeDelayMs_ = 0;
    wasAway = !plugged_;
    plugged_ = true;
    restarting_ = false;
    // Return tasks of a restart or reset still in the queue now find another generation and do
    // nothing.
    ++restartGeneration_;
    failures_.clear();
    latencyMs_ = 0;
    changeCb_ = nullptr;
    resetCb_ = nullptr;
    save();
  }
  clearCallDelays();
  clearOverlaps();
  if (wasAway) post(std::chrono::milliseconds(0), [this] { emitEvent(EMU_DEVICE_ARRIVAL); });
}

std::string Device::callLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& line : log_) out += line + "\n";
  return out;
}

void Device::clearCallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

// The program installs its hook right after loading us: from then on the
// tool's commands are picked up even before the first device call.
void Device::setEventHook(EmuDeviceEventHook hook, void* ctx) {
  ensureThread();
  std::lock_guard<std::mutex> lock(mutex_);
  eventHook_ = hook;
  eventCtx_ = ctx;
}

std::string Device::status() {
  std::lock_guard<std::mutex> lock(mutex_);
  ensureLoaded();
  std::ostringstream out;
  out << family_.name << ": " << (plugged_ ? "plugged" : "unplugged")
      << (restarting_ ? ", restarting" : "") << (invalid_ ? ", no valid settings" : "")
      << ", profile " << family_.keyMode(image_.data()) << ", dpi "
      << family_.dpiLevel(image_.data()) << ", latency " << latencyMs_ << " ms";
  if (std::string(family_.name) == "N8PA") out << ", variant " << variant_;
  for (const auto& [name, failure] : failures_) {
    out << ", fail " << name << "=" << failure.result;
    // A rule without end holds -1 and is shown without a count.
    if (failure.remaining > 0) out << " x" << failure.remaining;
    if (failure.arg) out << " arg " << *failure.arg;
  }
  return out.str();
}

// ---- Scalar fields ----

int32_t GetU8(const char* name, size_t offset, int32_t* out) {
  Device::Call call(ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!out) return call.ret(1);
  *out = call.image()[offset];
  return call.ret(0);
}

int32_t SetU8(const char* name, size_t offset, int32_t value, int32_t lo, int32_t hi) {
  Device::Call call(ThisDevice(), name);
  if (call.refused()) return call.early();
  // The byte test matters when lo..hi is wider than a byte: the cast would store 256 as 0. A
  // rejected value leaves the image as it was.
  if (!InRange(value, lo, hi) || !IsByte(value)) return call.ret(1);
  call.image()[offset] = static_cast<uint8_t>(value);
  call.changed();
  return call.ret(0);
}

int32_t GetU16(const char* name, size_t offset, int32_t* out) {
  Device::Call call(ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!out) return call.ret(1);
  *out = GetBe16(call.image() + offset);
  return call.ret(0);
}

int32_t SetU16(const char* name, size_t offset, int32_t value, int32_t lo, int32_t hi) {
  Device::Call call(ThisDevice(), name);
  if (call.refused()) return call.early();
  // The same double test as in SetU8(), here for 16 bits.
  if (!InRange(value, lo, hi) || !InRange(value, 0, 0xFFFF)) return call.ret(1);
  PutBe16(call.image() + offset, static_cast<uint32_t>(value));
  call.changed();
  return call.ret(0);
}

// ---- Commands from the tool ----

std::string RunCommand(Device& device, const std::string& line, int32_t* status) {
  // Each branch takes its own arguments from the stream. A verb that lacks a required number, such
  // as "profile" alone, fails its condition and ends up as an unknown command.
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  *status = 0;
  // After one failed extraction the stream stays failed, so later arguments on the line take their
  // defaults too.
  auto intArg = [&](int32_t& v) { return static_cast<bool>(in >> v); };
  int32_t v = 0;
  if (verb == "plug") {
    device.plug(true);
  } else if (verb == "unplug") {
    device.plug(false);
  } else if (verb == "invalid") {
    if (!intArg(v)) v = 1;
    *status = device.setInvalidControl(v);
  } else if (verb == "ids") {
    int32_t pid = -1;
    if (!intArg(v) || !intArg(pid)) {
      *status = -1;
    } else {
      device.setDeviceIds(v, pid);
    }
  } else if (verb == "profile" && intArg(v)) {
    *status = device.changeProfile(v);
  } else if (verb == "dpi" && intArg(v)) {
    *status = device.changeDpi(v);
  } else if (verb == "fail") {
    // fail NAME [RESULT [COUNT [ARG]]]
    std::string name;
    int32_t count = -1, arg = 0;
    if (!(in >> name)) {
      *status = -1;
    } else {
      // Defaults are set again because a failed extraction can overwrite the variable with 0.
      // "fail NAME 5 2 3" makes the next two calls with argument 3 return 5; "fail NAME 0" removes
      // the rules for that name.
      if (!intArg(v)) v = -1;
      if (!intArg(count)) count = -1;
      const bool onlyArg = intArg(arg);
      device.failCall(name, v, count, onlyArg ? std::optional<int32_t>(arg) : std::nullopt);
    }
  } else if (verb == "latency" && intArg(v)) {
    device.setLatencyMs(v);
  } else if (verb == "restart-time" && intArg(v)) {
    device.setRestartMs(v);
  } else if (verb == "reset-options" && intArg(v)) {
    int32_t resetStatus = 0;
    if (!intArg(resetStatus)) resetStatus = 0;
    *status = device.setResetOptions(v, resetStatus);
  } else if (verb == "unreadable-time" && intArg(v)) {
    device.setUnreadableMs(v);
  } else if (verb == "change-delay" && intArg(v)) {
    device.setChangeDelayMs(v);
  } else if (verb == "limits" && intArg(v)) {
    int32_t count = 0, buttons = 0;
    if (!intArg(count)) count = 0;
    if (!intArg(buttons)) buttons = 0;
    device.setLimits(v, count, buttons);
  } else if (verb == "variant" && intArg(v)) {
    *status = std::string(device.family().name) == "N8PA" ? device.setVariant(v) : -1;
  } else if (verb == "dump" || verb == "load") {
    std::string path;
    // Takes the rest of the line, so a path may contain spaces.
    std::getline(in >> std::ws, path);
    *status = path.empty() ? -1 : verb == "dump" ? device.dump(path) : device.load(path);
  } else if (verb == "factory") {
    device.factoryReset();
  } else if (verb == "log") {
    return device.callLog();
  } else if (verb == "clear-log") {
    device.clearCallLog();
  } else if (verb == "status") {
  } else {
    *status = -1;
    return "unknown command: " + line + "\n";
  }
  // Changing commands answer with the state they leave behind; a refused one puts the refused line
  // first.
  const std::string state = device.status() + "\n";
  return *status == 0 ? state : "refused: " + line + "\n" + state;
}

// Command files are "<family>.<anything>.cmd"; whoever renames one first
// runs it, so two processes never run the same command.
void Device::pollCommands(const std::string& folder) {
  // Runs on the emulator thread with no lock held, since the commands take the locks they need. A
  // missing folder simply holds no commands.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = std::string(family_.name) + ".";
  // Names are gathered before any rename, because changing a folder during readdir() can make it
  // skip or repeat entries.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - 4, 4, ".cmd") == 0) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  // readdir() promises no order. Sorting compares text, so id 10 runs before id 9.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string path = folder + "/" + name;
    const std::string taken = path + ".taken." + std::to_string(getpid());
    if (::rename(path.c_str(), taken.c_str()) != 0) continue;
    std::vector<uint8_t> bytes;
    // If this fails the text stays empty, and the reply reports an unknown command.
    ReadFile(taken, bytes);
    ::unlink(taken.c_str());
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    int32_t status = 0;
    std::string reply = RunCommand(*this, text, &status);
    reply = (status == 0 ? "ok\n" : "error\n") + reply;
    // "N8PA.7.cmd" is answered in "N8PA.7.reply". Since the file is renamed into place, it is
    // complete as soon as it appears.
    const std::string replyPath = path.substr(0, path.size() - 4) + ".reply";
    WriteFileAtomically(replyPath, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
  }
}

}  // namespace emu

// ---- Control exports ----

using emu::ThisDevice;

extern "C" {

const char* emu_family(void) { return emu::ThisFamily().name; }

int32_t emu_set_device_event_hook(EmuDeviceEventHook hook, void* context) {
  ThisDevice().setEventHook(hook, context);
  return 0;
}

int32_t emu_plug(void) { return ThisDevice().plug(true); }
int32_t emu_unplug(void) { return ThisDevice().plug(false); }
int32_t emu_is_plugged(void) { return ThisDevice().plugged() ? 1 : 0; }
int32_t emu_set_invalid(int32_t invalid) {
  // 0 and the sticky value pass through; any other number means EMU_INVALID_UNTIL_WRITE.
  return ThisDevice().setInvalidControl(invalid == 0 ? 0 : invalid == EMU_INVALID_STICKY ? EMU_INVALID_STICKY : EMU_INVALID_UNTIL_WRITE);
}
int32_t emu_set_device_ids(int32_t vendorId, int32_t productId) {
  return ThisDevice().setDeviceIds(vendorId, productId);
}
int32_t emu_set_change_delay_ms(int32_t milliseconds) {
  ThisDevice().setChangeDelayMs(milliseconds);
  return 0;
}
int32_t emu_set_reset_options(int32_t options, int32_t status) {
  return ThisDevice().setResetOptions(options, status);
}
int32_t emu_set_unreadable_ms(int32_t milliseconds) {
  ThisDevice().setUnreadableMs(milliseconds);
  return 0;
}
int32_t emu_set_limits(int32_t macroMemory, int32_t macroCount, int32_t buttons) {
  ThisDevice().setLimits(macroMemory, macroCount, buttons);
  return 0;
}
int32_t emu_fail_call_ex(const char* entryPoint, int32_t result, int32_t count,
                         const int32_t* onlyArg) {
  // A null onlyArg makes the rule fit whatever argument the call passes. The value is copied, so
  // the pointer need not outlive this call.
  if (!entryPoint) return -1;
  ThisDevice().failCall(entryPoint, result, count,
                        onlyArg ? std::optional<int32_t>(*onlyArg) : std::nullopt);
  return 0;
}
int32_t emu_device_change_profile(int32_t profile) { return ThisDevice().changeProfile(profile); }
int32_t emu_device_change_dpi(int32_t level) { return ThisDevice().changeDpi(level); }

int32_t emu_fail_call(const char* entryPoint, int32_t result) {
  if (!entryPoint) return -1;
  ThisDevice().failCall(entryPoint, result);
  return 0;
}

int32_t emu_set_latency_ms(int32_t milliseconds) {
  ThisDevice().setLatencyMs(milliseconds);
  return 0;
}

int32_t emu_set_restart_ms(int32_t milliseconds) {
  ThisDevice().setRestartMs(milliseconds);
  return 0;
}

int32_t emu_set_n8pa_variant(int32_t variant) {
  // The same limit to N8PA as for the "variant" command in RunCommand().
  if (std::string(emu::ThisFamily().name) != "N8PA") return -1;
  return ThisDevice().setVariant(variant);
}

int32_t emu_dump_state(const char* path) { return path ? ThisDevice().dump(path) : -1; }
int32_t emu_load_state(const char* path) { return path ? ThisDevice().load(path) : -1; }

// Runs on the test's thread, which may have pointed the user's folders
// somewhere new since the library was loaded.
int32_t emu_factory_reset(void) {
  // Must come first, so that the save at the end of factoryReset() goes to the new state file.
  ThisDevice().takeFolders();
  ThisDevice().factoryReset();
  return 0;
}

// Returns the full length without the terminator, even when the text is cut: 10 characters into a
// buffer of 5 copy 4 and a zero, and return 10. A null buffer or a size of 0 only asks for the
// length.
static int32_t CopyOut(const std::string& text, char* buffer, int32_t size) {
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

int32_t emu_call_log(char* buffer, int32_t size) {
  return CopyOut(ThisDevice().callLog(), buffer, size);
}

int32_t emu_clear_call_log(void) {
  ThisDevice().clearCallLog();
  return 0;
}

int32_t emu_set_call_delay_ms(const char* entryPoint, int32_t milliseconds) {
  // Negative delays are refused here; 0 removes the delay for that name.
  if (!entryPoint || milliseconds < 0) return -1;
  ThisDevice().setCallDelayMs(entryPoint, milliseconds);
  return 0;
}

int32_t emu_entry_count(void) { return ThisDevice().entryCount(); }
int32_t emu_overlap_count(void) { return ThisDevice().overlapCount(); }

int32_t emu_overlap_log(char* buffer, int32_t size) {
  return CopyOut(ThisDevice().overlapLog(), buffer, size);
}

int32_t emu_clear_overlaps(void) {
  ThisDevice().clearOverlaps();
  return 0;
}

// Fills the caller's buffer without touching the device or its lock. Returns the number of bytes
// in the image, or -1 for a preset outside 0 to 2 or a buffer that is too small.
int32_t emu_preset_image(int32_t preset, uint8_t* buffer, int32_t size) {
  const emu::Family& family = emu::ThisFamily();
  if (preset < 0 || preset > 2 || !buffer || size < static_cast<int32_t>(family.imageSize)) {
    return -1;
  }
  family.preset(preset, buffer);
  return static_cast<int32_t>(family.imageSize);
}

// Runs the command on the caller's thread without a command file. The return value is the
// command's status, so a reply cut to fit the buffer is not reported.
int32_t emu_command(const char* line, char* reply, int32_t size) {
  if (!line) return -1;
  int32_t status = 0;
  CopyOut(emu::RunCommand(ThisDevice(), line, &status), reply, size);
  return status;
}

}  // extern "C"
