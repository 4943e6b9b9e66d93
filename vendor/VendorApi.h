/*
 * Entry points of the six device libraries, shared by the emulated devices
 * and the program's binding.
 *
 * Every entry point returns a signed 32-bit result (0 = success unless noted),
 * takes 32-bit scalars (bytes are widened) and writes results through
 * pointers. Buffers belong to the caller and have the fixed sizes below; a
 * library never reads or writes past them.
 *
 * Each family's list is an X-macro: X(name, parameter list). The binding can
 * expand it into fields; the emulators into definitions; the tests into the
 * expected export names.
 */
#ifndef VENDOR_VENDOR_API_H
#define VENDOR_VENDOR_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VENDOR_EXTERN_C extern "C"
#else
#define VENDOR_EXTERN_C
#endif

#define VENDOR_API VENDOR_EXTERN_C __attribute__((visibility("default")))
/* Lists below are data; a C unit that ignores some must not warn. */
#define VENDOR_UNUSED __attribute__((unused))

/* Result of the five read-all calls when the device holds no valid settings. */
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((int32_t)0x8000FFFF)
#endif
/* Result the binding yields for a call through a missing entry point, and
 * what the emulators return while the device is absent. */
#define VENDOR_CALL_FAILED ((int32_t)-1)

/* ---- Callbacks (run on a library thread, never under a library lock) ---- */

/* keyMode: 0-based as Get_Key_Mode; dpiLevel: T2W 0-based active level,
 * N8Px 1-based gear. The pointers are valid only during the call. */
typedef void (*VendorChangeCallback)(const int32_t* keyMode, const int32_t* dpiLevel,
                                     void* context);
/* status 0: the device is back after a reset. */
typedef void (*VendorResetCallback)(const int32_t* status, void* context);

/* ---- Sizes ---- */

#define VENDOR_IMAGE_SIZE 2048          /* R4K, T2W, N8PA, N8PC, N8RB images */
#define VENDOR_DRIVER_IMAGE_SIZE 40960  /* T2W driver variant image */

/* R4K keyboard */
#define R4K_PROFILE_COUNT 2
#define R4K_PROFILE_RECORD_SIZE 216
#define R4K_PROFILE_KEY_COUNT 152
#define R4K_PROFILE_COMBO_OFFSET 152
#define R4K_PROFILE_FN_OFFSET 184
#define R4K_FN_KEY_COUNT 12
#define R4K_MACRO_SLOT_COUNT 6
#define R4K_MACRO_NAME_SIZE 32
#define R4K_MACRO_DATA_SIZE 144
/* Profile p's record lies at this offset of the image (and of DefaultData_1.bin). */
#define R4K_IMAGE_PROFILE_OFFSET(p) (80 + 224 * (p))

/* T2W and its driver variant */
#define T2W_PROFILE_COUNT 2
#define T2W_BUTTON_COUNT 32
#define T2W_DPI_LEVEL_COUNT 7
#define T2W_FIRE_SLOT_COUNT 10
#define T2W_FIRE_BUFFER_SIZE 24
#define T2W_MACRO_NAME_FIELD_SIZE 32  /* what a set passes */
#define T2W_MACRO_NAME_BUFFER_SIZE 34 /* what a get receives */
#define T2W_MACRO_DATA_FIELD_SIZE 224 /* what a set passes; a get writes at most this */
#define T2W_MACRO_DATA_BUFFER_SIZE 256
#define T2W_MACRO_FIRST_ADDRESS 289
#define T2W_MACRO_GAP 32 /* next address = previous + data size + gap */
#define T2W_MACRO_CAPACITY 1024 /* size + next - 224 <= capacity */
#define T2W_DRIVER_MACRO_DATA_SIZE 2016
#define T2W_DRIVER_MACRO_FIRST_ADDRESS 288
#define T2W_DRIVER_MACRO_CAPACITY 40448
#define T2W_DRIVER_STATE_OFFSET 160 /* four state bytes inside the driver image */
#define T2W_DRIVER_STATE_SIZE 4
/* XOR mask of the last byte of a T2W macro: (sum of bytes 1..n-1) ^ mask. */
#define T2W_MACRO_CHECK_MASK 0x5A

