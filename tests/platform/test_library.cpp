/*
 * Checks how a library is found by name, called and released. Loading takes a bare file name and
 * looks beside the program, reading a .dll ending as .so; paths, wrong case and the current folder
 * must give a null handle. The tests tell a real load from a mere non-null handle by calling an
 * exported function and comparing its answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Folders.h"
#include "platform/Library.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;
using base::CWideString;

// Quindalix_TestLib.so is built beside platform_tests, where the program
// keeps its vendor libraries.
constexpr const char* kAnswer = "Quindalix_TestAnswer";

// Gives -1 when the entry is not found, so a failed lookup cannot pass for the expected 42. A null
// library ends up there too.
int CallAnswer(platform::LibraryHandle library) {
  auto* answer = reinterpret_cast<int (*)()>(platform::GetProcAddress(library, kAnswer));
  return answer ? answer() : -1;
}

TEST(LibraryTest, LoadsTheLibraryBesideTheProgramReadingDllAsSo) {
  for (const char16_t* name : {u"Quindalix_TestLib.dll", u"Quindalix_TestLib.DLL", u"Quindalix_TestLib.so"}) {
    SCOPED_TRACE(CWideString(name).ToUtf8());
    platform::LibraryHandle library = platform::LoadLibrary(name);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(CallAnswer(library), 42);
    EXPECT_EQ(platform::GetProcAddress(library, "Quindalix_NoSuchEntry"), nullptr);
    // Released in each round, so every spelling goes through a load of its own.
    EXPECT_TRUE(platform::FreeLibrary(library));
  }
}

TEST(LibraryTest, RefusesNamesThatAreNotBareOrDoNotExist) {
  const CWideString module = platform::ModuleFolder();
  const CWideString refused[] = {
      u"",
      u"quindalix_testlib.dll",                   // the name keeps its case
      u"Quindalix_TestLib",                       // no extension is added
      u"Quindalix_Missing.dll",
      u"./Quindalix_TestLib.dll",
      u".\\Quindalix_TestLib.dll",
      u"..Quindalix_TestLib.dll",
      module + u"Quindalix_TestLib.so",           // even the right file, given as a path
      u"../platform/Quindalix_TestLib.so",
  };
  for (const auto& name : refused) {
    platform::LibraryHandle library = platform::LoadLibrary(name);
    EXPECT_EQ(library, nullptr) << name.ToUtf8();
    // Reached only when a check has failed; it keeps a wrongly loaded library from lingering into
    // the next name.
    if (library) platform::FreeLibrary(library);
  }
}

TEST(LibraryTest, NeverLoadsFromTheCurrentFolder) {
  const testsupport::ScopedTempFolder temp("platform-library");
  const fs::path& folder = temp.Path();
  ASSERT_FALSE(folder.empty());
  // The current folder belongs to the whole process. The ASSERTs come before it is changed and
  // only EXPECTs follow, so a failed check still reaches the line that restores it.
  const fs::path original = fs::current_path();
  const fs::path built = fs::path(platform::ModuleFolder().ToUtf8()) / "Quindalix_TestLib.so";
  ASSERT_TRUE(fs::exists(built));
  // The copy gets a name that does not exist beside the program, so a successful load could not
  // have come from there.
  fs::copy_file(built, folder / "Quindalix_Stray.so");
  fs::current_path(folder);

  for (const char16_t* name : {u"Quindalix_Stray.dll", u"Quindalix_Stray.so"}) {
    platform::LibraryHandle library = platform::LoadLibrary(name);
    EXPECT_EQ(library, nullptr) << CWideString(name).ToUtf8();
    if (library) platform::FreeLibrary(library);
  }
  // The library beside the program still loads from here.
  platform::LibraryHandle library = platform::LoadLibrary(u"Quindalix_TestLib.dll");
  EXPECT_NE(library, nullptr);
  EXPECT_EQ(CallAnswer(library), 42);
  if (library) platform::FreeLibrary(library);

  fs::current_path(original);
}

TEST(LibraryTest, NullHandlesAreHarmless) {
  EXPECT_EQ(platform::GetProcAddress(nullptr, kAnswer), nullptr);
  EXPECT_FALSE(platform::FreeLibrary(nullptr));
}

}  // namespace
