#include "pages/DevicePage.h"

#include "kit/UiLoop.h"

namespace pages {

namespace {
// Read and written on the UI thread only.
int gWorkerControlDepth = 0;
}  // namespace

bool DevicePage::InWorkerControlWork() { return gWorkerControlDepth > 0; }

void DevicePage::RunOnUiThread(const std::function<void()>& work) {
  kit::UiLoop& loop = kit::UiLoop::Instance();
  if (loop.IsUiThread()) {
    work();
    return;
  }
  loop.RunSync([&work] {
    ++gWorkerControlDepth;
    struct Leave {
      ~Leave() { --gWorkerControlDepth; }
    } leave;
    work();
  });
}

}  // namespace pages
