/*
 * Runs the fixed sequences of library calls behind the N8Px pages. The reads fill the family's
 * shared buffers, which the caller looks at afterwards, while the image calls work on the caller's
 * own bytes. The full read, the save and the write open the mouse themselves; the LED read does
 * not. Within the full read, ReadDeviceData has to run before the plan is applied, because it
 * stores the LED-strip variant that decides how many tables and records are asked for.
 */
#include "device/N8PxDevice.h"

#include "device/DLLFunctionManager.h"
#include "device/N8PxView.h"
#include "platform/Clock.h"

namespace device {

namespace {

// The mouse takes this long to settle after an image save.
constexpr uint32_t kImageSettleMs = 100;

// Both sides must agree: the mouse reported a strip, and the family's plan has strip counts. A
// plan left at 0 strip tables keeps the ordinary counts.
bool StripPlan(const N8PxView& view, const N8PxReadPlan& plan) {
  return view.LedStripVariant() && plan.stripBindingTables != 0;
}

}  // namespace

int32_t N8PxKeyModes(DeviceFamily family, const N8PxReadPlan& plan) {
  return StripPlan(N8PxViewOf(family), plan) ? plan.stripBindingTables : plan.bindingTables;
}

N8PxRead ReadN8PxSettings(DeviceFamily family, const N8PxReadPlan& plan, int32_t buttonCount,
                          std::u16string_view ledEffectName) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const N8PxView view = N8PxViewOf(family);
  if (!dll.OpenDevice(family)) return N8PxRead::NotOpened;
  // The macro mirror is not emptied here: the macro read keeps the entries
  // of the macros the mouse still holds.
  view.ClearFireRecords();
  if (view.uartLedTable != nullptr) view.uartLedTable->clear();
  if (dll.ReadDeviceData(family) == E_UNEXPECTED) return N8PxRead::NoValidSettings;
  // Asked only now, since ReadDeviceData has just refreshed the variant; asked before it, the
  // counts could be those of the mouse read last.
  const bool strip = StripPlan(view, plan);
  const int32_t tables = strip ? plan.stripBindingTables : plan.bindingTables;
  const int32_t fireRecords = strip ? plan.stripFireRecords : plan.fireRecords;
  // A failed read leaves the buffer as the operation left it.
  (void)dll.ReadKeyMode(family);
  dll.ReadDeviceMacros(family);
  (void)dll.ReadFireKeyData(family);
  for (int32_t table = 0; table < tables; ++table) (void)dll.ReadButtonBindings(family, table, buttonCount);
  for (int32_t slot = 0; slot < fireRecords; ++slot) (void)dll.ReadFireMacro(family, slot);
  if (strip) (void)dll.ReadVoiceControl();
  (void)dll.ReadCpiSettings(family);
  (void)dll.ReadReportRate(family);
  if (plan.led == N8PxLedRead::LedSettings) {
    (void)dll.ReadLedSettings();
    (void)dll.ReadLedSwitches();
  } else {
    (void)dll.ReadLedBreath(family, ledEffectName);
  }
  if (plan.comboKeys) (void)dll.ReadComboKeys();
  if (plan.randomTime) (void)dll.ReadRandomTime();
  return N8PxRead::Read;
}

void ReadN8PxLed(DeviceFamily family, const N8PxReadPlan& plan, std::u16string_view ledEffectName) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  // A read that fails leaves the buffer as it was.
  if (plan.led == N8PxLedRead::LedSettings) {
    (void)dll.ReadLedSettings();
    (void)dll.ReadLedSwitches();
  } else {
    (void)dll.ReadLedBreath(family, ledEffectName);
  }
  if (StripPlan(N8PxViewOf(family), plan)) (void)dll.ReadVoiceControl();
}

bool SaveN8PxImage(DeviceFamily family, std::vector<uint8_t>& image) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(family)) return false;
  // SaveDeviceImage refuses a span of any other length, so the size is set first. After a failed
  // open `image` keeps its old bytes.
  image.assign(Family(family).imageSize, 0);
  const bool saved = dll.SaveDeviceImage(family, image);
  platform::SleepMs(kImageSettleMs);
  return saved;
}

bool WriteN8PxImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  return dll.OpenDevice(family) && dll.WriteDeviceImage(family, image, presetFlag);
}

}  // namespace device
