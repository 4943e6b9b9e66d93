#pragma once
// What the display offers the program: the pointer position. The kit's desktop
// window installs a backend; without one the last position set is kept.

#include <functional>

namespace platform {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct DisplayBackend {
  std::function<void(int x, int y)> setCursorPos;
  std::function<Point()> getCursorPos;
};

void SetCursorPos(int x, int y);
Point GetCursorPos();

// A backend with empty members puts back the headless one.
void SetDisplayBackend(DisplayBackend backend);

}  // namespace platform
