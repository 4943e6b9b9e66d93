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
#include "editors/N8PxFirePanel.h"
#include "editors/N8PxKeyEdit.h"
#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "pages/N8PxPage.h"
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

MainFrame::MainFrame() {
  // Before any worker reads a keyboard profile.
  SetKeyCodeNames({&HidUsageName, &CombinationKeyText, &MediaKeyName});
  const base::CWideString temp = platform::TempPath();
  // The folder beside "Temp/": the temp path without its last five characters.
  UserMacroFolder = (temp.GetLength() < 5 ? base::CWideString() : temp.Left(temp.GetLength() - 5)) + u"Quindal_MacroBin";
  platform::CreateDirectoryPath(UserMacroFolder);
  AppFolder = kit::CPaintManagerUI::GetModuleFolder();
}

MainFrame::~MainFrame() {
  device_callbacks::SetDispatcher({});
  pages::N8PxPage::SetWarningBox({});
  pages::N8PxPage::SetFirePanelReadHook({});
  pages::N8PxPage::SetFirePanelOpenHook({});
  pages::N8PxPage::SetKeyAssignDialog({});
  kit::CPaintManagerUI::PostQuitMessage(0);
}

void MainFrame::SetMinimizeHandler(std::function<void(kit::HWND)> handler) { MinimizeHandler() = std::move(handler); }

DevicePage* MainFrame::CreatePage(DeviceFamily family) { return pages::CreatePage(family, this); }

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
  kit::CPaintManagerUI::ScaleForWideScreen();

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

  CenterWindow();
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

  deviceNotification = platform::RegisterDeviceNotification(GetWindowHandle());
  // Library callbacks wait for a running worker as device changes do.
  device_callbacks::SetDispatcher([this](std::function<void()> work) { RunOrDefer(std::move(work)); });
  pages::N8PxPage::SetWarningBox([](kit::CWindowWnd* owner, const base::CWideString& textId) {
    (new WarrningMessage(owner, base::CTextResources::LookupText(textId)))->Confirm();
  });
  pages::N8PxPage::SetFirePanelReadHook([](kit::CControlUI* panel) {
    if (auto* fire = dynamic_cast<editors::N8PxFirePanel*>(panel)) fire->ForgetShownSlot();
  });
  pages::N8PxPage::SetFirePanelOpenHook([](kit::CControlUI* panel) {
    if (auto* fire = dynamic_cast<editors::N8PxFirePanel*>(panel)) fire->EnsureSlotShown();
  });
  pages::N8PxPage::SetKeyAssignDialog([](kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding) {
    const editors::N8PxKeyEditTraits* traits = family == DeviceFamily::N8PA   ? &editors::kKeyEditTraits_N8PA
                                               : family == DeviceFamily::N8PC ? &editors::kKeyEditTraits_N8PC
                                               : family == DeviceFamily::N8RB ? &editors::kKeyEditTraits_N8RB
                                                                              : nullptr;
    if (traits == nullptr) return false;
    auto* dialog = new editors::N8PxKeyEdit(*traits, owner, &binding, [](kit::CWindowWnd* over, const base::CWideString& text) {
      (new WarrningMessage(over, text))->Confirm();
    });
    return dialog->EditAssignment();
  });
  // The pages have loaded their macro storage by now.
  ReportUnreadableMacroLists(this);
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
  if (kit::CControlUI* root = paintManager_.GetRootControl()) root->RequestLayout();
}

void MainFrame::SendProgramNotification(const base::CWideString& type) {
  paintManager_.SendNotification(nullptr, type, 0, 0, true);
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
  for (const FamilyInfo& info : kFamilies) {
    if (msg.type.EqualsNoCase(info.writeNotification)) {
      RequestWrite(info.workerMode, static_cast<int32_t>(msg.lParam));
      return;
    }
  }
  if (msg.type.EqualsNoCase(kit::notify::kWindowInit)) {
    StartDeviceWorker(kWorkerModeReadAll, &ReadAllDevicesThread, static_cast<int32_t>(msg.lParam));
  }
}

void MainFrame::RequestWrite(int mode, int32_t operationCode) {
  if (progressPopup == nullptr) {
    StartDeviceWorker(mode, &WriteDeviceThread, operationCode);
    return;
  }
  // Busy: keep the latest request of the family for when the worker ends.
  for (auto& pending : pendingWrites_) {
    if (pending.first == mode) {
      pending.second = operationCode;
      return;
    }
  }
  pendingWrites_.emplace_back(mode, operationCode);
}

