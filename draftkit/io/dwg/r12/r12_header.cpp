/*
 * Validates the fixed-size header of an AC1009 drawing and reads it into an R12Header. read_header
 * checks, in order, the signature, the variable count at offset 17, the header CRC, the entity
 * start sentinel, the table descriptors and finally the entity bounds, and it returns the first
 * failure as an invalid-format error. Header variables come from header_fields, a list of offset,
 * value kind and HeaderVariables member; read_field seeks a cursor to each offset and converts the
 * bytes by kind. The code page at offset 1017 is read before any variable, so text fields decode
 * with it wherever they sit.
 */
#include "draftkit/io/dwg/r12/r12_header.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_records.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg::r12 {

namespace {

using HV = HeaderVariables;

// Says how the bytes at a field's offset become a value. Each kind writes one member type of the
// Member variant, so an entry whose kind and member type disagree makes std::get throw
// std::bad_variant_access.
enum class HeaderValueKind : std::uint8_t {
  Point3,
  Point2,
  Real,
  Short,
  Bool16,
  Bool8,
  ByteShort,  // a byte stored as a 16-bit number (0-255)
  Osmode,     // 16-bit, sign-extended to 32
  Text,
  Colour,
  Date,
  Skpoly,     // 16-bit flag stored as 1 or 0
  CodePage,   // the number, stored as its name
  HandSeed,   // 8 bytes, big-endian
};

using Member = std::variant<Vector3 HV::*, Vector2 HV::*, double HV::*, std::int16_t HV::*,
                            bool HV::*, std::string HV::*, Color HV::*, std::int32_t HV::*,
                            std::uint16_t HV::*, Handle HV::*>;

// Describes one header variable: where it sits, how to read it and which member receives it.
// text_length is used only by Text and stays 0 for the other kinds.
struct Field {
  std::uint16_t offset;
  HeaderValueKind kind;
  Member member;
  std::uint8_t text_length = 0;
};

// The variables of the header area in offset order; every byte not listed is not taken.
const std::vector<Field>& header_fields() {
  // This is a function-local static, so it is built on the first call and shared after that.
  // read_field seeks to every offset itself, so no entry depends on where the previous one ended.
  static const std::vector<Field> fields = {
      {94, HeaderValueKind::Point3, &HV::INSBASE},
      {118, HeaderValueKind::Bool16, &HV::PLINEGEN},
      {120, HeaderValueKind::Point3, &HV::EXTMIN},
      {144, HeaderValueKind::Point3, &HV::EXTMAX},
      {168, HeaderValueKind::Point2, &HV::LIMMIN},
      {184, HeaderValueKind::Point2, &HV::LIMMAX},
      {296, HeaderValueKind::Bool16, &HV::ORTHOMODE},
      {298, HeaderValueKind::Bool16, &HV::REGENMODE},
      {300, HeaderValueKind::Bool16, &HV::FILLMODE},
      {302, HeaderValueKind::Bool16, &HV::QTEXTMODE},
      {304, HeaderValueKind::Short, &HV::DRAGMODE},
      {306, HeaderValueKind::Real, &HV::LTSCALE},
      {314, HeaderValueKind::Real, &HV::TEXTSIZE},
      {322, HeaderValueKind::Real, &HV::TRACEWID},
      {342, HeaderValueKind::Bool16, &HV::PSLTSCALE},
      {344, HeaderValueKind::Short, &HV::TREEDEPTH},
      {356, HeaderValueKind::Short, &HV::LUNITS},
      {358, HeaderValueKind::Short, &HV::LUPREC},
      {378, HeaderValueKind::Real, &HV::SKETCHINC},
      {386, HeaderValueKind::Real, &HV::FILLETRAD},
      {394, HeaderValueKind::Short, &HV::AUNITS},
      {396, HeaderValueKind::Short, &HV::AUPREC},
      {400, HeaderValueKind::Osmode, &HV::OSMODE},
      {402, HeaderValueKind::Short, &HV::ATTMODE},
      {404, HeaderValueKind::Text, &HV::MENU, 15},
      {419, HeaderValueKind::Real, &HV::DIMSCALE},
      {427, HeaderValueKind::Real, &HV::DIMASZ},
      {435, HeaderValueKind::Real, &HV::DIMEXO},
      {443, HeaderValueKind::Real, &HV::DIMDLI},
      {451, HeaderValueKind::Real, &HV::DIMEXE},
      {459, HeaderValueKind::Real, &HV::DIMTP},
      {467, HeaderValueKind::Real, &HV::DIMTM},
      {475, HeaderValueKind::Real, &HV::DIMTXT},
      {483, HeaderValueKind::Real, &HV::DIMCEN},
      {491, HeaderValueKind::Real, &HV::DIMTSZ},
      {499, HeaderValueKind::Bool8, &HV::DIMTOL},
      {500, HeaderValueKind::Bool8, &HV::DIMLIM},
      {501, HeaderValueKind::Bool8, &HV::DIMTIH},
      {502, HeaderValueKind::Bool8, &HV::DIMTOH},
      {503, HeaderValueKind::Bool8, &HV::DIMSE1},
      {504, HeaderValueKind::Bool8, &HV::DIMSE2},
      {505, HeaderValueKind::ByteShort, &HV::DIMTAD},
      {506, HeaderValueKind::Bool8, &HV::LIMCHECK},
      {553, HeaderValueKind::Real, &HV::ELEVATION},
      {561, HeaderValueKind::Real, &HV::THICKNESS},
      {739, HeaderValueKind::Bool16, &HV::BLIPMODE},
      {741, HeaderValueKind::ByteShort, &HV::DIMZIN},
      {742, HeaderValueKind::Real, &HV::DIMRND},
      {750, HeaderValueKind::Real, &HV::DIMDLE},
      {758, HeaderValueKind::Text, &HV::DIMBLK, 33},
      {793, HeaderValueKind::Short, &HV::COORDS},
      {795, HeaderValueKind::Colour, &HV::CECOLOR},
      {799, HeaderValueKind::Date, &HV::TDCREATE},
      {807, HeaderValueKind::Date, &HV::TDUPDATE},
      {815, HeaderValueKind::Date, &HV::TDINDWG},
      {823, HeaderValueKind::Date, &HV::TDUSRTIMER},
      {831, HeaderValueKind::Bool16, &HV::USRTIMER},
      {835, HeaderValueKind::Skpoly, &HV::SKPOLY},
      {851, HeaderValueKind::Real, &HV::ANGBASE},
      {859, HeaderValueKind::Short, &HV::ANGDIR},
      {861, HeaderValueKind::Short, &HV::PDMODE},
      {863, HeaderValueKind::Real, &HV::PDSIZE},
      {871, HeaderValueKind::Real, &HV::PLINEWID},
      {879, HeaderValueKind::Short, &HV::USERI1},
      {881, HeaderValueKind::Short, &HV::USERI2},
      {883, HeaderValueKind::Short, &HV::USERI3},
      {885, HeaderValueKind::Short, &HV::USERI4},
      {887, HeaderValueKind::Short, &HV::USERI5},
      {889, HeaderValueKind::Real, &HV::USERR1},
      {897, HeaderValueKind::Real, &HV::USERR2},
      {905, HeaderValueKind::Real, &HV::USERR3},
      {913, HeaderValueKind::Real, &HV::USERR4},
      {921, HeaderValueKind::Real, &HV::USERR5},
      {929, HeaderValueKind::Bool8, &HV::DIMALT},
      {930, HeaderValueKind::ByteShort, &HV::DIMALTD},
      {931, HeaderValueKind::Bool8, &HV::DIMASO},
      {932, HeaderValueKind::Bool8, &HV::DIMSHO},
      {933, HeaderValueKind::Text, &HV::DIMPOST, 16},
      {949, HeaderValueKind::Text, &HV::DIMAPOST, 16},
      {965, HeaderValueKind::Real, &HV::DIMALTF},
      {973, HeaderValueKind::Real, &HV::DIMLFAC},
      {981, HeaderValueKind::Short, &HV::SPLINESEGS},
      {983, HeaderValueKind::Bool16, &HV::SPLFRAME},
      {985, HeaderValueKind::Bool16, &HV::ATTREQ},
      {987, HeaderValueKind::Bool16, &HV::ATTDIA},
      {989, HeaderValueKind::Real, &HV::CHAMFERA},
      {997, HeaderValueKind::Real, &HV::CHAMFERB},
      {1005, HeaderValueKind::Bool16, &HV::MIRRTEXT},
      {1017, HeaderValueKind::CodePage, &HV::DWGCODEPAGE},
      {1019, HeaderValueKind::Point3, &HV::UCSORG},
      {1043, HeaderValueKind::Point3, &HV::UCSXDIR},
      {1067, HeaderValueKind::Point3, &HV::UCSYDIR},
      {1115, HeaderValueKind::Real, &HV::LENSLENGTH},
      {1123, HeaderValueKind::Real, &HV::VIEWTWIST},
      {1149, HeaderValueKind::Bool8, &HV::DIMTOFL},
      {1150, HeaderValueKind::Text, &HV::DIMBLK1, 33},
      {1183, HeaderValueKind::Text, &HV::DIMBLK2, 33},
      {1216, HeaderValueKind::Bool8, &HV::DIMSAH},
      {1217, HeaderValueKind::Bool8, &HV::DIMTIX},
      {1218, HeaderValueKind::Bool8, &HV::DIMSOXD},
      {1219, HeaderValueKind::Real, &HV::DIMTVP},
      {1262, HeaderValueKind::HandSeed, &HV::HANDSEED},
      {1270, HeaderValueKind::Short, &HV::SURFU},
      {1272, HeaderValueKind::Short, &HV::SURFV},
      {1274, HeaderValueKind::Short, &HV::SURFTYPE},
      {1276, HeaderValueKind::Short, &HV::SURFTAB1},
      {1278, HeaderValueKind::Short, &HV::SURFTAB2},
      {1292, HeaderValueKind::Short, &HV::SPLINETYPE},
      {1308, HeaderValueKind::Bool16, &HV::WORLDVIEW},
      {1329, HeaderValueKind::Colour, &HV::DIMCLRD},
      {1331, HeaderValueKind::Colour, &HV::DIMCLRE},
      {1333, HeaderValueKind::Colour, &HV::DIMCLRT},
      {1335, HeaderValueKind::Short, &HV::SHADEDGE},
      {1337, HeaderValueKind::Short, &HV::SHADEDIF},
      {1503, HeaderValueKind::Real, &HV::DIMTFAC},
      {1511, HeaderValueKind::Point3, &HV::PUCSORG},
      {1535, HeaderValueKind::Point3, &HV::PUCSXDIR},
      {1559, HeaderValueKind::Point3, &HV::PUCSYDIR},
      {1585, HeaderValueKind::Bool16, &HV::TILEMODE},
      {1587, HeaderValueKind::Bool16, &HV::PLIMCHECK},
      {1591, HeaderValueKind::Point3, &HV::PEXTMIN},
      {1615, HeaderValueKind::Point3, &HV::PEXTMAX},
      {1639, HeaderValueKind::Point2, &HV::PLIMMIN},
      {1655, HeaderValueKind::Point2, &HV::PLIMMAX},
      {1671, HeaderValueKind::Point3, &HV::PINSBASE},
      {1705, HeaderValueKind::Short, &HV::MAXACTVP},
      {1707, HeaderValueKind::Real, &HV::DIMGAP},
      {1715, HeaderValueKind::Real, &HV::PELEVATION},
  };
  return fields;
}

// Writes exactly one member of header. Members not listed in header_fields keep the defaults
// read_header set before the loop.
void read_field(ByteCursor& cursor, const Field& field, const dxf::LegacyEncoding& encoding,
                HeaderVariables& header) {
  cursor.seek(field.offset);
  switch (field.kind) {
    case HeaderValueKind::Point3: {
      // Three doubles take 24 bytes; INSBASE at 94 ends at 118, where PLINEGEN starts.
      const double x = cursor.f64(), y = cursor.f64(), z = cursor.f64();
      header.*std::get<Vector3 HV::*>(field.member) = Vector3{x, y, z};
      break;
    }
    case HeaderValueKind::Point2: {
      const double x = cursor.f64(), y = cursor.f64();
      header.*std::get<Vector2 HV::*>(field.member) = Vector2{x, y};
      break;
    }
    case HeaderValueKind::Real:
      header.*std::get<double HV::*>(field.member) = cursor.f64();
      break;
    case HeaderValueKind::Short:
      // Signed 16-bit, so stored 0xFFFF reads as -1.
      header.*std::get<std::int16_t HV::*>(field.member) = cursor.i16();
      break;
    case HeaderValueKind::Bool16:
      // Any nonzero 16-bit value counts as true, not only 1.
      header.*std::get<bool HV::*>(field.member) = cursor.u16() != 0;
      break;
    case HeaderValueKind::Bool8:
      header.*std::get<bool HV::*>(field.member) = cursor.u8() != 0;
      break;
    case HeaderValueKind::ByteShort:
      // Read as an unsigned byte, so 200 stays 200 rather than -56. Only one byte is taken: DIMTAD
      // at 505 is followed by LIMCHECK at 506.
      header.*std::get<std::int16_t HV::*>(field.member) = cursor.u8();
      break;
    case HeaderValueKind::Osmode:
      // Sign-extended, so stored 0xFFFE becomes -2 rather than 65534.
      header.*std::get<std::int32_t HV::*>(field.member) = cursor.i16();
      break;
    case HeaderValueKind::Text:
      header.*std::get<std::string HV::*>(field.member) =
          fixed_text(cursor.take(field.text_length), encoding, true);
      break;
    case HeaderValueKind::Colour:
      // Negative: the index of the magnitude (at most 255); 258 and above: index 7.
      header.*std::get<Color HV::*>(field.member) = Color::from_index(cursor.i16());
      break;
    case HeaderValueKind::Date: {
      // Two 32-bit counts, whole days and then milliseconds into the day, combined into a
      // fractional day. Day 2451545 with 43200000 ms gives 2451545.5.
      const double day = cursor.u32();
      const double millis = cursor.u32();
      header.*std::get<double HV::*>(field.member) = day + millis / 86400000.0;
      break;
    }
    case HeaderValueKind::Skpoly:
      // Normalised to 1 or 0, so a stored 7 reads as 1.
      header.*std::get<std::uint16_t HV::*>(field.member) = cursor.u16() != 0 ? 1 : 0;
      break;
    case HeaderValueKind::CodePage:
      header.*std::get<std::string HV::*>(field.member) =
          std::string(dxf::dwg_code_page_name(cursor.u16()));
      break;
    case HeaderValueKind::HandSeed:
      // Eight bytes, most significant first; 00 00 00 00 00 00 02 0F gives handle 0x20F.
      header.*std::get<Handle HV::*>(field.member) = Handle(big_endian_value(cursor.take(8)));
      break;
  }
}

}  // namespace

