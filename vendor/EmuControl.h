/*
 * Control interface of the emulated devices: every emulated device library
 * exports these next to its entry points. Tests call them in-process; the
 * "emulated-devices" tool reaches a running program through command files
 * (see tools/emulated-devices).
 *
 * Every function returns 0 on success and -1 on a bad argument, unless it
 * says it returns a count or a length.
 */
#ifndef VENDOR_EMU_CONTROL_H
#define VENDOR_EMU_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#include "vendor/VendorApi.h"

/* Device event codes handed to the event hook (the platform's values). */
#define EMU_DEVICE_ARRIVAL 0x8000u
#define EMU_DEVICE_REMOVE_COMPLETE 0x8004u
#define EMU_DEVICE_TYPE_INTERFACE 0x5u

/* emu_set_invalid modes. */
#define EMU_INVALID_UNTIL_WRITE 1 /* the next accepted image write clears it */
#define EMU_INVALID_STICKY 2      /* only emu_set_invalid(0) clears it */

/* emu_set_reset_options bits (N8PA reset after a report-rate set or an image
 * write). By default the device stays reachable while it resets, then
 * reports status through the reset callback and arrives. */
#define EMU_RESET_NO_CALLBACK 1 /* the reset callback is not called */
#define EMU_RESET_AWAY 2        /* the open call fails during the reset, with removal and arrival */

/* Called on the emulator thread, with no library lock held, whenever the
 * device arrives or goes away (plug, unplug, restart after a reset). The
 * program installs a hook that forwards to its device event source; a
 * library must not carry its own copy of that source. */
typedef void (*EmuDeviceEventHook)(uint32_t eventCode, uint32_t deviceType, void* context);

