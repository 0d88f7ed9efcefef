// The DWG bit reader: a release, a script of reads taken from the input, and the rest of the input
// as the stream those reads walk. Every read must stay inside the data and the bit limit, and once
// an error is held every primitive read must yield zero.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/text/code_page.h"
#include "fuzz/fuzz_support.h"

namespace {

using draftkit::DxfVersion;
using draftkit::dwg::DwgBitReader;
using draftkit::dwg::DwgVersion;

// The releases the harness can pick from the start of the input.
constexpr DxfVersion::Value kReleases[] = {
    DxfVersion::AC1009, DxfVersion::AC1012, DxfVersion::AC1014,
    DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
    DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032};

// A release with no DWG family falls back to AC15, so every pick can still build a reader.
DwgVersion family_of(DxfVersion release) {
  auto family = DwgVersion::from_dxf_version(release);
  return family ? *family : DwgVersion(DwgVersion::AC15);
}

// Aborts so that the fuzzer records the input as a crash; unlike assert, it stays active when
// NDEBUG is set.
void expect(bool holds) {
  if (!holds) std::abort();
}

// One read picked by `op`; the value is dropped, only the reader's state matters.
void run_op(DwgBitReader& reader, std::uint8_t op, FuzzedDataProvider& script) {
  // Taken before the read, so the checks can tell a read that fails now from one made after an
  // earlier error.
  const bool failed_before = reader.has_error();
  // op % 32 spreads every byte over the 31 numbered cases and the default arm, which changes the
  // text encoding.
  switch (op % 32) {
    case 0:
      // Once an error is held the read must yield false or zero; reads without such a check (the
      // 3-bit value, doubles, colours, texts) still run for their effect on the reader's state.
      expect(!reader.read_bit() || !failed_before);
      break;
    case 1:
      expect(reader.read_2bits() == 0 || !failed_before);
      break;
    case 2:
      reader.read_3bits();
      break;
    case 3:
      expect(reader.read_byte() == 0 || !failed_before);
      break;
    case 4:
      expect(reader.read_raw_short() == 0 || !failed_before);
      break;
    case 5:
      expect(reader.read_raw_long() == 0 || !failed_before);
      break;
    case 6:
      reader.read_raw_double();
      break;
    case 7:
      expect(reader.read_bit_short() == 0 || !failed_before);
      break;
    case 8:
      expect(reader.read_bit_long() == 0 || !failed_before);
      break;
    case 9:
      expect(reader.read_bit_long_long() == 0 || !failed_before);
      break;
    case 10:
      reader.read_bit_double();
      break;
    case 11:
      reader.read_3bit_double();
      break;
    case 12:
      reader.read_bit_double_with_default(script.ConsumeFloatingPoint<double>());
      break;
    case 13:
      reader.read_bit_extrusion();
      break;
    case 14:
      reader.read_bit_thickness();
      break;
    case 15:
      reader.read_object_type();
      break;
    case 16:
      reader.read_modular_char();
      break;
    case 17:
      reader.read_unsigned_modular_char();
      break;
    case 18:
      reader.read_modular_short();
      break;
    case 19: {
      const std::uint64_t n = script.ConsumeIntegral<std::uint64_t>();
      const std::vector<std::uint8_t> bytes = reader.read_bytes(n);
      // A request larger than the data must give nothing, never a partial vector; n is any uint64,
      // so very large sizes reach the length check too.
      expect(bytes.empty() || bytes.size() == n);
      break;
    }
    case 20:
      // Sizes up to 16 include byte counts beyond the 8 bytes a uint64 holds.
      reader.read_handle_value(script.ConsumeIntegralInRange<std::uint64_t>(0, 16));
      break;
    case 21:
      reader.read_handle_reference(draftkit::Handle(script.ConsumeIntegral<std::uint64_t>()));
      break;
    case 22:
      reader.read_cm_color();
      break;
    case 23:
      reader.read_en_color();
      break;
    case 24:
      reader.read_variable_text();
      break;
    case 25:
      reader.read_text_bytes();
      break;
    case 26:
      reader.read_unicode_text();
      break;
    case 27:
      reader.read_text_stream_bit();
      break;
    case 28:
      // Positions and limits take any int64, negative or past the data, and the checks after the
      // switch require the reader to keep its position inside the data anyway.
      reader.set_position_in_bits(script.ConsumeIntegral<std::int64_t>());
      break;
    case 29:
      reader.set_bit_limit(script.ConsumeIntegral<std::int64_t>());
      break;
    case 30:
      reader.set_position_by_flag(script.ConsumeIntegral<std::int64_t>());
      break;
    default: {
      const auto codes = static_cast<std::uint16_t>(script.ConsumeIntegral<std::uint16_t>());
      // A number that names a DOS code page selects it; any other number is reduced mod 48 and
      // taken as a DWG code-page index.
      if (auto encoding = draftkit::dxf::LegacyEncoding::dos(codes))
        reader.set_encoding(*encoding);
      else
        reader.set_encoding(draftkit::dxf::encoding_from_dwg_code_page(codes % 48));
      break;
    }
  }
  // An error once held is never dropped, and the position never leaves the data.
  expect(!failed_before || reader.has_error());
  expect(reader.position_in_bits() >= 0 && reader.position_in_bits() <= reader.data_bits());
  expect(reader.remaining_bits() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

// Input layout: the release pick, a script of up to 256 bytes, then the stream; the stream is
// shared as const, so reads cannot change it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const DxfVersion release(input.PickValueInArray(kReleases));
  const std::vector<std::uint8_t> script_bytes =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 256));
  auto stream = std::make_shared<const std::vector<std::uint8_t>>(
      input.ConsumeRemainingBytes<std::uint8_t>());

  DwgBitReader reader(stream, family_of(release), release);
  FuzzedDataProvider script(script_bytes.data(), script_bytes.size());
  // Each script byte picks a read, and reads that need an argument take it from the same script,
  // so op bytes and arguments interleave.
  while (script.remaining_bytes() > 0) {
    run_op(reader, script.ConsumeIntegral<std::uint8_t>(), script);
  }
  return 0;
}
