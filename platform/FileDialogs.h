#pragma once
// The program's open and save dialogs behind one interface. Whatever shows
// the dialog, the answer obeys the rules the program grew up with: a saved
// name gets the default extension when it has none, a save needs an existing
// folder, an open needs an existing file, and the working folder never moves.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "base/WideString.h"

namespace platform {

struct FileFilter {
  FileFilter() = default;
  FileFilter(base::CWideString description, base::CWideString pattern, base::CWideString textId = {})
      : description(std::move(description)), pattern(std::move(pattern)), textId(std::move(textId)) {}

  base::CWideString description;  // "Bin File"
  base::CWideString pattern;      // "*.bin"; several as "*.bin;*.hex"
  // The language files' text for the description; empty: shown as written.
  base::CWideString textId;
};

// The program's two filters: the default one and the macro windows' one.
inline constexpr char16_t kBinFilterTextId[] = u"*616";
inline constexpr char16_t kHexFilterTextId[] = u"*617";

struct FileDialogRequest {
  bool save = false;
  base::CWideString title = u"Please Seleted File";
  std::vector<FileFilter> filters{{u"Bin File", u"*.bin", kBinFilterTextId}};
  base::CWideString defaultExtension;  // save: "bin"
  base::CWideString initialFolder;     // empty: the user's home
  base::CWideString initialName;       // save: the name offered at first
  // The window the dialog belongs to, as the UI toolkit names it; 0: the
  // window the user works in.
  uintptr_t ownerWindow = 0;
};

// Returns the chosen path, or empty when the user cancelled.
using FileDialogBackend = std::function<base::CWideString(const FileDialogRequest&)>;

void SetFileDialogBackend(FileDialogBackend backend);
FileDialogBackend GetFileDialogBackend();

// Asks the registered backend and checks its answer; empty for a cancel, an
// answer that breaks the rules, or when no backend is registered.
base::CWideString ShowFileDialog(const FileDialogRequest& request);

// `path` with ".<extension>" appended when its file name has no extension
// (a leading dot of `extension` is ignored; an empty extension adds nothing).
base::CWideString ApplyDefaultExtension(const base::CWideString& path, const base::CWideString& extension);

// The filter's name in the program's language: its text id's text when the
// loaded language has one, else the description as written.
base::CWideString ShownFilterName(const FileFilter& filter);

// Whether a file name matches a filter pattern such as "*.bin" or
// "*.bin;*.hex", without regard to case ("*.*" matches every name).
bool MatchesFilterPattern(const base::CWideString& fileName, const base::CWideString& pattern);

// Answers dialogs from a script, for tests. Installed as the backend while it
// lives; the previous backend comes back when it goes.
class ScriptedFileDialogs {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs();
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // Queues the path the next dialog answers.
  void Answer(base::CWideString path);
  // Queues a cancel.
  void Cancel();

  // Every request seen, in order.
  const std::vector<FileDialogRequest>& Requests() const { return requests_; }
  // Dialogs that found nothing queued (they answered empty).
  size_t Unanswered() const { return unanswered_; }
  size_t Pending() const;

 private:
  base::CWideString Next(const FileDialogRequest& request);

  mutable std::mutex mutex_;
  std::deque<base::CWideString> answers_;
  std::vector<FileDialogRequest> requests_;
  size_t unanswered_ = 0;
  FileDialogBackend previous_;
};

}  // namespace platform
