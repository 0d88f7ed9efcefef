// Persistent sub-entity records: the geometry dependency, the two manager layouts, the edge
// action parameter and the serialized curve geometry it may carry.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

// Composite curves nested deeper than this read nothing more.
constexpr unsigned kMaxCurveDepth = 8;
// A geometry dependency keeps at most this many sub-entity values.
constexpr std::size_t kMaxSubentValues = 64;

// Values without a count: BL while at least two main bits are left and no message is stored.
bool assoc_more_values(const DwgMergedReader& r) {
  return !r.has_error() && r.main_remaining_bits() >= 2;
}

void read_assoc_curve_points(DwgMergedReader& r, std::vector<AssocCurveValue>& values, int n) {
  for (int k = 0; k < n; ++k) values.push_back({r.read_3bit_double()});
}

void read_assoc_curve_doubles(DwgMergedReader& r, std::vector<AssocCurveValue>& values, int n) {
  for (int k = 0; k < n; ++k) values.push_back({r.read_bit_double()});
}

// One NURBS group: its count, two more BL, then the counted doubles or points.
void read_assoc_nurbs_group(DwgMergedReader& r, std::vector<AssocCurveValue>& values, bool points) {
  const std::int32_t count = r.read_bit_long();
  values.push_back({count});
  values.push_back({r.read_bit_long()});
  values.push_back({r.read_bit_long()});
  const std::int64_t accepted = r.check_array_count(count);
  for (std::int64_t k = 0; k < accepted && !r.has_error(); ++k) {
    if (points) {
      values.push_back({r.read_3bit_double()});
    } else {
      values.push_back({r.read_bit_double()});
    }
  }
}

}  // namespace

std::uint8_t assoc_curve_type(std::int32_t curve_kind) {
  switch (curve_kind) {
    case 11:
      return 1;
    case 17:
      return 2;
    case 19:
      return 3;
    case 23:
      return 4;
    case 42:
      return 5;
    case 27:
      return 6;
    default:
      return 0;
  }
}

void read_assoc_curve_geometry(DwgMergedReader& r, DxfVersion version, std::int32_t kind,
                               std::vector<AssocCurveValue>& values, unsigned depth) {
  // Arcs of AC1024 and earlier drawings store one real fewer: a circular arc its radius and two
  // angles, an elliptical arc its two radii and two angles.
  const int older = version < DxfVersion::AC1027 ? 1 : 0;
  switch (kind) {
    case 11:
      read_assoc_curve_points(r, values, 3);
      read_assoc_curve_doubles(r, values, 4 - older);
      break;
    case 17:
      read_assoc_curve_points(r, values, 3);
      read_assoc_curve_doubles(r, values, 5 - older);
      break;
    case 23:
      read_assoc_curve_points(r, values, 2);
      break;
    case 42:
      values.push_back({r.read_bit()});
      values.push_back({r.read_bit()});
      values.push_back({r.read_bit_long()});
      values.push_back({r.read_bit_double()});
      read_assoc_nurbs_group(r, values, false);
      read_assoc_nurbs_group(r, values, false);
      read_assoc_nurbs_group(r, values, true);
      break;
    case 47: {
      if (depth >= kMaxCurveDepth) break;
      const std::int32_t count = r.read_bit_long();
      values.push_back({count});
      const std::int64_t accepted = r.check_array_count(count);
      for (std::int64_t k = 0; k < accepted && !r.has_error(); ++k) {
        const std::int32_t element = r.read_bit_long();
        values.push_back({element});
        read_assoc_curve_geometry(r, version, element, values, depth + 1);
      }
      break;
    }
    default:
      break;
  }
}

AssociativeData::EdgeActionParam read_assoc_edge_param(DwgMergedReader& r, DxfVersion version) {
  AssociativeData::EdgeActionParam out;
  out.single = read_assoc_single_dependency_param(r, version);
  out.edge_handle = r.read_handle();
  out.edge_flag = r.read_bit();
  out.subent.curve_kind = r.read_bit_long();
  out.subent.curve_type = assoc_curve_type(out.subent.curve_kind);
  read_assoc_curve_geometry(r, version, out.subent.curve_kind, out.subent.values, 0);
  return out;
}

AssociativeData::GeomDependency read_assoc_geom_dependency(DwgMergedReader& r, DxfVersion version) {
  AssociativeData::GeomDependency out;
  out.dependency = read_assoc_dependency_part(r);
  out.geom_version = r.read_bit_short();
  out.geom_flag = r.read_bit();
  if (version >= DxfVersion::AC1027) {
    out.second_flag = r.read_bit();
    out.subent_kind = r.read_bit_long();
    if (out.subent_kind == 1) {
      out.subent_class = "AcDbAssocSingleEdgePersSubentId";
    } else if (out.subent_kind == 5) {
      out.subent_class = "AcDbAssocAsmBasedEntityPersSubentId";
    }
  } else {
    // Older records name the sub-entity id's class instead of giving its kind number.
    out.subent_class = read_assoc_class_text(r);
  }
  while (out.subent_values.size() < kMaxSubentValues && assoc_more_values(r)) {
    out.subent_values.push_back(r.read_bit_long());
  }
  out.trailing_flag = r.read_bit();
  return out;
}

AssociativeData::AssocPersSubentManager read_assoc_pers_subent_manager(DwgMergedReader& r) {
  AssociativeData::AssocPersSubentManager out;
  for (std::size_t k = 0; k < 4; ++k) out.header_values[k] = r.read_bit_long();
  while (assoc_more_values(r)) out.values.push_back(r.read_bit_long());
  out.trailing_flag = r.read_bit();
  return out;
}

PersSubentManagerData read_pers_subent_manager(DwgMergedReader& r) {
  PersSubentManagerData out;
  for (std::size_t k = 0; k < 5; ++k) out.header_values[k] = r.read_bit_long();
  while (assoc_more_values(r)) out.values.push_back(r.read_bit_long());
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
