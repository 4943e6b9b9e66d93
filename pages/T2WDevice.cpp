// The device half of the T2W pages: reading, the operation codes, presets,
// export and import. Runs on the device worker; the controls are reached
// only through RunOnUiThread. The library calls themselves are device/'s.

#include <vector>

#include "device/DeviceCallbacks.h"
#include "device/T2WDevice.h"
#include "input/PointerSettings.h"
#include "platform/Clock.h"
#include "pages/T2WPage.h"

namespace pages {

void T2WPage::ReadDeviceSettings() { ReadDevice(false); }

bool T2WPage::ReadDevice(bool fromImage) {
  const DeviceFamily family = GetFamily();
  switch (device::ReadT2WSettings(family, view_.buttonCount)) {
    case device::T2WRead::Read:
      connected = 1;
      AfterMouseRead();
      if (traits_.changeCallback) (void)device_callbacks::RegisterChangeCallback(family);
      RunOnUiThread([this] {
        // The panels show what was just read when their tabs open next.
        TellPanelsDeviceRead();
        RefreshPage();
      });
      return true;
    case device::T2WRead::NotOpened:
      connected = 0;
      RunOnUiThread([this] { RefreshPage(); });
      return false;
    case device::T2WRead::NoValidSettings:
      break;
  }
  // The mouse answers but holds no valid settings: it counts as not
  // connected until a read succeeds. It gets preset 1, whose own reads
  // decide what the page shows; they, and any read an image write started,
  // offer no preset again, so a mouse that keeps refusing ends here.
  connected = 0;
  RunOnUiThread([this] { RefreshPage(); });
  if (!fromImage) LoadPresetConfig(0);
  return false;
}

void T2WPage::ApplyDeviceOperation(const WriteRequest& request) { (void)ApplyOperation(request); }

bool T2WPage::ApplyOperation(const WriteRequest& request) {
  const DeviceFamily family = GetFamily();
  switch (static_cast<T2WOp>(request.op)) {
    case T2WOp::Commit: {
      if (traits_.needsConnectedPage && connected != 1) return false;
      const bool committed = device::CommitT2WSettings(family);
      AfterMouseOpened();
      if (!committed) ReportRefused();
      return committed;
    }
    case T2WOp::Preset1:
      return LoadPresetConfig(0) == ImageWrite::Written;
    case T2WOp::Preset2:
      return LoadPresetConfig(1) == ImageWrite::Written;
    case T2WOp::Preset3:
      return LoadPresetConfig(2) == ImageWrite::Written;
    case T2WOp::Export:
      return ExportDeviceImage(request.path);
    case T2WOp::Import:
      return ImportDeviceImage(request.path, 0) == ImageWrite::Written;
  }
  return false;
}

T2WPage::ImageWrite T2WPage::LoadPresetConfig(int index) {
  const auto path = PresetPath(GetFamily(), index);
  return path ? ImportDeviceImage(*path, 1) : ImageWrite::Unreadable;
}

T2WPage::ImageWrite T2WPage::ImportDeviceImage(const base::CWideString& path, int32_t presetFlag) {
  std::vector<uint8_t> image;
  switch (ReadImageFile(path, image)) {
    case ImageFile::Read:
      break;
    case ImageFile::Unreadable:
      return ImageWrite::Unreadable;
    case ImageFile::NotAnImage:
      return ImageWrite::NotAnImage;
  }
  const device::T2WImageWrite written = device::WriteT2WImage(GetFamily(), image, presetFlag);
  if (written == device::T2WImageWrite::NotOpened) return ImageWrite::NotOpened;
  AfterMouseOpened();
  if (written == device::T2WImageWrite::Refused) {
    ReportRefused();
    return ImageWrite::Refused;
  }
  if (presetFlag == 1) ResetPointerSettings();
  // The mouse takes a while over a new image: it is read until it answers,
  // kReadsAfterImage times at most.
  platform::SleepMs(traits_.firstReadAfterImageMs);
  for (int read = 0; read < kReadsAfterImage; ++read) {
    if (read > 0) platform::SleepMs(kReadAgainMs);
    if (ReadDevice(true)) break;
  }
  return ImageWrite::Written;
}

bool T2WPage::ExportDeviceImage(const base::CWideString& path) {
  if (path.IsEmpty() || (traits_.needsConnectedPage && connected != 1)) return false;
  std::vector<uint8_t> image;
  return device::SaveT2WImage(GetFamily(), image) && WriteImageFile(path, image);
}

void T2WPage::ReportRefused() {
  ReportRefusedWrite([this] { ReadDevice(true); }, {});
}

}  // namespace pages