Result<R12Header> read_header(std::span<const std::uint8_t> file) {
  // Accepts only "AC1009" and "AD1009": first byte 'A', second byte 'C' or 'D', then "1009". Files
  // shorter than kMinimumFileSize fail here, before any offset is read.
  if (file.size() < kMinimumFileSize || std::memcmp(file.data(), "A", 1) != 0 ||
      (file[1] != 'C' && file[1] != 'D') || std::memcmp(file.data() + 2, "1009", 4) != 0) {
    return std::unexpected(invalid("Invalid AC1009 header"));
  }
  ByteCursor head(file, 17);
  const std::uint16_t variable_count = head.u16();
  // header_length maps these two counts to 1723 and 1725; any other count has no known layout.
  if (variable_count != 204 && variable_count != 205) {
    return std::unexpected(
        invalid(fmt::format("Unsupported AC1009 header variable count: {}", variable_count)));
  }
  const std::size_t length = header_length(variable_count);
  // The file is at least 1741 bytes, so the CRC at 1723 or 1725 is inside it.
  if (r12_crc16(file.first(length), kCrcInitial) != ByteCursor(file, length).u16()) {
    return std::unexpected(invalid("AC1009 header CRC mismatch"));
  }
  // With 204 variables the sentinel spans bytes 1725 to 1740, which is where the 1741-byte minimum
  // comes from; 205 variables need 1743 bytes.
  if (file.size() < length + 18 ||
      !std::equal(kEntitiesSentinel.begin(), kEntitiesSentinel.end(), file.begin() + length + 2)) {
    return std::unexpected(invalid("Missing AC1009 entity sentinel"));
  }

  R12Header out;
  out.variable_count = variable_count;
  out.maintenance_release = file[11];
  // Starts from defaults so variables the binary header does not hold still have values.
  out.header = HeaderVariables::defaults();
  // Read ahead of the variables, because text such as MENU at 404 comes before the code page at
  // 1017.
  const std::uint16_t code_page = ByteCursor(file, 1017).u16();
  const dxf::LegacyEncoding encoding = dxf::encoding_from_dwg_code_page(code_page);

  head.seek(20);
  out.entities_start = head.u32();
  out.entities_end = head.u32();
  out.blocks_start = head.u32();
  // Only the low 30 bits are the size; 0x40000010 gives 16.
  out.blocks_size = head.u32() & 0x3FFFFFFFu;
  out.extras_start = head.u32();
  out.extras_size = head.u32() & 0x3FFFFFFFu;

  for (std::size_t i = 0; i < kTableDescriptorOffsets.size(); ++i) {
    // Each descriptor is 10 bytes: record size, record count, flags, then the 32-bit offset at +6.
    ByteCursor descriptor(file, kTableDescriptorOffsets[i]);
    R12TableDescriptor& table = out.tables[i];
    table.record_size = descriptor.u16();
    table.record_count = descriptor.u16();
    table.flags = descriptor.u16();
    table.offset = descriptor.u32();
    // A table with no records is not bounds-checked, so its size and offset may hold anything.
    if (table.record_count == 0) continue;
    // At most 0xFFFF * 0xFFFF + 0xFFFFFFFF: no overflow in 64 bits.
    const std::uint64_t end = std::uint64_t{table.record_size} * table.record_count + table.offset;
    // Size 253, count 1 and offset 1489 end at 1742, past a 1741-byte file. A zero record size is
    // also rejected once there are records.
    if (table.record_size == 0 || end > file.size()) {
      return std::unexpected(invalid("AC1009 table exceeds file bounds"));
    }
  }

  // The cursor spans only the header area; every listed field ends by 1723, the 204-variable
  // length.
  ByteCursor cursor(file.first(length));
  for (const Field& field : header_fields()) read_field(cursor, field, encoding, out.header);
  if (variable_count == 205) {
    // With 205 variables, byte 1723 holds VISRETAIN and the CRC moves to 1725. With 204 it is the
    // CRC itself, so VISRETAIN keeps its default.
    cursor.seek(1723);
    out.header.VISRETAIN = cursor.u16() != 0;
  }

  // Entities may not start before the end of the header, its CRC and the 16-byte sentinel, which
  // is 1741 with 204 variables. Equal start and end mean an empty section.
  const std::uint64_t header_end = length + 18;
  if (out.entities_start < header_end || out.entities_end < out.entities_start ||
      out.entities_end > file.size()) {
    return std::unexpected(invalid("Invalid AC1009 entity bounds"));
  }
  return out;
}

}  // namespace draftkit::dwg::r12
