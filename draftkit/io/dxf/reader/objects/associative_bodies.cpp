// Dependencies, action parameters, action bodies and arrays of the associative framework.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <absl/strings/match.h>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

using Data = AssociativeData;

// The dependency's fields in file order: two 90s, four 290 flags, the order, the dependent-on 330,
// an optional name, two 330s, a 360 and a trailing 90.
AssocDependencyData read_assoc_dependency(const SubclassPairIndex& index) {
  AssocDependencyData dependency;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocDependency");
  dependency.class_version = low16(cursor.next_i32(90));
  dependency.status = cursor.next_i32(90);
  for (std::size_t i = 0; i < 4; ++i) dependency.flags[i] = cursor.next_bool(290);
  dependency.order = cursor.next_i32(90);
  dependency.dependent_on = cursor.next_handle(330);
  // The name is read only when this 290 is non-zero. Otherwise a code 1 in its place stays, and
  // the later 330 search skips over it.
  if (cursor.next_bool(290)) dependency.name = cursor.next_text();
  dependency.handle_a = cursor.next_handle(330);
  dependency.handle_b = cursor.next_handle(330);
  dependency.handle_c = cursor.next_handle(360);
  dependency.trailing_value = cursor.next_i32(90);
  return dependency;
}

Data::ValueDependency read_value_dependency(const SubclassPairIndex& index) {
  Data::ValueDependency value;
  // The base dependency comes from its own subclass; the value fields then come from
  // AcDbAssocValueDependency with a fresh cursor.
  value.dependency = read_assoc_dependency(index);
  PairCursor cursor = PairCursor::open(index, "AcDbAssocValueDependency");
  value.value_index = cursor.next_i32(90);
  value.value_name = cursor.next_text();
  // A null budget makes a 330 here an ordinary handle value.
  value.variable.value = read_assoc_eval_value(cursor, nullptr);
  return value;
}

Data::GeomDependency read_geom_dependency(const SubclassPairIndex& index) {
  Data::GeomDependency geom;
  // When the record has an AcDbAssocPersSubentId subclass, the sub-entity fields are read from it;
  // otherwise they are read from the geometry dependency's own subclass.
  const std::string_view block = index.pairs_of("AcDbAssocPersSubentId") != nullptr
                                     ? "AcDbAssocPersSubentId"
                                     : "AcDbAssocGeomDependency";
  PairCursor cursor = PairCursor::open(index, block);
  // Without a code 1, the class stays empty, so no values, flag or sub-entity kind are set.
  if (const IndexedPair* name = cursor.find(1)) {
    geom.subent_class = name->text;
    while (cursor.peek(90)) geom.subent_values.push_back(cursor.next_i32(90));
    if (const IndexedPair* flag = cursor.find(290)) {
      // Any trimmed text other than "0" is true: " 1" and "2" give true, and "0 " gives false.
      geom.second_flag = trim_white_space(flag->text) != "0";
    }
  }
  geom.dependency = read_assoc_dependency(index);
  // The version and flag are the first 90 and 290 of AcDbAssocGeomDependency by position, even
  // when the cursor above walked another subclass.
  geom.geom_version = low16(i32_at(index, "AcDbAssocGeomDependency", 90, 0));
  geom.geom_flag = i32_at(index, "AcDbAssocGeomDependency", 290, 0) != 0;
  // The name is compared ignoring case; any other class leaves subent_kind at its default.
  if (absl::EqualsIgnoreCase(geom.subent_class, "AcDbAssocSingleEdgePersSubentId")) {
    geom.subent_kind = 1;
  } else if (absl::EqualsIgnoreCase(geom.subent_class, "AcDbAssocAsmBasedEntityPersSubentId")) {
    geom.subent_kind = 5;
  }
  return geom;
}

Data::DimDependencyBody read_dim_dependency_body(const SubclassPairIndex& index) {
  Data::DimDependencyBody body;
  // Each of the three values is the first 90 of a different subclass, and the text is the first
  // code 1 of the base subclass.
  body.first_value = low16(i32_at(index, "AcDbAssocDependencyBody", 90, 0));
  body.second_value = low16(i32_at(index, "AcDbImpAssocDimDependencyBodyBase", 90, 0));
  if (const auto text = index.nth_of("AcDbImpAssocDimDependencyBodyBase", 1, 0)) {
    body.text.assign(*text);
  }
  body.third_value = low16(i32_at(index, "AcDbAssocDimDependencyBody", 90, 0));
  return body;
}

