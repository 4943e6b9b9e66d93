#pragma once
// The T2W page and its driver variant: one implementation, told apart by a
// traits record, with a named class per family.

#include <array>
#include <cstdint>
#include <string_view>

#include <utility>

#include "base/WideString.h"
#include "input/AssignmentText.h"
#include "pages/MousePage.h"

namespace pages {

// Operation codes of "WRITE_T2WDATA" and "WRITE_T2W_DRIVER_DATA".
enum class T2WOp : int32_t {
  Commit = 0,
  Preset1 = 1,
  Export = 2,
  Import = 3,
  Preset2 = 4,
  Preset3 = 5,
};

// What sets the driver variant's page apart from the T2W page.
struct T2WTraits {
  DeviceFamily family;
  // The rapid-fire panel (the driver variant has none).
  bool firePanel;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
  // The driver variant keeps four state bytes of its own beside the program.
  bool driverState;
  // The caption of a binding (type, flags, value).
  base::CWideString (*assignmentText)(uint8_t type, uint8_t flags, uint8_t value);
};

inline constexpr std::array<T2WTraits, 2> kT2WTraits = {{
    {.family = DeviceFamily::T2W,
     .firePanel = true,
     .traceSeparator = u"",
     .driverState = false,
     .assignmentText = &::AssignmentText_T2W},
    {.family = DeviceFamily::T2W_Driver,
     .firePanel = false,
     .traceSeparator = u"----",
     .driverState = true,
     .assignmentText = &::AssignmentText_T2W_Driver},
}};

// The traits of a T2W family; any other family is a programming error.
const T2WTraits& T2WTraitsOf(DeviceFamily family);

class T2WPage : public MousePage {
 public:
  T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner, PageServices services);
  const T2WTraits& Traits() const { return traits_; }

 protected:
  void SendWrite(T2WOp op) { PageBase::SendWrite(static_cast<int32_t>(op)); }
  base::CWideString AssignmentText(const ButtonBinding& binding) const override;
  // The page reads no mouse yet and so stays unconnected with its device
  // panel disabled: there is nothing to write a change to.
  void WriteBinding(int32_t, int32_t) override {}
  void WriteDpi(DpiChange, int32_t) override {}

 private:
  const T2WTraits& traits_;
};

// The page of each family, under the name the program knows it by.
class CDialogMouseT2WSetting : public T2WPage {
 public:
  CDialogMouseT2WSetting(kit::CWindowWnd* owner, PageServices services)
      : T2WPage(T2WTraitsOf(DeviceFamily::T2W), owner, std::move(services)) {}
};

class CDialogMouseT2WDriverSetting : public T2WPage {
 public:
  CDialogMouseT2WDriverSetting(kit::CWindowWnd* owner, PageServices services)
      : T2WPage(T2WTraitsOf(DeviceFamily::T2W_Driver), owner, std::move(services)) {}
};

}  // namespace pages
