// The shared libraries of the program: SDL2 (and the sound, Wayland and
// other libraries it needs) and libdbus-1 (with the eight it needs) are not
// among those loaded before `main`; SDL is loaded once the first window is
// on a display, never headless, and a library that cannot be loaded ends the
// program with a clear error, not a crash.
#include <elf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/ProgramSupport.h"
#include "tests/support/ScopedUserFolders.h"

namespace apptest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The DT_NEEDED entries of a 64-bit ELF file's dynamic section, in order
// (what the loader loads before `main`, besides what those need).
std::vector<std::string> NeededLibraries(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto fits = [&bytes](uint64_t at, uint64_t size) { return at <= bytes.size() && size <= bytes.size() - at; };
  Elf64_Ehdr header{};
  if (!fits(0, sizeof header)) return {};
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr)) {
    return {};
  }
  const auto section = [&](uint64_t index) {
    Elf64_Shdr s{};
    const uint64_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
    if (index < header.e_shnum && fits(at, sizeof s)) std::memcpy(&s, bytes.data() + at, sizeof s);
    return s;
  };
  std::vector<std::string> needed;
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC || !fits(dynamic.sh_offset, dynamic.sh_size)) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    if (!fits(strings.sh_offset, strings.sh_size)) return {};
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, bytes.data() + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
      const char* name = bytes.data() + strings.sh_offset + entry.d_un.d_val;
      needed.emplace_back(name, strnlen(name, strings.sh_size - entry.d_un.d_val));
    }
  }
  return needed;
}

// The files a running process has mapped (its loaded libraries among them).
std::string MappedFiles(pid_t pid) { return ReadAll("/proc/" + std::to_string(pid) + "/maps"); }

class ProgramLibraries : public ::testing::Test {
 protected:
  testsupport::ScopedUserFolders folders_{"kelvorin-libraries-test"};
};

TEST_F(ProgramLibraries, SdlAndDbusAreNotAmongTheLibrariesLoadedBeforeMain) {
  const std::vector<std::string> needed = NeededLibraries(KELVORIN_PROGRAM);
  ASSERT_THAT(needed, Contains("libc.so.6")) << "the dynamic section was read";
  EXPECT_THAT(needed, Contains(HasSubstr("libX11"))) << "the program still puts frames on X itself";
  EXPECT_THAT(needed, Not(Contains(HasSubstr("SDL"))));
  EXPECT_THAT(needed, Not(Contains(HasSubstr("dbus")))) << "the portal's library loads with the first file dialog";
}

TEST_F(ProgramLibraries, HeadlessTheProgramNeverLoadsSdl) {
  const auto log = folders_.Root() / "headless.log";
  Program program(log);
  ASSERT_TRUE(program.SayUntilSaid("status", "title=")) << program.Said();
  const std::string mapped = MappedFiles(program.Pid());
  EXPECT_THAT(mapped, HasSubstr("libc.so.6")) << "the process's maps were read";
  EXPECT_THAT(mapped, Not(HasSubstr("libSDL2")));
  program.Say("close");
  EXPECT_EQ(program.WaitForExit(10), 0) << program.Said();
}

class ProgramOnADisplay : public ProgramLibraries {
 protected:
  void SetUp() override {
    display_ = std::getenv("KIT_XVFB_DISPLAY");
    if (display_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
  }
  const char* display_ = nullptr;
};

// The window comes first, on a connection of the program's own; SDL loads
// once it is on the screen, and takes it over.
TEST_F(ProgramOnADisplay, ShowsItsWindowThenLoadsSdl) {
  const auto log = folders_.Root() / "display.log";
  Program program(log, {.headless = false, .display = display_, .environment = {{"KELVORIN_FIRST_FRAME", "print"}}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (program.Said().find("first-frame") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_THAT(program.Said(), HasSubstr("first-frame"));
  while (MappedFiles(program.Pid()).find("libSDL2-2.0.so.0") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_THAT(MappedFiles(program.Pid()), HasSubstr("libSDL2-2.0.so.0"));
}

TEST_F(ProgramOnADisplay, AnSdlLibraryThatCannotBeLoadedEndsItWithStatusOneSayingWhy) {
  const auto log = folders_.Root() / "missing.log";
  Program program(log, {.headless = false,
                        .display = display_,
                        .environment = {{"KELVORIN_TEST_SDL_LIBRARY", "libSDL2-missing.so.0"}}});
  EXPECT_EQ(program.WaitForExit(20), 1) << program.Said();
  EXPECT_THAT(program.Said(), HasSubstr("SDL2 could not be loaded: libSDL2-missing.so.0"));
}

}  // namespace
}  // namespace apptest
