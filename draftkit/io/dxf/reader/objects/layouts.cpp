// Layouts and page setups. A PLOTSETTINGS record is applied pair by pair; a LAYOUT record keeps
// the pairs of its page-setup part as text and applies them once the record has ended.
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// The page-setup text a group code names, in a layout or a page setup alike.
template <class Record>
std::string* page_setup_text(Record& record, std::int32_t code) noexcept {
  // Returns the field's address so that one lookup serves both Layout and PlotSettings. A nullptr
  // tells the caller to try its next lookup.
  switch (code) {
    case 1:
      return &record.page_setup_name;
    case 2:
      return &record.printer_name;
    case 4:
      return &record.paper_size;
    case 6:
      return &record.plot_view_name;
    case 7:
      return &record.style_sheet;
    default:
      return nullptr;
  }
}

// The page-setup real a group code names.
template <class Record>
double* page_setup_real(Record& record, std::int32_t code) noexcept {
  // Covers 40 to 49 and 140 to 149 except 144, 145 and 146, which return nullptr here.
  switch (code) {
    case 40:
      return &record.margin_left;
    case 41:
      return &record.margin_bottom;
    case 42:
      return &record.margin_right;
    case 43:
      return &record.margin_top;
    case 44:
      return &record.paper_width;
    case 45:
      return &record.paper_height;
    case 46:
      return &record.origin_x;
    case 47:
      return &record.origin_y;
    case 48:
      return &record.window_min_x;
    case 49:
      return &record.window_min_y;
    case 140:
      return &record.window_max_x;
    case 141:
      return &record.window_max_y;
    case 142:
      return &record.scale_numerator;
    case 143:
      return &record.scale_denominator;
    case 147:
      return &record.standard_scale_factor;
    case 148:
      return &record.image_origin_x;
    case 149:
      return &record.image_origin_y;
    default:
      return nullptr;
  }
}

// The layout's own reals: limits (2D), base, extents, elevation and its UCS.
double* layout_real(Layout& layout, std::int32_t code) noexcept {
  // Codes 10, 11, 20, 21 and 146 are matched by name, because the digit split below only covers 12
  // to 37.
  switch (code) {
    case 10:
      return &layout.limits_min.x;
    case 20:
      return &layout.limits_min.y;
    case 11:
      return &layout.limits_max.x;
    case 21:
      return &layout.limits_max.y;
    case 146:
      return &layout.elevation;
    default:
      break;
  }
  // Without this range check the split would name wrong fields: 42, for example, would become the
  // insertion base's z.
  if (code < 12 || code > 37) return nullptr;
  Vector3* point = nullptr;
  // The last digit picks the point. Digits 0, 1, 8 and 9 match nothing, so codes such as 18, 30 or
  // 31 return nullptr.
  switch (code % 10) {
    case 2:
      point = &layout.insertion_base;
      break;
    case 3:
      point = &layout.ucs_origin;
      break;
    case 4:
      point = &layout.extents_min;
      break;
    case 5:
      point = &layout.extents_max;
      break;
    case 6:
      point = &layout.ucs_x_axis;
      break;
    case 7:
      point = &layout.ucs_y_axis;
      break;
    default:
      return nullptr;
  }
  // 12..17 are the X codes, 22..27 the Y codes, 32..37 the Z codes.
  const std::int32_t axis = code / 10;
  // For 35: the last digit 5 picks extents_max, and 35 / 10 = 3 picks z.
  return axis == 1 ? &point->x : axis == 2 ? &point->y : &point->z;
}

// 16-bit fields of the layout part. Here 76 is the UCS ortho type; in the plot-settings part,
// layout_setting maps the same code to the shade plot mode.
std::int16_t* layout_small(Layout& layout, std::int32_t code) noexcept {
  switch (code) {
    case 70:
      return &layout.layout_flags;
    case 71:
      return &layout.tab_order;
    case 76:
      return &layout.ucs_ortho_type;
    default:
      return nullptr;
  }
}

