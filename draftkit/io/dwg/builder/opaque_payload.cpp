#include "draftkit/io/dwg/builder/opaque_payload.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/image_proxy.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"

namespace draftkit::dwg {

OpaquePayload read_opaque_payload(DwgMergedReader& r, Handle h) {
  OpaquePayload out;
  // Zero once any stream holds an error, so a damaged record keeps no bits read past its fault.
  const std::int64_t bits = r.main_remaining_bits();
  const std::vector<std::uint8_t> bytes = object_reader::entities::read_packed_bits(r.main(), bits);
  out.payload =
      ProxyPayload::from_bytes(bytes, object_reader::entities::saturated_bit_count(bits), true);
  while (!r.has_error() && object_reader::objects::handle_bits_left(r) >= 8) {
    const HandleReference ref = r.read_handle_reference(h);
    if (ref.handle.value == 0) break;
    out.references.push_back({ref.handle, ProxyObjectReference::kind_from_dwg_code(ref.code)});
  }
  return out;
}

}  // namespace draftkit::dwg
