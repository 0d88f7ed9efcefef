#include <csignal>
#include <cstdio>
#include <string>

#include "tarvik-drawscan/run.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "";
  const drawscan::RunResult result = drawscan::run_drawing(path);
  // Compact, sorted keys, no trailing newline; failures while writing do not change the status.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string text =
      result.output.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return result.exit_status;
}
