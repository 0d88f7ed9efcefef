/*
 * Provides the environment check, the elapsed-time helper and the single stderr write behind the
 * perf timing lines.
 */
#include "draftkit/io/dwg/perf_log.h"

#include <cstdio>
#include <cstdlib>

namespace draftkit::dwg {

bool perf_requested() noexcept { return std::getenv("PERF") != nullptr; }

double perf_millis(PerfClock::time_point from, PerfClock::time_point to) noexcept {
  // A clock reading that has not moved forward yields 0, never a negative duration.
  if (to <= from) return 0.0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void PerfLog::write(std::string text) {
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace draftkit::dwg
