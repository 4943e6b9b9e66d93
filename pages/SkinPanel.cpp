/*
 * Ties a panel to its window: initialisation registers it for notifications and fills it from its
 * layout, destruction unregisters it. The kept manager pointer also marks that this has run.
 */
#include "pages/SkinPanel.h"

#include <utility>

#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"

namespace pages {

SkinPanel::SkinPanel(PanelContext context, std::u16string_view layout, bool wholeWindow)
    : context_(std::move(context)), layout_(layout), wholeWindow_(wholeWindow) {}

SkinPanel::~SkinPanel() {
  if (listeningTo_ != nullptr) listeningTo_->RemoveNotifyListener(this);
}

void SkinPanel::OnControlInit() {
  kit::CPaintManagerUI* manager = GetManager();
  // Without a manager nothing is marked, so a later call can still do the work.
  if (manager == nullptr || listeningTo_ != nullptr) return;
  manager->AddNotifyListener(this, wholeWindow_ ? nullptr : this);
  listeningTo_ = manager;
  if (!layout_.IsEmpty()) {
    kit::CSkinBuilder builder;
    if (kit::CControlUI* root = builder.Create(layout_, u"", this, manager)) Add(root);
  }
  BindControls();
}

}  // namespace pages