// A 330 reaching this lookup is the block record, since the owner 330 is taken before any subclass
// marker.
Handle* layout_handle(Layout& layout, std::int32_t code) noexcept {
  switch (code) {
    case 330:
      return &layout.block_record;
    case 331:
      return &layout.last_viewport;
    case 345:
      return &layout.named_ucs;
    case 346:
      return &layout.base_ucs;
    default:
      return nullptr;
  }
}

// Plot settings that a layout takes from its page-setup pairs, stored as 16-bit integers.
std::int16_t* layout_setting(Layout& layout, std::int32_t code) noexcept {
  switch (code) {
    case 72:
      return &layout.paper_units;
    case 73:
      return &layout.rotation;
    case 74:
      return &layout.plot_type;
    case 75:
      return &layout.standard_scale_type;
    case 76:
      return &layout.shade_plot_mode;
    case 77:
      return &layout.shade_plot_resolution;
    case 78:
      return &layout.shade_plot_dpi;
    default:
      return nullptr;
  }
}

// Parses as 64 bits and refuses anything outside int32, so "3000000000" gives nullopt instead of
// wrapping.
std::optional<std::int32_t> decimal_i32(std::string_view text) noexcept {
  const auto v = parse_decimal_i64(text);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

// The page-setup pairs a layout collected, applied by their text.
void apply_page_setup_pairs(Layout& layout, const RawPairs& pairs) {
  // Lookups are tried in this order: text, real, plot flags (70), 16-bit settings, shade-plot
  // handle (333). Codes that match none are skipped here but stay in the raw pairs the caller
  // keeps. A value that fails to parse leaves its field as it was.
  for (const RawPair& pair : pairs) {
    if (std::string* text = page_setup_text(layout, pair.code)) {
      *text = pair.text;
    } else if (double* real = page_setup_real(layout, pair.code)) {
      if (const auto v = parse_decimal_f64(pair.text)) *real = *v;
    } else if (pair.code == 70) {
      if (const auto v = decimal_i32(pair.text))
        split_plot_flags(*v, layout.flags, layout.flag_bits);
    } else if (std::int16_t* setting = layout_setting(layout, pair.code)) {
      const auto v = decimal_i32(pair.text);
      // A value outside int16, such as 40000, leaves the setting unchanged instead of being
      // truncated.
      if (v && *v >= std::numeric_limits<std::int16_t>::min() &&
          *v <= std::numeric_limits<std::int16_t>::max()) {
        *setting = static_cast<std::int16_t>(*v);
      }
    } else if (pair.code == 333) {
      if (const auto h = parse_hex16(pair.text)) layout.shade_plot = *h;
    }
  }
}

// The subclass part the current pairs belong to. Start holds until the first recognised 100
// marker.
enum class LayoutPart : std::uint8_t { Start, Layout, PlotSettings };

}  // namespace

Result<Layout> read_layout_object(SectionReader& reader) {
  Layout layout;
  LayoutPart part = LayoutPart::Start;
  bool owner_taken = false;
  RawPairs page_setup;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    // A 100 marker switches the part. A marker with other text keeps the current part, and no 100
    // pair is stored.
    if (code == 100) {
      if (pair.text() == "AcDbLayout") part = LayoutPart::Layout;
      if (pair.text() == "AcDbPlotSettings") part = LayoutPart::PlotSettings;
      return {};
    }
    // 102 groups go to read_common_group in every part, before the part is consulted.
    if (code == 102) return read_common_group(reader, pair, layout.reactors, layout.xdictionary);
    switch (part) {
      case LayoutPart::Start:
        if (code == 5) set_hex16_handle(pair, layout.handle);
        // Only the first 330 before any subclass marker is the owner; later ones in that part are
        // ignored.
        if (code == 330 && !owner_taken) {
          owner_taken = true;
          set_hex16_handle(pair, layout.owner);
        }
        break;
      case LayoutPart::PlotSettings:
        // Plot-settings pairs are kept as text and applied by apply_page_setup_pairs only after
        // the whole record has been read.
        page_setup.push_back(RawPair{code, std::string(pair.text())});
        break;
      case LayoutPart::Layout:
        // In the layout part, the lookups run in the order name, reals, 16-bit values, handles. So
        // 70, 71 and 76 here are layout fields, not plot settings.
        if (code == 1) {
          layout.name.assign(pair.text());
        } else if (double* real = layout_real(layout, code)) {
          if (const auto v = pair.as_f64()) *real = *v;
        } else if (std::int16_t* small = layout_small(layout, code)) {
          if (const auto v = pair_i16(pair)) *small = *v;
        } else if (Handle* handle = layout_handle(layout, code)) {
          set_hex16_handle(pair, *handle);
        }
        break;
    }
    return {};
  });
  // On a read error, the partly filled layout is dropped and the error is returned.
  if (!read) return std::unexpected(std::move(read.error()));
  // raw_pairs is set only when the record had a plot-settings part. It holds every pair of that
  // part except 100 and 102, including codes that apply_page_setup_pairs does not use.
  if (!page_setup.empty()) {
    apply_page_setup_pairs(layout, page_setup);
    layout.raw_pairs = std::move(page_setup);
  }
  return layout;
}

