/*
 * Turns entity bits stored inside other records into a decoded entity where possible and into the
 * raw kind otherwise. decode_embedded_entity trims the bytes to the declared bit count and shares
 * them. It then runs a bit reader limited to exactly those bits through decode_kind, which
 * dispatches on the low 16 bits of the type code. A read error or an unhandled type gives back the
 * trimmed bits as raw. So does a region whose family does not match its release, or whose encoding
 * does not reproduce the input. read_embedded_entity first pulls the bits out of a surrounding
 * record's main stream, and dwg_embedded_entity_decoder wraps the decoder for callers that know
 * only a release.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"
#include "draftkit/io/dwg/dwg_stream_writers/embedded_entity_writer.h"
#include "draftkit/types/matrix.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

// Bytes needed to hold `bits` bits, rounding up: 17 bits need 3 bytes, 16 need 2.
std::uint64_t bytes_for(std::uint64_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Bits are numbered from the most significant bit of byte 0: k = 9 selects mask 0x40 of byte 1.
bool bit_at(std::span<const std::uint8_t> bytes, std::uint64_t k) {
  return ((bytes[k / 8] >> (7 - k % 8)) & 1) != 0;
}

// Whether an encoding gives back the input bits: the same type code, the same bits, and at most
// the zero padding of the input's last byte beyond them.
bool encodes_back(const EncodedEntity& encoded, std::uint32_t type_code, std::uint64_t bit_count,
                  std::span<const std::uint8_t> input) {
  // e is the encoded length and n the input's; the encoding may fall short only when n is whole
  // bytes and the gap is at most 7 bits. For example e = 134 with n = 136 passes, while e = 134
  // with n = 135 does not.
  const std::uint64_t e = encoded.bit_count;
  const std::uint64_t n = bit_count;
  if (encoded.type_code != type_code || e > n) return false;
  if (n != e && !(n % 8 == 0 && n - e <= 7)) return false;
  if (input.size() < bytes_for(n) || encoded.bytes.size() < bytes_for(e)) return false;
  // The encoding's whole bytes must equal the input's leading bytes.
  if (!std::equal(encoded.bytes.begin(), encoded.bytes.begin() + static_cast<std::ptrdiff_t>(e / 8),
                  input.begin())) {
    return false;
  }
  if (e % 8 != 0) {
    // Only the first e % 8 bits of the partial byte are compared: for e = 134 that is 6 bits, mask
    // 0xFC.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - e % 8));
    if ((encoded.bytes[e / 8] & mask) != (input[e / 8] & mask)) return false;
  }
  // Every input bit past the encoding must be zero, so one set padding bit forces the raw result.
  for (std::uint64_t k = e; k < n; ++k) {
    if (bit_at(input, k)) return false;
  }
  return true;
}

// A centre given in world coordinates, in the object coordinates of `normal`.
Vector3 object_centre(Vector3 centre, Vector3 normal) {
  // The transposed arbitrary-axis matrix takes world coordinates back to object coordinates. For
  // normal (0, 0, -1) the world centre (1, 2, 3) becomes (-1, 2, -3); for (0, 0, 1) it is
  // unchanged.
  return Matrix3::arbitrary_axis(normal).transposed() * centre;
}

// The entity of the bits; none for a type code without a decoder here.
std::optional<EmbeddedEntity> decode_kind(DwgMergedReader& r, std::uint32_t type_code,
                                          std::uint64_t bit_count, DwgVersion family,
                                          DxfVersion release) {
  // Only the low 16 bits pick the decoder, so higher bits of the type code do not stop decoding.
  switch (type_code & 0xFFFF) {
    case 27: {
      Point p;
      p.location = r.read_3bit_double();
      p.thickness = r.read_bit_double();
      p.normal = r.read_3bit_double();
      p.x_axis_angle = r.read_bit_double();
      return EmbeddedEntity{std::move(p)};
    }
    case 19: {
      Line l;
      l.start = r.read_3bit_double();
      l.end = r.read_3bit_double();
      l.normal = r.read_3bit_double();
      return EmbeddedEntity{std::move(l)};
    }
    case 17: {
      Arc a;
      const Vector3 centre = r.read_3bit_double();
      a.radius = r.read_bit_double();
      a.normal = r.read_3bit_double();
      a.start_angle = r.read_bit_double();
      a.end_angle = r.read_bit_double();
      // The centre is converted only after the normal has been read, because the conversion needs
      // it; circles do the same.
      a.center = object_centre(centre, a.normal);
      return EmbeddedEntity{std::move(a)};
    }
    case 18: {
      Circle c;
      const Vector3 centre = r.read_3bit_double();
      c.radius = r.read_bit_double();
      c.normal = r.read_3bit_double();
      c.center = object_centre(centre, c.normal);
      return EmbeddedEntity{std::move(c)};
    }
    case 35: {
      Ellipse e;
      e.center = r.read_3bit_double();
      e.major_axis = r.read_3bit_double();
      e.normal = r.read_3bit_double();
      e.ratio = r.read_bit_double();
      e.start_parameter = r.read_bit_double();
      e.end_parameter = r.read_bit_double();
      return EmbeddedEntity{std::move(e)};
    }
    case 36:
      // Splines are read with the release and polylines with the family, each through its own
      // reader and conversion.
      return EmbeddedEntity{spline_from(read_spline(r, release))};
    case 77:
      return EmbeddedEntity{lwpolyline_from(read_lwpolyline(r, family, true))};
    case 40: {
      const Vector3 base = r.read_3bit_double();
      // The base is read into a local first so the two reads happen in stream order; as two
      // arguments of one call their order would be unspecified.
      return EmbeddedEntity{Ray(base, r.read_3bit_double())};
    }
    case 41: {
      const Vector3 base = r.read_3bit_double();
      return EmbeddedEntity{XLine(base, r.read_3bit_double())};
    }
    case 37: {
      // The ACIS reader gets the whole bit count; a none from it gives none here, which the caller
      // turns into raw.
      auto data = read_embedded_acis_data(r, family, release, static_cast<std::int64_t>(bit_count));
      if (!data) return std::nullopt;
      Region region;
      region.center = data->point;
      region.acis = acis_data_from(std::move(*data), release);
      return EmbeddedEntity{std::move(region)};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<EmbeddedEntity> decode_embedded_entity(std::uint32_t type_code,
                                                     std::uint64_t bit_count,
                                                     std::vector<std::uint8_t> bytes,
                                                     DwgVersion family, DxfVersion release) {
  // These inputs give none rather than raw: type 0, zero bits, or too few bytes, such as 25 bits
  // with only 3 bytes.
  if (type_code == 0 || bit_count == 0 || bytes.size() < bytes_for(bit_count)) return std::nullopt;
  // Bytes past the last needed one are dropped, so a raw result carries no trailing bytes: 17 bits
  // keep 3 of 4 bytes.
  bytes.resize(bytes_for(bit_count));
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // Every fallback builds the raw kind from the same trimmed, shared bytes.
  const auto raw = [&] { return EmbeddedEntity::raw(type_code, bit_count, *shared); };

  if ((type_code & 0xFFFF) == 37) {
    // A region is only decoded in the layout its release states.
    const auto expected = DwgVersion::from_dxf_version(release);
    // A release with no known family, or a family other than its own, keeps the region raw without
    // reading it.
    if (!expected || *expected != family) return raw();
  }

  DwgBitReader main(shared, family, release);
  // A count beyond the signed 64-bit range cannot serve as a limit, so an error is recorded
  // instead, which leads to the raw result below.
  if (bit_count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    main.record_error("DWG stream boundary exceeds record data");
  } else {
    // The limit makes reads past the declared bits fail, as when 17 bits are declared for an
    // 18-bit line.
    main.set_bit_limit(static_cast<std::int64_t>(bit_count));
  }
  // Only a main stream is given; the two other streams are absent.
  DwgMergedReader r(std::move(main), std::nullopt, std::nullopt, release);
  if (!r.has_error()) r.set_main_data_end(static_cast<std::int64_t>(bit_count));

  std::optional<EmbeddedEntity> decoded;
  if (!r.has_error()) decoded = decode_kind(r, type_code, bit_count, family, release);
  // Partial data is never returned: an error anywhere in the read discards the decoded entity.
  if (!decoded || r.has_error()) return raw();

  if (std::holds_alternative<Region>(decoded->value)) {
    // Region data is kept only when it is exactly what the writer would write; any failure to
    // encode counts as a mismatch.
    const auto encoded = encode_embedded_entity(*decoded, family, release);
    // The check re-encodes with the same family and release that were used to read.
    if (!encoded || !encodes_back(*encoded, type_code, bit_count, *shared)) return raw();
  }
  return decoded;
}

std::optional<EmbeddedEntity> read_embedded_entity(DwgMergedReader& r, std::uint32_t type_code,
                                                   std::uint64_t bit_count, DwgVersion family,
                                                   DxfVersion release) {
  // A count too big for the signed type becomes -1, which the count check refuses.
  const std::int64_t wanted = bit_count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                  ? -1
                                  : static_cast<std::int64_t>(bit_count);
  // A result of 0 means no bits are taken and none is returned; the tests show 64 bits refused
  // with only 2 left, latching a message that names the count.
  const std::int64_t n = r.check_item_count(wanted, 1);
  if (n == 0) return std::nullopt;
  const auto count = static_cast<std::uint64_t>(n);
  std::vector<std::uint8_t> bytes(bytes_for(count), 0);
  // The count guard has seen every bit: whole bytes go at once, the rest bit by bit.
  r.main().fill_raw_bytes(bytes.data(), count / 8);
  // Tail bits are set most significant first: for 18 bits, bits 16 and 17 land in byte 2 under
  // masks 0x80 and 0x40.
  for (std::uint64_t k = (count / 8) * 8; k < count; ++k) {
    if (r.read_bit()) bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (0x80 >> (k % 8)));
  }
  return decode_embedded_entity(type_code, count, std::move(bytes), family, release);
}

// Each call copies the span into an owned vector. The AC24 fallback applies only to releases with
// no family, and a region of such a release stays raw because its family check fails.
EmbeddedEntityDecoder dwg_embedded_entity_decoder() {
  return [](std::uint32_t type_code, std::uint64_t bit_count, std::span<const std::uint8_t> bytes,
            DxfVersion release) {
    const auto family = DwgVersion::from_dxf_version(release);
    return decode_embedded_entity(type_code, bit_count,
                                  std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                  family ? *family : DwgVersion::AC24, release);
  };
}

}  // namespace draftkit::dwg::object_reader::entities