AssocActionParamData read_assoc_action_param(const SubclassPairIndex& index) {
  AssocActionParamData param;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocActionParam");
  param.class_version = low16(cursor.next_i32(90));
  // param_value is set only when a 90 directly follows the version; otherwise it keeps its
  // default. The name is the next code 1 wherever it stands.
  if (cursor.peek(90)) param.param_value = cursor.next_i32(90);
  param.name = cursor.next_text();
  return param;
}

AssocCompoundParamData read_assoc_compound_action_param(const SubclassPairIndex& index,
                                                         AssociativeReadContext& context) {
  AssocCompoundParamData compound;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocCompoundActionParam");
  compound.first_version = low16(cursor.next_i32(90));
  compound.second_version = low16(cursor.next_i32(90));
  // The count bounds a list of 360 handles through the padding budget.
  compound.params = read_assoc_handles(cursor, context.entries(cursor, cursor.next_i32(90)), 360);
  // The child is read only when pairs remain after the handle list; otherwise child is left as it
  // was.
  if (!cursor.at_end()) {
    AssocCompoundParamChild tail;
    tail.version = low16(cursor.next_i32(90));
    tail.id = cursor.next_i32(90);
    tail.handle = cursor.next_handle(330);
    // An id of 0 ends the child after its first handle; any other id adds a second handle, a 90
    // and a third handle.
    if (tail.id != 0) {
      tail.handle_2 = cursor.next_handle(330);
      tail.value = cursor.next_i32(90);
      tail.handle_3 = cursor.next_handle(330);
    }
    compound.child = tail;
  }
  // The base parameter is read from AcDbAssocActionParam with its own cursor, independent of where
  // this walk ended.
  compound.param = read_assoc_action_param(index);
  return compound;
}

// The parameter, its dependency and the version of the own subclass, when one is named.
AssocSingleParamData read_single_dependency_param(const SubclassPairIndex& index,
                                                  std::string_view own_subclass) {
  AssocSingleParamData single;
  single.param = read_assoc_action_param(index);
  constexpr std::string_view kDependency = "AcDbAssocSingleDependencyActionParam";
  single.status = i32_at(index, kDependency, 90, 0);
  single.dependency_handle = handle_at(index, kDependency, 330, 0);
  // An empty own_subclass leaves trailing_value untouched; the edge parameter passes one for that
  // reason.
  if (!own_subclass.empty()) single.trailing_value = i32_at(index, own_subclass, 90, 0);
  return single;
}

AcisData read_asm_body(const SubclassPairIndex& index) {
  constexpr std::string_view kGeometry = "AcDbModelerGeometry";
  std::string sat;
  // The code 1 and code 3 texts are appended in file order, each telling append_modeler_text
  // whether it came from a 3.
  if (const auto* pairs = index.pairs_of(kGeometry)) {
    for (const IndexedPair& pair : *pairs) {
      if (pair.code == 1 || pair.code == 3) append_modeler_text(sat, pair.code == 3, pair.text);
    }
  }
  // The text is decoded only when the first 70 equals 1 and some text was collected.
  if (low16(i32_at(index, kGeometry, 70, 0)) == 1 && !sat.empty()) {
    sat = acis::decode_dxf_sat_text(sat);
  }
  AcisData body;
  body.sat = acis::strip_sat_terminator(sat);
  return body;
}

// Maps the curve kind read from the file to the stored curve type: for example, 42 gives 5, and
// any unlisted kind gives 0.
std::uint8_t curve_type_of(std::int32_t curve_kind) noexcept {
  switch (curve_kind) {
    case 11: return 1;
    case 17: return 2;
    case 19: return 3;
    case 23: return 4;
    case 42: return 5;
    case 27: return 6;
    default: return 0;
  }
}

double assoc_real_or_zero(std::string_view text) noexcept {
  return parse_decimal_f64(text).value_or(0.0);
}

