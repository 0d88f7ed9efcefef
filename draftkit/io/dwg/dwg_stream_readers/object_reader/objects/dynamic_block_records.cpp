// The dynamic-block records by class name: grips, parameters, constraint parameters, actions,
// the evaluation graph, the proxy node and the small records. Each reads its shared layer and
// then its own fields; no field depends on the release.
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/record_probe.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg::object_reader::dynamic_block {

namespace {

using Db = DynamicBlockData;
using entities::detail::kMinHandleBits;
using entities::detail::read_counted_list;

// The fewest main-stream bits of the list items below: a BL or BD is two bits, a text's length
// code two more, two RD 128.
constexpr std::int64_t kDynrecCodeBits = 2;
// Floor per frame point: each point is two raw 64-bit doubles.
constexpr std::int64_t kDynrecRawPointBits = 128;

// One id per record layout; several class names share an id, such as the four names read as
// RepresentationData. The parameter and action dispatchers read any id they do not list as their
// default layout, so a new id needs its own case.
enum class DynrecId : std::uint8_t {
  XyGrip,
  FlipGrip,
  PolarGrip,
  LinearGrip,
  LookupGrip,
  RotationGrip,
  AlignmentGrip,
  VisibilityGrip,
  PropertiesTableGrip,
  PointParameter,
  BasePointParameter,
  LookupParameter,
  UserParameter,
  LinearParameter,
  RotationParameter,
  XyParameter,
  PolarParameter,
  FlipParameter,
  AlignmentParameter,
  LinearConstraint,
  AlignedConstraint,
  HorizontalConstraint,
  VerticalConstraint,
  RadialConstraint,
  DiametricConstraint,
  AngularConstraint,
  AngularConstraintEntity,
  MoveAction,
  FlipAction,
  ArrayAction,
  ScaleAction,
  RotateAction,
  LookupAction,
  StretchAction,
  PolarStretchAction,
  EvaluationGraph,
  ProxyNode,
  GripLocationComponent,
  ParamDependencyBody,
  RepresentationData,
};

// Pairs a class name with the layout that reads it.
struct DynrecName {
  std::string_view name;
  DynrecId id;
};

// Every name the reader decodes; a name matches only when it is equal in length and bytes.
constexpr DynrecName kDynrecNames[] = {
    {"BLOCKXYGRIP", DynrecId::XyGrip},
    {"BLOCKFLIPGRIP", DynrecId::FlipGrip},
    {"BLOCKPOLARGRIP", DynrecId::PolarGrip},
    {"BLOCKLINEARGRIP", DynrecId::LinearGrip},
    {"BLOCKLOOKUPGRIP", DynrecId::LookupGrip},
    {"BLOCKMOVEACTION", DynrecId::MoveAction},
    {"BLOCKFLIPACTION", DynrecId::FlipAction},
    {"BLOCKXYPARAMETER", DynrecId::XyParameter},
    {"BLOCKSCALEACTION", DynrecId::ScaleAction},
    {"BLOCKARRAYACTION", DynrecId::ArrayAction},
    {"EVALUATION_GRAPH", DynrecId::EvaluationGraph},
    {"BLOCKROTATIONGRIP", DynrecId::RotationGrip},
    {"BLOCKROTATEACTION", DynrecId::RotateAction},
    {"BLOCKLOOKUPACTION", DynrecId::LookupAction},
    {"BLOCKALIGNMENTGRIP", DynrecId::AlignmentGrip},
    {"BLOCKFLIPPARAMETER", DynrecId::FlipParameter},
    {"BLOCKUSERPARAMETER", DynrecId::UserParameter},
    {"BLOCKSTRETCHACTION", DynrecId::StretchAction},
    {"BLOCKREPRESENTATION", DynrecId::RepresentationData},
    {"BLOCKVISIBILITYGRIP", DynrecId::VisibilityGrip},
    {"BLOCKPOINTPARAMETER", DynrecId::PointParameter},
    {"BLOCKPOLARPARAMETER", DynrecId::PolarParameter},
    {"BLOCKLINEARPARAMETER", DynrecId::LinearParameter},
    {"BLOCKLOOKUPPARAMETER", DynrecId::LookupParameter},
    {"DYNAMICBLOCKPROXYNODE", DynrecId::ProxyNode},
    {"ACAD_EVALUATION_GRAPH", DynrecId::EvaluationGraph},
    {"BLOCKROTATIONPARAMETER", DynrecId::RotationParameter},
    {"BLOCKALIGNMENTPARAMETER", DynrecId::AlignmentParameter},
    {"BLOCKBASEPOINTPARAMETER", DynrecId::BasePointParameter},
    {"BLOCKPOLARSTRETCHACTION", DynrecId::PolarStretchAction},
    {"BLOCKPROPERTIESTABLEGRIP", DynrecId::PropertiesTableGrip},
    {"BLOCKPARAMDEPENDENCYBODY", DynrecId::ParamDependencyBody},
    {"DYNAMICBLOCKPURGEPREVENTER", DynrecId::RepresentationData},
    {"ACDB_DYNAMICBLOCKPROXYNODE", DynrecId::ProxyNode},
    {"BLOCKGRIPLOCATIONCOMPONENT", DynrecId::GripLocationComponent},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", DynrecId::ParamDependencyBody},
    {"ACDB_BLOCKREPRESENTATION_DATA", DynrecId::RepresentationData},
    {"BLOCKRADIALCONSTRAINTPARAMETER", DynrecId::RadialConstraint},
    {"BLOCKLINEARCONSTRAINTPARAMETER", DynrecId::LinearConstraint},
    {"BLOCKANGULARCONSTRAINTPARAMETER", DynrecId::AngularConstraint},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", DynrecId::AlignedConstraint},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", DynrecId::VerticalConstraint},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", DynrecId::DiametricConstraint},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", DynrecId::HorizontalConstraint},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", DynrecId::AngularConstraintEntity},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", DynrecId::RepresentationData},
};

