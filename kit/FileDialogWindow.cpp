#include "kit/FileDialogWindow.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "platform/Path.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kDialogLayout[] =
    u"<Window size=\"560,420\">"
    u"<VerticalLayout inset=\"12,12,12,12\" childpadding=\"8\">"
    u"<Label name=\"title\" height=\"24\"/>"
    u"<HorizontalLayout height=\"26\" childpadding=\"8\">"
    u"<Button name=\"up_btn\" text=\"Up\" width=\"90\"/>"
    u"<Label name=\"folder_path\"/>"
    u"</HorizontalLayout>"
    u"<VerticalLayout name=\"entries\" bordersize=\"1\"/>"
    u"<HorizontalLayout height=\"26\" childpadding=\"8\">"
    u"<Edit name=\"name_edit\"/>"
    u"<Combo name=\"filter_combo\" width=\"200\"/>"
    u"</HorizontalLayout>"
    u"<HorizontalLayout height=\"30\" childpadding=\"8\">"
    u"<Control/>"
    u"<Button name=\"okbtn\" text=\"OK\" width=\"80\"/>"
    u"<Button name=\"cancelbtn\" text=\"Cancel\" width=\"80\"/>"
    u"</HorizontalLayout>"
    u"</VerticalLayout>"
    u"</Window>";

constexpr char16_t kConfirmLayout[] =
    u"<Window size=\"360,140\">"
    u"<VerticalLayout inset=\"12,12,12,12\" childpadding=\"8\">"
    u"<Label name=\"confirm_text\"/>"
    u"<HorizontalLayout height=\"30\" childpadding=\"8\">"
    u"<Control/>"
    u"<Button name=\"yesbtn\" text=\"Yes\" width=\"80\"/>"
    u"<Button name=\"nobtn\" text=\"No\" width=\"80\"/>"
    u"</HorizontalLayout>"
    u"</VerticalLayout>"
    u"</Window>";

constexpr char16_t kSkinnedLayout[] = u"XML\\FileDialog.xml";

// Row tags in the entries list.
constexpr uintptr_t kFolderRow = 1;
constexpr uintptr_t kFileRow = 2;
constexpr char16_t kEntryGroup[] = u"file_entries";
constexpr char16_t kEntryPrefix[] = u"entry:";

// The program's text for a path of this system, every byte kept.
CWideString Text(const fs::path& p) { return platform::PathText(p.native()); }
// The same as a user reads it.
CWideString Shown(const fs::path& p) { return platform::PathForDisplay(Text(p)); }

// The dialog's words in the program's language; the English ones while no
// language is loaded.
CWideString Say(std::u16string_view id, std::u16string_view english) {
  const CWideString text = CTextResources::LookupText(CWideString(id));
  return text.Str() == id ? CWideString(english) : text;
}

// The folder of the last file chosen in this run; the next dialog without a
// folder of its own starts there. UI thread only, as the dialogs are.
fs::path& LastFolder() {
  static fs::path folder;
  return folder;
}

bool NameBefore(const CWideString& a, const CWideString& b) {
  const int c = a.CompareNoCase(b);
  return c != 0 ? c < 0 : a < b;
}

// A path without a trailing separator (except the root itself).
fs::path Tidy(fs::path p) {
  p = p.lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

fs::path StartFolder(const CWideString& initial) {
  std::error_code ec;
  if (!initial.IsEmpty()) {
    const fs::path p = fs::absolute(platform::NativePath(initial), ec);
    if (!ec && fs::is_directory(p, ec)) return Tidy(p);
  }
  if (!LastFolder().empty() && fs::is_directory(LastFolder(), ec)) return LastFolder();
  if (const char* home = std::getenv("HOME"); home != nullptr && fs::is_directory(home, ec)) return Tidy(home);
  const fs::path here = fs::current_path(ec);
  return ec ? fs::path("/") : Tidy(here);
}

class CConfirmWnd : public WindowImplBase {
 public:
  explicit CConfirmWnd(CWideString text) : text_(std::move(text)) {}
  CWideString GetWindowClassName() const override { return u"FileDialogConfirm"; }

  void OnNotify(TNotifyUI& msg) override {
    if (msg.type != notify::kClick || msg.sender == nullptr) return;
    if (msg.sender->GetName() == u"yesbtn") Close(1);
    if (msg.sender->GetName() == u"nobtn") Close(2);
  }

 protected:
  CWideString GetSkinFileName() const override { return kConfirmLayout; }
  CWideString GetCancelButtonName() const override { return u"nobtn"; }
  CWideString GetDefaultButtonName() const override { return u"yesbtn"; }
  void OnWindowReady() override {
    if (CControlUI* label = paintManager_.FindControlByName(u"confirm_text")) label->SetText(text_);
    if (CControlUI* yes = paintManager_.FindControlByName(u"yesbtn")) yes->SetText(Say(u"*613", u"Yes"));
    if (CControlUI* no = paintManager_.FindControlByName(u"nobtn")) no->SetText(Say(u"*614", u"No"));
  }
  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    // Only "yes" replaces the file; any other way out is a "no".
    if (msg == WM_CLOSE && wParam != 1) wParam = 2;
    return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
  }

 private:
  CWideString text_;
};

