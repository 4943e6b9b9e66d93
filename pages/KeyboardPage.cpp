#include "pages/KeyboardPage.h"

#include <utility>

namespace pages {

namespace {
constexpr PageShape kKeyboardShape{.storageBeforeSkin = false,
                                   .followsProfileNotifications = false,
                                   .macroPanels = false,
                                   .firePanel = false,
                                   .ledStrip = false,
                                   .keyboardStorage = true,
                                   .traceSeparator = u""};
}  // namespace

CDialogKeySetting::CDialogKeySetting(kit::CWindowWnd* owner, PageServices services)
    : PageBase(DeviceFamily::R4K, owner, kKeyboardShape, std::move(services)) {}

}  // namespace pages
