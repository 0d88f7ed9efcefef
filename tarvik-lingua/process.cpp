/*
 * Starts programs with `posix_spawnp`, choosing each standard descriptor and putting the child in
 * a process group of its own, with our environment merged with extra entries. `ChildProcess` owns
 * the pid and our pipe ends, caches the exit status once reaped, and kills and reaps the group on
 * destruction if it is still running. `run_process` builds on `spawn`: it feeds input and collects
 * output with `poll` under a deadline and a byte cap, then kills the group if needed and waits for
 * the exit status.
 */
#include "tarvik-lingua/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lingua {
namespace {

// Marks the descriptor -1 after closing, so repeated calls are harmless.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Normal exit gives its code; death by SIGKILL (9) gives 137; any other status gives -1.
int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Each name keeps the position where it first appeared and takes the value of its last entry; e.g.
// an inherited DISPLAY entry followed by an extra "DISPLAY=" leaves DISPLAY in place with an empty
// value. An entry with no '=' uses the whole string as its name.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> by_name;
  std::vector<std::string> order;
  auto add = [&](std::string entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (!by_name.contains(name)) order.push_back(name);
    by_name[name] = std::move(entry);
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) add(*e);
  for (const std::string& entry : extra) add(entry);
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const std::string& name : order) out.push_back(by_name[name]);
  return out;
}

}  // namespace

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

std::optional<ChildProcess> ChildProcess::spawn(const std::vector<std::string>& argv,
                                                const SpawnOptions& options) {
  // An empty argument list names no program to start.
  if (argv.empty()) return std::nullopt;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  // Close-on-exec keeps these pipe ends out of other programs; the copies made by dup2 in the
  // child do not carry the flag.
  if (options.pipe_stdin && ::pipe2(in_pipe, O_CLOEXEC) != 0) return std::nullopt;
  // The stdin pipe may already be open, so it is closed before giving up.
  if (options.pipe_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    close_fd(in_pipe[0]);
    close_fd(in_pipe[1]);
    return std::nullopt;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.pipe_stdout) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!options.keep_stderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Descriptors from 3 up are closed in the child, or from 4 up when descriptor 3 is handed over.
  int first_closed = 3;
  if (options.child_fd3 >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.child_fd3, 3);
    first_closed = 4;
  }
  // No descriptor of ours (display connections, other children's pipes) leaks into the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // The child resets SIGPIPE to its default, because an ignored disposition from `ignore_sigpipe`
  // would otherwise carry across exec.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  // Process group 0 makes the child lead a new group whose id is its pid, which is what
  // `kill_group` signals through `-pid_`.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETPGROUP);

  std::vector<char*> args;
  // `posix_spawnp` takes non-const char pointers; the strings outlive the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = merged_environment(options.environment);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends are closed in the parent right away; otherwise our own write end would keep
  // `read` from ever reporting end of file.
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  // On failure our ends are closed too, so no descriptor is left behind.
  if (rc != 0) {
    close_fd(in_pipe[1]);
    close_fd(out_pipe[0]);
    return std::nullopt;
  }
  ChildProcess child;
  child.pid_ = pid;
  child.stdin_fd_ = in_pipe[1];
  child.stdout_fd_ = out_pipe[0];
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      stdin_fd_(other.stdin_fd_),
      stdout_fd_(other.stdout_fd_),
      status_(other.status_) {
  // The moved-from object is left with pid -1 and no descriptors, so its destructor neither closes
  // nor kills anything.
  other.pid_ = -1;
  other.stdin_fd_ = -1;
  other.stdout_fd_ = -1;
}

ChildProcess::~ChildProcess() {
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  // Only an unreaped child is killed and then waited on, retrying on EINTR, so no zombie is left
  // behind.
  if (pid_ > 0 && !status_) {
    kill_group();
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }

void ChildProcess::kill_group() {
  // Once the status is known the child has been reaped, so its pid is no longer signalled.
  if (pid_ > 0 && !status_) ::kill(-pid_, SIGKILL);
}

// Polls `waitpid` without blocking every 2 ms until the deadline; a cached status is returned at
// once, and any `waitpid` error other than EINTR gives nullopt.
std::optional<int> ChildProcess::wait_for(Duration timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      status_ = decode_status(raw);
      return status_;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<ProcessOutput> run_process(const std::vector<std::string>& argv, std::string_view input,
                                         Duration time_limit, std::size_t output_cap,
                                         const SpawnOptions& base) {
  // A child that exits before reading all input makes our write fail with EPIPE instead of killing
  // this process.
  ignore_sigpipe();
  SpawnOptions options = base;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  std::optional<ChildProcess> child = ChildProcess::spawn(argv, options);
  if (!child) return std::nullopt;

  ProcessOutput result;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  // Empty input closes stdin at once so the child sees end of file; otherwise the write end is
  // made non-blocking so a full pipe never stalls the loop while the child waits for its output to
  // be read.
  if (input.empty()) child->close_stdin();
  else ::fcntl(child->stdin_fd(), F_SETFL, ::fcntl(child->stdin_fd(), F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  bool reading = true;
  while (reading) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.timed_out = true;
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = pollfd{child->stdout_fd(), POLLIN, 0};
    // Stdin is polled only while it is still open.
    if (child->stdin_fd() >= 0) fds[count++] = pollfd{child->stdin_fd(), POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The timeout is the milliseconds left plus one, capped at 1000; e.g. 0.4 ms left truncates to
    // 0 and becomes 1, which avoids a busy zero-timeout poll.
    const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any revents, including POLLERR or POLLHUP, triggers a write attempt; a write to a reader
    // that has gone fails and closes stdin.
    if (count > 1 && fds[1].revents != 0) {
      const ssize_t n = ::write(child->stdin_fd(), input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      // On EAGAIN or EINTR the rest is tried in a later round; any other error or fully written
      // input closes stdin.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) child->close_stdin();
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(child->stdout_fd(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        reading = false;
      } else if (result.out.size() + static_cast<std::size_t>(n) > output_cap) {
        result.output_capped = true;
        break;
      } else {
        result.out.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (result.timed_out || result.output_capped) child->kill_group();
  child->close_stdin();
  // The child gets the time left before the deadline, but at least 100 ms, to exit.
  const auto left = deadline - std::chrono::steady_clock::now();
  std::optional<int> status =
      child->wait_for(std::max<Duration>(std::chrono::duration_cast<Duration>(left),
                                         std::chrono::milliseconds(100)));
  // A child still running after that grace is killed and given up to 5 s more, and the result
  // counts as timed out even if output reached end of file.
  if (!status) {
    child->kill_group();
    status = child->wait_for(std::chrono::seconds(5));
    result.timed_out = true;
  }
  // -1 when the child could not be reaped at all.
  result.status = status.value_or(-1);
  return result;
}

}  // namespace lingua
