// Emulated T2W mouse. Image: the shared front, macro buffer 225..1295,
// ten fire records from 1296, button bindings from 1616.
#include <array>

#include "vendor/emu/T2wCommon.h"

namespace {

using emu::Device;
using namespace t2w;

// Answers the T2W mouse's C calls from one in-memory image that a single emu::Device provides.
// Most entry points forward to shared helpers, passing their own name and, where positions differ
// by family, kLayout. The others check their arguments, locate bytes in the image and return
// through call.ret, with 0 for success and 1 for a refusal. Setters change the image at once and
// then call changed, which is why the two write calls have nothing to commit. Preset builds the
// factory image and reaches the device through kFamily.
constexpr size_t kFire = 1296;  // 10 x {macro a,b,c; red,green,blue; y 16-bit; buffer 24}
// Eight bytes of fields plus the 24-byte buffer. Ten records fill 320 bytes and end at 1616,
// exactly where kLayout puts the button bindings, so neither the stride nor the slot count can
// grow alone.
constexpr size_t kFireStride = 32;

// Macros may start anywhere from 257 (their name field then starts at 225).
constexpr Layout kLayout{VENDOR_IMAGE_SIZE, 1616, 257, kFire, T2W_MACRO_DATA_FIELD_SIZE, false};

// Slot 3 gives 1296 + 96 = 1392. Check the slot with ValidFire first: a negative one would wrap to
// a huge offset in the cast.
size_t FireAt(int32_t slot) { return kFire + kFireStride * static_cast<size_t>(slot); }
bool ValidFire(int32_t slot) { return emu::InRange(slot, 0, T2W_FIRE_SLOT_COUNT - 1); }

// One fire record as the mouse leaves the factory: a stage of a gun's recoil
// control, as the rapid-fire panel shows it.
struct FactoryFire {
  uint8_t shots;   // 1..256
  // Signed, and stored as its two's complement byte, so -1 would appear in the buffer as 0xFF.
  int8_t y;        // move per shot
  uint16_t delay;  // between shots, a multiple of 8 (0..2040)
};
// Records 0 to 4 are one gun each, 5 and 6 the two stages of the 5.56 mm
// gun, 7 to 9 the three stages of the 7.62 mm gun.
constexpr std::array<FactoryFire, T2W_FIRE_SLOT_COUNT> kFactoryFire = {{
    {30, 7, 96},   // AKM
    {30, 5, 72},   // M16
    {30, 5, 88},   // M4
    {30, 3, 96},   // UMP9
    {20, 5, 96},   // SCAR-L
    {10, 4, 88},   // 5.56 mm, stage 1
    {20, 6, 88},   // 5.56 mm, stage 2
    {8, 5, 104},   // 7.62 mm, stage 1
    {10, 7, 104},  // 7.62 mm, stage 2
    {12, 9, 104},  // 7.62 mm, stage 3
}};

// The records' fire buffers as the image holds them: the stop flag (off),
// then {0xFD shots - 1, 0, 0}, {0xFA y} and {0xFE delay / 8}, padded with
// zeros.
using FireBuffers = std::array<std::array<uint8_t, T2W_FIRE_BUFFER_SIZE>, T2W_FIRE_SLOT_COUNT>;
// Encodes each table row into nine bytes and leaves the rest zero. The first row, {30, 7, 96},
// becomes 00 FD 1D 00 00 FA 07 FE 0C: 30 - 1 is 0x1D and 96 / 8 is 0x0C. The division drops any
// remainder, hence the rule that delays are multiples of 8.
constexpr FireBuffers FireBuffersOf(const std::array<FactoryFire, T2W_FIRE_SLOT_COUNT>& table) {
  FireBuffers buffers{};
  for (size_t s = 0; s < table.size(); ++s) {
    const FactoryFire& f = table[s];
    buffers[s] = {0x00, 0xFD, static_cast<uint8_t>(f.shots - 1), 0x00, 0x00, 0xFA, static_cast<uint8_t>(f.y),
                  0xFE, static_cast<uint8_t>(f.delay / 8)};
  }
  return buffers;
}
// Evaluated at compile time, so Preset only has to copy finished bytes.
constexpr FireBuffers kFactoryFireBuffers = FireBuffersOf(kFactoryFire);

// Lays the shared front first, then this mouse's fire records, then the demo macro for preset 2
// only. The index also varies the records: preset 2 gets blue 200 and y 2 in every slot.
void Preset(int index, uint8_t* image) {
  PresetFront(kLayout, index, image);
  for (int s = 0; s < T2W_FIRE_SLOT_COUNT; ++s) {
    uint8_t* f = image + FireAt(s);
    f[0] = static_cast<uint8_t>(s);
    // Red rises as green falls, and both stay within a byte: slot 9 gets 225 and 30.
    f[3] = static_cast<uint8_t>(25 * s);
    f[4] = static_cast<uint8_t>(255 - 25 * s);
    f[5] = static_cast<uint8_t>(index * 100);
    // This 16-bit y is separate from the per-shot move inside the fire buffer. It is stored high
    // byte first, as Device_Get_Fire_YAxis_T2W reads it.
    emu::PutBe16(f + 6, static_cast<uint32_t>(index));
    std::memcpy(f + 8, kFactoryFireBuffers[static_cast<size_t>(s)].data(), T2W_FIRE_BUFFER_SIZE);
  }
  if (index == 2) {
    // One macro at the first address, bound to button 5 of profile 0.
    const char16_t name[] = u"Demo";
    // The name field ends where the macro data begins, so the macro's address minus the field size
    // finds it.
    uint8_t* field = image + T2W_MACRO_FIRST_ADDRESS - T2W_MACRO_NAME_FIELD_SIZE;
    for (int i = 0; i < 4; ++i) {
      // Characters are stored high byte first, so "De" becomes 00 44 00 65.
      field[2 * i] = static_cast<uint8_t>(name[i] >> 8);
      field[2 * i + 1] = static_cast<uint8_t>(name[i]);
    }
    uint8_t data[6] = {0x01, 0x04, 0x00, 0x00, 0xFC, 0};
    // The check byte covers the five bytes before it, so it must be computed after they are final.
    data[5] = emu::T2wCheckByte(data, 5);
    std::memcpy(image + T2W_MACRO_FIRST_ADDRESS, data, sizeof data);
    uint8_t* binding = image + ButtonAt(kLayout, 0, 5);
    // The binding holds the macro's address as high byte then low byte; address 257 is stored as
    // 1, 1.
    binding[0] = 6;
    binding[1] = T2W_MACRO_FIRST_ADDRESS >> 8;
    binding[2] = T2W_MACRO_FIRST_ADDRESS & 0xFF;
  }
}

const emu::Family kFamily{"T2W", VENDOR_IMAGE_SIZE, Preset, KeyMode, DpiLevel, SetKeyMode,
                          SetDpiLevel, true};

}  // namespace

