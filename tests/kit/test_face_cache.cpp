// The faces text was drawn with in the last run, kept in the cache folder:
// the next start draws with them before fontconfig has read its
// configuration, and fontconfig's answer replaces them once a first frame is
// out. The renderer is one per process, so each case runs in a fresh copy of
// the test (the child exits 0 when all held, else says what did not).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/render/Text.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedUserFolders.h"

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string CacheFile() { return std::string(std::getenv("XDG_CACHE_HOME")) + "/Kelvorin/faces"; }

// A font file's size and time as the cache keeps them.
std::string Stamp(const char* file) {
  struct stat st {};
  if (stat(file, &st) != 0) return "0\t0";
  return std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

void WriteCache(const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(CacheFile()).parent_path());
  std::ofstream(CacheFile()) << text;
}

std::string ReadCache() {
  std::ifstream in(CacheFile());
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs `body` in a fresh process; it returns what went wrong, empty when nothing did.
template <typename Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [&body] {
    const std::string wrong = body();
    if (!wrong.empty()) std::fprintf(stderr, "%s\n", wrong.c_str());
    std::fflush(stderr);
    std::_Exit(wrong.empty() ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

const kit::TFontInfo kUnknown{u"Nothing Like It Anywhere", 12, false, false, false};

// A face kept from the last run draws until fontconfig is asked; fontconfig's
// own answer (DejaVu Sans for a family it lacks) then replaces it, says so,
// and is kept for the next start.
TEST(FaceCache, AKeptFaceServesUntilFontconfigConfirmsOrReplacesIt) {
  testsupport::ScopedUserFolders folders("kelvorin-faces");
  WriteCache(std::string("Nothing Like It Anywhere||\t|") + kBold + "\t" + Stamp(kBold) + "\n");
  InFreshProcess([] {
    auto& text = kit::render::TextRenderer::Instance();
    text.Prepare();
    std::string wrong;
    if (text.FaceFile(kUnknown) != kBold) wrong += "the kept face was not used: " + text.FaceFile(kUnknown) + "\n";
    if (!text.ConfirmCachedFaces()) wrong += "the replaced face was not reported\n";
    if (text.FaceFile(kUnknown) != kRegular) wrong += "fontconfig's face did not replace it: " + text.FaceFile(kUnknown) + "\n";
    if (ReadCache().find(std::string("\t|") + kRegular + "\t") == std::string::npos) wrong += "the cache kept: " + ReadCache();
    if (text.ConfirmCachedFaces()) wrong += "a second confirmation changed something\n";
    return wrong;
  });
}

// A first start keeps what it resolved at once (a start that ends at its
// first frame still leaves it for the next), and a face kept and confirmed
// changes nothing.
TEST(FaceCache, WhatAStartResolvesIsKeptAndConfirmedNextTime) {
  testsupport::ScopedUserFolders folders("kelvorin-faces");
  InFreshProcess([] {
    auto& text = kit::render::TextRenderer::Instance();
    text.Prepare();
    const kit::TFontInfo bold{u"DejaVu Sans", 12, true, false, false};
    std::string wrong;
    if (text.FaceFile(bold) != kBold) wrong += "fontconfig gave " + text.FaceFile(bold) + "\n";
    if (ReadCache() != std::string("DejaVu Sans|b|\t|") + kBold + "\t" + Stamp(kBold) + "\n") {
      wrong += "the cache holds: " + ReadCache();
    }
    return wrong;
  });
  InFreshProcess([] {
    auto& text = kit::render::TextRenderer::Instance();
    text.Prepare();
    std::string wrong;
    if (text.FaceFile({u"DejaVu Sans", 12, true, false, false}) != kBold) wrong += "the kept face was not used\n";
    if (text.ConfirmCachedFaces()) wrong += "a confirmed face was reported changed\n";
    return wrong;
  });
}

// Lines that do not describe a face as it still is on the disk are passed
// over: fontconfig resolves the font as without a cache.
struct BadLine : testsupport::NamedCase {
  std::string line;
};

class FaceCacheLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(FaceCacheLines, AreNotUsed) {
  testsupport::ScopedUserFolders folders("kelvorin-faces");
  WriteCache(GetParam().line + "\n");
  InFreshProcess([] {
    auto& text = kit::render::TextRenderer::Instance();
    text.Prepare();
    const std::string file = text.FaceFile(kUnknown);
    return file == kRegular ? std::string() : "the font drew with " + file;
  });
}

const std::string kKey = "Nothing Like It Anywhere||";

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceCacheLines,
    ::testing::Values(BadLine{"FileChangedSince", kKey + "\t|" + kBold + "\t1\t" + Stamp(kBold).substr(Stamp(kBold).find('\t') + 1)},
                      BadLine{"FileGone", kKey + "\t|/usr/share/fonts/none/Gone.ttf\t1\t2.3"},
                      BadLine{"RelativePath", kKey + "\t|DejaVuSans-Bold.ttf\t" + Stamp(kBold)},
                      BadLine{"UnknownFlags", kKey + "\tX|" + kBold + "\t" + Stamp(kBold)},
                      BadLine{"NoFlagsBar", kKey + "\t" + kBold + "\t" + Stamp(kBold)},
                      BadLine{"KeyWithoutStyle", "Nothing Like It Anywhere\t|" + std::string(kBold) + "\t" + Stamp(kBold)},
                      BadLine{"OddBoldMark", "Nothing Like It Anywhere|x|\t|" + std::string(kBold) + "\t" + Stamp(kBold)},
                      BadLine{"FieldMissing", kKey + "\t|" + kBold + "\t" + Stamp(kBold).substr(0, Stamp(kBold).find('\t'))},
                      BadLine{"FieldTooMany", kKey + "\t|" + kBold + "\t" + Stamp(kBold) + "\textra"}),
    testsupport::CaseName());

}  // namespace
