// 2-D constraint groups: an action holding a planar constraint system as a list of nodes, each a
// constrained geometry or a constraint, read by the class name the group's name table gives it.
#include <algorithm>
#include <array>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

using NodeData = AssocConstraintNodeData;

// A counted list of BLs; 2 is passed as the fewest bits one BL takes.
std::vector<std::int32_t> read_constraint_longs(DwgMergedReader& r) {
  return read_assoc_items<std::int32_t>(r, r.read_array_count(), 2,
                                        [&r] { return r.read_bit_long(); });
}

// A geometry node's handle and BL.
template <class T>
void read_constraint_geometry_head(DwgMergedReader& r, T& node) {
  node.geometry = r.read_handle();
  node.value = r.read_bit_long();
}

// A constraint with two geometries: header, H, H, RC.
template <class T>
void read_constraint_pair(DwgMergedReader& r, T& node) {
  node.header = read_assoc_constraint_header(r);
  node.geometry_1 = r.read_handle();
  node.geometry_2 = r.read_handle();
  node.value_280 = r.read_byte();
}

// Head, then two 3BD points; the ellipse layout starts the same way.
template <class T>
void read_constraint_line_points(DwgMergedReader& r, T& node) {
  read_constraint_geometry_head(r, node);
  node.point_1 = r.read_3bit_double();
  node.point_2 = r.read_3bit_double();
}

// Circles and arcs store three reals before AC1027 and four from it.
template <class T>
void read_constraint_circle(DwgMergedReader& r, T& node, DxfVersion version) {
  read_constraint_geometry_head(r, node);
  for (Vector3& p : node.points) p = r.read_3bit_double();
  // Before AC1027 only the first three reals are read and the rest keep their initial values.
  const std::size_t reals = version >= DxfVersion::AC1027 ? node.reals.size() : 3;
  for (std::size_t k = 0; k < reals; ++k) node.reals[k] = r.read_bit_double();
}

// An ellipse is the line-points layout plus one BD; the bounded ellipse adds two more points after
// it.
template <class T>
void read_constraint_ellipse(DwgMergedReader& r, T& node) {
  read_constraint_line_points(r, node);
  node.real = r.read_bit_double();
}

// One spline group: count, two BL, then the counted items.
template <class Item, class ReadItem>
void read_constraint_spline_group(DwgMergedReader& r, std::array<std::int32_t, 2>& values,
                                  std::vector<Item>& items, ReadItem read_item) {
  // The count comes before the two BLs in the stream but sizes the items read after them.
  const std::int64_t count = r.read_array_count();
  values[0] = r.read_bit_long();
  values[1] = r.read_bit_long();
  items = read_assoc_items<Item>(r, count, 2, read_item);
}

// Head, two flags, a BL and a BD, then three counted groups (two of BDs, one of 3BD points) and a
// final link list, in that fixed order.
NodeData::Spline read_constraint_spline(DwgMergedReader& r) {
  NodeData::Spline out;
  read_constraint_geometry_head(r, out);
  out.flag_1 = r.read_bit();
  out.flag_2 = r.read_bit();
  out.value_2 = r.read_bit_long();
  out.real = r.read_bit_double();
  const auto real = [&r] { return r.read_bit_double(); };
  read_constraint_spline_group(r, out.count_values_1, out.reals_1, real);
  read_constraint_spline_group(r, out.count_values_2, out.reals_2, real);
  read_constraint_spline_group(r, out.count_values_3, out.points,
                               [&r] { return r.read_3bit_double(); });
  out.links = read_constraint_longs(r);
  return out;
}

// Constraints whose data is only the shared header; matching is done on the upper-cased class
// name, so every entry must be upper case.
constexpr std::string_view kPlainConstraintNames[] = {"ACFIXEDCONSTRAINT",
                                                      "ACNORMALCONSTRAINT",
                                                      "ACTANGENTCONSTRAINT",
                                                      "ACCOLINEARCONSTRAINT",
                                                      "ACMIDPOINTCONSTRAINT",
                                                      "ACSYMMETRICCONSTRAINT",
                                                      "ACCONCENTRICCONSTRAINT",
                                                      "ACPOINTCURVECONSTRAINT",
                                                      "ACCENTERPOINTCONSTRAINT",
                                                      "ACEQUALLENGTHCONSTRAINT",
                                                      "ACEQUALRADIUSCONSTRAINT",
                                                      "ACEQUALDISTANCECONSTRAINT",
                                                      "ACPERPENDICULARCONSTRAINT",
                                                      "ACEQUALCURVATURECONSTRAINT",
                                                      "ACPOINTCOINCIDENCECONSTRAINT",
                                                      "ACEQUALHELPPARAMETERCONSTRAINT"};

