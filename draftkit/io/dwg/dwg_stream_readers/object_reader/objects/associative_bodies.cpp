// Associative action bodies: the parameter-based body layer (gone from AC1027 on), surface,
// annotation, array, view-representation and centre-mark bodies, and the array parameters.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

namespace body_detail = entities::detail;

// The fewest main bits of an array item: five BL of two bits and sixteen BD or a 3BD of two.
constexpr std::int64_t kMinArrayItemBits = 5 * 2 + 3 * 2;

// Fills all sixteen entries in stream order; no row or column order is applied here, so callers
// get the values exactly as stored.
std::array<double, 16> read_assoc_body_matrix(DwgMergedReader& r) {
  std::array<double, 16> m{};
  for (double& v : m) v = r.read_bit_double();
  return m;
}

// Reads the item's fixed BLs and then its flags; the item readers test bits 2, 4 and 16 of flags
// to decide which optional parts follow, so the flags must be read first.
void read_assoc_item_head(DwgMergedReader& r, AssocArrayItem& item) {
  for (std::int32_t& v : item.item_values) v = r.read_bit_long();
  item.flags = r.read_bit_long();
}

}  // namespace

// Returns a default body without reading anything for AC1027 and later, so every caller can call
// it whatever the version. Otherwise it reads three BLs around a counted handle list, then a
// parameter count. Example: a count of 0 with dependency_when_empty true reads fourth_value and
// dependency_handle, then asks read_assoc_value_params for zero parameters; with the flag false
// those two fields are skipped.
AssocActionBodyData read_assoc_param_based_body(DwgMergedReader& r, DxfVersion version,
                                                bool dependency_when_empty) {
  AssocActionBodyData out;
  if (version >= DxfVersion::AC1027) return out;
  out.first_value = r.read_bit_long();
  out.second_value = r.read_bit_long();
  // The handle count is read as the argument, so it comes from the stream before the list it
  // sizes.
  out.dependency_handles = read_handle_list(r, r.read_bit_long());
  out.third_value = r.read_bit_long();
  // The count is read before the optional BL and handle but sizes the list that follows them.
  const std::int64_t params = r.read_array_count();
  if (params == 0 && dependency_when_empty) {
    out.fourth_value = r.read_bit_long();
    out.dependency_handle = r.read_handle();
  }
  out.value_params = read_assoc_value_params(r, static_cast<std::int32_t>(params));
  return out;
}

// Reads the header every surface kind shares, then a tail chosen by surface_kind, the sub-kind
// from the dispatch table. The parameter-based part is read with dependency_when_empty false, so a
// zero parameter count never pulls the extra BL and handle here.
AssocSurfaceBodyData read_assoc_surface_body(DwgMergedReader& r, DxfVersion version,
                                             std::uint8_t surface_kind) {
  AssocSurfaceBodyData out;
  out.surface_kind = surface_kind;
  out.body_value = r.read_bit_long();
  out.param_body = read_assoc_param_based_body(r, version, false);
  out.second_value = r.read_bit_long();
  out.surface_handle = r.read_handle();
  out.first_flag = r.read_bit();
  out.third_value = r.read_bit_long();
  out.second_flag = r.read_bit();
  out.surface_version = r.read_bit_short();
  out.fourth_value = r.read_bit_long();
  // Network, patch, edge-chamfer and edge-fillet bodies end here.
  if (surface_kind == 4 || surface_kind == 9 || surface_kind == 12 || surface_kind == 13) {
    return out;
  }
  // Every kind still here carries path_value; kinds with no case below (plane 0, extruded 2,
  // lofted 3, swept 11) stop right after it.
  out.path_value = r.read_bit_long();
  switch (surface_kind) {
    case 1:
      out.extend_option = r.read_byte();
      break;
    case 5:
      out.offset_flag = r.read_bit();
      break;
    case 7:
      out.trim_flags[0] = r.read_bit();
      out.trim_flags[1] = r.read_bit();
      out.trim_value = r.read_bit_double();
      break;
    case 8:
      out.blend_flags[0] = r.read_bit();
      out.blend_flags[1] = r.read_bit();
      out.blend_flags[2] = r.read_bit();
      // The blend tail interleaves its flags and shorts, so the bits-then-short order must be kept
      // as written.
      out.blend_values[0] = r.read_bit_short();
      out.blend_flags[3] = r.read_bit();
      out.blend_flags[4] = r.read_bit();
      out.blend_values[1] = r.read_bit_short();
      break;
    case 10:
      out.fillet_value = r.read_bit_short();
      // These doubles come through body_detail::read_rd rather than read_bit_double like the other
      // reals of this body.
      for (double& v : out.fillet_doubles) v = body_detail::read_rd(r);
      break;
    case 6:
      // Revolved bodies end with a flag that no part of the model keeps.
      r.read_bit();
      break;
    default:
      break;
  }
  return out;
}