/* N8PA, N8PC, N8RB */
#define N8PX_MACRO_NAME_FIELD_SIZE 16  /* what a set passes and a get writes */
#define N8PX_MACRO_NAME_BUFFER_SIZE 18 /* smallest buffer a get receives */
#define N8PX_MACRO_DATA_FIELD_SIZE 224 /* N8PA, N8PC */
#define N8PX_MACRO_DATA_BUFFER_SIZE 256
#define N8RB_MACRO_DATA_FIELD_SIZE 488 /* N8RB: field and buffer */
#define N8PX_DPI_LEVEL_COUNT 7
#define N8PX_FIRE_KEY_COUNT 3
#define N8PX_FIRE_SLOT_COUNT 10
#define N8PA_STRIP_FIRE_SLOT_COUNT 7 /* the LED-strip variant */
#define N8RB_FIRE_SLOT_COUNT 7
#define N8PX_FIRE_BUFFER_SIZE 24 /* N8PA, N8RB */
#define N8PC_FIRE_BUFFER_SIZE 32
#define N8PX_BUTTON_COUNT 24
#define N8PA_LED_ZONE_COUNT 32
#define N8PA_LED_SWITCH_COUNT 8

/* ---- Entry points per family ---- */

#define VENDOR_R4K_ENTRY_POINTS(X)                                                        \
  X(InitMCUDevice, (int32_t vendorId, int32_t productId))                                 \
  X(Device_GetProFileData, (int32_t profile, uint8_t * record /*216*/))                   \
  X(Device_GetMacroData, (int32_t slot, uint8_t * name /*32, machine order*/,             \
                          uint8_t * data /*144*/))                                        \
  X(Device_WriteProFileData, (int32_t profile, const uint8_t* record /*216*/))            \
  /* Only -1 is a failure. The name arrives byte-swapped. */                              \
  X(Device_WriteMacroData, (int32_t slot, const uint8_t* name /*32*/,                     \
                            const uint8_t* data /*144*/))                                 \
  X(Device_GetProFileIndex, (int32_t * profile))                                          \
  X(Device_WriteProFileIndex, (int32_t profile))                                          \
  X(Device_ReloadDevice, (void))                                                          \
  X(Device_WriteEEpromData, (const uint8_t* image /*2048*/))                              \
  X(Device_ReadEEPromData, (uint8_t * image /*2048*/))                                    \
  X(Device_GetLedData, (int32_t profile, uint8_t * type, uint8_t * speed,                 \
                        uint8_t * brightness, uint8_t * sync))                            \
  X(Device_WriteLedData, (int32_t profile, int32_t type, int32_t speed,                   \
                          int32_t brightness, int32_t sync))

