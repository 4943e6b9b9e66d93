// The main window against the emulated devices: stand-in pages that read and
// probe through the vendor binding, a main window that logs its messages,
// and the emulators' control functions.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/Startup.h"
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "kit/TextResources.h"
#include "kit/testing/UiDriver.h"
#include "platform/Clock.h"
#include "platform/Library.h"
#include "tests/support/KitState.h"
#include "tests/support/ScopedUserFolders.h"
#include "vendor/EmuControl.h"

namespace apptest {

inline constexpr const auto& kAllFamilies = kEveryFamily;

inline const std::set<DeviceFamily> kEveryPage(std::begin(kAllFamilies), std::end(kAllFamilies));

inline std::string Code(DeviceFamily family) { return base::CWideString(FamilyCode(family)).ToUtf8(); }

// One temporary user tree for the whole run: the device libraries read it
// once, at their first use.
class UserFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { folders_ = std::make_unique<testsupport::ScopedUserFolders>("kelvorin-app-test"); }
  void TearDown() override { folders_.reset(); }
  static const testsupport::ScopedUserFolders& Folders() { return *folders_; }

 private:
  static inline std::unique_ptr<testsupport::ScopedUserFolders> folders_;
};

// The emulators' control functions, reached beside the binding.
template <class Fn>
Fn Emu(DeviceFamily family, const char* name) {
  const platform::LibraryHandle library = platform::LoadLibrary(DLLFunctionManager::LibraryName(family));
  return reinterpret_cast<Fn>(platform::GetProcAddress(library, name));
}
#define EMU(family, name) ::apptest::Emu<PFN_##name>(family, #name)

// Thread-safe list of what happened, in order.
class EventLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Only the lines starting with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : Lines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  bool Has(const std::string& line) const {
    for (const auto& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Holds the page's apply routine until the test opens it.
class Gate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = true;
};

inline bool IsConnectErrorMessage(uint32_t msg) {
  for (const FamilyInfo& info : kFamilies) {
    if (msg == info.connectErrorMessage) return true;
  }
  return false;
}

// "msg:<n>" for the message that reports the family's device gone, as the log writes it.
inline std::string ConnectErrorLine(DeviceFamily family) {
  return "msg:" + std::to_string(Family(family).connectErrorMessage);
}

class FakePage;
// Work a test gives the stand-in pages: runs at the end of each read and
// apply, on the thread that reads or applies. Set it before the worker starts.
using PageWork = std::function<void(FakePage& page, DeviceFamily family)>;

// Stands in for a family's page: reads by opening the emulated device.
class FakePage : public app::DevicePage {
 public:
  FakePage(DeviceFamily family, EventLog& log, Gate& gate, const PageWork* work = nullptr)
      : family_(family), log_(log), gate_(gate), work_(work) {}
  void ReadDeviceSettings() override {
    log_.Add("read:" + Code(family_) + (kit::UiLoop::Instance().IsUiThread() ? ":ui" : ":worker"));
    connected = DLLFunctionManager::GetInstance().OpenDevice(family_) ? 1 : 0;
    if (work_ != nullptr && *work_) (*work_)(*this, family_);
  }
  void ApplyDeviceOperation(const pages::WriteRequest& request) override {
    log_.Add("apply:" + Code(family_) + ":" + std::to_string(request.op));
    gate_.Wait();
    if (work_ != nullptr && *work_) (*work_)(*this, family_);
  }
  // Waits for the reset report its family's reset state names, as the N8PA page does.
  DeviceWait Awaits() const override {
    if (!DeviceResetting(family_)) return {};
    return {.kind = Wait::ResetReport, .serial = DeviceResetSerial(family_)};
  }
  void GiveUpWait() override { EndDeviceReset(family_); }
  // The page base's way to the controls, for the test's work.
  using DevicePage::RunOnUiThread;

 private:
  DeviceFamily family_;
  EventLog& log_;
  Gate& gate_;
  const PageWork* work_;
};

// The main window with stand-in pages for the chosen families; it logs the
// program's messages as they arrive.
class TestMainFrame : public app::MainFrame {
 public:
  TestMainFrame(std::set<DeviceFamily> families, EventLog& log, Gate& gate, bool threadFails = false,
                const PageWork* pageWork = nullptr)
      : families_(std::move(families)), log_(log), gate_(gate), threadFails_(threadFails), pageWork_(pageWork) {}
  // A layout of its own (the XML itself) instead of the program's skin.
  base::CWideString skin;
  // How many of the next worker threads fail to start (UI thread).
  int threadStartsToFail = 0;

