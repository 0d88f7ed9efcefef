#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "tarvik-drawscan/run.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "";
  const drawscan::RunResult result = drawscan::run_drawing(path);
  // Compact, sorted keys, no trailing newline; failures while writing do not change the status.
  std::signal(SIGPIPE, SIG_IGN);
  std::fwrite(result.text.data(), 1, result.text.size(), stdout);
  std::fflush(stdout);
  // Ends without freeing the drawing and the report (see RunResult::drawing).
  std::_Exit(result.exit_status);
}
