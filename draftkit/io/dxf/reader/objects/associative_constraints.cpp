// 2-D constraint groups: the group block, its nodes and the constraint or constrained geometry
// each named node carries, all read along one cursor.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {
namespace {

using NodeData = AssocConstraintNodeData;

// The reading layouts the 38 node class names share.
enum class ConstraintLayout : std::uint8_t {
  // Plain: only the 90, 290, 290 header that read_constraint_header takes.
  Plain,
  // Smooth: the header, then a counted list of 90 links.
  Smooth,
  // HelpParameter: a 40 and a 290, with no header before them.
  HelpParameter,
  Angle,
  // Parallel: the header only, stored as NodeData::Orientation with no extra value.
  Parallel,
  Orientation,  // vertical or horizontal: one more value than parallel
  // Distance: the explicit part, then a 10 point only when its 280 byte is nonzero.
  Distance,
  RadiusDiameter,
  // ImplicitPoint: a constrained point followed by a 280 and two 90 values.
  ImplicitPoint,
  Point,
  // RigidSet: the 330 and 90 head, a 290, one 40 per matrix element and a counted member list.
  RigidSet,
  Line,
  // BoundedLine: two 10 points, a 290, another 10 point and an 11 point.
  BoundedLine,
  Circle,
  Arc,
  Ellipse,
  // BoundedEllipse: the ellipse's fields, then one 10 point and one 11 point.
  BoundedEllipse,
  Spline,
};

// Matched against a node's class name with ascii_iequals, so "AcParallelConstraint" and
// "acparallelconstraint" both find the Parallel row.
struct ConstraintClassName {
  std::string_view upper_name;
  ConstraintLayout layout;
};

// The size 38 must equal the number of rows: with fewer rows the remaining elements would be
// value-initialized to an empty name with layout Plain. Lookup is a linear find_if that returns
// the first matching row.
constexpr std::array<ConstraintClassName, 38> kConstraintClassNames{{
    {"ACFIXEDCONSTRAINT", ConstraintLayout::Plain},
    {"ACNORMALCONSTRAINT", ConstraintLayout::Plain},
    {"ACTANGENTCONSTRAINT", ConstraintLayout::Plain},
    {"ACCOLINEARCONSTRAINT", ConstraintLayout::Plain},
    {"ACMIDPOINTCONSTRAINT", ConstraintLayout::Plain},
    {"ACSYMMETRICCONSTRAINT", ConstraintLayout::Plain},
    {"ACCONCENTRICCONSTRAINT", ConstraintLayout::Plain},
    {"ACPOINTCURVECONSTRAINT", ConstraintLayout::Plain},
    {"ACCENTERPOINTCONSTRAINT", ConstraintLayout::Plain},
    {"ACEQUALLENGTHCONSTRAINT", ConstraintLayout::Plain},
    {"ACEQUALRADIUSCONSTRAINT", ConstraintLayout::Plain},
    {"ACEQUALDISTANCECONSTRAINT", ConstraintLayout::Plain},
    {"ACPERPENDICULARCONSTRAINT", ConstraintLayout::Plain},
    {"ACEQUALCURVATURECONSTRAINT", ConstraintLayout::Plain},
    {"ACPOINTCOINCIDENCECONSTRAINT", ConstraintLayout::Plain},
    {"ACEQUALHELPPARAMETERCONSTRAINT", ConstraintLayout::Plain},
    {"ACG2SMOOTHCONSTRAINT", ConstraintLayout::Smooth},
    {"ACHELPPARAMETER", ConstraintLayout::HelpParameter},
    {"ACANGLECONSTRAINT", ConstraintLayout::Angle},
    {"AC3POINTANGLECONSTRAINT", ConstraintLayout::Angle},
    {"ACPARALLELCONSTRAINT", ConstraintLayout::Parallel},
    {"ACVERTICALCONSTRAINT", ConstraintLayout::Orientation},
    {"ACHORIZONTALCONSTRAINT", ConstraintLayout::Orientation},
    {"ACDISTANCECONSTRAINT", ConstraintLayout::Distance},
    {"ACRADIUSDIAMETERCONSTRAINT", ConstraintLayout::RadiusDiameter},
    {"ACCONSTRAINEDIMPLICITPOINT", ConstraintLayout::ImplicitPoint},
    {"ACCONSTRAINEDPOINT", ConstraintLayout::Point},
    {"ACCONSTRAINEDRIGIDSET", ConstraintLayout::RigidSet},
    {"ACCONSTRAINEDLINE", ConstraintLayout::Line},
    {"ACCONSTRAINEDDATUMLINE", ConstraintLayout::Line},
    {"ACCONSTRAINEDCONSTRUCTIONLINE", ConstraintLayout::Line},
    {"ACCONSTRAINED2POINTSCONSTRUCTIONLINE", ConstraintLayout::Line},
    {"ACCONSTRAINEDBOUNDEDLINE", ConstraintLayout::BoundedLine},
    {"ACCONSTRAINEDCIRCLE", ConstraintLayout::Circle},
    {"ACCONSTRAINEDARC", ConstraintLayout::Arc},
    {"ACCONSTRAINEDELLIPSE", ConstraintLayout::Ellipse},
    {"ACCONSTRAINEDBOUNDEDELLIPSE", ConstraintLayout::BoundedEllipse},
    {"ACCONSTRAINEDSPLINE", ConstraintLayout::Spline},
}};

std::vector<std::int32_t> read_constraint_ints(PairCursor& cursor, std::size_t count) {
  std::vector<std::int32_t> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back(cursor.next_i32(90));
  return values;
}

// Shared head of the Plain, Smooth, Parallel, vertical/horizontal and explicit constraints: one
// 90, then two 290 flags in that order.
AssocConstraintHeader read_constraint_header(PairCursor& cursor) {
  AssocConstraintHeader header;
  header.value = cursor.next_i32(90);
  header.flag_1 = cursor.next_bool(290);
  header.flag_2 = cursor.next_bool(290);
  return header;
}

// The explicit part of angle, distance and radius constraints, then their 280.
template <class Explicit>
Explicit read_explicit_constraint(PairCursor& cursor) {
  // The header comes first, then two 340 geometry handles, so Angle, Distance and RadiusDiameter
  // nodes share the same first six pairs.
  Explicit constraint;
  constraint.header = read_constraint_header(cursor);
  constraint.geometry_1 = cursor.next_handle(340);
  constraint.geometry_2 = cursor.next_handle(340);
  // Only the low byte of the 280 is kept, so a stored 300 becomes 44.
  constraint.value_280 = low8(cursor.next_i32(280));
  return constraint;
}

// The 330 and 90 every geometry node starts with.
template <class Geometry>
Geometry read_geometry_head(PairCursor& cursor) {
  Geometry geometry;
  geometry.geometry = cursor.next_handle(330);
  geometry.value = cursor.next_i32(90);
  return geometry;
}

// Constrained points: the point follows only a 330 that names geometry.
template <class PointNode>
PointNode read_constrained_point(PairCursor& cursor) {
  PointNode node = read_geometry_head<PointNode>(cursor);
  // A null 330 leaves point empty even when a 10 follows, and that 10 stays unread; a non-null 330
  // without a following 10 also leaves point empty.
  if (!node.geometry.is_null() && cursor.peek(10)) node.point = cursor.next_point(10);
  return node;
}

std::vector<double> read_constraint_reals(PairCursor& cursor, AssociativeReadContext& context,
                                       std::array<std::int32_t, 2>& count_values) {
  const std::int32_t declared = cursor.next_i32(90);
  count_values = {cursor.next_i32(90), cursor.next_i32(90)};
  const std::size_t count = context.entries(cursor, declared);
  std::vector<double> reals;
  reals.reserve(count);
  for (std::size_t i = 0; i < count; ++i) reals.push_back(cursor.next_f64(40));
  return reals;
}

// The pairs run as follows: the 330 and 90 head, two 70 flags, a 90, a 40, two real lists, a point
// list, then a counted link list. A list with count 0 still carries its two count values.
NodeData::Spline read_constrained_spline(PairCursor& cursor, AssociativeReadContext& context) {
  NodeData::Spline spline = read_geometry_head<NodeData::Spline>(cursor);
  spline.flag_1 = cursor.next_bool(70);
  spline.flag_2 = cursor.next_bool(70);
  spline.value_2 = cursor.next_i32(90);
  spline.real = cursor.next_f64(40);
  spline.reals_1 = read_constraint_reals(cursor, context, spline.count_values_1);
  spline.reals_2 = read_constraint_reals(cursor, context, spline.count_values_2);
  // The point list repeats read_constraint_reals' layout of count, two values and entries, with 10
  // points in place of 40 reals.
  const std::int32_t declared = cursor.next_i32(90);
  spline.count_values_3 = {cursor.next_i32(90), cursor.next_i32(90)};
  const std::size_t points = context.entries(cursor, declared);
  spline.points.reserve(points);
  for (std::size_t i = 0; i < points; ++i) spline.points.push_back(cursor.next_point(10));
  // next_i32 runs before context.entries starts, so entries sees the cursor already past the
  // count, as in the other list readers.
  spline.links = read_constraint_ints(cursor, context.entries(cursor, cursor.next_i32(90)));
  return spline;
}

// Looks up the layout by class name, then reads that layout's pairs from where the node's own
// pairs ended. The variant alternative in the result follows the layout, not the exact name.
NodeData read_assoc_constraint(PairCursor& cursor, std::string_view class_name,
                               AssociativeReadContext& context) {
  NodeData data;
  const auto* found = std::find_if(
      kConstraintClassNames.begin(), kConstraintClassNames.end(),
      [&](const ConstraintClassName& c) { return ascii_iequals(c.upper_name, class_name); });
  // An unknown name reads nothing and returns a default NodeData, leaving every pair for the next
  // node.
  if (found == kConstraintClassNames.end()) return data;
  switch (found->layout) {
    case ConstraintLayout::Plain:
      data.value = NodeData::Plain{read_constraint_header(cursor)};
      break;
    case ConstraintLayout::Smooth: {
      NodeData::Smooth smooth;
      smooth.header = read_constraint_header(cursor);
      smooth.links = read_constraint_ints(cursor, context.entries(cursor, cursor.next_i32(90)));
      data.value = std::move(smooth);
      break;
    }
    case ConstraintLayout::HelpParameter: {
      NodeData::HelpParameter help;
      help.parameter = cursor.next_f64(40);
      help.flag = cursor.next_bool(290);
      data.value = help;
      break;
    }
    case ConstraintLayout::Angle:
      data.value = read_explicit_constraint<NodeData::Angle>(cursor);
      break;
    case ConstraintLayout::Parallel:
      // Parallel reads no extra 90, so a 90 after its header is left for whatever follows.
      // Parallel and vertical/horizontal both produce Orientation, and only extra tells them
      // apart.
      data.value = NodeData::Orientation{read_constraint_header(cursor), std::nullopt};
      break;
    case ConstraintLayout::Orientation: {
      NodeData::Orientation orientation{read_constraint_header(cursor), std::nullopt};
      orientation.extra = cursor.next_i32(90);
      data.value = orientation;
      break;
    }
    case ConstraintLayout::Distance: {
      auto distance = read_explicit_constraint<NodeData::Distance>(cursor);
      // The 280 decides the point: 0 leaves point empty and the following 10 unread, while any
      // other low byte reads one 10 point.
      if (distance.value_280 != 0) distance.point = cursor.next_point(10);
      data.value = distance;
      break;
    }
    case ConstraintLayout::RadiusDiameter:
      data.value = read_explicit_constraint<NodeData::RadiusDiameter>(cursor);
      break;
    case ConstraintLayout::ImplicitPoint: {
      auto point = read_constrained_point<NodeData::ImplicitPoint>(cursor);
      // These three follow the optional point, so when the point is skipped they are read straight
      // after the 90.
      point.value_280 = low8(cursor.next_i32(280));
      point.value_2 = cursor.next_i32(90);
      point.value_3 = cursor.next_i32(90);
      data.value = point;
      break;
    }
    case ConstraintLayout::Point:
      data.value = read_constrained_point<NodeData::Point>(cursor);
      break;
    case ConstraintLayout::RigidSet: {
      auto rigid = read_geometry_head<NodeData::RigidSet>(cursor);
      rigid.flag = cursor.next_bool(290);
      // One 40 per element of rigid.matrix, however many it holds.
      for (double& value : rigid.matrix) value = cursor.next_f64(40);
      rigid.members = read_constraint_ints(cursor, context.entries(cursor, cursor.next_i32(90)));
      data.value = std::move(rigid);
      break;
    }
    case ConstraintLayout::Line: {
      auto line = read_geometry_head<NodeData::Line>(cursor);
      line.point_1 = cursor.next_point(10);
      line.point_2 = cursor.next_point(10);
      data.value = line;
      break;
    }
    case ConstraintLayout::BoundedLine: {
      auto line = read_geometry_head<NodeData::BoundedLine>(cursor);
      line.point_1 = cursor.next_point(10);
      line.point_2 = cursor.next_point(10);
      line.flag = cursor.next_bool(290);
      line.point_3 = cursor.next_point(10);
      // The last point is read with code 11, not 10.
      line.point_4 = cursor.next_point(11);
      data.value = line;
      break;
    }
    case ConstraintLayout::Circle:
    // Circle and Arc share the head, the points and the reals; Arc then adds a 10 point and an 11
    // point.
    case ConstraintLayout::Arc: {
      auto circle = read_geometry_head<NodeData::Circle>(cursor);
      for (Vector3& point : circle.points) point = cursor.next_point(10);
      for (double& real : circle.reals) real = cursor.next_f64(40);
      // This break leaves the switch, not only the if, so a circle stops before the arc's extra
      // points.
      if (found->layout == ConstraintLayout::Circle) {
        data.value = circle;
        break;
      }
      // The two trailing members start empty and are filled from the next two points.
      NodeData::Arc arc{circle.geometry, circle.value, circle.points, circle.reals, {}, {}};
      arc.point_4 = cursor.next_point(10);
      arc.point_5 = cursor.next_point(11);
      data.value = arc;
      break;
    }
    case ConstraintLayout::Ellipse:
    case ConstraintLayout::BoundedEllipse: {
      auto ellipse = read_geometry_head<NodeData::Ellipse>(cursor);
      ellipse.point_1 = cursor.next_point(10);
      ellipse.point_2 = cursor.next_point(11);
      ellipse.real = cursor.next_f64(40);
      if (found->layout == ConstraintLayout::Ellipse) {
        data.value = ellipse;
        break;
      }
      // Same pattern as the arc: the ellipse's five fields are copied, then the two extra points
      // are filled.
      NodeData::BoundedEllipse bounded{ellipse.geometry, ellipse.value, ellipse.point_1,
                                       ellipse.point_2,  ellipse.real,  {},
                                       {}};
      bounded.point_3 = cursor.next_point(10);
      bounded.point_4 = cursor.next_point(11);
      data.value = bounded;
      break;
    }
    case ConstraintLayout::Spline:
      data.value = read_constrained_spline(cursor, context);
      break;
  }
  return data;
}

// The first node's flags come from a 290 after its links in every version, whereas later nodes use
// a 70 whose place depends on the version.
AssocConstraintNode read_first_constraint_node(PairCursor& cursor,
                                               AssociativeReadContext& context) {
  AssocConstraintNode node;
  node.node_id = cursor.next_i32(90);
  node.connections = read_constraint_ints(cursor, context.entries(cursor, cursor.next_i32(90)));
  // low8 keeps the low byte, so a 290 of 1 gives node_flags 1.
  node.node_flags = low8(cursor.next_i32(290));
  return node;
}

// Only AC1027 and AC1032 place the 70 after the links; every other version value reads it right
// after the id.
AssocConstraintNode read_constraint_node(PairCursor& cursor, DxfVersion version,
                                         AssociativeReadContext& context) {
  // Drawings from AC1027 on keep a node's 70 after its links, older ones before them.
  const bool byte_last = version == DxfVersion::AC1027 || version == DxfVersion::AC1032;
  AssocConstraintNode node;
  node.node_id = cursor.next_i32(90);
  if (!byte_last) node.node_flags = low8(cursor.next_i32(70));
  node.connections = read_constraint_ints(cursor, context.entries(cursor, cursor.next_i32(90)));
  if (byte_last) node.node_flags = low8(cursor.next_i32(70));
  return node;
}

// One row of the name table: the class name for a node, and the number that replaces that node's
// id when the node's own id is 0.
struct NamedConstraintNode {
  std::string name;
  std::int32_t number = 0;
};

// Reads a node count, then always the first node through read_first_constraint_node. A name table
// comes next when a code-1 pair follows the next 90 and that 90 is no larger than the node count.
// In that case the names are read first, then one node per name with its constraint data.
// Otherwise the cursor goes back and reads the remaining nodes without class data.
void read_constraint_nodes(PairCursor& cursor, DxfVersion version,
                           AssociativeReadContext& context, AssocConstraintGroupData& group) {
  const std::int32_t declared = cursor.next_i32(90);
  // A count of zero or less reads no nodes and consumes only this 90.
  if (declared <= 0) return;
  const std::size_t node_count = clamp_associative_count(declared);
  group.nodes.push_back(read_first_constraint_node(cursor, context));
  // The position after the first node, so the fallback can reread the 90 just taken as a name
  // count as the next node's id.
  const std::size_t remembered = cursor.position();
  const std::size_t names = clamp_associative_count(cursor.next_i32(90));
  // Example: a count of 3, the first node, 90 2 and then a code 1 reads two names; with 90 2
  // followed by a 70, the pairs are read as plain nodes instead.
  if (node_count >= names && cursor.peek(1)) {
    // The number of names actually read is bounded by context.padding against the pairs left.
    const std::size_t count = context.padding.entries(names, cursor.remaining());
    std::vector<NamedConstraintNode> named(count);
    // All names are read before any node body, since the table comes before the bodies.
    for (NamedConstraintNode& entry : named) {
      entry.name = cursor.next_text();
      entry.number = cursor.next_i32(90);
    }
    for (NamedConstraintNode& entry : named) {
      AssocConstraintNode node = read_constraint_node(cursor, version, context);
      // A node whose own id is 0 takes the table's number; a nonzero id is kept.
      if (node.node_id == 0) node.node_id = entry.number;
      // Each node's constraint pairs are read directly after its node pairs, so each name consumes
      // its node and its data before the next name.
      node.data = read_assoc_constraint(cursor, entry.name, context);
      node.class_name = std::move(entry.name);
      group.nodes.push_back(std::move(node));
    }
    return;
  }
  // Back to the 90 that was read as a name count.
  cursor.seek(remembered);
  // A count of 1 means the first node was the only one.
  if (node_count == 1) return;
  // node_count - 1 more nodes, bounded by context.padding against the pairs left; the max with 2
  // keeps the unsigned subtraction at 1 or more.
  const std::size_t more =
      context.padding.entries(std::max<std::size_t>(node_count, 2) - 1, cursor.remaining());
  for (std::size_t i = 0; i < more; ++i) {
    group.nodes.push_back(read_constraint_node(cursor, version, context));
  }
}

}  // namespace

