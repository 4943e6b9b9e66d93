/*
 * Feeds arbitrary bytes to the skin builder, the language text table and the row markup parser,
 * and aborts the process when a result breaks a rule that its users rely on. Malformed input is
 * not a failure; it ends in an ordinary return. The UI loop and the text table outlive a call, so
 * the entry that fills one empties it again before returning, and one input cannot colour the
 * next.
 */
#include "tests/fuzz/SkinFuzzEntries.h"

#include <cstdlib>
#include <string>

#include "kit/AttributeList.h"
#include "kit/Markup.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/render/Painter.h"

namespace skinfuzz {

namespace {

using base::CWideString;

// Aborts by hand because assert would vanish in a build with NDEBUG.
void Require(bool condition) {
  if (!condition) std::abort();
}

// True means only that the builder reported an error. False covers a finished layout, text that is
// no inline layout, and a null root without an error.
bool BuildAndDraw(const uint8_t* data, size_t size) {
  const CWideString text = CWideString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  if (!text.Trimmed().StartsWith(u"<")) return false;  // a file name, not a layout
  kit::CPaintManagerUI manager;
  manager.SetScale(150);  // every size goes through the scale
  kit::CSkinBuilder builder;
  kit::CControlUI* root = builder.Create(text, u"", nullptr, &manager);
  if (builder.HasError()) {
    // A reported error must leave no control tree behind and must have a text to show.
    Require(root == nullptr && !builder.GetLastError().Describe().IsEmpty());
    return true;
  }
  if (root == nullptr) return false;
  manager.AttachDialog(root);
  const kit::Size client = manager.GetClientSize();
  Require(client.cx >= 0 && client.cy >= 0);
  manager.LayoutIfNeeded();
  // Drawing costs memory in proportion to the window; a modest one shows the same faults.
  if (static_cast<long long>(client.cx) * client.cy <= 1024LL * 1024LL) kit::render::RenderWindow(manager);
  return false;
}

}  // namespace

bool RunSkinLayout(const uint8_t* data, size_t size) {
  // The manager is a local of BuildAndDraw and is destroyed by now, so the pump below runs after
  // the window is gone.
  const bool broken = BuildAndDraw(data, size);
  kit::UiLoop::Instance().PumpUntilIdle();  // what the window posted for itself, now void
  return broken;
}

bool RunTextTable(const uint8_t* data, size_t size) {
  const bool loaded = kit::CTextResources::LoadTextTableXml(reinterpret_cast<const char*>(data), size);
  // Looked up even after a refused load; the lookup only has to return, so its result is dropped.
  kit::CTextResources::LookupText(u"*001");
  kit::CTextResources::Clear();
  return loaded;
}

void RunRowMarkup(const uint8_t* data, size_t size) {
  const CWideString text = CWideString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  for (const kit::MarkupRun& run : kit::ParseMarkup(text)) {
    switch (run.kind) {
      case kit::MarkupRun::Kind::Space:
        // A space may be negative, but its size stays within the skin bound on both sides.
        Require(run.width >= -kit::kMaxSkinNumber && run.width <= kit::kMaxSkinNumber);
        break;
      case kit::MarkupRun::Kind::Image:
        Require(run.count >= 1 && run.count <= kit::kMaxSkinNumber);
        // The picture index is zero-based, so it must stay below the count, which the line above
        // holds at 1 or more.
        Require(run.index >= 0 && run.index < run.count);
        break;
      case kit::MarkupRun::Kind::Text:
        Require(!run.text.IsEmpty());
        break;
    }
  }
  const CWideString plain = kit::MarkupPlainText(text);
  // Taking the markup out may shorten a text but must never lengthen it.
  Require(plain.GetLength() <= text.GetLength());
  // Escaped text reads back as itself.
  Require(kit::MarkupPlainText(kit::EscapeMarkup(text)) == text);
}

}  // namespace skinfuzz
