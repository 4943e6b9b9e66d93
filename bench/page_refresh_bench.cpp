// A refresh of the N8PA page: every control of the page set from the
// settings buffers (RefreshPage of a connected page, on the UI thread), and
// that refresh with the redraw of the window after it.
//
// The page is the program's own, in the main window built from the skin
// beside the program, read at start from the emulated N8PA mouse set up as a
// user would have it: three key modes with bindings of several kinds, seven
// DPI levels with their colours, fire keys, LED settings and a report rate.
// Between refreshes the mouse's key mode changes (0, 1, 0, ...), as when the
// user switches it on the mouse: the captions and the key mode controls have
// something to change each time.
//
// Target: a refresh well under one frame (16 ms); the aim is under 2 ms. The
// label beside each figure says so. After the runs it prints how much of the
// window the frame after a refresh redraws, when the key mode changed (the
// captions and key mode controls change) and when nothing changed: the aim
// is only the controls whose look changed.
//
// Window creation: the main window made and its start read ended, with the
// N8PA macro list the program ships (the samples) and with a list of
// 10,000 macros the user keeps. Aim: the long list within 10 ms of the
// samples (appending a row costs the same at any length); printed after the
// runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/Startup.h"
#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "kit/Combo.h"
#include "kit/UiLoop.h"
#include "kit/render/Painter.h"
#include "pages/PageBase.h"
#include "platform/Clock.h"
#include "storage/MacroFiles.h"
#include "platform/Library.h"
#include "tests/support/KitState.h"
#include "tests/support/ScopedUserFolders.h"
#include "vendor/EmuControl.h"

namespace {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;
constexpr const char* kTarget = "aim < 2000 us, one frame 16000 us";

// An emulator control function of the N8PA library.
template <class Fn>
Fn Emu(const char* name) {
  const platform::LibraryHandle library = platform::LoadLibrary(DLLFunctionManager::LibraryName(kN8PA));
  return reinterpret_cast<Fn>(platform::GetProcAddress(library, name));
}
#define N8PA_EMU(name) Emu<PFN_##name>(#name)

// The temporary user tree of the run (HOME and the XDG folders).
const testsupport::ScopedUserFolders* gUserFolders = nullptr;

struct Binding {
  int32_t keyMode;
  int32_t button;  // 0-based
  ButtonBinding value;
};

// What the user has put on the buttons beyond preset 3 (whose key mode 0
// holds the five mouse buttons, scroll left and a macro).
const std::vector<Binding> kUserBindings = {
    {0, 7, {2, 0x01, 0x06, 0}},  // Ctrl+C
    {1, 5, {3, 0x00, 0xE9, 0}},  // volume up
    {1, 6, {6, 0x14, 0, 40}},    // fire key 1 (count 4, time 40)
    {1, 7, {4, 2, 0, 0}},        // scroll right
    {2, 3, {2, 0x04, 0x2B, 0}},  // Alt+Tab
    {2, 4, {7, 0x80, 0, 0}},
    {2, 5, {3, 0x00, 0xCD, 0}},  // play / pause
    {2, 6, {6, 0x15, 0, 50}},    // fire key 2 (count 5, time 50)
    {2, 7, {9, 0, 0, 0}},
};
constexpr int32_t kButtons = 8;

// The emulated mouse as a user has set it up: preset 3 (seven DPI levels with
// colours, fire keys, LED breathing, a report rate, a macro) and bindings of
// several kinds in each key mode. False when the mouse did not take it.
bool SetUpMouse(const std::filesystem::path& folder) {
  if (N8PA_EMU(emu_factory_reset)() != 0) return false;
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE);
  if (N8PA_EMU(emu_preset_image)(2, image.data(), static_cast<int32_t>(image.size())) != VENDOR_IMAGE_SIZE) {
    return false;
  }
  const std::filesystem::path path = folder / "n8pa-preset3.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (N8PA_EMU(emu_load_state)(path.string().c_str()) != 0) return false;

  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(kN8PA)) return false;
  for (int32_t keyMode = 0; keyMode < 3; ++keyMode) {
    if (!dll.ReadButtonBindings(kN8PA, keyMode, kButtons)) return false;
  }
  for (const Binding& b : kUserBindings) {
    ButtonBinding& binding = *ButtonTables_N8PA[static_cast<size_t>(b.keyMode)].at(static_cast<size_t>(b.button));
    binding = b.value;
    binding.buttonIndex = b.button;
    if (!dll.WriteButtonBinding(kN8PA, b.keyMode, b.button)) return false;
  }
  // The program starts with empty buffers and reads them from the mouse.
  ResetAllSettingsBuffers();
  return true;
}

