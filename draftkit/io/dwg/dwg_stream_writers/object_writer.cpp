/*
 * Writes the solid-model data of REGION, 3DSOLID and BODY records. It writes an empty flag, one
 * SAT or SAB block, the wireframe with its wires and silhouettes, an optional nested modeler-data
 * block, materials from AC21 and a trailer after AC1024. All of it goes to the main stream, except
 * the material handles of data that is not embedded. One of the two create functions fixes the
 * family, release, encoding and Julian date. sat_to_sab and its calendar helpers turn that date
 * into the SAT header's date text.
 */
#include "draftkit/io/dwg/dwg_stream_writers/object_writer.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/acis/writer.h"
#include "draftkit/objects/class_object.h"
#include "draftkit/objects/class_object/data_table.h"
#include "draftkit/objects/object_type.h"

namespace draftkit::dwg {
namespace {

// The BL the readers take as the end of a block list: 0, written as code 10.
void write_end_of_blocks(DwgBitWriter& w) { w.write_2bits(2); }

// One SAT block: its byte count, the bytes with every byte in [33, `last`] mapped to 159 - c,
// and the end of the block list.
void write_sat_block(DwgBitWriter& w, std::string_view text, std::uint8_t last) {
  // Applying the map twice restores a byte: 33 maps to 126 and 126 to 33. With last 255, 159 - c
  // goes negative above 159 and the cast wraps it, so 200 becomes 215.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  for (std::uint8_t& c : bytes) {
    if (c >= 33 && c <= last) c = static_cast<std::uint8_t>(159 - c);
  }
  // The length is the byte count, which the map leaves unchanged; an empty text writes BL 0 and no
  // bytes.
  w.write_bit_long(static_cast<std::uint32_t>(bytes.size()));
  w.write_bytes(bytes);
  write_end_of_blocks(w);
}

// The text of the main block: the SAT text, or the text of the SAB bytes; releases before
// AC1018 state the 7.0 layout as 400.
std::string main_block_text(const AcisData& data, DwgVersion family) {
  std::string text = data.sat;
  // With no SAT text, the SAB bytes are read and written out as SAT; if they do not read, the text
  // stays empty.
  if (text.empty() && !data.sab.empty()) {
    if (auto read = acis::SabReader::read_with_consumed(data.sab)) {
      text = acis::SatWriter::write(read->document);
    }
  }
  // Only a header of exactly 7.0.0 changes, and only its major number; text that fails to parse is
  // kept as it was.
  if (family == DwgVersion::AC12 || family == DwgVersion::AC15) {
    if (auto parsed = acis::SatParser::parse(text)) {
      const acis::SatHeader& h = parsed->header;
      if (h.version_major == 7 && h.version_minor == 0 && h.version_point == 0) {
        parsed->header.version_major = 4;
        text = acis::SatWriter::write(*parsed);
      }
    }
  }
  // After the terminator is stripped, each LF becomes CR LF; the reserve allows for about one line
  // break per 16 characters and affects only allocation.
  const std::string cut = acis::strip_sat_terminator(text);
  std::string out;
  out.reserve(cut.size() + cut.size() / 16);
  for (const char c : cut) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void write_wires(DwgBitWriter& w, const std::vector<Wire>& wires) {
  w.write_bit_long(static_cast<std::uint32_t>(wires.size()));
  for (const Wire& wire : wires) write_acis_wire(w, wire);
}

// The wireframe part; false when it wrote only its leading 0 bit.
bool write_wireframe(DwgBitWriter& w, DxfVersion release, Vector3 point, const AcisData& data) {
  // The display bit is set by the wireframe flag, by any data before AC1027, by a nonzero point,
  // by any wires or by a nonzero isoline count. Otherwise the bit only tells whether silhouettes
  // follow.
  const bool has_data = !data.sat.empty() || !data.sab.empty();
  const bool zero_point = point == Vector3{};
  const bool display = data.wireframe || (has_data && release < DxfVersion::AC1027) ||
                       !zero_point || !data.wires.empty() || data.isoline_count != 0;
  if (!display) {
    const bool silhouettes = !data.silhouettes.empty();
    w.write_bit(silhouettes);
    // Nothing more is written in this case, and the false return lets write_acis_data skip the
    // nested block from AC1027 on.
    if (!silhouettes) return false;
  } else {
    w.write_bit(true);
  }
  // point_present keeps an explicit zero point, which is written even though it equals the
  // default.
  const bool with_point = !zero_point || data.point_present;
  w.write_bit(with_point);
  if (with_point) w.write_3bit_double(point);
  w.write_bit_long(static_cast<std::uint32_t>(data.isoline_count));
  // wires_present likewise writes the wire list when it is empty, as a count of 0.
  const bool with_wires = data.wires_present || !data.wires.empty();
  w.write_bit(with_wires);
  if (with_wires) write_wires(w, data.wires);
  w.write_bit_long(static_cast<std::uint32_t>(data.silhouettes.size()));
  for (const Silhouette& s : data.silhouettes) {
    // Viewport ids are BLL from AC1027 on and BL before.
    if (release >= DxfVersion::AC1027) {
      w.write_bit_long_long(static_cast<std::uint64_t>(s.viewport_id));
    } else {
      w.write_bit_long(static_cast<std::uint32_t>(s.viewport_id));
    }
    w.write_3bit_double(s.view_target);
    w.write_3bit_double(s.view_direction);
    w.write_3bit_double(s.up_direction);
    w.write_bit(s.perspective);
    const bool silhouette_wires = s.has_wires || !s.wires.empty();
    w.write_bit(silhouette_wires);
    if (silhouette_wires) write_wires(w, s.wires);
  }
  return true;
}

// The second modeler-data block: 1 for none, else 0, the skipped bit and the block.
void write_nested(DwgBitWriter& w, const AcisData& data) {
  if (!data.modeler_data) {
    w.write_bit(true);
    return;
  }
  // Only the nested data's SAT or SAB is written; its wireframe, materials, trailer and any deeper
  // modeler_data are not.
  const AcisData& nested = **data.modeler_data;
  w.write_bit(false);
  w.write_bit(false);
  // The nested block uses the full 33..255 map, unlike the main block's 33..126. SAB is written
  // only when the data is flagged binary and the bytes are non-empty.
  if (nested.is_binary && !nested.sab.empty()) {
    w.write_bit_short(2);
    w.write_bytes(nested.sab);
  } else {
    w.write_bit_short(1);
    write_sat_block(w, acis::strip_sat_terminator(nested.sat), 255);
  }
}

void write_trailer(DwgBitWriter& w, const AcisData& data) {
  // A missing trailer writes the fields of a default AcisTrailer.
  const AcisTrailer t = data.trailer.value_or(AcisTrailer{});
  w.write_bit(t.flag);
  w.write_bit_long(t.first);
  w.write_bit_short(t.second);
  w.write_bit_short(t.third);
  w.write_bytes(t.raw);
  w.write_bit_long(t.fourth);
}

// Days since 1970-01-01 to (year, month, day) of the proleptic Gregorian calendar.
void civil_from_days(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  // Shifts day 0 to 0000-03-01 so each year ends with February and its leap day; an era is 400
  // years, or 146097 days. For z = 0 this gives 719468, era 4, doe 135080, yoe 369, doy 306 and mp
  // 10. That yields day 1, month 1 and year 369 + 1600 + 1 = 1970.
  z += 719468;
  // The subtraction makes the division round down for negative z, so eras before 0000-03-01 count
  // below 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// "Thu Jan  1 00:00:00 1970" for the moment `seconds` after 1970-01-01 00:00:00.
std::string sat_date(std::int64_t seconds) {
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Floors the division for negative input: -1 seconds gives days -1 and rest 86399, that is
  // 1969-12-31 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 1;
  unsigned day = 1;
  civil_from_days(days, year, month, day);
  // 1970-01-01 was a Thursday.
  const std::int64_t weekday = ((days % 7) + 7 + 4) % 7;
  // {:>2} pads the day with a space, so day 1 prints as " 1" after the month.
  return fmt::format("{} {} {:>2} {:02}:{:02}:{:02} {}", kWeekdays[weekday], kMonths[month - 1], day,
                     rest / 3600, rest / 60 % 60, rest % 60, year);
}

}  // namespace

Result<DwgObjectWriter> DwgObjectWriter::create(const CadDocument& document) {
  // A release that has no family fails here, before any object is checked.
  auto family = DwgVersion::from_dxf_version(document.version);
  if (!family) return std::unexpected(std::move(family.error()));
  // A data table is written cell by cell from its column types and row count, so one that does
  // not hold together is refused before anything is written.
  for (const auto& [handle, object] : document.objects) {
    // Only class objects holding a DataTable are checked; the first one that fails validation ends
    // the loop, and its error is returned.
    const auto* record = object_as<ClassObject>(object);
    if (record == nullptr) continue;
    if (const auto* table = std::get_if<DataTable>(&record->data.value)) {
      if (auto valid = DataTable::validate(*table); !valid) {
        return std::unexpected(std::move(valid.error()));
      }
    }
  }
  // The code page becomes an index and then an encoding; TDCREATE becomes the Julian date used to
  // date converted SAT.
  const dxf::LegacyEncoding encoding =
      dxf::encoding_from_dwg_code_page(dxf::dwg_code_page_index(document.header.DWGCODEPAGE));
  return DwgObjectWriter(*family, document.version, encoding, document.header.TDCREATE);
}

Result<DwgObjectWriter> DwgObjectWriter::create(DxfVersion release) {
  auto family = DwgVersion::from_dxf_version(release);
  if (!family) return std::unexpected(std::move(family.error()));
  // A Julian date of 0 leaves converted SAT undated, since sat_to_sab adds a date only above 0.
  return DwgObjectWriter(*family, release, dxf::LegacyEncoding::windows_1252(), 0.0);
}

void write_acis_wire(DwgBitWriter& w, const Wire& wire) {
  w.write_byte(wire.wire_type);
  w.write_bit_long(static_cast<std::uint32_t>(wire.selection_marker));
  // Index colours keep their index, by-block becomes 0, and every other colour is written as 256.
  const std::uint16_t color = wire.color.is_index()      ? wire.color.index_value()
                              : wire.color.is_by_block() ? 0
                                                         : 256;
  w.write_bit_short(color);
  w.write_bit_long(static_cast<std::uint32_t>(wire.acis_index));
  w.write_bit_long(static_cast<std::uint32_t>(wire.points.size()));
  for (const Vector3& p : wire.points) w.write_3bit_double(p);
  w.write_bit(wire.transform_present);
  // Without a transform, the wire ends after its points.
  if (!wire.transform_present) return;
  w.write_3bit_double(wire.x_axis);
  w.write_3bit_double(wire.y_axis);
  w.write_3bit_double(wire.z_axis);
  w.write_3bit_double(wire.translation);
  w.write_3bit_double(wire.scale);
  w.write_bit(wire.rotate);
  w.write_bit(wire.reflect);
  w.write_bit(wire.shear);
}

void write_acis_data(DwgObjectWriter& writer, Vector3 point, const AcisData& input, bool embedded) {
  DwgMergedWriter& out = writer.writer();
  DwgBitWriter& w = out.main();
  const DwgVersion family = writer.family();
  const DxfVersion release = writer.release();

  // From AC1018 on SAT text that parses is written as SAB.
  const AcisData* data = &input;
  AcisData converted;
  // Conversion needs text that parses; otherwise the SAT text is written as it is. converted is a
  // copy, so input is left unchanged.
  if (family >= DwgVersion::AC18 && !input.is_binary && !input.sat.empty()) {
    if (auto parsed = acis::SatParser::parse(input.sat)) {
      converted = input;
      converted.is_binary = true;
      // The parsed document is moved into sat_to_sab, which dates it with the writer's Julian date
      // when its header has no date.
      converted.sab = sat_to_sab(std::move(*parsed), writer.julian_date());
      data = &converted;
    }
  }

  const bool empty = data->sat.empty() && data->sab.empty();
  // Binary needs both the flag and SAB bytes, so data flagged binary with empty SAB but some SAT
  // is written as text.
  const bool binary = data->is_binary && !data->sab.empty();
  w.write_bit(empty);
  if (!empty) {
    w.write_bit(!binary);
    if (binary) {
      w.write_bit_short(2);
      // The bytes from sab_for_save follow BS 2 directly, with no length and no end-of-blocks
      // code, unlike the text block.
      w.write_bytes(acis::sab_for_save(*data));
    } else {
      w.write_bit_short(1);
      write_sat_block(w, main_block_text(*data, family), 126);
    }
  }
  const bool wrote = write_wireframe(w, release, point, *data);
  // From AC1027 on, a record that is not embedded and whose wireframe wrote only its leading bit
  // has no nested block.
  if (embedded || release < DxfVersion::AC1027 || wrote) write_nested(w, *data);
  if (family >= DwgVersion::AC21) {
    if (binary) {
      w.write_bit_long(static_cast<std::uint32_t>(data->materials.size()));
      // Material handles go to the handle stream, or to main when embedded, so that an embedded
      // encoding is one stream.
      DwgBitWriter& handles = embedded ? w : out.handles();
      for (const AcisMaterial& m : data->materials) {
        w.write_bit_long(static_cast<std::uint32_t>(m.first));
        w.write_bit_long(static_cast<std::uint32_t>(m.second));
        handles.write_handle(5, m.material_handle.value_or(Handle{}).value);
      }
    } else {
      // Text data writes BL 0 in place of the material count.
      write_end_of_blocks(w);
    }
  }
  if (release > DxfVersion::AC1024) write_trailer(w, *data);
}

std::vector<std::uint8_t> sat_to_sab(acis::SatDocument document, double julian_date) {
  // Beyond this the moment is far outside any calendar a file states.
  constexpr double kMaxSeconds = 1e15;
  if (document.header.date.empty() && julian_date > 0.0) {
    // Converts the Julian date to Unix seconds, rounded. 2440588.0 gives 0, and 2451545.25 gives
    // 10957.25 days, which is 2000-01-01 06:00:00.
    const double seconds = std::round((julian_date - 0.5 - 2440587.5) * 86400.0);
    // The bound keeps the cast to std::int64_t in range; beyond it the date is left empty.
    if (std::fabs(seconds) <= kMaxSeconds) {
      document.header.date = sat_date(static_cast<std::int64_t>(seconds));
    }
  }
  return acis::SabWriter::write(document);
}

}  // namespace draftkit::dwg
