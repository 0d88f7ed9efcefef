// The R12 (AC1009) reader on every R12 drawing of the corpus, in one process: the binary layout
// turned into DXF text (header, tables and entity sections: the byte-level part), and the whole
// read into a document. Drawings are read into memory once, before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "draftkit/io/dwg/r12/r12_reader.h"

namespace {

struct Drawing {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Drawing> r12_drawings() {
  namespace fs = std::filesystem;
  std::vector<Drawing> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(bench::corpus_dir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || !bench::has_extension(it->path(), ".dwg")) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 6 || std::string(bytes.begin(), bytes.begin() + 6) != "AC1009") continue;
    out.push_back({it->path().filename().string(), std::move(bytes)});
  }
  return out;
}

void binary_to_text(benchmark::State& state, const Drawing* drawing) {
  for (auto _ : state) {
    auto text = draftkit::dwg::r12::write_r12_text(drawing->bytes);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * drawing->bytes.size()));
}

void read_document(benchmark::State& state, const Drawing* drawing) {
  for (auto _ : state) {
    auto document = draftkit::dwg::r12::read_document(drawing->bytes);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * drawing->bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Drawing> drawings = r12_drawings();
  for (const Drawing& d : drawings) {
    benchmark::RegisterBenchmark(("r12_binary_to_text/" + d.name).c_str(), binary_to_text, &d);
    benchmark::RegisterBenchmark(("r12_read_document/" + d.name).c_str(), read_document, &d);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
