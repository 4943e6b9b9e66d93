#include "app/DeviceQueue.h"

namespace app {

bool DeviceQueue::Job::UserWrite() const {
  return procedure == &WriteDeviceThread && request.op != pages::kReadDeviceOp;
}

DeviceQueue::DeviceQueue(Starter start, std::function<bool()> modalOpen)
    : start_(std::move(start)), modalOpen_(std::move(modalOpen)) {}

void DeviceQueue::Push(Job job) {
  jobs_.push_back(std::move(job));
  StartNext();
}

bool DeviceQueue::Waits(const std::function<bool(const Job&)>& match) const {
  for (const Job& job : jobs_) {
    if (match(job)) return true;
  }
  return false;
}

void DeviceQueue::StartNext() {
  if (runningWorkerId_ != 0 || macroRecordings_ > 0) return;
  // A closing window still carries out what the user asked to be written
  // (an export confirmed in a file dialog the close waited for); reads and
  // device checks nobody will see are dropped.
  if (closing_) std::erase_if(jobs_, [](const Job& job) { return !job.UserWrite(); });
  if (jobs_.empty()) return;
  const Job job = std::move(jobs_.front());
  jobs_.pop_front();
  runningWorkerId_ = ++lastWorkerId_;
  start_(job, runningWorkerId_);
}

bool DeviceQueue::Finish(kit::WPARAM workerId) {
  if (workerId == 0 || workerId != runningWorkerId_) return false;
  runningWorkerId_ = 0;
  return true;
}

bool DeviceQueue::MustDefer() const {
  return runningWorkerId_ != 0 || !jobs_.empty() || modalOpen_() || macroRecordings_ > 0;
}

void DeviceQueue::RunOrDefer(uint32_t key, std::function<void()> work) {
  // The worker and the device-change handling never touch a family at once,
  // and nothing changes under a dialog that edits the buffers' copy.
  if (MustDefer()) {
    if (key != 0 && !deferred_.empty() && deferred_.back().first == key) {
      deferred_.back().second = std::move(work);
    } else {
      deferred_.emplace_back(key, std::move(work));
    }
    return;
  }
  work();
}

void DeviceQueue::RunDeferred() {
  while (!deferred_.empty() && !MustDefer()) {
    std::function<void()> work = std::move(deferred_.front().second);
    deferred_.pop_front();
    work();
  }
}

bool DeviceQueue::RecordingStopped() {
  // A stop without its start (a panel that goes after a stop) changes nothing.
  if (macroRecordings_ == 0) return false;
  return --macroRecordings_ == 0;
}

}  // namespace app
