/*
 * Turns an SDL key code into a Windows virtual-key code: runs that are consecutive in both
 * numberings are shifted by a fixed offset, and the remaining keys go through a lookup table.
 */
#include "kit/desktop/KeyMap.h"

#include <SDL.h>

#include <unordered_map>

namespace kit::desktop {

uint32_t VirtualKeyFromSdl(int32_t key) {
  // SDL names letter keys by their lowercase character, virtual-key codes by the uppercase one:
  // SDLK_c lies 2 past SDLK_a and gives 'A' + 2, which is 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
  // F13 to F24 need a range of their own because SDL's codes jump between F12 and F13, while the
  // virtual-key codes run on from 0x7B to 0x7C. SDLK_F14 gives 0x7D.
  if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7C + static_cast<uint32_t>(key - SDLK_F13);
  // SDL puts keypad 0 after keypad 9, so 0 cannot join this run and is in the table. SDLK_KP_3
  // gives 0x63.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
  // Built once, on the first call that gets past the ranges. Both Enter keys map to 0x0D, so
  // callers cannot tell them apart by the result.
  static const std::unordered_map<int32_t, uint32_t> kTable = {
      {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_CLEAR, 0x0C}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
      {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14}, {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},
      {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22}, {SDLK_END, 0x23}, {SDLK_HOME, 0x24},
      {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},
      {SDLK_SELECT, 0x29}, {SDLK_EXECUTE, 0x2B}, {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
      {SDLK_DELETE, 0x2E}, {SDLK_HELP, 0x2F},
      {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D}, {SDLK_SLEEP, 0x5F},
      {SDLK_KP_0, 0x60}, {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D},
      {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DECIMAL, 0x6E}, {SDLK_KP_DIVIDE, 0x6F},
      {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
      {SDLK_LSHIFT, 0xA0}, {SDLK_RSHIFT, 0xA1}, {SDLK_LCTRL, 0xA2}, {SDLK_RCTRL, 0xA3},
      {SDLK_LALT, 0xA4}, {SDLK_RALT, 0xA5},
      {SDLK_AC_BACK, 0xA6}, {SDLK_AC_FORWARD, 0xA7}, {SDLK_AC_REFRESH, 0xA8}, {SDLK_AC_STOP, 0xA9},
      {SDLK_AC_SEARCH, 0xAA}, {SDLK_AC_BOOKMARKS, 0xAB}, {SDLK_AC_HOME, 0xAC},
      {SDLK_MUTE, 0xAD}, {SDLK_VOLUMEDOWN, 0xAE}, {SDLK_VOLUMEUP, 0xAF},
      {SDLK_AUDIONEXT, 0xB0}, {SDLK_AUDIOPREV, 0xB1}, {SDLK_AUDIOSTOP, 0xB2}, {SDLK_AUDIOPLAY, 0xB3},
      {SDLK_MAIL, 0xB4}, {SDLK_MEDIASELECT, 0xB5}, {SDLK_COMPUTER, 0xB6}, {SDLK_CALCULATOR, 0xB7},
      // The OEM keys, as a US layout places them.
      {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
      {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
      {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE}, {SDLK_LESS, 0xE2},
  };
  const auto it = kTable.find(key);
  return it == kTable.end() ? 0 : it->second;
}

}  // namespace kit::desktop
