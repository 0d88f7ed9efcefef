// The small data objects: handle buffers, indexes with their time stamps, break data, table
// geometry and cell-style maps, and the kinds that carry nothing but their common data.
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"
#include "draftkit/types/numeric.h"

namespace draftkit::dxf {
namespace {

// Missing or unparsable values become zero instead of failing the object; the helpers below keep
// the reader lenient in this way.
double real_or_zero(const DxfCodePair& pair) noexcept {
  return pair.as_f64().value_or(0.0);
}
std::int32_t i32_or_zero(const DxfCodePair& pair) noexcept {
  return pair_i32(pair).value_or(0);
}
std::int16_t i16_or_zero(const DxfCodePair& pair) noexcept {
  return pair_i16(pair).value_or(0);
}
Handle lenient_handle(const DxfCodePair& pair) noexcept {
  return Handle{parse_hex_handle(pair.text())};
}

// A Julian date as day and milliseconds; out-of-range and NaN values saturate (NaN gives 0).
DataTimeStamp time_stamp_from(double julian) noexcept {
  // For example, 2451545.25 gives day 2451545 and 0.25 × 86,400,000 = 21,600,000 milliseconds.
  const double day = std::floor(julian);
  return DataTimeStamp{saturating_cast<std::int32_t>(day),
                       saturating_cast<std::int32_t>(std::round((julian - day) * 86400000.0))};
}

template <class T>
T* last_of(std::vector<T>& list) noexcept {
  // Null on an empty list lets callers drop values that arrive before any element they could
  // belong to.
  return list.empty() ? nullptr : &list.back();
}

// The value of one coordinate code of a point pair (10/20/30 first, 11/21/31 second).
void set_point_code(std::int32_t code, double value, Vector3& first, Vector3& second) noexcept {
  // Any code other than these six leaves both points unchanged, so callers may pass codes
  // unfiltered.
  switch (code) {
    case 10:
      first.x = value;
      break;
    case 20:
      first.y = value;
      break;
    case 30:
      first.z = value;
      break;
    case 11:
      second.x = value;
      break;
    case 21:
      second.y = value;
      break;
    case 31:
      second.z = value;
      break;
    default:
      break;
  }
}

Color cell_map_color(const DxfCodePair& pair) noexcept {
  const auto v = pair_i16(pair);
  // A missing or unparsable 16-bit value gives ByLayer rather than a colour index.
  return v ? Color::from_index(*v) : Color::by_layer();
}

// The open block of a cell-style map.
enum class CellMapBlock : std::uint8_t {
  None,
  CellStyle,
  GridFormat,
  CellMargin,
  TableFormat,
  ContentFormat
};

// The map is filled pair by pair. `margin` indexes the six cell margins, `pending_edges` holds the
// last code 95 until a grid opens, and `grid_added` records whether the open grid block has
// already appended its grid.
struct CellStyleMapReader {
  explicit CellStyleMapReader(DataObjectKind::CellStyleMap& styles) : map(styles) {}

  DataObjectKind::CellStyleMap& map;
  CellMapBlock block = CellMapBlock::None;
  std::size_t margin = 0;
  std::int32_t pending_edges = 0;
  bool grid_added = false;

  // These defaults apply before the style's own values arrive, so codes left out keep them.
  static NamedTableCellStyle new_style() {
    NamedTableCellStyle style;
    style.block_scale = 1.0;
    style.text_height = 0.18;
    style.content_color = Color::by_block();
    style.value_data_type = 512;
    style.cell_alignment = 5;
    style.background_color = Color::by_layer();
    return style;
  }

  TableGridFormat new_grid(std::int32_t edges) const {
    TableGridFormat grid;
    grid.edge_flags = static_cast<std::uint32_t>(edges);
    return grid;
  }

  void open(std::string_view marker) {
    if (marker == "CELLSTYLE_BEGIN") {
      block = CellMapBlock::CellStyle;
    } else if (marker == "GRIDFORMAT_BEGIN") {
      block = CellMapBlock::GridFormat;
      // With no style yet, no grid is added and grid_added stays false.
      if (NamedTableCellStyle* style = last_of(map.styles)) {
        style->borders.push_back(new_grid(pending_edges));
        grid_added = true;
      }
    } else if (marker == "CELLMARGIN_BEGIN") {
      block = CellMapBlock::CellMargin;
      margin = 0;
    } else if (marker == "TABLEFORMAT_BEGIN") {
      block = CellMapBlock::TableFormat;
    } else if (marker == "CONTENTFORMAT_BEGIN") {
      block = CellMapBlock::ContentFormat;
    } else {
      block = CellMapBlock::None;
    }
  }

