// Emulated R4K keyboard. Image: LED records at 16, active profile at 24,
// profile p's 216-byte key record at 80 + 224p (the default image's layout),
// six macro slots of {present, name in machine order, data} from 560.
#include "vendor/emu/Core.h"

namespace {

using emu::Device;

constexpr size_t kLed = 16;
constexpr size_t kProfile = 24;
constexpr size_t kMacro = 560;
constexpr size_t kMacroStride = 180;
constexpr size_t kMacroName = 4;
constexpr size_t kMacroData = kMacroName + R4K_MACRO_NAME_SIZE;

size_t MacroAt(int32_t slot) { return kMacro + kMacroStride * static_cast<size_t>(slot); }

// The keyboard's factory key codes by key position, row by row as the keys
// lie: each key does what its cap says. Positions past the last key hold 0
// (no key).
constexpr uint8_t kFactoryKeys[] = {
    0x29, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45,  // Esc, F1..F12
    0x46, 0x47, 0x48,                                                              // PrtSc, ScrLk, Pause
    0x35, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E,  // ` 1..9 0 - =
    0x2A, 0x49, 0x4A, 0x4B,                                                        // Back, Ins, Home, PgUp
    0x2B, 0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30,  // Tab Q..P [ ]
    0x31, 0x4C, 0x4D, 0x4E,                                                        // \, Del, End, PgDn
    0x39, 0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x28,  // Caps A..L ; ' Enter
    0x82, 0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0x92, 0x52,  // Shift Z../ Shift Up
    0x81, 0x88, 0x84, 0x2C, 0x94, 0x98, 0x65, 0x91,                                // Ctrl Win Alt Space Alt Win Menu Ctrl
    0x50, 0x51, 0x4F,                                                              // Left, Down, Right
};
static_assert(sizeof kFactoryKeys <= R4K_PROFILE_KEY_COUNT);

void Preset(int index, uint8_t* image) {
  std::memset(image, 0, VENDOR_IMAGE_SIZE);
  for (int p = 0; p < R4K_PROFILE_COUNT; ++p) {
    uint8_t* rec = image + R4K_IMAGE_PROFILE_OFFSET(p);
    std::memcpy(rec, kFactoryKeys, sizeof kFactoryKeys);
    for (int k = 0; k < R4K_FN_KEY_COUNT; ++k) {
      rec[R4K_PROFILE_FN_OFFSET + k] = static_cast<uint8_t>(0x3A + k);  // F1..F12
    }
    uint8_t* led = image + kLed + 4 * p;
    led[0] = static_cast<uint8_t>((index + p) % 4);
    led[1] = static_cast<uint8_t>(2 + index);
    led[2] = static_cast<uint8_t>(index == 2 ? 1 : 4);
    led[3] = 0;
  }
  image[kProfile] = 0;
}

int32_t KeyMode(const uint8_t* image) { return image[kProfile]; }
bool SetKeyMode(Device&, uint8_t* image, int32_t mode) {
  if (!emu::InRange(mode, 0, 1)) return false;
  image[kProfile] = static_cast<uint8_t>(mode);
  return true;
}
int32_t NoDpi(const uint8_t*) { return 0; }

const emu::Family kFamily{"R4K", VENDOR_IMAGE_SIZE, Preset, KeyMode, NoDpi, SetKeyMode, nullptr, false};

bool ValidProfile(int32_t p) { return emu::InRange(p, 0, R4K_PROFILE_COUNT - 1); }

}  // namespace

namespace emu {
const Family& ThisFamily() { return kFamily; }
Device& ThisDevice() {
  static Device device(kFamily);
  return device;
}
}  // namespace emu

