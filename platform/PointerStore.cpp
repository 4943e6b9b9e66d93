/*
 * Emulates system pointer parameters and string registry values on top of one settings file, with
 * the X server's pointer control as the live source when a display can be used.
 * SystemParametersInfo and the registry functions share the single Store behind TheStore(): they
 * take its mutex, call EnsureLoaded before touching the sections, change them in memory and then
 * have Persist rewrite the whole file. Mouse threshold, acceleration and speed calls try an
 * XConnection first and fall back to the stored values. Where both locks are held, XMutex is taken
 * before the store's mutex.
 */
#include "platform/PointerStore.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <numeric>
#include <optional>

#include "platform/Folders.h"
#include "platform/Path.h"

namespace platform {
namespace {

// 1 MiB; EnsureLoaded treats a larger file like a missing one and starts with no settings.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxLogEntries = 1000;
constexpr const char16_t* kFileName = u"pointer-settings.ini";
// Registry key paths never start with a separator, so this section cannot
// collide with a key the program writes.
constexpr const char16_t* kSystemSection = u"\\SystemParameters";
constexpr const char16_t* kMouseKey = u"Control Panel\\Mouse";
constexpr const char16_t* kDesktopKey = u"Control Panel\\Desktop";

// Live system parameters, by the names they have in the file.
constexpr const char16_t* kThreshold1 = u"MouseThreshold1";
constexpr const char16_t* kThreshold2 = u"MouseThreshold2";
constexpr const char16_t* kAcceleration = u"MouseAcceleration";
// In the system section this name holds the speed from 1 to 20. Under kMouseKey the same name
// holds the acceleration value, and the speed goes to MouseSensitivity.
constexpr const char16_t* kSpeed = u"MouseSpeed";
constexpr const char16_t* kDoubleClick = u"DoubleClickTime";
constexpr const char16_t* kWheelLines = u"WheelScrollLines";

struct Value {
  base::CWideString name;
  base::CWideString data;
};

struct Section {
  base::CWideString name;
  std::vector<Value> values;
};

using Sections = std::vector<Section>;

// Names match without regard to case, and the first match wins. The pointer is good only until the
// vector grows, so look it up again after adding a section.
Section* FindSection(Sections& sections, std::u16string_view name) {
  for (auto& s : sections)
    if (s.name.EqualsNoCase(name)) return &s;
  return nullptr;
}

Value* FindValue(Section& section, std::u16string_view name) {
  for (auto& v : section.values)
    if (v.name.EqualsNoCase(name)) return &v;
  return nullptr;
}

// Creates the section or value when missing. An existing entry keeps the spelling it was first
// stored with; only its data changes.
void SetValue(Sections& sections, const base::CWideString& key, const base::CWideString& name,
              const base::CWideString& data) {
  Section* section = FindSection(sections, key);
  if (section == nullptr) section = &sections.emplace_back(Section{key, {}});
  if (Value* v = FindValue(*section, name)) {
    v->data = data;
  } else {
    section->values.push_back(Value{name, data});
  }
}

// --- file format -----------------------------------------------------------
// Every character that could end a line, start a section or split a name
// from its value is written as %XX, so any text round-trips.

bool NeedsEscape(char16_t c) {
  // Everything listed is below 0x80, so two hex digits suffice. '%' has to be included, or a
  // literal "%41" would come back as "A".
  return c < 0x20 || c == 0x7F || c == u'%' || c == u'=' || c == u'[' || c == u']';
}

// Turns "a=b" into "a%3Db" and a line feed into "%0A", which is what lets Parse split on raw '\n'
// and the first '='.
std::string Escape(const base::CWideString& text) {
  std::u16string out;
  for (char16_t c : text.Str()) {
    if (NeedsEscape(c)) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      out += u'%';
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return base::CWideString(out).ToUtf8();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reverse of Escape. A broken escape yields nothing, which makes Parse reject the whole file.
std::optional<base::CWideString> Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexDigit(text[i + 1]);
    const int lo = HexDigit(text[i + 2]);
    // A first digit of 8 or more would produce a byte outside ASCII, which Escape does not write
    // and which could break the UTF-8 already checked by Parse.
    if (hi < 0 || lo < 0 || hi >= 8) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return base::CWideString::FromUtf8(out);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    // A raw NUL marks the file as damaged; Escape writes one inside text as "%00".
    if (c == 0) return false;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // The sequence's last byte is at i + extra, so a character cut off at the end of the file
    // fails here before the loop reads it.
    if (i + extra >= bytes.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// A file that does not parse as a whole reads as empty.
Sections Parse(std::string_view bytes) {
  if (!IsValidUtf8(bytes)) return {};
  Sections sections;
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    // For a last line without a line feed this goes one past the size, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') return {};
      auto name = Unescape(line.substr(1, line.size() - 2));
      if (!name) return {};
      // A header that appears twice continues the earlier section, so FindSection cannot hide
      // values behind a duplicate. The pointer is set anew at each header, so growth of the vector
      // does not leave it dangling.
      current = FindSection(sections, *name);
      if (current == nullptr) current = &sections.emplace_back(Section{*name, {}});
      continue;
    }
    // The first '=' is the separator, since one inside a name is stored as "%3D". A value line
    // before any header is an error.
    const size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) return {};
    auto name = Unescape(line.substr(0, eq));
    auto data = Unescape(line.substr(eq + 1));
    if (!name || !data) return {};
    // When a name repeats, the later line wins.
    if (Value* v = FindValue(*current, *name)) {
      v->data = *data;
    } else {
      current->values.push_back(Value{*name, *data});
    }
  }
  return sections;
}

std::string Serialize(const Sections& sections) {
  std::string out;
  for (const auto& s : sections) {
    // The blank line between sections is for human readers; Parse skips it.
    if (!out.empty()) out += '\n';
    out += '[' + Escape(s.name) + "]\n";
    for (const auto& v : s.values) out += Escape(v.name) + '=' + Escape(v.data) + '\n';
  }
  return out;
}

// Temp file in the same folder, then rename: a reader sees the old file or
// the new one, never half of one.
bool WriteAtomically(const std::string& bytes) {
  const base::CWideString folder = ConfigFolder();
  if (folder.IsEmpty()) return false;
  const std::string target = NativePath(JoinPath(folder, kFileName)).string();
  // mkostemp replaces the X's in place, so temp holds the real file name afterwards. Staying in
  // the target's folder keeps both on one file system, which rename needs.
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  // A write may take only part of the data, so the loop continues from done. An interrupted call
  // is retried, and a result of 0 counts as failure so the loop cannot spin.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename; otherwise a crash could leave the final name pointing
  // at contents that had not reached the disk.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  // On any failure the temp file is removed and the previous settings file stays as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// The state behind all public functions here. Its methods do not lock, so the caller must hold
// mutex, and EnsureLoaded has to run before sections is read or changed.
struct Store {
  std::mutex mutex;
  bool inMemory = false;
  bool loaded = false;
  bool failRead = false;
  bool failWrite = false;
  Sections sections;
  std::deque<std::string> log;
  bool displayControl = true;

  void EnsureLoaded() {
    if (loaded) return;
    // Set before the read, so a missing or unreadable file is not tried again on each call; the
    // store just stays empty until something resets loaded.
    loaded = true;
    sections.clear();
    if (inMemory) return;
    const base::CWideString folder = ConfigFolder();
    if (folder.IsEmpty()) return;
    if (auto bytes = ReadWholeFile(JoinPath(folder, kFileName), kMaxFileBytes))
      sections = Parse(std::string_view(bytes->data(), bytes->size()));
  }

  // Writes every section, not just the changed one. In memory mode nothing is written and the
  // result is always true.
  bool Persist() { return inMemory || WriteAtomically(Serialize(sections)); }

  void Log(std::string entry) {
    // Drops the oldest entry at the limit, so the log holds the latest 1000 calls.
    if (log.size() >= kMaxLogEntries) log.pop_front();
    log.push_back(std::move(entry));
  }

  long SystemValue(const char16_t* name, long fallback) {
    Section* s = FindSection(sections, kSystemSection);
    Value* v = s ? FindValue(*s, name) : nullptr;
    return v ? v->data.ToLong() : fallback;
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

// Keeps registry calls out of kSystemSection, whose name starts with a backslash. An empty key is
// accepted.
bool IsValidKey(const base::CWideString& key) { return key.IsEmpty() || key[0] != u'\\'; }

base::CWideString Number(long long n) { return base::CWideString::Format(u"%d", n); }

// --- X server pointer control, loaded only when there is a display --------

struct XLib {
  using OpenDisplay = void* (*)(const char*);
  using GetPointerControl = int (*)(void*, int*, int*, int*);
  using ChangePointerControl = int (*)(void*, int, int, int, int, int);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);
  OpenDisplay open = nullptr;
  GetPointerControl get = nullptr;
  ChangePointerControl change = nullptr;
  Sync sync = nullptr;
  CloseDisplay close = nullptr;
};

const XLib* LoadXLib() {
  // Runs once per process, and a failed load is not retried. The handle is left open because the
  // function pointers are valid only while the library stays loaded.
  static const XLib lib = [] {
    XLib x;
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return x;
    x.open = reinterpret_cast<XLib::OpenDisplay>(dlsym(handle, "XOpenDisplay"));
    x.get = reinterpret_cast<XLib::GetPointerControl>(dlsym(handle, "XGetPointerControl"));
    x.change = reinterpret_cast<XLib::ChangePointerControl>(dlsym(handle, "XChangePointerControl"));
    x.sync = reinterpret_cast<XLib::Sync>(dlsym(handle, "XSync"));
    x.close = reinterpret_cast<XLib::CloseDisplay>(dlsym(handle, "XCloseDisplay"));
    return x;
  }();
  // All five functions or none: callers of a non-null result use them without further checks.
  return lib.open && lib.get && lib.change && lib.sync && lib.close ? &lib : nullptr;
}

// The X server's pointer control has one factor, applied to motion past a
// threshold, and no speed of its own. The system speed s (1..20, 10 = no
// scaling) becomes that factor as s / 10; acceleration on doubles it past
// threshold 1, as the system's first acceleration step does, and off is
// threshold 0. So the X default, 2/1 past 4 pixels, reads as speed 10 with
// acceleration on, the system's own default.
constexpr int kSpeedDenominator = 10;

struct XPointer {
  int numerator = 0;
  int denominator = 1;
  int threshold = 0;
};

// Speed 10 with acceleration gives 20/10, reduced to 2/1; speed 7 without it gives 7/10 and
// threshold 0. When accelerating, a threshold of 0 or less becomes 6, since 0 would read back as
// acceleration off.
XPointer PointerFor(int speed, bool accelerate, int threshold1) {
  XPointer p{speed * (accelerate ? 2 : 1), kSpeedDenominator, accelerate ? (threshold1 > 0 ? threshold1 : 6) : 0};
  const int divisor = std::gcd(p.numerator, p.denominator);
  p.numerator /= divisor;
  p.denominator /= divisor;
  return p;
}

bool Accelerates(const XPointer& p) { return p.threshold != 0; }

// Inverts PointerFor, rounding to the nearest step: 2/1 with a threshold is 5 * 2 / 1 = 10, and
// 7/10 without one is 7. Factors set by other programs may fall outside the range, so 5/1 with a
// threshold gives 25 and is clamped to 20.
int SpeedOf(const XPointer& p) {
  if (p.denominator <= 0 || p.numerator <= 0) return 1;
  const long long scaled = (Accelerates(p) ? 5LL : 10LL) * p.numerator;
  const long long speed = (scaled + p.denominator / 2) / p.denominator;
  return static_cast<int>(std::clamp<long long>(speed, 1, 20));
}

// One short connection per call: the calls are rare (start, a user's change)
// and never on a frame's path. Held under its own lock, as the worker reads
// at start while the UI thread may write.
class XConnection {
 public:
  XConnection() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    // Under Wayland the X server only serves X programs: the desktop's
    // pointer is not its to set.
    if ((wayland != nullptr && *wayland != '\0') || display == nullptr || *display == '\0') return;
    // Reached only with a non-empty DISPLAY and no Wayland session. If the library or the server
    // is not available, dpy_ stays null and the object tests false.
    lib_ = LoadXLib();
    if (lib_ != nullptr) dpy_ = lib_->open(nullptr);
  }
  ~XConnection() {
    if (dpy_ != nullptr) lib_->close(dpy_);
  }
  // A copy would close the same display a second time.
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // Check this before Get or Set, which use lib_ and dpy_ unchecked. A non-null dpy_ implies a
  // non-null lib_.
  explicit operator bool() const { return dpy_ != nullptr; }
  XPointer Get() const {
    XPointer p;
    lib_->get(dpy_, &p.numerator, &p.denominator, &p.threshold);
    return p;
  }
  void Set(const XPointer& p) const {
    // The two 1s tell the server to apply both the factor and the threshold.
    lib_->change(dpy_, 1, 1, p.numerator, p.denominator, p.threshold);
    // Waits until the server has processed the change; the 0 keeps queued events instead of
    // discarding them.
    lib_->sync(dpy_, 0);
  }

 private:
  const XLib* lib_ = nullptr;
  void* dpy_ = nullptr;
};

// Covers each connection from open to close, so the read and the write in the two set actions form
// one step and concurrent changes do not overwrite each other.
std::mutex& XMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Logs the call, including ones that then fail, and returns false for an unknown action or
// unusable argument. winIni appears in the log in full, but only SPIF_UPDATEINIFILE affects the
// result.
bool SystemParametersInfo(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t winIni) {
  auto& s = TheStore();
  std::unique_lock lock(s.mutex);
  s.EnsureLoaded();
  const std::string flags = " flags=" + std::to_string(winIni);
  const bool updateIni = (winIni & SPIF_UPDATEINIFILE) != 0;
  // Sets change the live value, which outlives this run like a session
  // setting does; SPIF_UPDATEINIFILE also writes the user's registry values.
  auto commit = [&](std::initializer_list<std::pair<const char16_t*, long long>> live,
                    std::initializer_list<std::tuple<const char16_t*, const char16_t*, long long>> registry) {
    // An X server change without SPIF_UPDATEINIFILE leaves nothing to store, so the file is not
    // rewritten.
    if (live.size() == 0 && !updateIni) return true;
    for (const auto& [name, value] : live) SetValue(s.sections, kSystemSection, name, Number(value));
    if (updateIni)
      for (const auto& [key, name, value] : registry) SetValue(s.sections, key, name, Number(value));
    // A failed save is reported only if the caller asked for the registry update; otherwise the
    // value in memory is enough for success.
    return s.Persist() || !updateIni;
  };

  switch (action) {
    case SPI_GETMOUSE: {
      s.Log("GETMOUSE" + flags);
      if (pvParam == nullptr) return false;
      auto* out = static_cast<int*>(pvParam);
      if (s.displayControl) {
        // The store's mutex is released before XMutex is taken, because the set actions lock the
        // store again while holding XMutex. Waiting for XMutex with the store locked could
        // deadlock. It also keeps other store calls from waiting on the X server.
        lock.unlock();
        std::lock_guard xLock(XMutex());
        if (XConnection x; x) {
          const XPointer p = x.Get();
          const bool on = Accelerates(p);
          // X has a single threshold, so the second is reported as a fixed 10. The factor 2/1 past
          // 4 pixels gives 4, 10, 1; without acceleration all three are 0.
          out[0] = on ? p.threshold : 0;
          out[1] = on ? 10 : 0;
          out[2] = on ? 1 : 0;
          return true;
        }
        lock.lock();
      }
      out[0] = static_cast<int>(s.SystemValue(kThreshold1, 6));
      out[1] = static_cast<int>(s.SystemValue(kThreshold2, 10));
      out[2] = static_cast<int>(s.SystemValue(kAcceleration, 1));
      return true;
    }
    case SPI_SETMOUSE: {
      if (pvParam == nullptr) {
        s.Log("SETMOUSE null" + flags);
        return false;
      }
      const auto* in = static_cast<const int*>(pvParam);
      const int t1 = in[0], t2 = in[1], acc = in[2];
      s.Log("SETMOUSE " + std::to_string(t1) + "," + std::to_string(t2) + "," + std::to_string(acc) + flags);
      // These are the names under the user's mouse key; here MouseSpeed receives the acceleration
      // value, not the pointer speed.
      const auto registry = {std::tuple{kMouseKey, u"MouseThreshold1", static_cast<long long>(t1)},
                             std::tuple{kMouseKey, u"MouseThreshold2", static_cast<long long>(t2)},
                             std::tuple{kMouseKey, u"MouseSpeed", static_cast<long long>(acc)}};
      // With an X server the live values are its pointer control; the
      // program's file keeps only what the registry would.
      if (s.displayControl) {
        lock.unlock();
        std::lock_guard xLock(XMutex());
        if (XConnection x; x) {
          // Keeps the present speed and replaces only the acceleration; any non-zero input turns
          // it on. From 2/1 past 4, the input 0,0,0 gives speed 10 unaccelerated, which is 1/1
          // with threshold 0.
          x.Set(PointerFor(SpeedOf(x.Get()), t1 != 0 || t2 != 0 || acc != 0, t1));
          // commit changes the sections, so the store must be locked again first.
          lock.lock();
          return commit({}, registry);
        }
        lock.lock();
      }
      return commit({{kThreshold1, t1}, {kThreshold2, t2}, {kAcceleration, acc}}, registry);
    }
    case SPI_SETDOUBLECLICKTIME:
      s.Log("SETDOUBLECLICKTIME " + std::to_string(uiParam) + flags);
      return commit({{kDoubleClick, uiParam}}, {{kMouseKey, u"DoubleClickSpeed", uiParam}});
    // Defaults to 3 lines. The cast to unsigned turns a stored -1 back into 0xFFFFFFFF, the value
    // a caller passes for a page.
    case SPI_GETWHEELSCROLLLINES:
      s.Log("GETWHEELSCROLLLINES" + flags);
      if (pvParam == nullptr) return false;
      *static_cast<uint32_t*>(pvParam) = static_cast<uint32_t>(s.SystemValue(kWheelLines, 3));
      return true;
    case SPI_SETWHEELSCROLLLINES: {
      // Kept signed, as the registry spells a page: "-1".
      const auto lines = static_cast<int32_t>(uiParam);
      s.Log("SETWHEELSCROLLLINES " + std::to_string(lines) + flags);
      return commit({{kWheelLines, lines}}, {{kDesktopKey, u"WheelScrollLines", lines}});
    }
    case SPI_GETMOUSESPEED:
      s.Log("GETMOUSESPEED" + flags);
      if (pvParam == nullptr) return false;
      if (s.displayControl) {
        lock.unlock();
        std::lock_guard xLock(XMutex());
        if (XConnection x; x) {
          *static_cast<int*>(pvParam) = SpeedOf(x.Get());
          return true;
        }
        lock.lock();
      }
      *static_cast<int*>(pvParam) = static_cast<int>(s.SystemValue(kSpeed, 10));
      return true;
    case SPI_SETMOUSESPEED: {
      // For this action the speed is carried in the pointer argument itself; it is not an address
      // and must not be dereferenced.
      const auto speed = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(pvParam));
      s.Log("SETMOUSESPEED " + std::to_string(speed) + flags);
      // Tested before the X server or the store is touched, so a bad speed changes nothing but the
      // log.
      if (speed < 1 || speed > 20) return false;
      if (s.displayControl) {
        lock.unlock();
        std::lock_guard xLock(XMutex());
        if (XConnection x; x) {
          const XPointer now = x.Get();
          // Keeps acceleration and threshold and changes only the factor: 2/1 past 4 set to speed
          // 5 becomes 1/1 past 4, which SpeedOf reads as 5 again.
          x.Set(PointerFor(static_cast<int>(speed), Accelerates(now), now.threshold));
          lock.lock();
          return commit({}, {{kMouseKey, u"MouseSensitivity", speed}});
        }
        lock.lock();
      }
      return commit({{kSpeed, speed}}, {{kMouseKey, u"MouseSensitivity", speed}});
    }
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", action);
      s.Log(std::string("UNKNOWN ") + hex + flags);
      return false;
    }
  }
}

// When disabled, mouse calls use only the stored values, even if a display is present. X settings
// already changed are not put back.
void EnableDisplayPointerControl(bool enabled) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.displayControl = enabled;
}

