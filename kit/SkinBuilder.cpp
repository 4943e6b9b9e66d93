#include "kit/SkinBuilder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <functional>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinFiles.h"
#include "kit/TreeView.h"

namespace kit {

namespace {

constexpr size_t kMaxLayoutBytes = 16 * 1024 * 1024;

CWideString U(const char* utf8) { return CWideString::FromUtf8(utf8); }

bool Is(const pugi::xml_node& node, std::u16string_view name) { return U(node.name()).EqualsNoCase(name); }

bool ParseBoolText(const CWideString& v) { return v.EqualsNoCase(u"true") || v == u"1"; }

void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* manager) {
  for (const auto& a : window.attributes()) {
    const CWideString name = U(a.name());
    const CWideString value = U(a.value());
    const auto parts = value.Split(u",");
    auto at = [&parts](size_t i) { return i < parts.size() ? static_cast<int>(parts[i].ToLong()) : 0; };
    if (name.EqualsNoCase(u"size")) {
      manager->SetInitialSize({at(0), at(1)});
    } else if (name.EqualsNoCase(u"caption")) {
      manager->SetCaptionRect({at(0), at(1), at(2), at(3)});
    } else if (name.EqualsNoCase(u"roundcorner")) {
      manager->SetRoundCorner(at(0), at(1));
    }
  }
}

// Font, Default and Style entries of a Window element.
bool ApplyResource(const pugi::xml_node& node, CPaintManagerUI* manager) {
  if (Is(node, u"Font")) {
    TFontInfo font;
    int id = -1;
    bool isDefault = false;
    for (const auto& a : node.attributes()) {
      const CWideString name = U(a.name());
      const CWideString value = U(a.value());
      if (name.EqualsNoCase(u"id")) id = static_cast<int>(value.ToLong());
      if (name.EqualsNoCase(u"name")) font.face = value;
      if (name.EqualsNoCase(u"size")) font.size = static_cast<int>(value.ToLong());
      if (name.EqualsNoCase(u"bold")) font.bold = ParseBoolText(value);
      if (name.EqualsNoCase(u"underline")) font.underline = ParseBoolText(value);
      if (name.EqualsNoCase(u"italic")) font.italic = ParseBoolText(value);
      if (name.EqualsNoCase(u"default")) isDefault = ParseBoolText(value);
    }
    if (manager) {
      if (id >= 0) {
        while (manager->GetCustomFontCount() < id) manager->AddFont(manager->GetDefaultFontInfo());
        if (manager->GetCustomFontCount() == id) {
          manager->AddFont(font);
        } else {
          manager->ReplaceFont(id, font.face, font.size, font.bold, font.underline, font.italic);
        }
      } else {
        manager->AddFont(font);
      }
      if (isDefault) manager->SetDefaultFont(font.face, font.size, font.bold, font.underline, font.italic);
    }
    return true;
  }
  if (Is(node, u"Style") || Is(node, u"Default")) {
    CWideString name;
    CWideString value;
    for (const auto& a : node.attributes()) {
      if (U(a.name()).EqualsNoCase(u"name")) name = U(a.value());
      if (U(a.name()).EqualsNoCase(u"value")) value = U(a.value());
    }
    if (manager && !name.IsEmpty()) {
      if (Is(node, u"Style")) {
        manager->AddStyle(name, value);
      } else {
        manager->AddDefaultAttributeList(name, value);
      }
    }
    return true;
  }
  return Is(node, u"Image");  // images are found by name when drawn
}

}  // namespace

CWideString SkinError::Describe() const {
  CWideString text = file;
  if (line > 0) text += CWideString::Format(u", line %d", line);
  return text + u": " + message;
}