std::vector<AssocCurveValue> read_assoc_curve_values(const SubclassPairIndex& index) {
  std::vector<AssocCurveValue> values;
  const auto* pairs = index.pairs_of("AcDbAssocEdgeActionParam");
  if (pairs == nullptr) return values;
  // The values follow the second 90.
  std::size_t i = 0;
  int seen = 0;
  while (i < pairs->size() && seen < 2) {
    if ((*pairs)[i].code == 90) ++seen;
    ++i;
  }
  // With fewer than two 90s there are no values.
  if (seen < 2) return values;
  for (; i < pairs->size(); ++i) {
    const IndexedPair& pair = (*pairs)[i];
    switch (pair.code) {
      case 10: {
        Vector3 point{assoc_real_or_zero(pair.text), 0.0, 0.0};
        // A 20 or 30 is joined to the point only when it directly follows. For example, 10, 20, 40
        // gives the point (x, y, 0) and then a real, while a 20 that stands alone is ignored.
        if (i + 1 < pairs->size() && (*pairs)[i + 1].code == 20) {
          point.y = assoc_real_or_zero((*pairs)[i + 1].text);
          ++i;
          if (i + 1 < pairs->size() && (*pairs)[i + 1].code == 30) {
            point.z = assoc_real_or_zero((*pairs)[i + 1].text);
            ++i;
          }
        }
        values.push_back(AssocCurveValue{point});
        break;
      }
      case 40: values.push_back(AssocCurveValue{assoc_real_or_zero(pair.text)}); break;
      case 70: {
        // A 70 is parsed as a decimal number and is true when non-zero; unparsable text gives
        // false.
        const auto number = parse_decimal_f64(pair.text);
        values.push_back(AssocCurveValue{number.has_value() && *number != 0.0});
        break;
      }
      case 90:
        values.push_back(AssocCurveValue{parse_strict_i32(pair.text).value_or(0)});
        break;
      // Codes other than 10, 40, 70 and 90 add no value.
      default: break;
    }
  }
  return values;
}

Data::EdgeActionParam read_edge_action_param(const SubclassPairIndex& index) {
  Data::EdgeActionParam edge;
  constexpr std::string_view kOwn = "AcDbAssocEdgeActionParam";
  // Empty, so no trailing value is read; the edge subclass's first 90 is stored as version below.
  edge.single = read_single_dependency_param(index, {});
  edge.version = i32_at(index, kOwn, 90, 0);
  // The second 90 of the edge subclass is the curve kind, the same 90 after which
  // read_assoc_curve_values starts.
  edge.subent.curve_kind = i32_at(index, kOwn, 90, 1);
  edge.edge_handle = handle_at(index, kOwn, 330, 0);
  edge.edge_flag = i32_at(index, kOwn, 290, 0) != 0;
  edge.subent.curve_type = curve_type_of(edge.subent.curve_kind);
  edge.subent.values = read_assoc_curve_values(index);
  return edge;
}

// Reads two 90s, a counted list of 360 dependency handles, a 90 and the count of value parameters.
AssocActionBodyData read_assoc_param_based_body(const SubclassPairIndex& index,
                                                AssociativeReadContext& context) {
  AssocActionBodyData body;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocParamBasedActionBody");
  body.first_value = cursor.next_i32(90);
  body.second_value = cursor.next_i32(90);
  body.dependency_handles =
      read_assoc_handles(cursor, context.entries(cursor, cursor.next_i32(90)), 360);
  body.third_value = cursor.next_i32(90);
  const std::int32_t value_params = cursor.next_i32(90);
  // A count of zero or less means no parameters. A fourth 90 and a 330 follow in their place; with
  // parameters present, these two fields keep their defaults.
  if (value_params <= 0) {
    body.fourth_value = cursor.next_i32(90);
    body.dependency_handle = cursor.next_handle(330);
    return body;
  }
  // The padding budget bounds the parameters, and each parameter then moves the shared cursor over
  // its own pairs.
  const std::size_t count = context.entries(cursor, value_params);
  for (std::size_t i = 0; i < count; ++i) {
    body.value_params.push_back(read_assoc_value_param(cursor, context));
  }
  return body;
}

// A name of a family whose members differ by their own subclass; the position is the kind.
struct AssocNamedSubclass {
  // The name as it arrives in canonical form.
  std::string_view canonical;
  // The subclass that holds the kind's own fields.
  std::string_view subclass;
};

