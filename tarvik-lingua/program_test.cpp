// The built program, run as its host runs it: commands in, lines out, end of input ends it.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tarvik-lingua/process.h"
#include "tarvik-lingua/reply.h"

namespace lingua {
namespace {

using std::chrono::seconds;

std::optional<ChildProcess> start_program() {
  ignore_sigpipe();
  SpawnOptions options;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.environment = {"DISPLAY="};  // no key watch against whatever display the test has
  return ChildProcess::spawn({LINGUA_PROGRAM}, options);
}

// One line of the program's output, or "" when none comes within the time.
std::string read_line(int fd, std::string& buffer) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(120);
  while (buffer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t end = buffer.find('\n');
  if (end == std::string::npos) return {};
  std::string line = buffer.substr(0, end + 1);
  buffer.erase(0, end + 1);
  return line;
}

TEST(ProgramTest, DropsBadLinesAnswersTranslateAndEndsWithInput) {
  auto program = start_program();
  ASSERT_TRUE(program);
  ASSERT_TRUE(write_all(program->stdin_fd(),
                        "\n[1]\n42\nnot json\n{\"cmd\":5}\n{\"cmd\":\"dance\"}\n"
                        "{\"cmd\":\"translate\"}\n{\"cmd\":\"translate\",\"id\":7}\n"));
  std::string buffer;
  EXPECT_EQ(read_line(program->stdout_fd(), buffer), "{\"done\":true,\"id\":7}\n");
  program->close_stdin();
  EXPECT_EQ(program->wait_for(seconds(60)), 0);
  EXPECT_EQ(read_line(program->stdout_fd(), buffer), "");  // nothing else was written
}

TEST(ProgramTest, ClosedOutputDoesNotKillTheService) {
  auto program = start_program();
  ASSERT_TRUE(program);
  // Close our end of its standard output first: its replies now meet a broken pipe.
  ::close(program->stdout_fd());
  ASSERT_TRUE(write_all(program->stdin_fd(), "{\"cmd\":\"translate\",\"id\":1}\n"
                                             "{\"cmd\":\"ocr\",\"id\":2,\"path\":\"/nonexistent/x.png\"}\n"));
  program->close_stdin();
  EXPECT_EQ(program->wait_for(seconds(60)), 0);
}

}  // namespace
}  // namespace lingua
