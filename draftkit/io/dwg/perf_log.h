// The "[perf] ..." timing lines a DWG read writes to standard error while the environment
// variable "PERF" is set, with any value (the empty one included). The read driver, the section
// fetches and the document build each decide once, when they start, whether to write.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace draftkit::dwg {

using PerfClock = std::chrono::steady_clock;

// Whether "PERF" is set now. The one place the variable is read.
[[nodiscard]] bool perf_requested() noexcept;

// Milliseconds from `from` to `to`; 0 when `to` is not later.
[[nodiscard]] double perf_millis(PerfClock::time_point from,
                                 PerfClock::time_point to = PerfClock::now()) noexcept;

class PerfLog {
 public:
  PerfLog() : on_(perf_requested()) {}

  bool on() const noexcept { return on_; }

  // One line, its break added, in a single write so lines of parallel reads do not interleave.
  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) const {
    if (on_) write(fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  static void write(std::string text);

  bool on_;
};

}  // namespace draftkit::dwg
