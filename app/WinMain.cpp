/*
 * Brings the process up in a fixed order, runs the message loop until it ends, then tears down. A
 * second copy leaves before anything is set up. Start-up data, file dialogs and the panel table
 * come before the main window, whose pages draw on them.
 */
#include "app/WinMain.h"

#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/PanelRegistration.h"
#include "app/Startup.h"
#include "platform/Com.h"
#include "platform/CrashDump.h"
#include "platform/Library.h"
#include "platform/SingleInstance.h"

namespace app {

namespace {
uint32_t gCrashHandlerFlags = 0;
}  // namespace

void InstallCrashHandler(uint32_t flags) {
  gCrashHandlerFlags = flags;
  // Bit 0 alone decides: 3 installs the writer, while 2 is only remembered for CrashHandlerFlags.
  if ((flags & 1) != 0) platform::InstallCrashDumpWriter();
}

uint32_t CrashHandlerFlags() { return gCrashHandlerFlags; }

int WinMain(void* instance, void*, const char*, int) {
  // One copy per user: a window of ours here, or another process holding the lock.
  if (kit::CWindowWnd::FindWindowByClass(u"KELVORIN") != 0 || !platform::AcquireSingleInstance(u"Kelvorin")) {
    return 0;
  }
  InstallCrashHandler(1);

  kit::CPaintManagerUI::SetInstance(instance);
  kit::CPaintManagerUI::SetResourcePath(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
  platform::LibraryHandle richEdit = platform::LoadLibrary(u"Riched20.dll");

  (void)platform::CoInitialize();
  (void)platform::OleInitialize();
  (void)platform::ComModuleInit();
  if (platform::CoInitialize() < 0) return 0;

  StartUp();
  InstallFileDialogs(SessionBusAddress());
  RegisterPanels();
  auto* frame = new MainFrame();  // deletes itself when its window is destroyed
  frame->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW, kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE,
                0, 0, 1310, 749);
  // The frame may have deleted itself by the time this returns, so `frame` must not be used below.
  kit::CPaintManagerUI::MessageLoop();

  kit::CPaintManagerUI::Term();
  // Undoes the set-up in reverse: COM module, then OLE, then COM.
  platform::ComModuleTerm();
  platform::OleUninitialize();
  platform::CoUninitialize();
  if (richEdit != nullptr) platform::FreeLibrary(richEdit);
  return 0;
}

}  // namespace app