kit::LRESULT MainFrame::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  switch (msg) {
    case WM_NCLBUTTONDBLCLK:
      return 0;
    case kit::WM_CLOSE:
      if (progressPopup != nullptr) {
        // The worker still uses the pages: the window closes on its end message.
        closePending_ = true;
        closeResult_ = wParam;
        return 0;
      }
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
      if (wParam == kResetTimer) {
        KillTimer(kResetTimer);
        ResetHoldsArrivals();
        return 0;
      }
      break;
    case WM_WORKER_FINISHED:
      OnWorkerFinished(wParam);
      break;
    default:
      for (const FamilyInfo& info : kFamilies) {
        if (msg == info.connectErrorMessage) SendProgramNotification(base::CWideString(info.connectErrorNotification));
      }
      break;
  }
  return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
}

void MainFrame::OnWorkerFinished(kit::WPARAM wParam) {
  const bool ownEnd = progressPopup != nullptr && wParam != 0 && wParam == runningWorkerId_;
  if (ownEnd) {
    kit::CWindowWnd::PostMessage(progressPopupHandle_, WM_WORKER_FINISHED, wParam, kFinishedParam);
    progressPopup = nullptr;
    progressPopupHandle_ = 0;
    runningWorkerId_ = 0;
    if (!HasModalWindow()) EnableWindow(true);
    if (closePending_) {
      // The close waited for this worker; nothing else starts now.
      deferred_.clear();
      pendingWrites_.clear();
      PostMessage(kit::WM_CLOSE, closeResult_, 0);
      return;
    }
  }
  SendProgramNotification(u"Update_Profile");
  if (!ownEnd) return;

  // A reset the worker began counts from now.
  ResetHoldsArrivals();
  // What waited for the worker: device changes and callbacks first, then the
  // next write. A warning box among them may let a new worker start: the
  // rest then waits for that one.
  while (!deferred_.empty() && progressPopup == nullptr) {
    const std::function<void()> work = std::move(deferred_.front());
    deferred_.pop_front();
    work();
  }
  if (!pendingWrites_.empty() && progressPopup == nullptr) {
    const auto [mode, code] = pendingWrites_.front();
    pendingWrites_.erase(pendingWrites_.begin());
    StartDeviceWorker(mode, &WriteDeviceThread, code);
  }
}

void MainFrame::HandleDeviceChange(DeviceChange change) {
  RunOrDefer([this, change] {
    if (change == DeviceChange::Removal) {
      OnDeviceRemoval();
    } else if (!ResetHoldsArrivals()) {
      OnDeviceArrival();
    }
  });
}

void MainFrame::RunOrDefer(std::function<void()> work) {
  // The worker and the device-change handling never touch a family at once.
  if (progressPopup != nullptr) {
    deferred_.push_back(std::move(work));
    return;
  }
  work();
}

bool MainFrame::HasModalWindow() const {
  for (const kit::CWindowWnd* window : kit::CWindowWnd::AllWindows()) {
    if (window->IsModal() && window->GetOwner() == GetWindowHandle()) return true;
  }
  return false;
}

bool MainFrame::ResetHoldsArrivals() {
  if (DeviceState_N8PA.resetting == 0) {
    resetHold_.reset();
    KillTimer(kResetTimer);
    return false;
  }
  const uint32_t serial = DeviceState_N8PA.resetSerial;
  const uint64_t now = kit::UiLoop::Instance().NowMs();
  if (!resetHold_ || resetHold_->serial != serial) {
    // A reset not seen before: its hold counts from now.
    resetHold_ = ResetHold{serial, now};
    SetTimer(kResetTimer, static_cast<uint32_t>(kResetTimeoutMs));
    return true;
  }
  if (now - resetHold_->sinceMs < kResetTimeoutMs) return true;
  // A running worker may begin another reset: decided at its end.
  if (progressPopup != nullptr) return true;
  // The reset callback never came (the device went away meanwhile).
  EndReset_N8PA();
  resetHold_.reset();
  KillTimer(kResetTimer);
  // The page still waits for the mouse: read it as after its report.
  if (DevicePage* page = Page(DeviceFamily::N8PA); page != nullptr && page->connected == 1) page->ReadDeviceSettings();
  return false;
}

}  // namespace app
