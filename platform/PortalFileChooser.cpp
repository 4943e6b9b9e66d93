/*
 * Asks the desktop portal over D-Bus for an open or save dialog and turns its answer into a local
 * path. Open() makes a private connection, introduces itself to the bus, checks the portal and
 * starts watching for its disappearance, so Show() begins with a connection ready to use. Show()
 * subscribes to the answer, sends the call with its options, then alternates between draining
 * queued messages and short waits until a response, a cancel or a lost connection ends it. The
 * connection and the cancel flag are the state those steps share, and small wrapper types release
 * messages and errors on every return path.
 */
#include "platform/PortalFileChooser.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/DbusApi.h"
#include "platform/Path.h"

namespace platform {

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
// Serves as destination, interface and signal sender alike, since the bus uses one name for all
// three.
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
// How long the portal may take to hand back its request object; the answer
// itself may take as long as the user likes.
constexpr int kCallTimeoutMs = 5000;
// How often a waiting Show() looks at Cancel().
constexpr int kWaitSliceMs = 100;

// Gives -1 for anything but a hex digit, so the caller can tell a bad digit from a real 0. For
// example 'b' gives 98 - 97 + 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes over the one reference the caller holds and drops it at the end of the scope. Null is
// allowed, so the result of a failed call can be wrapped first and tested afterwards. Copying is
// off because two owners would release the same reference twice.
struct Message {
  DBusMessage* m = nullptr;
  explicit Message(DBusMessage* message) : m(message) {}
  ~Message() {
    if (m != nullptr) dbus_message_unref(m);
  }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
};

// Initialised before use, as libdbus demands of an error it is to fill, and freed afterwards
// because the library allocates the message text.
struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  std::string Text(const char* what) const {
    // An error that was never filled in has no message to read, hence the fallback, such as
    // "Hello: no answer".
    return std::string(what) + ": " + (dbus_error_is_set(&e) ? e.message : "no answer");
  }
};

// "a{sv}" builder for the call's options.
class Options {
 public:
  // Opens the array inside the caller's argument list. Until Close(), nothing else may be appended
  // to `args`, and `args` must outlive this object, which keeps only a pointer to it.
  explicit Options(DBusMessageIter* args) {
    dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sv}", &dict_);
    parent_ = args;
  }
  // Must run before the message is sent: there is no destructor to do it, and an open container
  // leaves the message incomplete.
  void Close() { dbus_message_iter_close_container(parent_, &dict_); }

  void String(const char* key, const std::string& value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    Open(key, "s", &entry, &variant);
    const char* text = value.c_str();
    // libdbus takes the address of the value, which for a string is the address of the char
    // pointer. The text is copied into the message here, so the caller's string may go afterwards.
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text);
    Done(&entry, &variant);
  }
  void Bool(const char* key, bool value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    Open(key, "b", &entry, &variant);
    // A D-Bus boolean is 32 bits wide in memory, so passing the address of a C++ bool would make
    // the library read past it.
    const dbus_bool_t b = value ? TRUE : FALSE;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &b);
    Done(&entry, &variant);
  }
  // A path as the portal takes it: bytes with their closing NUL.
  void Bytes(const char* key, const std::string& value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter bytes;
    Open(key, "ay", &entry, &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
    const char* data = value.c_str();
    // The extra byte is the terminator that c_str() guarantees: "/tmp" goes out as 5 bytes. Like
    // the basic types, the array is passed by the address of its pointer.
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(value.size() + 1));
    dbus_message_iter_close_container(&variant, &bytes);
    Done(&entry, &variant);
  }
  // "filters" a(sa(us)): each filter's glob patterns (kind 0).
  void Filters(const std::vector<FileFilter>& filters) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter list;
    Open("filters", "a(sa(us))", &entry, &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
    for (const FileFilter& filter : filters) {
      DBusMessageIter one;
      DBusMessageIter patterns;
      // Structs and dict entries take a null signature because libdbus derives theirs from what is
      // appended; arrays and variants must name their contents up front.
      dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &one);
      const std::string name = ShownFilterName(filter).ToUtf8();
      const char* nameText = name.c_str();
      dbus_message_iter_append_basic(&one, DBUS_TYPE_STRING, &nameText);
      dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &patterns);
      // One filter may hold several patterns separated by semicolons: "*.bin;*.dat" becomes two
      // pairs. An empty piece, as in "*.bin;;*.dat", adds nothing.
      for (const base::CWideString& piece : filter.pattern.Split(u";")) {
        const std::string glob = piece.Trimmed().ToUtf8();
        if (glob.empty()) continue;
        DBusMessageIter pair;
        dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pair);
        const dbus_uint32_t kind = 0;
        const char* globText = glob.c_str();
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &globText);
        dbus_message_iter_close_container(&patterns, &pair);
      }
      dbus_message_iter_close_container(&one, &patterns);
      dbus_message_iter_close_container(&list, &one);
    }
    dbus_message_iter_close_container(&variant, &list);
    Done(&entry, &variant);
  }

 private:
  // Starts one key and value pair and leaves both containers open for the caller to append exactly
  // one value of type `signature` to the variant. Each call needs a matching Done().
  void Open(const char* key, const char* signature, DBusMessageIter* entry, DBusMessageIter* variant) {
    dbus_message_iter_open_container(&dict_, DBUS_TYPE_DICT_ENTRY, nullptr, entry);
    dbus_message_iter_append_basic(entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(entry, DBUS_TYPE_VARIANT, signature, variant);
  }
  // Closes from the inside out, since libdbus requires the innermost open container to be closed
  // first.
  void Done(DBusMessageIter* entry, DBusMessageIter* variant) {
    dbus_message_iter_close_container(entry, variant);
    dbus_message_iter_close_container(&dict_, entry);
  }

  DBusMessageIter* parent_;
  DBusMessageIter dict_;
};

