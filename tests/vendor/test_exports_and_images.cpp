// What the libraries export, and the images shipped beside them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/vendor/EmuTestSupport.h"

namespace {

using namespace emutest;

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new TempHomeEnvironment);

// Ties a family number to its list of exported names. The number does double duty in the export
// test below, where it also indexes kVendorLibraryNames and expectedCounts.
struct FamilyExports {
  int family;
  const char* const* names;
  size_t count;
};

const FamilyExports kExports[] = {
    {VENDOR_FAMILY_R4K, kVendorExports_R4K, VENDOR_EXPORT_COUNT(kVendorExports_R4K)},
    {VENDOR_FAMILY_T2W, kVendorExports_T2W, VENDOR_EXPORT_COUNT(kVendorExports_T2W)},
    {VENDOR_FAMILY_T2W_DRIVER, kVendorExports_T2W_Driver,
     VENDOR_EXPORT_COUNT(kVendorExports_T2W_Driver)},
    {VENDOR_FAMILY_N8PA, kVendorExports_N8PA, VENDOR_EXPORT_COUNT(kVendorExports_N8PA)},
    {VENDOR_FAMILY_N8PC, kVendorExports_N8PC, VENDOR_EXPORT_COUNT(kVendorExports_N8PC)},
    {VENDOR_FAMILY_N8RB, kVendorExports_N8RB, VENDOR_EXPORT_COUNT(kVendorExports_N8RB)},
};

