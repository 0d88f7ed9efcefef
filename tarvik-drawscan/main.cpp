#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tarvik-drawscan/run.h"

namespace {

// A drawing becomes hundreds of thousands of small allocations, and on this kind of machine the
// page faults of first touching that memory were most of a run. The C library's allocator backs
// its heap with transparent huge pages when asked at program start (a start-up setting read only
// by the loader), which cut large reads by a third; so the program starts itself once more with
// the setting, when the kernel offers such pages and the caller has not chosen otherwise.
void restart_with_huge_pages(char** argv) {
#ifdef __GLIBC__
  constexpr const char* kRestarted = "TARVIK_DRAWSCAN_RESTARTED";
  if (std::getenv(kRestarted) != nullptr) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  std::string tunables = current != nullptr ? current : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
  std::ifstream mode_file("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string mode((std::istreambuf_iterator<char>(mode_file)), std::istreambuf_iterator<char>());
  if (mode.empty() || mode.find("[never]") != std::string::npos) return;
  tunables += tunables.empty() ? "glibc.malloc.hugetlb=1" : ":glibc.malloc.hugetlb=1";
  if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0 || ::setenv(kRestarted, "1", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Could not start again: run as we are.
#else
  (void)argv;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  restart_with_huge_pages(argv);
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
