// DIMSTYLE table records: most codes fill one setting each, so they are a table.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <absl/container/flat_hash_map.h>

#include "draftkit/io/dxf/reader/tables/records_readers.h"

namespace draftkit::dxf {

namespace {

using D = DimStyle;

// Each form decides how the value is parsed and which pointer type the row holds. apply_setting
// picks the variant alternative by form, so a row whose form and field type disagree makes
// std::get throw bad_variant_access.
enum class Form : std::uint8_t { Text, Real, Angle, Int16, Flag, Handle };

using Setting = std::variant<std::string D::*, double D::*, std::int16_t D::*, bool D::*, draftkit::Handle D::*>;

// One table row: the group code, how to parse its value, and the DimStyle member it fills.
struct CodeSetting {
  std::int32_t code;
  Form form;
  Setting field;
};

// Codes 5, 70, 90, 105 and 1001 have rules of their own (see read_dim_style_record).
const CodeSetting kSettings[] = {
    {2, Form::Text, &D::name},
    {3, Form::Text, &D::dimpost},
    {4, Form::Text, &D::dimapost},
    {6, Form::Text, &D::dimblk1},
    {7, Form::Text, &D::dimblk2},
    {40, Form::Real, &D::dimscale},
    {41, Form::Real, &D::dimasz},
    {42, Form::Real, &D::dimexo},
    {43, Form::Real, &D::dimdli},
    {44, Form::Real, &D::dimexe},
    {45, Form::Real, &D::dimrnd},
    {46, Form::Real, &D::dimdle},
    {47, Form::Real, &D::dimtp},
    {48, Form::Real, &D::dimtm},
    {49, Form::Real, &D::dimfxl},
    {50, Form::Angle, &D::dimjogang},
    {69, Form::Int16, &D::dimtfill},
    {71, Form::Flag, &D::dimtol},
    {72, Form::Flag, &D::dimlim},
    {73, Form::Flag, &D::dimtih},
    {74, Form::Flag, &D::dimtoh},
    {75, Form::Flag, &D::dimse1},
    {76, Form::Flag, &D::dimse2},
    {77, Form::Int16, &D::dimtad},
    {78, Form::Int16, &D::dimzin},
    {79, Form::Int16, &D::dimazin},
    {140, Form::Real, &D::dimtxt},
    {141, Form::Real, &D::dimcen},
    {142, Form::Real, &D::dimtsz},
    {143, Form::Real, &D::dimaltf},
    {144, Form::Real, &D::dimlfac},
    {145, Form::Real, &D::dimtvp},
    {146, Form::Real, &D::dimtfac},
    {147, Form::Real, &D::dimgap},
    {148, Form::Real, &D::dimaltrnd},
    {170, Form::Flag, &D::dimalt},
    {171, Form::Int16, &D::dimaltd},
    {172, Form::Flag, &D::dimtofl},
    {173, Form::Flag, &D::dimsah},
    {174, Form::Flag, &D::dimtix},
    {175, Form::Flag, &D::dimsoxd},
    {176, Form::Int16, &D::dimclrd},
    {177, Form::Int16, &D::dimclre},
    {178, Form::Int16, &D::dimclrt},
    {179, Form::Int16, &D::dimadec},
    {270, Form::Int16, &D::dimunit},
    {271, Form::Int16, &D::dimdec},
    {272, Form::Int16, &D::dimtdec},
    {273, Form::Int16, &D::dimaltu},
    {274, Form::Int16, &D::dimalttd},
    {275, Form::Int16, &D::dimaunit},
    {276, Form::Int16, &D::dimfrac},
    {277, Form::Int16, &D::dimlunit},
    {278, Form::Int16, &D::dimdsep},
    {279, Form::Int16, &D::dimtmove},
    {280, Form::Int16, &D::dimjust},
    {281, Form::Flag, &D::dimsd1},
    {282, Form::Flag, &D::dimsd2},
    {283, Form::Int16, &D::dimtolj},
    {284, Form::Int16, &D::dimtzin},
    {285, Form::Int16, &D::dimaltz},
    {286, Form::Int16, &D::dimalttz},
    {287, Form::Int16, &D::dimfit},
    {288, Form::Flag, &D::dimupt},
    {289, Form::Int16, &D::dimatfit},
    {290, Form::Flag, &D::dimfxlon},
    {294, Form::Flag, &D::dimtxtdirection},
    {295, Form::Flag, &D::dimtxtdirection},
    {340, Form::Handle, &D::dimtxsty},
    {341, Form::Handle, &D::dimldrblk},
    {342, Form::Handle, &D::dimblk_handle},
    {343, Form::Handle, &D::dimblk1_handle},
    {344, Form::Handle, &D::dimblk2_handle},
    {345, Form::Handle, &D::dimltype},
    {346, Form::Handle, &D::dimltex1},
    {347, Form::Handle, &D::dimltex2},
    {371, Form::Int16, &D::dimlwd},
    {372, Form::Int16, &D::dimlwe},
};

// The index is built on the first call from kSettings and reused. Codes missing from it return
// null and fall through to the special cases in read_dim_style_record.
const CodeSetting* find_setting(std::int32_t code) {
  static const absl::flat_hash_map<std::int32_t, const CodeSetting*> index = [] {
    absl::flat_hash_map<std::int32_t, const CodeSetting*> map;
    for (const CodeSetting& setting : kSettings) map.emplace(setting.code, &setting);
    return map;
  }();
  const auto it = index.find(code);
  return it == index.end() ? nullptr : it->second;
}

void apply_setting(const CodeSetting& setting, const DxfCodePair& pair, DimStyle& style) {
  switch (setting.form) {
    case Form::Text:
      // Text is stored as given, even when empty. Every other form leaves the field unchanged when
      // its value fails to parse.
      style.*std::get<std::string D::*>(setting.field) = std::string(pair.text());
      break;
    case Form::Real:
      if (const auto v = pair.as_f64()) style.*std::get<double D::*>(setting.field) = *v;
      break;
    case Form::Angle:
      // The file gives degrees, and the field holds radians.
      if (const auto v = table_value::angle(pair)) style.*std::get<double D::*>(setting.field) = *v;
      break;
    case Form::Int16:
      // A value outside -32768..32767 leaves the setting unchanged.
      if (const auto v = table_value::i16(pair)) style.*std::get<std::int16_t D::*>(setting.field) = *v;
      break;
    case Form::Flag:
      if (const auto v = table_value::flag(pair)) style.*std::get<bool D::*>(setting.field) = *v;
      break;
    case Form::Handle:
      if (const auto v = table_value::handle(pair)) style.*std::get<draftkit::Handle D::*>(setting.field) = *v;
      break;
  }
}

// The start of every record: the standard style with the settings a DXF record leaves out.
DimStyle record_start() {
  // Any setting a record never names keeps the value set here, not the one from
  // DimStyle::standard() alone.
  DimStyle style = DimStyle::standard();
  style.dimdli = 0.38;
  style.dimgap = 0.09;
  style.dimexe = 0.18;
  style.dimexo = 0.0625;
  style.dimsah = false;
  style.dimtad = 0;
  style.dimtih = true;
  style.dimtoh = true;
  style.dimtolj = 1;
  style.dimtzin = 0;
  style.dimdec = 4;
  style.dimzin = 0;
  style.dimaltd = 2;
  style.dimalttd = 2;
  style.dimtdec = 4;
  return style;
}

}  // namespace

Result<void> read_dim_style_record(DxfStreamReader& stream, TablesTarget& target, RecordContext& context) {
  // flags_seen tells the record's first 70 (its table flags) from later ones (the text fill
  // colour).
  DimStyle style = record_start();
  bool flags_seen = false;
  // Code 5 is the DIMBLK name here, so only the first 105 names the record for its extended data.
  context.handle_text_decided = true;
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    // The table is looked up first, so codes handled by the switch below must never be added to
    // kSettings or they would stop reaching their special rules.
    if (const CodeSetting* setting = find_setting(code)) {
      apply_setting(*setting, pair, style);
      return {};
    }
    switch (code) {
      case 5:
        style.dimblk = std::string(pair.text());
        break;
      case 105:
        // Only the first 105 sets the trimmed handle text, but every readable 105 sets
        // style.handle, read untrimmed. So " 1A" names the record "1A" for its extended data yet
        // gives no handle.
        if (!context.handle_text) context.handle_text = std::string(trim_white_space(pair.text()));
        if (const auto h = table_value::handle(pair)) style.handle = *h;
        break;
      case 70:
        if (const auto v = table_value::i16(pair)) {
          // Example: a first 70 of 16 then a 70 of 2 give xref_dependent true and dimtfillclr 2.
          if (!flags_seen) {
            style.xref_dependent = (*v & 16) != 0;
            style.xref_resolved = (*v & 32) != 0;
            style.referenced = (*v & 64) != 0;
          } else {
            style.dimtfillclr = *v;
          }
        }
        // Set even when the value fails to parse, so an unreadable first 70 still sends the next
        // 70 to the fill colour.
        flags_seen = true;
        break;
      case 90:
        if (const auto b = pair.as_bool()) {
          style.dimarcsym = *b ? 1 : 0;
        } else if (const auto v = pair.as_i64();
                   v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
          // Only the low 16 bits are kept, as a signed value: 65537 gives 1 and 65535 gives -1.
          // Values outside the 32-bit range are ignored.
          style.dimarcsym = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(*v) & 0xFFFFu));
        }
        break;
      case 1001:
        // Only "AcadAnnotative" is parsed as a whole. Other applications' pairs reach this loop
        // one by one and fall to the default case.
        if (pair.text() == "AcadAnnotative") {
          auto annotative = read_annotative_flag(stream, std::move(pair));
          if (!annotative) return std::unexpected(std::move(annotative.error()));
          style.annotative = *annotative;
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return read;
  // The name is resolved only against text styles already in target.text_styles. With no match,
  // text_style_name keeps its starting value.
  if (!style.dimtxsty.is_null()) {
    for (const auto& [key, text_style] : target.text_styles) {
      if (text_style.handle == style.dimtxsty) {
        style.text_style_name = text_style.name;
        break;
      }
    }
  }
  target.dim_styles.insert_or_replace(std::move(style));
  return {};
}

}  // namespace draftkit::dxf
