#pragma once
// The desktop's own open and save dialog, reached through the XDG desktop
// portal (org.freedesktop.portal.FileChooser) on the session bus.
// Open() is short and bounded by its timeout; Show() waits for the user and
// belongs on a thread of its own while the UI thread runs a modal loop.
// Cancel() may be called from any thread while Show() waits.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/WideString.h"
#include "platform/FileDialogs.h"

namespace platform {

// "file:///a%20b/c.bin" -> "/a b/c.bin". None for any other URI: another
// scheme, a remote host, a bad or NUL escape, or no absolute path.
std::optional<std::string> FileUriToPath(std::string_view uri);

class PortalFileChooser {
 public:
  enum class Outcome {
    Chosen,     // `path` holds the file
    Cancelled,  // the user (or Cancel()) ended it, or the answer was no local file
    Failed,     // the portal went away or answered nonsense; `error` says why
  };
  struct Answer {
    Outcome outcome = Outcome::Failed;
    base::CWideString path;
    std::string error;
  };

  // Connects to the bus at `busAddress` and checks that a portal with a
  // FileChooser answers there, all within `timeoutMs`. None (and
  // `error` set) when the address is empty or nothing answers in time.
  static std::unique_ptr<PortalFileChooser> Open(const std::string& busAddress, int timeoutMs,
                                                 std::string* error = nullptr);
  ~PortalFileChooser();
  PortalFileChooser(const PortalFileChooser&) = delete;
  PortalFileChooser& operator=(const PortalFileChooser&) = delete;

  // Shows the portal's dialog for `request` over `parentWindow` ("x11:<hex
  // id>", or empty) and waits for the user's answer. Once per object.
  Answer Show(const FileDialogRequest& request, const std::string& parentWindow);
  // Ends a Show() that waits (now or later) as a cancel, closing the dialog.
  void Cancel() { cancelled_ = true; }

 private:
  struct Bus;
  explicit PortalFileChooser(std::unique_ptr<Bus> bus);

  std::unique_ptr<Bus> bus_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace platform
