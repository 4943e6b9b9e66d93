#include "pages/KeyboardPage.h"

namespace pages {

namespace {
constexpr PageShape kKeyboardShape{.storageBeforeSkin = false,
                                   .followsProfileNotifications = false,
                                   .macroPanels = false,
                                   .firePanel = false,
                                   .ledStrip = false,
                                   .traceSeparator = u""};
}  // namespace

CDialogKeySetting::CDialogKeySetting(kit::CWindowWnd* owner) : PageBase(DeviceFamily::R4K, owner, kKeyboardShape) {}

}  // namespace pages
