// A stand-in for the desktop portal's file chooser, for tests on a private
// session bus: owns org.freedesktop.portal.Desktop, answers every OpenFile
// and SaveFile with the response code and URI it was started with, and
// writes what it was asked to a log, one line a request.
//
//   fake_portal <bus address> <log file> <response code> <uri> [vanish]
//
// "ready" in the log says it owns its name. With "vanish" it ends right
// after handing back the request object, leaving the dialog unanswered.
// It ends when the bus goes.

#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The well-known name a client addresses. It is requested in main, and the program gives up if
// another process already owns it.
constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kChooser[] = "org.freedesktop.portal.FileChooser";

// Opened once in main before the first Log call, so Log uses it without a null check.
FILE* gLog = nullptr;

void Log(const std::string& line) {
  std::fprintf(gLog, "%s\n", line.c_str());
  // Flushed per line so that a test polling the file sees each request at once, and so that the
  // std::_Exit of the vanish mode, which skips stdio's own flushing, loses nothing.
  std::fflush(gLog);
}

// Turns a unique bus name into a legal object path element: the leading colon goes and dots become
// underscores, so ":1.42" gives "1_42". An empty sender stays empty.
std::string Escaped(std::string_view sender) {
  std::string out(sender.substr(sender.empty() || sender[0] != ':' ? 0 : 1));
  for (char& c : out) {
    if (c == '.') c = '_';
  }
  return out;
}

// Reads the options a{sv} of a chooser call into "key=value" words.
std::string Options(DBusMessageIter* options, std::string* token) {
  // Each word is written with a space in front, so the result can be appended directly to the
  // title in the log line. An empty dictionary gives an empty string.
  std::string words;
  DBusMessageIter dict;
  dbus_message_iter_recurse(options, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    DBusMessageIter value;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    // An entry holds a key and then a variant, so one more recursion is needed to reach the value
    // itself.
    dbus_message_iter_recurse(&entry, &value);
    const std::string_view name(key);
    std::string shown;
    const int type = dbus_message_iter_get_arg_type(&value);
    if (type == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&value, &text);
      shown = text;
      // The caller picks the last element of the request path with this option. Without it, token
      // keeps the default main gave it.
      if (name == "handle_token") *token = text;
    } else if (type == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t b = FALSE;
      dbus_message_iter_get_basic(&value, &b);
      shown = b ? "true" : "false";
    } else if (name == "current_folder" && type == DBUS_TYPE_ARRAY) {
      DBusMessageIter bytes;
      dbus_message_iter_recurse(&value, &bytes);
      const char* data = nullptr;
      int length = 0;
      dbus_message_iter_get_fixed_array(&bytes, &data, &length);
      // The byte array carries its own length, and the data points into the message, so it is
      // copied out by length rather than read as a C string.
      shown = std::string(data, static_cast<size_t>(length));
      // The portal passes folders with a terminating NUL. Left in, it would cut the log line
      // short, because Log prints through c_str().
      if (!shown.empty() && shown.back() == '\0') shown.pop_back();
    } else if (name == "filters" && type == DBUS_TYPE_ARRAY) {
      // a(sa(us)) as "Name:glob,glob|Name:glob"
      DBusMessageIter list;
      dbus_message_iter_recurse(&value, &list);
      for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
        DBusMessageIter one;
        DBusMessageIter globs;
        dbus_message_iter_recurse(&list, &one);
        const char* label = nullptr;
        dbus_message_iter_get_basic(&one, &label);
        dbus_message_iter_next(&one);
        dbus_message_iter_recurse(&one, &globs);
        if (!shown.empty()) shown += "|";
        shown += std::string(label) + ":";
        bool first = true;
        for (; dbus_message_iter_get_arg_type(&globs) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&globs)) {
          DBusMessageIter pair;
          dbus_message_iter_recurse(&globs, &pair);
          dbus_uint32_t kind = 0;
          dbus_message_iter_get_basic(&pair, &kind);
          dbus_message_iter_next(&pair);
          const char* glob = nullptr;
          dbus_message_iter_get_basic(&pair, &glob);
          // The number of the pattern's kind precedes its text: a filter "Images" with (0,
          // "*.png") and (0, "*.jpg") is logged as "Images:0*.png,0*.jpg".
          shown += (first ? "" : ",") + std::to_string(kind) + std::string(glob);
          first = false;
        }
      }
    } else {
      // A type not handled above still leaves its key in the log, with a question mark for the
      // value.
      shown = "?";
    }
    words += " " + std::string(name) + "=" + shown;
  }
  return words;
}

// Takes over the caller's reference: sending queues the message with a reference of its own, so
// this one is released here. The message constructors return null when memory runs out, and then
// nothing is sent.
void Reply(DBusConnection* bus, DBusMessage* reply) {
  if (reply == nullptr) return;
  dbus_connection_send(bus, reply, nullptr);
  dbus_message_unref(reply);
}

}  // namespace

