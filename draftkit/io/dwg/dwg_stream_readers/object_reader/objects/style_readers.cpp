/*
 * Decodes the bodies of MLINESTYLE, VISUALSTYLE and MLEADERSTYLE in stored order, with the DWG
 * family or DXF release choosing the optional fields. Visual styles have two layouts. Before AC24
 * there is a fixed run of fields whose 24 loose values are pushed as properties with operation 1.
 * From AC24 there is a positional list read by letter codes, each value followed by a BS
 * operation. Both layouts fill a few fixed face and edge fields, and the newer one takes them from
 * fixed list positions. Colours keep only the colour, without the names the CMC carries.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/style_readers.h"

#include <string_view>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::read_bs;

// Any names read with the colour are dropped.
Color read_cmc(DwgMergedReader& r) { return r.read_cm_color_with_names().color; }

// The value kinds of the newer visual-style layout, one letter per property: I integer, D double,
// C colour, B bool, T text.
constexpr std::string_view kCoreKinds = "IIIIDDCIICCIIDICDIIICIIIBIDI";
constexpr std::string_view kExtendedKinds = "BBBBBBBBBIDDICIICBIIIBICDITBDD";
// kCoreKinds has 28 letters, read in order from AC24, and kExtendedKinds adds 30 more from AC1027,
// 58 in all; these asserts tie the string lengths to VisualStyle's counts, so the positional
// indexes stay valid.
static_assert(kCoreKinds.size() == VisualStyle::kCoreCount);
static_assert(kExtendedKinds.size() == VisualStyle::kExtendedCount);

VisualStyleProperty read_flagged_property(DwgMergedReader& r, char kind) {
  switch (kind) {
    case 'D':
      return read_double_property(r);
    case 'B':
      return read_bool_property(r);
    default:
      break;
  }
  VisualStyleProperty p;
  if (kind == 'I') {
    p.value = r.read_bit_long();
  } else if (kind == 'C') {
    p.value = read_cmc(r);
  } else {
    p.value = r.read_text();
  }
  p.operation = r.read_bit_short();
  return p;
}

// A legacy value taken from an integer property of the newer list; 0 for any other kind.
std::int32_t integer_of(const VisualStyleProperty& p) {
  const auto* v = std::get_if<std::int32_t>(&p.value);
  return v != nullptr ? *v : 0;
}

void read_legacy_visual_style(DwgMergedReader& r, DwgVersion family, VisualStyle& s) {
  auto& list = s.properties;
  // Each loose legacy value becomes a property with operation 1.
  const auto add = [&list](VisualStyleValue v) { list.push_back({std::move(v), 1}); };
  // Keeps the low 16 bits: a BL of 70001 becomes 4465.
  const auto low16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
  s.face_lighting_model = low16(r.read_bit_long());
  s.face_lighting_quality = low16(r.read_bit_long());
  s.face_color_mode = low16(r.read_bit_long());
  add(r.read_bit_double());
  add(r.read_bit_double());
  add(read_cmc(r));
  s.face_modifiers = r.read_bit_long();
  s.edge_model = r.read_bit_long();
  s.edge_style = r.read_bit_long();
  add(read_cmc(r));                                        // P3
  add(read_cmc(r));                                        // P4
  add(r.read_bit_long());                                  // P5
  add(r.read_bit_double());                                // P6
  add(r.read_bit_long());                                  // P7
  add(read_cmc(r));                                        // P8
  add(r.read_bit_double());                                // P9
  add(r.read_bit_short());                                 // P10
  add(r.read_bit_short());                                 // P11
  add(r.read_bit_long());                                  // P12
  add(read_cmc(r));                                        // P13
  add(r.read_bit_short());                                 // P14
  // The RC is widened to int32, so P15 holds an integer; 200 reads as 200.
  add(static_cast<std::int32_t>(r.read_byte()));           // P15
  add(r.read_bit_short());                                 // P16
  add(r.read_bit());                                       // P17
  add(r.read_bit_short());                                 // P18
  add(r.read_bit_short());                                 // P19
  add(r.read_bit_long());                                  // P20
  add(r.read_bit_long());                                  // P21
  add(r.read_bit_long());                                  // P22
  // Families other than AC21 store no P23, and pushing 0.0 keeps the list at 24 entries so the
  // positions match across families.
  add(family == DwgVersion::AC21 ? r.read_bit_double() : 0.0);  // P23
  s.internal_flag = r.read_bit();
}

}  // namespace

DwgMLineStyleData read_mlinestyle(DwgMergedReader& r, DxfVersion version) {
  DwgMLineStyleData d;
  d.name = r.read_text();
  d.description = r.read_text();
  d.flags = read_bs(r);
  d.fill_color = read_cmc(r);
  d.start_angle = r.read_bit_double();
  d.end_angle = r.read_bit_double();
  // The element count is a single RC, so there can be at most 255 elements.
  const std::uint8_t count = r.read_byte();
  entities::detail::reserve_items(d.elements, count, 6, r);
  // The loop stops once the reader has an error, so a truncated record does not keep appending
  // zeroed elements.
  for (std::uint8_t k = 0; k < count && !r.has_error(); ++k) {
    MLineStyleElementData e;
    e.offset = r.read_bit_double();
    e.color = read_cmc(r);
    if (version >= DxfVersion::AC1032) {
      e.line_type = r.read_handle().value;
    } else {
      // Older files hold a BS index, which is sign-extended through int64 before becoming
      // unsigned: a raw 0x8000 becomes -32768 and is stored as 0xFFFFFFFFFFFF8000.
      e.line_type = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.read_bit_short()));
    }
    d.elements.push_back(e);
  }
  return d;
}

VisualStyleProperty read_bool_property(DwgMergedReader& r) {
  VisualStyleProperty p;
  p.value = r.read_bit();
  p.operation = r.read_bit_short();
  return p;
}

VisualStyleProperty read_double_property(DwgMergedReader& r) {
  VisualStyleProperty p;
  p.value = r.read_bit_double();
  p.operation = r.read_bit_short();
  return p;
}

VisualStyle read_visual_style(DwgMergedReader& r, DwgVersion family, DxfVersion version) {
  VisualStyle s;
  // Reserves space for the largest list, 58 entries.
  s.properties.reserve(VisualStyle::kFullCount);
  s.description = r.read_text();
  // The style type keeps only the low 16 bits of its BL, so 70000 becomes 4464.
  s.style_type = static_cast<std::int16_t>(r.read_bit_long());
  // Families before AC24 use the legacy layout and return at once, skipping the positional mapping
  // below.
  if (family < DwgVersion::AC24) {
    read_legacy_visual_style(r, family, s);
    return s;
  }
  s.value_177 = r.read_bit_short();
  s.internal_flag = r.read_bit();
  for (const char kind : kCoreKinds) s.properties.push_back(read_flagged_property(r, kind));
  if (version >= DxfVersion::AC1027) {
    for (const char kind : kExtendedKinds) s.properties.push_back(read_flagged_property(r, kind));
  }
  // Positions 0 to 3, 7 and 8 are 'I' in kCoreKinds, so integer_of yields their BL values, which
  // are zero on a short record.
  const auto& p = s.properties;
  s.face_lighting_model = static_cast<std::int16_t>(integer_of(p[0]));
  s.face_lighting_quality = static_cast<std::int16_t>(integer_of(p[1]));
  s.face_color_mode = static_cast<std::int16_t>(integer_of(p[2]));
  s.face_modifiers = integer_of(p[3]);
  s.edge_model = integer_of(p[7]);
  s.edge_style = integer_of(p[8]);
  return s;
}

DwgMultiLeaderStyleData read_multileader_style(DwgMergedReader& r, DwgVersion family,
                                               DxfVersion version) {
  DwgMultiLeaderStyleData d;
  // The leading version BS and the three trailing attachment codes both exist only from AC24.
  const bool r2010 = family >= DwgVersion::AC24;
  if (r2010) r.read_bit_short();  // the style's version, not kept
  d.content_type = read_bs(r);
  d.multileader_draw_order = read_bs(r);
  d.leader_draw_order = read_bs(r);
  d.max_leader_points = r.read_bit_long();
  d.first_segment_angle = r.read_bit_double();
  d.second_segment_angle = r.read_bit_double();
  d.leader_line_type = read_bs(r);
  d.leader_line_color = read_cmc(r);
  d.leader_line_type_handle = r.read_handle();
  d.leader_line_weight = r.read_bit_long();
  d.landing_enabled = r.read_bit();
  d.landing_gap = r.read_bit_double();
  d.dogleg_enabled = r.read_bit();
  d.dogleg_length = r.read_bit_double();
  d.description = r.read_text();
  d.arrowhead = r.read_handle();
  d.arrowhead_size = r.read_bit_double();
  d.default_text = r.read_text();
  d.text_style = r.read_handle();
  d.text_left_attachment = read_bs(r);
  d.text_right_attachment = read_bs(r);
  d.text_angle_type = read_bs(r);
  d.text_alignment_type = read_bs(r);
  d.text_color = read_cmc(r);
  d.text_height = r.read_bit_double();
  d.text_frame_enabled = r.read_bit();
  d.text_always_left = r.read_bit();
  d.align_space = r.read_bit_double();
  d.block_content = r.read_handle();
  d.block_content_color = read_cmc(r);
  d.block_content_scale = r.read_3bit_double();
  d.block_scale_enabled = r.read_bit();
  d.block_content_rotation = r.read_bit_double();
  d.block_rotation_enabled = r.read_bit();
  d.block_connection_type = read_bs(r);
  d.scale = r.read_bit_double();
  d.property_changed = r.read_bit();
  d.annotative = r.read_bit();
  d.break_gap = r.read_bit_double();
  if (r2010) {
    d.text_attachment_direction = read_bs(r);
    d.bottom_text_attachment = read_bs(r);
    d.top_text_attachment = read_bs(r);
  }
  // The extra bit depends on the DXF release, not the family: AC24 with AC1027 reads it, and
  // AC1024 does not.
  if (version >= DxfVersion::AC1027) d.extra_bit = r.read_bit();
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
