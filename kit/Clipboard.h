#pragma once
// Where copied text goes. The desktop presenter hands the kit the desktop's
// clipboard; without one (headless) the kit keeps the text in memory.

#include <memory>

#include "kit/Types.h"

namespace kit {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual CWideString GetText() const = 0;
  virtual void SetText(const CWideString& text) = 0;
};

// None puts the memory clipboard back. UI thread only.
void SetClipboard(std::shared_ptr<IClipboard> clipboard);
IClipboard& GetClipboard();

}  // namespace kit