#define VENDOR_T2W_ENTRY_POINTS(X)                                                        \
  X(InitMCUDevice_T2W, (int32_t vendorId, int32_t productId))                             \
  /* E_UNEXPECTED: no valid settings. */                                                  \
  X(ReadMCUDevice_T2W, (void))                                                            \
  X(WriteMCUDevice_T2W, (void))                                                           \
  X(WriteFireData_T2W, (void))                                                            \
  X(Device_Get_Device_Data_T2W, (uint8_t * image, int32_t size))                          \
  X(Device_Set_Device_Data_T2W, (const uint8_t* image, int32_t size, int32_t presetFlag))  \
  X(Device_SetCallBack_T2W, (VendorChangeCallback callback, void* context))               \
  X(Device_Get_Pro_File_Data_T2W, (int32_t profile, int32_t button, uint8_t * type,       \
                                   uint8_t * b1, uint8_t * b2))                           \
  X(Device_Set_Pro_File_Data_T2W, (int32_t profile, int32_t button, int32_t type,         \
                                   int32_t b1, int32_t b2))                               \
  X(Device_Get_Macro_Buffer_T2W, (int32_t address, uint8_t * name /*34*/,                 \
                                  uint8_t * data /*256*/))                                \
  X(Device_Set_Macro_Buffer_T2W, (int32_t address, const uint8_t* name /*32*/,            \
                                  const uint8_t* data /*224*/))                           \
  X(Device_Get_Key_Mode_T2W, (int32_t * mode))                                            \
  X(Device_Set_Key_Mode_T2W, (int32_t mode))                                              \
  X(Device_Get_CPI_Step_T2W, (int32_t * count))                                           \
  X(Device_Set_CPI_Step_T2W, (int32_t count))                                             \
  X(Device_Get_Current_CPI_T2W, (int32_t * level))                                        \
  X(Device_Set_Current_CPI_T2W, (int32_t level))                                          \
  X(Device_Get_CPI_Value_T2W, (int32_t * value, int32_t level /*0..6*/))                  \
  X(Device_Set_CPI_Value_T2W, (int32_t value, int32_t level /*0..6*/))                    \
  X(Device_Get_CPI_RGB_T2W, (int32_t * red, int32_t * green, int32_t * blue,              \
                             int32_t level /*1..7*/))                                     \
  X(Device_Set_CPI_RGB_T2W, (int32_t red, int32_t green, int32_t blue,                    \
                             int32_t level /*1..7*/))                                     \
  X(Device_Get_Led_On_Off_T2W, (int32_t * value))                                         \
  X(Device_Set_Led_On_Off_T2W, (int32_t value))                                           \
  X(Device_Get_MCULED_Control_T2W, (int32_t * value))                                     \
  X(Device_Set_MCULED_Control_T2W, (int32_t value))                                       \
  X(Device_Get_MCULED_Current_Mode_T2W, (int32_t * value))                                \
  X(Device_Set_MCULED_Current_Mode_T2W, (int32_t value))                                  \
  X(Device_Get_MCULED_Current_Step_T2W, (int32_t * value))                                \
  X(Device_Set_MCULED_Current_Step_T2W, (int32_t value))                                  \
  X(Device_Get_LedSpecialKeys_T2W, (int32_t * k0, int32_t * k1, int32_t * k2,             \
                                    int32_t * k3))                                        \
  X(Device_Set_LedSpecialKeys_T2W, (int32_t k0, int32_t k1, int32_t k2, int32_t k3))      \
  X(Device_Get_MiddleKey_Press_Type_T2W, (int32_t * value))                               \
  X(Device_Set_MiddleKey_Press_Type_T2W, (int32_t value))                                 \
  X(Device_Get_CPIKey_Press_Type_T2W, (int32_t * value))                                  \
  X(Device_Set_CPIKey_Press_Type_T2W, (int32_t value))                                    \
  X(Device_Get_GunKey_Press_Type_T2W, (int32_t * value))                                  \
  X(Device_Set_GunKey_Press_Type_T2W, (int32_t value))                                    \
  /* Count -1..254, 255 = continuous. */                                                    \
  X(Device_Get_Fire_Count_T2W, (int32_t * value))                                         \
  X(Device_Set_Fire_Count_T2W, (int32_t value))                                           \
  X(Device_Get_Fire_Time_T2W, (int32_t * value))                                          \
  X(Device_Set_Fire_Time_T2W, (int32_t value))                                            \
  X(Device_Get_Fire_Macro_Data_T2W, (int32_t slot, uint8_t * a, uint8_t * b, uint8_t * c)) \
  X(Device_Get_Fire_YAxis_T2W, (int32_t slot, int32_t * value))                           \
  X(Device_Get_Fire_RGB_T2W, (int32_t * red, int32_t * green, int32_t * blue,             \
                              int32_t slot))                                              \
  X(Device_Set_Fire_RGB_T2W, (int32_t red, int32_t green, int32_t blue, int32_t slot))    \
  X(Device_Get_Fire_Buffer_T2W, (int32_t slot, uint8_t * buffer, int32_t size /*24*/))    \
  X(Device_Set_Fire_Buffer_T2W, (int32_t slot, const uint8_t* buffer, int32_t size /*24*/))

