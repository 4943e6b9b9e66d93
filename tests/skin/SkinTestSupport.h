// Builds skin windows headless the way the program does, from the skin beside
// the test program, with a container standing in for every program tag.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kit/Container.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/render/Painter.h"
#include "tests/support/KitState.h"

namespace skintest {

inline std::filesystem::path SourceSkin() { return KELVORIN_SKIN_SOURCE; }
inline std::filesystem::path BuiltSkin() { return KELVORIN_SKIN_BUILT; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A skin window whose program tags become plain containers.
class SkinWindow : public kit::WindowImplBase {
 public:
  explicit SkinWindow(std::string file) : file_(std::move(file)) {}
  base::CWideString GetWindowClassName() const override { return u"SkinTestWindow"; }
  kit::CControlUI* CreateCustomControl(const base::CWideString&) override { return new kit::CContainerUI; }
  void Destroy() { DestroyWindow(); }
  kit::CControlUI* Find(const char* name) { return paintManager_.FindControlByName(base::CWideString::FromUtf8(name)); }

 protected:
  base::CWideString GetSkinFileName() const override { return base::CWideString::FromUtf8("XML\\" + file_); }

 private:
  std::string file_;
};

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen(base::CWideString::FromUtf8(BuiltSkin().string() + "/"));
    ASSERT_TRUE(testsupport::ResetLanguage(u"Languages\\English.xml"));
  }
  void TearDown() override {
    for (auto& w : windows_) {
      if (w->IsWindow()) w->Destroy();
    }
    windows_.clear();
    testsupport::ResetKitScreen();
    testsupport::ResetLanguage();
  }
  SkinWindow& Open(const std::string& file) {
    windows_.push_back(std::make_unique<SkinWindow>(file));
    SkinWindow& w = *windows_.back();
    w.Create(0, u"skin test", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, 0, 0);
    return w;
  }

 private:
  std::vector<std::unique_ptr<SkinWindow>> windows_;
};

// Where the screenshots go when a person wants to look at them.
inline void KeepIfAsked(kit::CPaintManagerUI& pm, const std::string& name) {
  if (const char* folder = std::getenv("KELVORIN_KEEP_SCREENSHOTS")) {
    std::filesystem::create_directories(folder);
    kit::render::SaveScreenshot(pm, (std::filesystem::path(folder) / name).string());
  }
}

}  // namespace skintest