extern "C" {

int32_t InitMCUDevice(int32_t vendorId, int32_t productId) {
  EMU_ENTER();
  return call.ret(call.device().idsMatch(vendorId, productId) ? 0 : 1);
}

int32_t Device_GetProFileData(int32_t profile, uint8_t* record) {
  EMU_ENTER_ARG(profile);
  if (!ValidProfile(profile) || !record) return call.ret(1);
  std::memcpy(record, call.image() + R4K_IMAGE_PROFILE_OFFSET(profile), R4K_PROFILE_RECORD_SIZE);
  return call.ret(0);
}

int32_t Device_WriteProFileData(int32_t profile, const uint8_t* record) {
  EMU_ENTER();
  if (!ValidProfile(profile) || !record) return call.ret(1);
  std::memcpy(call.image() + R4K_IMAGE_PROFILE_OFFSET(profile), record, R4K_PROFILE_RECORD_SIZE);
  call.changed();
  return call.ret(0);
}

int32_t Device_GetMacroData(int32_t slot, uint8_t* name, uint8_t* data) {
  EMU_ENTER_ARG(slot);
  if (!emu::InRange(slot, 0, R4K_MACRO_SLOT_COUNT - 1) || !name || !data) return call.ret(1);
  const uint8_t* m = call.image() + MacroAt(slot);
  if (m[0] == 0) return call.ret(1);  // empty slot: no caption
  std::memcpy(name, m + kMacroName, R4K_MACRO_NAME_SIZE);
  std::memcpy(data, m + kMacroData, R4K_MACRO_DATA_SIZE);
  return call.ret(0);
}

// The name arrives swapped (high byte first) and is kept little-endian, the
// machine order of the hosts the keyboard's library was made for, which is
// how the read hands it back whatever this host's order.
int32_t Device_WriteMacroData(int32_t slot, const uint8_t* name, const uint8_t* data) {
  EMU_ENTER_ARG(slot);
  if (!emu::InRange(slot, 0, R4K_MACRO_SLOT_COUNT - 1)) return call.ret(-1);
  uint8_t* m = call.image() + MacroAt(slot);
  m[0] = 1;
  std::memset(m + kMacroName, 0, R4K_MACRO_NAME_SIZE + R4K_MACRO_DATA_SIZE);
  if (name) {
    std::memcpy(m + kMacroName, name, R4K_MACRO_NAME_SIZE);
    emu::SwapPairs(m + kMacroName, R4K_MACRO_NAME_SIZE);
  }
  if (data) std::memcpy(m + kMacroData, data, R4K_MACRO_DATA_SIZE);
  call.changed();
  return call.ret(0);
}

int32_t Device_GetProFileIndex(int32_t* profile) {
  EMU_ENTER();
  if (!profile) return call.ret(1);
  *profile = call.image()[kProfile];
  return call.ret(0);
}

int32_t Device_WriteProFileIndex(int32_t profile) {
  EMU_ENTER();
  if (!ValidProfile(profile)) return call.ret(1);
  call.image()[kProfile] = static_cast<uint8_t>(profile);
  call.changed();
  return call.ret(0);
}

// Writes go straight through, so a reload has nothing left to do.
int32_t Device_ReloadDevice(void) {
  EMU_ENTER();
  return call.ret(0);
}

int32_t Device_WriteEEpromData(const uint8_t* image) {
  EMU_ENTER();
  if (!image) return call.ret(1);
  std::memcpy(call.image(), image, VENDOR_IMAGE_SIZE);
  call.device().imageWritten();
  call.changed();
  return call.ret(0);
}

int32_t Device_ReadEEPromData(uint8_t* image) {
  EMU_ENTER();
  if (!image) return call.ret(1);
  std::memcpy(image, call.image(), VENDOR_IMAGE_SIZE);
  return call.ret(0);
}

int32_t Device_GetLedData(int32_t profile, uint8_t* type, uint8_t* speed, uint8_t* brightness,
                          uint8_t* sync) {
  EMU_ENTER();
  if (!ValidProfile(profile) || !type || !speed || !brightness || !sync) return call.ret(1);
  const uint8_t* led = call.image() + kLed + 4 * profile;
  *type = led[0];
  *speed = led[1];
  *brightness = led[2];
  *sync = led[3];
  return call.ret(0);
}

int32_t Device_WriteLedData(int32_t profile, int32_t type, int32_t speed, int32_t brightness,
                            int32_t sync) {
  EMU_ENTER();
  if (!ValidProfile(profile)) return call.ret(1);
  uint8_t* led = call.image() + kLed + 4 * profile;
  led[0] = static_cast<uint8_t>(type);
  led[1] = static_cast<uint8_t>(speed);
  led[2] = static_cast<uint8_t>(brightness);
  led[3] = static_cast<uint8_t>(sync);
  call.changed();
  return call.ret(0);
}

}  // extern "C"
