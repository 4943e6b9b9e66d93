#pragma once
// A process a test starts: the program, a helper program, or a forked copy
// of the test running a function. Every child gets a process group of its
// own and dies with the test: when the object goes (a test that failed on
// the way out too), when a wait for it runs out, and when the test program
// itself is killed (a ctest timeout), the whole group is killed. Programs it
// starts get a session bus address that cannot be reached, so neither the
// program nor a library in it talks to the desktop's bus or forks a bus
// launcher (an address that is set also rules out X11 autolaunch).
//
// Whichever thread of the test starts the child waits for it and ends it.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ScopedEnv.h"

extern char** environ;

namespace testsupport {

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> arguments;  // after the program's own name
    // Environment changes over the test's own: a value sets, nullopt removes.
    std::map<std::string, std::optional<std::string>> environment;
    // Standard output and error go to this file (created or emptied); empty:
    // both go where the test's go.
    std::filesystem::path output;
    // Standard input is a pipe that Say writes to; else /dev/null.
    bool pipeInput = false;
  };

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      End();
      pid_ = std::exchange(other.pid_, -1);
      input_ = std::exchange(other.input_, -1);
      status_ = std::exchange(other.status_, std::nullopt);
      busFolder_ = std::move(other.busFolder_);
    }
    return *this;
  }
  ~ChildProcess() { End(); }

  // Starts `program`; Started() is false when it could not be.
  static ChildProcess Start(const std::filesystem::path& program, const Options& options) {
    ChildProcess child;
    child.busFolder_ = std::make_unique<ScopedTempFolder>("kelvorin-no-bus");
    std::map<std::string, std::optional<std::string>> changes = options.environment;
    changes.try_emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (child.busFolder_->Path() / "none").string());
    // Everything the child needs is made here: between fork and exec a child
    // of a many-threaded test may not allocate (another thread may have held
    // the allocator's lock at the fork, and the child would wait forever).
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view line(*entry);
      const std::string name(line.substr(0, line.find('=')));
      if (!changes.contains(name)) environment.emplace_back(line);
    }
    for (const auto& [name, value] : changes) {
      if (value) environment.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& line : environment) envp.push_back(line.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv{path.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string output = options.output.string();

    int in[2] = {-1, -1};
    if (options.pipeInput && pipe2(in, O_CLOEXEC) != 0) return child;
    child.ForkRunning([&] {
      if (options.pipeInput) {
        dup2(in[0], STDIN_FILENO);
      } else {
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
      }
      if (!output.empty()) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
      }
      execve(path.c_str(), argv.data(), envp.data());
      return 127;
    });
    if (options.pipeInput) {
      close(in[0]);
      child.input_ = child.Started() ? in[1] : (close(in[1]), -1);
    }
    return child;
  }

  // Runs `body` in a forked copy of the test, which ends with what it returns.
  static ChildProcess Fork(const std::function<int()>& body) {
    ChildProcess child;
    child.ForkRunning(body);
    return child;
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // A line on the child's standard input (Options::pipeInput).
  void Say(const std::string& line) {
    if (input_ < 0) return;
    const std::string text = line + "\n";
    (void)!write(input_, text.data(), text.size());
  }

  // The exit code (128 + the signal for a child a signal ended), or -1 when
  // it has not ended in time: the child and its group are killed then.
  int WaitForExit(std::chrono::milliseconds limit) {
    if (status_) return *status_;
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Whatever it started in its group goes with it.
        kill(-pid_, SIGKILL);
        return *status_;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    End();
    return -1;
  }

  // Kills the child's whole group and reaps the child (nothing when it has
  // already been reaped).
  void End() {
    if (input_ >= 0) close(std::exchange(input_, -1));
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    if (!status_) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = -1;
    }
    pid_ = -1;
  }

 private:
  template <typename Body>
  void ForkRunning(Body&& body) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      // Killed with the test program, even by SIGKILL; a test that ended
      // before this line ran is gone already.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(126);
      _exit(body());
    }
    if (pid < 0) return;
    // Also here: the parent must not kill a group the child has not made yet.
    setpgid(pid, pid);
    pid_ = pid;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
  std::unique_ptr<ScopedTempFolder> busFolder_;
};

}  // namespace testsupport
