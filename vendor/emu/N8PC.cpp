// Emulated N8PC mouse: three key modes, ten fire-macro slots of 32 bytes,
// a one-value breath rate. It restarts after an image write and after a
// report-rate set.
#include "vendor/emu/N8pxExports.h"

namespace {

using emu::Device;

int32_t Profiles(const Device&) { return 3; }
int32_t FireSlots(const Device&) { return N8PX_FIRE_SLOT_COUNT; }
const n8px::Traits kTraits{Profiles, FireSlots, N8PC_FIRE_BUFFER_SIZE, N8PX_MACRO_DATA_FIELD_SIZE};
// A report-rate set restarts the mouse: it leaves and comes back.
constexpr bool kReportsReset = false;

bool SetKeyMode(Device&, uint8_t* image, int32_t mode) {
  if (!emu::InRange(mode, 0, 2)) return false;
  image[n8px::kMode] = static_cast<uint8_t>(mode);
  return true;
}

void Preset(int index, uint8_t* image) { n8px::PresetCommon(index, 3, n8px::kStagedFireBlocks, image); }

const emu::Family kFamily{"N8PC", VENDOR_IMAGE_SIZE, Preset, n8px::KeyMode, n8px::DpiLevel,
                          SetKeyMode, n8px::SetDpiLevel, true};

}  // namespace

N8PX_DEFINE_DEVICE(kFamily)

extern "C" {

int32_t InitMCUDevice_N8PC(int32_t vendorId, int32_t productId, int32_t) {
  return n8px::Open(__func__, vendorId, productId);
}
int32_t ReadDeviceData_N8PC(void) { return n8px::ReadAll(__func__, nullptr); }
int32_t EEPROM_Save_Configuration_N8PC(uint8_t* image) {
  return n8px::SaveImage(__func__, image, VENDOR_IMAGE_SIZE);
}
int32_t EEPROM_Write_Configuration_N8PC(const uint8_t* image, int32_t) {
  return n8px::WriteImage(__func__, image, false);
}

N8PX_DEFINE_COMMON_ENTRY_POINTS(N8PC)

int32_t Device_Get_LED_Breath_Rate_N8PC(int32_t* speed) {
  return emu::GetU8(__func__, n8px::kBreathRate, speed);
}

int32_t Device_Set_LED_Breath_Rate_N8PC(int32_t speed) {
  return emu::SetU8(__func__, n8px::kBreathRate, speed, 0, 255);
}

}  // extern "C"
