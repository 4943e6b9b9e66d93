// Emulated T2W driver variant. Image (40,960 bytes): the shared front, the
// four state bytes at 160..163, macro buffer from 224, button bindings at
// the end.
#include "vendor/emu/T2wCommon.h"

namespace {

using emu::Device;
using namespace t2w;

// Exposes the driver variant's C entry points over a single emulated device whose whole state is
// one byte image. Most exports pass their function name and the layout below, or a field offset,
// to shared helpers that check arguments and read or write the image in place. The open and LED
// calls instead meet in SetState, which rewrites the state bytes. Presets fill the same image, so
// a setter's result shows up in both the matching getter and the full image read. The bindings
// take 2 x 32 x 3 = 192 bytes from here, and their start is also where macro data must end.
constexpr size_t kButtons = 40704;
// Macros may start anywhere from 256 (their name field then starts at 224).
constexpr Layout kLayout{VENDOR_DRIVER_IMAGE_SIZE, kButtons, 256, kButtons,
                         T2W_DRIVER_MACRO_DATA_SIZE, true};
constexpr uint8_t kDefaultState[T2W_DRIVER_STATE_SIZE] = {0x01, 0x02, 0xFF, 0x04};

void Preset(int index, uint8_t* image) {
  PresetFront(kLayout, index, image);
  // Must follow PresetFront, which zeroes the whole image first.
  std::memcpy(image + T2W_DRIVER_STATE_OFFSET, kDefaultState, T2W_DRIVER_STATE_SIZE);
  // Byte 0 of the state is the active level.
  image[kCurrent] = static_cast<uint8_t>(1 + index);
  // Replaces the default first state byte so that it agrees with the front: preset 2 stores 3 in
  // both places.
  image[T2W_DRIVER_STATE_OFFSET] = image[kCurrent];
  if (index == 2) {
    const char16_t name[] = u"Demo";
    uint8_t* field = image + T2W_DRIVER_MACRO_FIRST_ADDRESS - T2W_MACRO_NAME_FIELD_SIZE;
    for (int i = 0; i < 4; ++i) {
      // Name characters are stored high byte first, so 'D' becomes 00 44. The rest of the field
      // stays zero from PresetFront.
      field[2 * i] = static_cast<uint8_t>(name[i] >> 8);
      field[2 * i + 1] = static_cast<uint8_t>(name[i]);
    }
    // Bytes 1 and 2 are the big-endian length, here 4. MacroSize adds the 3 bytes up to and
    // including that field, giving 7, the size of this array with its check byte.
    uint8_t data[7] = {0x01, 0x00, 0x04, 0x00, 0x00, 0xFC, 0};
    data[6] = emu::T2wCheckByte(data, 6);
    std::memcpy(image + T2W_DRIVER_MACRO_FIRST_ADDRESS, data, sizeof data);
    // Button 5 is the first one PresetFront leaves unbound. Its binding carries the macro's image
    // offset, high byte first.
    uint8_t* binding = image + ButtonAt(kLayout, 0, 5);
    binding[0] = 6;
    binding[1] = T2W_DRIVER_MACRO_FIRST_ADDRESS >> 8;
    binding[2] = T2W_DRIVER_MACRO_FIRST_ADDRESS & 0xFF;
  }
}

const emu::Family kFamily{"T2W_Driver", VENDOR_DRIVER_IMAGE_SIZE, Preset, KeyMode, DpiLevel,
                          SetKeyMode, SetDpiLevel, false};

// Works on the call its caller has already opened. Each value keeps only its low byte, so -1 is
// stored as 0xFF.
int32_t SetState(emu::Device::Call& call, int32_t s0, int32_t s1, int32_t s2, int32_t s3) {
  uint8_t* state = call.image() + T2W_DRIVER_STATE_OFFSET;
  const int32_t values[4] = {s0, s1, s2, s3};
  for (int i = 0; i < 4; ++i) state[i] = static_cast<uint8_t>(values[i]);
  call.changed();
  return call.ret(0);
}

}  // namespace

namespace emu {
const Family& ThisFamily() { return kFamily; }
Device& ThisDevice() {
  // Built on first use and then kept, so all exports share one image.
  static Device device(kFamily);
  return device;
}
}  // namespace emu

using emu::GetU16;
using emu::GetU8;
using emu::SetU16;
using emu::SetU8;

