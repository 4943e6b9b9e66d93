// Emulated N8RB mouse: two key modes, seven fire-macro slots, macros up to
// 488 bytes, a breath-rate pair per RGB flag, switch-mode key groups and the
// random time. It restarts after an image write and after a report-rate set.
#include "vendor/emu/N8pxExports.h"

namespace {

using emu::Device;

int32_t Profiles(const Device&) { return 2; }
int32_t FireSlots(const Device&) { return N8RB_FIRE_SLOT_COUNT; }
// The macro data size here caps a new macro's length, the length CheckMacroLength accepts and what
// a get copies out.
const n8px::Traits kTraits{Profiles, FireSlots, N8PX_FIRE_BUFFER_SIZE, N8RB_MACRO_DATA_FIELD_SIZE};
// A report-rate set restarts the mouse: it leaves and comes back.
constexpr bool kReportsReset = false;

bool SetKeyMode(Device&, uint8_t* image, int32_t mode) {
  if (!emu::InRange(mode, 0, 1)) return false;
  image[n8px::kMode] = static_cast<uint8_t>(mode);
  return true;
}

void Preset(int index, uint8_t* image) {
  // Bindings are filled for two modes, leaving the third mode's area zero. Fire records past the
  // seventh have empty buffers and get only colours, and FireSlots keeps them out of reach.
  n8px::PresetCommon(index, 2, n8px::kOneStageFireBlocks, image);
  for (int k = 0; k < 4; ++k) {
    // Groups 2 and 4 get keys, at 108 to 111 and 116 to 119; the other groups stay zero. In preset
    // 1, group 2 holds 5, 6, 7, 8.
    image[n8px::kCombo + 4 * 2 + k] = static_cast<uint8_t>(0x04 + k + index);
    image[n8px::kCombo + 4 * 4 + k] = static_cast<uint8_t>(0x1E + k);
  }
  emu::PutLe32(image + n8px::kRandomTime, index == 1 ? 30 : 0);
}

const emu::Family kFamily{"N8RB", VENDOR_IMAGE_SIZE, Preset, n8px::KeyMode, n8px::DpiLevel,
                          SetKeyMode, n8px::SetDpiLevel, true};

// Offset of the speed byte, with brightness right after it. Flag 0 gives 12 and any other value
// 14, so the two pairs do not overlap.
size_t RatePair(int32_t rgbFlag) { return n8px::kBreathRate + (rgbFlag ? 2 : 0); }

}  // namespace

N8PX_DEFINE_DEVICE(kFamily)

extern "C" {

int32_t InitMCUDevice_N8RB(int32_t vendorId, int32_t productId, int32_t) {
  return n8px::Open(__func__, vendorId, productId);
}
int32_t ReadDeviceData_N8RB(void) { return n8px::ReadAll(__func__, nullptr); }

// 0: taken, and the mouse restarts.
int32_t EEPROM_Write_Configuration_N8RB(const uint8_t* image, int32_t) {
  return n8px::WriteImage(__func__, image, false);
}

int32_t Devcie_Get_Device_Data_N8RB(uint8_t* image, int32_t size) {
  return n8px::SaveImage(__func__, image, size);
}

N8PX_DEFINE_COMMON_ENTRY_POINTS(N8RB)

int32_t Device_Get_LED_Breath_Rate_N8RB(int32_t* speed, int32_t* brightness, int32_t rgbFlag) {
  EMU_ENTER();
  if (!speed || !brightness) return call.ret(1);
  *speed = call.image()[RatePair(rgbFlag)];
  *brightness = call.image()[RatePair(rgbFlag) + 1];
  return call.ret(0);
}

int32_t Device_Set_LED_Breath_Rate_N8RB(int32_t speed, int32_t brightness, int32_t rgbFlag) {
  return n8px::SetBytes(__func__, RatePair(rgbFlag), {speed, brightness});
}

int32_t Devcie_Get_Combo_Key_N8RB(int32_t group, uint8_t* k0, uint8_t* k1, uint8_t* k2,
                                  uint8_t* k3) {
  // The null output stands for a refusal: GetBytes returns 1 without reading.
  if (!emu::InRange(group, 0, n8px::kComboGroups - 1)) return n8px::GetBytes(__func__, 0, {nullptr});
  // Group 7 is the last, at 100 + 28 = 128 to 131, short of the bindings at 136.
  return n8px::GetBytes(__func__, n8px::kCombo + 4 * static_cast<size_t>(group), {k0, k1, k2, k3});
}

int32_t Devcie_Set_Combo_Key_N8RB(int32_t group, int32_t k0, int32_t k1, int32_t k2, int32_t k3) {
  // The -1 fails the byte check in SetBytes, so a bad group returns 1 and offset 0 is not written.
  if (!emu::InRange(group, 0, n8px::kComboGroups - 1)) return n8px::SetBytes(__func__, 0, {-1});
  return n8px::SetBytes(__func__, n8px::kCombo + 4 * static_cast<size_t>(group), {k0, k1, k2, k3});
}

int32_t Device_Get_Increased_Random_Time(int32_t* value) {
  EMU_ENTER();
  if (!value) return call.ret(1);
  *value = emu::GetLe32(call.image() + n8px::kRandomTime);
  return call.ret(0);
}

int32_t Device_Set_Increased_Random_Time(int32_t value) {
  EMU_ENTER();
  // Zero is accepted; negatives are refused before the image changes. The value fills bytes 32 to
  // 35, right up to the fire keys at 36.
  if (value < 0) return call.ret(1);
  emu::PutLe32(call.image() + n8px::kRandomTime, value);
  call.changed();
  return call.ret(0);
}

}  // extern "C"
