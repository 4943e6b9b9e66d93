/*
 * Prefixes a language file's name with the skin's Languages folder and has the kit load its texts.
 */
#include "app/LanguageManager.h"

#include "kit/TextResources.h"

namespace app {

LanguageManager& LanguageManager::GetInstance(const base::CWideString& fileName) {
  static LanguageManager* instance = [&fileName] {
    auto* manager = new LanguageManager();  // never freed: lives as long as the process
    // The result is dropped here; a caller that needs the error calls Load itself.
    manager->Load(fileName);
    return manager;
  }();
  return *instance;
}

bool LanguageManager::Load(const base::CWideString& fileName, kit::SkinError* error) {
  return kit::LoadTextTable(base::CWideString(u"Languages\\") + fileName, error);
}

}  // namespace app
