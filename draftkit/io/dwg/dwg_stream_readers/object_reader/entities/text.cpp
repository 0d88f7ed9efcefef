/*
 * Decodes the bodies of text-carrying entities from a merged DWG reader, choosing fields by format
 * family and release. TEXT, ATTRIB and ATTDEF share read_text_entity_data. ATTRIB and
 * GEOPOSITIONMARKER may embed a full MTEXT through read_embedded_mtext, which consumes an entity
 * prefix and then calls the same body reader as read_mtext. That body reader is steered by an
 * MTextLayout: read_mtext turns its parts on by version, while the embedded form turns all of them
 * on. Fields are consumed strictly in stream order, so a step read out of turn shifts every later
 * field.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/text.h"

#include <charconv>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::read_bs;
using detail::read_dd;
using detail::read_rd;
using detail::reserve_items;

namespace {

// Which parts of the MTEXT body a caller's layout holds.
struct MTextLayout {
  // When false the body has no rectangle height and the field keeps 0.0; read_mtext sets this from
  // AC21 on.
  bool rectangle_height = false;
  // Gates the line-spacing style, factor and extra bit; without them the style stays 1 and the
  // factor stays 1.0.
  bool line_spacing = false;
  // Gates the background flags long; whether fields follow it also depends on those flags and on
  // release.
  bool background = false;
  bool annotation = false;  // the is-not-annotative bit and what it guards
  DxfVersion release;       // decides whether background flag 0x10 carries background fields
};

// Each group the layout leaves out keeps the struct's default, for example a background scale of
// 1.5 and a by-layer colour.
DwgMTextData read_mtext_body(DwgMergedReader& r, const MTextLayout& layout) {
  DwgMTextData d;
  d.insertion_point = r.read_3bit_double();
  d.extrusion = r.read_3bit_double();
  d.x_axis_direction = r.read_3bit_double();
  d.rectangle_width = r.read_bit_double();
  if (layout.rectangle_height) d.rectangle_height = r.read_bit_double();
  d.text_height = r.read_bit_double();
  d.attachment = read_bs(r);
  d.drawing_direction = read_bs(r);
  d.extents_height = r.read_bit_double();
  d.extents_width = r.read_bit_double();
  d.contents = r.read_text();
  d.style_handle = r.read_handle();

  if (layout.line_spacing) {
    d.line_spacing_style = read_bs(r);
    d.line_spacing_factor = r.read_bit_double();
    d.extra_flag = r.read_bit();
  }

  if (layout.background) {
    // The flags are always consumed when the group exists, but stored only when fields follow:
    // flags 0x10 in an AC1018 drawing are read, bring no fields and leave background_flags at 0.
    const auto flags = static_cast<std::uint32_t>(r.read_bit_long());
    const bool has_fields =
        (flags & 0x01u) != 0 || ((flags & 0x10u) != 0 && layout.release == DxfVersion::AC1032);
    if (has_fields) {
      d.background_flags = flags;
      d.background_scale_factor = r.read_bit_double();
      d.background_color = r.main().read_cm_color();
      d.background_transparency = static_cast<std::uint32_t>(r.read_bit_long());
    }
  }

  if (layout.annotation) {
    // The bit is stored inverted: 0 means annotative, and then nothing more of this group follows.
    const bool not_annotative = r.read_bit();
    d.is_annotative = !not_annotative;
    if (not_annotative) {
      // An annotation block that this reader keeps nothing of.
      r.read_bit_short();
      r.read_bit();
      r.read_handle();
      r.read_bit_long();
      r.read_3bit_double();
      r.read_3bit_double();
      for (int k = 0; k < 4; ++k) r.read_bit_double();
      // Column type 0 ends the group; any other type brings a count, width, gutter and two flags.
      d.column_type = read_bs(r);
      if (d.column_type != 0) {
        const std::int64_t count = r.check_array_count(r.read_bit_long());
        d.column_count = static_cast<std::int32_t>(count);
        d.column_width = r.read_bit_double();
        d.column_gutter = r.read_bit_double();
        d.columns_auto_height = r.read_bit();
        d.columns_flow_reversed = r.read_bit();
        // Heights exist only for type 2 without auto height: type 2, count 3 and auto height off
        // read three BD, while type 1 or auto height on read none.
        if (count >= 1 && d.column_type == 2 && !d.columns_auto_height) {
          reserve_items(d.column_heights, count, 2, r);
          for (std::int64_t k = 0; more_items(r, k, count); ++k) {
            d.column_heights.push_back(r.read_bit_double());
          }
        }
      }
    }
  }
  return d;
}

}  // namespace

// The sign is stripped by hand because std::from_chars rejects a leading '+', then applied to the
// result: "-3" leaves "3", parses 3 and returns -3, while "+-1" leaves "-1", which fails the check
// below.
double parse_decimal_text(std::string_view text) noexcept {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Only digits or a point may follow the one sign: no "inf", "nan", or a second sign.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return 0.0;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // An error or an unread tail gives 0.0, so "1 " and "2,5" fail, while "5." is consumed whole and
  // gives 5.
  if (ec != std::errc() || end != s.data() + s.size()) return 0.0;
  return negative ? -value : value;
}

DwgTextEntityData read_text_entity_data(DwgMergedReader& r, DwgVersion family) {
  DwgTextEntityData d;
  // Families up to AC12 store every field, with raw-double points sharing one elevation.
  if (family <= DwgVersion::AC12) {
    const double elevation = r.read_bit_double();
    const Vector2 insertion = r.read_2raw_double();
    const Vector2 alignment = r.read_2raw_double();
    d.insertion_point = {insertion.x, insertion.y, elevation};
    d.alignment_point = {alignment.x, alignment.y, elevation};
    d.extrusion = r.read_3bit_double();
    d.thickness = r.read_bit_double();
    d.oblique_angle = r.read_bit_double();
    d.rotation_angle = r.read_bit_double();
    d.height = r.read_bit_double();
    d.width_factor = r.read_bit_double();
    d.text_value = r.read_text();
    d.generation = r.read_bit_short();
    d.horizontal_alignment = r.read_bit_short();
    d.vertical_alignment = r.read_bit_short();
    return d;
  }

  // A set bit of the data flags means the field is absent and takes its default.
  const std::uint8_t absent = r.read_byte();
  // Example: flags 0xFF keep only the insertion point, extrusion, thickness, height and text,
  // giving elevation 0, alignment (0, 0) and width factor 1.0.
  const double elevation = (absent & 0x01) ? 0.0 : read_rd(r);
  const Vector2 insertion = r.read_2raw_double();
  Vector2 alignment;
  // Each alignment coordinate is a default double relative to the matching insertion coordinate;
  // with bit 0x02 set the alignment stays (0, 0) instead of copying the insertion.
  if (!(absent & 0x02)) {
    alignment.x = read_dd(r, insertion.x);
    alignment.y = read_dd(r, insertion.y);
  }
  d.insertion_point = {insertion.x, insertion.y, elevation};
  d.alignment_point = {alignment.x, alignment.y, elevation};
  d.extrusion = r.read_bit_extrusion();
  d.thickness = r.read_bit_thickness();
  if (!(absent & 0x04)) d.oblique_angle = read_rd(r);
  if (!(absent & 0x08)) d.rotation_angle = read_rd(r);
  d.height = read_rd(r);
  d.width_factor = (absent & 0x10) ? 1.0 : read_rd(r);
  d.text_value = r.read_text();
  if (!(absent & 0x20)) d.generation = r.read_bit_short();
  if (!(absent & 0x40)) d.horizontal_alignment = r.read_bit_short();
  if (!(absent & 0x80)) d.vertical_alignment = r.read_bit_short();
  return d;
}

DwgTextEntityData read_text(DwgMergedReader& r, DwgVersion family) {
  DwgTextEntityData d = read_text_entity_data(r, family);
  // The style handle follows the whole body, so ATTRIB and ATTDEF get it through this call too.
  d.style_handle = r.read_handle();
  return d;
}

DwgAttributeEntityData read_attribute_entity(DwgMergedReader& r, DwgVersion family,
                                             DxfVersion release) {
  DwgAttributeEntityData d;
  d.text = read_text(r, family);
  if (family >= DwgVersion::AC24) d.version = r.read_byte();
  if (release == DxfVersion::AC1032) {
    d.attribute_type = r.read_byte();
    // Type 1 has no embedded body; 2 and above bring a full embedded MTEXT and then its annotative
    // data.
    if (d.attribute_type >= 2) {
      d.mtext = read_embedded_mtext(r, DxfVersion::AC1032);
      // Annotative data: code 10, a byte 0, or a short of 0 or with its top bit set mean none.
      const std::int16_t size = r.read_bit_short();
      if (size > 0) {
        r.main().read_bytes(static_cast<std::uint64_t>(size));
        r.read_handle();
        r.read_bit_short();
      }
      // Non-empty MTEXT contents replace the single-line value; an empty body keeps the TEXT
      // value.
      if (!d.mtext->contents.empty()) d.text.text_value = d.mtext->contents;
    }
  }
  d.tag = r.read_text();
  d.field_length = r.read_bit_short();
  d.flags = r.read_byte();
  if (family >= DwgVersion::AC21) d.lock_position = r.read_bit();
  return d;
}

DwgAttributeEntityData read_attribute_definition(DwgMergedReader& r, DwgVersion family,
                                                 DxfVersion release) {
  DwgAttributeEntityData d = read_attribute_entity(r, family, release);
  // From AC24 a byte sits before the prompt; it is consumed and not kept.
  if (family >= DwgVersion::AC24) r.read_byte();
  d.prompt = r.read_text();
  return d;
}

DwgMTextData read_mtext(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  // Parts are gated by family except annotation, which only AC1032 stores; release also decides
  // the background 0x10 rule.
  return read_mtext_body(r, {.rectangle_height = family >= DwgVersion::AC21,
                             .line_spacing = family >= DwgVersion::AC15,
                             .background = family >= DwgVersion::AC18,
                             .annotation = release == DxfVersion::AC1032,
                             .release = release});
}

DwgMTextData read_embedded_mtext(DwgMergedReader& r, DxfVersion release) {
  // The embedded object's entity prefix: read for the handles it consumes, then dropped.
  if (r.read_2bits() == 0) r.read_handle();
  const std::int64_t reactors = r.check_array_count(r.read_bit_long());
  for (std::int64_t k = 0; more_items(r, k, reactors); ++k) r.read_handle();
  if (!r.read_bit()) r.read_handle();
  r.read_bit();
  if (r.main().read_en_color().has_color_handle) r.read_handle();
  r.read_bit_double();
  r.read_handle();
  if (r.read_2bits() == 3) r.read_handle();
  if (r.read_2bits() == 3) r.read_handle();
  r.read_byte();
  if (r.read_2bits() == 3) r.read_handle();
  for (int k = 0; k < 3; ++k) {
    if (r.read_bit()) r.read_handle();
  }
  r.read_bit_short();
  r.read_byte();

  // The embedded body always carries every optional part, whatever the outer family; release still
  // decides the background 0x10 rule.
  return read_mtext_body(r, {.rectangle_height = true,
                             .line_spacing = true,
                             .background = true,
                             .annotation = true,
                             .release = release});
}

DwgToleranceData read_tolerance(DwgMergedReader& r, DwgVersion family) {
  DwgToleranceData d;
  // Older families store an extra short, height and gap; later ones store none of them and get the
  // fixed values 0.18 and 0.09.
  if (family <= DwgVersion::AC12) {
    d.extra_value = read_bs(r);
    d.height = r.read_bit_double();
    d.gap = r.read_bit_double();
  } else {
    d.height = 0.18;
    d.gap = 0.09;
  }
  d.insertion_point = r.read_3bit_double();
  d.x_direction = r.read_3bit_double();
  d.extrusion = r.read_3bit_double();
  d.text = r.read_text();
  d.dimension_style_handle = r.read_handle();
  return d;
}

DwgRemoteTextData read_remote_text(DwgMergedReader& r) {
  DwgRemoteTextData d;
  d.insertion_point = r.read_3bit_double();
  d.extrusion = r.read_3bit_double();
  d.rotation = r.read_bit_double();
  d.height = r.read_bit_double();
  d.flags = read_bs(r);
  d.contents = r.read_text();
  d.style_handle = r.read_handle();
  return d;
}

DwgArcAlignedTextData read_arc_aligned_text(DwgMergedReader& r) {
  DwgArcAlignedTextData d;
  // Text k goes to numbers[k] for k 0 to 2, texts[k - 3] for 3 to 6 and numbers[k - 4] for 7 to 9,
  // so text 8 (k = 7) lands in numbers[3].
  for (int k = 0; k < 10; ++k) {
    std::string t = r.read_text();
    if (k < 3) {
      d.numbers[static_cast<std::size_t>(k)] = parse_decimal_text(t);
    } else if (k < 7) {
      d.texts[static_cast<std::size_t>(k - 3)] = std::move(t);
    } else {
      d.numbers[static_cast<std::size_t>(k - 4)] = parse_decimal_text(t);
    }
  }
  d.center = r.read_3bit_double();
  d.radius = r.read_bit_double();
  d.values[0] = r.read_bit_double();
  d.values[1] = r.read_bit_double();
  d.normal = r.read_3bit_double();
  d.color_value = static_cast<std::uint32_t>(r.read_bit_long());
  // BS 1, 2, 7, 10, 11 are values; 3, 4, 5, 6, 8, 9 flags.
  std::size_t value = 0;
  std::size_t flag = 0;
  // The two counters fill settings and flags in stream order, ending at 5 and 6, which match both
  // array sizes.
  for (int k = 1; k <= 11; ++k) {
    const std::uint16_t v = read_bs(r);
    if (k == 1 || k == 2 || k == 7 || k == 10 || k == 11) {
      d.settings[value++] = v;
    } else {
      d.flags[flag++] = v != 0;
    }
  }
  d.handle = r.read_handle();
  return d;
}

// The family argument is unused; the release reaches the embedded MTEXT only when has_mtext is
// set.
DwgGeoPositionMarkerData read_geo_position_marker(DwgMergedReader& r, DwgVersion /*ignored*/,
                                                  DxfVersion release) {
  DwgGeoPositionMarkerData d;
  d.value = static_cast<std::uint32_t>(r.read_bit_long());
  d.position = r.read_3bit_double();
  d.first_value = r.read_bit_double();
  d.notes = r.read_text();
  d.second_value = r.read_bit_double();
  d.flag = r.read_bit();
  d.byte_value = r.read_byte();
  d.has_mtext = r.read_bit();
  if (d.has_mtext) d.mtext = read_embedded_mtext(r, release);
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
