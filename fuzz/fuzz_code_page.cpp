// Text code pages and the "\U+" / "\M+" escapes: an encoding picked by the input decodes the rest,
// the decoded text goes back through the encoders, and the escape decoders take the raw bytes.
// Whatever comes out as UTF-8 must be well-formed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/utf8.h"
#include "fuzz/fuzz_support.h"

namespace {

using draftkit::is_valid_utf8;
using draftkit::dxf::LegacyEncoding;
using draftkit::dxf::StandardEncoding;

constexpr std::uint16_t kDosPages[] = {437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 869};

void expect(bool holds) {
  if (!holds) std::abort();
}

LegacyEncoding pick_encoding(FuzzedDataProvider& input) {
  const auto choice = input.ConsumeIntegralInRange<unsigned>(0, 44);
  if (choice <= static_cast<unsigned>(StandardEncoding::Utf16Be)) {
    return LegacyEncoding(static_cast<StandardEncoding>(choice));
  }
  if (choice == 43) return LegacyEncoding::johab();
  return *LegacyEncoding::dos(kDosPages[(choice - 32) % std::size(kDosPages)]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const LegacyEncoding encoding = pick_encoding(input);
  const std::string name = input.ConsumeRandomLengthString(32);
  const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  // Names as a drawing header gives them.
  (void)draftkit::dxf::encoding_from_code_page(name);
  (void)draftkit::dxf::dwg_code_page_index(name);

  const draftkit::dxf::DecodedText decoded = encoding.decode(std::span(bytes));
  expect(is_valid_utf8(decoded.text));
  (void)encoding.encode(decoded.text);
  (void)draftkit::dxf::encode_with_unicode_escapes(decoded.text, encoding);
  // Encoders take whatever a caller hands them, well-formed or not.
  (void)encoding.encode(raw);
  (void)draftkit::dxf::encode_with_unicode_escapes(raw, encoding);

  expect(is_valid_utf8(draftkit::dxf::utf16le_to_utf8(std::span(bytes), bytes.size() % 2 == 0)));
  const std::string escaped = draftkit::dwg::DwgBitReader::decode_legacy_text(encoding, bytes);
  expect(is_valid_utf8(escaped));
  // Escapes over well-formed text keep it well-formed.
  expect(is_valid_utf8(draftkit::dxf::decode_legacy_escapes(decoded.text)));
  (void)draftkit::dxf::decode_cif_escapes(raw);
  (void)draftkit::dxf::decode_mif_escapes(raw);
  (void)draftkit::dxf::decode_legacy_escapes_owned(std::string(raw));
  return 0;
}
