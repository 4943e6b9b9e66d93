#pragma once
// libdbus-1 as the portal file chooser calls it: the library's header gives
// the types and constants, while the library itself (and the eight it needs)
// is loaded the first time a file dialog asks the desktop's portal, not
// before `main`. Included instead of <dbus/dbus.h> where D-Bus is called:
// within platform:: the calls keep libdbus's names and go to the loaded
// functions. LoadDbus may run on any thread.

#include <dbus/dbus.h>

#include <string>
#include <utility>

// Every libdbus function the portal file chooser calls (without the dbus_
// prefix). A call to one missing here binds to the library's own symbol,
// which the program does not link: its build fails at the link.
#define PLATFORM_DBUS_FUNCTIONS(X)                                                                                  \
  X(connection_close) X(connection_flush) X(connection_get_is_authenticated) X(connection_get_is_connected)        \
  X(connection_open_private) X(connection_pop_message) X(connection_read_write) X(connection_send)                 \
  X(connection_send_with_reply_and_block) X(connection_set_exit_on_disconnect) X(connection_unref) X(error_free)  \
  X(error_init) X(error_is_set) X(message_append_args) X(message_get_args) X(message_get_path)                    \
  X(message_get_type) X(message_is_signal) X(message_iter_append_basic) X(message_iter_append_fixed_array)        \
  X(message_iter_close_container) X(message_iter_get_arg_type) X(message_iter_get_basic) X(message_iter_init)     \
  X(message_iter_init_append) X(message_iter_next) X(message_iter_open_container) X(message_iter_recurse)         \
  X(message_new_method_call) X(message_set_no_reply) X(message_unref)

namespace platform {

// The library's file name.
inline constexpr const char* kDbusLibrary = "libdbus-1.so.3";

struct DbusFunctions {
#define PLATFORM_DBUS_MEMBER(name) decltype(&::dbus_##name) name = nullptr;
  PLATFORM_DBUS_FUNCTIONS(PLATFORM_DBUS_MEMBER)
#undef PLATFORM_DBUS_MEMBER
};

// Loads the library and finds every function above in it. True once that
// has succeeded (at once on later calls); otherwise `error` says which file
// or function is missing, and a later call tries again.
bool LoadDbus(std::string& error);
// The loaded functions. Only after LoadDbus has succeeded; a call before is
// the caller's fault and aborts.
const DbusFunctions& Dbus();

// A call by libdbus's name, to the loaded function. An object rather than a
// function: unqualified calls find it and not the library's own declaration.
template <auto Member>
struct DbusCall {
  template <typename... Args>
  decltype(auto) operator()(Args&&... args) const {
    return (Dbus().*Member)(std::forward<Args>(args)...);
  }
};

#define PLATFORM_DBUS_CALL(name) inline constexpr DbusCall<&DbusFunctions::name> dbus_##name{};
PLATFORM_DBUS_FUNCTIONS(PLATFORM_DBUS_CALL)
#undef PLATFORM_DBUS_CALL

}  // namespace platform