 protected:
  base::CWideString GetSkinFileName() const override { return skin.IsEmpty() ? MainFrame::GetSkinFileName() : skin; }
  app::DevicePage* CreatePage(DeviceFamily family) override {
    return families_.contains(family) ? new FakePage(family, log_, gate_, pageWork_) : nullptr;
  }
  bool StartThread(std::function<void()> run) override {
    if (threadStartsToFail > 0) {
      --threadStartsToFail;
      return false;
    }
    return threadFails_ ? false : MainFrame::StartThread(std::move(run));
  }
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override {
    if (msg == app::WM_WORKER_STARTED || IsConnectErrorMessage(msg)) {
      log_.Add("msg:" + std::to_string(msg));
    } else if (msg == app::WM_WORKER_FINISHED) {
      log_.Add(wParam != 0 ? "msg:1002:worker" : "msg:1002");
    } else if (msg == kit::WM_DEVICECHANGE) {
      log_.Add(wParam == platform::DBT_DEVICEARRIVAL ? "dev:arrival" : "dev:removal");
    }
    return MainFrame::OnWindowMessage(msg, wParam, lParam);
  }

 private:
  std::set<DeviceFamily> families_;
  EventLog& log_;
  Gate& gate_;
  bool threadFails_;
  const PageWork* pageWork_;
};

using testsupport::PumpUntil;

// Kit, buffers and the virtual clock back to their start state, with the skin
// from beside the program; with `devices` the emulated devices too, their
// factory reset's arrivals gone before any window of the test opens.
inline void ResetBench(bool devices) {
  testsupport::ResetKitScreen(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
  testsupport::ResetLanguage();
  ResetAllSettingsBuffers();
  platform::UseVirtualClock(true);
  if (!devices) return;
  DLLFunctionManager::GetInstance();
  for (DeviceFamily f : kAllFamilies) EMU(f, emu_factory_reset)();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kit::UiLoop::Instance().PumpUntilIdle();
}

// The clock real again and the loop bound to the thread that ends the test.
inline void EndBench() {
  platform::UseVirtualClock(false);
  kit::UiLoop::Instance().Rebind();
}

// Kit, buffers and emulators back to their start state; skin from beside the program.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBench(needsDevices_); }
  void TearDown() override {
    CloseFrame();
    EndBench();
  }

  // Opens the main window as the program does; the read-all worker starts
  // at its first paint and is waited for.
  TestMainFrame* OpenFrame(std::set<DeviceFamily> families, bool waitForReadAll = true, bool threadFails = false,
                           const base::CWideString& skin = {}) {
    app::StartUp();
    frame_ = new TestMainFrame(std::move(families), log_, gate_, threadFails, &pageWork_);
    frame_->skin = skin;
    handle_ = frame_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                             kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(frame_->GetPaintManager());
    driver_ = std::make_unique<kit::testing::UiDriver>(frame_->GetPaintManager());
    if (waitForReadAll) {
      EXPECT_TRUE(PumpUntil([this] { return log_.Has("msg:1002:worker") && frame_->GetProgressPopup() == nullptr; }));
    }
    return frame_;
  }
  void CloseFrame() {
    gate_.Open();
    if (kit::CWindowWnd::FromHandle(handle_) == nullptr) return;
    // A worker still running would read pages that are about to go.
    PumpUntil([this] { return frame_->GetProgressPopup() == nullptr; });
    recorder_.reset();
    driver_.reset();
    frame_->Close(1);
    PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
  }

  // A page asks for a write, as the pages do: queued on the main window.
  void RequestWrite(const base::CWideString& type, int32_t code) {
    frame_->GetPaintManager().SendNotification(nullptr, type, 0, code, true);
  }
  void RequestWrite(DeviceFamily family, int32_t code) {
    RequestWrite(base::CWideString(Family(family).writeNotification), code);
  }

  // Unplugs or plugs a device and waits until the window has handled the notice.
  void Unplug(DeviceFamily family) { ChangeDevice(family, false); }
  void Plug(DeviceFamily family) { ChangeDevice(family, true); }
  void ChangeDevice(DeviceFamily family, bool plug) {
    const std::string notice = plug ? "dev:arrival" : "dev:removal";
    const size_t before = log_.Lines(notice).size();
    if (plug) {
      EMU(family, emu_plug)();
    } else {
      EMU(family, emu_unplug)();
    }
    EXPECT_TRUE(PumpUntil([&] { return log_.Lines(notice).size() > before; }));
    kit::UiLoop::Instance().PumpUntilIdle();
  }

  bool needsDevices_ = true;
  EventLog log_;
  Gate gate_;
  PageWork pageWork_;
  TestMainFrame* frame_ = nullptr;
  kit::HWND handle_ = 0;
  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  std::unique_ptr<kit::testing::UiDriver> driver_;
};

}  // namespace apptest
