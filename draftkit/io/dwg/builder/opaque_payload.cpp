#include "draftkit/io/dwg/builder/opaque_payload.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/xrecord_reader.h"

namespace draftkit::dwg {

std::vector<std::uint8_t> read_bits_msb_first(DwgBitReader& source, std::int64_t count) {
  if (count <= 0) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>((count + 7) / 8), 0);
  const std::int64_t whole = count / 8;
  for (std::int64_t k = 0; k < whole; ++k) out[static_cast<std::size_t>(k)] = source.read_byte();
  for (std::int64_t k = whole * 8; k < count; ++k) {
    if (source.read_bit()) {
      out[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
    }
  }
  return out;
}

std::uint32_t saturated_bit_count(std::int64_t bits) {
  if (bits <= 0) return 0;
  return bits > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX
                                                      : static_cast<std::uint32_t>(bits);
}

OpaquePayload read_opaque_payload(DwgMergedReader& r, Handle h) {
  OpaquePayload out;
  // Zero once any stream holds an error, so a damaged record keeps no bits read past its fault.
  const std::int64_t bits = r.main_remaining_bits();
  const std::vector<std::uint8_t> bytes = read_bits_msb_first(r.main(), bits);
  out.payload = ProxyPayload::from_bytes(bytes, saturated_bit_count(bits), true);
  while (!r.has_error() && object_reader::objects::handle_bits_left(r) >= 8) {
    const HandleReference ref = r.read_handle_reference(h);
    if (ref.handle.value == 0) break;
    out.references.push_back({ref.handle, ProxyObjectReference::kind_from_dwg_code(ref.code)});
  }
  return out;
}

}  // namespace draftkit::dwg
