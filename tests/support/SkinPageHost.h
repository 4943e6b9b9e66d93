#pragma once
// A window holding one page or panel layout of the skin the way the main
// window holds it (for the skin tests and the frame benchmarks).

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/Container.h"
#include "kit/List.h"
#include "kit/SkinBuilder.h"
#include "kit/Window.h"

namespace testsupport {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file a program tag stands for; the program builds it into the tag's control.
inline std::string PanelFileOf(const std::string& tag) {
  static const std::vector<std::pair<std::string, std::string>> prefixes = {
      {"MacroSettingFilePage_", "MacroManagerFile_"},
      {"MacroSettingFolderPage_", "MacroManagerFolder_"},
      {"FireMacroSettingPage_", "FireKeyEdit_"},
      {"UartLedSettingPage_", "UartLedEdit_"},
  };
  for (const auto& [prefix, file] : prefixes) {
    if (tag.rfind(prefix, 0) == 0) return file + tag.substr(prefix.size()) + ".xml";
  }
  return {};
}

// A window holding one page or panel layout the way the main window holds it:
// the main window's fonts, the page area's size, program tags built from their
// files (macro lists stand in as kit lists, other tags as plain containers).
class SkinPageHost : public kit::WindowImplBase {
 public:
  // `file` under the skin's XML folder; `skinDir` the skin beside the program.
  SkinPageHost(std::string file, std::filesystem::path skinDir)
      : file_(std::move(file)), skinDir_(std::move(skinDir)) {}
  base::CWideString GetWindowClassName() const override { return u"SkinPageHost"; }

  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override {
    const std::string name = tag.ToUtf8();
    tags_.push_back(name);
    if (name == "MacroList") {
      auto* list = new kit::CListUI;
      macroLists_.insert(list);
      return list;
    }
    const std::string file = name == "Host" ? file_ : PanelFileOf(name);
    auto* container = new kit::CVerticalLayoutUI;
    if (!file.empty()) {
      kit::CSkinBuilder builder;
      builder.Create(base::CWideString::FromUtf8("XML\\" + file), u"", this, &paintManager_, container);
      if (builder.HasError()) errors_.push_back(builder.GetLastError().Describe().ToUtf8());
      built_.push_back(file);
    }
    return container;
  }

  kit::CControlUI* Find(const std::string& name) {
    return paintManager_.FindControlByName(base::CWideString::FromUtf8(name));
  }
  bool IsMacroList(const kit::CControlUI* c) const { return macroLists_.count(c) != 0; }
  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<std::string>& Built() const { return built_; }
  const std::vector<std::string>& Tags() const { return tags_; }

 protected:
  base::CWideString GetSkinFileName() const override {
    // The fonts of the main window, which pages and panels use by index.
    const std::string frame = ReadText(skinDir_ / "XML" / "main_frame.xml");
    std::string fonts;
    static const std::regex font(R"(<Font [^>]*/>)");
    for (auto it = std::sregex_iterator(frame.begin(), frame.end(), font); it != std::sregex_iterator(); ++it) {
      fonts += it->str();
    }
    // A panel alone gets the place a page gives it: below the tab labels, above the bottom bar.
    const bool page = file_.rfind("MousePage_", 0) == 0 || file_ == "KeyboardPage.xml";
    return base::CWideString::FromUtf8("<Window size=\"1310,657\">" + fonts +
                                       "<VerticalLayout name=\"host_root\" bkcolor=\"#FF1B1E24\"" +
                                       (page ? "" : " inset=\"16,60,16,64\"") + "><Host/></VerticalLayout></Window>");
  }

 private:
  std::string file_;
  std::filesystem::path skinDir_;
  std::set<const kit::CControlUI*> macroLists_;
  std::vector<std::string> errors_;
  std::vector<std::string> built_;
  std::vector<std::string> tags_;
};

}  // namespace testsupport
