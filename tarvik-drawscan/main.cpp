#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarvik-drawscan/run.h"

int main(int argc, char** argv) {
  drawscan::prepare_heap(argc > 1 ? argv[1] : nullptr);
  const std::string path = argc > 1 ? argv[1] : "";
  // Compact, sorted keys, no trailing newline; the report goes out in pieces as it is made, and
  // failures while writing do not change the status.
  std::signal(SIGPIPE, SIG_IGN);
  const drawscan::RunStatus status = drawscan::run_drawing(
      path, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  std::fflush(stdout);
  // Ends without freeing the drawing (see RunResult::drawing).
  std::_Exit(status.exit_status);
}