// Exact comparison; the caller passes a name that is already upper-cased.
bool constraint_name_in(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Before AC1027 a group has no root node, name table or entry list: a second count follows the
// node count, and each node carries its class name before its header.
void read_constraint_nodes_inline(DwgMergedReader& r, std::int64_t node_count,
                                  std::vector<AssocConstraintNode>& nodes, DxfVersion version) {
  // The stored count is capped by the node count. Example: node_count 5 with a second count of 8
  // reads 5 nodes.
  const std::int64_t count = std::min(node_count, r.read_array_count());
  // A node takes at least a text length, a BL, an RC and a BL count.
  nodes = read_assoc_items<AssocConstraintNode>(r, count, 2 + 2 + 8 + 2, [&r, version] {
    AssocConstraintNode node;
    node.class_name = read_assoc_class_text(r);
    node.node_id = r.read_bit_long();
    node.node_flags = r.read_byte();
    node.connections = read_constraint_longs(r);
    node.data = read_assoc_constraint_node_data(r, node.class_name, version);
    return node;
  });
}

}  // namespace

// BL and two bits; shared by plain, smooth, orientation and two-geometry constraints.
AssocConstraintHeader read_assoc_constraint_header(DwgMergedReader& r) {
  AssocConstraintHeader out;
  out.value = r.read_bit_long();
  out.flag_1 = r.read_bit();
  out.flag_2 = r.read_bit();
  return out;
}

// The flags byte sits before the connection list before AC1027 and after it from AC1027, so the
// same node fields come from two stream positions.
AssocConstraintNode read_assoc_constraint_node_header(DwgMergedReader& r, DxfVersion version) {
  AssocConstraintNode out;
  out.node_id = r.read_bit_long();
  if (version < DxfVersion::AC1027) out.node_flags = r.read_byte();
  out.connections = read_constraint_longs(r);
  if (version >= DxfVersion::AC1027) out.node_flags = r.read_byte();
  return out;
}

// Chooses a node layout by the upper-cased class name. A name that matches no branch reads nothing
// from the stream and leaves out.value at its default.
AssocConstraintNodeData read_assoc_constraint_node_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DxfVersion version) {
  // Class names are short: upper-cased on the stack, as every node of a group needs its own.
  std::array<char, 64> upper;
  // Declared outside the branch so that name, which may view it, stays valid through all
  // comparisons below.
  std::string long_name;
  std::string_view name;
  // Names of up to 64 characters are upper-cased into the stack buffer; longer ones go to
  // long_name.
  if (class_name.size() <= upper.size()) {
    for (std::size_t k = 0; k < class_name.size(); ++k) upper[k] = ascii_upper(class_name[k]);
    name = std::string_view(upper.data(), class_name.size());
  } else {
    long_name = to_ascii_upper(class_name);
    name = long_name;
  }
  AssocConstraintNodeData out;
  if (std::find(std::begin(kPlainConstraintNames), std::end(kPlainConstraintNames), name) !=
      std::end(kPlainConstraintNames)) {
    out.value = NodeData::Plain{read_assoc_constraint_header(r)};
  } else if (name == "ACG2SMOOTHCONSTRAINT") {
    NodeData::Smooth node;
    node.header = read_assoc_constraint_header(r);
    node.links = read_constraint_longs(r);
    out.value = std::move(node);
  } else if (name == "ACHELPPARAMETER") {
    NodeData::HelpParameter node;
    node.parameter = r.read_bit_double();
    node.flag = r.read_bit();
    out.value = node;
  } else if (constraint_name_in(name, {"ACANGLECONSTRAINT", "AC3POINTANGLECONSTRAINT"})) {
    NodeData::Angle node;
    read_constraint_pair(r, node);
    out.value = node;
  } else if (constraint_name_in(name, {"ACPARALLELCONSTRAINT", "ACVERTICALCONSTRAINT",
                                       "ACHORIZONTALCONSTRAINT"})) {
    NodeData::Orientation node;
    node.header = read_assoc_constraint_header(r);
    // Vertical and horizontal constraints carry one more BL after the header; parallel does not.
    // The original name is compared case-insensitively.
    if (!ascii_iequals(class_name, "AcParallelConstraint")) node.extra = r.read_bit_long();
    out.value = node;
  } else if (name == "ACDISTANCECONSTRAINT") {
    NodeData::Distance node;
    read_constraint_pair(r, node);
    // A nonzero byte means a point follows. Example: 0 stops after the byte, 1 reads one 3BD.
    if (node.value_280 != 0) node.point = r.read_3bit_double();
    out.value = node;
  } else if (name == "ACRADIUSDIAMETERCONSTRAINT") {
    NodeData::RadiusDiameter node;
    read_constraint_pair(r, node);
    out.value = node;
  } else if (name == "ACCONSTRAINEDIMPLICITPOINT") {
    NodeData::ImplicitPoint node;
    read_constraint_geometry_head(r, node);
    // The point is stored only when the geometry handle is not null; the byte and two BLs always
    // follow.
    if (!node.geometry.is_null()) node.point = r.read_3bit_double();
    node.value_280 = r.read_byte();
    node.value_2 = r.read_bit_long();
    node.value_3 = r.read_bit_long();
    out.value = node;
  } else if (name == "ACCONSTRAINEDPOINT") {
    NodeData::Point node;
    read_constraint_geometry_head(r, node);
    if (!node.geometry.is_null()) node.point = r.read_3bit_double();
    out.value = node;
  } else if (name == "ACCONSTRAINEDRIGIDSET") {
    NodeData::RigidSet node;
    read_constraint_geometry_head(r, node);
    node.flag = r.read_bit();
    // Fills every entry of the matrix in stream order before the member list.
    for (double& v : node.matrix) v = r.read_bit_double();
    node.members = read_constraint_longs(r);
    out.value = std::move(node);
  } else if (constraint_name_in(
                 name, {"ACCONSTRAINEDLINE", "ACCONSTRAINEDDATUMLINE",
                        "ACCONSTRAINEDCONSTRUCTIONLINE", "ACCONSTRAINED2POINTSCONSTRUCTIONLINE"})) {
    NodeData::Line node;
    read_constraint_line_points(r, node);
    out.value = node;
  } else if (name == "ACCONSTRAINEDBOUNDEDLINE") {
    NodeData::BoundedLine node;
    read_constraint_line_points(r, node);
    node.flag = r.read_bit();
    node.point_3 = r.read_3bit_double();
    // A line bounded on one side only (a ray) stores no second end point.
    if (!node.flag) node.point_4 = r.read_3bit_double();
    out.value = node;
  } else if (name == "ACCONSTRAINEDCIRCLE") {
    NodeData::Circle node;
    read_constraint_circle(r, node, version);
    out.value = node;
  } else if (name == "ACCONSTRAINEDARC") {
    NodeData::Arc node;
    read_constraint_circle(r, node, version);
    // An arc is the circle layout plus two more points.
    node.point_4 = r.read_3bit_double();
    node.point_5 = r.read_3bit_double();
    out.value = node;
  } else if (name == "ACCONSTRAINEDELLIPSE") {
    NodeData::Ellipse node;
    read_constraint_ellipse(r, node);
    out.value = node;
  } else if (name == "ACCONSTRAINEDBOUNDEDELLIPSE") {
    NodeData::BoundedEllipse node;
    read_constraint_ellipse(r, node);
    node.point_3 = r.read_3bit_double();
    node.point_4 = r.read_3bit_double();
    out.value = node;
  } else if (name == "ACCONSTRAINEDSPLINE") {
    out.value = read_constraint_spline(r);
  }
  return out;
}

