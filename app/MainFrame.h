#pragma once
// The program's main window: holds the device pages, turns the worker's and
// the device-change handling's messages into notifications for the pages,
// runs the device worker, switches the language.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "device/Families.h"
#include "device/Records.h"
#include "kit/Window.h"
#include "pages/DevicePage.h"
#include "platform/DeviceEvents.h"

namespace app {

using DevicePage = pages::DevicePage;

class ReadProgress;

// The parameter of one worker thread; the thread owns it.
struct WorkerBlock {
  kit::HWND window = 0;
  int32_t operationCode = 0;
  // The pages to work on, in family order; none for the families left out.
  std::array<DevicePage*, kFamilyCount> pages{};
  // Tells this worker's 1001 and 1002 (wParam) apart from the 1002 of the
  // device-change handling (wParam 0).
  kit::WPARAM workerId = 0;
};

using WorkerProcedure = uint32_t (*)(WorkerBlock* block);

uint32_t ReadAllDevicesThread(WorkerBlock* block);
uint32_t WriteDeviceThread(WorkerBlock* block);

// How long an N8PA reset may keep arrivals away before the flag is dropped.
inline constexpr uint64_t kResetTimeoutMs = 10000;

class MainFrame : public kit::WindowImplBase {
 public:
  MainFrame();
  ~MainFrame() override;

  base::CWideString GetWindowClassName() const override { return u"Kelvorin"; }
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;
  void OnNotify(kit::TNotifyUI& msg) override;

  // Loads the language; a file that cannot be used is reported as a skin
  // error and changes nothing (false).
  bool ChangeLanguage(const base::CWideString& fileName);
  // mode: kWorkerModeReadAll, or a family's workerMode (Families.h).
  void StartDeviceWorker(int mode, WorkerProcedure procedure, int32_t operationCode);
  void OnDeviceArrival();
  void OnDeviceRemoval();

  // The page of a family, or none when the skin holds none.
  DevicePage* Page(DeviceFamily family) const { return pages_[static_cast<size_t>(family)]; }
  // The busy mark: the running worker's popup.
  ReadProgress* GetProgressPopup() const { return progressPopup; }
  kit::HWND GetProgressPopupHandle() const { return progressPopupHandle_; }
  platform::DeviceNotifyHandle GetDeviceNotification() const { return deviceNotification; }

  // What the minimise button does to the native window (the desktop sets it).
  static void SetMinimizeHandler(std::function<void(kit::HWND)> handler);

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\main_frame.xml"; }
  void OnWindowReady() override;
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

  // The family's settings page for its tag.
  virtual DevicePage* CreatePage(DeviceFamily family);
  // Starts the worker thread; false when it could not be started.
  virtual bool StartThread(std::function<void()> run);

 private:
  enum class DeviceChange { Arrival, Removal };
  static constexpr uint32_t kResetTimer = 1;

  void SwitchLanguageByLabel(kit::CControlUI* label);
  void SwitchLanguageByCombo();
  // Marks the language in use on the caption's labels (their "activetextcolor"
  // and "activebkcolor") and selects it, silently, in the language combo.
  void ShowLanguage(const base::CWideString& fileName);
  int LanguageCount() const;
  void RequestWrite(int mode, int32_t operationCode);
  void OnWorkerFinished(kit::WPARAM wParam);
  void HandleDeviceChange(DeviceChange change);
  // Runs device-change and library-callback work at once, or keeps it for
  // the running worker's end.
  void RunOrDefer(std::function<void()> work);
  // Whether an N8PA reset still holds arrivals off; drops a stale flag.
  bool ResetHoldsArrivals();
  // A modal window over this one (it has disabled this window).
  bool HasModalWindow() const;
  void SendProgramNotification(const base::CWideString& type);

  ReadProgress* progressPopup = nullptr;
  kit::HWND progressPopupHandle_ = 0;
  platform::DeviceNotifyHandle deviceNotification = 0;
  std::array<DevicePage*, kFamilyCount> pages_{};

  kit::WPARAM runningWorkerId_ = 0;
  kit::WPARAM lastWorkerId_ = 0;
  // Device changes and library callbacks seen while a worker ran, in order.
  std::deque<std::function<void()>> deferred_;
  // Write requests seen while a worker ran: the latest code per mode, in the
  // order the modes first asked.
  std::vector<std::pair<int, int32_t>> pendingWrites_;
  // The N8PA reset that holds arrivals off, and since when.
  struct ResetHold {
    uint32_t serial;
    uint64_t sinceMs;
  };
  std::optional<ResetHold> resetHold_;
  // A close asked for while a worker ran: done on the worker's end message.
  bool closePending_ = false;
  kit::WPARAM closeResult_ = 1;
  // The language labels' own text and background colours, kept while another shows as active.
  std::map<kit::CControlUI*, std::pair<kit::Color, kit::Color>> languageLabelLooks_;
};

}  // namespace app
