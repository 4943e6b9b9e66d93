// Every picture the layouts or the program name is built beside the program,
// decodes, and has the shape its use needs; the skin keeps no binary without
// its source.
#include <regex>
#include <set>

#include "kit/render/Image.h"
#include "tests/skin/SkinTestSupport.h"

namespace skintest {
namespace {

// Checks the pictures of the built skin against the places that name them: the layouts' image
// attributes, a fixed table of names and sizes, and the list beside the picture sources. ImagesOf
// pulls file names out of a layout's text, and Load decodes one, with Slashes turning backslashes
// into path separators. Layouts and the list are read from SourceSkin() but pictures from
// BuiltSkin(), so the skin must be built before these tests run.
std::string Slashes(std::string path) {
  for (char& ch : path) ch = ch == '\\' ? '/' : ch;
  return path;
}

std::shared_ptr<const kit::render::Image> Load(const std::string& file) {
  const std::string bytes = ReadFile(BuiltSkin() / Slashes(file));
  return kit::render::ImageCache::Decode(std::vector<char>(bytes.begin(), bytes.end()));
}

// Image files named in a layout: image attributes, also inside styles and defaults.
std::set<std::string> ImagesOf(std::string xml) {
  // Attributes inside styles and defaults are quoted with the six-character entity; with plain
  // quotes one pattern finds both kinds. The replacement cannot form a new entity, so the loop
  // ends.
  for (size_t at = xml.find("&quot;"); at != std::string::npos; at = xml.find("&quot;")) xml.replace(at, 6, "\"");
  std::set<std::string> files;
  // Nothing is required before "image", so any attribute whose name ends in it, in upper or lower
  // case, is matched too.
  const std::regex attribute(R"rx(image="([^"]*)")rx", std::regex::icase);
  const std::regex inner(R"rx(file='([^']*)')rx");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute); it != std::sregex_iterator(); ++it) {
    const std::string value = (*it)[1].str();
    if (value.empty()) continue;
    std::smatch m;
    // A value such as file='a.png' with further settings gives a.png; a value without file= is
    // itself the name. The match refers into value, which is why value is a named string.
    files.insert(std::regex_search(value, m, inner) ? m[1].str() : value);
  }
  return files;
}

TEST(SkinImagesTest, EveryImageALayoutNamesIsBuiltAndDecodes) {
  int layouts = 0;
  std::set<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(SourceSkin() / "XML")) {
    ++layouts;
    for (const std::string& file : ImagesOf(ReadFile(entry.path()))) {
      all.insert(file);
      const auto image = Load(file);
      EXPECT_TRUE(image && image->width > 0 && image->height > 0)
          << entry.path().filename().string() << " names " << file << ", which is not in the built skin";
    }
  }
  // Without these floors, an empty folder or a pattern that no longer matches would pass with
  // nothing checked.
  EXPECT_GE(layouts, 19);
  EXPECT_GT(all.size(), 30U);
}

TEST(SkinImagesTest, ImagesTheProgramNamesAreBuiltWithTheirShape) {
  struct Case {
    const char* file;
    int width, height;  // 0: any
  };
  const Case cases[] = {
      {"Image\\key_normal.png", 48, 48},          {"Image\\key_change.png", 48, 48},
      {"Image\\key_normal_Spacebar.png", 240, 48}, {"Image\\key_change_Spacebar.png", 240, 48},
      {"key_normal.png", 48, 48},                 {"key_change.png", 48, 48},
      {"Image\\recbtn_nr.png", 128, 32},           {"Image\\recbtn_dn.png", 128, 32},
      {"Image\\MacroBtnS_01.png", 128, 32},        {"Image\\MacroBtnS_03.png", 128, 32},
      {"recbtn_nr.png", 128, 32},                 {"recbtn_dn.png", 128, 32},
      {"recbtn_hot.png", 128, 32},                {"recbtn_pr.png", 128, 32},
      {"Image\\macroicons.png", 18 * 16, 16},      {"macroicons.png", 18 * 16, 16},
      {"menu_bk.png", 96, 48},                    {"Image\\color_field.png", 360, 200},
  };
  for (const Case& c : cases) {
    const auto image = Load(c.file);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->width, c.width) << c.file;
    EXPECT_EQ(image->height, c.height) << c.file;
  }
}

TEST(SkinImagesTest, PicturesShowWhatTheyStandFor) {
  const auto idle = Load("Image\\recbtn_nr.png");
  const auto recording = Load("Image\\recbtn_dn.png");
  ASSERT_TRUE(idle && recording);
  // Pixels lie row by row as 0xAARRGGBB, so 16 * 128 + 18 is x 18, y 16: half way down the 128x32
  // picture.
  EXPECT_EQ(idle->pixels[16 * 128 + 18], 0xFFFF5A5AU) << "idle: a red dot";
  EXPECT_EQ(recording->pixels[16 * 128 + 18], 0xFFFFFFFFU) << "recording: a white stop mark";
  const auto normal = Load("Image\\key_normal.png");
  const auto changed = Load("Image\\key_change.png");
  EXPECT_NE(normal->pixels[24 * 48 + 1], changed->pixels[24 * 48 + 1]) << "a changed key has another rim";

  // The strip: the first four cells (delay, release, press, move) are drawn.
  const auto strip = Load("Image\\macroicons.png");
  for (int cell = 0; cell < 4; ++cell) {
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
      // The shift leaves the alpha, so a pixel counts as ink when it is more than half opaque.
      // Cell 2, for example, covers x 32 to 47.
      for (int x = 0; x < 16; ++x) ink += (strip->pixels[y * strip->width + cell * 16 + x] >> 24) > 0x80 ? 1 : 0;
    }
    EXPECT_GT(ink, 10) << "cell " << cell;
  }
  // The menu back: clear in the 8-px margin corner, the panel inside.
  const auto menu = Load("menu_bk.png");
  EXPECT_LT(menu->pixels[0] >> 24, 0x10U);
  EXPECT_EQ(menu->pixels[24 * 96 + 60], 0xFF2E333DU);
}

TEST(SkinImagesTest, TheSkinKeepsSourcesNotBinaries) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceSkin())) {
    const std::string ext = entry.path().extension().string();
    EXPECT_TRUE(ext != ".png" && ext != ".gif" && ext != ".bmp" && ext != ".jpg") << entry.path();
  }
  // Each listed picture has its source beside the list.
  const std::string list = ReadFile(SourceSkin() / "Source" / "images.txt");
  // A line "a.png|b.svg" gives the built picture as group 2 and its source as group 3. A line
  // starting with # cannot match, and group 3 stops before the line break so that the next match
  // can begin with it.
  const std::regex line(R"rx((^|\n)([^#\n|]+)\|([^|\n]+))rx");
  int listed = 0;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it, ++listed) {
    EXPECT_TRUE(std::filesystem::exists(SourceSkin() / "Source" / (*it)[3].str())) << (*it)[3].str();
    EXPECT_TRUE(std::filesystem::exists(BuiltSkin() / (*it)[2].str())) << (*it)[2].str();
  }
  EXPECT_GT(listed, 80);
}

}  // namespace
}  // namespace skintest