#define EMU_CONTROL_FUNCTIONS(X)                                                          \
  /* Family this library emulates: "R4K", "T2W", "T2W_Driver", "N8PA", "N8PC", "N8RB". */ \
  X(const char*, emu_family, (void))                                                      \
  X(int32_t, emu_set_device_event_hook, (EmuDeviceEventHook hook, void* context))         \
  X(int32_t, emu_plug, (void))                                                            \
  X(int32_t, emu_unplug, (void))                                                          \
  X(int32_t, emu_is_plugged, (void))                                                      \
  /* invalid != 0: the read-all call returns E_UNEXPECTED until an image is written     \
     (EMU_INVALID_STICKY: until emu_set_invalid(0)). */                                   \
  X(int32_t, emu_set_invalid, (int32_t invalid))                                          \
  /* The ids the open call answers to; -1 accepts any (the default). */                   \
  X(int32_t, emu_set_device_ids, (int32_t vendorId, int32_t productId))                    \
  /* The device changes its own profile (0-based) or DPI level (the family's            \
     active-level encoding) and reports it through the change callback. */                \
  X(int32_t, emu_device_change_profile, (int32_t profile))                                \
  X(int32_t, emu_device_change_dpi, (int32_t level))                                      \
  /* Delay between a device-side change and its callback. */                              \
  X(int32_t, emu_set_change_delay_ms, (int32_t milliseconds))                             \
  /* Every later call of the entry point returns result; result 0 clears it. */           \
  X(int32_t, emu_fail_call, (const char* entryPoint, int32_t result))                     \
  /* As emu_fail_call, for the next count calls only (-1: all), and when onlyArg is     \
     not NULL only for calls whose index argument (position, slot, address, key, level, \
     zone or button as passed) equals *onlyArg. result 0 clears every failure of the    \
     entry point. */                                                                      \
  X(int32_t, emu_fail_call_ex, (const char* entryPoint, int32_t result, int32_t count,     \
                                const int32_t* onlyArg))                                  \
  X(int32_t, emu_set_latency_ms, (int32_t milliseconds))                                  \
  /* How long the device stays away after an operation that restarts it (N8PC, N8RB;   \
     default 1000), and the N8PA reset latency. */                                        \
  X(int32_t, emu_set_restart_ms, (int32_t milliseconds))                                  \
  /* N8PA reset: EMU_RESET_* bits, and the status the reset callback reports. */          \
  X(int32_t, emu_set_reset_options, (int32_t options, int32_t status))                    \
  /* T2W, T2W_Driver: after an image write the open and read-all calls fail for this     \
     long (default 0). */                                                                 \
  X(int32_t, emu_set_unreadable_ms, (int32_t milliseconds))                               \
  /* Smaller device: macro memory in bytes and macro count (N8Px), buttons per key       \
     mode (T2W families, N8Px). 0 restores a limit to the device's own size. */          \
  X(int32_t, emu_set_limits, (int32_t macroMemory, int32_t macroCount, int32_t buttons))  \
  /* N8PA only: nonzero = the LED-strip variant. */                                       \
  X(int32_t, emu_set_n8pa_variant, (int32_t variant))                                     \
  /* Writes the image (the family's image size) to path, or reads it back (a shorter      \
     file fills the image's start, the rest zero); -1 when the file cannot be read        \
     or is empty, and the device keeps its image. */                                      \
  X(int32_t, emu_dump_state, (const char* path))                                          \
  X(int32_t, emu_load_state, (const char* path))                                          \
  /* Back to the factory image, valid, plugged, no failures, no latency or call delays,  \
     default ids, limits and reset options; the entry and overlap counts start again.    \
     The state and command folders are read from the environment again (as at load;    \
     the library reads it at no other time). */                                          \
  X(int32_t, emu_factory_reset, (void))                                                   \
  /* One line per call: "name result [note] [arg=N] thread=T", T numbering the calling   \
     threads in order of appearance ("emu" for the library's own thread). Copies at most size-1 bytes plus a zero and      \
     returns the full length. */                                                          \
  X(int32_t, emu_call_log, (char* buffer, int32_t size))                                  \
  X(int32_t, emu_clear_call_log, (void))                                                  \
  /* Every later call of the entry point waits this long right after it entered, with   \
     no lock of the library held, so other threads can enter meanwhile; 0 clears it. A  \
     change of the setting ends the waits under way. */                                   \
  X(int32_t, emu_set_call_delay_ms, (const char* entryPoint, int32_t milliseconds))       \
  /* Threads inside the library: a thread is inside from the moment an entry point is   \
     called until it returns. emu_entry_count: the entry-point calls so far (a count);    \
     emu_overlap_count: the calls that entered while another thread was inside (a        \
     count); emu_overlap_log: one line per such call, "name thread=T entered while        \
     inside: other thread=U[, ...]", copied as emu_call_log copies; emu_clear_overlaps:   \
     both counts and the lines start again. */                                            \
  X(int32_t, emu_entry_count, (void))                                                     \
  X(int32_t, emu_overlap_count, (void))                                                   \
  X(int32_t, emu_overlap_log, (char* buffer, int32_t size))                               \
  X(int32_t, emu_clear_overlaps, (void))                                                  \
  /* Preset image 0..2 (preset 0 is the factory state) into buffer; returns the         \
     image size, or -1. Needs no device. */                                               \
  X(int32_t, emu_preset_image, (int32_t preset, uint8_t* buffer, int32_t size))            \
  /* Runs one tool command line ("unplug", "profile 1", ...); the reply text goes to    \
     reply. */                                                                            \
  X(int32_t, emu_command, (const char* line, char* reply, int32_t size))

#define EMU_DECLARE_CONTROL(ret, name, params) \
  VENDOR_API ret name params;                  \
  typedef ret(*PFN_##name) params;

EMU_CONTROL_FUNCTIONS(EMU_DECLARE_CONTROL)

#define EMU_CONTROL_NAME(ret, name, params) #name,
static const char* const VENDOR_UNUSED kEmuControlExports[] = {EMU_CONTROL_FUNCTIONS(EMU_CONTROL_NAME)};

#endif /* VENDOR_EMU_CONTROL_H */
