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

void read_dwg(const std::vector<std::uint8_t>& bytes) {
  // One read per input, the mode picked by the length, so mutations reach both paths and a
  // one-megabyte input is held to one read inside the time limit. Failsafe reads give a document
  // for any input whose release is known; only the diagnostics say what was lost. Nothing to
  // check beyond surviving the read.
  const bool failsafe = bytes.size() % 2 == 1;
  (void)dwg::DwgReader(bytes, {}, failsafe).read();
}

void read_dxf(std::string_view bytes) {
  auto stream = dxf::open_dxf_stream(std::string(bytes));
  if (!stream) return;
  dxf::DxfReaderOptions options;
  options.lenient = bytes.size() % 2 == 1;  // as for DWG
  options.entity_capacity_hint = dxf::entity_capacity_hint_for(bytes.size());
  (void)dxf::DxfReader(std::move(*stream), std::move(options)).read_with_stats();
}

}  // namespace draftkit::fuzz
