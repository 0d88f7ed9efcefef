// The readers of the associative framework's object records: networks, actions and their
// bodies, action parameters, dependencies, variables, persistent sub-entity managers, 2-D
// constraint groups and DIMASSOC. `read_associative_data` picks the layout by the canonical
// class name; the part readers below are the layers most records are built from (a record reads
// its innermost layer first). None of them fails: short data reads as zeros and leaves the first
// message in the record's bit readers for the caller to look at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/associative/associative_data.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg::object_reader::associative {

// The record of `class_name` (a DXF class name, any letter case or prefix form), or none,
// reading nothing, for a name outside the family.
std::optional<AssociativeData> read_associative_data(DwgMergedReader& r,
                                                     std::string_view class_name, DwgVersion family,
                                                     DxfVersion version);

// `count` items, already through a count guard, each read by `read_item`. Room is reserved only
// for as many as the main bits left hold at `min_bits` each, and reading stops at the first
// stored message, so a damaged count costs neither memory nor time.
template <class T, class ReadItem>
std::vector<T> read_assoc_items(DwgMergedReader& r, std::int64_t count, std::int64_t min_bits,
                                ReadItem read_item) {
  std::vector<T> list;
  entities::detail::reserve_items(list, count, min_bits, r);
  for (std::int64_t k = 0; entities::detail::more_items(r, k, count); ++k) {
    list.push_back(read_item());
  }
  return list;
}

// ---- Actions, dependencies and values
AssocActionData read_assoc_action_part(DwgMergedReader& r);
AssocDependencyData read_assoc_dependency_part(DwgMergedReader& r);
// `count` handles, after the count guard.
std::vector<Handle> read_handle_list(DwgMergedReader& r, std::int32_t count);
AssocEvalValue read_assoc_eval_value(DwgMergedReader& r);
// A class name text, without the terminating NUL records store with it.
std::string read_assoc_class_text(DwgMergedReader& r);
std::vector<AssocValueParam> read_assoc_value_params(DwgMergedReader& r, std::int32_t count);

AssociativeData::Network read_assoc_network(DwgMergedReader& r);
AssociativeData::Variable read_assoc_variable(DwgMergedReader& r);
AssociativeData::ValueDependency read_assoc_value_dependency(DwgMergedReader& r);
AssociativeData::DimDependencyBody read_assoc_dim_dependency_body(DwgMergedReader& r);

// ---- Action parameters
AssocActionParamData read_assoc_action_param_part(DwgMergedReader& r, DxfVersion version);
AssocSingleParamData read_assoc_single_dependency_param(DwgMergedReader& r, DxfVersion version);
AssocCompoundParamData read_assoc_compound_param(DwgMergedReader& r, DxfVersion version,
                                                 bool with_child);
AssociativeData::AsmBodyActionParam read_assoc_asm_body_param(DwgMergedReader& r, DwgVersion family,
                                                              DxfVersion version);
AssociativeData::ViewRepHatchManager read_assoc_view_rep_hatch_manager(DwgMergedReader& r,
                                                                       DxfVersion version);
AssociativeData::ViewLabelActionParam read_assoc_view_label_param(DwgMergedReader& r,
                                                                  DxfVersion version);

// ---- Action bodies and array parameters
// `dependency_when_empty`: a BL and a handle follow an empty value-parameter list. Annotation
// bodies store them; surface bodies of the same releases do not.
AssocActionBodyData read_assoc_param_based_body(DwgMergedReader& r, DxfVersion version,
                                                bool dependency_when_empty);
// `surface_kind`: 0 plane ... 13 edge fillet.
AssocSurfaceBodyData read_assoc_surface_body(DwgMergedReader& r, DxfVersion version,
                                             std::uint8_t surface_kind);
// `annotation_kind`: 0 restore entity state, 1 multileader, 2 aligned, 3 three-point angular,
// 4 ordinate, 5 rotated dimension.
AssocAnnotationBodyData read_assoc_annotation_body(DwgMergedReader& r, DwgVersion family,
                                                   DxfVersion version,
                                                   std::uint8_t annotation_kind);
AssocArrayParametersData read_assoc_array_parameters(DwgMergedReader& r);
AssocArrayBodyData read_assoc_array_action_body(DwgMergedReader& r, DxfVersion version);
AssociativeData::ArrayModifyActionBody read_assoc_array_modify_body(DwgMergedReader& r,
                                                                    DxfVersion version);
AssociativeData::ViewRepActionBody read_assoc_view_rep_body(DwgMergedReader& r);
AssociativeData::CenterMarkActionBody read_assoc_center_mark_body(DwgMergedReader& r,
                                                                  DxfVersion version);

// ---- Persistent sub-entities, geometry dependencies and edge curves
// Appends the tokens of a curve of `kind`; composite curves nest at most eight deep. Arcs of
// drawings before AC1027 hold one real fewer.
void read_assoc_curve_geometry(DwgMergedReader& r, DxfVersion version, std::int32_t kind,
                               std::vector<AssocCurveValue>& values, unsigned depth);
// 11 -> 1, 17 -> 2, 19 -> 3, 23 -> 4, 42 -> 5, 27 -> 6, anything else 0.
std::uint8_t assoc_curve_type(std::int32_t curve_kind);
AssociativeData::EdgeActionParam read_assoc_edge_param(DwgMergedReader& r, DxfVersion version);
// Before AC1027 the record stores the sub-entity id's class name where later ones store the
// second flag and a kind number the class name is derived from.
AssociativeData::GeomDependency read_assoc_geom_dependency(DwgMergedReader& r, DxfVersion version);
AssociativeData::AssocPersSubentManager read_assoc_pers_subent_manager(DwgMergedReader& r);
PersSubentManagerData read_pers_subent_manager(DwgMergedReader& r);

// ---- 2-D constraint groups
AssocConstraintHeader read_assoc_constraint_header(DwgMergedReader& r);
AssocConstraintNode read_assoc_constraint_node_header(DwgMergedReader& r, DxfVersion version);
AssocConstraintNodeData read_assoc_constraint_node_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DxfVersion version);
// Before AC1027 the group holds no root node, name table or entries: a second count follows
// the node count, and each node stores its class name, then BL id, RC flags and connections.
AssocConstraintGroupData read_assoc_constraint_group(DwgMergedReader& r, DxfVersion version);

// ---- DIMASSOC
DimAssocData read_dim_assoc(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::associative
