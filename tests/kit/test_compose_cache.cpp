// Xlib's compose cache: the folder the program names for it, made so that
// Xlib accepts it, and left alone when the user chose one or Xlib would
// refuse it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kit/desktop/ComposeCache.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// Keeps an unset variable (nullopt) apart from one set to an empty string, so the tests can tell
// that a refused call neither set nor cleared it.
std::optional<std::string> Variable() {
  const char* value = std::getenv("XCOMPOSECACHE");
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

enum class Before { Nothing, Folder0700, FolderOthersWrite, AFile, NoParent, XlibDefaultFolder, UsersVariable };

struct FolderCase : testsupport::NamedCase {
  Before before;
  // True: the call returns true and points the variable at the folder. False: it returns false and
  // the variable keeps whatever it held.
  bool named;
};

class ComposeCacheFolder : public ::testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    // HOME lies inside the temporary folder, so a compose cache in the home of whoever runs the
    // tests cannot change the result.
    fs::create_directories(temp_.Path() / "home");
    env_.Set("HOME", (temp_.Path() / "home").string());
    // An inherited value would count as the user's own choice and turn the two accepted cases into
    // refusals.
    env_.Unset("XCOMPOSECACHE");
  }

  // Declared before env_, so it is destroyed after it: the folder outlasts the environment that
  // points into it.
  testsupport::ScopedTempFolder temp_{"compose-cache"};
  testsupport::ScopedEnv env_;
};

TEST_P(ComposeCacheFolder, NamesAFolderXlibAcceptsUnlessTheUserChoseOne) {
  const FolderCase& c = GetParam();
  fs::path folder = temp_.Path() / "compose";
  switch (c.before) {
    case Before::Nothing:
      break;
    case Before::Folder0700:
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      break;
    case Before::FolderOthersWrite:
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      // mkdir's mode is cut down by the umask (0777 under 022 gives 0755); chmod's is not, so the
      // write bits for others really are there.
      ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
      break;
    case Before::AFile:
      std::ofstream(folder) << "not a folder";
      break;
    case Before::NoParent:
      // Nothing makes "missing", so the call has to refuse here rather than build the whole path.
      folder = temp_.Path() / "missing" / "compose";
      break;
    case Before::XlibDefaultFolder:
      fs::create_directories(temp_.Path() / "home" / ".compose-cache");
      break;
    case Before::UsersVariable:
      env_.Set("XCOMPOSECACHE", "/the/users/choice");
      break;
  }
  // Read after the case is set up, so a refusal is measured against the user's own value in
  // UsersVariable and against an unset variable in the other refused cases.
  const std::optional<std::string> before = Variable();

  EXPECT_EQ(kit::desktop::UseComposeCacheFolder(folder.string()), c.named);

  if (c.named) {
    EXPECT_EQ(Variable(), folder.string());
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder would fail the next check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  } else {
    EXPECT_EQ(Variable(), before);
  }
  // The remaining cases put something at the path themselves, so its existence would say nothing
  // about the call. Of these four only Nothing expects a folder afterwards.
  if (c.before == Before::Nothing || c.before == Before::NoParent || c.before == Before::XlibDefaultFolder ||
      c.before == Before::UsersVariable) {
    EXPECT_EQ(fs::exists(folder), c.named) << "a folder nobody uses is not made";
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ComposeCacheFolder,
                         ::testing::Values(FolderCase{"Fresh", Before::Nothing, true},
                                           FolderCase{"MadeInAnEarlierRun", Before::Folder0700, true},
                                           FolderCase{"OthersMayWriteToIt", Before::FolderOthersWrite, false},
                                           FolderCase{"AFileInItsPlace", Before::AFile, false},
                                           FolderCase{"ItsParentIsMissing", Before::NoParent, false},
                                           FolderCase{"XlibsDefaultFolderExists", Before::XlibDefaultFolder, false},
                                           FolderCase{"TheUserNamedACache", Before::UsersVariable, false}),
                         testsupport::CaseName());

// The program's own folder, when its windows go to an X display. Xlib keeps
// no compose cache for root: the program then leaves everything alone.
struct DisplayCase : testsupport::NamedCase {
  // A null pointer here and in the next two fields means the variable is unset during the test.
  const char* display;
  const char* wayland;
  const char* headless;
  bool named;
};

class ComposeCacheOfTheProgram : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ComposeCacheOfTheProgram, IsInItsCacheFolderOnlyOnX) {
  if (geteuid() == 0) GTEST_SKIP() << "Xlib keeps no compose cache for root";
  const DisplayCase& c = GetParam();
  testsupport::ScopedTempFolder temp("compose-cache");
  ASSERT_FALSE(temp.Path().empty());
  testsupport::ScopedEnv env;
  env.Set("HOME", temp.Path().string());
  // The test makes nothing below this path yet expects the compose folder on X, so UseComposeCache
  // must make the parents itself, while UseComposeCacheFolder refuses a missing one.
  env.Set("XDG_CACHE_HOME", (temp.Path() / "cache").string());
  env.Unset("XCOMPOSECACHE");
  env.Set("DISPLAY", c.display != nullptr ? std::optional<std::string>(c.display) : std::nullopt);
  env.Set("WAYLAND_DISPLAY", c.wayland != nullptr ? std::optional<std::string>(c.wayland) : std::nullopt);
  env.Set("KELVORIN_HEADLESS", c.headless != nullptr ? std::optional<std::string>(c.headless) : std::nullopt);

  kit::desktop::UseComposeCache();

  const fs::path folder = temp.Path() / "cache" / "Kelvorin" / "compose";
  EXPECT_EQ(Variable(), c.named ? std::optional<std::string>(folder.string()) : std::nullopt);
  EXPECT_EQ(fs::is_directory(folder), c.named);
}

// The Wayland and Headless cases keep DISPLAY set to ":9", so either of the other variables has to
// outweigh it.
INSTANTIATE_TEST_SUITE_P(Displays, ComposeCacheOfTheProgram,
                         ::testing::Values(DisplayCase{"X", ":9", nullptr, nullptr, true},
                                           DisplayCase{"Wayland", ":9", "wayland-0", nullptr, false},
                                           DisplayCase{"Headless", ":9", nullptr, "1", false},
                                           DisplayCase{"NoDisplay", nullptr, nullptr, nullptr, false}),
                         testsupport::CaseName());

}  // namespace
