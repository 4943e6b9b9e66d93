#include "pages/PageBase.h"

#include <algorithm>
#include <atomic>

#include "base/TextResources.h"
#include "device/ImageLayouts.h"
#include "device/MouseView.h"
#include "device/SettingsBuffers.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/Window.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Shell.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"

namespace pages {

int32_t* UsesMacroFoldersOf(DeviceFamily family) {
  return VisitBuffers(family, [](auto& buffers) -> int32_t* {
    if constexpr (requires { buffers.deviceState.usesMacroFolders; }) {
      return &buffers.deviceState.usesMacroFolders;
    } else {
      return nullptr;
    }
  });
}

namespace {

struct PanelTag {
  std::u16string_view prefix;
  PanelKind kind;
};
constexpr PanelTag kPanelTags[] = {
    {u"MacroSettingFolderPage_", PanelKind::MacroFolder},
    {u"MacroSettingFilePage_", PanelKind::MacroList},
    {u"FireMacroSettingPage_", PanelKind::Fire},
    {u"UartLedSettingPage_", PanelKind::LedStrip},
};

}  // namespace

PageBase::PageBase(DeviceFamily family, kit::CWindowWnd* owner, const PageShape& shape, PageServices services)
    : family_(family), owner_(owner), shape_(shape), services_(std::move(services)) {}

PageBase::~PageBase() {
  if (listeningTo_ != nullptr) listeningTo_->RemoveNotifyListener(this);
  kit::CPaintManagerUI::PostQuitMessage(0);
}

void PageBase::OnControlInit() {
  // Out of sight in the window's first frame, the page is built after it.
  if (kit::CPaintManagerUI* manager = GetManager(); manager != nullptr && manager->DeferInit(this, [this] { Build(); })) {
    return;
  }
  Build();
}

void PageBase::Build() {
  if (shape_.storageBeforeSkin) LoadMacroStorage();
  BuildSkin();
  if (!shape_.storageBeforeSkin) LoadMacroStorage();
  BindControls();
}

int PageBase::SkinKeyCount() const {
  const kit::CPaintManagerUI* manager = GetManager();
  const auto* keys = manager != nullptr
                         ? dynamic_cast<const kit::CContainerUI*>(manager->FindControlByName(u"key_button_container"))
                         : nullptr;
  return keys != nullptr ? keys->GetCount() : 0;
}

void PageBase::LoadMacroStorage() {
  DataFileManager& storage = DataFileManager::GetInstance();
  const FamilyInfo& info = Info();
  if (shape_.keyboardStorage) {
    // One default key per key the page lays out.
    const int keys = SkinKeyCount();
    storage.LoadDefaultKeys(0, keys);
    storage.LoadDefaultKeys(1, keys);
    storage.LoadDefaultFnKeys();
    // The list the keyboard macro manager saved, else the one beside the program.
    const base::CWideString saved = platform::JoinPath(UserMacroFolder, base::CWideString(info.macroListFile));
    storage.LoadMacroList(FileExists(saved) ? saved : base::CWideString(info.macroListFile));
    return;
  }
  storage.LoadMacroFolder(family_, base::CWideString(info.macroFolder));
  storage.LoadMacroList(family_, base::CWideString(info.macroListFile), false);
  if (shape_.driverState) storage.LoadDriverTempData(base::CWideString(kDriverTempDataFile));
}

void PageBase::BuildSkin() {
  kit::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  // A page that traces the window's notifications hears them all, the others only their own controls.
  manager->AddNotifyListener(this, shape_.traceSeparator.empty() ? this : nullptr);
  listeningTo_ = manager;
  kit::CSkinBuilder builder;
  if (kit::CControlUI* root = builder.Create(base::CWideString(Info().pageLayout), u"", this, manager)) Add(root);
}

void PageBase::BindControls() {
  devicePanel_ = FindOwnControl(base::CWideString(Info().devicePanel));
  noDeviceLine_ = FindOwnControl(Name(u"no_device"));
  settingsSwitch_ = FindOwn<kit::CTabLayoutUI>(Name(u"Setting_switch"));
  Route(kit::notify::kClick, Name(u"web_data"), [this](kit::TNotifyUI& msg) { OpenWebLink(msg); });
}

kit::CControlUI* PageBase::FindOwnControl(const base::CWideString& name) const {
  // The window's name table answers at once; a control of that name
  // elsewhere in the window leaves the walk through the page's own.
  if (const kit::CPaintManagerUI* manager = GetManager()) {
    if (kit::CControlUI* found = manager->FindControlByName(name)) {
      for (const kit::CControlUI* up = found; up != nullptr; up = up->GetParent()) {
        if (up == this) return found;
      }
    }
  }
  return const_cast<PageBase*>(this)->FindControl(
      [&name](kit::CControlUI* control) { return control->GetName() == name; });
}

bool PageBase::GainedSelection(const kit::TNotifyUI& msg) {
  const auto* option = dynamic_cast<const kit::COptionUI*>(msg.sender);
  return option != nullptr && option->IsSelected();
}

void PageBase::Route(std::u16string_view type, const base::CWideString& name, NotifyHandler handler) {
  routes_[{base::CWideString(type).Lower(), name.Lower()}] = std::move(handler);
}

kit::CControlUI* PageBase::CreateCustomControl(const base::CWideString& tag) {
  const base::CWideString code(Info().code);
  for (const PanelTag& entry : kPanelTags) {
    if (!tag.EqualsNoCase(base::CWideString(entry.prefix) + code)) continue;
    switch (entry.kind) {
      case PanelKind::MacroFolder:
      case PanelKind::MacroList:
        if (!shape_.macroPanels) return nullptr;
        // Set even while the panel class is missing: the last macro panel decides.
        if (int32_t* uses = UsesMacroFoldersOf(family_)) *uses = entry.kind == PanelKind::MacroFolder ? 1 : 0;
        break;
      case PanelKind::Fire:
        if (!shape_.firePanel) return nullptr;
        break;
      case PanelKind::LedStrip:
        if (!shape_.ledStrip) return nullptr;
        break;
    }
    // A panel nobody registered still holds its place, so the tabs after it
    // keep the numbers the page selects them by.
    SkinPanel* panel = CreatePanel(entry.kind, family_, PanelContext{owner_, services_, this});
    if (panel == nullptr) return new kit::CContainerUI;
    panels_.emplace_back(entry.kind, panel);
    return panel;
  }
  return nullptr;
}

void PageBase::OnNotify(kit::TNotifyUI& msg) {
  if (msg.sender != nullptr && !shape_.traceSeparator.empty()) {
    platform::OutputDebugString(msg.sender->GetName() + base::CWideString(shape_.traceSeparator) + msg.type);
  }
  if (msg.sender == nullptr) {
    HandleProgramNotification(msg);
    return;
  }
  const auto route = routes_.find({msg.type.Lower(), msg.sender->GetName().Lower()});
  if (route != routes_.end()) route->second(msg);
}

void PageBase::HandleProgramNotification(const kit::TNotifyUI& msg) {
  const FamilyInfo& info = Info();
  if (msg.type.EqualsNoCase(info.connectErrorNotification)) {
    connected = 0;
    RefreshPage();
    return;
  }
  if (msg.type.EqualsNoCase(u"Update_Profile")) {
    // After a write it names the page written; the others let it pass.
    const auto* written = std::any_cast<const DevicePage*>(&msg.data);
    if (written != nullptr && *written != this) return;
    if (shape_.followsProfileNotifications && connected == 1 && GetManager() != nullptr) {
      if (kit::CControlUI* root = GetManager()->GetRootControl()) root->RequestLayout();
    }
    return;
  }
  if (msg.type.EqualsNoCase(u"Change_Language_Profile")) {
    if (shape_.followsProfileNotifications && connected == 1) {
      ResetTabImages();
      ShowProfileKeys();
    }
  }
}

void PageBase::OpenWebLink(kit::TNotifyUI& msg) {
  // The platform opens web addresses only (http and https) and refuses the rest.
  platform::ShellOpen(msg.sender->GetUserData());
}

void SendWriteRequest(kit::CPaintManagerUI* manager, const WriteRequest& request) {
  const base::CWideString type(Family(request.family).writeNotification);
  if (DevicePage::InWorkerControlWork()) {
    platform::OutputDebugString(type +
                                base::CWideString::Format(u" %d dropped: raised by the worker's own refresh", request.op));
    return;
  }
  if (manager == nullptr) return;
  kit::TNotifyUI msg;
  msg.type = type;
  msg.wParam = static_cast<kit::WPARAM>(static_cast<uint32_t>(request.arg));
  msg.lParam = request.op;
  msg.data = request;
  manager->SendNotification(msg, true);
}

WriteRequest WriteRequestOf(DeviceFamily family, const kit::TNotifyUI& msg) {
  if (const auto* request = std::any_cast<WriteRequest>(&msg.data); request != nullptr && request->family == family) {
    return *request;
  }
  return WriteRequest{.family = family,
                      .op = static_cast<int32_t>(msg.lParam),
                      .arg = static_cast<int32_t>(static_cast<uint32_t>(msg.wParam))};
}

void SendDeviceWork(kit::CPaintManagerUI* manager, DeviceFamily family, DeviceWork work) {
  if (manager == nullptr || DevicePage::InWorkerControlWork()) {
    if (work.run) work.run();
    if (work.done) work.done();
    return;
  }
  kit::TNotifyUI msg;
  msg.type = base::CWideString(kDeviceWorkNotification);
  msg.data = WriteRequest{.family = family, .work = std::make_shared<const DeviceWork>(std::move(work))};
  manager->SendNotification(msg, true);
}

void RunDeviceWorkAndWait(kit::CPaintManagerUI* manager, DeviceFamily family, std::function<void()> run) {
  auto finished = std::make_shared<bool>(false);
  SendDeviceWork(manager, family, DeviceWork{.run = std::move(run), .done = [finished] { *finished = true; }});
  kit::UiLoop::Instance().RunUntil([finished] { return *finished; });
}

namespace {

std::atomic<bool> gWorkerClosing{false};

}  // namespace

void SetWorkerClosing(bool closing) { gWorkerClosing = closing; }

bool WorkerClosing() { return gWorkerClosing; }

bool WaitUnlessClosing(uint32_t ms) {
  // In slices, so a close is seen within one; the program's clock decides
  // (tests run it in virtual time, where a wait costs nothing).
  constexpr uint32_t kSliceMs = 5;
  for (uint32_t waited = 0; waited < ms; waited += kSliceMs) {
    if (gWorkerClosing) return false;
    platform::SleepMs(std::min(kSliceMs, ms - waited));
  }
  return !gWorkerClosing;
}

void SendMacroRecording(kit::CPaintManagerUI* manager, bool recording) {
  if (manager == nullptr) return;
  kit::TNotifyUI msg;
  msg.type = base::CWideString(kMacroRecordingNotification);
  msg.wParam = recording ? 1 : 0;
  // At once: a stop is counted before the job the recording queues next,
  // and a start before any device change the hooks' events could follow.
  manager->SendNotification(msg);
}

void PageBase::SendWrite(int32_t op, int32_t arg, const base::CWideString& path) {
  SendWriteRequest(GetManager(), WriteRequest{.family = family_, .op = op, .arg = arg, .path = path});
}

void PageBase::ShowWarning(const base::CWideString& textId, const base::CWideString& detail) {
  if (!services_.warning) return;
  base::CWideString text = textId;
  if (!detail.IsEmpty()) {
    text = base::CTextResources::LookupText(textId);
    text.Replace(u"%s", detail.Str());
  }
  if (kit::UiLoop::Instance().IsUiThread()) {
    services_.warning(owner_, text);
    return;
  }
  // The owner may be gone by the time the UI thread gets to the box.
  const kit::HWND owner = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  kit::UiLoop::Instance().Post([warning = services_.warning, owner, text] {
    kit::CWindowWnd* window = kit::CWindowWnd::FromHandle(owner);
    if (owner == 0 || window != nullptr) warning(window, text);
  });
}

bool PageBase::ReportIfGone() {
  if (connected == 1) return false;
  // Not a refusal: the removal check found the device gone before the write
  // ran. There is nothing to read back; the page keeps what it shows.
  ShowWarning(base::CWideString(kDeviceGoneText));
  return true;
}

void PageBase::ReportRefusedWrite(const WriteRequest& request) {
  platform::OutputDebugString(base::CWideString(Info().writeNotification) +
                              base::CWideString::Format(u" %d refused by the device", request.op));
  if (ReportIfGone()) return;
  ReadBackRefusedWrite(request);
  ShowWarning(base::CWideString(kWriteRefusedText));
}

void PageBase::ReportRefusedWrite(const std::function<void()>& readBack, const std::function<void()>& show) {
  platform::OutputDebugString(base::CWideString(Info().writeNotification) + u" panel write refused by the device");
  if (ReportIfGone()) return;
  if (readBack) readBack();
  if (show) RunOnUiThread(show);
  ShowWarning(base::CWideString(kWriteRefusedText));
}

SkinPanel* PageBase::Panel(PanelKind kind) const {
  for (const auto& [panelKind, panel] : panels_) {
    if (panelKind == kind) return panel;
  }
  return nullptr;
}

void PageBase::TellPanelsDeviceRead() {
  for (const auto& entry : panels_) entry.second->OnDeviceRead();
}

void PageBase::TellPanelTabShown(PanelKind kind) {
  if (SkinPanel* panel = Panel(kind)) panel->OnTabShown();
}

void PageBase::SetDevicePanelEnabled(bool enabled) {
  if (devicePanel_ != nullptr) devicePanel_->SetEnabled(enabled);
}

void PageBase::RefreshPage() {
  const bool answers = connected == 1;
  ShowDeviceLine();
  SetDevicePanelEnabled(answers);
  if (answers) ShowSettings();
}

void PageBase::ShowDeviceLine() {
  if (noDeviceLine_ == nullptr) return;
  // A mouse that restarts after a write is away for a while, not missing.
  const bool restarting = AwaitsRestart();
  noDeviceLine_->SetVisible(restarting || connected != 1);
  const base::CWideString text(restarting ? kRestartWaitText : kNoDeviceText);
  if (noDeviceLine_->GetText() != text) noDeviceLine_->SetText(text);
}

void PageBase::ReadDeviceSettings() {
  connected = 0;
  RunOnUiThread([this] { RefreshPage(); });
}

void PageBase::ApplyDeviceOperation(const WriteRequest&) {}

ImageFile PageBase::ReadImageFile(const base::CWideString& path, std::vector<uint8_t>& image,
                                  std::u16string_view notAnImageText) {
  // One byte past an image is enough to tell a longer file, however long.
  auto bytes = path.IsEmpty() ? std::nullopt : platform::ReadFilePrefix(path, Info().imageSize + 1);
  if (!bytes) return ImageFile::Unreadable;
  // Five families share one length: the fields the page reads tell them
  // apart, and keep a damaged file from reaching the device.
  if (bytes->size() != Info().imageSize || !device::ImageFitsFamily(Info().family, *bytes)) {
    if (!notAnImageText.empty()) ShowWarning(notAnImageText);
    return ImageFile::NotAnImage;
  }
  image = std::move(*bytes);
  return ImageFile::Read;
}

bool PageBase::WriteImageFile(const base::CWideString& path, std::span<const uint8_t> image) {
  if (WriteWholeFile(path, image.data(), image.size())) return true;
  // A full disk, a file-size limit, a folder the user may not write to.
  ShowWarning(kFileNotSavedText, platform::PathForDisplay(path));
  return false;
}

}  // namespace pages