CControlUI* CSkinBuilder::CreateKitControl(const CWideString& tag) {
  struct Entry {
    const char16_t* tag;
    std::function<CControlUI*()> make;
  };
  static const Entry kControls[] = {
      {u"Control", [] { return new CControlUI; }},
      {u"Container", [] { return new CContainerUI; }},
      {u"VerticalLayout", [] { return new CVerticalLayoutUI; }},
      {u"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
      {u"TabLayout", [] { return new CTabLayoutUI; }},
      {u"Label", [] { return new CLabelUI; }},
      {u"Text", [] { return new CTextUI; }},
      {u"Button", [] { return new CButtonUI; }},
      {u"Option", [] { return new COptionUI; }},
      {u"CheckBox", [] { return new CCheckBoxUI; }},
      {u"Edit", [] { return new CEditUI; }},
      {u"Progress", [] { return new CProgressUI; }},
      {u"Slider", [] { return new CSliderUI; }},
      {u"Combo", [] { return new CComboUI; }},
      {u"ListLabelElement", [] { return new CListLabelElementUI; }},
      {u"GifAnim", [] { return new CGifAnimUI; }},
      {u"List", [] { return new CListUI; }},
      {u"TreeView", [] { return new CTreeViewUI; }},
      {u"TreeNode", [] { return new CTreeNodeUI; }},
  };
  for (const auto& entry : kControls) {
    if (tag.EqualsNoCase(entry.tag)) return entry.make();
  }
  return nullptr;
}

CControlUI* CSkinBuilder::Create(const CWideString& layout, const CWideString&, IDialogBuilderCallback* callback,
                                 CPaintManagerUI* manager, CControlUI* parent) {
  failed_ = false;
  error_ = {};
  const bool inline_xml = layout.Trimmed().StartsWith(u"<");
  const CWideString file = inline_xml ? CWideString(u"(inline layout)") : layout;
  auto fail = [&](int line, const CWideString& message) -> CControlUI* {
    failed_ = true;
    error_ = {file, line, message};
    return nullptr;
  };

  std::vector<char> bytes;
  if (inline_xml) {
    const std::string utf8 = layout.ToUtf8();
    bytes.assign(utf8.begin(), utf8.end());
  } else {
    auto read = ReadSkinFile(layout, kMaxLayoutBytes);
    if (!read) return fail(0, u"the skin file is missing or cannot be read");
    bytes = std::move(*read);
  }

  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
  auto lineOf = [&bytes](ptrdiff_t offset) {
    const auto end = bytes.begin() + std::clamp<ptrdiff_t>(offset, 0, static_cast<ptrdiff_t>(bytes.size()));
    return 1 + static_cast<int>(std::count(bytes.begin(), end, '\n'));
  };
  if (!parsed) {
    ptrdiff_t at = std::clamp<ptrdiff_t>(parsed.offset, 0, static_cast<ptrdiff_t>(bytes.size()));
    // A broken start tag is noticed only where the parser gives up, which may
    // be on a later line; the author needs the line where the tag begins.
    if (parsed.status == pugi::status_bad_start_element || parsed.status == pugi::status_bad_attribute) {
      for (ptrdiff_t i = at - 1; i >= 0; --i) {
        if (bytes[static_cast<size_t>(i)] == '<') {
          at = i;
          break;
        }
      }
    }
    return fail(lineOf(at), U(parsed.description()));
  }
  pugi::xml_node top = doc.document_element();
  if (!top) return fail(1, u"the layout holds no element");

  std::function<CControlUI*(const pugi::xml_node&, CControlUI*, bool)> build;
  build = [&](const pugi::xml_node& node, CControlUI* into, bool windowLevel) -> CControlUI* {
    CControlUI* first = nullptr;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (windowLevel && ApplyResource(child, manager)) continue;
      const CWideString tag = U(child.name());
      CControlUI* control = CreateKitControl(tag);
      if (control == nullptr && callback != nullptr) control = callback->CreateCustomControl(tag);
      if (control == nullptr) continue;  // nobody makes it: skipped with what it holds
      control->SetManager(manager, nullptr, false);
      if (manager) {
        const CWideString defaults = manager->GetDefaultAttributeList(tag);
        if (!defaults.IsEmpty()) control->ApplyAttributeList(defaults);
      }
      for (const auto& a : child.attributes()) control->SetAttribute(U(a.name()), U(a.value()));
      if (child.first_child()) {
        if (dynamic_cast<IContainerUI*>(control) != nullptr) build(child, control, false);
      }
      if (auto* container = dynamic_cast<IContainerUI*>(into)) container->Add(control);
      if (first == nullptr) first = control;
      if (into == nullptr) {
        // Only the first top-level control is returned; keep no orphans.
        if (control != first) delete control;
      }
    }
    return first;
  };

  if (Is(top, u"Window")) {
    if (manager) ApplyWindowAttributes(top, manager);
    return build(top, parent, true);
  }
  // A layout whose root is a control itself.
  return build(doc, parent, false);
}

}  // namespace kit
