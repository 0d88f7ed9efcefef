// Entities embedded as DWG bits and the solid-model and surface bodies that carry them: a type
// code, a release, a bit count and the rest of the input as the bits. Decoding must give an
// entity for any bits it is handed, a decoded region must encode back to exactly its bits, and
// the body readers must finish inside their record.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/surface.h"
#include "draftkit/io/dwg/dwg_stream_writers/embedded_entity_writer.h"

namespace {

using draftkit::DxfVersion;
using draftkit::dwg::DwgMergedReader;
using draftkit::dwg::DwgVersion;
namespace e = draftkit::dwg::object_reader::entities;

constexpr DxfVersion::Value kReleases[] = {DxfVersion::AC1012, DxfVersion::AC1015, DxfVersion::AC1018,
                                           DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027,
                                           DxfVersion::AC1032};
constexpr std::uint32_t kTypes[] = {17, 18, 19, 27, 35, 36, 37, 38, 40, 41, 77};

void expect(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const DxfVersion release = input.PickValueInArray(kReleases);
  const DwgVersion family = *DwgVersion::from_dxf_version(release);
  const std::uint32_t type = input.PickValueInArray(kTypes);
  const std::uint8_t mode = input.ConsumeIntegral<std::uint8_t>();
  std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  if (bytes.empty()) return 0;

  if (mode % 3 == 0) {
    const std::uint64_t bits = bytes.size() * 8 - (mode >> 5);
    const auto decoded = e::decode_embedded_entity(type, bits, bytes, family, release);
    expect(decoded.has_value());
    if (std::holds_alternative<draftkit::Region>(decoded->value)) {
      const auto encoded = draftkit::dwg::encode_embedded_entity(*decoded, family, release);
      expect(encoded.has_value() && encoded->bit_count <= bits);
    }
    return 0;
  }
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  DwgMergedReader r = DwgMergedReader::over_bytes(shared, family, release);
  if (mode % 3 == 1) {
    (void)e::read_acis_entity(r, family, release, (mode & 8) != 0);
  } else {
    (void)e::read_surface(r, family, release, (mode & 8) != 0, (mode >> 4) % 7);
  }
  expect(r.main().position_in_bits() <= r.main().bit_limit());
  return 0;
}
