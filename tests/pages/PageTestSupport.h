// The device pages in the real main window, built from the real skin beside
// the program, with the emulated devices and the test driver. A probe wraps
// each family's page class to log what the framework asks of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/testing/UiDriver.h"

#include "pages/KeyboardPage.h"
#include "pages/N8PxPage.h"
#include "pages/N8RBPage.h"
#include "pages/PageFactory.h"
#include "pages/PageBase.h"
#include "pages/PanelFactory.h"
#include "pages/T2WPage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/NamedCases.h"

namespace pagetest {

using apptest::Code;
using apptest::EventLog;
using apptest::PumpUntil;

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

inline const std::vector<FamilyCase> kFamilyCases = {
    {{"R4K"}, DeviceFamily::R4K},   {{"T2W"}, DeviceFamily::T2W},   {{"T2W_Driver"}, DeviceFamily::T2W_Driver},
    {{"N8PA"}, DeviceFamily::N8PA}, {{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB},
};
// The five mouse families.
inline const std::vector<FamilyCase> kMouseCases(kFamilyCases.begin() + 1, kFamilyCases.end());

// The write requests of `family` among the recorded notifications from
// entry `taken` on, as (operation, argument); `taken` moves past them.
inline std::vector<std::pair<int, int>> WriteRequestsSince(const kit::testing::NotificationRecorder& recorder,
                                                           DeviceFamily family, size_t& taken) {
  const base::CWideString type(Family(family).writeNotification);
  std::vector<std::pair<int, int>> requests;
  const auto& entries = recorder.Entries();
  for (; taken < entries.size(); ++taken) {
    const auto& entry = entries[taken];
    if (entry.type.EqualsNoCase(type) && entry.sender.IsEmpty()) {
      requests.emplace_back(static_cast<int>(entry.lParam), static_cast<int32_t>(static_cast<uint32_t>(entry.wParam)));
    }
  }
  return requests;
}

// The lines of the family's emulated library's call log since it was last
// cleared, a call per line, in order.
inline std::vector<std::string> EmuCallLines(DeviceFamily family) {
  std::string log(1 << 20, '\0');
  const int32_t length = EMU(family, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
  log.resize(static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(log.size()) - 1)));
  std::istringstream text(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The names of the entry points the family's emulated library saw called
// since its log was last cleared, in order.
inline std::vector<std::string> EmuCallNames(DeviceFamily family) {
  std::vector<std::string> names;
  for (const std::string& line : EmuCallLines(family)) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// What a test asks of a page through its probe.
class PageProbe {
 public:
  virtual ~PageProbe() = default;
  virtual pages::PageBase& Page() = 0;
  // Raises a write request as the page's own handlers do.
  virtual void Write(int32_t code) = 0;
  virtual void Refresh() = 0;
  // An apply of this code raises a write of `raisedCode` from the worker's
  // control work, as a refresh selecting with notification does.
  std::atomic<int32_t> raiseOnApply{-1};
  std::atomic<int32_t> raisedCode{0};
};

// A family's real page class with its device routines and language hooks logged.
template <class Base>
class ProbePage final : public Base, public PageProbe {
 public:
  ProbePage(kit::CWindowWnd* owner, EventLog& log) : Base(owner, pages::PageServices{}), log_(log) {}
  pages::PageBase& Page() override { return *this; }
  void Write(int32_t code) override { this->pages::PageBase::SendWrite(code); }
  void Refresh() override { this->RefreshPage(); }
  // The framework's read: the probe stays unconnected whatever its family reads.
  void ReadDeviceSettings() override { this->pages::PageBase::ReadDeviceSettings(); }
  void ApplyDeviceOperation(const pages::WriteRequest& request) override {
    log_.Add("apply:" + Code(this->GetFamily()) + ":" + std::to_string(request.op) +
             (kit::UiLoop::Instance().IsUiThread() ? ":ui" : ":worker"));
    if (request.op == raiseOnApply) this->RunOnUiThread([this] { Write(raisedCode); });
  }

 protected:
  void ResetTabImages() override { log_.Add("tabs:" + Code(this->GetFamily())); }
  void ShowProfileKeys() override { log_.Add("captions:" + Code(this->GetFamily())); }

 private:
  EventLog& log_;
};

inline pages::PageBase* MakeProbe(DeviceFamily family, kit::CWindowWnd* owner, EventLog& log) {
  switch (family) {
    case DeviceFamily::R4K:
      return new ProbePage<pages::CDialogKeySetting>(owner, log);
    case DeviceFamily::T2W:
      return new ProbePage<pages::CDialogMouseT2WSetting>(owner, log);
    case DeviceFamily::T2W_Driver:
      return new ProbePage<pages::CDialogMouseT2WDriverSetting>(owner, log);
    case DeviceFamily::N8PA:
      return new ProbePage<pages::CDialogMouseN8PASetting>(owner, log);
    case DeviceFamily::N8PC:
      return new ProbePage<pages::CDialogMouseN8PCSetting>(owner, log);
    case DeviceFamily::N8RB:
      return new ProbePage<pages::CDialogMouseN8RBSetting>(owner, log);
  }
  return nullptr;
}

// The main window with the program's pages, or with probes of them.
class PagesFrame : public app::MainFrame {
 public:
  PagesFrame(bool probes, EventLog& log) : probes_(probes), log_(log) {}
  // While set, the pages' warnings come here instead of the program's box.
  std::function<void(const base::CWideString& textId)> recordWarning;
  // Set before the pages are built: changes the services they get, or makes
  // a family's page (none: the program's page).
  std::function<void(pages::PageServices&)> adjustServices;
  std::function<app::DevicePage*(DeviceFamily, kit::CWindowWnd*, const pages::PageServices&)> makePage;

 protected:
  app::DevicePage* CreatePage(DeviceFamily family) override {
    if (probes_) return MakeProbe(family, this, log_);
    pages::PageServices services = Services();
    services.warning = [this, box = services.warning](kit::CWindowWnd* owner, const base::CWideString& textId) {
      if (recordWarning) {
        recordWarning(textId);
      } else if (box) {
        box(owner, textId);
      }
    };
    if (adjustServices) adjustServices(services);
    if (makePage) {
      if (app::DevicePage* page = makePage(family, this, services)) return page;
    }
    return pages::CreatePage(family, this, services);
  }

 private:
  bool probes_;
  EventLog& log_;
};

// Kit, buffers, panel table and emulators back to their start state.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages::ClearPanelRegistrations();
    apptest::ResetBench(true);
  }
  void TearDown() override {
    CloseFrame();
    pages::ClearPanelRegistrations();
    apptest::EndBench();
  }

  // Opens the main window as the program does and waits for the read of
  // every family that starts with it. `beforeCreate` runs once the window
  // object has fixed the user macro folder, before the pages are built.
  PagesFrame* OpenFrame(bool probes = true, const std::function<void()>& beforeCreate = {}) {
    app::StartUp();
    frame_ = new PagesFrame(probes, log_);
    if (beforeCreate) beforeCreate();
    handle_ = frame_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                             kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    driver_ = std::make_unique<kit::testing::UiDriver>(frame_->GetPaintManager());
    EXPECT_TRUE(PumpUntil([this] { return frame_->GetProgressPopup() == nullptr && Page(DeviceFamily::R4K) != nullptr; }));
    // The read-all worker has ended once its end message closed the popup.
    driver_->Pump();
    return frame_;
  }
  void CloseFrame() {
    if (kit::CWindowWnd::FromHandle(handle_) == nullptr) return;
    PumpUntil([this] { return frame_->GetProgressPopup() == nullptr; });
    driver_.reset();
    frame_->Close(1);
    PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
  }

  pages::PageBase* Page(DeviceFamily family) const { return dynamic_cast<pages::PageBase*>(frame_->Page(family)); }
  PageProbe& Probe(DeviceFamily family) const { return *dynamic_cast<PageProbe*>(frame_->Page(family)); }
  // Shows the family's page and lets the user reach it, as a connected page
  // is. A refresh that moves an option asks for its write: that worker ends first.
  void ShowConnected(DeviceFamily family) {
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family)));
    Probe(family).Page().connected = 1;
    Probe(family).Refresh();
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  // Waits until the worker that a write request started has ended.
  bool WaitForWorkers() {
    return PumpUntil([this] { return frame_->DeviceWorkerIdle(); });
  }

  EventLog log_;
  PagesFrame* frame_ = nullptr;
  kit::HWND handle_ = 0;
  std::unique_ptr<kit::testing::UiDriver> driver_;
};

// One temporary user tree for the whole run (see apptest::UserFoldersEnvironment).
inline const ::testing::Environment* const kUserFolders =
    ::testing::AddGlobalTestEnvironment(new apptest::UserFoldersEnvironment);

}  // namespace pagetest
