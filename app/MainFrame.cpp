#include "app/MainFrame.h"

#include <cstdlib>

#include "app/LanguageManager.h"
#include "app/MacroStorage.h"
#include "device/DLLFunctionManager.h"
#include "input/KeyCodes.h"
#include "app/ReadProgress.h"
#include "app/WarrningMessage.h"
#include "base/TextResources.h"
#include "device/DeviceCallbacks.h"
#include "device/SettingsBuffers.h"
#include "editors/KeyboardKeyEdit.h"
#include "editors/N8PxKeyEdit.h"
#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/Popup.h"
#include "kit/TextResources.h"
#include "macros/KeyboardMacroWindow.h"
#include "pages/PageFactory.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Threads.h"

namespace app {

namespace {

std::function<void(kit::HWND)>& MinimizeHandler() {
  static std::function<void(kit::HWND)> handler;
  return handler;
}

// The main window the device reports go to (UI thread only).
MainFrame* gReportTarget = nullptr;

void ShowWarningBox(kit::CWindowWnd* owner, const base::CWideString& text) {
  (new WarrningMessage(owner, text))->Confirm();
}

pages::PageServices MakeServices(
    std::function<void(kit::CWindowWnd* owner, const pages::PageServices& services)> openKeyboardMacroManager) {
  pages::PageServices services;
  services.openKeyboardMacroManager = std::move(openKeyboardMacroManager);
  services.warning = [](kit::CWindowWnd* owner, const base::CWideString& textId) {
    ShowWarningBox(owner, base::CTextResources::LookupText(textId));
  };
  services.editMouseKey = [](kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding,
                             pages::PanelHost* page) {
    return editors::EditMouseKey(owner, family, binding, &ShowWarningBox, page);
  };
  services.editKeyboardKey = [](kit::CWindowWnd* owner, pages::KeyboardKeyChoice& choice) {
    return editors::EditKeyboardKey(owner, choice, &ShowWarningBox);
  };
  services.fileDialog = [](kit::CWindowWnd* owner, const platform::FileDialogRequest& request) {
    platform::FileDialogRequest owned = request;
    if (owner != nullptr) owned.ownerWindow = owner->GetWindowHandle();
    return platform::ShowFileDialog(owned);
  };
  return services;
}

// "language_<n>" -> n; 0 for any other name.
int LanguageLabelNumber(const base::CWideString& name) {
  constexpr std::u16string_view kPrefix = u"language_";
  if (name.GetLength() <= kPrefix.size() || name.Left(kPrefix.size()).CompareNoCase(kPrefix) != 0) return 0;
  const base::CWideString digits = name.Mid(kPrefix.size());
  for (char16_t ch : digits.Str()) {
    if (ch < u'0' || ch > u'9') return 0;
  }
  return static_cast<int>(digits.ToLong());
}

}  // namespace

MainFrame::MainFrame()
    : services_(MakeServices([this](kit::CWindowWnd*, const pages::PageServices& services) {
        OpenKeyboardMacroManager(services);
      })),
      queue_([this](const Job& job, kit::WPARAM workerId) { StartJob(job, workerId); },
             [this] { return HasModalWindow(); }) {
  pages::SetWorkerClosing(false);
}

MainFrame::~MainFrame() {
  if (gReportTarget == this) gReportTarget = nullptr;
  kit::CPaintManagerUI::PostQuitMessage(0);
}

void MainFrame::DispatchDeviceReport(uint32_t key, std::function<void()> work) {
  if (gReportTarget != nullptr) {
    gReportTarget->queue_.RunOrDefer(key, std::move(work));
  } else {
    work();
  }
}

void MainFrame::SetMinimizeHandler(std::function<void(kit::HWND)> handler) { MinimizeHandler() = std::move(handler); }

DevicePage* MainFrame::CreatePage(DeviceFamily family) { return pages::CreatePage(family, this, services_); }

bool MainFrame::StartThread(std::function<void()> run) {
  try {
    platform::StartWorkerThread(std::move(run), true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

kit::CControlUI* MainFrame::CreateCustomControl(const base::CWideString& tag) {
  for (const FamilyInfo& info : kFamilies) {
    if (!tag.EqualsNoCase(info.pageTag)) continue;
    DevicePage* page = CreatePage(info.family);
    pages_[static_cast<size_t>(info.family)] = page;
    return page;
  }
  return nullptr;
}

int MainFrame::LanguageCount() const {
  auto* options = dynamic_cast<kit::CContainerUI*>(paintManager_.FindControlByName(u"language_option"));
  return options != nullptr ? options->GetCount() : 0;
}

void MainFrame::OnWindowReady() {
  // While the display still comes up, the window is built and its first
  // frame drawn; it is scaled and placed for the screen once that is known.
  const kit::HWND handle = GetWindowHandle();
  kit::CPaintManagerUI::WhenScreenKnown([this, handle] {
    if (kit::CWindowWnd::FromHandle(handle) != this) return;
    kit::CPaintManagerUI::ScaleToScreen(paintManager_.GetDesignedSize());
    CenterWindow();
  });

  const int languages = LanguageCount();
  kit::CControlUI* first = paintManager_.FindControlByName(u"language_1");
  if (languages != 0 && first != nullptr) {
    // Without its first language the program has no texts: like a broken skin.
    if (!ChangeLanguage(first->GetUserData())) std::exit(1);
    ShowLanguage(first->GetUserData());
    CurrentLanguageName = kit::CTextResources::LookupText(first->GetText());
    SetWindowText(kit::CTextResources::LookupText(u"*088"));
  }
  for (int i = 1; i <= languages; ++i) {
    auto* label = paintManager_.FindControlAs<kit::CLabelUI>(base::CWideString::Format(u"language_%d", i));
    if (label == nullptr) continue;
    const kit::TFontInfo& font = paintManager_.GetFontInfo(label->GetFont());
    LabelFontMap[label->GetFont()] = LabelFont{font.face, font.size, font.bold, font.underline, font.italic};
  }

  Show(true, true);

  for (const FamilyInfo& info : kFamilies) {
    if (!info.idsFromSkin) continue;
    DeviceId& id = DeviceIdOf(info.family);
    if (kit::CControlUI* vid = paintManager_.FindControlByName(u"vid_" + base::CWideString(info.code))) {
      id.vendorId = static_cast<int32_t>(vid->GetText().ToLong());
    }
    if (kit::CControlUI* pid = paintManager_.FindControlByName(u"pid_" + base::CWideString(info.code))) {
      id.productId = static_cast<int32_t>(pid->GetText().ToLong());
    }
  }

  if (auto* devices = paintManager_.FindControlAs<kit::CComboUI>(u"device_combo")) {
    for (int i = 0; i < devices->GetCount(); ++i) deviceNameIds_.push_back(devices->GetItemAt(i)->GetText());
  }

  deviceNotification = platform::RegisterDeviceNotification(GetWindowHandle());
  // Library reports wait for a running worker and a modal window as device changes do.
  gReportTarget = this;
  // The pages have loaded their macro storage by now.
  ReportUnreadableMacroLists(this);
  windowReady_ = true;
  // A close asked for under the start-up warning follows now.
  if (queue_.Closing()) PostMessage(WM_RUN_WAITED);
}

bool MainFrame::ChangeLanguage(const base::CWideString& fileName) {
  kit::SkinError error;
  if (!LanguageManager::GetInstance(fileName).Load(fileName, &error)) {
    kit::ShowKitMessage(u"Skin error", error.Describe());
    return false;
  }
  SetWindowText(kit::CTextResources::LookupText(u"*088"));
  static constexpr const char16_t* kModifierIds[5] = {u"*015", u"*016", u"*017", u"*195", u"*196"};
  for (size_t i = 0; i < 5; ++i) ModifierKeyTexts[i] = kit::CTextResources::LookupText(kModifierIds[i]);
  ShowDeviceStates();
  if (kit::CControlUI* root = paintManager_.GetRootControl()) root->RequestLayout();
  return true;
}

void MainFrame::ShowLanguage(const base::CWideString& fileName) {
  for (int i = 1; i <= LanguageCount(); ++i) {
    auto* label = paintManager_.FindControlAs<kit::CLabelUI>(base::CWideString::Format(u"language_%d", i));
    if (label == nullptr) continue;
    auto own = languageLabelLooks_.try_emplace(label, label->GetTextColor(), label->GetBkColor()).first->second;
    const bool active = label->GetUserData() == fileName;
    const kit::Color text = kit::ParseColorValue(label->GetCustomAttribute(u"activetextcolor"));
    const kit::Color back = kit::ParseColorValue(label->GetCustomAttribute(u"activebkcolor"));
    label->SetTextColor(active && text != 0 ? text : own.first);
    label->SetBkColor(active && back != 0 ? back : own.second);
  }
  if (auto* combo = paintManager_.FindControlAs<kit::CComboUI>(u"language_combo")) {
    for (int i = 0; i < combo->GetCount(); ++i) {
      if (combo->GetItemAt(i)->GetUserData() == fileName && combo->GetCurrentSelection() != i) combo->SelectItemAt(i);
    }
  }
}

void MainFrame::SwitchLanguageByLabel(kit::CControlUI* label) {
  if (!ChangeLanguage(label->GetUserData())) return;  // reported; the current language stays
  ShowLanguage(label->GetUserData());
  CurrentLanguageName = kit::CTextResources::LookupText(label->GetText());

  auto* asLabel = dynamic_cast<kit::CLabelUI*>(label);
  const kit::TFontInfo font = paintManager_.GetFontInfo(asLabel != nullptr ? asLabel->GetFont() : -1);
  paintManager_.SetDefaultFont(font.face, font.size, font.bold, font.underline, font.italic);
  if (kit::CControlUI* root = paintManager_.GetRootControl()) root->RequestLayout();
  // Language labels keep their own faces so every name stays readable.
  for (int j = 0; j < paintManager_.GetCustomFontCount(); ++j) {
    if (LabelFontMap.contains(j)) continue;
    const kit::TFontInfo own = paintManager_.GetFontInfo(j);
    paintManager_.ReplaceFont(j, font.face, own.size, own.bold, own.underline, own.italic);
  }
  SendProgramNotification(u"Change_Language_Profile");
}

void MainFrame::SwitchLanguageByCombo() {
  auto* combo = paintManager_.FindControlAs<kit::CComboUI>(u"language_combo");
  if (combo == nullptr) return;
  kit::CControlUI* item = combo->GetItemAt(combo->GetCurrentSelection());
  if (item == nullptr) return;
  kit::SkinError error;
  if (!LanguageManager::GetInstance(item->GetUserData()).Load(item->GetUserData(), &error)) {
    kit::ShowKitMessage(u"Skin error", error.Describe());
    return;
  }
  ShowLanguage(item->GetUserData());
  CurrentLanguageName = item->GetText();
  ShowDeviceStates();
  if (kit::CControlUI* root = paintManager_.GetRootControl()) root->RequestLayout();
}

void MainFrame::SendProgramNotification(const base::CWideString& type) {
  paintManager_.SendNotification(nullptr, type, 0, 0, true);
}

void MainFrame::ShowDeviceStates() {
  auto* devices = paintManager_.FindControlAs<kit::CComboUI>(u"device_combo");
  if (devices == nullptr) return;
  const base::CWideString connected = kit::CTextResources::LookupText(u"*217");
  // The items follow the family order, as the pages of "tab_switch" do.
  for (size_t i = 0; i < deviceNameIds_.size() && i < kFamilyCount; ++i) {
    kit::CControlUI* item = devices->GetItemAt(static_cast<int>(i));
    if (item == nullptr) continue;
    const DevicePage* page = pages_[i];
    base::CWideString text = kit::CTextResources::LookupText(deviceNameIds_[i]);
    if (page != nullptr && page->connected == 1) text += u" \u2014 " + connected;
    if (item->GetText() != text) item->SetText(text);
  }
  devices->Invalidate();
}

void MainFrame::ShowStartPage() {
  auto* devices = paintManager_.FindControlAs<kit::CComboUI>(u"device_combo");
  auto* tabs = paintManager_.FindControlAs<kit::CTabLayoutUI>(u"tab_switch");
  if (devices == nullptr || tabs == nullptr) return;
  int shown = 0;
  for (int i = 0; i < devices->GetCount() && i < static_cast<int>(kFamilyCount); ++i) {
    if (const DevicePage* page = pages_[static_cast<size_t>(i)]; page != nullptr && page->connected == 1) {
      shown = i;
      break;
    }
  }
  devices->SelectItemAt(shown);
  tabs->SelectTab(shown);
  startPageShown_ = true;
}

void MainFrame::OnNotify(kit::TNotifyUI& msg) {
  const base::CWideString senderName = msg.sender != nullptr ? msg.sender->GetName() : base::CWideString();
  if (msg.type.EqualsNoCase(kit::notify::kClick)) {
    if (senderName.EqualsNoCase(u"closebtn")) {
      Close(1);
    } else if (senderName.EqualsNoCase(u"minbtn")) {
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (const int n = LanguageLabelNumber(senderName); n >= 1 && n <= LanguageCount()) {
      SwitchLanguageByLabel(msg.sender);
    }
    return;
  }
  if (msg.type.EqualsNoCase(kit::notify::kItemSelect)) {
    if (senderName.EqualsNoCase(u"language_combo")) {
      SwitchLanguageByCombo();
    } else if (senderName.EqualsNoCase(u"device_combo")) {
      auto* devices = paintManager_.FindControlAs<kit::CComboUI>(u"device_combo");
      auto* tabs = paintManager_.FindControlAs<kit::CTabLayoutUI>(u"tab_switch");
      if (devices != nullptr && tabs != nullptr) tabs->SelectTab(devices->GetCurrentSelection());
    }
    return;
  }
  if (msg.type.EqualsNoCase(pages::kMacroRecordingNotification)) {
    OnMacroRecording(msg.wParam != 0);
    return;
  }
  if (msg.type.EqualsNoCase(pages::kDeviceWorkNotification)) {
    if (const auto* request = std::any_cast<pages::WriteRequest>(&msg.data); request != nullptr && request->work) {
      RequestWrite(Family(request->family).workerMode, *request);
    }
    return;
  }
  for (const FamilyInfo& info : kFamilies) {
    if (msg.type.EqualsNoCase(info.writeNotification)) {
      RequestWrite(info.workerMode, pages::WriteRequestOf(info.family, msg));
      return;
    }
  }
  if (msg.type.EqualsNoCase(kit::notify::kWindowInit)) {
    // Pages built after the first frame loaded their macro storage since.
    ReportUnreadableMacroLists(this);
    queue_.Push(Job{.mode = kWorkerModeReadAll,
                    .procedure = &ReadAllDevicesThread,
                    .readPointerSettings = true,
                    .choosesStartPage = true});
  }
}

void MainFrame::OnMacroRecording(bool recording) {
  if (recording) {
    queue_.RecordingStarted();
    return;
  }
  if (!queue_.RecordingStopped()) return;
  // The stopping panel still runs and queues its own job next: what waited
  // runs once it is done, in the order it came.
  PostMessage(WM_RUN_WAITED);
}

void MainFrame::RequestWrite(int mode, const pages::WriteRequest& request) {
  // The same request still waiting is not asked for twice; anything else
  // runs in the order it was asked for.
  if (queue_.Waits([&](const Job& job) { return job.procedure == &WriteDeviceThread && job.request == request; })) {
    return;
  }
  queue_.Push(Job{.mode = mode, .procedure = &WriteDeviceThread, .request = request});
}

void MainFrame::StartJob(const Job& job, kit::WPARAM workerId) {
  auto block = std::make_shared<WorkerBlock>();
  block->window = GetWindowHandle();
  block->request = job.request;
  block->readPointerSettings = job.readPointerSettings;
  for (const FamilyInfo& info : kFamilies) {
    const bool wanted = job.families ? (*job.families)[static_cast<size_t>(info.family)]
                                     : job.mode == kWorkerModeReadAll || job.mode == info.workerMode;
    if (wanted) block->pages[static_cast<size_t>(info.family)] = Page(info.family);
  }
  block->workerId = workerId;
  runningDone_ = job.request.work != nullptr ? job.request.work->done : std::function<void()>();
  runningChoosesStartPage_ = job.choosesStartPage;

  // A panel's or dialog's own work runs quietly: the user keeps typing in
  // the panel meanwhile, and nothing else of the window moves.
  const bool quiet = job.request.work != nullptr;
  runningDisabledWindow_ = !quiet;
  if (!quiet) {
    if (job.showsProgress && progressPopup == nullptr) {
      auto* popup = new ReadProgress(this);
      progressPopupHandle_ =
          popup->Create(GetWindowHandle(), u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOPMOST, 0, 0, 544, 394);
      // Over the main window where the screen places it.
      kit::CPaintManagerUI::WhenScreenKnown([handle = progressPopupHandle_] {
        if (kit::CWindowWnd* box = kit::CWindowWnd::FromHandle(handle)) box->CenterWindow();
      });
      progressPopup = popup;
    }
    // Like the owner of a modal window: no input for the pages until the end.
    EnableWindow(false);
    // A write disables the page it writes until its end message.
    if (job.procedure == &WriteDeviceThread) {
      runningPage_ = Page(job.request.family);
      if (runningPage_ != nullptr) runningPage_->SetDevicePanelEnabled(false);
    }
  }

  const WorkerProcedure procedure = job.procedure;
  runningBlock_ = block;
  if (!StartThread([procedure, owned = std::move(block)] { procedure(owned.get()); })) {
    // Nothing else will end this worker: its end message comes from here, so
    // what waits for it (device changes, queued writes, a close) still runs.
    PostMessage(WM_WORKER_FINISHED, workerId, kFinishedParam);
  }
}

kit::LRESULT MainFrame::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  switch (msg) {
    case WM_NCLBUTTONDBLCLK:
      return 0;
    case kit::WM_CLOSE:
      if (queue_.WorkerRunning() || HasModalWindow() || !windowReady_) {
        // The worker still uses the pages, or a dialog opened from them is
        // up: the window closes once both are over. A warning box only
        // tells, so it ends unanswered: one nobody answers (headless, or
        // raised by a worker) never keeps the program from ending.
        queue_.SetClosing(true);
        closeResult_ = wParam;
        if (queue_.WorkerRunning() && runningBlock_ != nullptr) runningBlock_->closing = true;
        // The worker's waits end now: a read stops, a write completes.
        pages::SetWorkerClosing(true);
        CancelWarningBoxes();
        return 0;
      }
      break;
    case kit::WM_MODAL_ENDED:
      // A box a worker raised may have opened while its job held the window
      // disabled and closed after the job ended: the box gave back the
      // disabled state it found, which nothing else would undo.
      if (!runningDisabledWindow_ && !HasModalWindow()) EnableWindow(true);
      // The dialog's caller still runs: the requests it makes on the
      // dialog's answer are queued behind this message, and go first.
      PostMessage(WM_RUN_WAITED);
      return 0;
    case WM_RUN_WAITED:
      RunWhatWaited();
      return 0;
    case kit::WM_DESTROY:
      // The keyboard macro manager is owned by this window and goes before it.
      CloseKeyboardMacroManager();
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        if (MinimizeHandler()) MinimizeHandler()(GetWindowHandle());
        return 0;
      }
      break;
    case kit::WM_DEVICECHANGE: {
      const auto* header = reinterpret_cast<const platform::DeviceBroadcastHeader*>(lParam);
      if (header == nullptr || header->deviceType != platform::DBT_DEVTYP_DEVICEINTERFACE) return 1;
      if (wParam == platform::DBT_DEVICEARRIVAL) {
        HandleDeviceChange(DeviceChange::Arrival);
      } else if (wParam == platform::DBT_DEVICEREMOVECOMPLETE) {
        HandleDeviceChange(DeviceChange::Removal);
      }
      return 1;
    }
    case kit::WM_TIMER:
      if (wParam == kWaitTimer) {
        FollowDeviceWaits();
        return 0;
      }
      break;
    case WM_WORKER_FINISHED:
      OnWorkerFinished(wParam);
      break;
    default:
      for (const FamilyInfo& info : kFamilies) {
        if (msg != info.connectErrorMessage) continue;
        SendProgramNotification(base::CWideString(info.connectErrorNotification));
        // The page has marked itself unconnected by the time the combo is drawn.
        kit::UiLoop::Instance().Post([this, window = GetWindowHandle()] {
          if (kit::CWindowWnd::FromHandle(window) == this) ShowDeviceStates();
        });
      }
      break;
  }
  return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
}

void MainFrame::OnWorkerFinished(kit::WPARAM wParam) {
  if (!queue_.Finish(wParam)) return;
  runningBlock_.reset();
  DevicePage* written = runningPage_;
  runningPage_ = nullptr;
  const std::function<void()> done = std::move(runningDone_);
  runningDone_ = nullptr;
  const bool quiet = !runningDisabledWindow_;
  runningDisabledWindow_ = false;
  if (progressPopup != nullptr) {
    kit::CWindowWnd::PostMessage(progressPopupHandle_, WM_WORKER_FINISHED, wParam, kFinishedParam);
    progressPopup = nullptr;
    progressPopupHandle_ = 0;
  }
  if (!quiet && !HasModalWindow()) EnableWindow(true);
  if (written != nullptr && !written->AwaitsDevice()) {
    written->SetDevicePanelEnabled(written->connected == 1);
  }
  if (done) done();
  ShowDeviceStates();
  if (std::exchange(runningChoosesStartPage_, false)) ShowStartPage();
  if (!quiet) {
    // After a write only the page written lays itself out again.
    kit::TNotifyUI update;
    update.type = u"Update_Profile";
    if (written != nullptr) update.data = static_cast<const DevicePage*>(written);
    paintManager_.SendNotification(update, true);
  }
  // A wait the worker began counts from now.
  FollowDeviceWaits();
  RunWhatWaited();
}

void MainFrame::RunWhatWaited() {
  // Device changes and reports first; a warning box among them may open a
  // modal loop again, or a read they start may be running: the rest waits.
  queue_.RunDeferred();
  // A box opened after the close was asked for (by a worker's warning or
  // what the worker's end ran) ends too.
  if (queue_.Closing() && HasModalWindow()) CancelWarningBoxes();
  // The window never goes in the middle of its own creation.
  if (queue_.Closing() && windowReady_ && !queue_.WorkerRunning() && !HasModalWindow()) {
    // The close waited for this; only the user's writes still start now.
    queue_.DropDeferred();
    queue_.StartNext();
    if (queue_.WorkerRunning()) return;
    queue_.SetClosing(false);
    PostMessage(kit::WM_CLOSE, closeResult_, 0);
    return;
  }
  queue_.StartNext();
}

void MainFrame::HandleDeviceChange(DeviceChange change) {
  // Under a dialog the devices are looked for at once (a job that changes no
  // buffer): by the time the dialog closes one may be back, and its page
  // would never learn that it was gone. A page that keeps unsaved changes
  // (the keyboard's keys) is looked for only afterwards, as before.
  if (change == DeviceChange::Removal && HasModalWindow()) OnDeviceRemoval(/*underDialog=*/true);
  // One arrival (or removal) waiting stands for any number of them in a row.
  const uint32_t key = change == DeviceChange::Arrival ? 1 : 2;
  queue_.RunOrDefer(key, [this, change] {
    if (change == DeviceChange::Removal) {
      OnDeviceRemoval(/*underDialog=*/false);
    } else if (!WaitHoldsArrivals()) {
      OnDeviceArrival();
    }
  });
}

bool MainFrame::HasModalWindow() const {
  // Over this window, or over a window this one owns (the keyboard macro manager).
  for (const kit::CWindowWnd* window : kit::CWindowWnd::AllWindows()) {
    if (window->IsModal() && kit::GetRootOwner(window->GetWindowHandle()) == GetWindowHandle()) return true;
  }
  return false;
}

void MainFrame::OpenKeyboardMacroManager(const pages::PageServices& services) {
  // One window: a second opening brings the open one to the front.
  if (kit::CWindowWnd::FromHandle(keyboardMacroWindow_) != nullptr) {
    kit::SetWindowPos(keyboardMacroWindow_, kit::HWND_TOP, 0, 0, 0, 0, kit::SWP_NOMOVE | kit::SWP_NOSIZE);
    return;
  }
  keyboardMacroWindow_ = macros::OpenKeyboardMacroManager(this, services);
}

void MainFrame::CloseKeyboardMacroManager() {
  // At once, not queued: the window goes before the pages and the loop do.
  if (kit::CWindowWnd* window = kit::CWindowWnd::FromHandle(keyboardMacroWindow_)) {
    window->SendMessage(kit::WM_CLOSE, 0, 0);
  }
  keyboardMacroWindow_ = 0;
}

void MainFrame::CancelWarningBoxes() {
  // Also one opened while this window is still being made (the start-up
  // warning): the box ends, the creation runs to its end, and the close
  // follows from the message loop.
  for (kit::CWindowWnd* window : kit::CWindowWnd::AllWindows()) {
    // The box's loop ends as its close box would (0; OK is 1).
    if (dynamic_cast<WarrningMessage*>(window) != nullptr && window->IsModal()) window->Close(0);
  }
}

void MainFrame::FollowDeviceWaits() {
  KillTimer(kWaitTimer);
  const uint64_t now = kit::UiLoop::Instance().NowMs();
  std::optional<uint64_t> nextDueIn;
  for (const FamilyInfo& info : kFamilies) {
    std::optional<WaitSince>& since = waitSince_[static_cast<size_t>(info.family)];
    DevicePage* page = Page(info.family);
    const DevicePage::DeviceWait wait = page != nullptr ? page->Awaits() : DevicePage::DeviceWait{};
    if (wait.kind == DevicePage::Wait::Nothing) {
      since.reset();
      continue;
    }
    if (!since || since->serial != wait.serial) since = WaitSince{wait.serial, now};
    const uint64_t waited = now - since->sinceMs;
    if (waited < kResetTimeoutMs) {
      const uint64_t dueIn = kResetTimeoutMs - waited;
      if (!nextDueIn || dueIn < *nextDueIn) nextDueIn = dueIn;
      continue;
    }
    // A running worker may begin another wait: decided at its end.
    if (queue_.WorkerRunning()) continue;
    // The report never came, or the device never came back where the window
    // saw it: the read ends the wait.
    since.reset();
    page->GiveUpWait();
    if (page->connected == 1 || wait.kind == DevicePage::Wait::Restart) {
      RequestWrite(info.workerMode, pages::WriteRequest{.family = info.family, .op = pages::kReadDeviceOp});
    }
  }
  if (nextDueIn) SetTimer(kWaitTimer, static_cast<uint32_t>(*nextDueIn));
}

bool MainFrame::WaitHoldsArrivals() {
  FollowDeviceWaits();
  for (const FamilyInfo& info : kFamilies) {
    const DevicePage* page = Page(info.family);
    if (page != nullptr && page->Awaits().kind == DevicePage::Wait::ResetReport) return true;
  }
  return false;
}

}  // namespace app