  void close(std::string_view marker) {
    if (marker == "GRIDFORMAT_END") {
      // This makes each GRIDFORMAT_END leave a grid on the last style, adding one without edge
      // flags when its BEGIN added none. The flags are then reset for the next grid.
      if (NamedTableCellStyle* style = last_of(map.styles); style != nullptr && !grid_added) {
        style->borders.push_back(new_grid(0));
      }
      grid_added = false;
      pending_edges = 0;
      // After a grid, margin or content block, later codes land in the table-format fields. Any
      // other END marker returns to no block.
      block = CellMapBlock::TableFormat;
    } else if (marker == "CELLMARGIN_END" || marker == "CONTENTFORMAT_END") {
      block = CellMapBlock::TableFormat;
    } else {
      block = CellMapBlock::None;
    }
  }

  void take(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Markers are handled first, so a code 1 or 309 is never taken as a value.
    if (code == 1) return open(pair.text());
    if (code == 309) return close(pair.text());
    // A new style starts only outside every block. For example, a 300 "CELLSTYLE" inside a content
    // format becomes that style's value format instead.
    if (code == 300 && block == CellMapBlock::None && pair.text() == "CELLSTYLE") {
      map.styles.push_back(new_style());
      return;
    }
    NamedTableCellStyle* style = last_of(map.styles);
    // Values that come before the first CELLSTYLE have no style to go to and are dropped.
    if (style == nullptr) return;
    // These codes apply to the last style in any block, before the block-specific switch.
    switch (code) {
      case 140:
        style->block_scale = real_or_zero(pair);
        return;
      case 144:
        style->text_height = real_or_zero(pair);
        return;
      case 170:
        style->data_flags = static_cast<std::uint16_t>(i16_or_zero(pair));
        return;
      case 171:
        style->margin_override_flags = static_cast<std::uint16_t>(i16_or_zero(pair));
        return;
      case 95:
        // The edge flags are held until the next GRIDFORMAT_BEGIN builds its grid from them.
        pending_edges = i32_or_zero(pair);
        return;
      default:
        break;
    }
    const auto u32 = [&pair] { return static_cast<std::uint32_t>(i32_or_zero(pair)); };
    switch (block) {
      case CellMapBlock::CellStyle:
        if (code == 300) style->name.assign(pair.text());
        if (code == 90) style->id = u32();
        if (code == 91) style->style_class = u32();
        break;
      case CellMapBlock::ContentFormat:
        switch (code) {
          case 300:
            style->value_format.assign(pair.text());
            break;
          case 40:
            style->rotation = real_or_zero(pair);
            break;
          case 340:
            style->text_style = lenient_handle(pair);
            break;
          case 62:
            style->content_color = cell_map_color(pair);
            break;
          case 90:
            style->content_property_override_flags = u32();
            break;
          case 91:
            style->content_property_flags = u32();
            break;
          case 92:
            style->value_data_type = i32_or_zero(pair);
            break;
          case 93:
            style->value_unit_type = i32_or_zero(pair);
            break;
          case 94:
            style->cell_alignment = u32();
            break;
          default:
            break;
        }
        break;
      case CellMapBlock::TableFormat:
        switch (code) {
          case 62:
            style->background_color = cell_map_color(pair);
            break;
          case 90:
            style->property_override_flags = u32();
            break;
          case 91:
            style->merge_flags = u32();
            break;
          case 92:
            style->content_layout = u32();
            break;
          case 93:
            style->style_type = u32();
            break;
          default:
            break;
        }
        break;
      case CellMapBlock::CellMargin:
        if (code == 40) {
          double* margins[] = {&style->margin_vertical,
                               &style->margin_horizontal,
                               &style->margin_bottom,
                               &style->margin_right,
                               &style->margin_horizontal_spacing,
                               &style->margin_vertical_spacing};
          *margins[margin] = real_or_zero(pair);
          if (margin < 5) ++margin;
        }
        break;
      case CellMapBlock::GridFormat:
        if (TableGridFormat* grid = last_of(style->borders)) {
          switch (code) {
            case 340:
              grid->line_type = lenient_handle(pair);
              break;
            case 40:
              grid->double_line_spacing = real_or_zero(pair);
              break;
            case 62:
              grid->color = cell_map_color(pair);
              break;
            case 90:
              grid->property_overrides = u32();
              break;
            case 92:
              grid->line_weight =
                  line_weight_from_number(saturating_cast<std::int16_t>(i32_or_zero(pair)));
              break;
            case 91:
              // A value of 2 gives border type 2; any other value, including a missing one, gives
              // 1.
              grid->border_type = i32_or_zero(pair) == 2 ? 2 : 1;
              break;
            case 93:
              // The grid is invisible when code 93 is 0 or unparsable.
              grid->invisible = i32_or_zero(pair) == 0;
              break;
            default:
              break;
          }
        }
        break;
      case CellMapBlock::None:
        break;
    }
  }
};

// The pairs that only some kinds read, with what they leave pending for the next pair.
struct KindPairs {
  // Both members are references to locals of read_data_object. `subclass` changes as 100 codes
  // arrive, so checks below see the subclass current at each pair.
  KindPairs(DataObjectKind::Value& value, const std::string& marker)
      : kind(value), subclass(marker) {}