extern "C" {

// The program hands its saved state bytes over on every open.
int32_t InitMCUDevice_T2W_Driver(int32_t vendorId, int32_t productId, int32_t s0, int32_t s1,
                                 int32_t s2, int32_t s3) {
  EMU_ENTER();
  // Mismatched ids return 1 before any state byte is written.
  if (!call.device().idsMatch(vendorId, productId)) return call.ret(1);
  return SetState(call, s0, s1, s2, s3);
}

int32_t ReadMCUDevice_T2W_Driver(void) { return ReadAll(__func__); }

// Nothing is left to flush here, because the setters write straight into the image.
int32_t WriteMCUDevice_T2W_Driver(void) {
  EMU_ENTER();
  return call.ret(0);
}

int32_t Device_Get_Device_Data_T2W_Driver(uint8_t* image, int32_t size) {
  return GetImage(kLayout, __func__, image, size);
}

// The third argument is ignored.
int32_t Device_Set_Device_Data_T2W_Driver(const uint8_t* image, int32_t size, int32_t) {
  return SetImage(kLayout, __func__, image, size);
}

int32_t Device_WriteLedCPIData_T2W_Driver(int32_t s0, int32_t s1, int32_t s2, int32_t s3) {
  EMU_ENTER();
  return SetState(call, s0, s1, s2, s3);
}

int32_t Device_Get_Pro_File_Data_T2W_Driver(int32_t profile, int32_t button, uint8_t* type,
                                            uint8_t* b1, uint8_t* b2) {
  return GetButton(kLayout, __func__, profile, button, type, b1, b2);
}

int32_t Device_Set_Pro_File_Data_T2W_Driver(int32_t profile, int32_t button, int32_t type,
                                            int32_t b1, int32_t b2) {
  return SetButton(kLayout, __func__, profile, button, type, b1, b2);
}

int32_t Device_Get_Macro_Buffer_T2W_Driver(int32_t address, uint8_t* name, uint8_t* data) {
  return GetMacro(kLayout, __func__, address, name, data);
}

// The byte count comes from the length field inside data, so the caller's buffer must really hold
// that many bytes. A macro that would run into the bindings is refused with 1.
int32_t Device_Set_Macro_Buffer_T2W_Driver(int32_t address, const uint8_t* name,
                                           const uint8_t* data) {
  return SetMacro(kLayout, __func__, address, name, data);
}

int32_t Device_Get_Key_Mode_T2W_Driver(int32_t* v) { return GetU8(__func__, kMode, v); }
int32_t Device_Set_Key_Mode_T2W_Driver(int32_t v) { return SetU8(__func__, kMode, v, 0, T2W_PROFILE_COUNT - 1); }
int32_t Device_Get_CPI_Step_T2W_Driver(int32_t* v) { return GetU8(__func__, kStep, v); }
int32_t Device_Set_CPI_Step_T2W_Driver(int32_t v) { return SetU8(__func__, kStep, v, 2, T2W_DPI_LEVEL_COUNT); }
int32_t Device_Get_Current_CPI_T2W_Driver(int32_t* v) { return GetU8(__func__, kCurrent, v); }
int32_t Device_Set_Current_CPI_T2W_Driver(int32_t v) { return SetU8(__func__, kCurrent, v, 0, 255); }
// Levels count from 0 here but from 1 in the RGB calls: value level 0 and colour level 1 share one
// table entry. The value is a slider position, so 7 means 800 DPI.
int32_t Device_Get_CPI_Value_T2W_Driver(int32_t* v, int32_t level) { return GetCpiValue(__func__, v, level); }
int32_t Device_Set_CPI_Value_T2W_Driver(int32_t v, int32_t level) { return SetCpiValue(__func__, v, level); }
int32_t Device_Get_CPI_RGB_T2W_Driver(int32_t* r, int32_t* g, int32_t* b, int32_t level) {
  return GetCpiRgb(__func__, r, g, b, level);
}
int32_t Device_Set_CPI_RGB_T2W_Driver(int32_t r, int32_t g, int32_t b, int32_t level) {
  return SetCpiRgb(__func__, r, g, b, level);
}
int32_t Device_Get_Fire_Count_T2W_Driver(int32_t* v) { return GetFireCount(__func__, v); }
int32_t Device_Set_Fire_Count_T2W_Driver(int32_t v) { return SetFireCount(__func__, v); }
int32_t Device_Get_Fire_Time_T2W_Driver(int32_t* v) { return GetU16(__func__, kFireTime, v); }
// The field is 16 bits wide, yet the accepted range stops at 255.
int32_t Device_Set_Fire_Time_T2W_Driver(int32_t v) { return SetU16(__func__, kFireTime, v, 0, 255); }

}  // extern "C"