// The "uris" of a Response's results (a{sv}).
std::vector<std::string> ResponseUris(DBusMessageIter* results) {
  std::vector<std::string> uris;
  // Results of an unexpected shape give an empty list rather than an error; Show() then reports
  // that no file was chosen.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return uris;
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    // The key is compared before the iterator moves on, because the step to the value happens
    // within this same condition.
    if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
    DBusMessageIter variant;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
    DBusMessageIter list;
    dbus_message_iter_recurse(&variant, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; dbus_message_iter_next(&list)) {
      const char* uri = nullptr;
      dbus_message_iter_get_basic(&list, &uri);
      // Copied, because the text belongs to the message and disappears with it.
      uris.emplace_back(uri);
    }
  }
  return uris;
}

}  // namespace

// Checks the parts from left to right, then decodes the percent escapes in a single pass. The
// result is raw bytes, so a UTF-8 character written as two escapes becomes its two bytes again.
std::optional<std::string> FileUriToPath(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    const char c = uri[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  // Only this machine: an empty host or "localhost".
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  // A bare '?' or '#' starts a query or fragment, which a file path has no use for. Where they
  // belong to the name they arrive escaped, as %3F and %23, and pass.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path.push_back(rest[i]);
      continue;
    }
    // Both digits must exist before they are read. In "/a%2" the escape starts at index 2 and the
    // size is 4, so 2 + 2 < 4 fails and the URI is refused.
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    // An escaped NUL is refused because it would end the path early in any C call.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // "%20" gives 2 * 16 + 0 = 32, a space.
    path.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits, so decoded text is never decoded again: "%2541" becomes "%41", not
    // "A".
    i += 2;
  }
  return path;
}

// The private connection and what the bus told us about ourselves.
struct PortalFileChooser::Bus {
  DBusConnection* connection = nullptr;
  std::string uniqueName;
  ~Bus() {
    if (connection != nullptr) {
      // libdbus requires a private connection to be closed explicitly before its last reference
      // goes.
      dbus_connection_close(connection);
      dbus_connection_unref(connection);
    }
  }
  // A method call answered within `timeoutMs`; none with `error` set otherwise.
  DBusMessage* Call(DBusMessage* call, int timeoutMs, std::string* error, const char* what) {
    Error e;
    // Blocks until the reply, an error or the timeout. An error reply also comes back as null with
    // `e` filled in. Unrelated messages that arrive meanwhile stay queued for Show() to pop. The
    // caller owns the reply.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeoutMs, &e.e);
    if (reply == nullptr && error != nullptr) *error = e.Text(what);
    return reply;
  }
  // Waits for the bus to confirm the rule, so once this returns true the matching signals are
  // being delivered and the next step may trigger them.
  bool AddMatch(const std::string& rule, int timeoutMs, std::string* error) {
    Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch"));
    const char* text = rule.c_str();
    if (call.m == nullptr || !dbus_message_append_args(call.m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) return false;
    Message reply(Call(call.m, timeoutMs, error, "AddMatch"));
    return reply.m != nullptr;
  }
};

PortalFileChooser::PortalFileChooser(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}

// Defined here, where Bus is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
PortalFileChooser::~PortalFileChooser() = default;

// Each early return destroys `bus`, which closes the connection, so a failed attempt leaves none
// open.
std::unique_ptr<PortalFileChooser> PortalFileChooser::Open(const std::string& busAddress, int timeoutMs,
                                                           std::string* error) {
  std::string ignored;
  // Lets the steps below write their message without testing for null each time.
  if (error == nullptr) error = &ignored;
  if (busAddress.empty()) {
    *error = "no session bus";
    return nullptr;
  }
  // The library loads with the first dialog that asks the portal.
  if (!LoadDbus(*error)) return nullptr;
  auto bus = std::make_unique<Bus>();
  {
    Error e;
    // A private connection of our own: opening "the" session bus would let
    // the library launch a bus, and end the process when the bus goes.
    bus->connection = dbus_connection_open_private(busAddress.c_str(), &e.e);
    if (bus->connection == nullptr) {
      *error = e.Text("connect");
      return nullptr;
    }
  }
  // Losing the bus must surface as an error from Show(), not end the program.
  dbus_connection_set_exit_on_disconnect(bus->connection, FALSE);

  // Every step below shares the one time allowed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [deadline] {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // Never below 1, because libdbus reads a negative timeout as its own default or as no limit.
    // With 3000 ms allowed and 1200 gone this gives 1800; past the deadline each remaining step
    // still gets 1 ms.
    return static_cast<int>(std::max<long long>(ms, 1));
  };
  // The greeting of the bus first: the library's own calls wait for it without a limit.
  while (!dbus_connection_get_is_authenticated(bus->connection)) {
    if (std::chrono::steady_clock::now() >= deadline || !dbus_connection_get_is_connected(bus->connection) ||
        !dbus_connection_read_write(bus->connection, left())) {
      *error = "the bus does not answer";
      return nullptr;
    }
  }

