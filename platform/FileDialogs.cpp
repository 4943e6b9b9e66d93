/*
 * Runs a request through the one registered backend, then checks the returned path against the
 * file system before handing it on. The backend is a process-wide function guarded by a mutex; it
 * is copied out and run unlocked, so an open dialog does not block others from reading or
 * replacing it. The scripted variant swaps itself in on construction and puts the earlier backend
 * back on destruction, so nested instances must end in reverse order.
 */
#include "platform/FileDialogs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/TextResources.h"
#include "platform/Path.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex& BackendMutex() {
  static std::mutex m;
  return m;
}

FileDialogBackend& Backend() {
  static FileDialogBackend backend;
  return backend;
}

// Position just past the last separator of either spelling.
size_t FileNameStart(std::u16string_view path) {
  const size_t sep = path.find_last_of(u"\\/");
  return sep == std::u16string_view::npos ? 0 : sep + 1;
}

// A star first matches nothing; each later mismatch returns to the latest star and lets it take
// one more character. With "*.bin" and "a.b.bin" the star takes "a", fails at the second dot, and
// ends up holding "a.b".
bool GlobNoCase(std::u16string_view name, std::u16string_view pattern) {
  size_t n = 0;
  size_t p = 0;
  size_t starP = std::u16string_view::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' ||
                base::CWideString::FoldCase(pattern[p]) == base::CWideString::FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

void SetFileDialogBackend(FileDialogBackend backend) {
  std::lock_guard lock(BackendMutex());
  Backend() = std::move(backend);
}

FileDialogBackend GetFileDialogBackend() {
  std::lock_guard lock(BackendMutex());
  return Backend();
}

base::CWideString ApplyDefaultExtension(const base::CWideString& path, const base::CWideString& extension) {
  std::u16string_view ext = extension;
  while (!ext.empty() && ext.front() == u'.') ext.remove_prefix(1);
  if (ext.empty() || path.IsEmpty()) return path;
  const std::u16string_view name = std::u16string_view(path).substr(FileNameStart(path));
  // Any dot in the name counts as an extension, so "a.b" stays as it is, while "dir.d/save" with
  // "bin" becomes "dir.d/save.bin" because the folder part is not searched.
  if (name.empty() || name.find(u'.') != std::u16string_view::npos) return path;
  return path + u"." + ext;
}

base::CWideString ShownFilterName(const FileFilter& filter) {
  if (filter.textId.IsEmpty()) return filter.description;
  const base::CWideString text = base::CTextResources::LookupText(filter.textId);
  // Getting the id itself back is taken to mean that there is no text for it.
  return text == filter.textId ? filter.description : text;
}

bool MatchesFilterPattern(const base::CWideString& fileName, const base::CWideString& pattern) {
  for (const base::CWideString& piece : pattern.Split(u";")) {
    const base::CWideString one = piece.Trimmed();
    if (one.IsEmpty()) continue;
    // "*.*" has always meant every file, dotted or not.
    if (one == u"*.*" || GlobNoCase(fileName, one)) return true;
  }
  return false;
}

base::CWideString ShowFileDialog(const FileDialogRequest& request) {
  const FileDialogBackend backend = GetFileDialogBackend();
  if (!backend) return {};

  // A dialog may wander the folders; the program's relative paths must not.
  std::error_code ec;
  const fs::path workingFolder = fs::current_path(ec);
  base::CWideString chosen = backend(request);
  if (!ec) {
    std::error_code now;
    const fs::path after = fs::current_path(now);
    if (now || after != workingFolder) fs::current_path(workingFolder, now);
  }
  if (chosen.IsEmpty()) return {};

  if (request.save) {
    // Must come before the checks below, so that they test the name the caller will really use.
    chosen = ApplyDefaultExtension(chosen, request.defaultExtension);
    const fs::path native = NativePath(chosen);
    fs::path folder = native.parent_path();
    if (folder.empty()) folder = ".";
    // An existing file passes here, so asking about overwriting is left to the backend or the
    // caller.
    if (!fs::is_directory(folder, ec) || fs::is_directory(native, ec)) return {};
    return chosen;
  }

  const fs::path native = NativePath(chosen);
  if (!fs::exists(native, ec) || fs::is_directory(native, ec)) return {};
  return chosen;
}

// ---- ScriptedFileDialogs ----

ScriptedFileDialogs::ScriptedFileDialogs() {
  std::lock_guard lock(BackendMutex());
  previous_ = std::move(Backend());
  // The backend holds this object's address, so the object must outlive any dialog still running
  // through a copy of it.
  Backend() = [this](const FileDialogRequest& request) { return Next(request); };
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
  std::lock_guard lock(BackendMutex());
  Backend() = std::move(previous_);
}

void ScriptedFileDialogs::Answer(base::CWideString path) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(path));
}

void ScriptedFileDialogs::Cancel() { Answer({}); }

size_t ScriptedFileDialogs::Pending() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

base::CWideString ScriptedFileDialogs::Next(const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  // Recorded before the queue is checked, so unanswered requests are listed too.
  requests_.push_back(request);
  if (answers_.empty()) {
    ++unanswered_;
    return {};
  }
  base::CWideString answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace platform
