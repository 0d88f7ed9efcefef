// DIMASSOC: the associativity of a dimension, up to four slots of chained point references.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

// A record holds at most this many references over all its slots; it also bounds the work on a
// record whose chain bits never clear.
constexpr int kMaxDimAssocReferences = 6;

std::vector<std::string> read_dimassoc_paths(DwgMergedReader& r) {
  return read_assoc_items<std::string>(r, r.read_array_count(), 2, [&r] { return r.read_text(); });
}

AssocDimensionReference read_dimassoc_reference(DwgMergedReader& r) {
  AssocDimensionReference out;
  out.class_name = r.read_text();
  out.reference_type = r.read_byte();
  out.main_handles = read_handle_list(r, r.read_bit_long());
  if (out.reference_type != 0) {
    out.main_values[0] = r.read_bit_long();
    out.main_values[1] = r.read_bit_long();
    out.main_paths = read_dimassoc_paths(r);
  }
  out.parameter = r.read_bit_double();
  out.point.x = r.read_bit_double();
  out.point.y = r.read_bit_double();
  out.point.z = r.read_bit_double();
  if (out.reference_type == 6 || out.reference_type == 11) {
    out.intersect_handles = read_handle_list(r, r.read_bit_long());
    out.intersect_values[0] = r.read_bit_long();
    out.intersect_values[1] = r.read_bit_long();
    out.intersect_paths = read_dimassoc_paths(r);
  }
  out.has_next = r.read_bit();
  return out;
}

}  // namespace

DimAssocData read_dim_assoc(DwgMergedReader& r) {
  DimAssocData out;
  out.slot_mask = r.read_bit_long();
  out.header_flag = r.read_bit();
  out.header_byte = r.read_byte();
  out.dimension_handle = r.read_handle();
  int total = 0;
  for (std::size_t slot = 0; slot < out.slots.size(); ++slot) {
    if ((out.slot_mask & (1 << slot)) == 0) continue;
    bool more = true;
    while (more && total < kMaxDimAssocReferences) {
      AssocDimensionReference reference = read_dimassoc_reference(r);
      more = reference.has_next;
      ++total;
      out.slots[slot].push_back(std::move(reference));
    }
  }
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