#define VENDOR_T2W_DRIVER_ENTRY_POINTS(X)                                                  \
  /* s0..s3: the four state bytes (image bytes 160..163). */                               \
  X(InitMCUDevice_T2W_Driver, (int32_t vendorId, int32_t productId, int32_t s0,            \
                               int32_t s1, int32_t s2, int32_t s3))                        \
  X(ReadMCUDevice_T2W_Driver, (void))                                                      \
  X(WriteMCUDevice_T2W_Driver, (void))                                                     \
  X(Device_Get_Device_Data_T2W_Driver, (uint8_t * image, int32_t size))                    \
  X(Device_Set_Device_Data_T2W_Driver, (const uint8_t* image, int32_t size,                \
                                        int32_t presetFlag))                               \
  X(Device_WriteLedCPIData_T2W_Driver, (int32_t s0, int32_t s1, int32_t s2, int32_t s3))   \
  X(Device_Get_Pro_File_Data_T2W_Driver, (int32_t profile, int32_t button, uint8_t * type, \
                                          uint8_t * b1, uint8_t * b2))                     \
  X(Device_Set_Pro_File_Data_T2W_Driver, (int32_t profile, int32_t button, int32_t type,   \
                                          int32_t b1, int32_t b2))                         \
  X(Device_Get_Macro_Buffer_T2W_Driver, (int32_t address, uint8_t * name /*34*/,           \
                                         uint8_t * data /*2016*/))                         \
  X(Device_Set_Macro_Buffer_T2W_Driver, (int32_t address, const uint8_t* name /*32*/,      \
                                         const uint8_t* data /*2016*/))                    \
  X(Device_Get_Key_Mode_T2W_Driver, (int32_t * mode))                                      \
  X(Device_Set_Key_Mode_T2W_Driver, (int32_t mode))                                        \
  X(Device_Get_CPI_Step_T2W_Driver, (int32_t * count))                                     \
  X(Device_Set_CPI_Step_T2W_Driver, (int32_t count))                                       \
  X(Device_Get_Current_CPI_T2W_Driver, (int32_t * level))                                  \
  X(Device_Set_Current_CPI_T2W_Driver, (int32_t level))                                    \
  X(Device_Get_CPI_Value_T2W_Driver, (int32_t * value, int32_t level /*0..6*/))            \
  X(Device_Set_CPI_Value_T2W_Driver, (int32_t value, int32_t level /*0..6*/))              \
  X(Device_Get_CPI_RGB_T2W_Driver, (int32_t * red, int32_t * green, int32_t * blue,        \
                                    int32_t level /*1..7*/))                               \
  X(Device_Set_CPI_RGB_T2W_Driver, (int32_t red, int32_t green, int32_t blue,              \
                                    int32_t level /*1..7*/))                               \
  X(Device_Get_Fire_Count_T2W_Driver, (int32_t * value))                                   \
  X(Device_Set_Fire_Count_T2W_Driver, (int32_t value))                                     \
  X(Device_Get_Fire_Time_T2W_Driver, (int32_t * value))                                    \
  X(Device_Set_Fire_Time_T2W_Driver, (int32_t value))

