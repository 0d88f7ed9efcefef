// The data objects: indexes, handle buffers, break data, layer indexes, cell-style maps, table
// geometry and the records that carry nothing but their kind.
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/table_style_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::reserve_items;

using DataKind = DataObjectKind;

// The fewest main-stream bits of a break-point reference and of a table-geometry content.
constexpr std::int64_t kMinBreakPointBits = 2 + 1 + 2 + 2 + 2 + 6 + 6 + 2;
// Two 3-vectors at 6 bits each, then four doubles and a long at 2 bits each, make 22 bits: the
// floor of one content, in the order read_table_geometry reads it. Like kMinBreakPointBits (23
// bits: short, flag, long, short, long, two 3-vectors, short), it only bounds the up-front
// reservation.
constexpr std::int64_t kMinGeometryContentBits = 6 + 6 + 4 * 2 + 2;

// Two bit longs, day first and then milliseconds; a LAYER_INDEX stream holding 2459000 and 5000
// gives {2459000, 5000}.
DataTimeStamp read_data_time_stamp(DwgMergedReader& r) {
  DataTimeStamp out;
  out.day = r.read_bit_long();
  out.milliseconds = r.read_bit_long();
  return out;
}

// A raw byte, then a counted list of handles, with kMinHandleBits per handle bounding the
// reservation. A count of 1000000 in a short record leaves the list empty and latches an "Invalid
// DWG array count" message.
DataKind::IdBuffer read_id_buffer(DwgMergedReader& r) {
  DataKind::IdBuffer out;
  out.value = r.read_byte();
  const std::int64_t n = r.read_array_count();
  reserve_items(out.handles, n, kMinHandleBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.handles.push_back(r.read_handle());
  return out;
}

// Each reference is read in the stream order c, flag, a, d, b, two 3-vectors, e, so the letters do
// not follow the order. The two handles come only after the whole list.
DataKind::BreakData read_break_data(DwgMergedReader& r) {
  DataKind::BreakData out;
  out.flags = r.read_bit_short();
  const std::int64_t n = r.read_array_count();
  reserve_items(out.references, n, kMinBreakPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    BreakPointReference ref;
    ref.value_c = r.read_bit_short();
    // The one AC1015 corpus record has no bit here, which is why BREAKDATA is listed as a known
    // misfit.
    ref.flag = r.read_bit();
    ref.value_a = r.read_bit_long();
    ref.value_d = r.read_bit_short();
    ref.value_b = r.read_bit_long();
    ref.first_point = r.read_3bit_double();
    ref.second_point = r.read_3bit_double();
    ref.value_e = r.read_bit_short();
    out.references.push_back(ref);
  }
  out.dimension = r.read_handle();
  out.second_handle = r.read_handle();
  return out;
}

// Each entry stores its count, then the layer name, then the handle. A floor of 2 bits per entry
// bounds the reservation.
DataKind::LayerIndex read_layer_index(DwgMergedReader& r) {
  DataKind::LayerIndex out;
  out.time_stamp = read_data_time_stamp(r);
  const std::int64_t n = r.read_array_count();
  reserve_items(out.entries, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    LayerIndexEntry entry;
    entry.count = r.read_bit_long();
    entry.layer_name = r.read_text();
    entry.handle = r.read_handle();
    out.entries.push_back(std::move(entry));
  }
  return out;
}

// The table-style reader reads each named cell style. A floor of 8 bits per style bounds the
// reservation.
DataKind::CellStyleMap read_cell_style_map(DwgMergedReader& r) {
  DataKind::CellStyleMap out;
  const std::int64_t n = r.read_array_count();
  reserve_items(out.styles, n, 8, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.styles.push_back(read_named_cell_style(r));
  return out;
}

// Rows and columns come before the cell count. Each cell carries its own counted content list, so
// a cell whose content count is 0 is followed at once by the next cell's value.
DataKind::TableGeometry read_table_geometry(DwgMergedReader& r) {
  DataKind::TableGeometry out;
  out.row_count = r.read_bit_long();
  out.column_count = r.read_bit_long();
  const std::int64_t n = r.read_array_count();
  reserve_items(out.cells, n, 2 + 2 + 2 + 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    TableGeometryCell cell;
    cell.value = r.read_bit_long();
    cell.first = r.read_bit_double();
    cell.second = r.read_bit_double();
    cell.handle = r.read_handle();
    const std::int64_t m = r.read_array_count();
    reserve_items(cell.contents, m, kMinGeometryContentBits, r);
    for (std::int64_t j = 0; more_items(r, j, m); ++j) {
      TableGeometryContent content;
      content.first_point = r.read_3bit_double();
      content.second_point = r.read_3bit_double();
      for (double& value : content.values) value = r.read_bit_double();
      content.value = r.read_bit_long();
      cell.contents.push_back(content);
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}

}  // namespace

// A name that from_name does not know, or one of the two fixed-code kinds, returns nothing without
// reading and leaves the reader's position where it was. A known name whose kind has no branch
// below reads no bits and comes back with the value from_name gave it.
std::optional<DataObjectKind> read_data_object_data(DwgMergedReader& r,
                                                    std::string_view class_name) {
  std::optional<DataObjectKind> kind = DataObjectKind::from_name(class_name);
  if (!kind) return std::nullopt;
  DataKind::Value& value = kind->value;
  // The two kinds named only by their fixed type codes are no class names here.
  if (std::holds_alternative<DataKind::Dummy>(value) ||
      std::holds_alternative<DataKind::ObjectPtr>(value)) {
    return std::nullopt;
  }
  if (std::holds_alternative<DataKind::Index>(value)) {
    value = DataKind::Index{read_data_time_stamp(r)};
  } else if (std::holds_alternative<DataKind::IdBuffer>(value)) {
    value = read_id_buffer(r);
  } else if (std::holds_alternative<DataKind::BreakData>(value)) {
    value = read_break_data(r);
  } else if (std::holds_alternative<DataKind::LayerIndex>(value)) {
    value = read_layer_index(r);
  } else if (std::holds_alternative<DataKind::CellStyleMap>(value)) {
    value = read_cell_style_map(r);
  } else if (std::holds_alternative<DataKind::TableGeometry>(value)) {
    value = read_table_geometry(r);
  }
  return kind;
}

}  // namespace draftkit::dwg::object_reader::objects
