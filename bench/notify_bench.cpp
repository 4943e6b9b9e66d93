// One notification through the main window: a DPI slider of the N8PA page
// reports its new value ("valuechanged", sent synchronously through the
// window's paint manager, as the slider sends it when the user lets go).
//
// The window is the program's own, built from the skin beside the program
// with all six device pages and the panels inside them, each listening for
// its own controls, read at start from the emulated devices. The N8RB page
// holds the macro list panel in place of its folder panel, so the five
// macro list panels are all there (two of them trace every notification of
// the window and hear this one too). The figure is
// the whole delivery: the routing to every listener and the page's handling
// (the DPI level takes the value, its text follows, a write request is
// queued). The requests queued meanwhile are delivered after the timing.
//
// Aim: under 20 us. The label beside the figure says so; the counter
// "listening_controls" is how many pages and panels listen,
// "macro_list_panels" how many of them are macro list panels.

#include <benchmark/benchmark.h>

#include "app/MainFrame.h"
#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/Families.h"
#include "device/SettingsBuffers.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/UiLoop.h"
#include "macros/MacroPanel.h"
#include "pages/PageBase.h"
#include "platform/Clock.h"
#include "platform/Library.h"
#include "tests/macros/N8RBListPage.h"
#include "tests/support/KitState.h"
#include "tests/support/ScopedUserFolders.h"
#include "vendor/EmuControl.h"

namespace {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;
constexpr const char* kTarget = "aim < 20 us";
constexpr char16_t kSlider[] = u"result_DPI1_slider_N8PA";
// One macro list panel per mouse family.
constexpr size_t kMouseFamilies = kFamilyCount - 1;

// Every emulated device back to its factory state, plugged.
bool ResetDevices() {
  for (DeviceFamily family : kEveryFamily) {
    const platform::LibraryHandle library = platform::LoadLibrary(DLLFunctionManager::LibraryName(family));
    const auto reset = reinterpret_cast<PFN_emu_factory_reset>(platform::GetProcAddress(library, "emu_factory_reset"));
    if (reset == nullptr || reset() != 0) return false;
  }
  return true;
}

// The program's main window, but for the N8RB page that holds the list panel.
class ListPanelsFrame final : public app::MainFrame {
 protected:
  app::DevicePage* CreatePage(DeviceFamily family) override {
    if (family == DeviceFamily::N8RB) return new macropaneltest::N8RBListPage(this, Services());
    return MainFrame::CreatePage(family);
  }
};

// The main window as the program opens it, every family read, the N8PA page shown.
class ProgramWindow {
 public:
  explicit ProgramWindow(benchmark::State& state) {
    kit::UiLoop::Instance().Rebind();
    platform::UseVirtualClock(true);  // the device waits do not sleep
    ResetAllSettingsBuffers();
    if (!ResetDevices()) {
      state.SkipWithError("the emulated devices did not reset");
      return;
    }
    kit::CPaintManagerUI::SetResourcePath(kit::CPaintManagerUI::GetModuleFolder() + u"res\\Skin\\");
    frame_ = new ListPanelsFrame;  // deletes itself when its window is destroyed
    handle_ = frame_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                             kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    // The start read of every family has ended once its progress popup is gone.
    const bool read = testsupport::PumpUntil([this] {
      const auto* page = dynamic_cast<pages::PageBase*>(frame_->Page(kN8PA));
      return page != nullptr && page->connected == 1 && frame_->GetProgressPopup() == nullptr;
    });
    if (!read) {
      state.SkipWithError("the N8PA page did not read the emulated mouse");
      return;
    }
    for (DeviceFamily family : kEveryFamily) {
      if (frame_->Page(family) == nullptr) {
        state.SkipWithError("the main window lacks a device page");
        return;
      }
    }
    auto* devices = PaintManager().FindControlAs<kit::CComboUI>(u"device_combo");
    if (devices == nullptr || !devices->SelectItem(static_cast<int>(kN8PA))) {
      state.SkipWithError("the N8PA page cannot be chosen");
      return;
    }
    kit::UiLoop::Instance().PumpUntilIdle();
    slider_ = PaintManager().FindControlAs<kit::CProgressUI>(kSlider);
    if (slider_ == nullptr) {
      state.SkipWithError("the N8PA page has no DPI slider");
      return;
    }
    listening_ = PaintManager()
                     .FindControls([](kit::CControlUI* c) { return dynamic_cast<kit::INotifyUI*>(c) != nullptr; })
                     .size();
    macroPanels_ = PaintManager()
                       .FindControls([](kit::CControlUI* c) { return dynamic_cast<macros::MacroPanel*>(c) != nullptr; })
                       .size();
    if (macroPanels_ != kMouseFamilies) {
      slider_ = nullptr;
      state.SkipWithError("the main window lacks a macro list panel");
      return;
    }
  }
  // Delivers what the notifications queued and lets the write they asked for end.
  void Settle() {
    if (!Ready()) return;
    testsupport::PumpUntil([this] { return frame_->GetProgressPopup() == nullptr; });
  }
  ~ProgramWindow() {
    if (kit::CWindowWnd::FromHandle(handle_) != nullptr) {
      Settle();
      frame_->Close(1);
      testsupport::PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
    }
    platform::UseVirtualClock(false);
  }

  bool Ready() const { return slider_ != nullptr; }
  kit::CPaintManagerUI& PaintManager() { return frame_->GetPaintManager(); }
  kit::CProgressUI* Slider() const { return slider_; }
  size_t ListeningControls() const { return listening_; }
  size_t MacroListPanels() const { return macroPanels_; }

 private:
  app::MainFrame* frame_ = nullptr;
  kit::HWND handle_ = 0;
  kit::CProgressUI* slider_ = nullptr;
  size_t listening_ = 0;
  size_t macroPanels_ = 0;
};

void BM_SliderValueChanged(benchmark::State& state) {
  ProgramWindow window(state);
  if (!window.Ready()) return;
  kit::CPaintManagerUI& manager = window.PaintManager();
  kit::CProgressUI* slider = window.Slider();
  const base::CWideString type(kit::notify::kValueChanged);
  for (auto _ : state) manager.SendNotification(slider, type);
  window.Settle();
  state.counters["listening_controls"] = static_cast<double>(window.ListeningControls());
  state.counters["macro_list_panels"] = static_cast<double>(window.MacroListPanels());
  state.SetLabel(kTarget);
}
BENCHMARK(BM_SliderValueChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  kit::UiLoop::Instance();  // this thread is the UI thread
  // The emulated devices and the program keep their files in a temporary user tree.
  testsupport::ScopedUserFolders folders("kelvorin-notify-bench");
  app::RegisterPanels();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
