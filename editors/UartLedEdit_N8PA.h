#pragma once
// The LED-strip panel of the N8PA page (tab 3, the mouse variant with a
// strip). It shows one entry of the strip table at a time, the entry of the
// active mode slot, with the option groups its effect uses (the effect
// items' layout specs, editors/UartLedEntry.h), and edits the entry, the eight
// mode slots, voice control and LED power. Entry, mode, voice and power
// edits go to the device as the page's write requests ("WRITE_N8PADATA",
// codes 12 with the entry, 8, 13, 14); the mode slots' effects and the
// DPI-colour entries, which no operation of the page writes, as the panel's
// own jobs for the same device worker, carrying the values of the moment.
// A job the mouse refuses reports it to the page (pages::PanelHost), which
// reads the LED settings back, shows them here and warns.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "device/ColourWord.h"
#include "device/Records.h"
#include "kit/Container.h"
#include "pages/SkinPanel.h"

namespace kit {
class CWindowWnd;
class CLabelUI;
class COptionUI;
class CCheckBoxUI;
class CSliderUI;
class CEditUI;
class CComboUI;
}  // namespace kit

namespace editors {

class UartLedEdit_N8PA : public pages::SkinPanel {
 public:
  explicit UartLedEdit_N8PA(const pages::PanelContext& context);
  ~UartLedEdit_N8PA() override;

  // The entry shown and edited; code 12 writes this entry.
  int32_t currentEntry = 0;

  // From the page's LED tab: mode slots, voice control and the active
  // slot's entry from the buffers.
  void ShowDeviceState();
  // The entry `currentEntry` with its effect's layout.
  void ShowCurrentMode();
  // Shows and hides the option groups' children as the layout spec says (a
  // spec of other than seven pieces hides them all), then the entry.
  void ShowEntryLayout(const base::CWideString& spec);

  void OnNotify(kit::TNotifyUI& msg) override;
  // The LED tab opened on the strip variant, or the buffers were read anew
  // (the whole device, or what a refused write changed): their state shown.
  void OnTabShown() override { ShowDeviceState(); }
  void OnDeviceRead() override { ShowDeviceState(); }

 protected:
  void BindControls() override;

 private:
  enum class ColourForm { Rgb, Step };

  void FillSwitchItems();
  void ShowAllChildren(kit::CContainerUI* group, bool visible);
  void ApplyGroupSpec(kit::CContainerUI* group, const base::CWideString& piece);
  void ShowEntry();
  void ShowColourRows(const UartLedEntry& entry);

  void SetDirection(int direction);
  void SetSpeed(int speed);
  void SetLoopCountDirection();
  void SetLoopCountColour();
  // Stores the count the edit holds when it differs from the entry's and writes the entry.
  void SetLoopCount(kit::CEditUI* edit, int (*stored)(const UartLedEntry&), bool (*store)(UartLedEntry&, int));
  void SetBackgroundEnable(bool on);
  void SetTransitionColour(int colour);
  void SetBackgroundColour(int colour);
  // The transition (or background) colour, refused while it equals the other visible row's colour.
  void SetRowColour(int colour, bool transition);
  void SetVoiceType();
  void PickEntryColour(ColourForm form);
  void OnModeSelected(int slot);
  void OnSwitchSelected(int slot);
  void OnDpiColourChanged();

  // The table's entry at `index`, or none when the table has no such entry.
  static UartLedEntry* EntryAt(int32_t index);
  UartLedEntry* CurrentEntry() const { return EntryAt(currentEntry); }
  // Asks the main window to run the N8PA write worker for `code`; dropped
  // while the UI thread runs a worker's own control work.
  void SendWrite(int32_t code);
  // The selected item of a switch combo, -1 when it has none.
  static int SelectedItem(const kit::CComboUI* combo);
  kit::CControlUI* FindOwnControl(const base::CWideString& name);
  template <typename T>
  T* FindOwn(const base::CWideString& name) {
    return dynamic_cast<T*>(FindOwnControl(name));
  }

  // Item index of the switch combos -> that effect's layout spec.
  std::map<int32_t, base::CWideString> layoutSpecs_;
  // Direction, speed, loop counts, RGB, step RGB, transition/background, voice type.
  std::vector<kit::CContainerUI*> optionGroups_;

  kit::CControlUI* transitionRow_ = nullptr;
  kit::CControlUI* backgroundRow_ = nullptr;
  kit::CLabelUI* modeName_ = nullptr;
  std::array<kit::COptionUI*, 7> directions_{};  // by direction 0..6
  kit::CSliderUI* speed_ = nullptr;
  kit::CEditUI* directionLoops_ = nullptr;
  kit::CEditUI* colourLoops_ = nullptr;
  std::array<kit::COptionUI*, 8> transitionColours_{};
  std::array<kit::COptionUI*, 8> backgroundColours_{};
  kit::CCheckBoxUI* backgroundEnable_ = nullptr;
  kit::CControlUI* rgbButton_ = nullptr;
  kit::CControlUI* stepButton_ = nullptr;
  std::array<kit::CComboUI*, 8> switches_{};
  std::array<kit::COptionUI*, 8> modes_{};
  kit::CLabelUI* voiceLevelText_ = nullptr;
  kit::CSliderUI* voiceLevel_ = nullptr;
  kit::CCheckBoxUI* voiceEnable_ = nullptr;
  kit::CCheckBoxUI* testEnable_ = nullptr;
  kit::COptionUI* voiceRhythm_ = nullptr;
  kit::COptionUI* voiceClassic_ = nullptr;
  kit::CCheckBoxUI* power_ = nullptr;
};

}  // namespace editors