// ASCII letters only: a non-ASCII byte is left as it is, so such a name never matches.
std::optional<DynrecId> find_dynrec(std::string_view name) {
  // An empty name returns none at once; no table entry is empty, so the loop would also find
  // nothing.
  if (name.empty()) return std::nullopt;
  // The table's names are upper case: comparing with ASCII letters folded needs no folded copy.
  for (const DynrecName& entry : kDynrecNames) {
    // The first match wins; the names are distinct, so table order does not change the result. For
    // example, "blockxygrip" gives XyGrip, while "BLOCKXYGRIPS" gives nothing because the lengths
    // differ.
    if (ascii_iequals(entry.name, name)) return entry.id;
  }
  return std::nullopt;
}

// Reads N texts in order; the count is fixed by the layout and has no prefix in the stream.
template <std::size_t N>
std::array<std::string, N> read_dynrec_texts(DwgMergedReader& r) {
  std::array<std::string, N> out;
  for (std::string& t : out) t = r.read_text();
  return out;
}

// Reads a fixed number of connections with no count prefix, unlike read_block_connections.
template <std::size_t N>
std::array<BlockConnection, N> read_dynrec_connections(DwgMergedReader& r) {
  std::array<BlockConnection, N> out{};
  for (BlockConnection& c : out) c = read_block_connection(r);
  return out;
}

// A guarded BL count, then that many BL numbers.
std::vector<std::int32_t> read_dynrec_numbers(DwgMergedReader& r, std::int64_t count) {
  // The caller supplies a count that has already passed through read_array_count or
  // check_array_count.
  return read_counted_list<std::int32_t>(r, count, kDynrecCodeBits,
                                         [&] { return r.read_bit_long(); });
}

std::vector<Vector2> read_dynrec_frame(DwgMergedReader& r) {
  // A BL count followed by that many raw 2D points.
  return read_counted_list<Vector2>(r, r.read_array_count(), kDynrecRawPointBits,
                                    [&] { return r.read_2raw_double(); });
}

// The inner number counts are BS (taken as signed 16-bit) in the stretch action and BL in the
// polar stretch action.
std::int64_t read_dynrec_inner_count(DwgMergedReader& r, bool short_counts) {
  // The BS is checked like any other count, so a negative value read from a short is refused by
  // check_array_count.
  if (short_counts) return r.check_array_count(r.read_bit_short());
  return r.read_array_count();
}