// Kind 0, the restore-entity-state body in the dispatch table, has its own short layout and
// returns before any versioned header. The other kinds share a header whose form depends on the
// version, then a class version whose width depends on the kind, then either leader dependencies
// (kind 1) or node handles.
AssocAnnotationBodyData read_assoc_annotation_body(DwgMergedReader& r, DwgVersion /*family*/,
                                                   DxfVersion version,
                                                   std::uint8_t annotation_kind) {
  AssocAnnotationBodyData out;
  out.annotation_kind = annotation_kind;
  if (annotation_kind == 0) {
    out.state_values[0] = r.read_bit_long();
    out.state_values[1] = r.read_bit_long();
    out.state_handle = r.read_handle();
    return out;
  }
  // AC1024 drawings still store the older header: a BL and the parameter-based part. From
  // AC1027 on a versioned one: BS, BL, H.
  if (version < DxfVersion::AC1027) {
    out.body_value = r.read_bit_long();
    out.param_body = read_assoc_param_based_body(r, version, true);
  } else {
    out.annotation_version = r.read_bit_short();
    out.body_value = r.read_bit_long();
    out.assoc_handle = r.read_handle();
  }
  // Aligned (2), ordinate (4) and leader (1) bodies store the class version as a BL; 3-point
  // angular (3) and rotated (5) store a BS into the same field.
  if (annotation_kind == 3 || annotation_kind == 5) {
    out.class_version = r.read_bit_short();
  } else {
    out.class_version = r.read_bit_long();
  }
  if (annotation_kind == 1) {
    out.leader_dependencies =
        read_assoc_items<AssocAnnotationDependency>(r, r.read_array_count(), 2, [&r] {
          AssocAnnotationDependency dependency;
          dependency.index = r.read_bit_long();
          dependency.handle = r.read_handle();
          return dependency;
        });
  } else {
    out.node_handles[0] = r.read_handle();
    out.node_handles[1] = r.read_handle();
    // Only the 3-point angular body stores a third node handle; the other kinds leave it at its
    // default.
    if (annotation_kind == 3) out.node_handles[2] = r.read_handle();
  }
  return out;
}

AssocArrayParametersData read_assoc_array_parameters(DwgMergedReader& r) {
  AssocArrayParametersData out;
  out.array_value = r.read_bit_long();
  // The count comes before the name in the stream, so it is read now and used once the text has
  // been read.
  const std::int64_t count = r.read_array_count();
  out.array_name = r.read_text();
  // Each item here always carries a matrix; bit 2 adds a second matrix and bit 16 adds a handle.
  out.items = read_assoc_items<AssocArrayItem>(r, count, kMinArrayItemBits, [&r] {
    AssocArrayItem item;
    read_assoc_item_head(r, item);
    item.matrix = read_assoc_body_matrix(r);
    if ((item.flags & 2) != 0) item.second_matrix = read_assoc_body_matrix(r);
    if ((item.flags & 16) != 0) item.item_handle = r.read_handle();
    return item;
  });
  for (std::int32_t& v : out.tail_values) v = r.read_bit_long();
  return out;
}

// Reads the parameter-based part with dependency_when_empty true, then two named headers, the
// items and one trailing matrix.
AssocArrayBodyData read_assoc_array_action_body(DwgMergedReader& r, DxfVersion version) {
  AssocArrayBodyData out;
  out.body_value = r.read_bit_long();
  out.param_body = read_assoc_param_based_body(r, version, true);
  out.array_value = r.read_bit_long();
  out.array_name = r.read_text();
  out.array_value_2 = r.read_bit_long();
  const std::int64_t count = r.read_array_count();
  out.second_name = r.read_text();
  out.items = read_assoc_items<AssocArrayItem>(r, count, kMinArrayItemBits, [&r] {
    AssocArrayItem item;
    read_assoc_item_head(r, item);
    // Bit 4 chooses a full matrix; without it the item stores only an offset point, marked by
    // has_offset. Example: flags 6 reads a matrix, a second matrix and one handle; flags 16 reads
    // an offset point, a handle and a second handle.
    if ((item.flags & 4) != 0) {
      item.matrix = read_assoc_body_matrix(r);
    } else {
      item.has_offset = true;
      item.offset_point = r.read_3bit_double();
    }
    if ((item.flags & 2) != 0) item.second_matrix = read_assoc_body_matrix(r);
    item.item_handle = r.read_handle();
    if ((item.flags & 16) != 0) item.second_handle = r.read_handle();
    return item;
  });
  out.matrix = read_assoc_body_matrix(r);
  return out;
}

// A modify body is a full array action body followed by a BS version and a counted list of BL
// triples; 6 is the fewest bits one triple takes, three BLs of two bits.
AssociativeData::ArrayModifyActionBody read_assoc_array_modify_body(DwgMergedReader& r,
                                                                    DxfVersion version) {
  AssociativeData::ArrayModifyActionBody out;
  out.body = read_assoc_array_action_body(r, version);
  out.modify_version = r.read_bit_short();
  out.modified_items =
      read_assoc_items<std::array<std::int32_t, 3>>(r, r.read_array_count(), 6, [&r] {
        std::array<std::int32_t, 3> entry{};
        for (std::int32_t& v : entry) v = r.read_bit_long();
        return entry;
      });
  return out;
}

// Fixed layout with no version test: BL, BS, handle, BL, BD.
AssociativeData::ViewRepActionBody read_assoc_view_rep_body(DwgMergedReader& r) {
  AssociativeData::ViewRepActionBody out;
  out.body_value = r.read_bit_long();
  out.view_version = r.read_bit_short();
  out.view_handle = r.read_handle();
  out.view_value = r.read_bit_long();
  out.view_double = r.read_bit_double();
  return out;
}

// The dispatch table sends both centre-mark and centre-line bodies here; the parameter-based part
// uses dependency_when_empty true.
AssociativeData::CenterMarkActionBody read_assoc_center_mark_body(DwgMergedReader& r,
                                                                  DxfVersion version) {
  AssociativeData::CenterMarkActionBody out;
  out.body_value = r.read_bit_long();
  out.param_body = read_assoc_param_based_body(r, version, true);
  out.center_value = r.read_bit_long();
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
