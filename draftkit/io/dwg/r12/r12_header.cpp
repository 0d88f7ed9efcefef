#include "draftkit/io/dwg/r12/r12_header.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_records.h"

namespace draftkit::dwg::r12 {

namespace {

using HV = HeaderVariables;

enum class Kind : std::uint8_t {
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

struct Field {
  std::uint16_t offset;
  Kind kind;
  Member member;
  std::uint8_t text_length = 0;
};

// The variables of the header area in offset order; every byte not listed is not taken.
const std::vector<Field>& header_fields() {
  static const std::vector<Field> fields = {
      {94, Kind::Point3, &HV::INSBASE},
      {118, Kind::Bool16, &HV::PLINEGEN},
      {120, Kind::Point3, &HV::EXTMIN},
      {144, Kind::Point3, &HV::EXTMAX},
      {168, Kind::Point2, &HV::LIMMIN},
      {184, Kind::Point2, &HV::LIMMAX},
      {296, Kind::Bool16, &HV::ORTHOMODE},
      {298, Kind::Bool16, &HV::REGENMODE},
      {300, Kind::Bool16, &HV::FILLMODE},
      {302, Kind::Bool16, &HV::QTEXTMODE},
      {304, Kind::Short, &HV::DRAGMODE},
      {306, Kind::Real, &HV::LTSCALE},
      {314, Kind::Real, &HV::TEXTSIZE},
      {322, Kind::Real, &HV::TRACEWID},
      {342, Kind::Bool16, &HV::PSLTSCALE},
      {344, Kind::Short, &HV::TREEDEPTH},
      {356, Kind::Short, &HV::LUNITS},
      {358, Kind::Short, &HV::LUPREC},
      {378, Kind::Real, &HV::SKETCHINC},
      {386, Kind::Real, &HV::FILLETRAD},
      {394, Kind::Short, &HV::AUNITS},
      {396, Kind::Short, &HV::AUPREC},
      {400, Kind::Osmode, &HV::OSMODE},
      {402, Kind::Short, &HV::ATTMODE},
      {404, Kind::Text, &HV::MENU, 15},
      {419, Kind::Real, &HV::DIMSCALE},
      {427, Kind::Real, &HV::DIMASZ},
      {435, Kind::Real, &HV::DIMEXO},
      {443, Kind::Real, &HV::DIMDLI},
      {451, Kind::Real, &HV::DIMEXE},
      {459, Kind::Real, &HV::DIMTP},
      {467, Kind::Real, &HV::DIMTM},
      {475, Kind::Real, &HV::DIMTXT},
      {483, Kind::Real, &HV::DIMCEN},
      {491, Kind::Real, &HV::DIMTSZ},
      {499, Kind::Bool8, &HV::DIMTOL},
      {500, Kind::Bool8, &HV::DIMLIM},
      {501, Kind::Bool8, &HV::DIMTIH},
      {502, Kind::Bool8, &HV::DIMTOH},
      {503, Kind::Bool8, &HV::DIMSE1},
      {504, Kind::Bool8, &HV::DIMSE2},
      {505, Kind::ByteShort, &HV::DIMTAD},
      {506, Kind::Bool8, &HV::LIMCHECK},
      {553, Kind::Real, &HV::ELEVATION},
      {561, Kind::Real, &HV::THICKNESS},
      {739, Kind::Bool16, &HV::BLIPMODE},
      {741, Kind::ByteShort, &HV::DIMZIN},
      {742, Kind::Real, &HV::DIMRND},
      {750, Kind::Real, &HV::DIMDLE},
      {758, Kind::Text, &HV::DIMBLK, 33},
      {793, Kind::Short, &HV::COORDS},
      {795, Kind::Colour, &HV::CECOLOR},
      {799, Kind::Date, &HV::TDCREATE},
      {807, Kind::Date, &HV::TDUPDATE},
      {815, Kind::Date, &HV::TDINDWG},
      {823, Kind::Date, &HV::TDUSRTIMER},
      {831, Kind::Bool16, &HV::USRTIMER},
      {835, Kind::Skpoly, &HV::SKPOLY},
      {851, Kind::Real, &HV::ANGBASE},
      {859, Kind::Short, &HV::ANGDIR},
      {861, Kind::Short, &HV::PDMODE},
      {863, Kind::Real, &HV::PDSIZE},
      {871, Kind::Real, &HV::PLINEWID},
      {879, Kind::Short, &HV::USERI1},
      {881, Kind::Short, &HV::USERI2},
      {883, Kind::Short, &HV::USERI3},
      {885, Kind::Short, &HV::USERI4},
      {887, Kind::Short, &HV::USERI5},
      {889, Kind::Real, &HV::USERR1},
      {897, Kind::Real, &HV::USERR2},
      {905, Kind::Real, &HV::USERR3},
      {913, Kind::Real, &HV::USERR4},
      {921, Kind::Real, &HV::USERR5},
      {929, Kind::Bool8, &HV::DIMALT},
      {930, Kind::ByteShort, &HV::DIMALTD},
      {931, Kind::Bool8, &HV::DIMASO},
      {932, Kind::Bool8, &HV::DIMSHO},
      {933, Kind::Text, &HV::DIMPOST, 16},
      {949, Kind::Text, &HV::DIMAPOST, 16},
      {965, Kind::Real, &HV::DIMALTF},
      {973, Kind::Real, &HV::DIMLFAC},
      {981, Kind::Short, &HV::SPLINESEGS},
      {983, Kind::Bool16, &HV::SPLFRAME},
      {985, Kind::Bool16, &HV::ATTREQ},
      {987, Kind::Bool16, &HV::ATTDIA},
      {989, Kind::Real, &HV::CHAMFERA},
      {997, Kind::Real, &HV::CHAMFERB},
      {1005, Kind::Bool16, &HV::MIRRTEXT},
      {1017, Kind::CodePage, &HV::DWGCODEPAGE},
      {1019, Kind::Point3, &HV::UCSORG},
      {1043, Kind::Point3, &HV::UCSXDIR},
      {1067, Kind::Point3, &HV::UCSYDIR},
      {1115, Kind::Real, &HV::LENSLENGTH},
      {1123, Kind::Real, &HV::VIEWTWIST},
      {1149, Kind::Bool8, &HV::DIMTOFL},
      {1150, Kind::Text, &HV::DIMBLK1, 33},
      {1183, Kind::Text, &HV::DIMBLK2, 33},
      {1216, Kind::Bool8, &HV::DIMSAH},
      {1217, Kind::Bool8, &HV::DIMTIX},
      {1218, Kind::Bool8, &HV::DIMSOXD},
      {1219, Kind::Real, &HV::DIMTVP},
      {1262, Kind::HandSeed, &HV::HANDSEED},
      {1270, Kind::Short, &HV::SURFU},
      {1272, Kind::Short, &HV::SURFV},
      {1274, Kind::Short, &HV::SURFTYPE},
      {1276, Kind::Short, &HV::SURFTAB1},
      {1278, Kind::Short, &HV::SURFTAB2},
      {1292, Kind::Short, &HV::SPLINETYPE},
      {1308, Kind::Bool16, &HV::WORLDVIEW},
      {1329, Kind::Colour, &HV::DIMCLRD},
      {1331, Kind::Colour, &HV::DIMCLRE},
      {1333, Kind::Colour, &HV::DIMCLRT},
      {1335, Kind::Short, &HV::SHADEDGE},
      {1337, Kind::Short, &HV::SHADEDIF},
      {1503, Kind::Real, &HV::DIMTFAC},
      {1511, Kind::Point3, &HV::PUCSORG},
      {1535, Kind::Point3, &HV::PUCSXDIR},
      {1559, Kind::Point3, &HV::PUCSYDIR},
      {1585, Kind::Bool16, &HV::TILEMODE},
      {1587, Kind::Bool16, &HV::PLIMCHECK},
      {1591, Kind::Point3, &HV::PEXTMIN},
      {1615, Kind::Point3, &HV::PEXTMAX},
      {1639, Kind::Point2, &HV::PLIMMIN},
      {1655, Kind::Point2, &HV::PLIMMAX},
      {1671, Kind::Point3, &HV::PINSBASE},
      {1705, Kind::Short, &HV::MAXACTVP},
      {1707, Kind::Real, &HV::DIMGAP},
      {1715, Kind::Real, &HV::PELEVATION},
  };
  return fields;
}

void read_field(ByteCursor& cursor, const Field& field, const dxf::LegacyEncoding& encoding,
                HeaderVariables& header) {
  cursor.seek(field.offset);
  switch (field.kind) {
    case Kind::Point3: {
      const double x = cursor.f64(), y = cursor.f64(), z = cursor.f64();
      header.*std::get<Vector3 HV::*>(field.member) = Vector3{x, y, z};
      break;
    }
    case Kind::Point2: {
      const double x = cursor.f64(), y = cursor.f64();
      header.*std::get<Vector2 HV::*>(field.member) = Vector2{x, y};
      break;
    }
    case Kind::Real:
      header.*std::get<double HV::*>(field.member) = cursor.f64();
      break;
    case Kind::Short:
      header.*std::get<std::int16_t HV::*>(field.member) = cursor.i16();
      break;
    case Kind::Bool16:
      header.*std::get<bool HV::*>(field.member) = cursor.u16() != 0;
      break;
    case Kind::Bool8:
      header.*std::get<bool HV::*>(field.member) = cursor.u8() != 0;
      break;
    case Kind::ByteShort:
      header.*std::get<std::int16_t HV::*>(field.member) = cursor.u8();
      break;
    case Kind::Osmode:
      header.*std::get<std::int32_t HV::*>(field.member) = cursor.i16();
      break;
    case Kind::Text:
      header.*std::get<std::string HV::*>(field.member) =
          fixed_text(cursor.take(field.text_length), encoding, true);
      break;
    case Kind::Colour:
      // Negative: the index of the magnitude (at most 255); 258 and above: index 7.
      header.*std::get<Color HV::*>(field.member) = Color::from_index(cursor.i16());
      break;
    case Kind::Date: {
      const double day = cursor.u32();
      const double millis = cursor.u32();
      header.*std::get<double HV::*>(field.member) = day + millis / 86400000.0;
      break;
    }
    case Kind::Skpoly:
      header.*std::get<std::uint16_t HV::*>(field.member) = cursor.u16() != 0 ? 1 : 0;
      break;
    case Kind::CodePage:
      header.*std::get<std::string HV::*>(field.member) =
          std::string(dxf::dwg_code_page_name(cursor.u16()));
      break;
    case Kind::HandSeed:
      header.*std::get<Handle HV::*>(field.member) = Handle(big_endian_value(cursor.take(8)));
      break;
  }
}

}  // namespace

Result<R12Header> read_header(std::span<const std::uint8_t> file) {
  if (file.size() < kMinimumFileSize || std::memcmp(file.data(), "A", 1) != 0 ||
      (file[1] != 'C' && file[1] != 'D') || std::memcmp(file.data() + 2, "1009", 4) != 0) {
    return std::unexpected(invalid("Invalid AC1009 header"));
  }
  const std::uint16_t variable_count = load_u16(file, 17);
  if (variable_count != 204 && variable_count != 205) {
    return std::unexpected(
        invalid(fmt::format("Unsupported AC1009 header variable count: {}", variable_count)));
  }
  const std::size_t length = header_length(variable_count);
  // The file is at least 1741 bytes, so the CRC at 1723 or 1725 is inside it.
  if (r12_crc16(file.first(length), kCrcInitial) != load_u16(file, length)) {
    return std::unexpected(invalid("AC1009 header CRC mismatch"));
  }
  if (file.size() < length + 18 ||
      !std::equal(kEntitiesSentinel.begin(), kEntitiesSentinel.end(), file.begin() + length + 2)) {
    return std::unexpected(invalid("Missing AC1009 entity sentinel"));
  }

  R12Header out;
  out.variable_count = variable_count;
  out.maintenance_release = file[11];
  out.header = HeaderVariables::defaults();
  const std::uint16_t code_page = load_u16(file, 1017);
  const dxf::LegacyEncoding encoding = dxf::encoding_from_dwg_code_page(code_page);

  out.entities_start = load_u32(file, 20);
  out.entities_end = load_u32(file, 24);
  out.blocks_start = load_u32(file, 28);
  out.blocks_size = load_u32(file, 32) & 0x3FFFFFFFu;
  out.extras_start = load_u32(file, 36);
  out.extras_size = load_u32(file, 40) & 0x3FFFFFFFu;

  for (std::size_t i = 0; i < kTableDescriptorOffsets.size(); ++i) {
    const std::size_t at = kTableDescriptorOffsets[i];
    R12TableDescriptor& table = out.tables[i];
    table.record_size = load_u16(file, at);
    table.record_count = load_u16(file, at + 2);
    table.flags = load_u16(file, at + 4);
    table.offset = load_u32(file, at + 6);
    if (table.record_count == 0) continue;
    // At most 0xFFFF * 0xFFFF + 0xFFFFFFFF: no overflow in 64 bits.
    const std::uint64_t end = std::uint64_t{table.record_size} * table.record_count + table.offset;
    if (table.record_size == 0 || end > file.size()) {
      return std::unexpected(invalid("AC1009 table exceeds file bounds"));
    }
  }

  ByteCursor cursor(file.first(length));
  for (const Field& field : header_fields()) read_field(cursor, field, encoding, out.header);
  if (variable_count == 205) {
    cursor.seek(1723);
    out.header.VISRETAIN = cursor.u16() != 0;
  }

  const std::uint64_t header_end = length + 18;
  if (out.entities_start < header_end || out.entities_end < out.entities_start ||
      out.entities_end > file.size()) {
    return std::unexpected(invalid("Invalid AC1009 entity bounds"));
  }
  return out;
}

}  // namespace draftkit::dwg::r12
