#include "base/TextResources.h"

#include <pugixml.hpp>

#include <map>
#include <mutex>

namespace base {

namespace {

struct Table {
  std::mutex mutex;
  std::map<CWideString, CWideString> texts;
};

Table& T() {
  static Table t;
  return t;
}

bool NameIs(const char* name, const char* expected) {
  return CWideString::FromUtf8(name).EqualsNoCase(CWideString::FromUtf8(expected).Str());
}

}  // namespace

bool CTextResources::LoadTextTableXml(const char* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return false;
  const pugi::xml_node root = doc.document_element();
  if (!root) return false;
  std::lock_guard lock(T().mutex);
  for (const pugi::xml_node& node : root.children()) {
    if (node.type() != pugi::node_element || !NameIs(node.name(), "Text")) continue;
    const char* id = nullptr;
    const char* value = nullptr;
    for (const pugi::xml_attribute& a : node.attributes()) {
      if (NameIs(a.name(), "id")) id = a.value();
      if (NameIs(a.name(), "value")) value = a.value();
    }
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
