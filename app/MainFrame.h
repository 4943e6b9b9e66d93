#pragma once
// The program's main window: holds the device pages, turns the worker's and
// the device-change handling's messages into notifications for the pages,
// runs the device worker, switches the language.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "app/DevicePage.h"
#include "device/Records.h"
#include "kit/Window.h"
#include "platform/DeviceEvents.h"

namespace app {

class ReadProgress;

// The parameter of one worker thread; the thread owns it.
struct WorkerBlock {
  kit::HWND window = 0;
  int32_t operationCode = 0;
  DevicePage* keyboardPage = nullptr;
  DevicePage* t2wPage = nullptr;
  DevicePage* n8paPage = nullptr;
  DevicePage* n8pcPage = nullptr;
  DevicePage* n8rbPage = nullptr;
  DevicePage* t2wDriverPage = nullptr;
  // Tells this worker's 1001 and 1002 (wParam) apart from the 1002 of the
  // device-change handling (wParam 0).
  kit::WPARAM workerId = 0;
};

using WorkerProcedure = uint32_t (*)(WorkerBlock* block);

uint32_t ReadAllDevicesThread(WorkerBlock* block);
uint32_t WriteDeviceThread(WorkerBlock* block);

// Worker modes: 0 reads every family; 1..6 write one family.
enum WorkerMode : int {
  kModeReadAll = 0,
  kModeKeyboard = 1,
  kModeT2W = 2,
  kModeT2W_Driver = 3,
  kModeN8PA = 4,
  kModeN8PC = 5,
  kModeN8RB = 6,
};

// The keyboard's and the T2W families' ids, handed to their open calls.
struct BuiltInDeviceId {
  int32_t vendorId;
  int32_t productId;
};
inline constexpr BuiltInDeviceId kKeyboardDeviceId{0x3A5C, 0x4B01};
inline constexpr BuiltInDeviceId kT2WDeviceId{0x3A5C, 0x7201};

// How long an N8PA reset may keep arrivals away before the flag is dropped.
inline constexpr uint64_t kResetTimeoutMs = 10000;

class MainFrame : public kit::WindowImplBase {
 public:
  MainFrame();
  ~MainFrame() override;

  base::CWideString GetWindowClassName() const override { return u"Kelvorin"; }
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;
  void OnNotify(kit::TNotifyUI& msg) override;

  void ChangeLanguage(const base::CWideString& fileName);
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

  // The page tags of the skin, in page order.
  static constexpr std::array<std::pair<const char16_t*, DeviceFamily>, 6> kPageTags = {{
      {u"KeyboardPage", DeviceFamily::R4K},
      {u"MousePageT2W", DeviceFamily::T2W},
      {u"MousePageT2WDriver", DeviceFamily::T2W_Driver},
      {u"MousePageN8PA", DeviceFamily::N8PA},
      {u"MousePageN8PC", DeviceFamily::N8PC},
      {u"MousePageN8RB", DeviceFamily::N8RB},
  }};

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\main_frame.xml"; }
  void OnWindowReady() override;
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

  // The page for a tag; none until the families' pages exist.
  virtual DevicePage* CreatePage(DeviceFamily family);
  // Starts the worker thread; false when it could not be started.
  virtual bool StartThread(std::function<void()> run);

 private:
  enum class DeviceChange { Arrival, Removal };
  static constexpr uint32_t kResetTimer = 1;

  void SwitchLanguageByLabel(kit::CControlUI* label);
  void SwitchLanguageByCombo();
  int LanguageCount() const;
  void RequestWrite(int mode, int32_t operationCode);
  void OnWorkerFinished(kit::WPARAM wParam);
  void HandleDeviceChange(DeviceChange change);
  // Whether an N8PA reset still holds arrivals off; drops a stale flag.
  bool ResetHoldsArrivals();
  void SendProgramNotification(const base::CWideString& type);

  ReadProgress* progressPopup = nullptr;
  kit::HWND progressPopupHandle_ = 0;
  platform::DeviceNotifyHandle deviceNotification = 0;
  std::array<DevicePage*, 6> pages_{};

  kit::WPARAM runningWorkerId_ = 0;
  kit::WPARAM lastWorkerId_ = 0;
  // Device changes seen while a worker ran, in order.
  std::deque<DeviceChange> deferredChanges_;
  // Write requests seen while a worker ran: the latest code per mode, in the
  // order the modes first asked.
  std::vector<std::pair<int, int32_t>> pendingWrites_;
  std::optional<uint64_t> resettingSince_;
};

}  // namespace app
