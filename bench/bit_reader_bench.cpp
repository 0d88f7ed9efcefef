// Throughput of the DWG bit reader on a large generated stream of BS, BL, BD and H values, the
// mix that dominates object records.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"

namespace {

using draftkit::DxfVersion;
using draftkit::Handle;
using draftkit::dwg::DwgBitReader;
using draftkit::dwg::DwgVersion;

// Appends bits most significant first.
class BitSink {
 public:
  // Writes the low `count` bits of `value`, highest first: bits(2, 2) appends a 1 then a 0.
  void bits(std::uint64_t value, unsigned count) {
    for (unsigned k = count; k-- > 0;) bit(((value >> k) & 1) != 0);
  }
  // Bytes go lowest first, each byte's bits highest first: bytes_le(0x1234, 2) writes 0x34 then
  // 0x12.
  void bytes_le(std::uint64_t value, unsigned count) {
    for (unsigned k = 0; k < count; ++k) bits((value >> (8 * k)) & 0xFF, 8);
  }
  std::vector<std::uint8_t> take() { return std::move(data_); }

 private:
  // A fresh zero byte is started whenever `count_` is a multiple of 8; the bit at position count_
  // % 8 uses mask 0x80 >> position, so the third bit of a byte sets 0x20.
  void bit(bool b) {
    if (count_ % 8 == 0) data_.push_back(0);
    if (b) data_.back() = static_cast<std::uint8_t>(data_.back() | (0x80 >> (count_ % 8)));
    ++count_;
  }
  std::vector<std::uint8_t> data_;
  std::uint64_t count_ = 0;
};

constexpr std::size_t kGroups = 250'000;  // four values each: one million values

// Each group: a BS, a BL, a BD and an H, with the short and long forms mixed as files mix them.
std::shared_ptr<const std::vector<std::uint8_t>> make_stream() {
  // A fixed seed, so every run builds the same stream.
  std::mt19937_64 rng(12345);
  BitSink sink;
  for (std::size_t g = 0; g < kGroups; ++g) {
    const std::uint64_t r = rng();
    // The low two bits of `r` pick the form: code 0 carries two bytes, code 1 one byte, codes 2
    // and 3 none.
    switch (r & 3) {  // BS
      case 0:
        sink.bits(0, 2);
        sink.bytes_le(r >> 8, 2);
        break;
      case 1:
        sink.bits(1, 2);
        sink.bytes_le(r >> 8, 1);
        break;
      case 2:
        sink.bits(2, 2);
        break;
      default:
        sink.bits(3, 2);
        break;
    }
    // Choices 0 and 3 both write code 0 with four bytes, so code 3 never appears in this stream.
    switch ((r >> 2) & 3) {  // BL
      case 0:
      case 3:
        sink.bits(0, 2);
        sink.bytes_le(r >> 16, 4);
        break;
      case 1:
        sink.bits(1, 2);
        sink.bytes_le(r >> 16, 1);
        break;
      default:
        sink.bits(2, 2);
        break;
    }
    switch ((r >> 4) & 3) {  // BD
      case 0:
      case 3:
        sink.bits(0, 2);
        // The full form stores eight raw bytes of a finite double; r % 100000 == 7 gives 1.0.
        sink.bytes_le(std::bit_cast<std::uint64_t>(static_cast<double>(r % 100000) / 7.0), 8);
        break;
      case 1:
        sink.bits(1, 2);
        break;
      default:
        sink.bits(2, 2);
        break;
    }
    const unsigned counter = 1 + ((r >> 6) & 3);  // H: code 5, 1-4 counter bytes
    // The code sits in the high nibble and the counter in the low one, so counter 3 gives 0x53;
    // the counter bytes come from bits 24 and up of `r`.
    sink.bits(0x50u | counter, 8);
    for (unsigned k = 0; k < counter; ++k) sink.bits((r >> (24 + 8 * k)) & 0xFF, 8);
  }
  return std::make_shared<const std::vector<std::uint8_t>>(sink.take());
}

void BM_BitReaderMix(benchmark::State& state) {
  // Built once, outside the timed loop, and shared by every iteration.
  const auto stream = make_stream();
  std::uint64_t values = 0;
  for (auto _ : state) {
    // A new reader each pass starts from the first bit; its reads must follow the writer's order
    // BS, BL, BD, H.
    DwgBitReader reader(stream, DwgVersion::AC18, DxfVersion::AC1018);
    std::int64_t ints = 0;
    double doubles = 0.0;
    std::uint64_t handles = 0;
    for (std::size_t g = 0; g < kGroups; ++g) {
      ints += reader.read_bit_short();
      ints += reader.read_bit_long();
      doubles += reader.read_bit_double();
      handles += reader.read_handle_reference(Handle(0x100)).handle.value;
    }
    if (reader.has_error()) state.SkipWithError("stream ended early");
    benchmark::DoNotOptimize(ints);
    benchmark::DoNotOptimize(doubles);
    benchmark::DoNotOptimize(handles);
    values += 4 * kGroups;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(values));
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
  // Each iteration reads the whole stream once.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream->size()));
}
BENCHMARK(BM_BitReaderMix)->Unit(benchmark::kMillisecond);

}  // namespace
