/*
 * Runs the platform layer's file, path and folder functions against the real file system and
 * checks the outcome with std::filesystem and plain streams. Tests that touch files share the
 * Sandbox fixture, while the pure text conversions need none. P and W turn a path into the
 * program's text, in which a backslash is a separator; PathText instead keeps a native path byte
 * for byte. Several refusals are checked both by the return value and by what is left on disk.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/NamedCases.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/ScopedUserFolders.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Path.h"

namespace {

namespace fs = std::filesystem;
using base::CWideString;
using base::W;

// Every test gets its own home: HOME and the XDG folders point into a fresh
// temporary folder and come back afterwards, as does the working folder.
class Sandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.emplace("platform-files");
    root_ = folders_->Root();
    originalCwd_ = fs::current_path();
  }

  void TearDown() override {
    // Tests may have moved into the sandbox. Left in a deleted folder, the process would have no
    // current path and the next SetUp would throw.
    fs::current_path(originalCwd_);
    // Tests may leave read-only folders behind; make them removable again.
    std::error_code ec;
    // A folder is visited before the iterator opens it, so it gets its rights back in time for the
    // next step to go inside. Links are skipped because the change of permissions would follow
    // them to something else. Errors go into ec and end the loop instead of being thrown.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory() && !it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    folders_.reset();
  }

  // The program's spelling of a path inside the sandbox.
  CWideString P(const std::string& relative) const { return W((root_ / relative).string()); }

  void Write(const std::string& relative, const std::string& content) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }

  // A missing file reads as empty too, so an empty result alone does not prove that the file
  // exists.
  std::string Read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

  fs::path root_;

 private:
  std::optional<testsupport::ScopedUserFolders> folders_;
  fs::path originalCwd_;
};

using FilesTest = Sandbox;
using FoldersTest = Sandbox;

TEST(NativePath, MapsSeparatorsAndKeepsNames) {
  struct Case {
    const char* program;
    const char* native;
  };
  // A run of mixed separators becomes a single slash, and a leading or trailing one stays. Dot
  // parts are kept rather than resolved.
  const Case cases[] = {
      {"", ""},
      {"Macro\\Old.HEX", "Macro/Old.HEX"},
      {"\\home\\user\\Temp\\", "/home/user/Temp/"},
      {"a\\\\b//c\\/d", "a/b/c/d"},
      {"/already/native", "/already/native"},
      {"Mäuse\\Profil 1.ini", "Mäuse/Profil 1.ini"},
      {"..\\up\\.\\here", "../up/./here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NativePath(W(c.program).Str()).string(), c.native) << c.program;
  }
}

TEST(FilesNames, FileNamePartTakesWhatFollowsTheLastSeparator) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Macro\\Old.hex", "Old.hex"}, {"/a/b/c.txt", "c.txt"}, {"mixed\\dir/name", "name"},
      {"bare.ini", "bare.ini"},          {"folder\\", ""},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FileNamePart(W(c.path)), W(c.name)) << c.path;
}

TEST_F(FilesTest, ReadFilePrefixReadsAtMostTheCapacity) {
  Write("ten.bin", "0123456789");
  fs::create_directory(root_ / "folder");
  struct Case {
    const char* file;
    size_t capacity;
    std::optional<std::string> expected;
  };
  // Capacity 0 on an existing file gives an empty result, not a missing one: having no value is
  // kept for things that cannot be read, and a folder counts as such.
  const Case cases[] = {
      {"ten.bin", 4, "0123"},   {"ten.bin", 10, "0123456789"}, {"ten.bin", 1000, "0123456789"},
      {"ten.bin", 0, ""},       {"missing.bin", 10, std::nullopt}, {"folder", 10, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto bytes = platform::ReadFilePrefix(P(c.file), c.capacity);
    ASSERT_EQ(bytes.has_value(), c.expected.has_value()) << c.file << " " << c.capacity;
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.expected) << c.file << " " << c.capacity;
    }
  }
}

TEST_F(FilesTest, ReadFilePrefixHoldsNoMoreMemoryThanTheFileNeeds) {
  // Around the sizes where the reader's buffer fills: its first guess, a page.
  for (const size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{70000}}) {
    std::string content(size, '\0');
    // The repeating alphabet makes a lost or repeated block show up: 4096 is no multiple of 26, so
    // text shifted by a page differs.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
    Write("sized.bin", content);
    // The limit is 16 MiB, far above each size, so reserving by the limit would fail the capacity
    // check below; so would spare room left by a growing buffer.
    const auto bytes = platform::ReadFilePrefix(P("sized.bin"), size_t{1} << 24);
    ASSERT_TRUE(bytes) << size;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << size;
    EXPECT_EQ(bytes->capacity(), size) << size;
  }
}

// Only regular files are read: anything else where a file is expected (a
// pipe with or without a writer, a device, a socket) is refused at once, as
// an unreadable file is, and never waited on.
struct NotAFileCase : testsupport::NamedCase {
  // Puts the thing at `path` (or names one); returns the path to read.
  fs::path (*make)(const fs::path& path);
};

class NotARegularFile : public Sandbox, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotARegularFile, IsRefusedAtOnce) {
  const fs::path thing = GetParam().make(root_ / "thing");
  // make returns an empty path when it could not set the thing up; without this check the refusals
  // below would pass for the wrong reason.
  ASSERT_FALSE(thing.empty());
  const CWideString path = W(thing.string());
  // Started before the first read, since opening a pipe that has no writer can block. A true
  // result from Stop is taken to mean that a call got stuck.
  testsupport::PipeWatchdog watchdog(thing);
  EXPECT_FALSE(platform::ReadFilePrefix(path, 4096));
  EXPECT_FALSE(platform::ReadWholeFile(path.Str(), 4096));
  EXPECT_FALSE(platform::CopyFileNoReplace(path, P("copy")));
  EXPECT_FALSE(watchdog.Stop()) << "the read waited on the pipe";
  EXPECT_FALSE(fs::exists(root_ / "copy"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotARegularFile,
    ::testing::Values(NotAFileCase{"PipeWithoutAWriter",
                                   [](const fs::path& path) {
                                     return mkfifo(path.c_str(), 0600) == 0 ? path : fs::path();
                                   }},
                      NotAFileCase{"CharacterDevice", [](const fs::path&) { return fs::path("/dev/null"); }},
                      NotAFileCase{"Socket",
                                   [](const fs::path& path) {
                                     const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                                     sockaddr_un address{};
                                     address.sun_family = AF_UNIX;
                                     // sun_path is a fixed array. Requiring the length to be below
                                     // its size leaves room for the ending NUL that the copy takes
                                     // along.
                                     if (fd < 0 || path.string().size() >= sizeof address.sun_path) return fs::path();
                                     std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
                                     const bool bound =
                                         bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                                     // Closing the socket does not remove its name from the file
                                     // system, so the path still leads to a socket when the test
                                     // reads it.
                                     close(fd);
                                     return bound ? path : fs::path();
                                   }}),
    testsupport::CaseName());

// A path of this system in the program's text and back: every byte kept.
struct PathBytesCase : testsupport::NamedCase {
  const char* native;
  const char16_t* text;  // the program's text for it
};

class PathTextRoundTrip : public ::testing::TestWithParam<PathBytesCase> {};

// Goes from bytes to text, then back to bytes and to a native path. A byte that is not part of
// valid UTF-8 becomes the code unit 0xDC00 plus the byte: E9 gives DCE9. A backslash, 5C, becomes
// DC5C in the same way, as a plain one would be read as a separator.
TEST_P(PathTextRoundTrip, KeepsEveryByte) {
  const PathBytesCase& c = GetParam();
  const CWideString text = platform::PathText(c.native);
  EXPECT_EQ(text.Str(), std::u16string(c.text));
  EXPECT_EQ(platform::PathBytes(text.Str()), c.native);
  EXPECT_EQ(platform::NativePath(text.Str()).string(), c.native);
}

// Sequences that a lenient decoder would accept must be escaped byte by byte. C0 AF would decode
// to a slash. ED B3 9C would decode to U+DCDC, which is itself the escape for byte DC, so the way
// back would give one byte instead of three. F4 90 80 80 would be U+110000, above the last code
// point, U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTextRoundTrip,
    ::testing::Values(PathBytesCase{"Plain", "/home/u/image.bin", u"/home/u/image.bin"},
                      PathBytesCase{"Accents", "/home/u/Mäuse/été.bin", u"/home/u/Mäuse/été.bin"},
                      PathBytesCase{"BeyondTheBasicPlane", "/tmp/\xF0\x9F\x90\xAD.bin", u"/tmp/\U0001F42D.bin"},
                      // A backslash in a name is a byte of the name, not the program's separator.
                      PathBytesCase{"BackslashInAName", "/tmp/a\\slash.bin", u"/tmp/a\xDC5Cslash.bin"},
                      PathBytesCase{"Latin1Byte", "/tmp/caf\xE9.bin", u"/tmp/caf\xDCE9.bin"},
                      PathBytesCase{"CutSequence", "/tmp/\xE2\x82", u"/tmp/\xDCE2\xDC82"},
                      PathBytesCase{"OverlongSlash", "/tmp/\xC0\xAF", u"/tmp/\xDCC0\xDCAF"},
                      PathBytesCase{"EncodedSurrogate", "/tmp/\xED\xB3\x9C", u"/tmp/\xDCED\xDCB3\xDC9C"},
                      PathBytesCase{"BeyondUnicode", "/tmp/\xF4\x90\x80\x80", u"/tmp/\xDCF4\xDC90\xDC80\xDC80"}),
    testsupport::CaseName());

// Covers text that did not come from PathText. Literals are split after DC5C because a hex escape
// takes in all hex digits that follow, and the b that comes next is one.
TEST(PathText, TheProgramsOwnSpellingStillMapsItsSeparators) {
  // The program's backslash is a separator; an escaped one is a name's byte.
  EXPECT_EQ(platform::NativePath(u"Macro\\a\xDC5C" u"b.hex").string(), "Macro/a\\b.hex");
  // Text typed as a name: a backslash is that byte.
  EXPECT_EQ(platform::PathBytes(u"a\\b"), "a\\b");
  // Lone surrogates that carry no byte never become one (no '/', no NUL).
  EXPECT_EQ(platform::PathBytes(u"\xDC2F\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Display text loses information: byte E9 turns into the replacement character, so this text
  // cannot lead back to the file.
  EXPECT_EQ(platform::PathForDisplay(u"a\xDC5C" u"b\xDCE9.bin").Str(), u"a\\b\xFFFD.bin");
}

// Files with such names are read and written as themselves.
TEST_F(FilesTest, NamesThatAreNoProgramTextReachTheirOwnFiles) {
  for (const char* name : {"a\\slash.bin", "caf\xE9.bin", "\xFF\xFE.bin"}) {
    SCOPED_TRACE(name);
    const CWideString path = platform::PathText((root_ / name).string());
    ASSERT_TRUE(platform::WriteFileReplacing(path, Bytes("content")));
    EXPECT_EQ(Read(name), "content");
    const auto back = platform::ReadFilePrefix(path, 64);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), "content");
    // The escaped backslash is no separator, so the whole name comes back instead of slash.bin.
    EXPECT_EQ(platform::FileNamePart(path).Str(), platform::PathText(name).Str());
  }
  EXPECT_FALSE(fs::exists(root_ / "a")) << "the backslash made a folder";
}

TEST_F(FilesTest, ReadFilePrefixTakesTheProgramsSpelling) {
  Write("sub/file.txt", "abc");
  const auto bytes = platform::ReadFilePrefix(P("sub") + u"\\\\file.txt", 16);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
}

TEST_F(FilesTest, WriteFileReplacingReplacesAndLeavesNothingElse) {
  Write("box/settings.bin", "old contents that are longer");
  const auto bytes = Bytes("new");
  ASSERT_TRUE(platform::WriteFileReplacing(P("box/settings.bin"), bytes));
  EXPECT_EQ(Read("box/settings.bin"), "new");
  // Empty content must still create a file; the listing below proves that it exists, which Read
  // alone could not.
  ASSERT_TRUE(platform::WriteFileReplacing(P("box/fresh.bin"), {}));
  EXPECT_EQ(Read("box/fresh.bin"), "");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / "box")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Exactly the two targets: a temporary file left over from the replacement would show up here.
  EXPECT_EQ(names, (std::vector<std::string>{"fresh.bin", "settings.bin"}));

  // umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat((root_ / "box/settings.bin").c_str(), &st), 0);
  // The replaced file has the rights of a newly created one: umask 022 leaves 0644, umask 077
  // leaves 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

TEST_F(FilesTest, WriteFileReplacingReplacesASymlinkRatherThanWritingThroughIt) {
  Write("elsewhere.bin", "untouched");
  fs::create_symlink(root_ / "elsewhere.bin", root_ / "link.bin");
  ASSERT_TRUE(platform::WriteFileReplacing(P("link.bin"), Bytes("mine")));
  EXPECT_FALSE(fs::is_symlink(root_ / "link.bin"));
  EXPECT_EQ(Read("link.bin"), "mine");
  EXPECT_EQ(Read("elsewhere.bin"), "untouched");
}

TEST_F(FilesTest, WriteFileReplacingKeepsTheOldFileWhenTheTargetIsAFolder) {
  fs::create_directories(root_ / "box/target.bin");
  Write("box/target.bin/inside.txt", "kept");
  EXPECT_FALSE(platform::WriteFileReplacing(P("box/target.bin"), Bytes("new")));
  EXPECT_TRUE(fs::is_directory(root_ / "box/target.bin"));
  EXPECT_EQ(Read("box/target.bin/inside.txt"), "kept");
  // target.bin is the one entry, so the refused write left no temporary file next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "box"), fs::directory_iterator()), 1);
  EXPECT_FALSE(platform::WriteFileReplacing(P("no/such/folder/file.bin"), Bytes("new")));
}

// Root ignores folder permissions, so the attempt runs under an unprivileged
// effective user when the tests run as root.
class Unprivileged {
 public:
  // Without root rights there is nothing to give up and dropped_ stays false, so the destructor
  // does nothing. seteuid changes the effective user alone; the saved user remains root, which
  // lets the destructor return to it. If the change fails, ok() reports it.
  Unprivileged() {
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    dropped_ = seteuid(uid) == 0;
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  ~Unprivileged() {
    if (dropped_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  bool ok() const { return geteuid() != 0; }

 private:
  bool dropped_ = false;
};

TEST_F(FilesTest, WriteFileReplacingKeepsTheOldFileInAReadOnlyFolder) {
  Write("locked/settings.bin", "old");
  // The file itself stays writable: only writing in place could change it.
  fs::permissions(root_ / "locked/settings.bin", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                                      fs::perms::others_exec));
  // The other user must be able to pass through root_ to reach the locked folder, so everyone gets
  // the execute bit.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                        fs::perms::others_exec);
  bool written = true;
  {
    // user ends with the block, so the checks below and TearDown run with the original rights
    // again.
    Unprivileged user;
    ASSERT_TRUE(user.ok());
    written = platform::WriteFileReplacing(P("locked/settings.bin"), Bytes("new"));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Read("locked/settings.bin"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "locked"), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ExistenceOfFilesAndFolders) {
  Write("file.txt", "x");
  fs::create_directory(root_ / "dir");
  struct Case {
    const char* path;
    bool exists;
    bool directory;
  };
  // FileExists is true for a folder too; IsDirectory tells the two apart.
  const Case cases[] = {
      {"file.txt", true, false}, {"dir", true, true}, {"dir/", true, true}, {"missing", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileExists(P(c.path)), c.exists) << c.path;
    EXPECT_EQ(platform::IsDirectory(P(c.path)), c.directory) << c.path;
  }
}

TEST_F(FilesTest, CreateDirectoryPathCreatesEveryLevel) {
  Write("plain.txt", "x");
  fs::create_directory(root_ / "work");
  fs::current_path(root_ / "work");
  struct Case {
    CWideString path;
    fs::path created;
    bool ok;
  };
  // An existing folder counts as success. A regular file in the way and an empty path fail, and
  // their created entry is not looked at.
  const Case cases[] = {
      {P("one/two/three/"), root_ / "one/two/three", true},
      {P("four") + u"\\five\\six", root_ / "four/five/six", true},
      {P("one/two"), root_ / "one/two", true},
      {u"rel\\sub\\", root_ / "work/rel/sub", true},
      {u"rel2/sub", root_ / "work/rel2/sub", true},
      {P("plain.txt/below"), root_ / "plain.txt/below", false},
      {u"", fs::path(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CreateDirectoryPath(c.path), c.ok) << c.path.ToUtf8();
    if (c.ok) {
      EXPECT_TRUE(fs::is_directory(c.created)) << c.path.ToUtf8();
    }
  }
}

TEST_F(FilesTest, CopyAndRenameNeverReplaceATarget) {
  using Operation = bool (*)(const CWideString&, const CWideString&);
  const std::pair<const char*, Operation> operations[] = {{"copy", platform::CopyFileNoReplace},
                                                          {"rename", platform::RenameNoReplace}};
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    // The copy round leaves new.hex behind, which would make the rename round refuse its last
    // step.
    fs::remove_all(root_ / "t");
    Write("t/source.hex", "source");
    Write("t/target.hex", "target");
    EXPECT_FALSE(operation(P("t/source.hex"), P("t/target.hex")));
    EXPECT_EQ(Read("t/source.hex"), "source");
    EXPECT_EQ(Read("t/target.hex"), "target");

    EXPECT_FALSE(operation(P("t/missing.hex"), P("t/new.hex")));
    EXPECT_FALSE(fs::exists(root_ / "t/new.hex"));

    EXPECT_TRUE(operation(P("t/source.hex"), P("t\\new.hex")));
    EXPECT_EQ(Read("t/new.hex"), "source");
    // Here the two differ: a copy keeps its source, a rename moves it away.
    EXPECT_EQ(fs::exists(root_ / "t/source.hex"), std::string(what) == "copy");
  }
}

TEST_F(FilesTest, CopyKeepsThePermissionBits) {
  Write("script.sh", "#!/bin/sh\n");
  // Mode 0700 has an execute bit that a freshly written file lacks, so the copy must have taken it
  // from the source.
  fs::permissions(root_ / "script.sh", fs::perms::owner_all);
  ASSERT_TRUE(platform::CopyFileNoReplace(P("script.sh"), P("copy.sh")));
  EXPECT_EQ(fs::status(root_ / "copy.sh").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(platform::CopyFileNoReplace(P("."), P("folder-copy")));
}

TEST_F(FilesTest, DeleteFileRemovesFilesOnly) {
  Write("gone.txt", "x");
  fs::create_directory(root_ / "dir");
  EXPECT_TRUE(platform::DeleteFile(P("gone.txt")));
  EXPECT_FALSE(fs::exists(root_ / "gone.txt"));
  EXPECT_FALSE(platform::DeleteFile(P("gone.txt")));
  EXPECT_FALSE(platform::DeleteFile(P("dir")));
  EXPECT_TRUE(fs::is_directory(root_ / "dir"));
}

TEST_F(FilesTest, EnumerateFilesMatchesTheExtensionWithoutCase) {
  for (const char* name : {"b.hex", "Old.HEX", "a.Hex", "A.hex", "note.txt", "hex", "c.hexx", "d.hex.bak"}) {
    Write(std::string("macros/") + name, name);
  }
  // A folder is left out even if its name ends in .hex, and nested folders are not searched. The
  // link to b.hex does count as a file.
  fs::create_directories(root_ / "macros/x.hex");
  fs::create_directories(root_ / "macros/nested");
  Write("macros/nested/deep.hex", "deep");
  fs::create_symlink(root_ / "macros/b.hex", root_ / "macros/linked.hex");

  // Names sort without regard to case, so Old.HEX comes last; by plain code units its capital
  // would put it second. A.hex and a.Hex are equal that way, and the capital goes first. hex,
  // c.hexx and d.hex.bak are missing because the name has to end in .hex.
  const std::vector<CWideString> expected = {u"A.hex", u"a.Hex", u"b.hex", u"linked.hex", u"Old.HEX"};
  EXPECT_EQ(platform::EnumerateFiles(P("macros"), u".hex"), expected);
  EXPECT_EQ(platform::EnumerateFiles(P("macros") + u"\\", u".HEX"), expected);
  EXPECT_EQ(platform::EnumerateFiles(P("macros"), u".txt"), std::vector<CWideString>{u"note.txt"});
  EXPECT_TRUE(platform::EnumerateFiles(P("missing"), u".hex").empty());
}

TEST_F(FoldersTest, TempPathFollowsXdgDataHome) {
  const CWideString temp = platform::TempPath();
  EXPECT_EQ(temp, P("data/Kelvorin/Temp/"));
  EXPECT_TRUE(fs::is_directory(root_ / "data/Kelvorin/Temp"));
  // The program names sibling folders by cutting "Temp/" off the end: they
  // stay inside its own folder, nothing sits loose in the user's data folder.
  EXPECT_EQ(temp.Left(temp.GetLength() - 5) + u"Quindal_MacroBin", P("data/Kelvorin/Quindal_MacroBin"));
  EXPECT_FALSE(fs::exists(root_ / "data/Temp"));
}

TEST_F(FoldersTest, TempPathFallsBackToTheHomeFolder) {
  struct Case {
    const char* xdg;  // null: unset
    std::string expected;
  };
  // Unset, empty and relative values are treated alike: XDG paths have to be absolute, so these
  // are ignored and HOME decides.
  const Case cases[] = {
      {nullptr, "home/.local/share/Kelvorin/Temp/"},
      {"", "home/.local/share/Kelvorin/Temp/"},
      {"relative/data", "home/.local/share/Kelvorin/Temp/"},
  };
  for (const auto& c : cases) {
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    const CWideString temp = platform::TempPath();
    EXPECT_EQ(temp, P(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(temp.Left(temp.GetLength() - 5) + u"Quindal_MacroBin", P("home/.local/share/Kelvorin/Quindal_MacroBin"));
  }
  EXPECT_TRUE(fs::is_directory(root_ / "home/.local/share/Kelvorin/Temp"));
  setenv("XDG_DATA_HOME", (root_.string() + "/slashed//").c_str(), 1);
  EXPECT_EQ(platform::TempPath(), P("slashed/Kelvorin/Temp/"));
}

TEST_F(FoldersTest, ConfigFolderFollowsXdgConfigHome) {
  EXPECT_EQ(platform::ConfigFolder(), P("config/Kelvorin/"));
  EXPECT_TRUE(fs::is_directory(root_ / "config/Kelvorin"));
  // Without the variable the default folder below HOME is used, and it is created as well.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::ConfigFolder(), P("home/.config/Kelvorin/"));
  EXPECT_TRUE(fs::is_directory(root_ / "home/.config/Kelvorin"));
}

TEST_F(FoldersTest, CacheFolderFollowsXdgCacheHome) {
  EXPECT_EQ(platform::CacheFolder(), P("cache/Kelvorin/"));
  EXPECT_TRUE(fs::is_directory(root_ / "cache/Kelvorin"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(platform::CacheFolder(), P("home/.cache/Kelvorin/"));
  EXPECT_TRUE(fs::is_directory(root_ / "home/.cache/Kelvorin"));
}

TEST_F(FoldersTest, ModuleFolderHoldsTheRunningProgram) {
  const CWideString folder = platform::ModuleFolder();
  ASSERT_FALSE(folder.IsEmpty());
  // Names are appended directly to the folder, as in the next test, so it must be absolute and end
  // in a slash.
  EXPECT_EQ(folder[0], u'/');
  EXPECT_EQ(folder[folder.GetLength() - 1], u'/');
  // The test program has to be built under the name platform_tests, or this check fails.
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder.ToUtf8()) / "platform_tests"));
}

TEST_F(FoldersTest, ResolveBareNameUsesTheModuleFolderFromAnywhere) {
  const CWideString module = platform::ModuleFolder();
  fs::current_path(root_);
  struct Case {
    CWideString name;
    CWideString resolved;
  };
  // Names with a folder part are still relative and get the module folder. A leading slash of
  // either kind marks an absolute path, which comes back unchanged, backslashes included.
  const Case cases[] = {
      {u"Quindal.ini", module + u"Quindal.ini"},
      {u"skin\\main.xml", module + u"skin\\main.xml"},
      {u"/etc/absolute.ini", u"/etc/absolute.ini"},
      {u"\\abs\\olute.ini", u"\\abs\\olute.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ResolveBareName(c.name), c.resolved) << c.name.ToUtf8();
}

}  // namespace
