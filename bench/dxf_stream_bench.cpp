// Throughput of DXF reading on a generated drawing of about 200,000 entities, written as text and
// as binary: the pairs alone, the whole read into a document, and a plain scan of lines and
// numbers as the yardstick of what one core can do with the text bytes.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "bench/generated_drawing.h"
#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/binary_reader.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace {

constexpr std::size_t kEntities = 200'000;

using bench::DxfForm;

const std::shared_ptr<const std::string>& drawing(DxfForm form = DxfForm::Text) {
  static const auto text = std::make_shared<const std::string>(bench::generated_dxf(kEntities));
  static const auto binary = std::make_shared<const std::string>(bench::generated_dxf(kEntities, DxfForm::Binary));
  return form == DxfForm::Text ? text : binary;
}

void set_rates(benchmark::State& state, std::uint64_t pairs, DxfForm form = DxfForm::Text) {
  const auto size = drawing(form)->size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(size) / 1e6, benchmark::Counter::kIsRate);
}

// Every line found with memchr, every code line and every value line that looks like a number
// parsed with from_chars: the floor under any pair reader.
void BM_PlainLineScan(benchmark::State& state) {
  const std::string& in = *drawing();
  std::uint64_t pairs = 0;
  for (auto _ : state) {
    const char* p = in.data();
    const char* const end = p + in.size();
    long long codes = 0;
    double reals = 0.0;
    bool code_line = true;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (nl == nullptr) nl = end;
      const char* b = p;
      while (b < nl && *b == ' ') ++b;
      if (code_line) {
        int code = 0;
        std::from_chars(b, nl, code);
        codes += code;
        ++pairs;
      } else if (b < nl && ((*b >= '0' && *b <= '9') || *b == '-')) {
        double v = 0.0;
        std::from_chars(b, nl, v);
        reals += v;
      }
      code_line = !code_line;
      p = nl + 1;
    }
    benchmark::DoNotOptimize(codes);
    benchmark::DoNotOptimize(reals);
  }
  set_rates(state, pairs);
}
BENCHMARK(BM_PlainLineScan)->Unit(benchmark::kMillisecond);

// The stream's pairs, each with its value parsed by its group code (text) or read by it (binary).
template <class Reader>
void count_pairs(benchmark::State& state, Reader& reader, std::uint64_t& pairs) {
  for (;;) {
    auto pair = reader.read_pair();
    if (!pair) {
      state.SkipWithError(pair.error().message().c_str());
      return;
    }
    if (!*pair) break;
    benchmark::DoNotOptimize((*pair)->value());
    ++pairs;
  }
}

void BM_ReaderPairs(benchmark::State& state, DxfForm form) {
  std::uint64_t pairs = 0;
  for (auto _ : state) {
    if (form == DxfForm::Text) {
      draftkit::dxf::DxfTextReader reader(drawing(form));
      count_pairs(state, reader, pairs);
    } else {
      auto reader = draftkit::dxf::DxfBinaryReader::open(drawing(form));
      if (!reader) {
        state.SkipWithError(reader.error().message().c_str());
        return;
      }
      count_pairs(state, *reader, pairs);
    }
  }
  set_rates(state, pairs, form);
}
BENCHMARK_CAPTURE(BM_ReaderPairs, text, DxfForm::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderPairs, binary, DxfForm::Binary)->Unit(benchmark::kMillisecond);

// The whole read into a document, from the bytes in memory (the copy each read takes is not timed).
void BM_ReadDocument(benchmark::State& state, DxfForm form) {
  std::uint64_t entities = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = *drawing(form);
    state.ResumeTiming();
    auto stream = draftkit::dxf::open_dxf_stream(std::move(bytes));
    if (!stream) {
      state.SkipWithError(stream.error().message().c_str());
      return;
    }
    draftkit::dxf::DxfReaderOptions options;
    options.entity_capacity_hint = draftkit::dxf::entity_capacity_hint_for(drawing(form)->size());
    auto document = draftkit::dxf::DxfReader(std::move(*stream), std::move(options)).read();
    if (!document) {
      state.SkipWithError(document.error().message().c_str());
      return;
    }
    entities += document->entities.size();
    state.PauseTiming();
    document = std::unexpected(draftkit::DxfError::io(""));  // freeing is not part of the read
    state.ResumeTiming();
  }
  set_rates(state, 0, form);
  state.counters.erase("pairs/s");
  state.counters["entities/s"] =
      benchmark::Counter(static_cast<double>(entities), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ReadDocument, text, DxfForm::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadDocument, binary, DxfForm::Binary)->Unit(benchmark::kMillisecond);

}  // namespace