// Order matters: the index is stored as surface_kind and chooses the extra fields in
// read_surface_body (1, 5, 7, 8 and 10).
constexpr std::array<AssocNamedSubclass, 14> kAssocSurfaceBodies{{
    {"ASSOCPLANESURFACEACTIONBODY", "AcDbAssocPlaneSurfaceActionBody"},
    {"ASSOCEXTENDSURFACEACTIONBODY", "AcDbAssocExtendSurfaceActionBody"},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", "AcDbAssocExtrudedSurfaceActionBody"},
    {"ASSOCLOFTEDSURFACEACTIONBODY", "AcDbAssocLoftedSurfaceActionBody"},
    {"ASSOCNETWORKSURFACEACTIONBODY", "AcDbAssocNetworkSurfaceActionBody"},
    {"ASSOCOFFSETSURFACEACTIONBODY", "AcDbAssocOffsetSurfaceActionBody"},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", "AcDbAssocRevolvedSurfaceActionBody"},
    {"ASSOCTRIMSURFACEACTIONBODY", "AcDbAssocTrimSurfaceActionBody"},
    {"ASSOCBLENDSURFACEACTIONBODY", "AcDbAssocBlendSurfaceActionBody"},
    {"ASSOCPATCHSURFACEACTIONBODY", "AcDbAssocPatchSurfaceActionBody"},
    {"ASSOCFILLETSURFACEACTIONBODY", "AcDbAssocFilletSurfaceActionBody"},
    {"ASSOCSWEPTSURFACEACTIONBODY", "AcDbAssocSweptSurfaceActionBody"},
    {"ASSOCEDGECHAMFERACTIONBODY", "AcDbAssocEdgeChamferActionBody"},
    {"ASSOCEDGEFILLETACTIONBODY", "AcDbAssocEdgeFilletActionBody"},
}};

// kind must be an index of kAssocSurfaceBodies, as build_body_kind gives it.
AssocSurfaceBodyData read_surface_body(std::uint8_t kind, const SubclassPairIndex& index,
                                       AssociativeReadContext& context) {
  AssocSurfaceBodyData body;
  body.surface_kind = kind;
  body.body_value = i32_at(index, "AcDbAssocActionBody", 90, 0);
  // The parameter-based body is read with its own cursor, so the positional fields around it do
  // not depend on it.
  body.param_body = read_assoc_param_based_body(index, context);
  constexpr std::string_view kSurface = "AcDbAssocSurfaceActionBody";
  body.second_value = i32_at(index, kSurface, 90, 0);
  body.surface_handle = handle_at(index, kSurface, 330, 0);
  body.first_flag = i32_at(index, kSurface, 290, 0) != 0;
  // The second 90 and second 290 of the surface subclass, counted by position.
  body.third_value = i32_at(index, kSurface, 90, 1);
  body.second_flag = i32_at(index, kSurface, 290, 1) != 0;
  body.surface_version = low16(i32_at(index, kSurface, 70, 0));
  body.path_value = i32_at(index, "AcDbAssocPathBasedSurfaceActionBody", 90, 0);
  // The row's own subclass supplies the kind's extra fields.
  const std::string_view own = kAssocSurfaceBodies[kind].subclass;
  body.fourth_value = i32_at(index, own, 90, 0);
  switch (kind) {
    case 1: body.extend_option = low8(i32_at(index, own, 280, 0)); break;
    case 5: body.offset_flag = i32_at(index, own, 290, 0) != 0; break;
    case 7:
      body.trim_flags = {i32_at(index, own, 290, 0) != 0, i32_at(index, own, 290, 1) != 0};
      body.trim_value = f64_at(index, own, 40, 0);
      break;
    case 8:
      // The five flags are the first 290, 291, 292, 293 and 294 of the own subclass.
      for (std::size_t i = 0; i < 5; ++i) {
        body.blend_flags[i] = i32_at(index, own, 290 + static_cast<std::int32_t>(i), 0) != 0;
      }
      body.blend_values = {low16(i32_at(index, own, 72, 0)), low16(i32_at(index, own, 73, 0))};
      break;
    case 10:
      body.fillet_value = low16(i32_at(index, own, 70, 0));
      // The first and second 10 and 20 values of the own subclass, by position.
      body.fillet_doubles = {f64_at(index, own, 10, 0), f64_at(index, own, 20, 0),
                             f64_at(index, own, 10, 1), f64_at(index, own, 20, 1)};
      break;
    default: break;
  }
  return body;
}

