#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/text/code_page.h"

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

namespace {

void read_dxf_text(std::string text, bool lenient) {
  const std::size_t size = text.size();
  auto stream = dxf::open_dxf_stream(std::move(text));
  if (!stream) return;
  dxf::DxfReaderOptions options{};
  options.lenient = lenient;
  options.entity_capacity_hint = dxf::entity_capacity_hint_for(size);
  (void)dxf::DxfReader(std::move(*stream), std::move(options)).read_with_stats();
}

}  // namespace

void read_dxf(std::string_view bytes) {
  read_dxf_text(std::string(bytes), bytes.size() % 2 == 1);  // as for DWG
}

void read_dxf_section(std::string_view section, std::string_view body) {
  std::string text = "  0\nSECTION\n  2\n";
  text.append(section);
  text += '\n';
  text.append(body);
  // The body's last line may lack its end; the frame's own pairs must still start a line.
  if (!body.empty() && body.back() != '\n') text += '\n';
  text += "  0\nENDSEC\n  0\nEOF\n";
  read_dxf_text(std::move(text), body.size() % 2 == 1);
}

}  // namespace draftkit::fuzz