  DataObjectKind::Value& kind;
  const std::string& subclass;
  bool first_90_seen = false;
  std::optional<std::string> pending_layer;
  std::int32_t pending_count = 0;

  // A 330 after the owner sets the handle of the last table-geometry cell, appends to an id
  // buffer, or sets the break-data dimension; other kinds drop it.
  void take_later_330(const DxfCodePair& pair) {
    if (auto* geometry = std::get_if<DataObjectKind::TableGeometry>(&kind)) {
      if (TableGeometryCell* cell = last_of(geometry->cells)) cell->handle = lenient_handle(pair);
    } else if (auto* buffer = std::get_if<DataObjectKind::IdBuffer>(&kind)) {
      buffer->handles.push_back(lenient_handle(pair));
    } else if (auto* data = std::get_if<DataObjectKind::BreakData>(&kind)) {
      data->dimension = lenient_handle(pair);
    }
  }

  void take_layer_entry(const DxfCodePair& pair) {
    auto* index = std::get_if<DataObjectKind::LayerIndex>(&kind);
    // An entry is made only inside AcDbLayerIndex, from the pending name (empty if none) and
    // count, which are then cleared for the next entry.
    if (index == nullptr || subclass != "AcDbLayerIndex") return;
    index->entries.push_back(LayerIndexEntry{pending_layer.value_or(std::string()),
                                             lenient_handle(pair), pending_count});
    pending_layer.reset();
    pending_count = 0;
  }

  void take(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // An index keeps only its time stamp from code 40; an unparsable 40 leaves the earlier stamp.
    if (auto* index = std::get_if<DataObjectKind::Index>(&kind)) {
      if (code == 40) {
        if (const auto v = pair.as_f64()) index->time_stamp = time_stamp_from(*v);
      }
    } else if (auto* layers = std::get_if<DataObjectKind::LayerIndex>(&kind)) {
      take_layer_index(*layers, pair);
    } else if (auto* geometry = std::get_if<DataObjectKind::TableGeometry>(&kind)) {
      take_table_geometry(*geometry, pair);
    } else if (auto* data = std::get_if<DataObjectKind::BreakData>(&kind)) {
      take_break_data(*data, pair);
    }
  }

  void take_layer_index(DataObjectKind::LayerIndex& layers, const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 40:
        if (const auto v = pair.as_f64()) layers.time_stamp = time_stamp_from(*v);
        break;
      case 8:
        pending_layer.emplace(pair.text());
        break;
      case 90:
        // The first 90 is skipped. A later 90 is the count for a waiting layer name, or corrects
        // the count of the last entry. For example, 90 3, then 8 "A", 90 5, 360 1F gives the entry
        // {A, 1F, 5}.
        if (!first_90_seen) {
          first_90_seen = true;
        } else if (pending_layer) {
          pending_count = i32_or_zero(pair);
        } else if (LayerIndexEntry* entry = last_of(layers.entries)) {
          entry->count = i32_or_zero(pair);
        }
        break;
      default:
        break;
    }
  }

