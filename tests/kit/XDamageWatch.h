#pragma once
// What the X server draws into a window, heard as another client hears it
// (the Damage extension), for the tests of what the kit puts on the screen.
// Apart from the tests, whose names clash with Xlib's macros.

#include <array>
#include <cstdint>
#include <vector>

namespace xtest {

// Each rectangle the server drew into a window since the watch began.
class DamageWatch {
 public:
  explicit DamageWatch(uint32_t sdlWindowId);
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;
  // False when the display has no Damage extension.
  bool Usable() const { return display_ != nullptr; }
  // Every rectangle drawn so far as {left, top, right, bottom} in the
  // window, once the server has handled all that the window's client sent.
  std::vector<std::array<int, 4>> Drawn();
  void Forget() { drawn_.clear(); }

 private:
  void* display_ = nullptr;
  uint32_t sdlWindowId_ = 0;
  unsigned long damage_ = 0;
  int damageEvent_ = 0;
  std::vector<std::array<int, 4>> drawn_;
};

}  // namespace xtest