// Index 0 stores only a state handle, index 1 (multileader) reads a list of leader dependencies,
// and every other index reads three node handles.
constexpr std::array<AssocNamedSubclass, 6> kAssocAnnotationBodies{{
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", "AcDbAssocRestoreEntityStateActionBody"},
    {"ASSOCMLEADERACTIONBODY", "AcDbAssocMLeaderActionBody"},
    {"ASSOCALIGNEDDIMACTIONBODY", "ACDBASSOCALIGNEDDIMACTIONBODY"},
    {"ASSOC3POINTANGULARDIMACTIONBODY", "Assoc3PointAngularDimActionBody"},
    {"ASSOCORDINATEDIMACTIONBODY", "AssocOrdinatedDimActionBody"},
    {"ASSOCROTATEDDIMACTIONBODY", "AssocRotatedDimActionBody"},
}};

AssocAnnotationBodyData read_annotation_body(std::uint8_t kind, const SubclassPairIndex& index,
                                             AssociativeReadContext& context) {
  AssocAnnotationBodyData body;
  body.annotation_kind = kind;
  constexpr std::string_view kBody = "AcDbAssocActionBody";
  const std::string_view own = kAssocAnnotationBodies[kind].subclass;
  body.body_value = i32_at(index, kBody, 90, 0);
  body.class_version = i32_at(index, own, 90, 0);
  if (kind == 0) {
    body.state_handle = handle_at(index, own, 330, 0);
    return body;
  }
  // The annotation version is the second 90 of the base body subclass; the first is body_value.
  body.annotation_version = low16(i32_at(index, kBody, 90, 1));
  body.assoc_handle = handle_at(index, kBody, 330, 0);
  if (kind != 1) {
    // The first three 330s of the own subclass; a missing one gives Handle{0}.
    for (std::size_t i = 0; i < 3; ++i) body.node_handles[i] = handle_at(index, own, 330, i);
    return body;
  }
  const std::vector<std::string_view> values = index.values_of(own, 90);
  const std::vector<std::string_view> handles = index.values_of(own, 330);
  // The second 90 is the declared count, the first being class_version; the dependency indices
  // start at the third.
  const std::int32_t declared = values.size() > 1 ? parse_strict_i32(values[1]).value_or(0) : 0;
  // The dependencies present are the larger of the handle count and the index count. For example,
  // 3 handles and the 90s v, 2, 7 give max(3, 1) = 3.
  const std::size_t present = std::max(handles.size(), values.size() > 2 ? values.size() - 2 : 0);
  const std::size_t count = context.padding.entries(clamp_associative_count(declared), present);
  body.leader_dependencies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    AssocAnnotationDependency dependency;
    // Handles and indices are paired by position; a dependency with no pair of either kind keeps
    // its default.
    if (i < handles.size()) dependency.handle = Handle{parse_hex_handle(handles[i])};
    if (i + 2 < values.size()) dependency.index = parse_strict_i32(values[i + 2]).value_or(0);
    body.leader_dependencies.push_back(dependency);
  }
  return body;
}

Data::ViewRepHatchManager read_view_rep_hatch_manager(const SubclassPairIndex& index,
                                                      AssociativeReadContext& context) {
  Data::ViewRepHatchManager manager;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocViewRepHatchManager");
  manager.manager_version = low16(cursor.next_i32(70));
  const std::size_t count = context.entries(cursor, cursor.next_i32(90));
  manager.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    AssocViewRepHatchManagerItem item;
    // The signed value is converted to unsigned, which keeps its bit pattern: -1 becomes the
    // largest 64-bit value.
    item.first_id = static_cast<std::uint64_t>(cursor.next_i64_160());
    item.second_id = static_cast<std::uint64_t>(cursor.next_i64_160());
    item.item_value = cursor.next_i32(90);
    item.handle = cursor.next_handle(330);
    manager.items.push_back(item);
  }
  manager.compound = read_assoc_compound_action_param(index, context);
  return manager;
}

std::array<double, 16> read_assoc_matrix(PairCursor& cursor) noexcept {
  std::array<double, 16> matrix{};
  // Sixteen 40s are read in turn; once none remain, the rest are 0.0.
  for (double& value : matrix) value = cursor.next_f64(40);
  return matrix;
}

