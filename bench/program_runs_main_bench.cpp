// Times whole `tarvik-drawscan` runs (start, read, report to /dev/null, exit) of two builds side
// by side: each configuration runs the two programs alternately, so both see the same load, and
// prints the best and the median wall time and the median peak resident size of each, and the
// ratio of the medians (after / before).
//
//   program_runs_main_bench [--repeat N] [--threads 1,2,8] [--before PROGRAM] [--after PROGRAM]
//                           [drawing ...]
//
// --after defaults to the tarvik-drawscan of this build; without --before only that one runs.
// With no drawing: a 100-byte DXF (the start-up), the five largest DWGs and the largest DXF of the
// corpus (DRAFTKIT_CORPUS, or ../shared/corpus beside the repository). DWG drawings run once per
// thread count (DRAFTKIT_THREADS), DXF drawings once.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double milliseconds = 0.0;
  double peak_megabytes = 0.0;
};

std::optional<Run> run_once(const std::string& program, const std::string& drawing, std::optional<unsigned> threads) {
  bench::ChildEnvironment env(threads);
  std::string arg0 = program, arg1 = drawing;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.block());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return std::nullopt;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  // The peak is the child's own: this program stays far smaller than any drawing run.
  return Run{took.count(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

struct Summary {
  double best = 0.0;
  double median = 0.0;
  double peak = 0.0;
};

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

Summary summarise(const std::vector<Run>& runs) {
  std::vector<double> times, peaks;
  for (const Run& r : runs) {
    times.push_back(r.milliseconds);
    peaks.push_back(r.peak_megabytes);
  }
  return Summary{*std::min_element(times.begin(), times.end()), median_of(times), median_of(peaks)};
}

std::vector<unsigned> parse_threads(std::string_view text) {
  std::vector<unsigned> threads;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const int value = std::atoi(std::string(text.substr(0, comma)).c_str());
    if (value > 0) threads.push_back(static_cast<unsigned>(value));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return threads;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  int repeat = 11;
  std::vector<unsigned> thread_counts{1, 2, 8};
  std::string before;
  std::string after = (self.parent_path().parent_path() / "tarvik-drawscan" / "tarvik-drawscan").string();
  std::vector<std::string> drawings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--threads" && i + 1 < argc) {
      thread_counts = parse_threads(argv[++i]);
    } else if (arg == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else if (arg == "--after" && i + 1 < argc) {
      after = argv[++i];
    } else {
      drawings.emplace_back(arg);
    }
  }
  if (thread_counts.empty()) thread_counts = {1};
  if (drawings.empty()) {
    const fs::path tiny = fs::temp_directory_path() / "draftkit-bench-start-up.dxf";
    std::ofstream(tiny, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                                             "0\nENDSEC\n0\nEOF\n";
    drawings.push_back(tiny.string());
    for (const fs::path& path : bench::largest_in_corpus(".dwg", 5)) drawings.push_back(path.string());
    for (const fs::path& path : bench::largest_in_corpus(".dxf", 1)) drawings.push_back(path.string());
  }

  std::vector<std::string> programs;
  if (!before.empty()) programs.push_back(before);
  programs.push_back(after);
  fmt::print("{} runs of each, alternating; ms: best / median wall time; MB: median peak resident size\n", repeat);
  if (!before.empty()) fmt::print("before: {}\nafter:  {}\n", before, after);
  fmt::print("{:<40} {:>4}  {:>21} {:>8}  {:>21} {:>8}  {:>6}\n", "drawing", "thr", "before ms", "MB", "after ms", "MB",
             "ratio");
  for (const std::string& drawing : drawings) {
    const bool dwg = bench::has_extension(drawing, ".dwg");
    std::vector<std::optional<unsigned>> configurations;
    if (dwg) {
      for (unsigned t : thread_counts) configurations.emplace_back(t);
    } else {
      configurations.emplace_back(std::nullopt);
    }
    for (const std::optional<unsigned>& threads : configurations) {
      std::vector<std::vector<Run>> runs(programs.size());
      bool failed = false;
      for (int i = 0; i < repeat && !failed; ++i) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
          auto run = run_once(programs[p], drawing, threads);
          if (!run) {
            failed = true;
            break;
          }
          runs[p].push_back(*run);
        }
      }
      std::string name = fs::path(drawing).filename().string();
      if (name.size() > 40) name = name.substr(0, 37) + "...";
      const std::string thread_text = threads ? std::to_string(*threads) : "-";
      if (failed) {
        fmt::print("{:<40} {:>4}  failed to run\n", name, thread_text);
        continue;
      }
      const Summary last = summarise(runs.back());
      if (programs.size() == 1) {
        fmt::print("{:<40} {:>4}  {:>21} {:>8}  {:>9.1f} / {:>9.1f} {:>8.1f}\n", name, thread_text, "", "", last.best,
                   last.median, last.peak);
      } else {
        const Summary first = summarise(runs.front());
        fmt::print("{:<40} {:>4}  {:>9.1f} / {:>9.1f} {:>8.1f}  {:>9.1f} / {:>9.1f} {:>8.1f}  {:>6.2f}\n", name,
                   thread_text, first.best, first.median, first.peak, last.best, last.median, last.peak,
                   last.median / first.median);
      }
    }
  }
  return 0;
}
