/*
 * Decodes MULTILEADER entities and their context data from a merged DWG reader. read_multileader
 * reads a class version on AC24 and later, then the context data, then the entity-wide style
 * fields, attributes and trailing settings. In the context data, leader roots hold leader lines,
 * whose break infos hold start/end point pairs. On families before AC24 the leader lines carry no
 * style of their own. For those, read_multileader copies its own line style into every line once
 * the context and style fields are read, then reads an arrowhead-override list. Several enumerated
 * shorts are narrowed to known values with a fallback, so out-of-range values of those fields are
 * replaced.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::kMinPointBits;
using detail::more_items;
using detail::optional_handle;
using detail::read_bs;
using detail::reserve_items;

namespace {

// The fewest main-stream bits of the list items, for bounding what a count may reserve: a point
// pair is six BD codes, a leader line three BL counts, a break info two BL, a root its two flags,
// two points, three BL counts and a BD.
constexpr std::int64_t kMinPairBits = 12;
constexpr std::int64_t kMinLeaderLineBits = 6;
constexpr std::int64_t kMinBreakInfoBits = 4;
// Worked total for a root: 2 flag bits + 2 points at 6 bits + 3 BL at 2 bits + 1 BD at 2 bits = 2
// + 12 + 6 + 2 = 22.
constexpr std::int64_t kMinLeaderRootBits = 22;

// Text attachments beyond the last known one (10) read as the middle one.
std::uint16_t clamp_attachment(std::uint16_t value) {
  // Values 0 to 10 pass through; 11 or 65535, for example, becomes 2.
  return value < 11 ? value : std::uint16_t{2};
}

// Reads a counted list of start/end point pairs, shared by break infos and leader roots.
std::vector<StartEndPointPair> read_pairs(DwgMergedReader& r) {
  std::vector<StartEndPointPair> pairs;
  const std::int64_t count = r.read_array_count();
  reserve_items(pairs, count, kMinPairBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    StartEndPointPair p;
    p.start = r.read_3bit_double();
    p.end = r.read_3bit_double();
    pairs.push_back(p);
  }
  return pairs;
}

LeaderLine read_leader_line(DwgMergedReader& r, DwgVersion family) {
  LeaderLine line;
  // Until a MULTILEADER hands its own values down, a line of the older layout has these.
  line.leader_type = 1;
  line.line_color = Color::by_block();
  line.line_weight = LineWeight::by_block();
  const std::int64_t points = r.read_array_count();
  reserve_items(line.points, points, kMinPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, points); ++k) {
    line.points.push_back(r.read_3bit_double());
  }
  const std::int64_t infos = r.read_array_count();
  // break_info_count keeps the raw count even when fewer infos are read because the data ran out.
  line.break_info_count = static_cast<std::int32_t>(infos);
  reserve_items(line.break_infos, infos, kMinBreakInfoBits, r);
  for (std::int64_t k = 0; more_items(r, k, infos); ++k) {
    LeaderLineBreakInfo info;
    info.segment_index = r.read_bit_long();
    info.pairs = read_pairs(r);
    line.break_infos.push_back(std::move(info));
  }
  line.leader_line_index = r.read_bit_long();
  // From AC24 a line carries its own style, replacing the defaults set above. A leader type other
  // than 0 or 2 becomes 1.
  if (family >= DwgVersion::AC24) {
    const std::uint16_t type = read_bs(r);
    line.leader_type = type == 0 || type == 2 ? type : std::uint16_t{1};
    line.line_color = r.main().read_cm_color();
    line.line_type_handle = optional_handle(r.read_handle());
    line.line_weight = line_weight_from_long(r.read_bit_long());
    line.arrow_size = r.read_bit_double();
    line.arrowhead_handle = optional_handle(r.read_handle());
    line.override_flags = static_cast<std::uint32_t>(r.read_bit_long());
  }
  // The first break info's segment index and pairs are also copied onto the line itself. With no
  // break infos, those fields keep their defaults.
  if (!line.break_infos.empty()) {
    line.segment_index = line.break_infos.front().segment_index;
    line.break_pairs = line.break_infos.front().pairs;
  }
  return line;
}

// Reads the text branch of the context in stream order. The spacing style, alignment and flow
// direction are narrowed as they are read; for example, an alignment of 4 becomes 2 and a flow of
// 2 becomes 1.
void read_text_content(DwgMergedReader& r, MultiLeaderContextData& c) {
  c.text_label = r.read_text();
  c.text_normal = r.read_3bit_double();
  c.text_style_handle = optional_handle(r.read_handle());
  c.text_location = r.read_3bit_double();
  c.text_direction = r.read_3bit_double();
  c.text_rotation = r.read_bit_double();
  c.boundary_width = r.read_bit_double();
  c.boundary_height = r.read_bit_double();
  c.line_spacing_factor = r.read_bit_double();
  c.line_spacing_style = read_bs(r) == 2 ? std::uint16_t{2} : std::uint16_t{1};
  c.text_color = r.main().read_cm_color();
  const std::uint16_t alignment = read_bs(r);
  c.text_alignment = alignment == 1 || alignment == 3 ? alignment : std::uint16_t{2};
  const std::uint16_t flow = read_bs(r);
  c.flow_direction = flow == 3 || flow == 5 ? flow : std::uint16_t{1};
  c.background_color = r.main().read_cm_color();
  c.background_scale_factor = r.read_bit_double();
  c.background_transparency = static_cast<std::uint32_t>(r.read_bit_long());
  c.background_enabled = r.read_bit();
  c.background_mask_fill = r.read_bit();
  c.column_type = read_bs(r);
  c.text_height_automatic = r.read_bit();
  c.column_width = r.read_bit_double();
  c.column_gutter = r.read_bit_double();
  c.column_flow_reversed = r.read_bit();
  const std::int64_t sizes = r.read_array_count();
  reserve_items(c.column_sizes, sizes, 2, r);
  for (std::int64_t k = 0; more_items(r, k, sizes); ++k) {
    c.column_sizes.push_back(r.read_bit_double());
  }
  c.word_break = r.read_bit();
  c.text_extra_flag = r.read_bit();
}

// Reads the block branch. block_transform is filled with one BD per element, in array order.
void read_block_content(DwgMergedReader& r, MultiLeaderContextData& c) {
  c.block_content_handle = optional_handle(r.read_handle());
  c.block_normal = r.read_3bit_double();
  c.block_location = r.read_3bit_double();
  c.block_scale = r.read_3bit_double();
  c.block_rotation = r.read_bit_double();
  c.block_color = r.main().read_cm_color();
  for (double& value : c.block_transform) value = r.read_bit_double();
}

}  // namespace

// Keeps only the low 16 bits of the long and reads them as a signed short before
// LineWeight::from_number sees them. For example, -3 stays -3 and 65539 becomes 3.
LineWeight line_weight_from_long(std::int32_t value) {
  return LineWeight::from_number(
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value))));
}

// The family is passed down to each leader line, because it decides whether a line carries its own
// style fields.
LeaderRoot read_leader_root(DwgMergedReader& r, DwgVersion family) {
  LeaderRoot root;
  root.has_set_last_leader_line_point = r.read_bit();
  root.has_set_dogleg_vector = r.read_bit();
  root.connection_point = r.read_3bit_double();
  root.direction = r.read_3bit_double();
  root.break_pairs = read_pairs(r);
  root.leader_index = r.read_bit_long();
  root.landing_distance = r.read_bit_double();
  const std::int64_t lines = r.read_array_count();
  reserve_items(root.leader_lines, lines, kMinLeaderLineBits, r);
  for (std::int64_t k = 0; more_items(r, k, lines); ++k) {
    root.leader_lines.push_back(read_leader_line(r, family));
  }
  // Only AC24 and later store the direction; any value other than 1 reads as 0.
  if (family >= DwgVersion::AC24) {
    root.attachment_direction = read_bs(r) == 1 ? std::uint16_t{1} : std::uint16_t{0};
  }
  return root;
}

MultiLeaderContextData read_multileader_context_data(DwgMergedReader& r, DwgVersion family,
                                                     bool object_context) {
  MultiLeaderContextData c;
  // What the stream leaves out reads as these, not as the entity model's own defaults.
  c.text_normal = Vector3{};
  c.text_color = Color::by_layer();
  c.text_alignment = 2;
  c.background_color = Color::by_layer();
  c.word_break = false;

  // In an object-context read a zero root count is not final. It switches to object-context mode,
  // where five flag bits and two more bits follow. Those two bits decide the root count: 2 if the
  // first is set, else 1 if the second is set, else 0.
  std::int64_t roots = r.read_array_count();
  if (object_context && roots == 0) {
    c.object_context_mode = true;
    for (unsigned bit = 0; bit < 5; ++bit) {
      if (r.read_bit()) c.object_context_flags |= static_cast<std::uint8_t>(1u << bit);
    }
    const bool first_extra = r.read_bit();
    const bool second_extra = r.read_bit();
    roots = first_extra ? 2 : second_extra ? 1 : 0;
  }
  reserve_items(c.leader_roots, roots, kMinLeaderRootBits, r);
  for (std::int64_t k = 0; more_items(r, k, roots); ++k) {
    c.leader_roots.push_back(read_leader_root(r, family));
  }

  // The fields after the roots are read whatever the root count.
  c.scale = r.read_bit_double();
  c.content_base_point = r.read_3bit_double();
  c.text_height = r.read_bit_double();
  c.arrowhead_size = r.read_bit_double();
  c.landing_gap = r.read_bit_double();
  c.text_left_attachment = clamp_attachment(read_bs(r));
  c.text_right_attachment = clamp_attachment(read_bs(r));
  const std::uint16_t align = read_bs(r);
  c.text_align_type = align == 1 || align == 2 ? align : std::uint16_t{0};
  c.attachment_type = read_bs(r) == 1 ? std::uint16_t{1} : std::uint16_t{0};

  // Text and block content are exclusive: the block flag is read only when there is no text.
  c.has_text_contents = r.read_bit();
  if (c.has_text_contents) {
    read_text_content(r, c);
  } else {
    c.has_block_contents = r.read_bit();
    if (c.has_block_contents) read_block_content(r, c);
  }
  // The line spacing style of a context without text says whether it holds a block.
  if (!c.has_text_contents) c.line_spacing_style = c.has_block_contents ? 1 : 2;

  c.base_point = r.read_3bit_double();
  c.base_direction = r.read_3bit_double();
  c.base_vertical = r.read_3bit_double();
  c.normal_reversed = r.read_bit();
  // Before AC24 the stream holds no top and bottom attachments, and both read as 9.
  if (family >= DwgVersion::AC24) {
    c.top_attachment = clamp_attachment(read_bs(r));
    c.bottom_attachment = clamp_attachment(read_bs(r));
  } else {
    c.top_attachment = 9;
    c.bottom_attachment = 9;
  }
  return c;
}

DwgMultiLeaderData read_multileader(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgMultiLeaderData d;
  const bool newer = family >= DwgVersion::AC24;
  // Only AC24 and later begin with a class version.
  if (newer) d.class_version = read_bs(r);
  // Passing false makes this an entity-level read, so a zero root count means no roots.
  d.context = read_multileader_context_data(r, family, false);

  d.style_handle = r.read_handle();
  d.property_override_flags = static_cast<std::uint32_t>(r.read_bit_long());
  d.leader_type = read_bs(r);
  d.line_color = r.main().read_cm_color();
  d.line_type_handle = r.read_handle();
  d.line_weight = r.read_bit_long();
  d.landing_enabled = r.read_bit();
  d.dogleg_enabled = r.read_bit();
  d.landing_distance = r.read_bit_double();
  d.arrowhead_handle = r.read_handle();
  d.arrowhead_size = r.read_bit_double();

  d.content_type = read_bs(r);
  d.text_style_handle = r.read_handle();
  d.text_left_attachment = read_bs(r);
  d.text_right_attachment = read_bs(r);
  d.text_angle_type = read_bs(r);
  d.text_alignment_type = read_bs(r);
  d.text_color = r.main().read_cm_color();
  d.text_frame = r.read_bit();

  d.block_content_handle = r.read_handle();
  d.block_color = r.main().read_cm_color();
  d.block_scale = r.read_3bit_double();
  d.block_rotation = r.read_bit_double();
  d.block_connection_type = read_bs(r);
  d.annotation_scale_enabled = r.read_bit();

  if (!newer) {
    // The older layout keeps the leader-line style on the MULTILEADER alone.
    const std::uint16_t type =
        d.leader_type == 0 || d.leader_type == 2 ? d.leader_type : std::uint16_t{1};
    // This must run after both the context and the entity-level style fields are read, since it
    // overwrites each line's defaults with those fields.
    for (LeaderRoot& root : d.context.leader_roots) {
      for (LeaderLine& line : root.leader_lines) {
        line.leader_type = type;
        line.line_color = d.line_color;
        line.line_type_handle = optional_handle(d.line_type_handle);
        line.line_weight = line_weight_from_long(d.line_weight);
        line.arrowhead_handle = optional_handle(d.arrowhead_handle);
        line.arrow_size = d.arrowhead_size;
      }
    }
    // The override list exists only in the older layout, and each override's index is its position
    // in the list.
    const std::int64_t overrides = r.read_array_count();
    reserve_items(d.arrowhead_overrides, overrides, 1, r);
    for (std::int64_t k = 0; more_items(r, k, overrides); ++k) {
      MultiLeaderArrowheadOverride o;
      o.index = static_cast<std::uint32_t>(k);
      o.is_default = r.read_bit();
      o.arrowhead_handle = optional_handle(r.read_handle());
      d.arrowhead_overrides.push_back(o);
    }
  }

  // Attribute entries are read in every layout: handle, text, index and width.
  const std::int64_t attributes = r.read_array_count();
  reserve_items(d.block_attributes, attributes, 4, r);
  for (std::int64_t k = 0; more_items(r, k, attributes); ++k) {
    BlockAttribute a;
    a.attribute_definition_handle = optional_handle(r.read_handle());
    a.text = r.read_text();
    a.index = read_bs(r);
    a.width = r.read_bit_double();
    d.block_attributes.push_back(std::move(a));
  }

  d.text_direction_negative = r.read_bit();
  d.text_align_in_ipe = read_bs(r);
  d.text_attachment_point = read_bs(r);
  d.scale_factor = r.read_bit_double();
  if (newer) {
    d.text_attachment_direction = read_bs(r);
    d.top_attachment = read_bs(r);
    d.bottom_attachment = read_bs(r);
  }
  // This flag is gated by the DXF release (AC1027 and later), not by the family.
  if (release >= DxfVersion::AC1027) d.leader_extended_to_text = r.read_bit();
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
