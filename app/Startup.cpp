#include "app/Startup.h"

#include "app/MainFrame.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "input/KeyCodes.h"
#include "kit/PaintManager.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "storage/MacroFiles.h"

namespace app {

void StartUp() {
  // Before any worker reads a keyboard profile.
  SetKeyCodeNames({&HidUsageName, &CombinationKeyText, &MediaKeyName});
  const base::CWideString temp = platform::TempPath();
  // The folder beside "Temp/": the temp path without its last five characters.
  UserMacroFolder = (temp.GetLength() < 5 ? base::CWideString() : temp.Left(temp.GetLength() - 5)) + u"Quindal_MacroBin";
  platform::CreateDirectoryPath(UserMacroFolder);
  AppFolder = kit::CPaintManagerUI::GetModuleFolder();
  device_callbacks::SetDispatcher(&MainFrame::DispatchDeviceReport);
}

}  // namespace app
