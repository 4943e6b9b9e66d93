/*
 * Turns an XML layout, read from a skin file or given inline, into a tree of controls. Create
 * parses the text and walks the elements in document order. Children of a Window element go to
 * ApplyResource first, which hands fonts, styles and defaults to the paint manager; what is no
 * resource is made into a control by its tag. The first fault is kept in failed_ and error_, ends
 * the walk and makes Create return null.
 */
#include "kit/SkinBuilder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <optional>

#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinFiles.h"
#include "kit/TreeView.h"

namespace kit {

namespace {

constexpr size_t kMaxLayoutBytes = 16 * 1024 * 1024;
// The skin numbers its fonts from 0 and uses a handful.
constexpr int kMaxFontId = 63;
// Sizes are clamped to the range from 1 to this, so a parsed 0 becomes 1 and 1000 becomes 256.
constexpr int kMaxFontSize = 256;
// Layouts nest a dozen levels; far deeper ones would exhaust the stack.
constexpr int kMaxDepth = 100;

CWideString U(const char* utf8) { return CWideString::FromUtf8(utf8); }

bool Is(const pugi::xml_node& node, std::u16string_view name) { return U(node.name()).EqualsNoCase(name); }

// Any other text, "yes" or an empty value included, counts as false.
bool ParseBoolText(const CWideString& v) { return v.EqualsNoCase(u"true") || v == u"1"; }

// Needs a manager, which Create checks before the call. Attributes with other names are ignored.
void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* manager) {
  for (const auto& a : window.attributes()) {
    const CWideString name = U(a.name());
    const CWideString value = U(a.value());
    const auto parts = value.Split(u",");
    // Parts that are missing read as 0, so a size of "800" means 800 by 0.
    auto at = [&parts](size_t i) { return i < parts.size() ? ParseSkinNumber(parts[i]) : 0; };
    // No screen is larger; a bigger window would only exhaust memory.
    constexpr int kMaxWindowSide = 8192;
    if (name.EqualsNoCase(u"size")) {
      manager->SetInitialSize({std::clamp(at(0), 0, kMaxWindowSide), std::clamp(at(1), 0, kMaxWindowSide)});
    } else if (name.EqualsNoCase(u"mininfo")) {
      manager->SetMinInfo({std::clamp(at(0), 0, kMaxWindowSide), std::clamp(at(1), 0, kMaxWindowSide)});
    } else if (name.EqualsNoCase(u"caption")) {
      manager->SetCaptionRect({at(0), at(1), at(2), at(3)});
    } else if (name.EqualsNoCase(u"roundcorner")) {
      manager->SetRoundCorner(at(0), at(1));
    }
  }
}

// Font, Default and Style entries of a Window element. A fault goes to `fault`.
bool ApplyResource(const pugi::xml_node& node, CPaintManagerUI* manager, CWideString& fault) {
  // True says the node is a resource and must not be tried as a control. A faulty font returns
  // true as well, so the caller has to look at `fault` before the result.
  if (Is(node, u"Font")) {
    TFontInfo font;
    int id = -1;
    // Tells a missing id from a negative one: both leave `id` below 0, but only the written one is
    // a fault.
    bool hasId = false;
    bool isDefault = false;
    for (const auto& a : node.attributes()) {
      const CWideString name = U(a.name());
      const CWideString value = U(a.value());
      if (name.EqualsNoCase(u"id")) {
        id = static_cast<int>(value.ToLong());  // within int; checked below
        hasId = true;
      }
      if (name.EqualsNoCase(u"name")) font.face = value;
      if (name.EqualsNoCase(u"size")) font.size = std::clamp(ParseSkinNumber(value), 1, kMaxFontSize);
      if (name.EqualsNoCase(u"bold")) font.bold = ParseBoolText(value);
      if (name.EqualsNoCase(u"underline")) font.underline = ParseBoolText(value);
      if (name.EqualsNoCase(u"italic")) font.italic = ParseBoolText(value);
      if (name.EqualsNoCase(u"default")) isDefault = ParseBoolText(value);
    }
    // Checked even without a manager, so a bad id fails either way. The upper limit also bounds
    // the filling loop below.
    if (hasId && (id < 0 || id > kMaxFontId)) {
      fault = CWideString::Format(u"font id %d is out of range (0 to %d)", id, kMaxFontId);
      return true;
    }
    if (manager) {
      // A font's id is its position in the manager's list, so gaps are filled with copies of the
      // default font. With 2 fonts present, id 5 first adds fillers for 2, 3 and 4 and then the
      // font itself; id 1 replaces an existing one. A font without an id goes to the end.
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
    // For a Default, the name is a control tag, under which the build later looks up the
    // attributes. An entry without a name is dropped but still counts as handled.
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

// Tags match in any letter case. Null for an unknown tag lets the build ask the callback, so a
// callback cannot replace a tag listed here. The caller owns the new control.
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

// Returns the first top-level control built, also when a parent was given and the controls were
// added to it. Null can also mean that no element made a control; failed_ tells that from a fault.
CControlUI* CSkinBuilder::Create(const CWideString& layout, const CWideString&, IDialogBuilderCallback* callback,
                                 CPaintManagerUI* manager, CControlUI* parent) {
  failed_ = false;
  error_ = {};
  // Leading white space does not matter: a layout is taken as inline when its first other
  // character is "<", and as a file name otherwise.
  const bool inline_xml = layout.Trimmed().StartsWith(u"<");
  const CWideString file = inline_xml ? CWideString(u"(inline layout)") : layout;
  // Returns null so that Create can end with it directly. Inside the build the result is ignored,
  // and `broken` has to be set as well.
  auto fail = [&](int line, const CWideString& message) -> CControlUI* {
    failed_ = true;
    error_ = {file, line, message};
    return nullptr;
  };

  // Must stay declared before `doc`: the parsed names and values point into this buffer, and
  // locals are destroyed in reverse order.
  std::vector<uint8_t> bytes;
  if (inline_xml) {
    const std::string utf8 = layout.ToUtf8();
    bytes.assign(utf8.begin(), utf8.end());
  } else {
    auto read = ReadSkinFile(layout, kMaxLayoutBytes);
    if (!read) return fail(0, u"the skin file is missing or cannot be read");
    bytes = std::move(*read);
  }

  // Parsed where it lies, without a copy: the parser ends names and values
  // with zeros written over the bytes after them, newlines among them. The
  // line of a fault is counted in the layout as read again.
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer_inplace(bytes.data(), bytes.size());
  std::optional<std::vector<uint8_t>> original;
  auto lineOf = [&](ptrdiff_t offset) {
    if (!original) {
      if (inline_xml) {
        const std::string utf8 = layout.ToUtf8();
        original.emplace(utf8.begin(), utf8.end());
      } else {
        original = ReadSkinFile(layout, kMaxLayoutBytes);
        if (!original) original.emplace();
      }
    }
    const auto end = original->begin() + std::clamp<ptrdiff_t>(offset, 0, static_cast<ptrdiff_t>(original->size()));
    return 1 + static_cast<int>(std::count(original->begin(), end, '\n'));
  };
  if (!parsed) {
    // Called for its side effect: it fills `original`, which the next line dereferences.
    lineOf(0);
    const std::vector<uint8_t>& text = *original;
    ptrdiff_t at = std::clamp<ptrdiff_t>(parsed.offset, 0, static_cast<ptrdiff_t>(text.size()));
    // A broken start tag is noticed only where the parser gives up, which may
    // be on a later line; the author needs the line where the tag begins.
    if (parsed.status == pugi::status_bad_start_element || parsed.status == pugi::status_bad_attribute) {
      // Starts one byte before the fault, so a "<" exactly at that place is passed over for the
      // one that opens the broken tag. If none is found, `at` stays as it was.
      for (ptrdiff_t i = at - 1; i >= 0; --i) {
        if (text[static_cast<size_t>(i)] == '<') {
          at = i;
          break;
        }
      }
    }
    return fail(lineOf(at), U(parsed.description()));
  }
  pugi::xml_node top = doc.document_element();
  if (!top) return fail(1, u"the layout holds no element");

  if (manager) manager->TakeStyleFault();  // a fault left from elsewhere is not this file's
  // The first fault stops the build; what was built is taken down again.
  bool broken = false;
  // Records just what this build adds, so that a failure leaves the controls the parent already
  // had in place.
  std::vector<CControlUI*> addedToParent;
  // A std::function declared ahead of its value, because the lambda calls itself.
  std::function<CControlUI*(const pugi::xml_node&, CControlUI*, bool, int)> build;
  build = [&](const pugi::xml_node& node, CControlUI* into, bool windowLevel, int depth) -> CControlUI* {
    CControlUI* first = nullptr;
    auto* const container = dynamic_cast<IContainerUI*>(into);
    for (const pugi::xml_node& child : node.children()) {
      // Skips comments, text and declarations, which have no tag to build from.
      if (child.type() != pugi::node_element) continue;
      // Worked out for a fault only: counting the newlines before every
      // element would make a build quadratic in the layout's size.
      auto line = [&child, &lineOf] { return lineOf(child.offset_debug()); };
      // Resources are recognised only directly below a Window; deeper down, a Font element is
      // looked up as a control tag like any other.
      if (windowLevel) {
        CWideString fault;
        const bool resource = ApplyResource(child, manager, fault);
        if (!fault.IsEmpty()) {
          fail(line(), fault);
          broken = true;
        }
        if (broken) break;
        if (resource) continue;
      }
      const CWideString tag = U(child.name());
      CControlUI* control = CreateKitControl(tag);
      if (control == nullptr && callback != nullptr) control = callback->CreateCustomControl(tag);
      if (control == nullptr) continue;  // nobody makes it: skipped with what it holds
      control->SetManager(manager, nullptr, false);
      if (manager) {
        if (const auto* defaults = manager->GetDefaultAttributes(tag)) {
          // Defaults go first so that the element's own attributes override them: a default height
          // of 20 is set, then the element's 30. Since the walk follows the document, a Default
          // has no effect on controls above it.
          for (const auto& [name, value] : *defaults) control->SetAttribute(name, value);
        }
      }
      for (const auto& a : child.attributes()) control->SetAttribute(U(a.name()), U(a.value()));
      if (manager) {
        // Asked after each control, so that a fault is reported with the line of the element that
        // caused it.
        if (auto fault = manager->TakeStyleFault()) {
          fail(line(), *fault);
          broken = true;
        }
      }
      if (!broken && child.first_child() && dynamic_cast<IContainerUI*>(control) != nullptr) {
        // A Window, or a root control in its place, counts as level 0. A control at level 100 may
        // exist, but it may not hold children.
        if (depth >= kMaxDepth) {
          fail(line(), CWideString::Format(u"controls nest deeper than %d levels", kMaxDepth));
          broken = true;
        } else {
          build(child, control, false, depth + 1);
        }
      }
      // A control joins its container only after everything inside it was built, so here a broken
      // one can be deleted while no container holds it yet.
      if (broken) {
        delete control;
        break;
      }
      if (container != nullptr) {
        container->Add(control);
        if (into == parent) addedToParent.push_back(control);
      }
      // Only the outermost call's result is used; nested calls have already added their controls
      // to `into`.
      if (first == nullptr) first = control;
      if (into == nullptr) {
        // Only the first top-level control is returned; keep no orphans.
        if (control != first) delete control;
      }
    }
    return first;
  };

  CControlUI* first = nullptr;
  // A Window is not a control itself, so its children are built. Otherwise the document node is
  // passed, which makes the root element the child to build.
  if (Is(top, u"Window")) {
    if (manager) ApplyWindowAttributes(top, manager);
    first = build(top, parent, true, 1);
  } else {
    // A layout whose root is a control itself.
    first = build(doc, parent, false, 0);
  }
  // Only controls are taken down below; window attributes, fonts and styles already handed to the
  // manager stay there.
  if (!broken) return first;
  if (auto* container = dynamic_cast<IContainerUI*>(parent)) {
    for (CControlUI* c : addedToParent) container->Remove(c);
  } else {
    delete first;
  }
  return nullptr;
}

}  // namespace kit