// Whether the buffers hold what SetUpMouse gave the mouse: the page's read has run.
bool ReadAsSetUp() {
  for (const Binding& b : kUserBindings) {
    const ButtonTable& table = ButtonTables_N8PA[static_cast<size_t>(b.keyMode)];
    if (static_cast<size_t>(b.button) >= table.size()) return false;
    const ButtonBinding& read = *table[static_cast<size_t>(b.button)];
    if (read.type != b.value.type || read.b1 != b.value.b1 || read.b2 != b.value.b2 || read.b3 != b.value.b3) {
      return false;
    }
  }
  return DpiTable_N8PA.size() == N8PX_DPI_LEVEL_COUNT;
}

// Counts the device write requests of the N8PA page: a refresh shows the
// buffers and asks the mouse for nothing.
class WriteRequests : public kit::INotifyUI {
 public:
  void OnNotify(kit::TNotifyUI& msg) override {
    if (msg.sender == nullptr && msg.type.EqualsNoCase(Family(kN8PA).writeNotification)) ++count;
  }
  int count = 0;
};

// The main window as the program opens it, showing the N8PA page read from the mouse.
class ProgramWindow {
 public:
  explicit ProgramWindow(benchmark::State& state) {
    kit::UiLoop::Instance().Rebind();
    platform::UseVirtualClock(true);  // the device waits do not sleep
    if (!SetUpMouse(gUserFolders->Root())) {
      state.SkipWithError("the emulated N8PA mouse did not take its settings");
      return;
    }
    kit::CPaintManagerUI::SetResourcePath(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
    app::StartUp();
    frame_ = new app::MainFrame;  // deletes itself when its window is destroyed
    handle_ = frame_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                             kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    // The start read of every family has ended once its progress popup is gone.
    const bool read = testsupport::PumpUntil(
        [this] { return Page() != nullptr && Page()->connected == 1 && frame_->GetProgressPopup() == nullptr; });
    if (!read) {
      state.SkipWithError("the N8PA page did not read the emulated mouse");
      return;
    }
    if (!ReadAsSetUp()) {
      state.SkipWithError("the N8PA page's read did not fill the buffers as the mouse holds them");
      return;
    }
    auto* devices = frame_->GetPaintManager().FindControlAs<kit::CComboUI>(u"device_combo");
    if (devices == nullptr || !devices->SelectItem(static_cast<int>(kN8PA))) {
      state.SkipWithError("the N8PA page cannot be chosen");
      return;
    }
    kit::UiLoop::Instance().PumpUntilIdle();
    kit::render::RenderWindow(frame_->GetPaintManager());  // images, fonts and glyphs warm
    frame_->GetPaintManager().AddNotifyListener(&writes_);
    ready_ = true;
  }
  // Reports a refresh that asked for device writes (once the queued requests arrive).
  void CheckNoWrites(benchmark::State& state) {
    kit::UiLoop::Instance().PumpUntilIdle();
    if (writes_.count != 0) state.SkipWithError("the refresh asked the mouse for writes");
  }
  ~ProgramWindow() {
    if (kit::CWindowWnd::FromHandle(handle_) != nullptr) {
      frame_->GetPaintManager().RemoveNotifyListener(&writes_);
      testsupport::PumpUntil([this] { return frame_->GetProgressPopup() == nullptr; });
      frame_->Close(1);
      testsupport::PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
    }
    platform::UseVirtualClock(false);
  }

  bool Ready() const { return ready_; }
  pages::PageBase* Page() const { return dynamic_cast<pages::PageBase*>(frame_->Page(kN8PA)); }
  kit::CPaintManagerUI& PaintManager() { return frame_->GetPaintManager(); }
  // The mouse switched its key mode: the other of key modes 0 and 1.
  static void SwitchKeyMode() { DeviceState_N8PA.profile = DeviceState_N8PA.profile == 0 ? 1 : 0; }

 private:
  app::MainFrame* frame_ = nullptr;
  kit::HWND handle_ = 0;
  WriteRequests writes_;
  bool ready_ = false;
};

// The refresh, alone or with the frame that shows it.
void BM_N8PAPageRefresh(benchmark::State& state, bool redraw) {
  ProgramWindow window(state);
  if (!window.Ready()) return;
  pages::PageBase& page = *window.Page();
  for (auto _ : state) {
    ProgramWindow::SwitchKeyMode();
    page.RefreshPage();
    if (redraw) benchmark::DoNotOptimize(kit::render::RenderWindow(window.PaintManager()));
  }
  window.CheckNoWrites(state);
  state.SetLabel(kTarget);
}
BENCHMARK_CAPTURE(BM_N8PAPageRefresh, Alone, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_N8PAPageRefresh, AndRedraw, true)->Unit(benchmark::kMicrosecond);

// Per cent of the window the frame after a refresh draws, the median of a
// few refreshes (each after a frame that left nothing to draw).
double RedrawShare(ProgramWindow& window, bool switchKeyMode) {
  kit::CPaintManagerUI& pm = window.PaintManager();
  const kit::Size client = pm.GetClientSize();
  std::vector<double> shares;
  for (int i = 0; i < 9; ++i) {
    kit::render::RenderWindow(pm);
    if (switchKeyMode) ProgramWindow::SwitchKeyMode();
    window.Page()->RefreshPage();
    const int before = pm.GetSurface().FrameCount();
    kit::render::RenderWindow(pm);
    double area = 0;
    if (pm.GetSurface().FrameCount() != before) {
      for (const kit::Rect& r : pm.GetSurface().LastAreas()) area += static_cast<double>(r.Width()) * r.Height();
    }
    shares.push_back(100.0 * area / (static_cast<double>(client.cx) * client.cy));
  }
  std::sort(shares.begin(), shares.end());
  return shares[shares.size() / 2];
}

double gChangedShare = -1;
double gUnchangedShare = -1;

void BM_N8PARefreshRedrawArea(benchmark::State& state) {
  ProgramWindow window(state);
  if (!window.Ready()) return;
  for (auto _ : state) {
    gChangedShare = RedrawShare(window, true);
    gUnchangedShare = RedrawShare(window, false);
  }
  window.CheckNoWrites(state);
  state.counters["changed_%"] = gChangedShare;
  state.counters["unchanged_%"] = gUnchangedShare;
}
BENCHMARK(BM_N8PARefreshRedrawArea)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- window creation with a long macro list ----------------------------------

constexpr int kLongList = 10000;
constexpr double kLongListAimMs = 10;

// The user's own N8PA macro list: `macros` macros of a few steps each, or
// none (the program then reads the samples beside it). False when unwritten.
bool KeepUserMacroList(int macros) {
  app::StartUp();  // the user's macro folder
  const MacroFileRecord record = MacroFileRecord::Of(kN8PA);
  const base::CWideString file(Family(kN8PA).macroListFile);
  const auto path = UserFolderPath(u"", file);
  if (!path) return false;
  if (macros == 0) {
    std::filesystem::remove(std::filesystem::path(path->ToUtf8()));
    return true;
  }
  MacroList list;
  for (int i = 0; i < macros; ++i) {
    auto macro = std::make_shared<MacroEntry>();
    macro->name = base::CWideString::Format(u"Macro %d", i + 1);
    // Key A down, 20 ms, key A up, 20 ms, end.
    macro->data = {0x01, 0x04, 0x14, 0x02, 0x04, 0x14, 0x00};
    list.push_back(std::move(macro));
  }
  return WriteMacroListFile(&list, file, true, u"\\", record.dataSize, record.nameSize);
}

// Milliseconds of the median creation, by list length, for the summary.
std::map<int, double> gCreationMs;

// The main window made, the start read of every family ended, the window
// drawn once, and closed again (the close is not timed).
void BM_N8PAWindowCreation(benchmark::State& state) {
  const int macros = static_cast<int>(state.range(0));
  kit::UiLoop::Instance().Rebind();
  platform::UseVirtualClock(true);
  if (!SetUpMouse(gUserFolders->Root()) || !KeepUserMacroList(macros)) {
    state.SkipWithError("the emulated N8PA mouse or the user's macro list was not set up");
    platform::UseVirtualClock(false);
    return;
  }
  kit::CPaintManagerUI::SetResourcePath(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
  std::vector<double> times;
  bool allRead = true;
  for (auto _ : state) {
    app::StartUp();
    const auto t0 = std::chrono::steady_clock::now();
    auto* frame = new app::MainFrame;  // deletes itself when its window is destroyed
    const kit::HWND handle = frame->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                                           kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    // Polled without sleeping: a closed window has asked the loop to quit, so it cannot wait.
    const auto readEnded = [frame] {
      auto* page = dynamic_cast<pages::PageBase*>(frame->Page(kN8PA));
      return page != nullptr && page->connected == 1 && frame->GetProgressPopup() == nullptr;
    };
    const auto limit = t0 + std::chrono::seconds(30);
    bool read = false;
    while (!(read = readEnded()) && std::chrono::steady_clock::now() < limit) {
      kit::UiLoop::Instance().PumpUntilIdle();
      std::this_thread::yield();
    }
    kit::render::RenderWindow(frame->GetPaintManager());
    const auto t1 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    state.PauseTiming();
    allRead = allRead && read;
    frame->Close(1);
    testsupport::PumpUntil([handle] { return kit::CWindowWnd::FromHandle(handle) == nullptr; });
    ResetAllSettingsBuffers();
    state.ResumeTiming();
  }
  KeepUserMacroList(0);
  platform::UseVirtualClock(false);
  if (!allRead) state.SkipWithError("the start read did not end");
  std::sort(times.begin(), times.end());
  if (!times.empty()) gCreationMs[macros] = times[times.size() / 2];
  state.counters["macros"] = macros;
}
BENCHMARK(BM_N8PAWindowCreation)->ArgName("user_macros")->Arg(0)->Arg(kLongList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kit::UiLoop::Instance();  // this thread is the UI thread
  // The emulated devices and the program keep their files in a temporary user tree.
  testsupport::ScopedUserFolders folders("kelvorin-page-refresh-bench");
  gUserFolders = &folders;
  app::RegisterPanels();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gChangedShare >= 0) {
    std::printf("N8PA refresh redraw area, key mode changed: %5.1f %% of a frame (aim: only the changed controls)\n",
                gChangedShare);
    std::printf("N8PA refresh redraw area, nothing changed:  %5.1f %% of a frame (aim: 0 %%)\n", gUnchangedShare);
  }
  const auto samples = gCreationMs.find(0);
  const auto longList = gCreationMs.find(kLongList);
  if (samples != gCreationMs.end() && longList != gCreationMs.end()) {
    const double extra = longList->second - samples->second;
    std::printf("N8PA window creation with the start read, median: samples %.1f ms, %d macros %.1f ms\n",
                samples->second, kLongList, longList->second);
    std::printf("  the long list costs %.1f ms more (aim: within %.0f ms) %s\n", extra, kLongListAimMs,
                extra <= kLongListAimMs ? "met" : "MISSED");
  }
  return 0;
}
