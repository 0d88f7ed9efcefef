// Reads whole drawings and prints, for each, the read speed (MB/s, entities/s) and the peak
// memory; for DXF also the whole report run (file to JSON text), for DWG the read with 1, 2 and
// all threads; then the report writer's time (a whole run less the program's own read). Every
// run is a child process of its own, so the peak resident size belongs to that one configuration
// and each run starts cold and with the allocator settings the program starts itself with (a
// second read in the same process reuses memory already faulted in and looks several times
// faster). The clock stops before the drawing would be freed, which the program never does.
//
//   drawing_read_main_bench [--repeat N] [drawing ...]
//
// With no drawing: the largest DXF and the largest DWG of the corpus (DRAFTKIT_CORPUS, or
// ../shared/corpus beside the repository) and generated DXFs of about 200,000, 120,000 and 6,800
// entities, each as text and as binary.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_support.h"
#include "bench/generated_drawing.h"
#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/driver/open_drawing.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "tarvik-drawscan/run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kGeneratedEntities = 200'000;
constexpr std::size_t kTwentyMegabyteEntities = 120'000;
// About 0.9 MB as binary DXF: a small drawing, where the fixed cost of a run weighs most.
constexpr std::size_t kSmallEntities = 6'800;

using bench::has_extension;

std::optional<fs::path> largest_in_corpus(std::string_view extension) {
  auto largest = bench::largest_in_corpus(extension, 1);
  if (largest.empty()) return std::nullopt;
  return largest.front();
}

// The whole file in one read into a buffer of its size, as the program reads it (a character
// iterator and a second copy cost as much as a fifth of a small drawing's read).
template <class Buffer>
Buffer read_file(const std::string& path) {
  Buffer bytes;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// ---- Child side: one configuration, best of `repeat` runs, printed as "seconds entities".

// The read's result is handed back to be freed after the clock stops: the program never frees
// its drawing (it exits), so freeing is no part of the run being measured.
std::size_t read_once(const std::string& path, std::shared_ptr<const void>& keep) {
  if (has_extension(path, ".dxf")) {
    std::string bytes = read_file<std::string>(path);
    const std::uint64_t hint = draftkit::dxf::entity_capacity_hint_for(bytes.size());
    auto stream = draftkit::dxf::open_dxf_stream(std::move(bytes));
    if (!stream) return 0;
    draftkit::dxf::DxfReaderOptions options;
    options.entity_capacity_hint = hint;
    auto document = draftkit::dxf::DxfReader(std::move(*stream), std::move(options)).read();
    if (!document) return 0;
    auto held = std::make_shared<draftkit::CadDocument>(std::move(*document));
    keep = held;
    return held->entities.size();
  }
  draftkit::dwg::DwgReader reader(read_file<std::vector<std::uint8_t>>(path), {}, true);
  auto outcome = reader.read();
  if (!outcome) return 0;
  auto held = std::make_shared<draftkit::CadDocument>(std::move(outcome->document));
  keep = held;
  return held->entities.size();
}

// The read as the program makes it (its path, its options), so that a report run less this one
// is the report's own time.
std::size_t open_once(const std::string& path, std::shared_ptr<const void>& keep) {
  draftkit::OpenOptions options;
  options.lenient = draftkit::drawing_format_of_path(path) != draftkit::DrawingFormat::Dxf;
  auto outcome = draftkit::open_drawing(path, options);
  if (!outcome) return 0;
  auto held = std::make_shared<draftkit::CadDocument>(std::move(outcome->document));
  keep = held;
  return held->entities.size();
}

volatile std::size_t written_bytes = 0;

// The program's whole run: file read, document, report, JSON text written out in pieces as the
// program does (here to /dev/null). The entity count printed for it is the read's (the parent
// fills it in).
std::size_t report_once(const std::string& path, std::shared_ptr<const void>& keep) {
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::size_t bytes = 0;
  keep = drawscan::run_drawing(path, [&](std::string_view piece) {
    bytes += piece.size();
    if (sink >= 0 && ::write(sink, piece.data(), piece.size()) < 0) bytes = 0;
  }).drawing;
  if (sink >= 0) ::close(sink);
  written_bytes = bytes;
  return 0;
}

// The child's own peak resident size in KiB. The parent's wait4 figure would not do: a child
// started by posix_spawn runs on the parent's memory until it execs, and the kernel counts the
// parent's peak into the child's.
long own_peak_kb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long peak = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
  }
  std::fclose(status);
  return peak;
}

int run_child(const std::string& mode, const std::string& path) {
  std::shared_ptr<const void> result;
  if (mode == "read-again") {
    // A process that has read a drawing before, as a service reading many would: the memory of
    // the first read (freed) is the allocator's to hand out again.
    read_once(path, result);
    result.reset();
  }
  const auto start = std::chrono::steady_clock::now();
  const std::size_t entities = mode == "report" ? report_once(path, result)
                               : mode == "open"  ? open_once(path, result)
                                                 : read_once(path, result);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f %zu %ld\n", took.count(), entities, own_peak_kb());
  std::fflush(stdout);
  // As the program ends: without freeing the drawing.
  std::_Exit(0);
}

// ---- Parent side.

struct Figures {
  double seconds = 0.0;
  std::size_t entities = 0;
  long peak_kb = 0;
};