  // The bus's greeting, sent by hand: the library's own waits 25 seconds.
  {
    // The bus expects this as the first call on a connection and answers with our unique name,
    // which Show() needs to work out the request path.
    Message hello(dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello"));
    if (hello.m == nullptr) return nullptr;
    Message reply(bus->Call(hello.m, left(), error, "Hello"));
    const char* name = nullptr;
    Error e;
    if (reply.m == nullptr || !dbus_message_get_args(reply.m, &e.e, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
      // Without a reply, Call() has already stored the reason, and `e` is still unset; writing
      // here would replace that reason with "no answer".
      if (reply.m != nullptr) *error = e.Text("Hello");
      return nullptr;
    }
    bus->uniqueName = name;
  }

  // Someone answers for the portal (starting it if the bus knows how) and it has a file chooser.
  {
    // The version number itself is not looked at. A successful read proves that the service
    // answers and that it has this interface.
    Message get(dbus_message_new_method_call(kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get"));
    const char* interface = kChooserInterface;
    const char* property = "version";
    if (get.m == nullptr ||
        !dbus_message_append_args(get.m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
      return nullptr;
    }
    Message reply(bus->Call(get.m, left(), error, "portal"));
    if (reply.m == nullptr) return nullptr;
    if (dbus_message_get_type(reply.m) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
      *error = "portal: no file chooser";
      return nullptr;
    }
  }
  // The portal going away while its dialog is up must end the wait.
  if (!bus->AddMatch(std::string("type='signal',sender='") + kBusName + "',interface='" + kBusName +
                         "',member='NameOwnerChanged',arg0='" + kPortalName + "'",
                     left(), error)) {
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<PortalFileChooser>(new PortalFileChooser(std::move(bus)));
}

// The answer starts out as Failed, so an early return needs only the error text. The order is
// subscribe, call, confirm the request path, then wait.
PortalFileChooser::Answer PortalFileChooser::Show(const FileDialogRequest& request, const std::string& parentWindow) {
  Answer answer;
  DBusConnection* connection = bus_->connection;

  // The request object's path is known before the call, so its answer can
  // never arrive before we listen for it.
  static std::atomic<unsigned> counter{0};
  // The process id and a counter shared by all objects keep tokens distinct, even for dialogs
  // opened from several threads at once.
  const std::string token = "kelvorin" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  // The portal builds the path from the caller's unique name without its colon and with dots as
  // underscores: ":1.42" becomes "1_42", giving ".../request/1_42/" followed by the token.
  std::string sender = bus_->uniqueName.substr(bus_->uniqueName.rfind(':') == 0 ? 1 : 0);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  std::string requestPath = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  const auto matchFor = [](const std::string& path) {
    return std::string("type='signal',interface='") + kRequestInterface + "',member='Response',path='" + path + "'";
  };
  if (!bus_->AddMatch(matchFor(requestPath), kCallTimeoutMs, &answer.error)) return answer;

  Message call(dbus_message_new_method_call(kPortalName, kPortalPath, kChooserInterface,
                                            request.save ? "SaveFile" : "OpenFile"));
  if (call.m == nullptr) return answer;
  {
    DBusMessageIter args;
    // The arguments must follow the method's signature: parent window, title, then the options
    // dictionary.
    dbus_message_iter_init_append(call.m, &args);
    const std::string title = request.title.ToUtf8();
    const char* parentText = parentWindow.c_str();
    const char* titleText = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parentText);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
    Options options(&args);
    // Makes the portal use our token in the request path, which is what lets the path be predicted
    // above.
    options.String("handle_token", token);
    options.Bool("modal", true);
    if (!request.filters.empty()) options.Filters(request.filters);
    if (request.save) options.String("current_name", request.initialName.ToUtf8());
    // Sent as bytes because a file name on disk need not be valid UTF-8, while a D-Bus string must
    // be.
    if (!request.initialFolder.IsEmpty()) options.Bytes("current_folder", NativePath(request.initialFolder).string());
    options.Close();
  }
  {
    // This reply only names the request object. The user's choice comes later as a Response
    // signal, so the short timeout does not limit the dialog.
    Message reply(bus_->Call(call.m, kCallTimeoutMs, &answer.error, request.save ? "SaveFile" : "OpenFile"));
    if (reply.m == nullptr) return answer;
    const char* handle = nullptr;
    Error e;
    if (!dbus_message_get_args(reply.m, &e.e, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
      answer.error = e.Text("request handle");
      return answer;
    }
    // An older portal chooses the path itself.
    if (requestPath != handle) {
      requestPath = handle;
      if (!bus_->AddMatch(matchFor(requestPath), kCallTimeoutMs, &answer.error)) return answer;
    }
  }

  while (true) {
    // Looked at before the queue, so a cancel wins over an answer that has already arrived. A
    // cancel made before Show() still lets the dialog be requested, then closes it here.
    if (cancelled_) {
      Message close(dbus_message_new_method_call(kPortalName, requestPath.c_str(), kRequestInterface, "Close"));
      if (close.m != nullptr) {
        // Nobody stays to read a reply to Close.
        dbus_message_set_no_reply(close.m, TRUE);
        dbus_connection_send(connection, close.m, nullptr);
        // Sending only queues the message; the flush writes it out before the caller can destroy
        // the object and its connection.
        dbus_connection_flush(connection);
      }
      answer.outcome = Outcome::Cancelled;
      return answer;
    }
    // Drained before waiting, since the answer may have been read from the socket during one of
    // the blocking calls above, where a wait for new data would not notice it.
    while (DBusMessage* raw = dbus_connection_pop_message(connection)) {
      Message m(raw);
      if (dbus_message_is_signal(m.m, kBusName, "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        Error e;
        if (dbus_message_get_args(m.m, &e.e, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner, DBUS_TYPE_STRING,
                                  &newOwner, DBUS_TYPE_INVALID) &&
            std::string_view(name) == kPortalName && *newOwner == '\0') {
          answer.error = "the portal went away";
          return answer;
        }
        continue;
      }
      const char* path = dbus_message_get_path(m.m);
      // Other traffic on the connection is skipped; only a Response for exactly this request
      // counts.
      if (!dbus_message_is_signal(m.m, kRequestInterface, "Response") || path == nullptr || requestPath != path) {
        continue;
      }
      DBusMessageIter args;
      if (!dbus_message_iter_init(m.m, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) {
        answer.error = "a response without its code";
        return answer;
      }
      dbus_uint32_t code = 0;
      dbus_message_iter_get_basic(&args, &code);
      // Set before the code is examined, so both a dismissed dialog and an answer without a usable
      // file count as cancelled; the latter also carries an error text.
      answer.outcome = Outcome::Cancelled;
      if (code != 0) return answer;  // 1: the user cancelled; 2: the dialog ended otherwise
      // Steps from the code to the results dictionary that follows it.
      dbus_message_iter_next(&args);
      const std::vector<std::string> uris = ResponseUris(&args);
      // Only the first URI is used, as the dialog is for a single file.
      const std::optional<std::string> file = uris.empty() ? std::nullopt : FileUriToPath(uris.front());
      if (!file) {
        answer.error = uris.empty() ? "no file chosen" : "not a local file: " + uris.front();
        return answer;
      }
      answer.outcome = Outcome::Chosen;
      answer.path = PathText(*file);
      return answer;
    }
    // Sleeps until there is traffic or the slice ends, so Cancel() is noticed within about 100 ms.
    // False means the connection is gone, while a plain timeout returns true and the loop goes
    // round again.
    if (!dbus_connection_read_write(connection, kWaitSliceMs)) {
      answer.error = "the session bus went away";
      return answer;
    }
  }
}

}  // namespace platform