AssocArrayItem read_assoc_array_item(PairCursor& cursor) {
  AssocArrayItem item;
  // One 90 for each element of item_values, then the flags 90.
  for (std::int32_t& value : item.item_values) value = cursor.next_i32(90);
  item.flags = cursor.next_i32(90);
  // A directly following 11 gives an offset point; otherwise a full matrix is read in its place.
  if (cursor.peek(11)) {
    item.offset_point = cursor.next_point(11);
    item.has_offset = true;
  } else {
    item.matrix = read_assoc_matrix(cursor);
  }
  // Flag bit 2 adds a second matrix.
  if ((item.flags & 2) != 0) item.second_matrix = read_assoc_matrix(cursor);
  std::size_t run = 0;
  // Counts the 330s that directly follow without consuming them.
  while (const IndexedPair* pair = cursor.peek_pair(run)) {
    if (pair->code != 330) break;
    ++run;
  }
  const bool has_second = (item.flags & 16) != 0;
  // With flag bit 16 set, the last 330 of the run belongs to the second handle. For example, a run
  // of 1 with that bit set reads only second_handle, and a run of 2 reads both handles.
  if (run > (has_second ? 1u : 0u)) item.item_handle = cursor.next_handle(330);
  if (has_second) item.second_handle = cursor.next_handle(330);
  return item;
}

std::vector<AssocArrayItem> read_array_items(PairCursor& cursor, std::size_t count) {
  std::vector<AssocArrayItem> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) items.push_back(read_assoc_array_item(cursor));
  return items;
}

AssocArrayParametersData read_assoc_array_common_parameters(const SubclassPairIndex& index,
                                                            AssociativeReadContext& context) {
  AssocArrayParametersData parameters;
  PairCursor cursor = PairCursor::open(index, "AcDbAssocArrayCommonParameters");
  parameters.array_value = cursor.next_i32(90);
  // The count is read before the name, but the items follow the name.
  const std::size_t count = context.entries(cursor, cursor.next_i32(90));
  parameters.array_name = cursor.next_text();
  parameters.items = read_array_items(cursor, count);
  // One 90 for each tail value, after the items.
  for (std::int32_t& value : parameters.tail_values) value = cursor.next_i32(90);
  return parameters;
}

AssocArrayBodyData read_array_body(const SubclassPairIndex& index,
                                   AssociativeReadContext& context) {
  AssocArrayBodyData body;
  PairCursor own = PairCursor::open(index, "AcDbAssocArrayActionBody");
  body.array_value = own.next_i32(90);
  body.array_name = own.next_text();
  // The matrix follows the items when there are any, else the body's own fields.
  bool has_items = false;
  if (own.peek(90)) {
    // A 90 after the name marks the extended form: another value, the declared item count and a
    // second name.
    body.array_value_2 = own.next_i32(90);
    const std::int32_t declared = own.next_i32(90);
    body.second_name = own.next_text();
    // The items are read from AcDbAssocArrayItem with a separate cursor.
    PairCursor items = PairCursor::open(index, "AcDbAssocArrayItem");
    body.items = read_array_items(items, context.entries(items, declared));
    // Depends on the clamped declaration, not on the items actually read, so a declared count
    // above zero always reads the matrix from the items cursor, even after padding cut the list.
    has_items = clamp_associative_count(declared) > 0;
    if (has_items) body.matrix = read_assoc_matrix(items);
  }
  // Without items, the matrix comes from the array body's own subclass.
  if (!has_items) body.matrix = read_assoc_matrix(own);
  body.body_value = i32_at(index, "AcDbAssocActionBody", 90, 0);
  // The parameter-based body is read last, with its own cursor.
  body.param_body = read_assoc_param_based_body(index, context);
  return body;
}

Data::ArrayModifyActionBody read_array_modify_body(const SubclassPairIndex& index,
                                                   AssociativeReadContext& context) {
  Data::ArrayModifyActionBody modify;
  // The array body comes first; the modify subclass then adds a 70 version and a counted list.
  modify.body = read_array_body(index, context);
  PairCursor cursor = PairCursor::open(index, "AcDbAssocArrayModifyActionBody");
  modify.modify_version = low16(cursor.next_i32(70));
  const std::size_t count = context.entries(cursor, cursor.next_i32(90));
  modify.modified_items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::array<std::int32_t, 3> entry{};
    // Each entry takes three 90s in turn.
    for (std::int32_t& value : entry) value = cursor.next_i32(90);
    modify.modified_items.push_back(entry);
  }
  return modify;
}

// The index is stored as view_kind.
constexpr std::array<AssocNamedSubclass, 4> kAssocViewParams{{
    {"ASSOCVIEWBORDERACTIONPARAM", "AcDbAssocViewBorderActionParam"},
    {"ASSOCVIEWREPACTIONPARAM", "AcDbAssocViewRepActionParam"},
    {"ASSOCVIEWSYMBOLACTIONPARAM", "AcDbAssocViewSymbolActionParam"},
    {"ASSOCVIEWSTYLEACTIONPARAM", "AcDbAssocViewStyleActionParam"},
}};

