#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dxf/code_page.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"

namespace draftkit::fuzz {

void prepare_process() {
  // A setting given by the person running the fuzzer wins.
  ::setenv("DRAFTKIT_THREADS", "1", 0);
  // The converter tables load on first use, which can take a good part of the one-second limit
  // on a busy machine; load them before the clock runs.
  const std::uint8_t sample[] = {'A', 0xC4, 0xE9};
  for (int e = 0; e <= static_cast<int>(dxf::StandardEncoding::Utf16Be); ++e) {
    (void)dxf::LegacyEncoding(static_cast<dxf::StandardEncoding>(e)).decode(std::span(sample));
  }
}

std::vector<std::uint8_t> dwg_of_family(const std::uint8_t* data, std::size_t size,
                                        std::initializer_list<std::string_view> releases) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() < 6) bytes.resize(6, 0);
  const auto named = [&](std::string_view tag) {
    return std::memcmp(bytes.data(), tag.data(), 6) == 0;
  };
  if (std::none_of(releases.begin(), releases.end(), named)) {
    std::memcpy(bytes.data(), releases.begin()->data(), 6);
  }
  return bytes;
}

void read_dwg_both_ways(const std::vector<std::uint8_t>& bytes) {
  // A strict read that succeeds is what the failsafe read would give; only a failure needs the
  // second read, which keeps a sound one-megabyte drawing to one read inside the time limit.
  if (dwg::DwgReader(bytes, {}, false).read()) return;
  // Failsafe reads give a document for any input whose release is known; only the diagnostics
  // say what was lost. Nothing to check beyond surviving the read.
  (void)dwg::DwgReader(bytes, {}, true).read();
}

void read_dxf_both_ways(std::string_view bytes) {
  for (const bool lenient : {false, true}) {
    auto stream = dxf::open_dxf_stream(std::string(bytes));
    if (!stream) return;
    dxf::DxfReaderOptions options;
    options.lenient = lenient;
    options.entity_capacity_hint = dxf::entity_capacity_hint_for(bytes.size());
    // As for DWG: the lenient read only differs after a strict failure.
    if (dxf::DxfReader(std::move(*stream), std::move(options)).read_with_stats()) return;
  }
}

}  // namespace draftkit::fuzz
