#pragma once
// Points the user's folders (HOME and the XDG folders) at a fresh temporary
// tree for as long as the object lives, then puts everything back and removes
// the tree. Tests never touch the real user's files.

#include <filesystem>
#include <utility>

#include "tests/support/ScopedEnv.h"

namespace testsupport {

class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const char* stem = "kelvorin-test", bool hideDisplay = false) : tree_(stem) {
    static const std::pair<const char*, const char*> kFolders[] = {
        {"HOME", "home"},           {"XDG_DATA_HOME", "data"},   {"XDG_CONFIG_HOME", "config"},
        {"XDG_RUNTIME_DIR", "run"}, {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"},
    };
    for (const auto& [variable, folder] : kFolders) {
      std::filesystem::create_directories(Root() / folder);
      env_.Set(variable, (Root() / folder).string());
    }
    if (hideDisplay) env_.Unset("DISPLAY");
  }
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

  const std::filesystem::path& Root() const { return tree_.Path(); }
  std::filesystem::path TempFolder() const { return Root() / "data" / "Kelvorin" / "Temp"; }
  std::filesystem::path ConfigFolder() const { return Root() / "config" / "Kelvorin"; }

 private:
  // Declared first so it is removed last, after the variables are back.
  ScopedTempFolder tree_;
  ScopedEnv env_;
};

}  // namespace testsupport
