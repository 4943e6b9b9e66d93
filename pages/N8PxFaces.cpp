// The N8PA and N8PC pages under the names the program knows them by, and
// what only the N8PA's page does: its LED strip, voice control and LED power.
// The N8RB page has a unit of its own (N8RBPage).
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "pages/N8PxPage.h"

namespace pages {

CDialogMouseN8PASetting::CDialogMouseN8PASetting(kit::CWindowWnd* owner, PageServices services)
    : N8PxPage(N8PxTraitsOf(DeviceFamily::N8PA), owner, std::move(services)) {}

bool CDialogMouseN8PASetting::ApplyFamilyOperation(const WriteRequest& request) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::N8PA_LedStripEntry:
      // The entry the LED-strip panel showed when the user changed it.
      if (request.arg < 0 || request.arg >= static_cast<int32_t>(UartLedTable_N8PA.size())) return false;
      return dll.WriteUartLedZone(request.arg);
    case N8PxOp::N8PA_VoiceControl:
      return dll.WriteVoiceControl();
    case N8PxOp::N8PA_LedPower:
      return dll.WriteLedPower();
    default:
      return false;
  }
}

bool CDialogMouseN8PASetting::IsFamilySettingWrite(const WriteRequest& request) const {
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::N8PA_LedStripEntry:
      return request.arg >= 0 && request.arg < static_cast<int32_t>(UartLedTable_N8PA.size());
    case N8PxOp::N8PA_VoiceControl:
    case N8PxOp::N8PA_LedPower:
      return true;
    default:
      return false;
  }
}

CDialogMouseN8PCSetting::CDialogMouseN8PCSetting(kit::CWindowWnd* owner, PageServices services)
    : N8PxPage(N8PxTraitsOf(DeviceFamily::N8PC), owner, std::move(services)) {}

}  // namespace pages
