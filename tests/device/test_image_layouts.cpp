// The image checks against the images the build writes beside the program:
// every family's presets (and the keyboard's default image) fit their own
// family, and the groups' layouts refuse each other's images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/Families.h"
#include "device/ImageLayouts.h"

namespace {

std::vector<uint8_t> ReadProgramFile(const std::u16string_view name) {
  const std::filesystem::path path =
      std::filesystem::path(KELVORIN_PROGRAM_DIR) / base::CWideString(name).ToUtf8();
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The images the program ships for a family: its presets, or the keyboard's default image.
std::vector<std::vector<uint8_t>> ShippedImages(DeviceFamily family) {
  std::vector<std::vector<uint8_t>> images;
  if (family == DeviceFamily::R4K) {
    images.push_back(ReadProgramFile(u"DefaultData_1.bin"));
  }
  for (int n = 1; n <= kPresetCount; ++n) {
    const base::CWideString name = PresetFileName(family, n);
    if (!name.IsEmpty()) images.push_back(ReadProgramFile(name.Str()));
  }
  return images;
}

bool SameGroup(DeviceFamily a, DeviceFamily b) {
  const auto n8px = [](DeviceFamily f) {
    return f == DeviceFamily::N8PA || f == DeviceFamily::N8PC || f == DeviceFamily::N8RB;
  };
  return a == b || (n8px(a) && n8px(b));
}

TEST(ImageLayouts, ShippedImagesFitTheirFamilyAndNoFamilyOfAnotherGroup) {
  for (const FamilyInfo& source : kFamilies) {
    const auto images = ShippedImages(source.family);
    ASSERT_FALSE(images.empty()) << base::CWideString(source.code).ToUtf8();
    for (size_t i = 0; i < images.size(); ++i) {
      ASSERT_EQ(images[i].size(), source.imageSize);
      for (const FamilyInfo& page : kFamilies) {
        // The shipped N8Px images hold key modes and LED effects all three families know.
        EXPECT_EQ(device::ImageFitsFamily(page.family, images[i]), SameGroup(source.family, page.family))
            << base::CWideString(source.code).ToUtf8() << " image " << i << " on "
            << base::CWideString(page.code).ToUtf8();
      }
    }
  }
}

TEST(ImageLayouts, AKeyHoldsOnlyCodesAKeyCanDo) {
  for (uint8_t code : {0x00, 0x04, 0x29, 0x2C, 0x63, 0x81, 0x98, 0x9C, 0xA0, 0xB7, 0xC5, 0xE0, 0xEF}) {
    EXPECT_TRUE(device::IsKeyboardKeyCode(code)) << int{code};
  }
  for (uint8_t code : {0x01, 0x03, 0x32, 0x64, 0x66, 0x80, 0x83, 0x9D, 0xB8, 0xD2, 0xF0, 0xFF}) {
    EXPECT_FALSE(device::IsKeyboardKeyCode(code)) << int{code};
  }
}

TEST(ImageLayouts, AnImageOfAnotherLengthFitsNoFamily) {
  for (const FamilyInfo& page : kFamilies) {
    std::vector<uint8_t> image = ShippedImages(page.family).front();
    image.push_back(0);
    EXPECT_FALSE(device::ImageFitsFamily(page.family, image)) << base::CWideString(page.code).ToUtf8();
    image.resize(image.size() - 2);
    EXPECT_FALSE(device::ImageFitsFamily(page.family, image)) << base::CWideString(page.code).ToUtf8();
  }
}

}  // namespace
