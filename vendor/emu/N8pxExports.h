// Defines the entry points every N8Px family has, with the family's suffix F,
// in terms of n8px:: and the family's kTraits. Included once per family.
#pragma once

#include "vendor/emu/N8pxCommon.h"

// Generates one family's exported C-style functions, each a thin forwarder to an emu:: or n8px::
// helper. F is pasted onto each name with ##, so it must be the bare suffix: a macro passed there
// is not expanded first. Inside each body __func__ is the finished name, for example
// Devcie_Get_Key_Mode_ plus the suffix, so the shared helpers receive the name of the entry point
// that was called. kTraits and kReportsReset are not parameters; both must be visible where the
// macro is expanded. Level count and gear are both accepted from 1 to N8PX_DPI_LEVEL_COUNT, so
// gear numbering starts at one, not zero.
#define N8PX_DEFINE_COMMON_ENTRY_POINTS(F)                                                       \
  int32_t Device_SetCallBack_##F(VendorChangeCallback cb, void* ctx) {                           \
    return n8px::SetChangeCallback(__func__, cb, ctx);                                           \
  }                                                                                              \
  int32_t Devcie_Get_Key_Mode_##F(int32_t* v) { return emu::GetU8(__func__, n8px::kMode, v); }   \
  int32_t Devcie_Set_Key_Mode_##F(int32_t v) { return n8px::SetKeyMode(kTraits, __func__, v); }  \
  int32_t Devcie_Get_Macro_Key_##F(int32_t m, int32_t b, uint8_t* t, uint8_t* b1, uint8_t* b2,   \
                                   uint8_t* b3) {                                                \
    return n8px::GetMacroKey(kTraits, __func__, m, b, t, b1, b2, b3);                            \
  }                                                                                              \
  int32_t Devcie_Set_Macro_Key_##F(int32_t m, int32_t b, int32_t t, int32_t b1, int32_t b2,      \
                                   int32_t b3) {                                                 \
    return n8px::SetMacroKey(kTraits, __func__, m, b, t, b1, b2, b3);                            \
  }                                                                                              \
  int32_t Device_Get_Macro_Data_##F(int32_t pos, uint8_t* name, uint8_t* data, int32_t* address, \
                                    int32_t* length) {                                           \
    return n8px::GetMacroData(kTraits, __func__, pos, name, data, address, length);              \
  }                                                                                              \
  int32_t Device_Set_Macro_Data_##F(int32_t pos, const uint8_t* name, const uint8_t* data,       \
                                    int32_t length) {                                            \
    return n8px::SetMacroData(kTraits, __func__, pos, name, data, length);                       \
  }                                                                                              \
  int32_t Device_Check_Change_Macro_Length_##F(int32_t pos, int32_t length) {                    \
    return n8px::CheckMacroLength(kTraits, __func__, pos, length);                               \
  }                                                                                              \
  int32_t Device_Set_Macro_Name_##F(int32_t address, const uint8_t* name) {                      \
    return n8px::SetMacroName(__func__, address, name);                                          \
  }                                                                                              \
  int32_t Device_Get_Number_CPI_##F(int32_t* v) { return emu::GetU8(__func__, n8px::kCount, v); } \
  int32_t Device_Set_Number_CPI_##F(int32_t v) {                                                 \
    return emu::SetU8(__func__, n8px::kCount, v, 1, N8PX_DPI_LEVEL_COUNT);                       \
  }                                                                                              \
  int32_t Device_Get_Current_CPI_Gear_##F(int32_t* v) {                                          \
    return emu::GetU8(__func__, n8px::kGear, v);                                                 \
  }                                                                                              \
  int32_t Device_Set_Current_CPI_Gear_##F(int32_t v) {                                           \
    return emu::SetU8(__func__, n8px::kGear, v, 1, N8PX_DPI_LEVEL_COUNT);                        \
  }                                                                                              \
  int32_t Device_Get_CPI_Value_##F(int32_t level, int32_t* v) {                                  \
    return n8px::GetCpiValue(__func__, level, v);                                                \
  }                                                                                              \
  int32_t Device_Set_CPI_Value_##F(int32_t level, int32_t v) {                                   \
    return n8px::SetCpiValue(__func__, level, v);                                                \
  }                                                                                              \
  int32_t Device_Get_CPI_Color_##F(int32_t level, uint8_t* r, uint8_t* g, uint8_t* b) {          \
    return n8px::GetCpiColor(__func__, level, r, g, b);                                          \
  }                                                                                              \
  int32_t Device_Set_CPI_Color_##F(int32_t level, int32_t r, int32_t g, int32_t b) {             \
    return n8px::SetCpiColor(__func__, level, r, g, b);                                          \
  }                                                                                              \
  int32_t Devcie_Get_Report_Rate_##F(int32_t* v) { return emu::GetU8(__func__, n8px::kRate, v); } \
  int32_t Devcie_Set_Report_Rate_##F(int32_t v) {                                                \
    return n8px::SetReportRate(__func__, v, kReportsReset);                                \
  }                                                                                              \
  int32_t Device_Get_LED_Breath_Mode_##F(int32_t* v) {                                           \
    return emu::GetU8(__func__, n8px::kBreathMode, v);                                           \
  }                                                                                              \
  int32_t Device_Set_LED_Breath_Mode_##F(int32_t v) {                                            \
    return emu::SetU8(__func__, n8px::kBreathMode, v, 0, 255);                                   \
  }                                                                                              \
  int32_t Device_Get_Fire_Key_Data_##F(int32_t key, int32_t* count, int32_t* time) {             \
    return n8px::GetFireKey(__func__, key, count, time);                                         \
  }                                                                                              \
  int32_t Device_Set_Fire_Key_Data_##F(int32_t key, int32_t count, int32_t time) {               \
    return n8px::SetFireKey(__func__, key, count, time);                                         \
  }                                                                                              \
  int32_t Device_Get_Fire_Macro_Data_##F(int32_t slot, uint8_t* buffer, int8_t* x, int8_t* y,    \
                                         int32_t* r, int32_t* g, int32_t* b) {                   \
    return n8px::GetFireMacro(kTraits, __func__, slot, buffer, x, y, r, g, b);                   \
  }                                                                                              \
  int32_t Device_Set_Fire_Macro_Data_##F(int32_t slot, const uint8_t* buffer, int32_t x,         \
                                         int32_t y, int32_t r, int32_t g, int32_t b) {           \
    return n8px::SetFireMacro(kTraits, __func__, slot, buffer, x, y, r, g, b);                   \
  }

#define N8PX_DEFINE_DEVICE(familyObject)       \
  namespace emu {                              \
  const Family& ThisFamily() { return familyObject; } \
  Device& ThisDevice() {                       \
    static Device device(familyObject);        \
    return device;                             \
  }                                            \
  }
