/*
 * Decodes the bodies of FIELD and FIELDLIST records from a merged reader. read_field_object reads
 * texts, options, the evaluated value and the child values in stream order; it reads the
 * child-field and object counts near the start but holds them until the end, where read_handles
 * pulls that many handles for each. read_field_list reads a count, a flag, then the same kind of
 * handle list. Both handle loops run through more_items, so they can stop short of the stored
 * count.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/field_readers.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acad_table.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::more_items;

// Handle lists take handle-stream bits only, so they grow with what is actually there.
void read_handles(DwgMergedReader& r, std::int64_t count, std::vector<Handle>& out) {
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_handle());
}

}  // namespace

Field read_field_object(DwgMergedReader& r, DwgVersion family) {
  Field f;
  // Passed to every read_cell_value call, so the field's own value and each child value decode the
  // 0x200 type bit the same way.
  const bool keep_0x200 = family >= DwgVersion::AC21;
  f.evaluator_id = r.read_text();
  f.field_code = r.read_text();
  // Both counts are read here, but their handles are read only after all the child values, by the
  // read_handles calls at the end.
  const std::int64_t child_fields = r.read_array_count();
  const std::int64_t objects = r.read_array_count();
  // The format text exists only before AC21; later families leave it empty.
  if (family < DwgVersion::AC21) f.format = r.read_text();
  f.evaluation_option = r.read_bit_long();
  f.filing_option = r.read_bit_long();
  f.state = r.read_bit_long();
  f.status = r.read_bit_long();
  f.error_code = r.read_bit_long();
  f.error_message = r.read_text();
  f.value = entities::read_cell_value(r, family, keep_0x200);
  f.value_string = r.read_text();
  f.value_string_length = r.read_bit_long();
  // Each child value is a key text followed by a cell value.
  const std::int64_t child_values = r.read_array_count();
  // A child value is at least its data-type code.
  entities::detail::reserve_items(f.child_values, child_values, 2, r);
  for (std::int64_t k = 0; more_items(r, k, child_values); ++k) {
    FieldChildValue child;
    child.key = r.read_text();
    child.value = entities::read_cell_value(r, family, keep_0x200);
    f.child_values.push_back(std::move(child));
  }
  // The order is fixed: child-field handles first, then object handles.
  read_handles(r, child_fields, f.child_fields);
  read_handles(r, objects, f.objects);
  return f;
}

FieldList read_field_list(DwgMergedReader& r) {
  FieldList list;
  const std::int64_t count = r.read_array_count();
  list.flag = r.read_bit();
  read_handles(r, count, list.fields);
  return list;
}

}  // namespace draftkit::dwg::object_reader::objects