constexpr std::string_view kObjectParam = "AcDbAssocObjectActionParam";

// Returns false only when no parameter kind matches; data is then unchanged.
bool build_param_kind(std::string_view canonical, const SubclassPairIndex& index,
                      AssociativeReadContext& context, AssociativeData& data) {
  if (canonical == "ASSOCACTIONPARAM") {
    data.value = Data::ActionParam{read_assoc_action_param(index)};
  } else if (canonical == "ASSOCCOMPOUNDACTIONPARAM") {
    data.value = Data::CompoundActionParam{read_assoc_compound_action_param(index, context)};
  } else if (canonical == "ASSOCPOINTREFACTIONPARAM") {
    data.value = Data::PointRefActionParam{read_assoc_compound_action_param(index, context)};
  } else if (canonical == "ASSOCOSNAPPOINTREFACTIONPARAM") {
    Data::OsnapPointRefActionParam osnap;
    osnap.compound = read_assoc_compound_action_param(index, context);
    constexpr std::string_view kOwn = "ACDBASSOCOSNAPPOINTREFACTIONPARAM";
    osnap.osnap_version = low16(i32_at(index, kOwn, 90, 0));
    osnap.osnap_mode = low8(i32_at(index, kOwn, 90, 1));
    osnap.osnap_parameter = f64_at(index, kOwn, 40, 0);
    data.value = std::move(osnap);
  } else if (canonical == "ASSOCPATHACTIONPARAM") {
    Data::PathActionParam path;
    path.compound = read_assoc_compound_action_param(index, context);
    path.path_value = i32_at(index, "AcDbAssocPathActionParam", 90, 0);
    data.value = std::move(path);
  } else if (canonical == "ASSOCEDGEACTIONPARAM") {
    data.value = read_edge_action_param(index);
  } else if (canonical == "ASSOCOBJECTACTIONPARAM") {
    // The object parameter's own subclass supplies its trailing value.
    data.value = Data::ObjectActionParam{read_single_dependency_param(index, kObjectParam)};
  } else if (canonical == "ASSOCVERTEXACTIONPARAM") {
    constexpr std::string_view kOwn = "AcDbAssocVertexActionParam";
    data.value = Data::VertexActionParam{read_single_dependency_param(index, kOwn),
                                         point_at(index, kOwn, 10)};
  } else if (canonical == "ASSOCFACEACTIONPARAM") {
    constexpr std::string_view kOwn = "AcDbAssocFaceActionParam";
    // The face value is the second 90 of its subclass; the first is the single parameter's
    // trailing value.
    data.value = Data::FaceActionParam{read_single_dependency_param(index, kOwn),
                                       i32_at(index, kOwn, 90, 1)};
  } else if (canonical == "ASSOCASMBODYACTIONPARAM") {
    Data::AsmBodyActionParam asm_body;
    asm_body.single = read_single_dependency_param(index, "AcDbAssocAsmbodyActionParam");
    asm_body.body = read_asm_body(index);
    data.value = std::move(asm_body);
  } else if (canonical == "ASSOCVIEWREPHATCHACTIONPARAM") {
    constexpr std::string_view kOwn = "AcDbAssocViewRepHatchActionParam";
    Data::ViewRepHatchActionParam hatch;
    // The hatch's trailing value comes from the object parameter subclass, not from its own.
    hatch.single = read_single_dependency_param(index, kObjectParam);
    hatch.hatch_version = low16(i32_at(index, kOwn, 70, 0));
    hatch.point = point_at(index, kOwn, 210);
    hatch.first_value = i32_at(index, kOwn, 90, 0);
    hatch.second_value = i32_at(index, kOwn, 90, 1);
    data.value = std::move(hatch);
  } else if (canonical == "ASSOCVIEWLABELACTIONPARAM") {
    constexpr std::string_view kOwn = "AcDbAssocViewLabelActionParam";
    Data::ViewLabelActionParam label;
    label.single = read_single_dependency_param(index, kObjectParam);
    label.label_version = low16(i32_at(index, kOwn, 70, 0));
    label.label_value = low16(i32_at(index, kOwn, 70, 1));
    label.offset = Vector2{f64_at(index, kOwn, 210, 0), f64_at(index, kOwn, 220, 0)};
    label.label_flag = low8(i32_at(index, kOwn, 280, 0));
    data.value = std::move(label);
  } else {
    // The four view parameters share one layout and differ only in the subclass of their 70.
    for (std::size_t kind = 0; kind < kAssocViewParams.size(); ++kind) {
      if (canonical != kAssocViewParams[kind].canonical) continue;
      Data::ViewRepActionParam view;
      view.single = read_single_dependency_param(index, kObjectParam);
      view.view_value = low16(i32_at(index, kAssocViewParams[kind].subclass, 70, 0));
      view.view_kind = static_cast<std::uint8_t>(kind);
      data.value = std::move(view);
      return true;
    }
    return false;
  }
  return true;
}

