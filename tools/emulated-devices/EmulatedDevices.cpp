// emulated-devices: drives the emulated devices of a running program (plug,
// unplug, profile and DPI changes, injected failures...) through command
// files the libraries watch, or, with --offline, the stored device state.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vendor/EmuControl.h"
#include "vendor/emu/CommandFolder.h"

namespace {

// Links three names for one device: the word typed on the command line, the name that starts its
// command files, and the index that finds its library file. The family name must match what the
// library looks for, or a command would go unanswered.
struct FamilyName {
  const char* arg;
  const char* family;  // as the libraries name themselves
  int index;
};

const FamilyName kFamilies[] = {{"r4k", "R4K", VENDOR_FAMILY_R4K},
                                {"t2w", "T2W", VENDOR_FAMILY_T2W},
                                {"t2w-driver", "T2W_Driver", VENDOR_FAMILY_T2W_DRIVER},
                                {"n8pa", "N8PA", VENDOR_FAMILY_N8PA},
                                {"n8pc", "N8PC", VENDOR_FAMILY_N8PC},
                                {"n8rb", "N8RB", VENDOR_FAMILY_N8RB}};

void Usage() {
  std::puts(
      "usage: emulated-devices [--offline] <device|all> <command> [arguments]\n"
      "devices: r4k t2w t2w-driver n8pa n8pc n8rb\n"
      "commands:\n"
      "  status                 show the device's state\n"
      "  plug | unplug          connect or disconnect the device\n"
      "  invalid [1|2|0]        the device holds no valid settings: 1 until an image is\n"
      "                         written, 2 until 'invalid 0'\n"
      "  profile N              the device switches to profile N (0-based)\n"
      "  dpi N                  the device switches DPI level (T2W 0-based, N8Px gear 1..7)\n"
      "  ids VID PID            the ids the device answers to (-1: any)\n"
      "  fail NAME [RESULT [COUNT [ARG]]]\n"
      "                         the entry point NAME returns RESULT (default -1), for the next\n"
      "                         COUNT calls (-1: all), only with index argument ARG if given;\n"
      "                         RESULT 0 clears\n"
      "  latency MS             every call takes MS milliseconds longer\n"
      "  restart-time MS        how long the device is away after it restarts (n8pa: reset time)\n"
      "  reset-options BITS [STATUS]\n"
      "                         n8pa reset: 1 = no reset callback, 2 = away during the reset;\n"
      "                         STATUS = what the reset callback reports (default 0)\n"
      "  unreadable-time MS     t2w, t2w-driver: open and read fail this long after an image write\n"
      "  change-delay MS        delay before a profile or DPI change is reported\n"
      "  limits BYTES [COUNT [BUTTONS]]\n"
      "                         smaller macro memory, macro count, buttons (0: the device's own)\n"
      "  variant N              n8pa only: 1 = LED-strip variant, 0 = standard\n"
      "  dump FILE | load FILE  save or restore the device image\n"
      "  factory                back to factory settings\n"
      "  log | clear-log        show or clear the call log\n"
      "Without --offline the command goes to the program that is running; with it,\n"
      "to the stored device state (plug and failure settings are not stored).");
}

// A running program may have another working directory than this tool, so a relative file name has
// to be resolved here before it is sent. If that fails, the path goes out unchanged.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

// Sends one command to whichever running process has the device loaded.
int SendToRunning(const FamilyName& fam, const std::string& line) {
  const std::string folder = emu::CommandFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // With the process id this gives each command its own file name, such as R4K.1234-0 and then
  // T2W.1234-1, so that two runs of the tool do not pick up each other's replies.
  static int sequence = 0;
  const std::string base = folder + "/" + fam.family + "." + std::to_string(getpid()) + "-" +
                           std::to_string(sequence++);
  {
    // The stream lives in its own block so that it is flushed and closed before the rename that
    // follows.
    std::ofstream tmp(base + ".tmp");
    tmp << line << "\n";
    if (!tmp) {
      std::fprintf(stderr, "emulated-devices: cannot write to %s\n", folder.c_str());
      return 1;
    }
  }
  // The command is written under another extension and renamed once it is complete, so a watcher
  // looking for .cmd files never sees half a line.
  std::filesystem::rename(base + ".tmp", base + ".cmd", ec);
  // The steady clock keeps the three-second limit right even if the system time is changed while
  // waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(base + ".reply")) {
      // The reply file can exist before its writer is done, so reading waits a moment longer.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::ifstream in(base + ".reply");
      std::string status;
      // The first line of a reply is the status and the remainder is output for the user. Anything
      // but "ok", an empty reply included, makes the exit code 1.
      std::getline(in, status);
      std::stringstream rest;
      rest << in.rdbuf();
      std::fputs(rest.str().c_str(), stdout);
      std::filesystem::remove(base + ".reply", ec);
      return status == "ok" ? 0 : 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The file can only be removed if nobody has taken it, which is how the tool knows that no
  // program is listening. Removing it also keeps a program started later from running an old
  // command. If it is already gone, a program took it but gave no reply in time, and only the exit
  // code reports that.
  if (std::filesystem::remove(base + ".cmd", ec)) {
    std::fprintf(stderr,
                 "emulated-devices: no running program has the emulated %s device loaded "
                 "(use --offline to change its stored state)\n",
                 fam.arg);
  }
  return 1;
}

// Loads the device library from beside this tool and runs the command on
// the stored state.
int RunOffline(const FamilyName& fam, const std::string& line) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  // readlink does not add a terminator, which is why one byte was held back in the call above.
  self[n] = '\0';
  const std::string path =
      std::filesystem::path(self).parent_path().string() + "/" + kVendorLibraryNames[fam.index];
  // Local binding keeps the libraries apart when "all" loads several into this process, since each
  // is asked for the same symbol, emu_command.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto command = lib ? reinterpret_cast<PFN_emu_command>(dlsym(lib, "emu_command")) : nullptr;
  if (!command) {
    std::fprintf(stderr, "emulated-devices: the emulated %s device is not installed\n", fam.arg);
    return 1;
  }
  // Starts as 64 KiB of zeros, so printing it as a string is well defined even if the command
  // writes nothing.
  std::vector<char> reply(1 << 16);
  const int32_t status = command(line.c_str(), reply.data(), static_cast<int32_t>(reply.size()));
  std::fputs(reply.data(), stdout);
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool offline = false;
  if (argc > first && std::strcmp(argv[first], "--offline") == 0) {
    offline = true;
    ++first;
  }
  // The count is tested first, so argv[first] is read only when it exists.
  if (argc - first < 2 || std::strcmp(argv[first], "--help") == 0) {
    Usage();
    return argc - first < 2 ? 2 : 0;
  }
  const std::string device = argv[first];
  std::string line;
  for (int i = first + 1; i < argc; ++i) {
    std::string word = argv[i];
    // Only the file name right after dump or load is resolved, and only as the last word. Run from
    // /tmp, "dump out.bin" becomes "dump /tmp/out.bin"; other arguments pass through as typed.
    if ((line == "dump" || line == "load") && i == argc - 1) word = Absolute(word);
    line += (line.empty() ? "" : " ") + word;
  }
  int result = 0;
  bool matched = false;
  for (const auto& fam : kFamilies) {
    if (device != "all" && device != fam.arg) continue;
    matched = true;
    if (device == "all") std::printf("[%s]\n", fam.arg);
    // One failure makes the whole run return 1, but the remaining devices are still tried. Without
    // --offline, each device that nobody answers for costs the full three seconds, so "all" can
    // take about 18.
    result |= offline ? RunOffline(fam, line) : SendToRunning(fam, line);
  }
  if (!matched) {
    Usage();
    return 2;
  }
  return result;
}
