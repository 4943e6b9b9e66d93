#include "app/LanguageManager.h"

#include "kit/TextResources.h"

namespace app {

LanguageManager& LanguageManager::GetInstance(const kit::CWideString& fileName) {
  static LanguageManager* instance = [&fileName] {
    auto* manager = new LanguageManager();  // never freed: lives as long as the process
    manager->Load(fileName);
    return manager;
  }();
  return *instance;
}

bool LanguageManager::Load(const kit::CWideString& fileName) {
  return kit::CTextResources::LoadTextTable(kit::CWideString(u"Languages\\") + fileName);
}

}  // namespace app