std::optional<Figures> measure_once(const std::string& self, const std::string& mode, const std::string& path,
                                    std::optional<unsigned> threads) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);

  bench::ChildEnvironment env(threads);
  std::string arg0 = self, arg1 = "--child", arg2 = mode, arg3 = path;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.block());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  Figures figures;
  if (std::sscanf(text.c_str(), "%lf %zu %ld", &figures.seconds, &figures.entities, &figures.peak_kb) != 3) {
    return std::nullopt;
  }
  if (figures.peak_kb <= 0) figures.peak_kb = usage.ru_maxrss;
  return figures;
}

// The fastest of `repeat` runs, with the largest peak seen.
std::optional<Figures> measure(const std::string& self, const std::string& mode, const std::string& path,
                               int repeat, std::optional<unsigned> threads) {
  std::optional<Figures> best;
  long peak = 0;
  for (int i = 0; i < repeat; ++i) {
    auto figures = measure_once(self, mode, path, threads);
    if (!figures) return std::nullopt;
    peak = std::max(peak, figures->peak_kb);
    if (!best || figures->seconds < best->seconds) best = figures;
  }
  best->peak_kb = peak;
  return best;
}

void print_row(const std::string& name, double megabytes, std::string_view what, const std::optional<Figures>& f) {
  if (!f) {
    fmt::print("{:<34} {:>8.2f}  {:<14} failed\n", name, megabytes, what);
    return;
  }
  fmt::print("{:<34} {:>8.2f}  {:<14} {:>9.4f} {:>9.1f} {:>9} {:>12.0f} {:>9.1f} {:>7.2f}\n", name, megabytes, what,
             f->seconds, megabytes / f->seconds, f->entities, static_cast<double>(f->entities) / f->seconds,
             static_cast<double>(f->peak_kb) * 1024.0 / 1e6,
             static_cast<double>(f->peak_kb) * 1024.0 / 1e6 / megabytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string_view(argv[1]) == "--child") {
    // The same allocator settings as the program's.
    drawscan::prepare_heap(argv[3]);
    return run_child(argv[2], argv[3]);
  }

  int repeat = 5;
  std::vector<std::string> drawings;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      drawings.emplace_back(argv[i]);
    }
  }
  if (drawings.empty()) {
    for (const std::string_view extension : {".dxf", ".dwg"}) {
      if (auto path = largest_in_corpus(extension)) drawings.push_back(path->string());
    }
    // The large generated drawing, one of about 20 MB, the size the report's speed is held to,
    // and a small one; then all three again written as binary DXF.
    for (const bench::DxfForm form : {bench::DxfForm::Text, bench::DxfForm::Binary}) {
      for (const std::size_t entities : {kGeneratedEntities, kTwentyMegabyteEntities, kSmallEntities}) {
        const fs::path generated =
            fs::temp_directory_path() /
            fmt::format("draftkit-bench-{}{}.dxf", entities, form == bench::DxfForm::Binary ? "-binary" : "");
        std::ofstream(generated, std::ios::binary) << bench::generated_dxf(entities, form);
        drawings.push_back(generated.string());
      }
    }
  }

  std::error_code ec;
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  const unsigned all_threads = std::max(1u, std::thread::hardware_concurrency());
  fmt::print("best of {} runs, each a fresh process; peak = largest peak resident size of those runs\n", repeat);
  fmt::print("{:<34} {:>8}  {:<14} {:>9} {:>9} {:>9} {:>12} {:>9} {:>7}\n", "drawing", "MB", "run", "seconds",
             "MB/s", "entities", "entities/s", "peak MB", "x file");
  for (const std::string& path : drawings) {
    const double megabytes = static_cast<double>(fs::file_size(path, ec)) / 1e6;
    if (ec) {
      fmt::print("{}: cannot read\n", path);
      continue;
    }
    const std::string name = fs::path(path).filename().string();
    std::optional<Figures> read;
    if (has_extension(path, ".dxf")) {
      read = measure(self, "read", path, repeat, std::nullopt);
      print_row(name, megabytes, "read", read);
    } else {
      for (const unsigned threads : {1u, 2u, all_threads}) {
        auto figures = measure(self, "read", path, repeat, threads);
        print_row(name, megabytes, fmt::format("read {} thr", threads), figures);
        if (!read) read = figures;
      }
      for (const unsigned threads : {1u, 2u, all_threads}) {
        print_row(name, megabytes, fmt::format("again {} thr", threads),
                  measure(self, "read-again", path, repeat, threads));
      }
    }
    auto report = measure(self, "report", path, repeat, std::nullopt);
    if (report && read) report->entities = read->entities;
    print_row(name, megabytes, "file to JSON", report);
    // The report writer, on one thread, against the read the program makes before it (for a
    // DWG at the pool's default size, as the report run): the best whole run less the best read.
    const auto opened = measure(self, "open", path, repeat, std::nullopt);
    if (report && opened && report->seconds > opened->seconds) {
      const double writer = report->seconds - opened->seconds;
      fmt::print("{:<34} {:>8.2f}  {:<14} {:>9.4f}  {:.2f} of the program's read ({:.4f} s)\n", name, megabytes,
                 "report writer", writer, writer / opened->seconds, opened->seconds);
    }
  }
  return 0;
}
