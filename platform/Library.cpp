#include "platform/Library.h"

#include <dlfcn.h>

#include "platform/Folders.h"
#include "platform/Path.h"

namespace platform {
namespace {

// A bare name may not reach outside the program's folder.
bool IsBareName(const base::CWideString& name) {
  if (name.IsEmpty() || name.Contains(u"..")) return false;
  for (char16_t ch : name.Str()) {
    if (ch == u'/' || ch == u'\\' || ch == u'\0') return false;
  }
  return true;
}

}  // namespace

base::CWideString LibraryFileName(const base::CWideString& bareName) {
  if (!bareName.EndsWithNoCase(u".dll")) return bareName;
  return bareName.Left(bareName.GetLength() - 4) + u".so";
}

LibraryHandle LoadLibrary(const base::CWideString& bareName) {
  if (!IsBareName(bareName)) return nullptr;
  const base::CWideString fileName = LibraryFileName(bareName);
  // An absolute path keeps dlopen away from the current folder and its
  // search path; without a known program folder nothing is loaded.
  const base::CWideString folder = ModuleFolder();
  if (folder.IsEmpty() || folder[0] != u'/') return nullptr;
  const std::string path = NativePath((folder + fileName).Str()).string();
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(LibraryHandle library, const char* exportedName) {
  if (library == nullptr || exportedName == nullptr) return nullptr;
  return dlsym(library, exportedName);
}

bool FreeLibrary(LibraryHandle library) { return library != nullptr && dlclose(library) == 0; }

}  // namespace platform