// The window the user works in now: the dialog belongs to it.
HWND ActiveWindow() {
  HWND active = 0;
  for (CWindowWnd* w : CWindowWnd::AllWindows()) {
    if (w->IsWindowVisible() && w->IsWindowEnabled()) active = w->GetWindowHandle();
  }
  return active;
}

}  // namespace

CFileDialogWnd::CFileDialogWnd(platform::FileDialogRequest request) : request_(std::move(request)) {}

CWideString CFileDialogWnd::GetSkinFileName() const {
  // The program's skin may dress the dialog in its own look, with the same
  // control names; without one the dialog brings its plain layout.
  std::error_code ec;
  const fs::path skinned = platform::NativePath(CPaintManagerUI::GetResourcePath() + kSkinnedLayout);
  return fs::is_regular_file(skinned, ec) ? CWideString(kSkinnedLayout) : CWideString(kDialogLayout);
}

void CFileDialogWnd::OnWindowReady() {
  entries_ = paintManager_.FindControlAs<CContainerUI>(u"entries");
  if (CControlUI* title = paintManager_.FindControlByName(u"title")) title->SetText(request_.title);
  if (CControlUI* ok = paintManager_.FindControlByName(u"okbtn")) {
    ok->SetText(request_.save ? Say(u"*612", u"Save") : Say(u"*611", u"Open"));
  }
  if (CControlUI* cancel = paintManager_.FindControlByName(u"cancelbtn")) cancel->SetText(Say(u"*214", u"Cancel"));
  if (CControlUI* up = paintManager_.FindControlByName(u"up_btn")) up->SetText(Say(u"*610", u"Up"));
  if (auto* combo = paintManager_.FindControlAs<CComboUI>(u"filter_combo")) {
    for (const auto& filter : request_.filters) {
      auto* row = new CListLabelElementUI;
      row->SetText(platform::ShownFilterName(filter) + u" (" + filter.pattern + u")");
      combo->Add(row);
    }
    if (combo->GetCount() > 0) combo->SelectItemAt(0);
  }
  EnterFolder(StartFolder(request_.initialFolder));
  // Ready for a name to be typed (or Return to take the one offered).
  if (auto* edit = paintManager_.FindControlAs<CEditUI>(u"name_edit")) {
    edit->SetText(request_.initialName);
    paintManager_.SetFocus(edit);
  }
}

void CFileDialogWnd::EnterFolder(const fs::path& folder) {
  folder_ = Tidy(folder);
  if (CControlUI* label = paintManager_.FindControlByName(u"folder_path")) label->SetText(Shown(folder_));
  ListEntries();
  // A folder row entered from the keyboard went with the old list: the
  // keys go on to the name.
  if (paintManager_.GetFocus() == nullptr) {
    if (CControlUI* edit = paintManager_.FindControlByName(u"name_edit")) paintManager_.SetFocus(edit);
  }
}

void CFileDialogWnd::ListEntries() {
  if (entries_ == nullptr) return;
  CWideString pattern = u"*";
  if (auto* combo = paintManager_.FindControlAs<CComboUI>(u"filter_combo")) {
    const int index = combo->GetCurrentSelection();
    if (index >= 0 && static_cast<size_t>(index) < request_.filters.size()) {
      pattern = request_.filters[static_cast<size_t>(index)].pattern;
    }
  }

  std::vector<CWideString> folders;
  std::vector<CWideString> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const CWideString name = Text(it->path().filename());
    if (name.IsEmpty() || name[0] == u'.') continue;  // hidden, as the desktop hides them
    std::error_code kind;
    if (it->is_directory(kind)) {
      folders.push_back(name);
    } else if (it->is_regular_file(kind) && platform::MatchesFilterPattern(name, pattern)) {
      files.push_back(name);
    }
  }
  std::sort(folders.begin(), folders.end(), NameBefore);
  std::sort(files.begin(), files.end(), NameBefore);

  entries_->RemoveAll();
  const CWideString rowStyle = paintManager_.LookupStyle(u"file_entry");
  auto addRow = [this, &rowStyle](const CWideString& name, uintptr_t kind) {
    auto* row = new COptionUI;
    if (!rowStyle.IsEmpty()) row->ApplyAttributeList(rowStyle);
    const CWideString display = platform::PathForDisplay(name);
    const CWideString shown = kind == kFolderRow ? display + u"/" : display;
    row->SetName(CWideString(kEntryPrefix) + shown);
    row->SetText(shown);
    row->SetUserData(name);
    row->SetTag(kind);
    row->SetGroup(kEntryGroup);
    row->SetFixedHeight(22);
    entries_->Add(row);
  };
  for (const auto& name : folders) addRow(name, kFolderRow);
  for (const auto& name : files) addRow(name, kFileRow);
}

