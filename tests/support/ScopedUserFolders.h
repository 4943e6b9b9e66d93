#pragma once
// Points the user's folders (HOME and the XDG folders) at a fresh temporary
// tree for as long as the object lives, then puts everything back and removes
// the tree. Tests never touch the real user's files.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const char* stem = "kelvorin-test", bool hideDisplay = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    static const std::pair<const char*, const char*> kFolders[] = {
        {"HOME", "home"},          {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
        {"XDG_RUNTIME_DIR", "run"}, {"XDG_STATE_HOME", "state"},
    };
    for (const auto& [variable, folder] : kFolders) {
      Save(variable);
      std::filesystem::create_directories(root_ / folder);
      setenv(variable, (root_ / folder).c_str(), 1);
    }
    if (hideDisplay) {
      Save("DISPLAY");
      unsetenv("DISPLAY");
    }
  }
  ~ScopedUserFolders() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path TempFolder() const { return root_ / "data" / "Temp"; }
  std::filesystem::path ConfigFolder() const { return root_ / "config" / "Kelvorin"; }

 private:
  void Save(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