// A PLOTSETTINGS record has no subclass split: each pair is applied as soon as it is read.
Result<PlotSettings> read_plot_settings_object(SectionReader& reader) {
  PlotSettings settings;
  std::optional<std::string> group;
  bool owner_taken = false;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    // Text and real codes are resolved first, so the switch below never sees 1, 2, 4, 6, 7 or the
    // real codes.
    if (std::string* text = page_setup_text(settings, code)) {
      text->assign(pair.text());
      return {};
    }
    if (double* real = page_setup_real(settings, code)) {
      if (const auto v = pair.as_f64()) *real = *v;
      return {};
    }
    // Parsed once for every code. Only cases 72 to 78 use it, and when the parse fails those
    // fields stay unchanged.
    const auto small = pair_i16(pair);
    switch (code) {
      case 5:
        set_hex16_handle(pair, settings.handle);
        break;
      case 70:
        if (const auto v = pair_i32(pair)) split_plot_flags(*v, settings.flags, settings.flag_bits);
        break;
      case 72:
        if (small) settings.paper_units = PlotSettings::paper_units_from(*small);
        break;
      case 73:
        if (small) settings.rotation = PlotSettings::rotation_from(*small);
        break;
      case 74:
        if (small) settings.plot_type = PlotSettings::plot_type_from(*small);
        break;
      case 75:
        if (small) settings.standard_scale_type = PlotSettings::standard_scale_type_from(*small);
        break;
      case 76:
        if (small) settings.shade_plot_mode = PlotSettings::shade_plot_mode_from(*small);
        break;
      case 77:
        if (small)
          settings.shade_plot_resolution = PlotSettings::shade_plot_resolution_from(*small);
        break;
      case 78:
        // The 16-bit value is reinterpreted as unsigned, so -1 becomes 65535.
        if (small) settings.shade_plot_dpi = static_cast<std::uint16_t>(*small);
        break;
      // The open group is tracked by its text, and "}" closes it. The group decides how 330 and
      // 360 are taken.
      case 102:
        if (pair.text() == "}") {
          group.reset();
        } else {
          group.emplace(pair.text());
        }
        break;
      case 330:
        // Inside the reactors group each parsable 330 is appended. Outside any group, only the
        // first 330 becomes the owner. A 330 inside any other group is ignored.
        if (group == "{ACAD_REACTORS") {
          if (const auto h = parse_hex16(pair.text())) settings.reactors.push_back(*h);
        } else if (!group && !owner_taken) {
          owner_taken = true;
          set_hex16_handle(pair, settings.owner);
        }
        break;
      case 333:
        set_hex16_handle(pair, settings.shade_plot);
        break;
      case 360:
        // A 360 counts only inside the extension-dictionary group; elsewhere it is dropped.
        if (group == "{ACAD_XDICTIONARY") {
          if (const auto h = parse_hex16(pair.text())) settings.xdictionary = *h;
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return settings;
}

}  // namespace draftkit::dxf
