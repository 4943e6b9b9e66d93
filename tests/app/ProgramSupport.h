// The program itself as a child process a test starts, as a person would:
// headless unless told otherwise, used through the lines its standard input
// takes ("status", "close", "click", "choose", "picture"), what it says read
// back from its log, and the pictures it writes read back as canvases.
// The test's thread that starts it waits for it and ends it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/render/Canvas.h"
#include "kit/render/Image.h"
#include "tests/support/ChildProcess.h"

namespace apptest {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program as a child process, headless unless told otherwise, talking
// through its standard input; its standard output and error go to `log`.
// It ends with the test at the latest (testsupport::ChildProcess).
class Program {
 public:
  struct Options {
    bool headless = true;
    const char* display = nullptr;  // DISPLAY for it (and no WAYLAND_DISPLAY), when set
    bool withoutDisplay = false;    // neither DISPLAY nor WAYLAND_DISPLAY for it
    // More changes to its environment: a value sets, nullopt removes.
    std::map<std::string, std::optional<std::string>> environment = {};
  };
  explicit Program(const std::filesystem::path& log) : Program(log, Options{}) {}
  Program(const std::filesystem::path& log, Options options) : log_(log) {
    testsupport::ChildProcess::Options child;
    child.output = log;
    child.pipeInput = true;
    child.environment["KELVORIN_HEADLESS"] = options.headless ? std::optional<std::string>("1") : std::nullopt;
    if (options.display != nullptr || options.withoutDisplay) {
      child.environment["WAYLAND_DISPLAY"] = std::nullopt;
      child.environment["DISPLAY"] =
          options.display != nullptr ? std::optional<std::string>(options.display) : std::nullopt;
    }
    for (const auto& [name, value] : options.environment) child.environment[name] = value;
    process_ = testsupport::ChildProcess::Start(KELVORIN_PROGRAM, child);
  }
  void Say(const std::string& line) { process_.Say(line); }
  // The exit code, or -1 when it has not ended within the time (it is killed then).
  int WaitForExit(int seconds) { return process_.WaitForExit(std::chrono::seconds(seconds)); }
  pid_t Pid() const { return process_.Pid(); }
  std::string Said() const { return ReadAll(log_); }

  // Says `line` again and again until the log holds `answer`; false when it
  // does not within the time.
  bool SayUntilSaid(const std::string& line, const std::string& answer, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Said().find(answer) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Say(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Says `line` once and waits for its answer: the first line said after
  // it that is one of `answers` (an empty string when none comes in time).
  std::string Ask(const std::string& line, const std::vector<std::string>& answers, int seconds = 20) {
    const size_t from = Said().size();
    Say(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream lines(Said().substr(std::min(from, Said().size())));
      for (std::string said; std::getline(lines, said);) {
        for (const std::string& answer : answers) {
          if (said == answer) return answer;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

 private:
  std::filesystem::path log_;
  testsupport::ChildProcess process_;
};

// A PNG file the program wrote, as a canvas (empty when it cannot be read).
inline kit::render::Canvas ReadPicture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto image = kit::render::ImageCache::Decode(bytes);
  if (image == nullptr) return {};
  kit::render::Canvas canvas(image->width, image->height);
  std::copy(image->pixels.begin(), image->pixels.end(), canvas.Pixels());
  return canvas;
}

}  // namespace apptest
