// The device half of the T2W pages: reading, the operation codes, presets,
// export and import. Runs on the device worker; the controls are reached
// only through RunOnUiThread. The library calls themselves are device/'s.

#include <optional>
#include <vector>

#include "device/DeviceCallbacks.h"
#include "input/PointerSettings.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/MacroFiles.h"
#include "pages/T2WPage.h"

namespace pages {

namespace {

// Nothing but the image sizes and the preset paths is the page's business
// in a file: the mouse judges what is inside.
std::optional<std::vector<uint8_t>> ReadImageFile(const base::CWideString& path, size_t imageSize) {
  if (path.IsEmpty()) return std::nullopt;
  // One byte past an image is enough to tell a longer file, however long.
  return platform::ReadFilePrefix(path, imageSize + 1);
}

}  // namespace

void T2WPage::ReadDeviceSettings() { ReadDevice(false); }

bool T2WPage::ReadDevice(bool fromImage) {
  const DeviceFamily family = GetFamily();
  switch (device::ReadT2WSettings(family, view_.buttonCount)) {
    case device::T2WRead::Read:
      connected = 1;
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
  const size_t imageSize = Info().imageSize;
  const auto image = ReadImageFile(path, imageSize);
  if (!image) return ImageWrite::Unreadable;
  if (image->size() != imageSize) {
    // Not one of the mouse's images: writing it would overwrite the mouse's
    // settings with whatever the file holds.
    ShowWarning(u"*083");
    return ImageWrite::NotAnImage;
  }
  const device::T2WImageWrite written = device::WriteT2WImage(GetFamily(), *image, presetFlag);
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
  if (!device::SaveT2WImage(GetFamily(), image)) return false;
  if (WriteWholeFile(path, image.data(), image.size())) return true;
  // A full disk, a folder the user may not write to: the user learns that
  // the file was not saved.
  ShowWarning(u"*591", path);
  return false;
}

void T2WPage::ReportRefused() {
  ReportRefusedWrite([this] { ReadDevice(true); }, {});
}

}  // namespace pages