// Reads the action part and group header, then a node count. From AC1027 a root node comes first,
// then a class-name table, then one entry per node giving its name index and id, then the nodes
// themselves.
AssocConstraintGroupData read_assoc_constraint_group(DwgMergedReader& r, DxfVersion version) {
  AssocConstraintGroupData out;
  out.action = read_assoc_action_part(r);
  out.group_value = r.read_bit_long();
  out.group_flag = r.read_bit();
  for (Vector3& p : out.plane) p = r.read_3bit_double();
  out.group_handle = r.read_handle();
  out.group_handles = read_handle_list(r, r.read_bit_long());
  const std::int64_t node_count = r.read_array_count();
  // A zero count ends the record: no root, names or entries are read and nodes stays empty.
  if (node_count == 0) return out;
  if (version < DxfVersion::AC1027) {
    read_constraint_nodes_inline(r, node_count, out.nodes, version);
    return out;
  }

  // The root has no class name or data, and its flags are a single bit stored as 0 or 1.
  AssocConstraintNode root;
  root.node_id = r.read_bit_long();
  root.connections = read_constraint_longs(r);
  root.node_flags = r.read_bit() ? 1 : 0;
  out.nodes.push_back(std::move(root));

  // Entries below refer to this table by a 1-based index.
  const std::vector<std::string> names =
      read_assoc_items<std::string>(r, r.read_array_count(), 2, [&r] { return r.read_text(); });

  struct ConstraintEntry {
    bool flag = false;
    std::int32_t name_index = 0;
    std::int32_t id = 0;
  };
  // The entry count is capped by the node count. Example: node_count 3 and 10 stored entries read
  // 3.
  const std::int64_t entry_count = std::min(node_count, r.read_array_count());
  const std::vector<ConstraintEntry> entries =
      read_assoc_items<ConstraintEntry>(r, entry_count, 5, [&r] {
        ConstraintEntry entry;
        entry.flag = r.read_bit();
        entry.name_index = r.read_bit_long();
        entry.id = r.read_bit_long();
        return entry;
      });

  for (const ConstraintEntry& entry : entries) {
    // Stops at the first reader error so that no more nodes are built from a failed stream; nodes
    // already read are kept.
    if (r.has_error()) break;
    AssocConstraintNode node = read_assoc_constraint_node_header(r, version);
    // A zero id in the node header falls back to the id its entry gives.
    if (node.node_id == 0) node.node_id = entry.id;
    // The index is 1-based: 0, a negative value or one past the table leaves class_name empty, so
    // no data is read for that node. Example: index 2 with three names takes names[1].
    if (entry.name_index >= 1 && static_cast<std::size_t>(entry.name_index) <= names.size()) {
      node.class_name = names[static_cast<std::size_t>(entry.name_index) - 1];
    }
    node.data = read_assoc_constraint_node_data(r, node.class_name, version);
    node.entry_flag = entry.flag;
    out.nodes.push_back(std::move(node));
  }
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