// Exits with 2 for bad arguments or an unopenable log, 1 when the bus or the name cannot be had,
// and 0 once the bus is gone or after vanishing.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: fake_portal <bus address> <log file> <response code> <uri> [vanish]\n");
    return 2;
  }
  // Text that is not a number becomes 0, which is the portal's code for success.
  const unsigned code = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  const std::string uri = argv[4];
  const bool vanish = argc > 5 && std::string_view(argv[5]) == "vanish";
  gLog = std::fopen(argv[2], "a");
  if (gLog == nullptr) return 2;

  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_connection_open_private(argv[1], &error);
  // A privately opened connection has not yet said hello to the bus; registering does that and
  // must come before the name request.
  if (bus == nullptr || !dbus_bus_register(bus, &error)) {
    std::fprintf(stderr, "fake_portal: %s\n", error.message);
    return 1;
  }
  // Losing the bus then ends the read loop and returns from main, instead of libdbus ending the
  // process.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  // Without queueing, a name that is already owned is reported at once rather than leaving this
  // process waiting in line for it.
  if (dbus_bus_request_name(bus, kPortalName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "fake_portal: the portal's name is taken\n");
    return 1;
  }
  Log("ready");

  // Blocks until there is traffic and also writes queued replies. It does not dispatch, so
  // messages are popped by hand, and the inner loop empties the queue because one read can bring
  // several.
  while (dbus_connection_read_write(bus, -1)) {
    while (DBusMessage* m = dbus_connection_pop_message(bus)) {
      // Signals and replies, such as the bus's own NameAcquired, need no answer.
      if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        dbus_message_unref(m);
        continue;
      }
      const std::string_view member = dbus_message_get_member(m);
      if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
        const char* interface = nullptr;
        const char* property = nullptr;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                              DBUS_TYPE_INVALID);
        if (interface != nullptr && std::string_view(interface) == kChooser && std::string_view(property) == "version") {
          DBusMessage* reply = dbus_message_new_method_return(m);
          DBusMessageIter args;
          DBusMessageIter variant;
          dbus_message_iter_init_append(reply, &args);
          // Properties.Get returns its value inside a variant, so the number cannot be appended
          // directly.
          dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "u", &variant);
          const dbus_uint32_t version = 3;
          dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &version);
          dbus_message_iter_close_container(&args, &variant);
          Reply(bus, reply);
        } else {
          Reply(bus, dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property"));
        }
      } else if (dbus_message_has_interface(m, kChooser) && (member == "OpenFile" || member == "SaveFile")) {
        // The arguments are parent window, title and options; after two steps the iterator stands
        // on the options, where Options expects it.
        DBusMessageIter args;
        dbus_message_iter_init(m, &args);
        const char* parent = nullptr;
        const char* title = nullptr;
        dbus_message_iter_get_basic(&args, &parent);
        dbus_message_iter_next(&args);
        dbus_message_iter_get_basic(&args, &title);
        dbus_message_iter_next(&args);
        std::string token = "t";
        const std::string options = Options(&args, &token);
        Log(std::string(member) + " parent=" + parent + " title=" + title + options);
        // Follows the portal's path rule, so a client can work out the path and subscribe before
        // it calls: sender ":1.42" without a token gives ".../request/1_42/t".
        const std::string path = std::string("/org/freedesktop/portal/desktop/request/") +
                                 Escaped(dbus_message_get_sender(m)) + "/" + token;
        DBusMessage* reply = dbus_message_new_method_return(m);
        const char* pathText = path.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &pathText, DBUS_TYPE_INVALID);
        Reply(bus, reply);
        // The reply must be on the wire before the exit on the next line, or the client would
        // never receive its request object.
        dbus_connection_flush(bus);
        if (vanish) std::_Exit(0);

        // Sent after the reply and on the request's own path, which is how the client matches the
        // answer to its call.
        DBusMessage* response = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out;
        DBusMessageIter results;
        dbus_message_iter_init_append(response, &out);
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        // A URI goes out only with code 0. For other codes the results dictionary is still opened
        // and closed, but stays empty, so the signature remains ua{sv}.
        if (code == 0) {
          DBusMessageIter entry;
          DBusMessageIter variant;
          DBusMessageIter uris;
          const char* key = "uris";
          const char* uriText = uri.c_str();
          dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
          dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
          dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
          dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
          dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uriText);
          // Containers are closed innermost first, each against the iterator it was opened from.
          dbus_message_iter_close_container(&variant, &uris);
          dbus_message_iter_close_container(&entry, &variant);
          dbus_message_iter_close_container(&results, &entry);
        }
        dbus_message_iter_close_container(&out, &results);
        Reply(bus, response);
      } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close")) {
        Log("Close");
        if (!dbus_message_get_no_reply(m)) Reply(bus, dbus_message_new_method_return(m));
      } else {
        // An error lets the caller fail immediately instead of waiting for its timeout.
        Reply(bus, dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "not here"));
      }
      // Released last, because member, title and the other strings point into this message.
      dbus_message_unref(m);
    }
  }
  return 0;
}