// Reads the group block from its own subclass when present, otherwise from the action subclass
// after skip_assoc_action passes the action's fields. The action itself is read afterwards from
// the index through read_assoc_action, separately from this cursor.
AssocConstraintGroupData read_assoc_constraint_group(const SubclassPairIndex& index,
                                                     DxfVersion version,
                                                     AssociativeReadContext& context) {
  AssocConstraintGroupData group;
  PairCursor cursor;
  if (index.pairs_of("AcDbAssoc2dConstraintGroup") != nullptr) {
    cursor = PairCursor::open(index, "AcDbAssoc2dConstraintGroup");
  } else {
    // Without its own subclass the group's fields follow the action's in the action subclass.
    cursor = PairCursor::open(index, "AcDbAssocAction");
    skip_assoc_action(cursor, context);
  }
  // Group block order: 90, 70, the plane points, a 360, a counted 360 list, then the nodes.
  group.group_value = cursor.next_i32(90);
  group.group_flag = cursor.next_bool(70);
  // One 10 point per element of group.plane.
  for (Vector3& point : group.plane) point = cursor.next_point(10);
  group.group_handle = cursor.next_handle(360);
  group.group_handles =
      read_assoc_handles(cursor, context.entries(cursor, cursor.next_i32(90)), 360);
  read_constraint_nodes(cursor, version, context, group);
  // Reads from the index, not from this cursor, so wherever node reading stopped does not change
  // the action.
  group.action = read_assoc_action(index, context);
  return group;
}

}  // namespace draftkit::dxf
