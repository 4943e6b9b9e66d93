#include "app/FileDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "kit/FileDialogWindow.h"
#include "platform/FileDialogs.h"
#include "platform/PortalFileChooser.h"

namespace app {

namespace {

// Finding the portal: a bus that does not answer costs the user at most this
// long, once per dialog, before the kit's dialog shows.
constexpr int kProbeTimeoutMs = 1000;

std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

std::function<std::string(kit::HWND)>& ExportHandler() {
  static std::function<std::string(kit::HWND)> handler;
  return handler;
}

std::string ExportHandle(kit::HWND window) {
  std::function<std::string(kit::HWND)> handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = ExportHandler();
  }
  return handler && window != 0 ? handler(window) : std::string();
}

// Stands for the portal's dialog among the kit's windows while it is up: a
// modal window of the owner that puts nothing on the screen, so the owner
// takes no input, and its close and device changes wait, as for any dialog.
class PortalDialogStandIn : public kit::CWindowWnd {
 public:
  base::CWideString GetWindowClassName() const override { return u"PortalFileDialog"; }
};

// The window the user works in now: the dialog belongs to it.
kit::HWND ActiveWindow() {
  kit::HWND active = 0;
  for (kit::CWindowWnd* w : kit::CWindowWnd::AllWindows()) {
    if (w->IsWindowVisible() && w->IsWindowEnabled()) active = w->GetWindowHandle();
  }
  return active;
}

// The portal's answer; nullopt when there is no portal or it failed.
std::optional<base::CWideString> AskPortal(const platform::FileDialogRequest& request, kit::HWND owner,
                                           const std::string& busAddress) {
  if (busAddress.empty()) return std::nullopt;
  std::unique_ptr<platform::PortalFileChooser> portal =
      platform::PortalFileChooser::Open(busAddress, kProbeTimeoutMs);
  if (!portal) return std::nullopt;

  PortalDialogStandIn standIn;
  if (standIn.Create(owner, request.title, kit::WS_POPUP, kit::WS_EX_TOOLWINDOW) == 0) return std::nullopt;
  const kit::HWND standInHandle = standIn.GetWindowHandle();
  const std::string parent = ExportHandle(owner);
  platform::PortalFileChooser::Answer answer;
  std::thread waiter([&portal, &answer, &request, &parent, standInHandle] {
    answer = portal->Show(request, parent);
    kit::UiLoop::Instance().Post([standInHandle] {
      if (kit::CWindowWnd* w = kit::CWindowWnd::FromHandle(standInHandle)) w->Close(1);
    });
  });
  // Ends with the answer, or earlier when the program quits or someone closes
  // the stand-in: the portal's dialog then goes as a cancel.
  standIn.RunModal();
  portal->Cancel();
  waiter.join();

  if (answer.outcome == platform::PortalFileChooser::Outcome::Failed) {
    std::fprintf(stderr, "kelvorin: the desktop's file dialog failed (%s); using the program's own\n",
                 answer.error.c_str());
    return std::nullopt;
  }
  if (answer.outcome == platform::PortalFileChooser::Outcome::Cancelled && !answer.error.empty()) {
    std::fprintf(stderr, "kelvorin: %s\n", answer.error.c_str());
  }
  return answer.outcome == platform::PortalFileChooser::Outcome::Chosen ? answer.path : base::CWideString();
}

}  // namespace

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr ? address : "";
}

void InstallFileDialogs(const std::string& busAddress) {
  platform::SetFileDialogBackend([busAddress](const platform::FileDialogRequest& request) {
    base::CWideString chosen;
    // Windows live on the UI thread; a worker asking for a file waits for it.
    kit::UiLoop::Instance().RunSync([&] {
      const kit::HWND owner = request.ownerWindow != 0 ? static_cast<kit::HWND>(request.ownerWindow) : ActiveWindow();
      if (std::optional<base::CWideString> answer = AskPortal(request, owner, busAddress)) {
        chosen = std::move(*answer);
      } else {
        chosen = kit::CFileDialogWnd::Run(request, owner);
      }
    });
    return chosen;
  });
}

void SetWindowExportHandler(std::function<std::string(kit::HWND)> handler) {
  std::lock_guard lock(HandlerMutex());
  ExportHandler() = std::move(handler);
}

}  // namespace app