namespace emu {
const Family& ThisFamily() { return kFamily; }
// The device is built on the first call and then shared by all entry points in the library.
Device& ThisDevice() {
  static Device device(kFamily);
  return device;
}
}  // namespace emu

using emu::GetU16;
using emu::GetU8;
using emu::SetU16;
using emu::SetU8;

extern "C" {

int32_t InitMCUDevice_T2W(int32_t vendorId, int32_t productId) {
  return t2w::Open(__func__, vendorId, productId);
}

int32_t ReadMCUDevice_T2W(void) { return ReadAll(__func__); }

// Settings are written through as they arrive; the commit only confirms.
int32_t WriteMCUDevice_T2W(void) {
  EMU_ENTER();
  return call.ret(0);
}

// Fire setters have already changed the image, so there is nothing left to write here.
int32_t WriteFireData_T2W(void) {
  EMU_ENTER();
  return call.ret(0);
}

int32_t Device_Get_Device_Data_T2W(uint8_t* image, int32_t size) {
  return GetImage(kLayout, __func__, image, size);
}

// The unnamed third argument is accepted but ignored.
int32_t Device_Set_Device_Data_T2W(const uint8_t* image, int32_t size, int32_t) {
  return SetImage(kLayout, __func__, image, size);
}

int32_t Device_SetCallBack_T2W(VendorChangeCallback callback, void* context) {
  EMU_ENTER_ANYTIME();
  call.device().setChangeCallback(callback, context);
  return call.ret(0);
}

int32_t Device_Get_Pro_File_Data_T2W(int32_t profile, int32_t button, uint8_t* type, uint8_t* b1,
                                     uint8_t* b2) {
  return GetButton(kLayout, __func__, profile, button, type, b1, b2);
}

int32_t Device_Set_Pro_File_Data_T2W(int32_t profile, int32_t button, int32_t type, int32_t b1,
                                     int32_t b2) {
  return SetButton(kLayout, __func__, profile, button, type, b1, b2);
}

int32_t Device_Get_Macro_Buffer_T2W(int32_t address, uint8_t* name, uint8_t* data) {
  return GetMacro(kLayout, __func__, address, name, data);
}

int32_t Device_Set_Macro_Buffer_T2W(int32_t address, const uint8_t* name, const uint8_t* data) {
  return SetMacro(kLayout, __func__, address, name, data);
}

int32_t Device_Get_Key_Mode_T2W(int32_t* v) { return GetU8(__func__, kMode, v); }
int32_t Device_Set_Key_Mode_T2W(int32_t v) { return SetU8(__func__, kMode, v, 0, T2W_PROFILE_COUNT - 1); }
int32_t Device_Get_CPI_Step_T2W(int32_t* v) { return GetU8(__func__, kStep, v); }
// This is a number of levels, at least 2, while the current level below is an index starting at 0.
int32_t Device_Set_CPI_Step_T2W(int32_t v) { return SetU8(__func__, kStep, v, 2, T2W_DPI_LEVEL_COUNT); }
int32_t Device_Get_Current_CPI_T2W(int32_t* v) { return GetU8(__func__, kCurrent, v); }
int32_t Device_Set_Current_CPI_T2W(int32_t v) { return SetU8(__func__, kCurrent, v, 0, T2W_DPI_LEVEL_COUNT - 1); }
// The value comes before the level here, the reverse of the N8Px calls; both are integers, so the
// compiler won't catch a swap.
int32_t Device_Get_CPI_Value_T2W(int32_t* v, int32_t level) { return GetCpiValue(__func__, v, level); }
int32_t Device_Set_CPI_Value_T2W(int32_t v, int32_t level) { return SetCpiValue(__func__, v, level); }
int32_t Device_Get_CPI_RGB_T2W(int32_t* r, int32_t* g, int32_t* b, int32_t level) {
  return GetCpiRgb(__func__, r, g, b, level);
}
int32_t Device_Set_CPI_RGB_T2W(int32_t r, int32_t g, int32_t b, int32_t level) {
  return SetCpiRgb(__func__, r, g, b, level);
}
int32_t Device_Get_Led_On_Off_T2W(int32_t* v) { return GetU8(__func__, kLedOnOff, v); }
int32_t Device_Set_Led_On_Off_T2W(int32_t v) { return SetU8(__func__, kLedOnOff, v, 0, 255); }
int32_t Device_Get_MCULED_Control_T2W(int32_t* v) { return GetU8(__func__, kLedControl, v); }
int32_t Device_Set_MCULED_Control_T2W(int32_t v) { return SetU8(__func__, kLedControl, v, 0, 255); }
int32_t Device_Get_MCULED_Current_Mode_T2W(int32_t* v) { return GetU8(__func__, kLedMode, v); }
int32_t Device_Set_MCULED_Current_Mode_T2W(int32_t v) { return SetU8(__func__, kLedMode, v, 0, 255); }
int32_t Device_Get_MCULED_Current_Step_T2W(int32_t* v) { return GetU8(__func__, kLedStep, v); }
int32_t Device_Set_MCULED_Current_Step_T2W(int32_t v) { return SetU8(__func__, kLedStep, v, 0, 255); }

int32_t Device_Get_LedSpecialKeys_T2W(int32_t* k0, int32_t* k1, int32_t* k2, int32_t* k3) {
  EMU_ENTER();
  // All four pointers are required, and a refused call writes to none of them.
  if (!k0 || !k1 || !k2 || !k3) return call.ret(1);
  const uint8_t* k = call.image() + kSpecialKeys;
  *k0 = k[0];
  *k1 = k[1];
  *k2 = k[2];
  *k3 = k[3];
  return call.ret(0);
}

int32_t Device_Set_LedSpecialKeys_T2W(int32_t k0, int32_t k1, int32_t k2, int32_t k3) {
  EMU_ENTER();
  // Every value is checked before the first write, so a refused call leaves the image unchanged
  // and reports no change.
  if (!emu::IsByte(k0) || !emu::IsByte(k1) || !emu::IsByte(k2) || !emu::IsByte(k3)) {
    return call.ret(1);
  }
  uint8_t* k = call.image() + kSpecialKeys;
  k[0] = static_cast<uint8_t>(k0);
  k[1] = static_cast<uint8_t>(k1);
  k[2] = static_cast<uint8_t>(k2);
  k[3] = static_cast<uint8_t>(k3);
  call.changed();
  return call.ret(0);
}

int32_t Device_Get_MiddleKey_Press_Type_T2W(int32_t* v) { return GetU8(__func__, kMiddlePress, v); }
int32_t Device_Set_MiddleKey_Press_Type_T2W(int32_t v) { return SetU8(__func__, kMiddlePress, v, 0, 255); }
int32_t Device_Get_CPIKey_Press_Type_T2W(int32_t* v) { return GetU8(__func__, kCpiPress, v); }
int32_t Device_Set_CPIKey_Press_Type_T2W(int32_t v) { return SetU8(__func__, kCpiPress, v, 0, 255); }
int32_t Device_Get_GunKey_Press_Type_T2W(int32_t* v) { return GetU8(__func__, kGunPress, v); }
int32_t Device_Set_GunKey_Press_Type_T2W(int32_t v) { return SetU8(__func__, kGunPress, v, 0, 255); }
int32_t Device_Get_Fire_Count_T2W(int32_t* v) { return GetFireCount(__func__, v); }
int32_t Device_Set_Fire_Count_T2W(int32_t v) { return SetFireCount(__func__, v); }
int32_t Device_Get_Fire_Time_T2W(int32_t* v) { return GetU16(__func__, kFireTime, v); }
int32_t Device_Set_Fire_Time_T2W(int32_t v) { return SetU16(__func__, kFireTime, v, 0, 255); }

int32_t Device_Get_Fire_Macro_Data_T2W(int32_t slot, uint8_t* a, uint8_t* b, uint8_t* c) {
  EMU_ENTER_ARG(slot);
  if (!ValidFire(slot) || !a || !b || !c) return call.ret(1);
  const uint8_t* f = call.image() + FireAt(slot);
  *a = f[0];
  *b = f[1];
  *c = f[2];
  return call.ret(0);
}

// The cast to int16_t restores the sign: stored bytes FF FE read back as -2, not 65534.
int32_t Device_Get_Fire_YAxis_T2W(int32_t slot, int32_t* value) {
  EMU_ENTER_ARG(slot);
  if (!ValidFire(slot) || !value) return call.ret(1);
  *value = static_cast<int16_t>(emu::GetBe16(call.image() + FireAt(slot) + 6));
  return call.ret(0);
}

int32_t Device_Get_Fire_RGB_T2W(int32_t* r, int32_t* g, int32_t* b, int32_t slot) {
  EMU_ENTER_ARG(slot);
  if (!ValidFire(slot) || !r || !g || !b) return call.ret(1);
  const uint8_t* f = call.image() + FireAt(slot);
  *r = f[3];
  *g = f[4];
  *b = f[5];
  return call.ret(0);
}

int32_t Device_Set_Fire_RGB_T2W(int32_t r, int32_t g, int32_t b, int32_t slot) {
  EMU_ENTER_ARG(slot);
  // The slot and all three colours are checked before any byte is stored, so a colour is never
  // half updated.
  if (!ValidFire(slot) || !emu::IsByte(r) || !emu::IsByte(g) || !emu::IsByte(b)) {
    return call.ret(1);
  }
  uint8_t* f = call.image() + FireAt(slot);
  f[3] = static_cast<uint8_t>(r);
  f[4] = static_cast<uint8_t>(g);
  f[5] = static_cast<uint8_t>(b);
  call.changed();
  return call.ret(0);
}

int32_t Device_Get_Fire_Buffer_T2W(int32_t slot, uint8_t* buffer, int32_t size) {
  EMU_ENTER_ARG(slot);
  // A size of zero or less is refused before the cast to size_t, where a negative one would turn
  // into a huge count.
  if (!ValidFire(slot) || !buffer || size <= 0) return call.ret(1);
  // A smaller size gets only the start of the buffer; with a larger one the caller's extra bytes
  // stay untouched.
  std::memcpy(buffer, call.image() + FireAt(slot) + 8,
              std::min<size_t>(static_cast<size_t>(size), T2W_FIRE_BUFFER_SIZE));
  return call.ret(0);
}

int32_t Device_Set_Fire_Buffer_T2W(int32_t slot, const uint8_t* buffer, int32_t size) {
  EMU_ENTER_ARG(slot);
  if (!ValidFire(slot) || !buffer || size <= 0) return call.ret(1);
  uint8_t* f = call.image() + FireAt(slot) + 8;
  // Clearing first keeps the old tail from surviving a shorter write: after nine new bytes, the
  // remaining 15 of 24 are zero. Input beyond the buffer size is dropped, which protects the next
  // record.
  std::memset(f, 0, T2W_FIRE_BUFFER_SIZE);
  std::memcpy(f, buffer, std::min<size_t>(static_cast<size_t>(size), T2W_FIRE_BUFFER_SIZE));
  call.changed();
  return call.ret(0);
}

}  // extern "C"