std::vector<BlockStretchHandle> read_dynrec_stretch_handles(DwgMergedReader& r,
                                                            bool short_counts) {
  // Each item is a handle followed by its own inner count and that many BL codes; short_counts
  // selects the width of the inner count.
  return read_counted_list<BlockStretchHandle>(r, r.read_array_count(), kMinHandleBits, [&] {
    BlockStretchHandle h;
    h.handle = r.read_handle();
    h.codes = read_dynrec_numbers(r, read_dynrec_inner_count(r, short_counts));
    return h;
  });
}

std::vector<BlockStretchCode> read_dynrec_stretch_codes(DwgMergedReader& r, bool short_counts) {
  // The per-item minimum covers the BL id and the inner count's code.
  return read_counted_list<BlockStretchCode>(r, r.read_array_count(), 2 * kDynrecCodeBits, [&] {
    BlockStretchCode c;
    c.id = r.read_bit_long();
    c.codes = read_dynrec_numbers(r, read_dynrec_inner_count(r, short_counts));
    return c;
  });
}

// Rows times columns in 32 bits, saturating at the bounds by the sign of the true product.
std::int32_t saturating_cell_count(std::int32_t rows, std::int32_t columns) {
  const std::int64_t product = static_cast<std::int64_t>(rows) * columns;
  if (product > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (product < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(product);
}

Db::LookupAction read_dynrec_lookup_action(DwgMergedReader& r) {
  Db::LookupAction a;
  a.action = read_block_action(r);
  a.row_count = r.read_bit_long();
  a.column_count = r.read_bit_long();
  // Saturating keeps a huge product from wrapping to a plausible count: 65536 × 65537 = 2^32 +
  // 65536 would wrap to 65536 in 32 bits, but saturates to INT32_MAX for the count check.
  const std::int64_t cells =
      r.check_array_count(saturating_cell_count(a.row_count, a.column_count));
  // Rows times columns texts come first; for example, 2 rows and 3 columns give 6 texts, then 3
  // column records.
  a.texts = read_counted_list<std::string>(r, cells, kDynrecCodeBits,
                                           [&] { return r.read_text(); });
  // The column count is checked separately, so a negative count gives an empty column list.
  const std::int64_t columns = r.check_array_count(a.column_count);
  a.columns = read_counted_list<BlockLookupColumn>(r, columns, 4 * kDynrecCodeBits, [&] {
    BlockLookupColumn c;
    for (std::int32_t& v : c.ints) v = r.read_bit_long();
    c.flag_1 = r.read_bit();
    c.text_1 = r.read_text();
    c.flag_2 = r.read_bit();
    c.text_2 = r.read_text();
    return c;
  });
  // The closing bit is read after the column list, even when that list was empty.
  a.closing_flag = r.read_bit();
  return a;
}

Db::StretchAction read_dynrec_stretch_action(DwgMergedReader& r) {
  Db::StretchAction a;
  a.action = read_block_action(r);
  a.connections = read_dynrec_connections<2>(r);
  a.frame = read_dynrec_frame(r);
  // true: the stretch action's inner counts are BS values.
  a.handles = read_dynrec_stretch_handles(r, true);
  a.codes = read_dynrec_stretch_codes(r, true);
  const BlockActionOffsets offsets = read_block_action_offsets(r);
  a.offsets = offsets.reals;
  a.offset_byte = offsets.byte;
  return a;
}

Db::PolarStretchAction read_dynrec_polar_stretch_action(DwgMergedReader& r) {
  Db::PolarStretchAction a;
  a.action = read_block_action(r);
  a.connections = read_dynrec_connections<6>(r);
  a.frame = read_dynrec_frame(r);
  a.entity_handles = read_counted_list<Handle>(r, r.read_array_count(), kMinHandleBits,
                                               [&] { return r.read_handle(); });
  // false: the polar stretch action's inner counts are BL values; it also has an extra counted
  // handle list before them.
  a.handles = read_dynrec_stretch_handles(r, false);
  a.codes = read_dynrec_stretch_codes(r, false);
  for (double& v : a.reals) v = r.read_bit_double();
  // A final BL-counted list of BL values closes the record, after the fixed BD reals.
  a.values = read_dynrec_numbers(r, r.read_array_count());
  return a;
}

BlockEvaluationNode read_dynrec_node(DwgMergedReader& r) {
  BlockEvaluationNode n;
  for (std::int32_t& v : n.leading_ints) v = r.read_bit_long();
  n.handle = r.read_handle();
  for (std::int32_t& v : n.trailing_ints) v = r.read_bit_long();
  return n;
}

BlockEvaluationEdge read_dynrec_edge(DwgMergedReader& r) {
  BlockEvaluationEdge e;
  for (std::int32_t& v : e.ints) v = r.read_bit_long();
  return e;
}

// The fixed BL numbers come first, then the node list and the edge list, each with its own BL
// count.
Db::EvaluationGraph read_dynrec_graph(DwgMergedReader& r) {
  Db::EvaluationGraph g;
  for (std::int32_t& v : g.ints) v = r.read_bit_long();
  g.nodes = read_counted_list<BlockEvaluationNode>(r, r.read_array_count(), 7 * kDynrecCodeBits,
                                                    [&] { return read_dynrec_node(r); });
  g.edges = read_counted_list<BlockEvaluationEdge>(r, r.read_array_count(), 10 * kDynrecCodeBits,
                                                    [&] { return read_dynrec_edge(r); });
  return g;
}

// The value code and value are read as in read_eval_expr_value; the BS code is kept signed but
// dispatched unsigned.
Db::UserParameter read_dynrec_user_parameter(DwgMergedReader& r) {
  Db::UserParameter p;
  p.one_point = read_block_1pt_parameter(r);
  p.first_short = r.read_bit_short();
  p.handle = r.read_handle();
  p.text = r.read_text();
  const std::uint16_t code = entities::detail::read_bs(r);
  p.value_code = static_cast<std::int16_t>(code);
  p.value = read_eval_expr_value(r, code);
  p.last_short = r.read_bit_short();
  return p;
}

// Unlike the shared dimension-constraint layer, two points come between the handle and the texts,
// and a bit comes before the value set.
Db::AngularConstraintParameter read_dynrec_angular_constraint(DwgMergedReader& r) {
  Db::AngularConstraintParameter p;
  p.constraint.two_point = read_block_2pt_parameter(r);
  p.constraint.constraint_handle = r.read_handle();
  p.point_1 = r.read_3bit_double();
  p.point_2 = r.read_3bit_double();
  p.texts = read_dynrec_texts<2>(r);
  p.value = r.read_bit_double();
  p.flag = r.read_bit();
  p.value_set = read_block_value_set(r);
  return p;
}

// For grip records with no fields after the shared grip layer.
template <class Grip>
Db grip_only(DwgMergedReader& r) {
  Grip g;
  g.grip = read_block_grip(r);
  return Db{std::move(g)};
}

// The six dimension constraint types share one layout and differ only in which alternative of the
// record they fill.
template <class Constraint>
Db dimension_constraint(DwgMergedReader& r) {
  return Db{Constraint{read_block_constraint_parameter(r)}};
}

// Only parameter ids belong here: the default arm reads the alignment parameter layout for any id
// not listed.
Db read_dynrec_parameter(DwgMergedReader& r, DynrecId id) {
  switch (id) {
    case DynrecId::PointParameter: {
      Db::PointParameter p;
      p.one_point = read_block_1pt_parameter(r);
      p.texts = read_dynrec_texts<2>(r);
      p.point = r.read_3bit_double();
      return Db{std::move(p)};
    }
    case DynrecId::BasePointParameter: {
      Db::BasePointParameter p;
      p.one_point = read_block_1pt_parameter(r);
      p.point_1 = r.read_3bit_double();
      p.point_2 = r.read_3bit_double();
      return Db{std::move(p)};
    }
    case DynrecId::LookupParameter: {
      Db::LookupParameter p;
      p.one_point = read_block_1pt_parameter(r);
      p.value = r.read_bit_long();
      p.texts = read_dynrec_texts<2>(r);
      return Db{std::move(p)};
    }
    case DynrecId::UserParameter:
      return Db{read_dynrec_user_parameter(r)};
    case DynrecId::LinearParameter: {
      Db::LinearParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.texts = read_dynrec_texts<2>(r);
      p.value = r.read_bit_double();
      p.value_set = read_block_value_set(r);
      return Db{std::move(p)};
    }
    case DynrecId::RotationParameter: {
      Db::RotationParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.point = r.read_3bit_double();
      p.texts = read_dynrec_texts<2>(r);
      p.value = r.read_bit_double();
      p.value_set = read_block_value_set(r);
      return Db{std::move(p)};
    }
    case DynrecId::XyParameter: {
      Db::XyParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.texts = read_dynrec_texts<4>(r);
      for (double& v : p.values) v = r.read_bit_double();
      p.value_set = read_block_value_set(r);
      p.value_set_2 = read_block_value_set(r);
      return Db{std::move(p)};
    }
    case DynrecId::PolarParameter: {
      Db::PolarParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.texts = read_dynrec_texts<4>(r);
      p.value = r.read_bit_double();
      p.value_set = read_block_value_set(r);
      p.value_set_2 = read_block_value_set(r);
      return Db{std::move(p)};
    }
    case DynrecId::FlipParameter: {
      Db::FlipParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.texts = read_dynrec_texts<4>(r);
      p.point = r.read_3bit_double();
      p.value = r.read_bit_long();
      p.text = r.read_text();
      return Db{std::move(p)};
    }
    // Reached for AlignmentParameter, which is the one parameter id read_dynrec sends here without
    // a case of its own.
    default: {
      Db::AlignmentParameter p;
      p.two_point = read_block_2pt_parameter(r);
      p.flag = r.read_bit();
      return Db{std::move(p)};
    }
  }
}

// Only action ids belong here: any id not listed is read as a polar stretch action.
Db read_dynrec_action(DwgMergedReader& r, DynrecId id) {
  switch (id) {
    case DynrecId::MoveAction: {
      Db::MoveAction a;
      a.action = read_block_action(r);
      a.connections = read_dynrec_connections<2>(r);
      const BlockActionOffsets offsets = read_block_action_offsets(r);
      a.offsets = offsets.reals;
      a.offset_byte = offsets.byte;
      return Db{std::move(a)};
    }
    case DynrecId::FlipAction: {
      Db::FlipAction a;
      a.action = read_block_action(r);
      a.connections = read_dynrec_connections<4>(r);
      return Db{std::move(a)};
    }
    case DynrecId::ArrayAction: {
      Db::ArrayAction a;
      a.action = read_block_action(r);
      a.connections = read_dynrec_connections<4>(r);
      for (double& v : a.values) v = r.read_bit_double();
      return Db{std::move(a)};
    }
    case DynrecId::ScaleAction: {
      Db::ScaleAction a;
      a.action = read_block_action_with_base_pt(r);
      // The scale action stores its three fixed connections in a vector, while the rotate action
      // stores one.
      const auto connections = read_dynrec_connections<3>(r);
      a.connections.assign(connections.begin(), connections.end());
      return Db{std::move(a)};
    }
    case DynrecId::RotateAction: {
      Db::RotateAction a;
      a.action = read_block_action_with_base_pt(r);
      a.connections.push_back(read_block_connection(r));
      return Db{std::move(a)};
    }
    case DynrecId::LookupAction:
      return Db{read_dynrec_lookup_action(r)};
    case DynrecId::StretchAction:
      return Db{read_dynrec_stretch_action(r)};
    default:
      return Db{read_dynrec_polar_stretch_action(r)};
  }
}

// Every enumerator has a case that returns, so the final return is reached only for a value
// outside the enum.
Db read_dynrec(DwgMergedReader& r, DynrecId id) {
  switch (id) {
    case DynrecId::XyGrip: return grip_only<Db::XyGrip>(r);
    case DynrecId::PolarGrip: return grip_only<Db::PolarGrip>(r);
    case DynrecId::LookupGrip: return grip_only<Db::LookupGrip>(r);
    case DynrecId::RotationGrip: return grip_only<Db::RotationGrip>(r);
    case DynrecId::VisibilityGrip: return grip_only<Db::VisibilityGrip>(r);
    case DynrecId::PropertiesTableGrip: return grip_only<Db::PropertiesTableGrip>(r);
    case DynrecId::FlipGrip: {
      Db::FlipGrip g;
      g.grip = read_block_grip(r);
      g.value = r.read_bit_long();
      g.point = r.read_3bit_double();
      return Db{std::move(g)};
    }
    case DynrecId::LinearGrip: {
      Db::LinearGrip g;
      g.grip = read_block_grip(r);
      g.point = r.read_3bit_double();
      return Db{std::move(g)};
    }
    case DynrecId::AlignmentGrip: {
      Db::AlignmentGrip g;
      g.grip = read_block_grip(r);
      g.point = r.read_3bit_double();
      return Db{std::move(g)};
    }
    case DynrecId::PointParameter:
    case DynrecId::BasePointParameter:
    case DynrecId::LookupParameter:
    case DynrecId::UserParameter:
    case DynrecId::LinearParameter:
    case DynrecId::RotationParameter:
    case DynrecId::XyParameter:
    case DynrecId::PolarParameter:
    case DynrecId::FlipParameter:
    case DynrecId::AlignmentParameter:
      return read_dynrec_parameter(r, id);
    case DynrecId::LinearConstraint:
      return dimension_constraint<Db::LinearConstraintParameter>(r);
    case DynrecId::AlignedConstraint:
      return dimension_constraint<Db::AlignedConstraintParameter>(r);
    case DynrecId::HorizontalConstraint:
      return dimension_constraint<Db::HorizontalConstraintParameter>(r);
    case DynrecId::VerticalConstraint:
      return dimension_constraint<Db::VerticalConstraintParameter>(r);
    case DynrecId::RadialConstraint:
      return dimension_constraint<Db::RadialConstraintParameter>(r);
    case DynrecId::DiametricConstraint:
      return dimension_constraint<Db::DiametricConstraintParameter>(r);
    case DynrecId::AngularConstraint:
      return Db{read_dynrec_angular_constraint(r)};
    case DynrecId::AngularConstraintEntity:
      return Db{Db::AngularConstraintParameterEntity{read_dynrec_angular_constraint(r)}};
    case DynrecId::MoveAction:
    case DynrecId::FlipAction:
    case DynrecId::ArrayAction:
    case DynrecId::ScaleAction:
    case DynrecId::RotateAction:
    case DynrecId::LookupAction:
    case DynrecId::StretchAction:
    case DynrecId::PolarStretchAction:
      return read_dynrec_action(r, id);
    case DynrecId::EvaluationGraph:
      return Db{read_dynrec_graph(r)};
    case DynrecId::ProxyNode:
      return Db{Db::ProxyNode{read_eval_expr(r)}};
    case DynrecId::GripLocationComponent: {
      Db::GripLocationComponent c;
      c.eval = read_eval_expr(r);
      c.value = r.read_bit_long();
      c.text = r.read_text();
      return Db{std::move(c)};
    }
    case DynrecId::ParamDependencyBody: {
      Db::ParamDependencyBody b;
      b.first = r.read_bit_short();
      b.second = r.read_bit_short();
      b.text = r.read_text();
      b.third = r.read_bit_short();
      return Db{std::move(b)};
    }
    case DynrecId::RepresentationData: {
      Db::RepresentationData d;
      d.version = r.read_bit_short();
      d.block_handle = r.read_handle();
      return Db{d};
    }
  }
  return Db{};
}

}  // namespace

// An unknown name returns none before any bits are read, so the reader's position is unchanged.
std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r,
                                                        std::string_view class_name) {
  const auto id = find_dynrec(class_name);
  if (!id) return std::nullopt;
  return read_dynrec(r, *id);
}

std::optional<DynamicBlockData> read_dynamic_block_record(DwgMergedReader& r,
                                                          std::string_view class_name) {
  // The name is checked before read_whole_record runs, so an unknown name neither copies nor moves
  // the reader; the lookup repeats inside read_dynamic_block_data.
  if (!find_dynrec(class_name)) return std::nullopt;
  return objects::read_whole_record(
      r, [&](DwgMergedReader& body) { return read_dynamic_block_data(body, class_name); });
}

}  // namespace draftkit::dwg::object_reader::dynamic_block