  static void take_table_geometry(DataObjectKind::TableGeometry& geometry,
                                  const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Row and column counts are taken before the cell check, so they need no cell.
    if (code == 90) geometry.row_count = i32_or_zero(pair);
    if (code == 91) geometry.column_count = i32_or_zero(pair);
    // Each 93 starts a cell, and each 10 starts a content inside the last cell. Later codes go to
    // the newest of these, and codes that come before any cell or content are dropped.
    if (code == 93) {
      TableGeometryCell cell;
      cell.value = i32_or_zero(pair);
      geometry.cells.push_back(std::move(cell));
    }
    TableGeometryCell* cell = last_of(geometry.cells);
    if (cell == nullptr) return;
    if (code == 40) cell->first = real_or_zero(pair);
    if (code == 41) cell->second = real_or_zero(pair);
    if (code == 10) {
      TableGeometryContent content;
      content.first_point.x = real_or_zero(pair);
      cell->contents.push_back(content);
      return;
    }
    TableGeometryContent* content = last_of(cell->contents);
    if (content == nullptr) return;
    // Codes 43 to 46 fill values[0] to values[3].
    if (code >= 43 && code <= 46)
      content->values[static_cast<std::size_t>(code - 43)] = real_or_zero(pair);
    if (code == 95) content->value = i32_or_zero(pair);
    if (code == 20 || code == 30 || code == 11 || code == 21 || code == 31) {
      set_point_code(code, real_or_zero(pair), content->first_point, content->second_point);
    }
  }

  void take_break_data(DataObjectKind::BreakData& data, const DxfCodePair& pair) const {
    const std::int32_t code = pair.raw_code();
    // Code 331 sets the dimension under any subclass; flags are read only under AcDbBreakData.
    if (code == 331) data.dimension = lenient_handle(pair);
    if (code == 70 && subclass == "AcDbBreakData") data.flags = i16_or_zero(pair);
    // Point and value codes are read only under AcDbBreakPointRef, onto the reference its 100
    // marker appended.
    if (subclass != "AcDbBreakPointRef") return;
    BreakPointReference* reference = last_of(data.references);
    if (reference == nullptr) return;
    switch (code) {
      case 71:
        reference->value_a = i32_or_zero(pair);
        break;
      case 91:
        reference->value_b = i32_or_zero(pair);
        break;
      case 72:
        reference->value_c = i16_or_zero(pair);
        break;
      default:
        set_point_code(code, real_or_zero(pair), reference->first_point, reference->second_point);
        break;
    }
  }
};

}  // namespace

Result<DataObject> read_data_object(SectionReader& reader, std::string_view name) {
  DataObject object;
  // An unrecognised name keeps the default kind, whose pairs KindPairs ignores.
  if (auto kind = DataObjectKind::from_name(name)) object.kind = std::move(*kind);
  std::string group;
  std::string subclass;
  bool owner_taken = false;
  // Created before the pairs are read so that it holds references to the object's kind and to the
  // subclass string updated below.
  KindPairs kind_pairs{object.kind.value, subclass};
  std::optional<CellStyleMapReader> cell_map;
  if (auto* map = std::get_if<DataObjectKind::CellStyleMap>(&object.kind.value))
    cell_map.emplace(*map);

  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 5:
        object.handle = lenient_handle(pair);
        return {};
      case 102:
        group.assign(pair.text());
        return {};
      case 100:
        subclass.assign(pair.text());
        // Each AcDbBreakPointRef marker appends a reference, so the points that follow go to it.
        if (auto* data = std::get_if<DataObjectKind::BreakData>(&object.kind.value);
            data && subclass == "AcDbBreakPointRef") {
          data->references.emplace_back();
        }
        return {};
      case 330:
        // A closing 102 "}" replaces the group text, so later 330s no longer count as reactors.
        // The first 330 outside the reactor group is the owner, and any later 330 is
        // kind-specific.
        if (group == "{ACAD_REACTORS") {
          object.reactors.push_back(lenient_handle(pair));
        } else if (!owner_taken) {
          owner_taken = true;
          object.owner = lenient_handle(pair);
        } else {
          kind_pairs.take_later_330(pair);
        }
        return {};
      case 360:
        if (group == "{ACAD_XDICTIONARY") {
          object.xdictionary = lenient_handle(pair);
        } else {
          // A 360 outside the xdictionary group can only end a layer-index entry.
          kind_pairs.take_layer_entry(pair);
        }
        return {};
      default:
        break;
    }
    // A cell-style map takes every remaining pair through its own reader; all other kinds go
    // through KindPairs.
    if (cell_map) {
      cell_map->take(pair);
    } else {
      kind_pairs.take(pair);
    }
    return {};
  });
  // A failed pair read discards the partly built object and passes the error on.
  if (!read) return std::unexpected(std::move(read.error()));
  return object;
}

}  // namespace draftkit::dxf
