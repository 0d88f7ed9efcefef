/*
 * Decodes the entity sections of an AC1009 drawing into entity records made of DXF group codes
 * paired with text values. read_entity_section first checks the section's bounds and its two
 * sentinels. It then walks the variable-length records, checking each one's length and CRC and
 * skipping any whose type byte has the high bit set. For each kept record it reads the common
 * header (layer, flags, colour, line type, elevation, thickness, handle, extended data) and then
 * hands the rest to read_entity_fields. read_entity_fields drives a FieldWriter over the same
 * cursor to append the type's fields in stream order, and read_extended_data parses an embedded
 * extended-data block with its own cursor. Table indexes become names through the R12NameLists
 * passed in, and any bad index or short read fails the whole section.
 */
#include "draftkit/io/dwg/r12/r12_entities.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_tables.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg::r12 {

namespace {

// Values are the type byte at the start of each record. read_entity_section accepts only kLine
// through kViewport, so a new type must also widen that range check and kEntityNames.
enum EntityTypeCode : std::uint8_t {
  kLine = 1,
  kPoint = 2,
  kCircle = 3,
  kShape = 4,
  kRepeat = 5,
  kEndRep = 6,
  kText = 7,
  kArc = 8,
  kTrace = 9,
  kLoad = 10,
  kSolid = 11,
  kBlock = 12,
  kEndBlk = 13,
  kInsert = 14,
  kAttDef = 15,
  kAttrib = 16,
  kSeqEnd = 17,
  kJump = 18,
  kPolyline = 19,
  kVertex = 20,
  k3dLine = 21,
  k3dFace = 22,
  kDimension = 23,
  kViewport = 24,
};

// Indexed by the type code, so entry 0 is a placeholder and the order must match EntityTypeCode
// exactly; each record's name is taken from here.
constexpr std::array<std::string_view, 25> kEntityNames = {
    "",       "LINE",   "POINT",  "CIRCLE",   "SHAPE",  "REPEAT", "ENDREP",    "TEXT",    "ARC",
    "TRACE",  "LOAD",   "SOLID",  "BLOCK",    "ENDBLK", "INSERT", "ATTDEF",    "ATTRIB",  "SEQEND",
    "JUMP",   "POLYLINE", "VERTEX", "3DLINE", "3DFACE", "DIMENSION", "VIEWPORT"};

// Shared message for every short read, so header, field and extended-data truncations all report
// the same text.
DxfError truncated() { return invalid("Truncated R12 entity"); }

// Types whose points carry no z when entity flag 2 is set, and which have no elevation field.
bool has_flat_points(std::uint8_t type) {
  return type == kLine || type == kPoint || type == k3dLine || type == k3dFace;
}

// Reads a u16 byte count and that many bytes, decodes them with the drawing's code page and drops
// trailing NULs, so the bytes "ab\0" give "ab". On a short read it returns an empty string and
// leaves the cursor failed for a later check.
std::string counted_text(ByteCursor& cursor, const dxf::LegacyEncoding& encoding) {
  const std::uint16_t length = cursor.u16();
  const auto bytes = cursor.take(length);
  if (!cursor.ok()) return {};
  std::string text = encoding.decode(bytes).text;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Writes one record's type fields. Reads past the end leave the cursor truncated (checked once
// at the end); the first index error is kept and stops further look-ups.
class FieldWriter {
 public:
  // Holds references only, so the cursor, record, name lists and encoding must outlive the writer;
  // elevation is the z that point2 writes.
  FieldWriter(ByteCursor& cursor, EntityRecord& record, const R12NameLists& names,
              const dxf::LegacyEncoding& encoding, double elevation)
      : c_(cursor), r_(record), names_(names), encoding_(encoding), elevation_(elevation) {}

  void real(std::int32_t code) { r_.add(code, float_text(c_.f64())); }
  // Stored angles are radians and are written in degrees: pi/2 becomes 90.
  void angle(std::int32_t code) { r_.add(code, float_text(c_.f64() * kDegreesPerRadian)); }
  void i16(std::int32_t code) { r_.add(code, int_text(c_.i16())); }
  void u8(std::int32_t code) { r_.add(code, int_text(c_.u8())); }
  // Writes x, y and z under code, code+10 and code+20, so point3(10) gives codes 10, 20 and 30.
  void point3(std::int32_t code) {
    real(code);
    real(code + 10);
    real(code + 20);
  }
  // Reads only x and y from the stream; z is the header elevation, which is 0 when the record
  // stored none.
  void point2(std::int32_t code) {
    real(code);
    real(code + 10);
    r_.add(code + 20, float_text(elevation_));
  }
  // Reads only x and y and writes z as "0", for flat-point records whose header carried no
  // elevation.
  void flat(std::int32_t code) {
    real(code);
    real(code + 10);
    r_.add(code + 20, "0");
  }
  void point(std::int32_t code, bool flat_point) {
    if (flat_point) {
      flat(code);
    } else {
      point3(code);
    }
  }
  void text(std::int32_t code) { r_.add(code, counted_text(c_, encoding_)); }
  // Text style is a one-byte index, unlike the 16-bit indexes of indexed(). The byte is consumed
  // even after an earlier error, but then no lookup is made and no pair is added.
  void style(std::int32_t code) {
    const std::uint8_t index = c_.u8();
    if (!usable()) return;
    if (index >= names_.text_styles.size()) {
      error_ = invalid(fmt::format("Invalid R12 table index {}", index));
      return;
    }
    r_.add(code, names_.text_styles[index]);
  }
  // Reads a 16-bit index and resolves it through name_by_index. The first failed lookup is stored
  // and later lookups are skipped, so finish reports that first error.
  void indexed(std::int32_t code, const std::vector<std::string>& names) {
    const std::int16_t index = c_.i16();
    if (!usable()) return;
    auto name = name_by_index(names, index);
    if (!name) {
      error_ = name.error();
      return;
    }
    r_.add(code, std::move(*name));
  }
  // Adds a value that is not read from the stream, so the cursor does not move.
  void fixed(std::int32_t code, std::string value) { r_.add(code, std::move(value)); }

  // Call after all fields are read. An index error is reported before truncation, and either one
  // means the caller drops the record.
  Result<void> finish() const {
    if (error_) return std::unexpected(*error_);
    if (!c_.ok()) return std::unexpected(truncated());
    return {};
  }

 private:
  bool usable() const { return !error_ && c_.ok(); }

  ByteCursor& c_;
  EntityRecord& r_;
  const R12NameLists& names_;
  const dxf::LegacyEncoding& encoding_;
  double elevation_;
  // Set only by style and indexed; empty means no lookup has failed.
  std::optional<DxfError> error_;
};

// The optional fields of ATTDEF and ATTRIB, bits 1 to 9.
void attribute_options(FieldWriter& w, std::uint16_t bits) {
  // These checks run in the order the optional bytes appear in the record, so they must not be
  // reordered; bit 0 selects nothing here.
  if (bits & (1u << 1)) w.angle(50);
  if (bits & (1u << 2)) w.real(41);
  if (bits & (1u << 3)) w.angle(51);
  if (bits & (1u << 4)) w.style(7);
  if (bits & (1u << 5)) w.u8(71);
  if (bits & (1u << 6)) w.u8(72);
  if (bits & (1u << 7)) w.point2(11);
  if (bits & (1u << 8)) w.point3(210);
  if (bits & (1u << 9)) w.u8(74);
}

// DIMENSION is not one of has_flat_points' types, so flat_point here depends only on entity flag
// bit 2. With that flag set, the header also read an elevation, so point 10 gets z 0 while code 31
// carries the elevation. For example, elevation 9 with point (1,2) gives 10=1, 20=2, 30=0 and
// 31=9.
void dimension_fields(FieldWriter& w, ByteCursor& cursor, EntityRecord& record,
                      const R12NameLists& names, std::uint16_t bits, bool flat_point,
                      double elevation) {
  w.indexed(2, names.blocks);
  w.point(10, flat_point);
  // Point 11 has only x and y in the stream. Its z, code 31, is the elevation, added directly to
  // the record after them so the codes stay in DXF order.
  w.real(11);
  w.real(21);
  record.add(31, float_text(elevation));
  if (bits & (1u << 0)) w.point2(12);
  std::uint8_t dimension_type = 0;
  // Read from the raw cursor because the value is both written and tested below; a short read is
  // still caught by finish, since it is the same cursor.
  if (bits & (1u << 1)) dimension_type = cursor.u8();
  // Bit 5 (32) is always set in the written value: type 0 gives 32 and type 1 gives 33.
  record.add(70, int_text(dimension_type | 32));
  if (bits & (1u << 2)) w.text(1);
  if (bits & (1u << 3)) w.point3(13);
  if (bits & (1u << 4)) w.point3(14);
  if (bits & (1u << 5)) w.point3(15);
  if (bits & (1u << 6)) w.point2(16);
  if (bits & (1u << 7)) w.real(40);
  if (bits & (1u << 8)) w.angle(50);
  // Angle 52 is in the stream only when bit 9 is set and the low three bits of the type are zero.
  // For type 1 the bit is set but nothing is read, so the angle of bit 10 (code 53) follows
  // directly.
  if ((bits & (1u << 9)) && (dimension_type & 7u) == 0) w.angle(52);
  if (bits & (1u << 10)) w.angle(53);
  if (bits & (1u << 14)) w.point3(210);
  if (bits & (1u << 15)) w.indexed(3, names.dim_styles);
}

}  // namespace

// Appends the type-specific pairs after the common ones. bits is the record's type-flag word that
// selects optional fields, and entity_flags bit 2 makes the points of LINE, POINT, 3DLINE and
// 3DFACE flat. Types with no fields, and any unlisted type, add nothing; the result comes from
// FieldWriter::finish.
Result<void> read_entity_fields(ByteCursor& cursor, EntityRecord& record, std::uint8_t type,
                                const R12NameLists& names, const dxf::LegacyEncoding& encoding,
                                std::uint16_t bits, std::uint8_t entity_flags, double elevation) {
  FieldWriter w(cursor, record, names, encoding, elevation);
  const bool flat_point = (entity_flags & (1u << 2)) != 0 && has_flat_points(type);
  auto bit = [bits](unsigned k) { return (bits & (1u << k)) != 0; };
  switch (type) {
    case kLine:
    case k3dLine:
      w.point(10, flat_point);
      w.point(11, flat_point);
      if (bit(0)) w.point3(210);
      break;
    case kPoint:
      w.point(10, flat_point);
      if (bit(0)) w.point3(210);
      if (bit(1)) w.angle(50);
      break;
    case kCircle:
      w.point2(10);
      w.real(40);
      if (bit(0)) w.point3(210);
      if (bit(1)) w.real(38);
      break;
    case kShape: {
      w.point2(10);
      w.real(40);
      // The shape number is a single byte written under both 70 and 2, so 7 gives 70=7 and 2=7.
      const std::string number = int_text(cursor.u8());
      w.fixed(70, number);
      w.fixed(2, number);
      if (bit(0)) w.angle(50);
      if (bit(1)) w.style(7);
      if (bit(2)) w.real(41);
      if (bit(3)) w.angle(51);
      break;
    }
    case kRepeat:
    case kEndBlk:
    case kJump:
      break;
    case kEndRep:
      w.i16(70);
      w.i16(71);
      w.real(40);
      w.real(41);
      break;
    case kText:
      w.point2(10);
      w.real(40);
      w.text(1);
      if (bit(0)) w.angle(50);
      if (bit(1)) w.real(41);
      if (bit(2)) w.angle(51);
      if (bit(3)) w.style(7);
      if (bit(4)) w.u8(71);
      if (bit(5)) w.u8(72);
      if (bit(6)) w.point2(11);
      if (bit(7)) w.point3(210);
      if (bit(8)) w.u8(73);
      break;
    case kArc:
      w.point2(10);
      w.real(40);
      w.angle(50);
      w.angle(51);
      if (bit(0)) w.point3(210);
      if (bit(1)) w.real(38);
      break;
    case kTrace:
    case kSolid:
      w.point2(10);
      w.point2(11);
      w.point2(12);
      w.point2(13);
      if (bit(0)) w.point3(210);
      if (bit(1)) w.real(38);
      break;
    case kLoad:
      w.text(1);
      break;
    case kBlock:
      w.point2(10);
      if (bit(1)) w.text(1);
      if (bit(2)) w.text(2);
      break;
    case kInsert:
      w.indexed(2, names.blocks);
      w.point2(10);
      if (bit(0)) w.real(41);
      if (bit(1)) w.real(42);
      if (bit(2)) w.angle(50);
      if (bit(3)) w.real(43);
      if (bit(4)) w.i16(70);
      if (bit(5)) w.i16(71);
      if (bit(6)) w.real(44);
      if (bit(7)) w.real(45);
      if (bit(8)) w.point3(210);
      break;
    case kAttDef:
      w.point2(10);
      w.real(40);
      w.text(1);
      w.text(3);
      w.text(2);
      w.u8(70);
      attribute_options(w, bits);
      break;
    case kAttrib:
      w.point2(10);
      w.real(40);
      w.text(1);
      w.text(2);
      w.u8(70);
      attribute_options(w, bits);
      break;
    case kSeqEnd:
      // The four bytes are consumed so that a short SEQEND is still reported as truncated, but no
      // pair is added.
      cursor.i32();  // not taken
      break;
    case kPolyline:
      // POLYLINE stores no location: x and y are fixed at 0 and z is the header elevation, so
      // elevation 2 gives 10=0, 20=0 and 30=2.
      w.fixed(10, "0");
      w.fixed(20, "0");
      w.fixed(30, float_text(elevation));
      if (bit(0)) w.u8(70);
      if (bit(1)) w.real(40);
      if (bit(2)) w.real(41);
      if (bit(3)) w.point3(210);
      if (bit(4)) w.i16(71);
      if (bit(5)) w.i16(72);
      if (bit(6)) w.i16(73);
      if (bit(7)) w.i16(74);
      if (bit(8)) w.i16(75);
      break;
    case kVertex:
      // Bit 14 means the record has no location bytes. The vertex is then placed at the origin
      // with z 0, not at the elevation.
      if (bit(14)) {
        w.fixed(10, "0");
        w.fixed(20, "0");
        w.fixed(30, "0");
      } else {
        w.point2(10);
      }
      if (bit(0)) w.real(40);
      if (bit(1)) w.real(41);
      if (bit(2)) w.real(42);
      if (bit(3)) w.u8(70);
      if (bit(4)) w.angle(50);
      if (bit(5)) w.i16(71);
      if (bit(6)) w.i16(72);
      if (bit(7)) w.i16(73);
      if (bit(8)) w.i16(74);
      break;
    case k3dFace:
      w.point(10, flat_point);
      w.point(11, flat_point);
      w.point(12, flat_point);
      w.point(13, flat_point);
      if (bit(0)) w.i16(70);
      break;
    case kDimension:
      // Passes the raw flag rather than flat_point, because DIMENSION points follow flag bit 2
      // even though DIMENSION is not in has_flat_points.
      dimension_fields(w, cursor, record, names, bits, (entity_flags & (1u << 2)) != 0,
                       elevation);
      break;
    case kViewport:
      w.point3(10);
      w.real(40);
      w.real(41);
      w.i16(69);
      // 68 is written as 1 whatever the record holds.
      w.fixed(68, "1");
      break;
    default:
      break;
  }
  return w.finish();
}

// Reads items (a kind byte, then its payload) until the span is used up. An index item fails on a
// bad table index, an unknown kind fails at once, and a short read is checked after every item.
Result<void> read_extended_data(std::span<const std::uint8_t> bytes, const R12NameLists& names,
                                const dxf::LegacyEncoding& encoding, EntityRecord& record) {
  ByteCursor cursor(bytes);
  // The cursor is checked before the lookup, so a short index is reported as truncation rather
  // than as a bad index.
  auto lookup = [&](std::int32_t code, const std::vector<std::string>& list) -> Result<void> {
    const std::int16_t index = cursor.i16();
    if (!cursor.ok()) return std::unexpected(truncated());
    auto name = name_by_index(list, index);
    if (!name) return std::unexpected(name.error());
    record.add(code, std::move(*name));
    return {};
  };
  while (cursor.remaining() > 0) {
    const std::uint8_t kind = cursor.u8();
    switch (kind) {
      case 0: {
        // A one-byte length, then that many bytes decoded with the drawing's code page. Unlike
        // counted_text, trailing NULs are kept.
        const auto text = cursor.take(cursor.u8());
        record.add(1000, encoding.decode(text).text);
        break;
      }
      case 1:
        if (auto r = lookup(1001, names.app_ids); !r) return r;
        break;
      case 2:
        // A zero byte opens a group and any other byte closes one.
        record.add(1002, cursor.u8() == 0 ? "{" : "}");
        break;
      case 3:
        if (auto r = lookup(1003, names.layers); !r) return r;
        break;
      case 4: {
        // A binary chunk with a one-byte length, written as two uppercase hex digits per byte: 0A
        // FF gives "0AFF", and a zero length gives an empty string.
        const auto data = cursor.take(cursor.u8());
        std::string hex;
        hex.reserve(data.size() * 2);
        for (std::uint8_t b : data) hex += fmt::format("{:02X}", b);
        record.add(1004, std::move(hex));
        break;
      }
      case 5:
        // Always eight bytes, read big-endian and written as hex without leading zeros, so bytes
        // ending in 01 2C give "12C".
        record.add(1005, hex_text(big_endian_value(cursor.take(8))));
        break;
      case 10:
      case 11:
      case 12:
      case 13: {
        // Kinds 10 to 13 map to codes 1010/1020/1030 through 1013/1023/1033; for example, kind 10
        // with (1,2,3) gives 1010=1, 1020=2 and 1030=3.
        const double x = cursor.f64(), y = cursor.f64(), z = cursor.f64();
        record.add(1000 + kind, float_text(x));
        record.add(1010 + kind, float_text(y));
        record.add(1020 + kind, float_text(z));
        break;
      }
      case 40:
      case 41:
      case 42:
        record.add(1000 + kind, float_text(cursor.f64()));
        break;
      case 70:
        record.add(1070, int_text(cursor.i16()));
        break;
      case 71:
        record.add(1071, int_text(cursor.i32()));
        break;
      default:
        return std::unexpected(invalid(fmt::format("Unknown R12 XDATA item {}", kind)));
    }
    if (!cursor.ok()) return std::unexpected(truncated());
  }
  return {};
}

// Fails on the first bad record, and no records are returned then. A size of 0 returns an empty
// list before any bound is checked, whatever start holds.
Result<std::vector<EntityRecord>> read_entity_section(std::span<const std::uint8_t> file,
                                                      std::uint32_t start, std::uint32_t size,
                                                      std::uint32_t prelude,
                                                      const SectionSentinels& sentinels,
                                                      const R12NameLists& names,
                                                      std::string_view code_page,
                                                      std::vector<std::uint32_t>* offsets) {
  std::vector<EntityRecord> records;
  if (size == 0) return records;
  if (start < prelude) return std::unexpected(invalid("AC1009 section starts before file"));
  // The sum is done in 64 bits so start plus size cannot wrap; the 16 covers the end sentinel
  // after the content.
  if (std::uint64_t{start} + size + 16 > file.size()) {
    return std::unexpected(invalid("AC1009 section exceeds file bounds"));
  }
  // The prelude is at least the 16 sentinel bytes before the content.
  const bool start_ok = start >= 16 && std::equal(sentinels.start.begin(), sentinels.start.end(),
                                                  file.begin() + (start - 16));
  const bool end_ok = std::equal(sentinels.end.begin(), sentinels.end.end(),
                                 file.begin() + (std::size_t{start} + size));
  if (!start_ok || !end_ok) {
    // section_len is prelude + size + 16, so prelude 18 and size 10 give 44.
    return std::unexpected(invalid(fmt::format(
        "Invalid AC1009 section sentinels at field_start={:#x}, content_size={:#x}, prelude={}, "
        "section_len={}",
        start, size, prelude, std::uint64_t{prelude} + size + 16)));
  }

  const auto content = file.subspan(start, size);
  const dxf::LegacyEncoding encoding = encoding_for_code_page(code_page);
  std::size_t offset = 0;
  // Each record is a type byte, a flag byte, a u16 total length, its body, and a u16 CRC over
  // everything before it, so a record is at least 6 bytes long.
  while (offset < content.size()) {
    if (content.size() - offset < 4) return std::unexpected(invalid("Truncated R12 entity header"));
    // The length counts the 4-byte header and the CRC. Reading at offset+2 stays inside content
    // because the check above left at least 4 bytes.
    const std::uint16_t length = ByteCursor(content, offset + 2).u16();
    if (length < 6) return std::unexpected(invalid("Invalid R12 entity length"));
    if (length > content.size() - offset) {
      return std::unexpected(invalid("R12 entity exceeds section bounds"));
    }
    const auto whole = content.subspan(offset, length);
    const auto body = whole.first(length - 2u);
    // The CRC is checked before the type, so records that are later skipped must still carry a
    // valid CRC.
    if (r12_crc16(body, kCrcInitial) != ByteCursor(whole, length - 2u).u16()) {
      return std::unexpected(
          invalid(fmt::format("R12 entity CRC mismatch at section offset {}", offset)));
    }
    const std::uint8_t type = whole[0];
    // High-bit types are skipped whole, adding neither a record nor an offset.
    if (type & 0x80u) {
      offset += length;
      continue;
    }
    // Type 0 and anything above 24 fail.
    if (type < kLine || type > kViewport) {
      return std::unexpected(invalid(fmt::format("Unknown R12 entity type {}", type)));
    }

    EntityRecord record{std::string(kEntityNames[type]), {}};
    const std::uint8_t flags = whole[1];
    // The cursor spans only the body, so reading into the CRC bytes counts as truncation; seek(4)
    // steps over the header.
    ByteCursor cursor(body);
    cursor.seek(4);
    // JUMP has no layer or common header, only a 32-bit target read as signed, so the stored bytes
    // of -20 give 90=-20.
    if (type == kJump) {
      const std::int32_t target = cursor.i32();
      if (!cursor.ok()) return std::unexpected(truncated());
      record.add(90, int_text(target));
      if (offsets != nullptr) offsets->push_back(static_cast<std::uint32_t>(offset));
      records.push_back(std::move(record));
      offset += length;
      continue;
    }

    // The common header is read in this order: layer, type flags, optional extras byte and
    // extended data, colour, line type, elevation, thickness, handle, then two ignored bytes. Each
    // optional step reads only when its flag bit is set, so the order must stay as it is.
    const std::int16_t layer = cursor.i16();
    if (!cursor.ok()) return std::unexpected(truncated());
    auto layer_name = name_by_index(names.layers, layer);
    if (!layer_name) return std::unexpected(layer_name.error());
    record.add(8, std::move(*layer_name));
    const std::uint16_t type_flags = cursor.u16();
    if (!cursor.ok()) return std::unexpected(truncated());

    std::uint8_t extra = 0;
    // Flag bit 6 brings an extras byte. Its bit 0 adds 67=1, bit 1 adds a u16-length extended-data
    // block, and bit 2 adds two bytes after the handle.
    if (flags & (1u << 6)) {
      extra = cursor.u8();
      if (extra & 1u) record.add(67, "1");
      if (extra & 2u) {
        const auto data = cursor.take(cursor.u16());
        if (!cursor.ok()) return std::unexpected(truncated());
        // The block gets its own cursor over the bytes already taken, so an error inside it leaves
        // the main cursor just past the block.
        if (auto x = read_extended_data(data, names, encoding, record); !x) {
          return std::unexpected(x.error());
        }
      }
    }
    // Colour is a signed byte, so 0xFF gives -1.
    if (flags & 1u) record.add(62, int_text(cursor.i8()));
    if (flags & 2u) {
      // The line type is a 16-bit index, as in the layer records: real drawings store by layer
      // as FF 7F and by block as FE 7F, and their record lengths only add up with two bytes.
      const std::int16_t line_type = cursor.i16();
      if (!cursor.ok()) return std::unexpected(truncated());
      if (line_type == 32767 || line_type == -1) {
        record.add(6, "BYLAYER");
      } else if (line_type == 32766 || line_type == -2) {
        record.add(6, "BYBLOCK");
      } else {
        auto name = name_by_index(names.line_types, line_type);
        if (!name) return std::unexpected(name.error());
        record.add(6, std::move(*name));
      }
    }
    double elevation = 0.0;
    // For flat-point types, flag 4 means their points lack z, not that an elevation field follows,
    // so nothing is read. Other types read the elevation that point2 uses as z.
    if ((flags & 4u) && !has_flat_points(type)) elevation = cursor.f64();
    if (flags & 8u) record.add(39, float_text(cursor.f64()));
    if (flags & 32u) {
      const std::uint8_t handle_length = cursor.u8();
      if (!cursor.ok()) return std::unexpected(truncated());
      // An empty handle is accepted and gives "0".
      if (handle_length > 8) return std::unexpected(invalid("R12 handle exceeds 8 bytes"));
      record.add(5, hex_text(big_endian_value(cursor.take(handle_length))));
    }
    // The two bytes are consumed but produce no pair.
    if (extra & 4u) cursor.u16();  // not taken
    if (!cursor.ok()) return std::unexpected(truncated());
    // 66=1 is added before the type's fields, so it comes right after the common pairs.
    if ((flags & 128u) && (type == kInsert || type == kPolyline)) record.add(66, "1");

    if (auto fields = read_entity_fields(cursor, record, type, names, encoding, type_flags, flags,
                                         elevation);
        !fields) {
      return std::unexpected(fields.error());
    }
    // Each offset is the record's start within the section content, pushed only for returned
    // records and in the same order.
    if (offsets != nullptr) offsets->push_back(static_cast<std::uint32_t>(offset));
    records.push_back(std::move(record));
    offset += length;
  }
  return records;
}

}  // namespace draftkit::dwg::r12
