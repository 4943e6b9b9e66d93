#pragma once
// The program's main window, with its own layout or only what a test lays
// out in it, so that the panels in it and the dialogs over it hand their
// device work to the program's own device worker. It counts the worker
// threads it starts and can hold them back until the test lets them go.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MainFrame.h"
#include "kit/testing/UiDriver.h"
#include "tests/support/KitState.h"

namespace editortest {

class WorkerHost : public app::MainFrame {
 public:
  // Makes the program's own tags of the layout; none for any other tag.
  using Maker = std::function<kit::CControlUI*(const base::CWideString& tag, WorkerHost& host)>;

  // The program's own layout.
  WorkerHost() = default;
  // `body` goes inside a window of the main window's size.
  WorkerHost(std::u16string_view body, Maker make)
      : skin_(u"<Window size=\"1310,749\">" + base::CWideString(body) + u"</Window>"), make_(std::move(make)) {}

  int ThreadsStarted() const { return threadsStarted_; }
  // While held, a worker the window starts waits (the window takes it as
  // running) until Release.
  void Hold() { held_ = true; }
  void Release() {
    held_ = false;
    for (std::function<void()>& run : waiting_) (void)MainFrame::StartThread(std::move(run));
    waiting_.clear();
  }

 protected:
  base::CWideString GetSkinFileName() const override { return skin_.IsEmpty() ? MainFrame::GetSkinFileName() : skin_; }
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override {
    if (make_) {
      if (kit::CControlUI* control = make_(tag, *this)) return control;
    }
    return MainFrame::CreateCustomControl(tag);
  }
  bool StartThread(std::function<void()> run) override {
    ++threadsStarted_;
    if (!held_) return MainFrame::StartThread(std::move(run));
    waiting_.push_back(std::move(run));
    return true;
  }

 private:
  base::CWideString skin_;
  Maker make_;
  int threadsStarted_ = 0;
  bool held_ = false;
  std::vector<std::function<void()>> waiting_;
};

// Opens a WorkerHost as the program opens its main window, waits for the
// read that starts with it, and closes it again at the end.
class HostWindow {
 public:
  // The program's own main window, its pages included.
  HostWindow() : HostWindow(new WorkerHost()) {}
  HostWindow(std::u16string_view body, WorkerHost::Maker make) : HostWindow(new WorkerHost(body, std::move(make))) {}
  explicit HostWindow(WorkerHost* host) : host_(host) {
    handle_ = host_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                            kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    driver_ = std::make_unique<kit::testing::UiDriver>(host_->GetPaintManager());
    Settle();
  }
  ~HostWindow() {
    if (kit::CWindowWnd::FromHandle(handle_) == nullptr) return;
    Settle();
    driver_.reset();
    host_->Close(1);
    testsupport::PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  WorkerHost& Host() const { return *host_; }
  kit::testing::UiDriver& D() const { return *driver_; }
  // Until the device worker ran everything asked of it so far.
  void Settle() const {
    driver_->Pump();
    EXPECT_TRUE(testsupport::PumpUntil([this] { return host_->DeviceWorkerIdle(); }))
        << "the device worker never ended";
    driver_->Pump();
  }

 private:
  // The window deletes itself once it is destroyed.
  WorkerHost* host_;
  kit::HWND handle_ = 0;
  std::unique_ptr<kit::testing::UiDriver> driver_;
};

}  // namespace editortest
