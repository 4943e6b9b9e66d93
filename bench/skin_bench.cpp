// Building skins: generated layouts of 100, 1,000 and 10,000 controls, whose
// cost per control should stay flat as they grow, and every layout of the
// program's own skin read from its files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/Container.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"

namespace {

// A build that grows linearly keeps its time per control: at 10,000 controls
// within this factor of the time per control at 100.
constexpr double kAimFactor = 2.0;
constexpr int kSizes[] = {100, 1000, 10000};

// Exactly `controls` controls, one element a line as the skin's files are
// written: rows of up to nine leaves under one vertical layout.
std::string GeneratedLayout(int controls) {
  static const char* const kLeaves[] = {
      R"(<Label name="label_%d" text="Setting %d" width="120" textcolor="#FFE6E9EF"/>)",
      R"(<Button name="button_%d" text="Apply %d" width="80" hotbkcolor="#FF3A4150"/>)",
      R"(<Option name="option_%d" text="Choice %d" group="g" width="90"/>)",
      R"(<CheckBox name="check_%d" text="On %d" width="70"/>)",
      R"(<Edit name="edit_%d" text="%d" width="60" bkcolor="#FF2E333D"/>)",
      R"(<Slider name="slider_%d" min="0" max="%d" value="4" width="200"/>)",
      R"(<Progress name="progress_%d" min="0" max="%d" value="7"/>)",
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"1310,749\">\n";
  xml += "  <Default name=\"Button\" value=\"textcolor=&quot;#FFE6E9EF&quot;\"/>\n";
  xml += "  <VerticalLayout name=\"root\" bkcolor=\"#FF1B1E24\">\n";
  int made = 1;
  char line[256];
  while (made < controls) {
    xml += "    <HorizontalLayout height=\"24\" childpadding=\"8\">\n";
    ++made;
    for (int leaf = 0; leaf < 9 && made < controls; ++leaf, ++made) {
      std::snprintf(line, sizeof line, kLeaves[made % std::size(kLeaves)], made, made);
      xml += std::string("      ") + line + "\n";
    }
    xml += "    </HorizontalLayout>\n";
  }
  return xml + "  </VerticalLayout>\n</Window>\n";
}

int CountControls(const kit::CControlUI* control) {
  if (control == nullptr) return 0;
  int count = 1;
  if (const auto* container = dynamic_cast<const kit::IContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) count += CountControls(container->GetItemAt(i));
  }
  return count;
}

// Returns the number of controls built, or -1 when the layout is refused.
int Build(const base::CWideString& layout, kit::IDialogBuilderCallback* callback = nullptr) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  kit::CControlUI* root = builder.Create(layout, u"", callback, &manager);
  if (builder.HasError()) return -1;
  const int controls = CountControls(root);
  if (root != nullptr) manager.AttachDialog(root);
  return controls;
}

// Time per control of each generated size, for the summary after the run.
std::map<int, double> perControlNs;

void BM_BuildGenerated(benchmark::State& state) {
  const int controls = static_cast<int>(state.range(0));
  const base::CWideString layout = base::CWideString::FromUtf8(GeneratedLayout(controls));
  if (Build(layout) != controls) {
    state.SkipWithError("the generated layout does not build into the controls it holds");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Build(layout));
  state.counters["controls"] = controls;
}
BENCHMARK(BM_BuildGenerated)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMicrosecond);

// Program tags stand in as plain containers, so what they hold is built too.
class Placeholders : public kit::IDialogBuilderCallback {
 public:
  kit::CControlUI* CreateCustomControl(const base::CWideString&) override { return new kit::CContainerUI; }
};

// Every layout of the skin beside the program, each into a window of its own.
void BM_BuildProgramSkin(benchmark::State& state) {
  const std::filesystem::path skin(KELVORIN_SKIN_DIR);
  std::vector<base::CWideString> layouts;
  for (const auto& entry : std::filesystem::directory_iterator(skin / "XML")) {
    if (entry.path().extension() == ".xml") {
      layouts.push_back(base::CWideString::FromUtf8("XML\\" + entry.path().filename().string()));
    }
  }
  std::sort(layouts.begin(), layouts.end(), [](const auto& a, const auto& b) { return a.Str() < b.Str(); });
  kit::CPaintManagerUI::SetResourcePath(base::CWideString::FromUtf8(skin.string()));
  Placeholders placeholders;
  int controls = 0;
  for (const auto& layout : layouts) {
    const int built = Build(layout, &placeholders);
    if (built < 0) {
      state.SkipWithError(("the skin's layout " + layout.ToUtf8() + " is refused").c_str());
      return;
    }
    controls += built;
  }
  for (auto _ : state) {
    for (const auto& layout : layouts) benchmark::DoNotOptimize(Build(layout, &placeholders));
  }
  state.counters["layouts"] = static_cast<double>(layouts.size());
  state.counters["controls"] = controls;
}
BENCHMARK(BM_BuildProgramSkin)->Unit(benchmark::kMillisecond);

// Keeps the time per control of each generated size beside the console output.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto controls = run.counters.find("controls");
      if (run.error_occurred || run.run_type != Run::RT_Iteration || controls == run.counters.end() ||
          run.benchmark_name().rfind("BM_BuildGenerated/", 0) != 0) {
        continue;
      }
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      perControlNs[static_cast<int>(controls->second.value)] = seconds * 1e9 / controls->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (perControlNs.empty()) return 0;
  std::printf("\nbuild time per control (aim: linear growth, %d controls within %.0fx of %d):\n", kSizes[2],
              kAimFactor, kSizes[0]);
  const auto smallest = perControlNs.find(kSizes[0]);
  for (const auto& [controls, ns] : perControlNs) {
    std::printf("  %6d controls  %8.1f ns", controls, ns);
    if (smallest != perControlNs.end() && controls != kSizes[0]) {
      const double factor = ns / smallest->second;
      std::printf("  %5.2fx of %d%s", factor, kSizes[0],
                  controls == kSizes[2] ? (factor <= kAimFactor ? "  within aim" : "  MISSES aim") : "");
    }
    std::printf("\n");
  }
  return 0;
}
