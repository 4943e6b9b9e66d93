// The macro list panels' operations as a user starts them: the insert
// combo, the two lists' context menus, the add and delete buttons, with the
// step dialog answered by script and the file dialogs by ScriptedFileDialogs.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "macros/MacroByteCode.h"
#include "platform/FileDialogs.h"
#include "platform/Hooks.h"
#include "tests/macros/MacroPanelSupport.h"

namespace macropaneltest {

// "press A" in the family's byte code.
inline Bytes Steps(DeviceFamily family) {
  const macros::MacroTraits& traits = macros::TraitsOf(family);
  const std::vector<macros::MacroRow> rows = {{macros::kKeyPressCode, 4}, {macros::kKeyReleaseCode, 4}};
  return macros::EncodeMacroBytes(traits, rows, {.loopMode = 0, .loopContinue = 1, .count = 1});
}

using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

// The T2W group's bytes with the check byte made for them: `bytes` ends
// with the FC end.
inline Bytes WithCheckByte(Bytes bytes) {
  bytes.push_back(ComputeMacroCheckByte(bytes));
  return bytes;
}

class MacroOperationsTest : public MacroPanelTest {
 protected:
  using MacroPanelTest::MacroPanelTest;
  using Script = ModalAnswers::Script;

  // The family's step dialog window.
  CWideString DialogClass() const { return macros::MacroControlName(macros::TraitsOf(F()), u"MacroEdit"); }

  // Types the texts into the dialog's fields (an empty one is left alone) and confirms.
  Script Confirm(std::u16string first, std::u16string second = {}) const {
    return [this, first, second](UiDriver& d, kit::CWindowWnd&) {
      if (!first.empty()) d.Replace(Name(u"result_value"), CWideString(first));
      if (!second.empty()) d.Replace(Name(u"result_value2"), CWideString(second));
      d.Click(Name(u"btn_ok"));
    };
  }
  // Picks the mouse button's combo row and confirms.
  Script ConfirmButton(int row) const {
    return [this, row](UiDriver& d, kit::CWindowWnd&) {
      d.Select(Name(u"result_mouse_combo"), row);
      d.Click(Name(u"btn_ok"));
    };
  }
  // Presses and releases a key, as the desktop delivers it, and confirms.
  Script ConfirmKey(uint32_t virtualKey) const {
    return [this, virtualKey](UiDriver& d, kit::CWindowWnd&) {
      platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, virtualKey);
      d.PressKey(static_cast<char16_t>(virtualKey));
      platform::DispatchKeyboardEvent(platform::WM_KEYUP, virtualKey);
      d.Pump();
      d.Click(Name(u"btn_ok"));
    };
  }
  Script CancelDialog() const {
    return [this](UiDriver& d, kit::CWindowWnd&) { d.Click(Name(u"btn_cancel")); };
  }

  // Waits for the panel's device jobs and the queued notifications.
  void Settle() {
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  // Picks an item of the insert combo; the insertion runs as queued.
  void Insert(int item) {
    ASSERT_TRUE(driver_->Select(Name(u"macro_insert_combo"), item));
    Settle();
  }
  bool SelectRow(int row) {
    const bool selected = driver_->SelectItem(Name(contentList_), row);
    driver_->Pump();
    return selected;
  }
  // Right-clicks the list's row and picks the menu entry.
  void PickMenu(std::u16string_view list, int row, std::u16string_view entry) {
    ASSERT_TRUE(driver_->RightClickItem(Name(list), row));
    driver_->Pump();
    ASSERT_TRUE(UiDriver::PickMenuEntry(u"MenuWnd", CWideString(entry))) << CWideString(entry).ToUtf8();
    Settle();
  }
  void ClickButton(std::u16string_view stem) {
    ASSERT_TRUE(driver_->Click(Name(stem)));
    Settle();
  }

  // The record's data field holds the bytes, then zeros.
  void ExpectStoredInFile(size_t index, const Bytes& bytes) const {
    const Bytes field = StoredData(index);
    ASSERT_GE(field.size(), bytes.size());
    EXPECT_EQ(Bytes(field.begin(), field.begin() + static_cast<long>(bytes.size())), bytes);
    for (size_t i = bytes.size(); i < field.size(); ++i) ASSERT_EQ(field[i], 0) << "at " << i;
  }
  // The files as they are now, the mouse's call log emptied.
  std::map<std::string, Bytes> Snapshot() const {
    EMU(F(), emu_clear_call_log)();
    return UserFiles();
  }
  // Bytes as the family's list holds them: a record kept whole (the driver
  // variant's) is padded with zeros behind them.
  static ::testing::AssertionResult HoldsBytes(const Bytes& held, const Bytes& bytes) {
    if (held.size() < bytes.size() || !std::equal(bytes.begin(), bytes.end(), held.begin())) {
      return ::testing::AssertionFailure() << "the bytes differ from the start";
    }
    for (size_t i = bytes.size(); i < held.size(); ++i) {
      if (held[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " after them is not 0";
    }
    return ::testing::AssertionSuccess();
  }
  // Nothing written, nothing sent to the mouse, no warning.
  void ExpectNothingDone(const std::map<std::string, Bytes>& filesBefore) const {
    EXPECT_THAT(Changed(filesBefore, UserFiles()), ::testing::IsEmpty());
    EXPECT_THAT(pagetest::EmuCallNames(F()), ::testing::IsEmpty());
    EXPECT_THAT(warnings_, ::testing::IsEmpty());
  }
};

}  // namespace macropaneltest
