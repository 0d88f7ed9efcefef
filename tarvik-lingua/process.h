// Child processes started directly from an argument list (never through a shell), with a time limit
// and an output cap where their output is collected.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "tarvik-lingua/platform.h"

namespace lingua {

struct SpawnOptions {
  bool pipe_stdin = false;   // else /dev/null
  bool pipe_stdout = false;  // else /dev/null
  bool keep_stderr = false;  // else /dev/null
  int child_fd3 = -1;        // when set, this descriptor becomes the child's descriptor 3
  std::vector<std::string> environment;  // "NAME=value" entries added to (or replacing in) ours
};

class ChildProcess {
 public:
  // Starts `argv[0]` (searched in PATH when it holds no slash) in a process group of its own.
  static std::optional<ChildProcess> spawn(const std::vector<std::string>& argv,
                                           const SpawnOptions& options);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();  // kills the group and reaps the child if it still runs

  int stdin_fd() const { return stdin_fd_; }
  int stdout_fd() const { return stdout_fd_; }
  void close_stdin();
  void kill_group();
  // The exit status (128 + signal number after a signal) once the child ends within `timeout`.
  std::optional<int> wait_for(Duration timeout);
  pid_t pid() const { return pid_; }

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::optional<int> status_;
};

struct ProcessOutput {
  int status = -1;
  bool timed_out = false;
  bool output_capped = false;
  std::string out;
};

// Runs a program with `input` on its standard input and collects its standard output. On the time
// limit or when the output passes `output_cap` bytes the whole process group is killed.
std::optional<ProcessOutput> run_process(const std::vector<std::string>& argv, std::string_view input,
                                         Duration time_limit, std::size_t output_cap,
                                         const SpawnOptions& base = {});

// Makes writes to a closed pipe fail with an error instead of killing the process.
void ignore_sigpipe();

}  // namespace lingua
