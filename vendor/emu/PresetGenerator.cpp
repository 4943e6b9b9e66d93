// Writes the shipped preset images and the keyboard's default image, taking
// each from its emulated device library so the files always match the
// emulated formats. Usage: emu_presets <folder holding the libraries>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vendor/EmuControl.h"

namespace {

// Builds the image files by asking each device library for its presets and saving the returned
// bytes. For each table row, main runs Image and then WriteFile three times, reusing one vector,
// and finally does the same once for the R4K default image. The first failure ends the run with
// status 1, leaving files already finished in place.
struct Output {
  int family;
  const char* stem;  // file names are <stem>_Cfg1.bin .. _Cfg3.bin
};

// Writes to a temporary name and renames it last, so a failed write never leaves a partial file
// under the final name. The fclose result counts too, because buffered bytes may fail only when
// flushed there.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool Image(const std::string& folder, int family, int preset, std::vector<uint8_t>& out) {
  const std::string path = folder + "/" + kVendorLibraryNames[family];
  // RTLD_LOCAL matters because the libraries define the same emu:: function names, which must not
  // resolve across them.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "emu_presets: %s\n", dlerror());
    return false;
  }
  auto fn = reinterpret_cast<PFN_emu_preset_image>(dlsym(lib, "emu_preset_image"));
  out.assign(VENDOR_DRIVER_IMAGE_SIZE, 0);
  // A missing symbol becomes -1 and so takes the same failure path as a refused preset.
  const int32_t size = fn ? fn(preset, out.data(), static_cast<int32_t>(out.size())) : -1;
  if (size <= 0) return false;
  out.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emu_presets <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  static const Output kOutputs[] = {{VENDOR_FAMILY_T2W, "VMQTT2wData"},
                                    {VENDOR_FAMILY_T2W_DRIVER, "Driver_VMQTT2wData"},
                                    {VENDOR_FAMILY_N8PA, "VMQTN8PABData"},
                                    {VENDOR_FAMILY_N8PC, "VMQTN8PCBData"},
                                    {VENDOR_FAMILY_N8RB, "VMQTN8Px005AData"}};
  std::vector<uint8_t> image;
  for (const auto& out : kOutputs) {
    for (int n = 0; n < 3; ++n) {
      // Presets count from 0 but file names from 1, so preset 2 becomes _Cfg3.bin.
      const std::string path = folder + "/" + out.stem + "_Cfg" + std::to_string(n + 1) + ".bin";
      if (!Image(folder, out.family, n, image) || !WriteFile(path, image)) {
        std::fprintf(stderr, "emu_presets: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (!Image(folder, VENDOR_FAMILY_R4K, 0, image) || !WriteFile(folder + "/DefaultData_1.bin", image)) {
    std::fprintf(stderr, "emu_presets: cannot write DefaultData_1.bin\n");
    return 1;
  }
  return 0;
}