/* Names shared by the three N8Px families; F is the family suffix token. */
#define VENDOR_N8PX_COMMON_ENTRY_POINTS(X, F)                                              \
  X(Device_SetCallBack_##F, (VendorChangeCallback callback, void* context))                \
  /* Key mode 0-based. */                                                                  \
  X(Devcie_Get_Key_Mode_##F, (int32_t * mode))                                             \
  X(Devcie_Set_Key_Mode_##F, (int32_t mode))                                               \
  /* modePlus1: key mode + 1; buttonPlus1: button index + 1. */                            \
  X(Devcie_Get_Macro_Key_##F, (int32_t modePlus1, int32_t buttonPlus1, uint8_t * type,     \
                               uint8_t * b1, uint8_t * b2, uint8_t * b3))                  \
  X(Devcie_Set_Macro_Key_##F, (int32_t modePlus1, int32_t buttonPlus1, int32_t type,       \
                               int32_t b1, int32_t b2, int32_t b3))                        \
  /* position in the device list; name gets 16 swapped bytes; data gets length bytes. */   \
  X(Device_Get_Macro_Data_##F, (int32_t position, uint8_t * name /*>=18*/,                 \
                                uint8_t * data /*256, N8RB 488*/, int32_t * address,       \
                                int32_t * length))                                         \
  /* position -1: append (name 16 swapped, data, length); (position, NULL, NULL, 0):       \
     delete. */                                                                            \
  X(Device_Set_Macro_Data_##F, (int32_t position, const uint8_t* name /*16*/,              \
                                const uint8_t* data /*224, N8RB 488*/, int32_t length))    \
  /* 0: the macro at position still fits with newLength bytes. */                          \
  X(Device_Check_Change_Macro_Length_##F, (int32_t position, int32_t newLength))           \
  X(Device_Set_Macro_Name_##F, (int32_t address, const uint8_t* name /*16*/))              \
  X(Device_Get_Number_CPI_##F, (int32_t * count))                                          \
  X(Device_Set_Number_CPI_##F, (int32_t count))                                            \
  /* Active level as a 1-based gear. */                                                    \
  X(Device_Get_Current_CPI_Gear_##F, (int32_t * gear))                                     \
  X(Device_Set_Current_CPI_Gear_##F, (int32_t gear))                                       \
  X(Device_Get_CPI_Value_##F, (int32_t level /*0..6*/, int32_t * value))                   \
  X(Device_Set_CPI_Value_##F, (int32_t level /*0..6*/, int32_t value))                     \
  X(Device_Get_CPI_Color_##F, (int32_t level, uint8_t * red, uint8_t * green,              \
                               uint8_t * blue))                                            \
  X(Device_Set_CPI_Color_##F, (int32_t level, int32_t red, int32_t green, int32_t blue))   \
  /* Every set resets (N8PA) or restarts (N8PC, N8RB) the mouse. */                         \
  X(Devcie_Get_Report_Rate_##F, (int32_t * rate))                                          \
  X(Devcie_Set_Report_Rate_##F, (int32_t rate))                                            \
  X(Device_Get_LED_Breath_Mode_##F, (int32_t * mode))                                      \
  X(Device_Set_LED_Breath_Mode_##F, (int32_t mode))                                        \
  /* count = shots - 1 (-1..14). */                                                         \
  X(Device_Get_Fire_Key_Data_##F, (int32_t key /*0..2*/, int32_t * count, int32_t * time)) \
  X(Device_Set_Fire_Key_Data_##F, (int32_t key, int32_t count, int32_t time))              \
  /* buffer: 24 bytes (N8PC 32). */                                                        \
  X(Device_Get_Fire_Macro_Data_##F, (int32_t slot, uint8_t * buffer, int8_t * xAdjust,     \
                                     int8_t * yAdjust, int32_t * red, int32_t * green,     \
                                     int32_t * blue))                                      \
  X(Device_Set_Fire_Macro_Data_##F, (int32_t slot, const uint8_t* buffer, int32_t xAdjust, \
                                     int32_t yAdjust, int32_t red, int32_t green,          \
                                     int32_t blue))

#define VENDOR_N8PA_ENTRY_POINTS(X)                                                        \
  X(InitMCUDevice_N8PA, (int32_t vendorId, int32_t productId, int32_t fireTabVisible))     \
  /* E_UNEXPECTED: no valid settings. Fills the variant (exactly 1 = LED strip). */       \
  X(ReadDeviceData_N8PA, (int32_t * uartLedVariant))                                       \
  X(EEPROM_Save_Configuration_N8PA, (uint8_t * image /*2048*/))                            \
  /* The device resets afterwards; the reset callback reports it back. */                  \
  X(EEPROM_Write_Configuration_N8PA, (const uint8_t* image /*2048*/, int32_t presetFlag))  \
  X(Device_SetResetCallBack_N8PA, (VendorResetCallback callback, void* context))           \
  VENDOR_N8PX_COMMON_ENTRY_POINTS(X, N8PA)                                                 \
  X(Device_Get_LED_Breath_Rate_N8PA, (int32_t * speed, int32_t * brightness))              \
  X(Device_Set_LED_Breath_Rate_N8PA, (int32_t speed, int32_t brightness))                  \
  X(Devcie_Get_Led_Mode_Data_N8PA, (uint8_t * switches /*8*/))                             \
  X(Devcie_Set_Led_Mode_Data_N8PA, (const uint8_t* switches /*8*/))                        \
  X(Devcie_Get_LED_Power_N8PA, (int32_t * value))                                          \
  X(Devcie_Set_LED_Power_N8PA, (int32_t value))                                            \
  X(Devcie_Get_Uart_Led_Data_N8PA, (int32_t zone /*0..31*/, uint8_t * d0, uint8_t * d1,    \
                                    uint8_t * d2))                                         \
  X(Devcie_Set_Uart_Led_Data_N8PA, (int32_t zone, int32_t d0, int32_t d1, int32_t d2))     \
  X(Device_Get_Uart_Led_Voice_Control_N8PA, (uint8_t * level, uint8_t * enable,            \
                                             uint8_t * test))                              \
  X(Device_Set_Uart_Led_Voice_Control_N8PA, (int32_t level, int32_t enable, int32_t test))

#define VENDOR_N8PC_ENTRY_POINTS(X)                                                        \
  X(InitMCUDevice_N8PC, (int32_t vendorId, int32_t productId, int32_t fireTabVisible))     \
  X(ReadDeviceData_N8PC, (void))                                                           \
  X(EEPROM_Save_Configuration_N8PC, (uint8_t * image /*2048*/))                            \
  X(EEPROM_Write_Configuration_N8PC, (const uint8_t* image /*2048*/, int32_t presetFlag))  \
  VENDOR_N8PX_COMMON_ENTRY_POINTS(X, N8PC)                                                 \
  X(Device_Get_LED_Breath_Rate_N8PC, (int32_t * speed))                                    \
  X(Device_Set_LED_Breath_Rate_N8PC, (int32_t speed))

#define VENDOR_N8RB_ENTRY_POINTS(X)                                                        \
  X(InitMCUDevice_N8RB, (int32_t vendorId, int32_t productId, int32_t fireTabVisible))     \
  X(ReadDeviceData_N8RB, (void))                                                           \
  /* 0: written, the mouse restarts; nonzero: not written. */                              \
  X(EEPROM_Write_Configuration_N8RB, (const uint8_t* image /*2048*/, int32_t presetFlag))  \
  X(Devcie_Get_Device_Data_N8RB, (uint8_t * image, int32_t size))                          \
  VENDOR_N8PX_COMMON_ENTRY_POINTS(X, N8RB)                                                 \
  /* rgbFlag: 0 for the "RGB" effect, 1 otherwise; each keeps its own pair. */             \
  X(Device_Get_LED_Breath_Rate_N8RB, (int32_t * speed, int32_t * brightness,               \
                                      int32_t rgbFlag))                                    \
  X(Device_Set_LED_Breath_Rate_N8RB, (int32_t speed, int32_t brightness, int32_t rgbFlag)) \
  X(Devcie_Get_Combo_Key_N8RB, (int32_t group, uint8_t * k0, uint8_t * k1, uint8_t * k2,   \
                                uint8_t * k3))                                             \
  X(Devcie_Set_Combo_Key_N8RB, (int32_t group, int32_t k0, int32_t k1, int32_t k2,         \
                                int32_t k3))                                               \
  X(Device_Get_Increased_Random_Time, (int32_t * value))                                   \
  X(Device_Set_Increased_Random_Time, (int32_t value))

/* ---- Prototypes and function-pointer types (PFN_<name>) ---- */

#define VENDOR_DECLARE_ENTRY_POINT(name, params) \
  VENDOR_API int32_t name params;                \
  typedef int32_t(*PFN_##name) params;

VENDOR_R4K_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)
VENDOR_T2W_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)
VENDOR_T2W_DRIVER_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)
VENDOR_N8PA_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)
VENDOR_N8PC_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)
VENDOR_N8RB_ENTRY_POINTS(VENDOR_DECLARE_ENTRY_POINT)

/* ---- Libraries, in load order, and their export name lists ---- */

enum VendorFamily {
  VENDOR_FAMILY_R4K = 0,
  VENDOR_FAMILY_T2W = 1,
  VENDOR_FAMILY_T2W_DRIVER = 2,
  VENDOR_FAMILY_N8PA = 3,
  VENDOR_FAMILY_N8PC = 4,
  VENDOR_FAMILY_N8RB = 5,
  VENDOR_FAMILY_COUNT = 6
};

static const char* const VENDOR_UNUSED kVendorLibraryNames[VENDOR_FAMILY_COUNT] = {
    "Quindalix_R4K.so",  "Quindalix_T2w.so",  "Quindalix_T2w_Driver.so",
    "Quindalix_N8PA.so", "Quindalix_N8PC.so", "Quindalix_N8RB.so"};

/* Each family's open call: a library lacking it counts as absent. */
static const char* const VENDOR_UNUSED kVendorOpenNames[VENDOR_FAMILY_COUNT] = {
    "InitMCUDevice",      "InitMCUDevice_T2W",  "InitMCUDevice_T2W_Driver",
    "InitMCUDevice_N8PA", "InitMCUDevice_N8PC", "InitMCUDevice_N8RB"};

#define VENDOR_ENTRY_POINT_NAME(name, params) #name,

static const char* const VENDOR_UNUSED kVendorExports_R4K[] = {VENDOR_R4K_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};
static const char* const VENDOR_UNUSED kVendorExports_T2W[] = {VENDOR_T2W_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};
static const char* const VENDOR_UNUSED kVendorExports_T2W_Driver[] = {
    VENDOR_T2W_DRIVER_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};
static const char* const VENDOR_UNUSED kVendorExports_N8PA[] = {VENDOR_N8PA_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};
static const char* const VENDOR_UNUSED kVendorExports_N8PC[] = {VENDOR_N8PC_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};
static const char* const VENDOR_UNUSED kVendorExports_N8RB[] = {VENDOR_N8RB_ENTRY_POINTS(VENDOR_ENTRY_POINT_NAME)};

#define VENDOR_EXPORT_COUNT(list) (sizeof(list) / sizeof((list)[0]))

#endif /* VENDOR_VENDOR_API_H */
