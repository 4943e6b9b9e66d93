#include "app/Startup.h"

#include <csignal>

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
  // A write past a file-size limit then fails as the save it belongs to,
  // which says so and keeps the old file, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const base::CWideString temp = platform::TempPath();
  // The folder beside "Temp/": the temp path without its last five characters.
  const base::CWideString dataFolder = temp.GetLength() < 5 ? base::CWideString() : temp.Left(temp.GetLength() - 5);
  UserMacroFolder = dataFolder + u"Quindal_MacroBin";
  platform::CreateDirectoryPath(UserMacroFolder);
  // What saves killed half-way left in the folders the program writes to.
  if (!dataFolder.IsEmpty()) platform::RemoveStaleTemporaryFiles(dataFolder);
  platform::RemoveStaleTemporaryFiles(platform::ConfigFolder());
  AppFolder = kit::CPaintManagerUI::GetModuleFolder();
  device_callbacks::SetDispatcher(&MainFrame::DispatchDeviceReport);
}

}  // namespace app
