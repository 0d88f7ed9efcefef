// BLOCK_HEADER: AC1012 to AC1015 chain a block's entities through a first and a last entity
// handle; AC1018 and later list every owned entity. The record keeps whichever form it reads.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"

namespace draftkit::dwg::object_reader::tables {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::reserve_items;


}  // namespace

DwgBlockHeaderData read_block_header(DwgMergedReader& r, DwgVersion family) {
  DwgBlockHeaderData d;
  d.name = r.read_text();
  read_table_entry_flags(r, family);
  d.anonymous = r.read_bit();
  d.has_attribute_definitions = r.read_bit();
  d.is_xref = r.read_bit();
  d.xref_overlaid = r.read_bit();
  const bool r2000 = family >= DwgVersion::AC15;
  const bool lists_entities = !d.is_xref && !d.xref_overlaid;
  if (r2000) d.loaded = r.read_bit();
  if (family >= DwgVersion::AC18 && lists_entities) {
    d.owned_count = static_cast<std::int32_t>(r.read_array_count());
  }
  d.base_point = r.read_3bit_double();
  d.xref_path = r.read_text();

  if (r2000) {
    // A zero byte ends the run; past the end of the data a read yields 0, so the run ends too.
    for (std::uint8_t b = r.read_byte(); b != 0; b = r.read_byte()) {
      d.insert_count_bytes.push_back(b);
    }
    d.description = r.read_text();
    const auto size = static_cast<std::int32_t>(r.read_array_count());
    d.preview_size = size;
    if (size > 0) d.preview = r.main().read_bytes(static_cast<std::uint64_t>(size));
    if (family >= DwgVersion::AC21) {
      d.insert_units = static_cast<std::uint16_t>(r.read_bit_short());
      d.explodable = r.read_bit();
      d.block_scaling = r.read_byte();
    }
  }

  d.xref_block = r.read_handle();
  d.block_entity = r.read_handle();
  if (family <= DwgVersion::AC15 && lists_entities) {
    d.first_entity = r.read_handle();
    d.last_entity = r.read_handle();
  }
  if (d.owned_count && *d.owned_count > 0) {
    const std::int64_t n = *d.owned_count;
    reserve_items(d.owned_entities, n, kMinHandleBits, r);
    for (std::int64_t k = 0; more_items(r, k, n); ++k) d.owned_entities.push_back(r.read_handle());
  }
  d.end_block_entity = r.read_handle();
  if (r2000) {
    const std::size_t n = d.insert_count_bytes.size();
    reserve_items(d.inserts, static_cast<std::int64_t>(n), kMinHandleBits, r);
    for (std::size_t k = 0; k < n && !r.has_error(); ++k) d.inserts.push_back(r.read_handle());
    d.layout = r.read_handle();
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::tables