bool RegistryReadString(const base::CWideString& key, const base::CWideString& valueName, base::CWideString& out) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  // On every failure out keeps its old value, so a caller can fill in a default beforehand.
  if (s.failRead || !IsValidKey(key)) return false;
  s.EnsureLoaded();
  Section* section = FindSection(s.sections, key);
  Value* v = section ? FindValue(*section, valueName) : nullptr;
  if (v == nullptr) return false;
  out = v->data;
  return true;
}

bool RegistryWriteString(const base::CWideString& key, const base::CWideString& valueName,
                         const base::CWideString& text) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (s.failWrite || !IsValidKey(key)) return false;
  s.EnsureLoaded();
  // A full copy, because SetValue may add a section, add a value or overwrite one, and restoring
  // the copy undoes each of these.
  const Sections before = s.sections;
  SetValue(s.sections, key, valueName, text);
  if (s.Persist()) return true;
  s.sections = before;  // what was not stored was not written
  return false;
}

bool RegistryKeyExists(const base::CWideString& key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (s.failRead || !IsValidKey(key)) return false;
  s.EnsureLoaded();
  // The section alone counts: a header in the file with no values under it is an existing key.
  return FindSection(s.sections, key) != nullptr;
}

// Switching either way drops the loaded values. Memory mode then starts empty, and file mode reads
// the file again on the next use.
void UsePointerStoreInMemory(bool inMemory) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.inMemory = inMemory;
  s.loaded = false;
  s.sections.clear();
}

// Affects only the registry functions; SystemParametersInfo ignores both flags. They stay set
// until the next call here.
void InjectRegistryOpenFailure(bool forRead, bool forWrite) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.failRead = forRead;
  s.failWrite = forWrite;
}

// Forces the next use to read the file again, as a fresh start would. In memory mode there is no
// file, so all values are lost.
void ReloadPointerStoreForTesting() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.loaded = false;
  s.sections.clear();
}

// Returns a copy, oldest call first, so later calls do not alter it.
std::vector<std::string> SystemParameterCallLog() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  return {s.log.begin(), s.log.end()};
}

// Empties only the log; stored settings and switches stay.
void ClearSystemParameterCallLog() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.log.clear();
}

}  // namespace platform
