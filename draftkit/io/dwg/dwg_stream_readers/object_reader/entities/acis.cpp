/*
 * Reads the solid-model payload of DWG records from a DwgMergedReader whose main-stream position
 * every function moves in place. The payload holds an empty flag (or one inferred from the
 * data-store flag), SAT text blocks undone by a byte swap or SAB bytes measured by a parser, then
 * optional wireframe display data and a trailing flag that can introduce a second modeler-data
 * block. AC21 and later families add a material part, and AC1027 and later releases add an
 * extension block. read_acis_data holds the layout, and the three public wrappers differ only in
 * the AcisReadMode they pass; embedded mode bounds every step by end_bit and returns none rather
 * than read past it. acis_data_from moves a finished DwgAcisData into the AcisData record the
 * entities keep.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/types/utf8.h"

namespace draftkit::dwg::object_reader::entities {

using detail::kMinPointBits;
using detail::more_items;
using detail::read_bs;
using detail::reserve_items;

namespace {

// The fewest main-stream bits of one counted item: RC BL BS BL BL B for a wire; a viewport id,
// three 3BD and two flags for a silhouette; BL BL H for a material.
constexpr std::int64_t kMinWireBits = 17;
constexpr std::int64_t kMinSilhouetteBits = 22;
constexpr std::int64_t kMinMaterialBits = 12;

// Each magic is compared byte by byte against the start of the span, and a span shorter than a
// magic fails that comparison without reading past its end.
bool starts_with_sab_magic(std::span<const std::uint8_t> bytes) {
  const auto begins = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  return begins("ACIS BinaryFile") || begins("ASM BinaryFile");
}

// Whole bytes from the position to `end_bit`, none when the position lies past it.
std::int64_t bytes_up_to(const DwgMergedReader& r, std::int64_t end_bit) {
  // left is negative once the position has passed end_bit, and the ternary turns that into 0. For
  // example, end_bit 100 with position 20 gives 80 bits, or 10 bytes, and position 95 gives 5
  // bits, or 0 bytes.
  const std::int64_t left = end_bit - r.main().position_in_bits();
  return left > 0 ? left / 8 : 0;
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::vector<Wire> read_wires(DwgMergedReader& r) {
  std::vector<Wire> wires;
  const std::int64_t count = r.read_array_count();
  // The count and the least bits one wire needs are passed to reserve_items and more_items, which
  // decide how much to reserve and when the loop stops, so a count larger than the record need not
  // be trusted.
  reserve_items(wires, count, kMinWireBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) wires.push_back(read_acis_wire(r));
  return wires;
}

Silhouette read_silhouette(DwgMergedReader& r, DxfVersion release) {
  Silhouette s;
  // From AC1027 the viewport id is a 64-bit bit-long-long, and before that it is a BL; both are
  // widened to int64.
  s.viewport_id = release >= DxfVersion::AC1027
                      ? static_cast<std::int64_t>(r.main().read_bit_long_long())
                      : static_cast<std::int64_t>(r.read_bit_long());
  s.view_target = r.read_3bit_double();
  s.view_direction = r.read_3bit_double();
  s.up_direction = r.read_3bit_double();
  s.perspective = r.read_bit();
  s.has_wires = r.read_bit();
  if (s.has_wires) s.wires = read_wires(r);
  return s;
}

// The display part (the wireframe flag already read as set).
void read_wireframe(DwgMergedReader& r, DxfVersion release, DwgAcisData& d) {
  // The point and the wire list each sit behind their own presence bit, but the isoline count and
  // the silhouette count are always read.
  d.point_present = r.read_bit();
  if (d.point_present) d.point = r.read_3bit_double();
  d.isoline_count = r.read_bit_long();
  d.wires_present = r.read_bit();
  if (d.wires_present) d.wires = read_wires(r);
  const std::int64_t count = r.read_array_count();
  reserve_items(d.silhouettes, count, kMinSilhouetteBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    d.silhouettes.push_back(read_silhouette(r, release));
  }
}

// SAT blocks until a zero length; none in embedded mode when a block breaks the bounds.
std::optional<std::vector<std::uint8_t>> read_sat_blocks(DwgMergedReader& r,
                                                         const AcisReadMode& mode) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::int32_t length = r.read_bit_long();
    // In embedded mode each block must fit the bytes left before end_bit. With end_bit 1000 and
    // the position at 900 after the length, at most 12 bytes fit, so a length of 13, a negative
    // length or a position already past the end gives none.
    if (mode.embedded) {
      const std::int64_t at = r.main().position_in_bits();
      if (length < 0 || at > mode.end_bit || length > (mode.end_bit - at) / 8) return std::nullopt;
    }
    // The length is weighed as 8-bit items, and a zero result ends the loop, which is how the
    // zero-length terminator stops it.
    const std::int64_t n = r.check_item_count(length, 8);
    if (n == 0) break;
    append(bytes, r.main().read_bytes(static_cast<std::uint64_t>(n)));
  }
  return bytes;
}

void read_materials(DwgMergedReader& r, const AcisReadMode& mode, DwgAcisData& d) {
  const std::int64_t count = r.read_array_count();
  reserve_items(d.materials, count, kMinMaterialBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    AcisMaterial m;
    m.first = r.read_bit_long();
    m.second = r.read_bit_long();
    const Handle h = mode.embedded ? r.read_main_handle() : r.read_handle();
    // A null handle leaves material_handle unset.
    if (!h.is_null()) m.material_handle = h;
    d.materials.push_back(m);
  }
}

}  // namespace

std::string sat_text_from_dwg_bytes(std::vector<std::uint8_t> bytes) {
  for (std::uint8_t& c : bytes) {
    // Bytes below 33 are kept as they are, and the others become 159 - c, wrapping in 8 bits. For
    // example, 53 gives 106, 33 gives 126, and 200 gives -41, stored as 215.
    if (c >= 33) c = static_cast<std::uint8_t>(159 - c);
  }
  return acis::strip_sat_terminator(utf8_lossy(bytes));
}

std::optional<AcisData> read_acis_modeler_data(DwgMergedReader& r, bool bounded,
                                               std::int64_t end_bit) {
  // Every failure path goes through fail, which rewinds to start so the caller can read the bits
  // some other way.
  const std::int64_t start = r.main().position_in_bits();
  const auto fail = [&]() -> std::optional<AcisData> {
    r.set_position_in_bits(start);
    return std::nullopt;
  };
  const auto available_bytes = [&] {
    return bounded ? bytes_up_to(r, end_bit) : r.main_remaining_bits() / 8;
  };
  // The leading bit is read and its value is not used.
  r.read_bit();
  const std::uint16_t format = read_bs(r);
  if (format == 1) {
    std::vector<std::uint8_t> bytes;
    for (;;) {
      const std::int32_t length = r.read_bit_long();
      if (length == 0) break;
      // available_bytes is evaluated again for each block because the position moves after each
      // one. When bounded it counts bytes up to end_bit, and otherwise it counts the rest of the
      // main data.
      if (length < 0 || length > available_bytes()) return fail();
      append(bytes, r.main().read_bytes(static_cast<std::uint64_t>(length)));
    }
    // A zero length as the very first block means no SAT text, which counts as failure.
    if (bytes.empty()) return fail();
    AcisData data;
    data.sat = sat_text_from_dwg_bytes(std::move(bytes));
    data.modeler_format = kModelerFormatText;
    return data;
  }
  if (format != 2) return fail();
  const std::int64_t at = r.main().position_in_bits();
  // All bytes up to the bound are read first because the SAB length is known only after parsing.
  // The position is then set just past the consumed bytes, so N SAB bytes followed by two extra
  // bytes leave the reader at at + 8N with the extras unread.
  std::vector<std::uint8_t> bytes =
      r.main().read_bytes(static_cast<std::uint64_t>(available_bytes()));
  if (!starts_with_sab_magic(bytes)) return fail();
  const auto parsed = acis::SabReader::read_with_consumed(bytes);
  if (!parsed || parsed->consumed > bytes.size()) return fail();
  r.set_position_in_bits(at + 8 * static_cast<std::int64_t>(parsed->consumed));
  bytes.resize(parsed->consumed);
  AcisData data;
  data.sab = std::move(bytes);
  data.is_binary = true;
  data.modeler_format = kModelerFormatBinary;
  return data;
}

std::optional<DwgAcisData> read_acis_data(DwgMergedReader& r, DwgVersion family,
                                          DxfVersion release, const AcisReadMode& mode) {
  DwgAcisData d;
  // Up to AC1024, or when the mode asks, the empty flag is a stored bit. From AC1025 on it is
  // inferred as the absence of data-store data.
  if (release <= DxfVersion::AC1024 || mode.always_read_empty_bit) {
    d.empty = r.read_bit();
  } else {
    d.empty = !mode.has_ds_data;
  }
  // From AC1027, data kept in the data store is marked as binary version 2, and no payload is read
  // for it here.
  if (release >= DxfVersion::AC1027 && mode.has_ds_data) {
    d.modeler_version = 2;
    d.binary = true;
  }

  if (!mode.has_ds_data && !d.empty) {
    // The leading bit is read and its value is not used.
    r.read_bit();
    const std::uint16_t format = read_bs(r);
    // Embedded mode accepts only formats 1 and 2. Elsewhere any format other than 1 is read as SAB
    // and kept as modeler_version, so format 7 yields version 7.
    if (mode.embedded && format != 1 && format != 2) return std::nullopt;
    if (format == 1) {
      auto bytes = read_sat_blocks(r, mode);
      if (!bytes) return std::nullopt;
      d.sat_text = sat_text_from_dwg_bytes(std::move(*bytes));
      d.modeler_version = 1;
      d.binary = false;
    } else {
      const std::int64_t at = r.main().position_in_bits();
      if (mode.embedded && at > mode.end_bit) return std::nullopt;
      // Outside embedded mode the bytes run to the end of the main data: the handle-stream start
      // lies past the main reader's limit from AC1021 on.
      const std::int64_t available =
          mode.embedded ? bytes_up_to(r, mode.end_bit) : r.main_remaining_bits() / 8;
      std::vector<std::uint8_t> bytes = r.main().read_bytes(static_cast<std::uint64_t>(available));
      const auto parsed = acis::SabReader::read_with_consumed(bytes);
      d.binary = true;
      d.modeler_version = format;
      // Embedded SAB must parse and consume at least one byte, and the position then lands just
      // past it.
      if (mode.embedded) {
        if (!parsed || parsed->consumed == 0 || parsed->consumed > bytes.size()) {
          return std::nullopt;
        }
        r.set_position_in_bits(at + 8 * static_cast<std::int64_t>(parsed->consumed));
        bytes.resize(parsed->consumed);
        d.sab_bytes = std::move(bytes);
      } else if (family >= DwgVersion::AC21) {
        const std::size_t used = parsed ? parsed->consumed : bytes.size();
        const bool whole = used == bytes.size();
        r.set_position_in_bits(at + 8 * static_cast<std::int64_t>(std::min(used, bytes.size())));
        bytes.resize(std::min(used, bytes.size()));
        d.sab_bytes = std::move(bytes);
        // Data that fills the main stream ends the record.
        if (whole) return d;
      } else if (parsed) {
        const std::size_t kept = std::min(parsed->consumed, bytes.size());
        r.set_position_in_bits(at + 8 * static_cast<std::int64_t>(kept));
        bytes.resize(kept);
        d.sab_bytes = std::move(bytes);
      } else {
        d.sab_bytes = std::move(bytes);
      }
    }
  }

  d.wireframe_present = r.read_bit();
  bool read_trailing_bit = true;
  bool read_modeler = false;
  if (d.wireframe_present) {
    read_wireframe(r, release, d);
  } else if (!mode.embedded && release >= DxfVersion::AC1027) {
    read_trailing_bit = false;
    read_modeler = mode.read_modeler_data;
  }
  if (read_trailing_bit) {
    const bool bit = r.read_bit();
    // A trailing bit of 0 means a second modeler block follows when the mode asks for one, and
    // trailing_empty_flag then stays false; in every other case the bit is stored as the flag.
    if (mode.read_modeler_data && !bit) {
      read_modeler = true;
    } else {
      d.trailing_empty_flag = bit;
    }
  }
  // The block is bounded by end_bit only in embedded mode, and when it is unusable modeler_data
  // stays empty with the position rewound to its leading bit.
  if (read_modeler) d.modeler_data = read_acis_modeler_data(r, mode.embedded, mode.end_bit);

  if (family >= DwgVersion::AC21) {
    // Data kept in the data store and SAT or absent data (modeler_version 0 or 1) carry a single
    // BL that is read and dropped; SAB data carries a material list instead.
    if (mode.has_ds_data || d.modeler_version <= 1) {
      r.read_bit_long();
    } else {
      read_materials(r, mode, d);
    }
  }
  if (release >= DxfVersion::AC1027) {
    // The extension block is B, BL, BS, BS, eight raw bytes and BL, in that order.
    d.extension_flag = r.read_bit();
    d.extension_long_1 = r.read_bit_long();
    d.extension_short_1 = read_bs(r);
    d.extension_short_2 = read_bs(r);
    r.main().fill_raw_bytes(d.extension_bytes.data(), d.extension_bytes.size());
    d.extension_long_2 = r.read_bit_long();
  }
  // Embedded data that ran past its end fails even when every field parsed.
  if (mode.embedded && r.main().position_in_bits() > mode.end_bit) return std::nullopt;
  return d;
}

Wire read_acis_wire(DwgMergedReader& r) {
  Wire w;
  const std::uint8_t type = r.read_byte();
  // Type bytes above 4 become 0, so 7 gives 0.
  w.wire_type = type < 5 ? type : 0;
  w.selection_marker = r.read_bit_long();
  const std::uint16_t color = read_bs(r);
  // Colour 0 means by block and 256 means by layer; any other value keeps its low byte only, so
  // 300 gives index 44.
  w.color = color == 0     ? Color::by_block()
            : color == 256 ? Color::by_layer()
                           : Color::index(static_cast<std::uint8_t>(color & 0xFF));
  w.acis_index = r.read_bit_long();
  const std::int64_t points = r.read_array_count();
  reserve_items(w.points, points, kMinPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, points); ++k) w.points.push_back(r.read_3bit_double());
  w.transform_present = r.read_bit();
  if (w.transform_present) {
    w.x_axis = r.read_3bit_double();
    w.y_axis = r.read_3bit_double();
    w.z_axis = r.read_3bit_double();
    w.translation = r.read_3bit_double();
    w.scale = r.read_3bit_double();
    w.rotate = r.read_bit();
    w.reflect = r.read_bit();
    w.shear = r.read_bit();
  }
  return w;
}

DwgAcisData read_acis_entity(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                             bool has_ds_data) {
  // Only has_ds_data is set; every other mode field keeps its default, so no second modeler block
  // is asked for and no end bound applies.
  AcisReadMode mode;
  mode.has_ds_data = has_ds_data;
  // Outside embedded mode the reader always gives a record.
  return *read_acis_data(r, family, release, mode);
}

DwgAcisData read_history_acis_data(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  AcisReadMode mode;
  // The empty bit is read at every release, including AC1025 and later.
  mode.always_read_empty_bit = true;
  return *read_acis_data(r, family, release, mode);
}

std::optional<DwgAcisData> read_embedded_acis_data(DwgMergedReader& r, DwgVersion family,
                                                   DxfVersion release, std::int64_t bit_count) {
  const std::int64_t at = r.main().position_in_bits();
  // bit_count must be non-negative, and at + bit_count must fit in int64, before the end is
  // computed and compared with the stream's bit limit.
  if (bit_count < 0 || at > std::numeric_limits<std::int64_t>::max() - bit_count) {
    return std::nullopt;
  }
  const std::int64_t end = at + bit_count;
  if (end > r.main().bit_limit()) return std::nullopt;
  AcisReadMode mode;
  mode.read_modeler_data = true;
  mode.always_read_empty_bit = true;
  mode.embedded = true;
  mode.end_bit = end;
  auto d = read_acis_data(r, family, release, mode);
  if (!d) return std::nullopt;
  // rest cannot be negative here because read_acis_data already refused a position past end. Up to
  // seven remaining bits are allowed, and all must be zero: 3 leftover bits 000 pass, 010 fails,
  // and 8 leftover bits fail.
  const std::int64_t rest = end - r.main().position_in_bits();
  if (rest > 7) return std::nullopt;
  for (std::int64_t k = 0; k < rest; ++k) {
    if (r.read_bit()) return std::nullopt;
  }
  return d;
}

AcisData acis_data_from(DwgAcisData&& in, DxfVersion release) {
  AcisData a;
  a.sat = std::move(in.sat_text);
  a.sab = std::move(in.sab_bytes);
  a.is_binary = in.binary;
  // Non-empty SAT text decides the format first, then the binary flag, and otherwise there is no
  // modeler data.
  a.modeler_format = !a.sat.empty() ? kModelerFormatText
                     : in.binary    ? kModelerFormatBinary
                                    : kModelerFormatNone;
  a.modeler_version = in.modeler_version;
  // The successor is computed in 32 bits, so 0xFFFF gives 0x10000 rather than wrapping to 0.
  a.modeler_version_next = std::uint32_t{in.modeler_version} + 1;
  a.wireframe = in.wireframe_present;
  a.point_present = in.point_present;
  a.wires_present = in.wires_present;
  a.trailing_empty_flag = in.trailing_empty_flag;
  a.isoline_count = in.isoline_count;
  a.wires = std::move(in.wires);
  a.silhouettes = std::move(in.silhouettes);
  a.materials = std::move(in.materials);
  if (in.modeler_data) a.modeler_data = Box<AcisData>(std::move(*in.modeler_data));
  // Only from AC1027 is the extension block kept, as a trailer whose two longs are reinterpreted
  // as unsigned.
  if (release >= DxfVersion::AC1027) {
    a.trailer = AcisTrailer{in.extension_flag,
                            static_cast<std::uint32_t>(in.extension_long_1),
                            in.extension_short_1,
                            in.extension_short_2,
                            in.extension_bytes,
                            static_cast<std::uint32_t>(in.extension_long_2)};
  }
  return a;
}

}  // namespace draftkit::dwg::object_reader::entities
