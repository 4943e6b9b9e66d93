// The portal client's own rules: which URIs the portal may answer with, and
// that a bus that is missing or does not answer costs no more than the
// timeout. Dialogs through a (fake) portal are tested with the page, on a
// private bus (tests/pages/test_mouse_file_dialogs.cpp).

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "platform/PortalFileChooser.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

using platform::FileUriToPath;
using platform::PortalFileChooser;

struct UriCase : testsupport::NamedCase {
  const char* uri;
  const char* path;  // nullptr: refused
};

class FileUris : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUris, BecomeLocalPathsOrAreRefused) {
  const std::optional<std::string> path = FileUriToPath(GetParam().uri);
  if (GetParam().path == nullptr) {
    // The path is streamed into the message only when the check fails, and then the optional does
    // hold a value, so the dereference never meets an empty one.
    EXPECT_FALSE(path.has_value()) << *path;
  } else {
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, GetParam().path);
  }
}

// Accepted URIs come back percent-decoded: "%20" gives a blank, "%23" gives "#", and "%2f", in
// lower case, gives "/". An empty host and "localhost" both count as this machine, while another
// host is refused. An escape that is cut short, has no hex digits or stands for a NUL byte refuses
// the whole URI, and so does a query.
INSTANTIATE_TEST_SUITE_P(
    PortalFileChooser, FileUris,
    ::testing::Values(UriCase{{"Plain"}, "file:///home/u/a.bin", "/home/u/a.bin"},
                      UriCase{{"EscapedSpaceAndHash"}, "file:///tmp/my%20image%20%231.bin", "/tmp/my image #1.bin"},
                      UriCase{{"EscapedUtf8"}, "file:///tmp/caf%C3%A9.bin", "/tmp/caf\xC3\xA9.bin"},
                      UriCase{{"LowerCaseEscape"}, "file:///tmp/a%2fb.bin", "/tmp/a/b.bin"},
                      UriCase{{"Localhost"}, "file://localhost/tmp/a.bin", "/tmp/a.bin"},
                      UriCase{{"UpperCaseScheme"}, "FILE:///tmp/a.bin", "/tmp/a.bin"},
                      UriCase{{"WebAddress"}, "https://example.org/a.bin", nullptr},
                      UriCase{{"RemoteFileScheme"}, "sftp://host/a.bin", nullptr},
                      UriCase{{"OtherHost"}, "file://host/tmp/a.bin", nullptr},
                      UriCase{{"NoAbsolutePath"}, "file:tmp/a.bin", nullptr},
                      UriCase{{"ShortEscape"}, "file:///tmp/a%2", nullptr},
                      UriCase{{"BadEscape"}, "file:///tmp/a%zz.bin", nullptr},
                      UriCase{{"NulEscape"}, "file:///tmp/a%00.bin", nullptr},
                      UriCase{{"Query"}, "file:///tmp/a.bin?x=1", nullptr},
                      UriCase{{"Empty"}, "", nullptr}),
    testsupport::CaseName());

struct BusCase : testsupport::NamedCase {
  const char* address;  // "<silent>": a socket that takes the connection and never answers
};

class NoPortal : public ::testing::TestWithParam<BusCase> {};

TEST_P(NoPortal, IsFoundWithinTheTimeout) {
  testsupport::ScopedTempFolder folder("portal-bus");
  std::string address = GetParam().address;
  int listener = -1;
  if (address == "<silent>") {
    const std::string socketPath = (folder.Path() / "bus").string();
    listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    // The struct starts zeroed and the copy stops one byte short of the field, so the path stays
    // NUL-terminated at whatever length.
    std::strncpy(at.sun_path, socketPath.c_str(), sizeof(at.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // Nothing here calls accept. The kernel completes the connection from the listen queue, so the
    // client gets through connect and then waits for a reply that does not come; its own timeout
    // has to end the wait.
    ASSERT_EQ(listen(listener, 4), 0);
    address = "unix:path=" + socketPath;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_EQ(PortalFileChooser::Open(address, 300, &error), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(error.empty());
  // Closed after Open has returned, because closing earlier would turn the silent bus into a
  // broken connection, which is a different failure. It is still -1 in the cases that make no
  // socket.
  if (listener >= 0) close(listener);
}

INSTANTIATE_TEST_SUITE_P(PortalFileChooser, NoPortal,
                         ::testing::Values(BusCase{{"NoAddress"}, ""},
                                           BusCase{{"NobodyListens"}, "unix:path=/nonexistent/kelvorin-test-bus"},
                                           BusCase{{"NotAnAddress"}, "nonsense"},
                                           BusCase{{"BusThatNeverAnswers"}, "<silent>"}),
                         testsupport::CaseName());

}  // namespace
