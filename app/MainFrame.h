#pragma once
// The program's main window: holds the device pages, starts the device
// worker's jobs as its DeviceQueue orders them and shows their progress,
// turns the worker's and the system's messages into notifications for the
// pages, follows the pages' device waits, switches the language. UI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "app/DeviceQueue.h"
#include "device/Families.h"
#include "device/Records.h"
#include "kit/Window.h"
#include "pages/DevicePage.h"
#include "pages/PageServices.h"
#include "platform/DeviceEvents.h"

namespace app {

using DevicePage = pages::DevicePage;

class ReadProgress;

// The parameter of one worker thread; the thread owns it.
struct WorkerBlock {
  kit::HWND window = 0;
  // What a write worker carries out.
  pages::WriteRequest request;
  // The pages to work on, in family order; none for the families left out.
  std::array<DevicePage*, kFamilyCount> pages{};
  // Tells this worker's 1001 and 1002 (wParam) apart.
  kit::WPARAM workerId = 0;
  // The start-up read also reads the system's pointer settings.
  bool readPointerSettings = false;
  // Set by the UI thread when the window is to close: a read stops before
  // its next device (nobody will see what it reads), so the close waits for
  // one device at most. A write is carried out whole all the same.
  std::atomic<bool> closing{false};
};

// Reads the pages given (the start-up read, and the arrival read of the
// pages not connected).
uint32_t ReadAllDevicesThread(WorkerBlock* block);
// After a removal: asks each page given whether its device still answers
// and reports the ones gone (and ends a reset wait whose device went away).
uint32_t ProbeRemovedDevicesThread(WorkerBlock* block);

// How long a page's wait for its device (a reset report that holds arrivals
// off, or a restart) lasts before the window gives it up and reads the page.
inline constexpr uint64_t kResetTimeoutMs = pages::kDeviceWaitMs;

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
  void OnDeviceArrival();
  // Checks the connected devices; `underDialog`: only those whose pages
  // keep no unsaved changes, once for any number of removals in a row.
  void OnDeviceRemoval(bool underDialog = false);
  // No worker runs and none waits to run.
  bool DeviceWorkerIdle() const { return queue_.Idle(); }
  // The start-up read has ended and its page is shown: the window is as a
  // person first gets to use it.
  bool StartPageShown() const { return startPageShown_; }
  // How many macro recordings run now (pages::SendMacroRecording).
  int MacroRecordings() const { return queue_.Recordings(); }
  // What the application hands every page.
  const pages::PageServices& Services() const { return services_; }
  // The open keyboard macro manager (0: none open).
  kit::HWND KeyboardMacroManager() const {
    return kit::CWindowWnd::FromHandle(keyboardMacroWindow_) != nullptr ? keyboardMacroWindow_ : 0;
  }

  // Where the device libraries' reports go (the dispatcher that start-up
  // installs): to the main window's queue while it lives, else at once.
  static void DispatchDeviceReport(uint32_t key, std::function<void()> work);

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
  static constexpr uint32_t kWaitTimer = 1;

  using Job = DeviceQueue::Job;

  void SwitchLanguageByLabel(kit::CControlUI* label);
  void SwitchLanguageByCombo();
  // Marks the language in use on the caption's labels (their "activetextcolor"
  // and "activebkcolor") and selects it, silently, in the language combo.
  void ShowLanguage(const base::CWideString& fileName);
  int LanguageCount() const;
  // A macro recording started or stopped; the last stop runs what waited.
  void OnMacroRecording(bool recording);
  void RequestWrite(int mode, const pages::WriteRequest& request);
  // Starts the job the queue chose on a worker thread, with the window's
  // progress popup and disabled input.
  void StartJob(const Job& job, kit::WPARAM workerId);
  void OnWorkerFinished(kit::WPARAM wParam);
  // A modal window over this one ended, or a worker did: what waited for
  // both to be over runs now (device changes, then a close).
  void RunWhatWaited();
  void HandleDeviceChange(DeviceChange change);
  // Follows what each page waits for: a wait not seen before counts from
  // now; one whose time ran out is given up and its page read (after a
  // running worker, which may begin another). The timer stands for the next
  // one due.
  void FollowDeviceWaits();
  // Whether a page's wait for a reset report holds arrivals off.
  bool WaitHoldsArrivals();
  // A modal window over this one or over a window this one owns (it has
  // disabled this window).
  bool HasModalWindow() const;
  // Opens the keyboard macro manager with the page's services, or brings
  // the open one to the front.
  void OpenKeyboardMacroManager(const pages::PageServices& services);
  // Closes the open keyboard macro manager at once.
  void CloseKeyboardMacroManager();
  // Ends every warning box up, unanswered, once this window is made
  // (dialogs that edit something wait for their answer).
  void CancelWarningBoxes();
  void SendProgramNotification(const base::CWideString& type);
  // Marks the connected devices in the device combo, in the current language.
  void ShowDeviceStates();
  // Shows the page of the first connected device in the combo's order, the
  // first page when none is connected.
  void ShowStartPage();

  ReadProgress* progressPopup = nullptr;
  kit::HWND progressPopupHandle_ = 0;
  platform::DeviceNotifyHandle deviceNotification = 0;
  std::array<DevicePage*, kFamilyCount> pages_{};

  pages::PageServices services_;
  // The jobs, the held-back device changes, the running worker's mark and
  // the recordings that hold them.
  DeviceQueue queue_;
  // The running worker's block (it tells a read that the window closes).
  std::shared_ptr<WorkerBlock> runningBlock_;
  // The running job's page (disabled while it runs) and its work's end.
  DevicePage* runningPage_ = nullptr;
  std::function<void()> runningDone_;
  // The running job is the start-up read.
  bool runningChoosesStartPage_ = false;
  bool startPageShown_ = false;
  // The text ids of the device combo's items as the skin gave them.
  std::vector<base::CWideString> deviceNameIds_;
  // The running job disabled the window (every job but a panel's own work).
  bool runningDisabledWindow_ = false;
  // Since when each family's page waits for its device, and which wait.
  struct WaitSince {
    uint32_t serial;
    uint64_t sinceMs;
  };
  std::array<std::optional<WaitSince>, kFamilyCount> waitSince_{};
  // OnWindowReady has run to its end.
  bool windowReady_ = false;
  kit::WPARAM closeResult_ = 1;
  // The keyboard macro manager this window opened (it may have closed since).
  kit::HWND keyboardMacroWindow_ = 0;
  // The language labels' own text and background colours, kept while another shows as active.
  std::map<kit::CControlUI*, std::pair<kit::Color, kit::Color>> languageLabelLooks_;
};

}  // namespace app