// The surface and annotation tables are checked before the single names; false means no body kind
// matched and data is unchanged.
bool build_body_kind(std::string_view canonical, const SubclassPairIndex& index,
                     AssociativeReadContext& context, AssociativeData& data) {
  for (std::size_t kind = 0; kind < kAssocSurfaceBodies.size(); ++kind) {
    if (canonical != kAssocSurfaceBodies[kind].canonical) continue;
    data.value = Data::SurfaceActionBody{
        read_surface_body(static_cast<std::uint8_t>(kind), index, context)};
    return true;
  }
  for (std::size_t kind = 0; kind < kAssocAnnotationBodies.size(); ++kind) {
    if (canonical != kAssocAnnotationBodies[kind].canonical) continue;
    data.value = Data::AnnotationActionBody{
        read_annotation_body(static_cast<std::uint8_t>(kind), index, context)};
    return true;
  }
  if (canonical == "ASSOCVIEWREPACTIONBODY") {
    constexpr std::string_view kOwn = "AcDbAssocViewRepActionBody";
    Data::ViewRepActionBody view;
    view.body_value = i32_at(index, "AcDbAssocActionBody", 90, 0);
    view.view_version = low16(i32_at(index, kOwn, 70, 0));
    view.view_handle = handle_at(index, kOwn, 360, 0);
    view.view_value = i32_at(index, kOwn, 90, 0);
    view.view_double = f64_at(index, kOwn, 40, 0);
    data.value = std::move(view);
  } else if (canonical == "ACDBCENTERMARKACTIONBODY" || canonical == "ACDBCENTERLINEACTIONBODY") {
    Data::CenterMarkActionBody center;
    center.body_value = i32_at(index, "AcDbAssocActionBody", 90, 0);
    center.param_body = read_assoc_param_based_body(index, context);
    center.center_value = i32_at(index, "AcDbSmartCenterActionBody", 90, 0);
    data.value = std::move(center);
  } else if (canonical == "ASSOCVIEWREPHATCHMANAGER") {
    data.value = read_view_rep_hatch_manager(index, context);
  } else if (canonical == "ASSOCARRAYACTIONBODY") {
    data.value = Data::ArrayActionBody{read_array_body(index, context)};
  } else if (canonical == "ASSOCARRAYMODIFYACTIONBODY") {
    data.value = read_array_modify_body(index, context);
  } else if (canonical == "ASSOCARRAYPATHPARAMETERS" ||
             canonical == "ASSOCARRAYPOLARPARAMETERS" ||
             canonical == "ASSOCARRAYRECTANGULARPARAMETERS" ||
             canonical == "ASSOCARRAYMODIFYPARAMETERS") {
    data.value = Data::ArrayParameters{read_assoc_array_common_parameters(index, context)};
  } else if (canonical == "ASSOCDIMDEPENDENCYBODY") {
    data.value = read_dim_dependency_body(index);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Dependencies are tried first, then parameters, then bodies. The || stops at the first reader
// that builds a kind, so a name builds at most one kind.
bool build_associative_body_kind(std::string_view canonical, const SubclassPairIndex& index,
                                 AssociativeReadContext& context, AssociativeData& data) {
  if (canonical == "ASSOCDEPENDENCY") {
    data.value = Data::Dependency{read_assoc_dependency(index)};
    return true;
  }
  if (canonical == "ASSOCVALUEDEPENDENCY") {
    data.value = read_value_dependency(index);
    return true;
  }
  if (canonical == "ASSOCGEOMDEPENDENCY") {
    data.value = read_geom_dependency(index);
    return true;
  }
  return build_param_kind(canonical, index, context, data) ||
         build_body_kind(canonical, index, context, data);
}

}  // namespace draftkit::dxf
