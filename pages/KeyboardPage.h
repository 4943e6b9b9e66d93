#pragma once
// The keyboard (R4K) page, CDialogKeySetting. It builds its skin before it
// loads its key tables and macro list, creates no sub-panels, writes no
// trace and answers neither "Update_Profile" nor "Change_Language_Profile".

#include "pages/PageBase.h"

namespace pages {

class CDialogKeySetting : public PageBase {
 public:
  CDialogKeySetting(kit::CWindowWnd* owner, PageServices services);

 protected:
  // "WRITE_R4KDATA": the keyboard has a single operation (code 0).
  void SendWrite() { PageBase::SendWrite(0); }
};

}  // namespace pages
