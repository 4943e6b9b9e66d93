// Frames of a window the size of the main window (1310 x 749): a full
// redraw, and the redraw after one button turns hot; and a full frame of
// each device page of the skin as the main window holds it.

#include <benchmark/benchmark.h>

#include <string>

#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/render/Painter.h"
#include "tests/support/SkinPageHost.h"

namespace {

// A page much like the program's: a caption, a navigation column and a grid
// of labelled buttons, sliders, edits and check boxes.
std::u16string MainLike() {
  std::string xml = R"(<Window size="1310,749"><Font name="DejaVu Sans" size="12"/><Font name="DejaVu Sans" size="14" bold="true"/>
<VerticalLayout bkcolor="#FF1E1E24">
<HorizontalLayout height="40" bkcolor="#FF2A2A34" bkcolor2="#FF202028"><Label text="Kelvorin" font="1" textcolor="#FFFFFFFF" width="200"/>
<Control/><Button name="minbtn" text="_" width="40" textcolor="#FFFFFFFF"/><Button name="closebtn" text="X" width="40" textcolor="#FFFFFFFF"/></HorizontalLayout>
<HorizontalLayout><VerticalLayout width="220" bkcolor="#FF26262E" inset="8,8,8,8" childpadding="4">)";
  for (int i = 0; i < 12; ++i) {
    xml += R"(<Option group="nav" height="36" textcolor="#FFDDDDDD" selectedbkcolor="#FF3A6EA5" text="Page )" +
           std::to_string(i) + R"("/>)";
  }
  xml += R"(</VerticalLayout><VerticalLayout inset="16,16,16,16" childpadding="10">)";
  for (int r = 0; r < 12; ++r) {
    xml += R"(<HorizontalLayout height="40" childpadding="10" bkcolor="#FF2C2C36" borderround="8,8">)";
    xml += R"(<Label width="160" textcolor="#FFEEEEEE" text="Setting row )" + std::to_string(r) + R"("/>)";
    xml += R"(<Slider width="300" min="0" max="100" value="40" bkcolor="#FF44444E"/>)";
    xml += R"(<Edit width="80" text="1600" bkcolor="#FFFFFFFF"/>)";
    xml += R"(<CheckBox width="120" text="Enabled" textcolor="#FFEEEEEE" checked="true"/>)";
    xml += R"(<Button name="btn)" + std::to_string(r) +
           R"(" width="120" text="Apply" bkcolor="#FF3A6EA5" textcolor="#FFFFFFFF" align="center" hotbkcolor="#FF4A84C0" borderround="6,6"/>)";
    xml += R"(<Progress min="0" max="100" value="70" bkcolor="#FF44444E"/></HorizontalLayout>)";
  }
  xml += "</VerticalLayout></HorizontalLayout></VerticalLayout></Window>";
  return base::CWideString::FromUtf8(xml).Str();
}

struct Page {
  Page() {
    kit::CSkinBuilder builder;
    pm.AttachDialog(builder.Create(base::CWideString(MainLike()), u"", nullptr, &pm));
    kit::render::RenderWindow(pm);  // fonts and glyphs warm
  }
  kit::CPaintManagerUI pm;
};

void BM_FullFrame1310x749(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    page.pm.GetSurface().InvalidateAll();
    benchmark::DoNotOptimize(kit::render::RenderWindow(page.pm));
  }
}
BENCHMARK(BM_FullFrame1310x749)->Unit(benchmark::kMillisecond);

void BM_HoverFrame(benchmark::State& state) {
  Page page;
  kit::CControlUI* button = page.pm.FindControlByName(u"btn5");
  bool hot = false;
  for (auto _ : state) {
    hot = !hot;
    page.pm.SetHot(hot ? button : nullptr);
    benchmark::DoNotOptimize(kit::render::RenderWindow(page.pm));
  }
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMicrosecond);

// A full frame of one device page (the heaviest layouts the program shows).
void BM_PageFullFrame(benchmark::State& state, const char* page) {
  kit::UiLoop::Instance().Rebind();
  kit::CPaintManagerUI::SetResourcePath(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
  kit::LoadTextTable(u"Languages\\English.xml");
  testsupport::SkinPageHost host(page, KELVORIN_SKIN_DIR);
  host.Create(0, u"page", kit::WS_POPUP, 0);
  host.Show(true, false);
  kit::CPaintManagerUI& pm = host.GetPaintManager();
  kit::render::RenderWindow(pm);  // images, fonts and glyphs warm
  for (auto _ : state) {
    pm.GetSurface().InvalidateAll();
    benchmark::DoNotOptimize(kit::render::RenderWindow(pm));
  }
  host.Close(0);
  kit::UiLoop::Instance().PumpUntilIdle();
}
BENCHMARK_CAPTURE(BM_PageFullFrame, MousePage_N8PA, "MousePage_N8PA.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageFullFrame, MousePage_N8PC, "MousePage_N8PC.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageFullFrame, MousePage_N8RB, "MousePage_N8RB.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageFullFrame, MousePage_T2W, "MousePage_T2W.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageFullFrame, MousePage_T2W_Driver, "MousePage_T2W_Driver.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageFullFrame, KeyboardPage, "KeyboardPage.xml")->Unit(benchmark::kMillisecond);

}  // namespace
