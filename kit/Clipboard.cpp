/*
 * Holds the one clipboard the kit uses, starting with an in-memory one that is made on first use.
 */
#include "kit/Clipboard.h"

namespace kit {

namespace {

class MemoryClipboard : public IClipboard {
 public:
  CWideString GetText() const override { return text_; }
  void SetText(const CWideString& text) override { text_ = text; }

 private:
  CWideString text_;
};

std::shared_ptr<IClipboard>& Current() {
  static std::shared_ptr<IClipboard> clipboard = std::make_shared<MemoryClipboard>();
  return clipboard;
}

}  // namespace

// Replacing the clipboard can destroy the previous one, so a reference from GetClipboard must not
// be kept across this call.
void SetClipboard(std::shared_ptr<IClipboard> clipboard) {
  Current() = clipboard ? std::move(clipboard) : std::make_shared<MemoryClipboard>();
}

IClipboard& GetClipboard() { return *Current(); }

}  // namespace kit
