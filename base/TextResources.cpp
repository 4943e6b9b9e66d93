/*
 * Keeps one process-wide map from text ids to texts, filled from XML or entry by entry and guarded
 * by a single mutex. Loading parses the whole buffer first and touches the map only once that has
 * succeeded. Lookups return copies made under the lock, so a result stays valid after a later load
 * or clear.
 */
#include "base/TextResources.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>

namespace base {

namespace {

struct Table {
  std::mutex mutex;
  std::map<CWideString, CWideString> texts;
};

// Built on first use, so code that runs during static start-up can already reach it.
Table& T() {
  static Table t;
  return t;
}

bool NameIs(const char* name, const char* expected) {
  return CWideString::FromUtf8(name).EqualsNoCase(CWideString::FromUtf8(expected).Str());
}

}  // namespace

bool CTextResources::LoadTextTableXml(const char* data, size_t size) {
  return LoadTextTableXml(data, size, nullptr, nullptr);
}

bool CTextResources::LoadTextTableXml(const char* data, size_t size, size_t* faultOffset, CWideString* fault) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(data, size);
  const pugi::xml_node root = doc.document_element();
  if (!parsed || !root) {
    if (faultOffset != nullptr) *faultOffset = parsed ? 0 : static_cast<size_t>(std::max<ptrdiff_t>(0, parsed.offset));
    if (fault != nullptr) *fault = parsed ? CWideString(u"the file holds no element") : CWideString::FromUtf8(parsed.description());
    return false;
  }
  // Held for the whole loop, so a lookup on another thread cannot see a half-loaded language.
  std::lock_guard lock(T().mutex);
  for (const pugi::xml_node& node : root.children()) {
    if (node.type() != pugi::node_element || !NameIs(node.name(), "Text")) continue;
    const char* id = nullptr;
    const char* value = nullptr;
    for (const pugi::xml_attribute& a : node.attributes()) {
      if (NameIs(a.name(), "id")) id = a.value();
      if (NameIs(a.name(), "value")) value = a.value();
    }
    // An empty value still counts as present and maps the id to empty text; when an id repeats,
    // the last value wins.
    if (id == nullptr || value == nullptr) continue;
    T().texts[CWideString::FromUtf8(id)] = CWideString::FromUtf8(value);
  }
  return true;
}

CWideString CTextResources::LookupText(const CWideString& id) {
  std::lock_guard lock(T().mutex);
  const auto it = T().texts.find(id);
  return it == T().texts.end() ? id : it->second;
}

void CTextResources::SetText(const CWideString& id, const CWideString& text) {
  std::lock_guard lock(T().mutex);
  T().texts[id] = text;
}

void CTextResources::Clear() {
  std::lock_guard lock(T().mutex);
  T().texts.clear();
}

}  // namespace base
