// Emulated N8PA mouse, in two variants: three key modes and ten fire-macro
// slots, or (LED-strip variant) two key modes, seven slots, LED strip,
// voice control and LED power. It resets after a report-rate change and
// after an image write, staying reachable, and reports back through the
// reset callback.
#include "vendor/emu/N8pxExports.h"

namespace {

using emu::Device;

// The shared n8px bodies call this and FireSlots through kTraits with the current device on each
// use, so the limits follow the variant.
int32_t Profiles(const Device& d) { return d.variant() ? 2 : 3; }
int32_t FireSlots(const Device& d) {
  return d.variant() ? N8PA_STRIP_FIRE_SLOT_COUNT : N8PX_FIRE_SLOT_COUNT;
}
const n8px::Traits kTraits{Profiles, FireSlots, N8PX_FIRE_BUFFER_SIZE, N8PX_MACRO_DATA_FIELD_SIZE};
// A report-rate set resets the mouse, which reports back through the reset callback.
constexpr bool kReportsReset = true;

bool SetKeyMode(Device& d, uint8_t* image, int32_t mode) {
  // Variant 0 takes modes 0 to 2, other variants 0 and 1. A refused mode leaves the image
  // untouched.
  if (!emu::InRange(mode, 0, Profiles(d) - 1)) return false;
  image[n8px::kMode] = static_cast<uint8_t>(mode);
  return true;
}

void Preset(int index, uint8_t* image) {
  // Must come first, because PresetCommon clears the whole image. No device is at hand here, so
  // bindings for three modes and all ten fire records are written even for the LED-strip variant;
  // the traits limit which of them a call can reach.
  n8px::PresetCommon(index, 3, n8px::kStagedFireBlocks, image);
  image[n8px::kPower] = 0;
  for (int i = 0; i < N8PA_LED_SWITCH_COUNT; ++i) {
    // Preset 1 gives 1, 2, 3, 0 and so on, so neighbouring switches differ.
    image[n8px::kSwitches + i] = static_cast<uint8_t>((i + index) % 4);
  }
  // The two voice bytes after this one stay zero from the clearing above.
  image[n8px::kVoice] = static_cast<uint8_t>(1 + index);
  for (int z = 0; z < N8PA_LED_ZONE_COUNT; ++z) {
    // Zone 2 starts at 832 + 6 = 838 and, in preset 1, holds 2, 16, 0x81.
    uint8_t* zone = image + n8px::kZones + 3 * z;
    zone[0] = static_cast<uint8_t>(z);
    zone[1] = static_cast<uint8_t>(index * 16);
    zone[2] = static_cast<uint8_t>(0x80 | index);
  }
}

const emu::Family kFamily{"N8PA", VENDOR_IMAGE_SIZE, Preset, n8px::KeyMode, n8px::DpiLevel,
                          SetKeyMode, n8px::SetDpiLevel, true};

}  // namespace

N8PX_DEFINE_DEVICE(kFamily)

extern "C" {

int32_t InitMCUDevice_N8PA(int32_t vendorId, int32_t productId, int32_t) {
  return n8px::Open(__func__, vendorId, productId);
}
int32_t ReadDeviceData_N8PA(int32_t* variant) { return n8px::ReadAll(__func__, variant); }
int32_t EEPROM_Save_Configuration_N8PA(uint8_t* image) {
  return n8px::SaveImage(__func__, image, VENDOR_IMAGE_SIZE);
}
int32_t EEPROM_Write_Configuration_N8PA(const uint8_t* image, int32_t) {
  // The last argument is ignored: WriteImage copies VENDOR_IMAGE_SIZE bytes, so image must hold
  // that many. Passing true picks reset() over restart().
  return n8px::WriteImage(__func__, image, true);
}

int32_t Device_SetResetCallBack_N8PA(VendorResetCallback callback, void* context) {
  EMU_ENTER_ANYTIME();
  call.device().setResetCallback(callback, context);
  return call.ret(0);
}

N8PX_DEFINE_COMMON_ENTRY_POINTS(N8PA)

int32_t Device_Get_LED_Breath_Rate_N8PA(int32_t* speed, int32_t* brightness) {
  EMU_ENTER();
  if (!speed || !brightness) return call.ret(1);
  *speed = call.image()[n8px::kBreathRate];
  *brightness = call.image()[n8px::kBreathRate + 1];
  return call.ret(0);
}

int32_t Device_Set_LED_Breath_Rate_N8PA(int32_t speed, int32_t brightness) {
  // SetBytes checks both values before storing either, so one bad value leaves the old pair whole.
  return n8px::SetBytes(__func__, n8px::kBreathRate, {speed, brightness});
}

int32_t Devcie_Get_Led_Mode_Data_N8PA(uint8_t* switches) {
  EMU_ENTER();
  if (!switches) return call.ret(1);
  std::memcpy(switches, call.image() + n8px::kSwitches, N8PA_LED_SWITCH_COUNT);
  return call.ret(0);
}

int32_t Devcie_Set_Led_Mode_Data_N8PA(const uint8_t* switches) {
  EMU_ENTER();
  if (!switches) return call.ret(1);
  std::memcpy(call.image() + n8px::kSwitches, switches, N8PA_LED_SWITCH_COUNT);
  call.changed();
  return call.ret(0);
}

int32_t Devcie_Get_LED_Power_N8PA(int32_t* v) { return emu::GetU8(__func__, n8px::kPower, v); }
int32_t Devcie_Set_LED_Power_N8PA(int32_t v) { return emu::SetU8(__func__, n8px::kPower, v, 0, 1); }

int32_t Devcie_Get_Uart_Led_Data_N8PA(int32_t zone, uint8_t* d0, uint8_t* d1, uint8_t* d2) {
  // The zone is checked before the cast, since a negative one would become a huge offset. The null
  // output makes GetBytes return 1 before it reads anything, so a bad zone still goes through the
  // usual call entry under this name.
  if (!emu::InRange(zone, 0, N8PA_LED_ZONE_COUNT - 1)) return n8px::GetBytes(__func__, 0, {nullptr});
  return n8px::GetBytes(__func__, n8px::kZones + 3 * static_cast<size_t>(zone), {d0, d1, d2});
}

int32_t Devcie_Set_Uart_Led_Data_N8PA(int32_t zone, int32_t d0, int32_t d1, int32_t d2) {
  // -1 is not a byte, so SetBytes returns 1 before it touches offset 0.
  if (!emu::InRange(zone, 0, N8PA_LED_ZONE_COUNT - 1)) return n8px::SetBytes(__func__, 0, {-1});
  return n8px::SetBytes(__func__, n8px::kZones + 3 * static_cast<size_t>(zone), {d0, d1, d2});
}

int32_t Device_Get_Uart_Led_Voice_Control_N8PA(uint8_t* level, uint8_t* enable, uint8_t* test) {
  return n8px::GetBytes(__func__, n8px::kVoice, {level, enable, test});
}

int32_t Device_Set_Uart_Led_Voice_Control_N8PA(int32_t level, int32_t enable, int32_t test) {
  return n8px::SetBytes(__func__, n8px::kVoice, {level, enable, test});
}

}  // extern "C"
