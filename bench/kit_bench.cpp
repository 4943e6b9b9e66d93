// Costs of the kit work a page refresh repeats many times: lookups by name,
// broadcast of notifications to every listener, and a full layout; and rows
// appended to a list on a window, whose time per row should not grow with the
// list (compare the time per row at 1,000 and 10,000 rows).

#include <benchmark/benchmark.h>

#include <memory>

#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"

namespace {

// About as many controls as the main window holds with every page built.
base::CWideString BigLayout(int rows) {
  base::CWideString xml = u"<Window size=\"1310,749\"><VerticalLayout>";
  for (int i = 0; i < rows; ++i) {
    xml += base::CWideString::Format(
        u"<HorizontalLayout height=\"20\"><Label name=\"label_%d\" width=\"80\"/><Button name=\"button_%d\"/>"
        u"<Option name=\"option_%d\" group=\"g%d\"/><Edit name=\"edit_%d\"/><Slider name=\"slider_%d\"/>"
        u"</HorizontalLayout>",
        i, i, i, i % 7, i, i);
  }
  return xml + u"</VerticalLayout></Window>";
}

struct Window {
  kit::CPaintManagerUI manager;
  explicit Window(int rows) {
    kit::CSkinBuilder builder;
    manager.AttachDialog(builder.Create(BigLayout(rows), u"", nullptr, &manager));
  }
};

class CountingListener : public kit::INotifyUI {
 public:
  void OnNotify(kit::TNotifyUI& msg) override { count_ += msg.type.GetLength(); }
  size_t count_ = 0;
};

void BM_FindControlByName(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.manager.FindControlByName(base::CWideString::Format(u"edit_%d", i)));
    i = (i + 37) % static_cast<int>(state.range(0));
  }
}
BENCHMARK(BM_FindControlByName)->Arg(400);

void BM_BroadcastToListeners(benchmark::State& state) {
  Window w(10);
  std::vector<CountingListener> listeners(static_cast<size_t>(state.range(0)));
  for (auto& l : listeners) w.manager.AddNotifyListener(&l);
  kit::CControlUI* sender = w.manager.FindControlByName(u"button_3");
  for (auto _ : state) w.manager.SendNotification(sender, u"click");
}
BENCHMARK(BM_BroadcastToListeners)->Arg(30);

void BM_FullLayout(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.manager.GetRootControl()->RequestLayout();
    w.manager.LayoutIfNeeded();
  }
}
BENCHMARK(BM_FullLayout)->Arg(400);

void BM_BuildSkin(benchmark::State& state) {
  const base::CWideString xml = BigLayout(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kit::CPaintManagerUI manager;
    kit::CSkinBuilder builder;
    manager.AttachDialog(builder.Create(xml, u"", nullptr, &manager));
  }
}
BENCHMARK(BM_BuildSkin)->Arg(400);

void BM_AppendListRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::unique_ptr<Window> w;
  for (auto _ : state) {
    state.PauseTiming();
    w = std::make_unique<Window>(40);  // the last one goes here, untimed
    auto* list = new kit::CListUI;
    dynamic_cast<kit::CContainerUI*>(w->manager.GetRootControl())->Add(list);
    state.ResumeTiming();
    for (int i = 0; i < rows; ++i) {
      auto* row = new kit::CListLabelElementUI;
      row->SetText(u"Macro");
      list->Add(row);
    }
  }
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(rows),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendListRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
