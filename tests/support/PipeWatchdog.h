#pragma once
// A guard for tests of code that must refuse a pipe (FIFO) at once instead of
// waiting on it. Should the code wait after all, the guard plays the pipe's
// writer after `patience`, again and again until the code returns, so the
// test ends with a failure rather than hanging. Lives on the test's thread;
// its own thread only opens and closes the pipe.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

namespace testsupport {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::filesystem::path fifo, std::chrono::milliseconds patience = std::chrono::seconds(5))
      : fifo_(std::move(fifo)), thread_([this, patience] { Watch(patience); }) {}
  ~PipeWatchdog() { Stop(); }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;

  // The code under test has returned: the guard stands down. True when the
  // code had waited on the pipe until the guard let it go.
  bool Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return unblocked_;
  }

 private:
  void Watch(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, patience, [this] { return stopped_; })) return;
    while (!stopped_) {
      unblocked_ = true;
      // A reader waiting in open() for a writer goes on when one comes; once
      // it has gone again, the reader's read() sees the end.
      const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
    }
  }

  std::filesystem::path fifo_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  bool unblocked_ = false;
  std::thread thread_;
};

}  // namespace testsupport