// Runs nm on the library, sends its output to a file in a temporary folder and collects the third
// column of each line. A nonzero exit gives an empty set, so a caller comparing against expected
// names fails instead of passing unnoticed.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> names;
  testsupport::ScopedTempFolder folder("kelvorin-nm");
  const std::filesystem::path listing = folder.Path() / "symbols.txt";
  testsupport::ChildProcess::Options options;
  // Without --defined-only the listing would also hold the symbols the library imports, and the
  // exact comparison could not hold. Going through env finds nm on the PATH.
  options.arguments = {"nm", "-D", "--defined-only", path};
  options.output = listing;
  testsupport::ChildProcess nm = testsupport::ChildProcess::Start("/usr/bin/env", options);
  if (nm.WaitForExit(std::chrono::seconds(60)) != 0) return names;
  std::ifstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // Each width in the sscanf below is one less than its array, which leaves room for the
    // terminator. A line without three fields is skipped.
    char address[64], type[8], name[400];
    if (std::sscanf(line.c_str(), "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  return names;
}

TEST(EmuExports, EachLibraryExportsExactlyItsEntryPointsAndTheControls) {
  // Indexed by family number, not by position in kExports. Keeping the counts apart from the lists
  // means that a name dropped from both a list and its library still fails.
  const size_t expectedCounts[] = {12, 47, 24, 40, 31, 35};
  for (const auto& fam : kExports) {
    SCOPED_TRACE(kVendorLibraryNames[fam.family]);
    EXPECT_EQ(fam.count, expectedCounts[fam.family]);
    std::set<std::string> expected(fam.names, fam.names + fam.count);
    // The set folds repeats together, so a name listed twice makes it smaller than the count.
    EXPECT_EQ(expected.size(), fam.count) << "duplicate name in the list";
    for (const char* control : kEmuControlExports) expected.insert(control);
    // Equality works both ways: a missing entry point fails, and so does a helper symbol that
    // leaks out of the library.
    EXPECT_EQ(DefinedDynamicSymbols(LibraryPath(fam.family)), expected);
  }
}

TEST(EmuExports, SpellingsThatLookWrongAreTheRealNames) {
  const std::set<std::string> n8rb = DefinedDynamicSymbols(LibraryPath(VENDOR_FAMILY_N8RB));
  for (const char* name : {"Device_Get_Increased_Random_Time", "Device_Set_Increased_Random_Time",
                           "Devcie_Get_Key_Mode_N8RB", "Devcie_Get_Device_Data_N8RB"}) {
    EXPECT_TRUE(n8rb.count(name)) << name;
  }
  EXPECT_TRUE(DefinedDynamicSymbols(LibraryPath(VENDOR_FAMILY_N8PA)).count("Devcie_Set_Led_Mode_Data_N8PA"));
  for (int f = 0; f < VENDOR_FAMILY_COUNT; ++f) {
    EXPECT_NE(Get<void*>(f, kVendorOpenNames[f]), nullptr) << kVendorOpenNames[f];
  }
}

// A file that cannot be opened gives an empty vector, which the size checks in the callers then
// report.
std::vector<uint8_t> ReadBin(const std::string& name) {
  std::ifstream in(std::string(EMU_LIBRARY_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EmuImages, ThreeDistinctPresetsPerFamilyBesideTheLibraries) {
  const struct {
    const char* stem;
    size_t size;
  } kPresets[] = {{"VMQTT2wData", VENDOR_IMAGE_SIZE},
                  {"Driver_VMQTT2wData", VENDOR_DRIVER_IMAGE_SIZE},
                  {"VMQTN8PABData", VENDOR_IMAGE_SIZE},
                  {"VMQTN8PCBData", VENDOR_IMAGE_SIZE},
                  {"VMQTN8Px005AData", VENDOR_IMAGE_SIZE}};
  for (const auto& preset : kPresets) {
    std::vector<std::vector<uint8_t>> images;
    for (int n = 1; n <= 3; ++n) {
      images.push_back(ReadBin(std::string(preset.stem) + "_Cfg" + std::to_string(n) + ".bin"));
      EXPECT_EQ(images.back().size(), preset.size) << preset.stem << n;
    }
    // Three comparisons are needed to cover the pairs, since 1 differing from 2 and 2 from 3 would
    // still allow 1 to equal 3.
    EXPECT_NE(images[0], images[1]) << preset.stem;
    EXPECT_NE(images[1], images[2]) << preset.stem;
    EXPECT_NE(images[0], images[2]) << preset.stem;
  }
}

// The keys the keyboard page lays out.
constexpr size_t kKeyboardKeys = 87;

TEST(EmuImages, KeyboardDefaultImageHoldsTheDefaultKeyBytes) {
  const std::vector<uint8_t> image = ReadBin("DefaultData_1.bin");
  // Has to stop the test on a mismatch, because the code below indexes the image without further
  // bounds checks.
  ASSERT_EQ(image.size(), size_t{VENDOR_IMAGE_SIZE});
  for (int p = 0; p < 2; ++p) {
    // The offsets are written out as numbers so that a changed macro is noticed. Both profiles
    // give the same FN distance: 264 - 80 = 184 and 488 - 304 = 184.
    const size_t base = p == 0 ? 80 : 304;
    const size_t fn = p == 0 ? 264 : 488;
    EXPECT_EQ(base, static_cast<size_t>(R4K_IMAGE_PROFILE_OFFSET(p)));
    EXPECT_EQ(fn, base + R4K_PROFILE_FN_OFFSET);
    // Each key does what its cap says: 87 keys, each its own code, then none.
    const std::set<uint8_t> codes(image.begin() + base, image.begin() + base + kKeyboardKeys);
    // 87 distinct values in 87 bytes leave no room for a repeated code.
    EXPECT_EQ(codes.size(), kKeyboardKeys) << p;
    EXPECT_EQ(codes.count(0), 0u) << p;
    for (size_t i = kKeyboardKeys; i < size_t{R4K_PROFILE_KEY_COUNT}; ++i) {
      EXPECT_EQ(image[base + i], 0) << p << " key " << i;
    }
    // Pairs of key index and expected code. For example, key 0x01 of profile 0 sits at byte 80 + 1
    // = 81 and must hold 0x3A.
    for (const auto& [key, code] : {std::pair<size_t, int>{0x00, 0x29}, {0x01, 0x3A}, {0x33, 0x04}, {0x4C, 0x81},
                                    {0x4F, 0x2C}, {0x56, 0x4F}}) {
      EXPECT_EQ(image[base + key], code) << p << " key " << key;
    }
    // The FN codes run upward from 0x3A, so FN key 0 holds 0x3A and FN key 1 holds 0x3B.
    for (int k = 0; k < R4K_FN_KEY_COUNT; ++k) EXPECT_EQ(image[fn + k], 0x3A + k) << p << " FN" << k;
  }
}

class EmuKeyboardDefaults : public EmuTest {};

TEST_F(EmuKeyboardDefaults, ResetToDefaultsShowsEveryKeyAtItsDefaultCode) {
  const int f = VENDOR_FAMILY_R4K;
  // Profile 0 is first filled with 0x55, so the comparison below can only succeed if the image
  // write really replaced it.
  std::vector<uint8_t> record(R4K_PROFILE_RECORD_SIZE, 0x55);
  ASSERT_EQ(FN(f, Device_WriteProFileData)(0, record.data()), 0);
  std::vector<uint8_t> image = ReadBin("DefaultData_1.bin");
  ASSERT_EQ(FN(f, Device_WriteEEpromData)(image.data()), 0);
  ASSERT_EQ(FN(f, Device_ReloadDevice)(), 0);
  for (int p = 0; p < 2; ++p) {
    // Eight extra bytes of 0xEE follow the record, to show whether the call writes beyond its end.
    std::vector<uint8_t> got(R4K_PROFILE_RECORD_SIZE + 8, 0xEE);
    ASSERT_EQ(FN(f, Device_GetProFileData)(p, got.data()), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + R4K_PROFILE_RECORD_SIZE,
                           image.begin() + R4K_IMAGE_PROFILE_OFFSET(p)));
    EXPECT_EQ(got[R4K_PROFILE_RECORD_SIZE], 0xEE) << "wrote past the record";
  }
}

}  // namespace