void CFileDialogWnd::OnNotify(TNotifyUI& msg) {
  if (msg.sender == nullptr) return;
  const CWideString& name = msg.sender->GetName();
  if (msg.type == notify::kItemSelect && name == u"filter_combo") {
    ListEntries();
    return;
  }
  if (msg.type != notify::kClick) return;
  if (name == u"okbtn") {
    Accept();
  } else if (name == u"cancelbtn") {
    Close(2);
  } else if (name == u"up_btn") {
    EnterFolder(folder_.parent_path());
  } else if (entries_ != nullptr && msg.sender->GetParent() == entries_) {
    if (msg.sender->GetTag() == kFolderRow) {
      EnterFolder(folder_ / fs::path(platform::PathBytes(msg.sender->GetUserData())));
    } else if (CControlUI* edit = paintManager_.FindControlByName(u"name_edit")) {
      // The name shows as a user reads it; while it stands unchanged, OK
      // takes the file's own bytes.
      picked_ = {platform::PathForDisplay(msg.sender->GetUserData()), msg.sender->GetUserData()};
      edit->SetText(picked_.shown);
    }
  }
}

void CFileDialogWnd::Accept() {
  CControlUI* edit = paintManager_.FindControlByName(u"name_edit");
  const CWideString typed = edit != nullptr ? edit->GetText().Trimmed() : CWideString();
  if (typed.IsEmpty()) return;

  // What the user types is a name of this system: a backslash in it is a
  // character of the name, never the program's separator.
  const CWideString exact = !picked_.shown.IsEmpty() && typed == picked_.shown ? picked_.exact : typed;
  std::error_code ec;
  const fs::path target = Tidy(folder_ / fs::path(platform::PathBytes(exact)));  // an absolute name replaces the folder
  if (fs::is_directory(target, ec)) {
    // A folder typed by name is entered, as a click on it would.
    edit->SetText(u"");
    EnterFolder(target);
    return;
  }

  if (request_.save) {
    const CWideString full = platform::ApplyDefaultExtension(Text(target), request_.defaultExtension);
    const fs::path native = platform::NativePath(full);
    if (!fs::is_directory(native.parent_path(), ec) || fs::is_directory(native, ec)) return;
    if (fs::exists(native, ec) && !ConfirmReplace(Shown(native.filename()))) return;
    chosen_ = full;
  } else {
    if (!fs::is_regular_file(target, ec)) return;
    chosen_ = Text(target);
  }
  LastFolder() = Tidy(fs::path(platform::NativePath(chosen_)).parent_path());
  Close(1);
}

bool CFileDialogWnd::ConfirmReplace(const CWideString& name) {
  CWideString question = Say(u"*615", u"%s already exists.\nDo you want to replace it?");
  question.Replace(u"%s", name.Str());
  auto confirm = std::make_unique<CConfirmWnd>(question);
  if (confirm->Create(GetWindowHandle(), request_.title, WS_POPUP, WS_EX_TOOLWINDOW) == 0) return false;
  confirm->CenterWindow();
  return confirm->RunModal() == 1;
}

LRESULT CFileDialogWnd::OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Only OK with an accepted name chooses a file; every other close cancels.
  if (msg == WM_CLOSE && (wParam != 1 || chosen_.IsEmpty())) {
    chosen_.Empty();
    wParam = 2;
  }
  return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
}

CWideString CFileDialogWnd::Run(const platform::FileDialogRequest& request, HWND owner) {
  auto dialog = std::make_unique<CFileDialogWnd>(request);
  if (dialog->Create(owner, request.title, WS_POPUP, WS_EX_TOOLWINDOW) == 0) return {};
  dialog->CenterWindow();
  const int result = dialog->RunModal();
  return result == 1 ? dialog->chosen_ : CWideString();
}

void CFileDialogWnd::ForgetLastFolder() { LastFolder().clear(); }

void InstallKitFileDialogs() {
  platform::SetFileDialogBackend([](const platform::FileDialogRequest& request) {
    CWideString chosen;
    // Windows live on the UI thread; a worker asking for a file waits for it.
    UiLoop::Instance().RunSync([&] { chosen = CFileDialogWnd::Run(request, ActiveWindow()); });
    return chosen;
  });
}

}  // namespace kit
