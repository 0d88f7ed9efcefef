/*
 * Reads the bodies of raster image, underlay, OLE frame and proxy entity records from a
 * DwgMergedReader, each as a fixed sequence of fields gated by version family or release. Raster
 * images and underlays share read_counted_2rd for their clip vertices. The proxy reader takes
 * every remaining main-stream bit as its data, the string stream from its current position to its
 * end as text, and handles until fewer than eight handle bits remain. read_packed_bits and
 * saturated_bit_count turn those bit spans into payloads. When the data decodes as a registered
 * class, a ClassEntityPayload is returned in place of the proxy.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/image_proxy.h"

#include <algorithm>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/objects/proxy.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::reserve_items;

namespace {

// A 2RD vertex takes 128 main bits, the least a clip vertex can take.
constexpr std::int64_t kMin2RdBits = 128;

// Reads a count, then vertices for as long as more_items allows, passing the 128-bit minimum per
// vertex to reserve_items along with the count.
std::vector<Vector2> read_counted_2rd(DwgMergedReader& r) {
  std::vector<Vector2> out;
  const std::int64_t count = r.read_array_count();
  reserve_items(out, count, kMin2RdBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_2raw_double());
  return out;
}

}  // namespace

// Clamps to the range 0 to UINT32_MAX: -3 gives 0, 40 gives 40, and 5000000000 gives 4294967295.
std::uint32_t saturated_bit_count(std::int64_t bits) {
  if (bits <= 0) return 0;
  return bits > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX
                                                      : static_cast<std::uint32_t>(bits);
}

// Whole bytes are read first, then the leftover bits one at a time. For a count of 11 the vector
// has two bytes: the first is read whole, and bits 8 to 10 are set into the second under masks
// 0x80, 0x40 and 0x20, leaving its low five bits zero.
std::vector<std::uint8_t> read_packed_bits(DwgBitReader& source, std::int64_t count) {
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

DwgRasterImageData read_raster_image(DwgMergedReader& r, DwgVersion family) {
  DwgRasterImageData d;
  d.class_version = r.read_bit_long();
  d.insertion_point = r.read_3bit_double();
  d.u_vector = r.read_3bit_double();
  d.v_vector = r.read_3bit_double();
  d.width = detail::read_rd(r);
  d.height = detail::read_rd(r);
  d.display_properties = r.read_bit_short();
  d.clipping_on = r.read_bit();
  d.brightness = r.read_byte();
  d.contrast = r.read_byte();
  d.fade = r.read_byte();
  // clip_mode is read only from AC24, so earlier families keep false.
  if (family >= DwgVersion::AC24) d.clip_mode = r.read_bit();
  d.clip_boundary_type = detail::read_bs(r);
  // Type 1 stores exactly two vertices with no count; any other type, 0 included, stores a counted
  // list.
  if (d.clip_boundary_type == 1) {
    const Vector2 first = r.read_2raw_double();
    d.clip_vertices = {first, r.read_2raw_double()};
  } else {
    d.clip_vertices = read_counted_2rd(r);
  }
  // Both handles follow the clip data, so the clip layout must be read in full before them.
  d.image_definition_handle = r.read_handle();
  d.image_definition_reactor_handle = r.read_handle();
  return d;
}

// No version gates: every family has the same field order, with the clip vertices counted after
// the definition handle.
DwgUnderlayData read_underlay(DwgMergedReader& r) {
  DwgUnderlayData d;
  d.extrusion = r.read_3bit_double();
  d.insertion_point = r.read_3bit_double();
  d.rotation = r.read_bit_double();
  d.scale_x = r.read_bit_double();
  d.scale_y = r.read_bit_double();
  d.scale_z = r.read_bit_double();
  d.flags = r.read_byte();
  d.contrast = r.read_byte();
  d.fade = r.read_byte();
  d.definition_handle = r.read_handle();
  d.clip_vertices = read_counted_2rd(r);
  return d;
}

DwgOle2FrameData read_ole2frame(DwgMergedReader& r, DwgVersion family) {
  DwgOle2FrameData d;
  d.ole_version = r.read_bit_short();
  // mode and trailing_byte exist only from AC15 and stay 0 before it.
  if (family >= DwgVersion::AC15) d.mode = r.read_bit_short();
  // The length is checked against the main stream alone: the bytes are there or not at all.
  const std::int64_t length = r.check_item_count(r.read_bit_long(), 8);
  std::vector<std::uint8_t> bytes;
  // The bytes come straight from the main stream; without a positive length nothing is read, and
  // decode_ole2frame_data receives an empty vector.
  if (length > 0) bytes = r.main().read_bytes(static_cast<std::uint64_t>(length));
  // The trailing byte lies after the data bytes, so it can only be read once they have been.
  if (family >= DwgVersion::AC15) d.trailing_byte = r.read_byte();
  d.data = decode_ole2frame_data(bytes);
  return d;
}

OleFramePayload read_ole_frame(DwgMergedReader& r, DwgVersion family) {
  OleFramePayload d;
  d.flags = r.read_bit_short();
  if (family >= DwgVersion::AC15) d.mode = r.read_bit_short();
  // Unlike read_ole2frame, the length goes through read_array_count, and no trailing byte follows
  // the data.
  const std::int64_t length = r.read_array_count();
  std::vector<std::uint8_t> bytes;
  if (length > 0) bytes = r.main().read_bytes(static_cast<std::uint64_t>(length));
  d.data = StructuredStoragePayload::decode(bytes);
  return d;
}

ExtendedPayload read_proxy_entity(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                                  std::vector<std::uint8_t> graphics, Handle own_handle) {
  ProxyEntityPayload p;
  p.class_id = r.read_bit_long();
  // Before AC1032 the versions arrive as one word and are split below. From AC1032 they arrive
  // separately and the word is composed from them: version 3 and maintenance 7 give 0x00070003.
  bool split_word = true;
  if (release >= DxfVersion::AC1018) {
    // Class text is present from AC1018.
    p.class_text = r.read_text();
    if (release >= DxfVersion::AC1032) {
      p.version = r.read_bit_long();
      p.maintenance_version = r.read_bit_long();
      p.version_word = static_cast<std::int32_t>(
          (static_cast<std::uint32_t>(p.maintenance_version) << 16) |
          (static_cast<std::uint32_t>(p.version) & 0xFFFFu));
      split_word = false;
    }
  }
  if (split_word) {
    p.version_word = r.read_bit_long();
    // The low 16 bits are the version, and the word shifted right by 16 is the maintenance
    // version, so 0x00070003 splits into 3 and 7.
    p.version = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.version_word) & 0xFFFFu);
    p.maintenance_version = p.version_word >> 16;
  }
  if (family >= DwgVersion::AC15) p.r14_format = r.read_bit();

  // Every main bit left after the header fields is proxy data; the count is clamped to 32 bits
  // first, so the bytes read and the payload's bit field agree.
  const std::int64_t data_bits = static_cast<std::int64_t>(saturated_bit_count(r.main_remaining_bits()));
  const std::vector<std::uint8_t> data = read_packed_bits(r.main(), data_bits);

  std::int64_t text_bits = 0;
  std::vector<std::uint8_t> text;
  // Text is read only when a string stream exists without error and both of its positions are
  // known; the span runs from the current bit to the stream end and is floored at 0.
  if (DwgBitReader* strings = r.text(); strings != nullptr && !strings->has_error() &&
                                        strings->string_stream_position() >= 0 &&
                                        strings->string_stream_end() >= 0) {
    text_bits = std::max<std::int64_t>(
        0, strings->string_stream_end() - strings->position_in_bits());
    text_bits = static_cast<std::int64_t>(saturated_bit_count(text_bits));
    text = read_packed_bits(*strings, text_bits);
  }

  std::vector<ProxyObjectReference> references;
  // References are read until an error occurs or fewer than 8 handle bits remain; a read that
  // raises the error is dropped by the break.
  while (!r.has_error() && objects::handle_bits_left(r) >= 8) {
    const HandleReference ref = r.read_handle_reference(own_handle);
    if (r.has_error()) break;
    references.push_back({ref.handle, ProxyObjectReference::kind_from_dwg_code(ref.code)});
  }

  ProxyPayload payload = ProxyPayload::from_bytes(data, saturated_bit_count(data_bits), true);
  // When the data holds a registered class, the proxy fields, graphics and text are all dropped;
  // only the decoded class and the references are returned.
  if (auto decoded = decode_registered_class_payload(payload)) {
    return ClassEntityPayload{std::move(decoded->dxf_name), std::move(decoded->class_name),
                              std::move(decoded->properties), std::move(decoded->payload),
                              std::move(references)};
  }
  // Graphics bits are the byte count times 8, clamped to 32 bits; graphics are passed with false,
  // where data and text use true.
  const std::uint64_t graphics_bits = std::uint64_t{graphics.size()} * 8;
  p.graphics = ProxyPayload::from_bytes(
      graphics, static_cast<std::uint32_t>(std::min<std::uint64_t>(graphics_bits, UINT32_MAX)),
      false);
  p.data = std::move(payload);
  p.text_data = ProxyPayload::from_bytes(text, saturated_bit_count(text_bits), true);
  p.references = std::move(references);
  // The type code is set here rather than read from the record.
  p.type_code = 498;
  return p;
}

}  // namespace draftkit::dwg::object_reader::entities
