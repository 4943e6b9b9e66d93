#pragma once
// What the rapid-fire panel tests share: the screen, the skin and the
// settings buffers fresh for every test, the tested families' emulated mice
// as they left the factory, and a panel made as its page makes it for the
// tag "FireMacroSettingPage_<code>", inside the program's main window whose
// device worker sends what the panel writes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "device/SettingsBuffers.h"
#include "kit/testing/UiDriver.h"
#include "pages/SkinPanel.h"
#include "platform/DebugOutput.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/KitState.h"

namespace firetest {

class FirePanelFixture : public ::testing::Test {
 protected:
  explicit FirePanelFixture(std::vector<DeviceFamily> families) : families_(std::move(families)) {}

  void SetUp() override {
    testsupport::ResetKitScreen(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    for (DeviceFamily family : families_) {
      ASSERT_TRUE(deviceopstest::Dll().IsFamilyPresent(family));
      EMU(family, emu_factory_reset)();
    }
    ResetAllSettingsBuffers();
    platform::ClearDebugOutput();
  }
  void TearDown() override {
    window_.reset();
    ResetAllSettingsBuffers();
    testsupport::ResetKitScreen();
  }

  using Maker = std::function<pages::SkinPanel*(const pages::PanelContext& context)>;
  // The panel `make` builds, where the page puts it, in the main window the
  // page sits in; `host` stands for the page (none: no page). The panel
  // shows nothing yet, and the call logs start empty.
  pages::SkinPanel* OpenPanel(DeviceFamily family, Maker make, pages::PanelHost* host = nullptr) {
    window_.reset();
    made_ = nullptr;
    const base::CWideString tag = u"FireMacroSettingPage_" + base::CWideString(Family(family).code);
    window_ = std::make_unique<editortest::HostWindow>(
        u"<VerticalLayout><" + tag.Str() + u"/></VerticalLayout>",
        [this, make = std::move(make), host, tag](const base::CWideString& name,
                                                  editortest::WorkerHost& window) -> kit::CControlUI* {
          if (name.CompareNoCase(tag) != 0) return nullptr;
          made_ = make(pages::PanelContext{&window, window.Services(), host});
          return made_;
        });
    EXPECT_NE(made_, nullptr);
    deviceopstest::ClearLogs();
    return made_;
  }

  kit::testing::UiDriver& D() { return window_->D(); }

  std::unique_ptr<editortest::HostWindow> window_;

 private:
  std::vector<DeviceFamily> families_;
  pages::SkinPanel* made_ = nullptr;
};

}  // namespace firetest
