// The choice of an associative record's layout by its canonical class name: one row per name,
// names that share a layout share a reader and tell themselves apart by a sub-kind.
#include <algorithm>
#include <array>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/objects/associative/associative_names.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

// One value per distinct record layout; several class names map to the same value and the same
// reader.
enum class AssocLayout : std::uint8_t {
  DimAssoc,
  Action,
  Network,
  PersSubentMgr,
  Variable,
  Dependency,
  ActionParam,
  GeomDependency,
  ValueDependency,
  EdgeParam,
  PathParam,
  FaceParam,
  ArrayActionBody,
  AnnotationBody,
  AssocPersSubentManager,
  ConstraintGroup,
  ObjectParam,
  DimDependencyBody,
  VertexParam,
  ViewRepBody,
  AsmBodyParam,
  ViewParam,
  CompoundParam,
  PointRefParam,
  ArrayParameters,
  CenterMarkBody,
  ViewRepHatchManager,
  SurfaceBody,
  ViewLabelParam,
  ArrayModifyBody,
  ViewRepHatchParam,
  OsnapPointRefParam,
};

// Pairs an upper-case canonical class name with its layout. sub_kind tells apart names that share
// a layout and is 0 where the layout ignores it.
struct AssocNameRow {
  std::string_view name;
  AssocLayout layout;
  std::uint8_t sub_kind;
};

// For SurfaceBody rows sub_kind picks the surface tail; for AnnotationBody rows it picks the
// annotation layout, with 0 being restore-entity-state; for ViewParam rows it is only stored as
// view_kind. Centre-mark and centre-line bodies share one row layout with no sub-kind.
constexpr std::array<AssocNameRow, 57> kAssocNameRows = {{
    {"DIMASSOC", AssocLayout::DimAssoc, 0},
    {"ASSOCACTION", AssocLayout::Action, 0},
    {"ASSOCNETWORK", AssocLayout::Network, 0},
    {"PERSUBENTMGR", AssocLayout::PersSubentMgr, 0},
    {"ASSOCVARIABLE", AssocLayout::Variable, 0},
    {"ASSOCDEPENDENCY", AssocLayout::Dependency, 0},
    {"ASSOCACTIONPARAM", AssocLayout::ActionParam, 0},
    {"ASSOCGEOMDEPENDENCY", AssocLayout::GeomDependency, 0},
    {"ASSOCVALUEDEPENDENCY", AssocLayout::ValueDependency, 0},
    {"ASSOCEDGEACTIONPARAM", AssocLayout::EdgeParam, 0},
    {"ASSOCPATHACTIONPARAM", AssocLayout::PathParam, 0},
    {"ASSOCFACEACTIONPARAM", AssocLayout::FaceParam, 0},
    {"ASSOCARRAYACTIONBODY", AssocLayout::ArrayActionBody, 0},
    {"ASSOCMLEADERACTIONBODY", AssocLayout::AnnotationBody, 1},
    {"ASSOCPERSSUBENTMANAGER", AssocLayout::AssocPersSubentManager, 0},
    {"ASSOC2DCONSTRAINTGROUP", AssocLayout::ConstraintGroup, 0},
    {"ASSOCOBJECTACTIONPARAM", AssocLayout::ObjectParam, 0},
    {"ASSOCDIMDEPENDENCYBODY", AssocLayout::DimDependencyBody, 0},
    {"ASSOCVERTEXACTIONPARAM", AssocLayout::VertexParam, 0},
    {"ASSOCVIEWREPACTIONBODY", AssocLayout::ViewRepBody, 0},
    {"ASSOCASMBODYACTIONPARAM", AssocLayout::AsmBodyParam, 0},
    {"ASSOCVIEWREPACTIONPARAM", AssocLayout::ViewParam, 1},
    {"ASSOCCOMPOUNDACTIONPARAM", AssocLayout::CompoundParam, 0},
    {"ASSOCPOINTREFACTIONPARAM", AssocLayout::PointRefParam, 0},
    {"ASSOCARRAYPATHPARAMETERS", AssocLayout::ArrayParameters, 0},
    {"ACDBCENTERMARKACTIONBODY", AssocLayout::CenterMarkBody, 0},
    {"ACDBCENTERLINEACTIONBODY", AssocLayout::CenterMarkBody, 0},
    {"ASSOCVIEWREPHATCHMANAGER", AssocLayout::ViewRepHatchManager, 0},
    {"ASSOCEDGEFILLETACTIONBODY", AssocLayout::SurfaceBody, 13},
    {"ASSOCALIGNEDDIMACTIONBODY", AssocLayout::AnnotationBody, 2},
    {"ASSOCROTATEDDIMACTIONBODY", AssocLayout::AnnotationBody, 5},
    {"ASSOCARRAYPOLARPARAMETERS", AssocLayout::ArrayParameters, 0},
    {"ASSOCVIEWSTYLEACTIONPARAM", AssocLayout::ViewParam, 3},
    {"ASSOCVIEWLABELACTIONPARAM", AssocLayout::ViewLabelParam, 0},
    {"ASSOCTRIMSURFACEACTIONBODY", AssocLayout::SurfaceBody, 7},
    {"ASSOCEDGECHAMFERACTIONBODY", AssocLayout::SurfaceBody, 12},
    {"ASSOCORDINATEDIMACTIONBODY", AssocLayout::AnnotationBody, 4},
    {"ASSOCARRAYMODIFYPARAMETERS", AssocLayout::ArrayParameters, 0},
    {"ASSOCARRAYMODIFYACTIONBODY", AssocLayout::ArrayModifyBody, 0},
    {"ASSOCVIEWBORDERACTIONPARAM", AssocLayout::ViewParam, 0},
    {"ASSOCVIEWSYMBOLACTIONPARAM", AssocLayout::ViewParam, 2},
    {"ASSOCPLANESURFACEACTIONBODY", AssocLayout::SurfaceBody, 0},
    {"ASSOCBLENDSURFACEACTIONBODY", AssocLayout::SurfaceBody, 8},
    {"ASSOCPATCHSURFACEACTIONBODY", AssocLayout::SurfaceBody, 9},
    {"ASSOCSWEPTSURFACEACTIONBODY", AssocLayout::SurfaceBody, 11},
    {"ASSOCEXTENDSURFACEACTIONBODY", AssocLayout::SurfaceBody, 1},
    {"ASSOCLOFTEDSURFACEACTIONBODY", AssocLayout::SurfaceBody, 3},
    {"ASSOCOFFSETSURFACEACTIONBODY", AssocLayout::SurfaceBody, 5},
    {"ASSOCFILLETSURFACEACTIONBODY", AssocLayout::SurfaceBody, 10},
    {"ASSOCVIEWREPHATCHACTIONPARAM", AssocLayout::ViewRepHatchParam, 0},
    {"ASSOCNETWORKSURFACEACTIONBODY", AssocLayout::SurfaceBody, 4},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", AssocLayout::OsnapPointRefParam, 0},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", AssocLayout::SurfaceBody, 2},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", AssocLayout::SurfaceBody, 6},
    {"ASSOC3POINTANGULARDIMACTIONBODY", AssocLayout::AnnotationBody, 3},
    {"ASSOCARRAYRECTANGULARPARAMETERS", AssocLayout::ArrayParameters, 0},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", AssocLayout::AnnotationBody, 0},
}};

// Linear search with exact comparison, so the name must already be in canonical form. Returns null
// for a name in no row; row order does not change the result because each name appears once.
const AssocNameRow* find_assoc_row(std::string_view canonical) {
  const auto it =
      std::find_if(kAssocNameRows.begin(), kAssocNameRows.end(),
                   [canonical](const AssocNameRow& row) { return row.name == canonical; });
  return it == kAssocNameRows.end() ? nullptr : &*it;
}

// Calls the reader for the row's layout. family reaches only the annotation and ASM body parameter
// readers, and version is passed to the readers whose layout changes with it.
AssociativeData::Value read_assoc_layout(DwgMergedReader& r, const AssocNameRow& row,
                                         DwgVersion family, DxfVersion version) {
  using A = AssociativeData;
  switch (row.layout) {
    case AssocLayout::DimAssoc:
      return A::DimAssoc{read_dim_assoc(r)};
    case AssocLayout::Action:
      return A::Action{read_assoc_action_part(r)};
    case AssocLayout::Network:
      return read_assoc_network(r);
    case AssocLayout::PersSubentMgr:
      return A::PersSubentManager{read_pers_subent_manager(r)};
    case AssocLayout::Variable:
      return read_assoc_variable(r);
    case AssocLayout::Dependency:
      return A::Dependency{read_assoc_dependency_part(r)};
    case AssocLayout::ActionParam:
      return A::ActionParam{read_assoc_action_param_part(r, version)};
    case AssocLayout::GeomDependency:
      return read_assoc_geom_dependency(r, version);
    case AssocLayout::ValueDependency:
      return read_assoc_value_dependency(r);
    case AssocLayout::EdgeParam:
      return read_assoc_edge_param(r, version);
    // A path parameter is a compound parameter read with the point-reference flag off, followed by
    // one BL.
    case AssocLayout::PathParam: {
      A::PathActionParam out;
      out.compound = read_assoc_compound_param(r, version, false);
      out.path_value = r.read_bit_long();
      return out;
    }
    // A face parameter is a single-dependency parameter followed by one BL.
    case AssocLayout::FaceParam: {
      A::FaceActionParam out;
      out.single = read_assoc_single_dependency_param(r, version);
      out.face_value = r.read_bit_long();
      return out;
    }
    case AssocLayout::ArrayActionBody:
      return A::ArrayActionBody{read_assoc_array_action_body(r, version)};
    case AssocLayout::AnnotationBody:
      // The sub-kind tells the annotation reader which of the shared layouts to follow.
      return A::AnnotationActionBody{read_assoc_annotation_body(r, family, version, row.sub_kind)};
    case AssocLayout::AssocPersSubentManager:
      return read_assoc_pers_subent_manager(r);
    case AssocLayout::ConstraintGroup:
      return A::ConstraintGroup{read_assoc_constraint_group(r, version)};
    case AssocLayout::ObjectParam:
      return A::ObjectActionParam{read_assoc_single_dependency_param(r, version)};
    case AssocLayout::DimDependencyBody:
      return read_assoc_dim_dependency_body(r);
    case AssocLayout::VertexParam: {
      A::VertexActionParam out;
      out.single = read_assoc_single_dependency_param(r, version);
      out.point = r.read_3bit_double();
      return out;
    }
    case AssocLayout::ViewRepBody:
      return read_assoc_view_rep_body(r);
    case AssocLayout::AsmBodyParam:
      return read_assoc_asm_body_param(r, family, version);
    // All four view parameter names share this layout; sub_kind does not change what is read and
    // is only stored as view_kind.
    case AssocLayout::ViewParam: {
      A::ViewRepActionParam out;
      out.single = read_assoc_single_dependency_param(r, version);
      out.view_value = r.read_bit_short();
      out.view_kind = row.sub_kind;
      return out;
    }
    case AssocLayout::CompoundParam:
      // Compound and point-reference parameters use the same reader and differ only in its last
      // argument.
      return A::CompoundActionParam{read_assoc_compound_param(r, version, false)};
    case AssocLayout::PointRefParam:
      return A::PointRefActionParam{read_assoc_compound_param(r, version, true)};
    case AssocLayout::ArrayParameters:
      return A::ArrayParameters{read_assoc_array_parameters(r)};
    case AssocLayout::CenterMarkBody:
      return read_assoc_center_mark_body(r, version);
    case AssocLayout::ViewRepHatchManager:
      return read_assoc_view_rep_hatch_manager(r, version);
    case AssocLayout::SurfaceBody:
      return A::SurfaceActionBody{read_assoc_surface_body(r, version, row.sub_kind)};
    case AssocLayout::ViewLabelParam:
      return read_assoc_view_label_param(r, version);
    case AssocLayout::ArrayModifyBody:
      return read_assoc_array_modify_body(r, version);
    // A single-dependency parameter, then BS, 3BD, BL, BL in that order.
    case AssocLayout::ViewRepHatchParam: {
      A::ViewRepHatchActionParam out;
      out.single = read_assoc_single_dependency_param(r, version);
      out.hatch_version = r.read_bit_short();
      out.point = r.read_3bit_double();
      out.first_value = r.read_bit_long();
      out.second_value = r.read_bit_long();
      return out;
    }
    // A compound parameter with the point-reference flag on, then a BS, an RC mode and a BD
    // parameter.
    case AssocLayout::OsnapPointRefParam: {
      A::OsnapPointRefActionParam out;
      out.compound = read_assoc_compound_param(r, version, true);
      out.osnap_version = r.read_bit_short();
      out.osnap_mode = r.read_byte();
      out.osnap_parameter = r.read_bit_double();
      return out;
    }
  }
  // Reached only if row.layout holds a value with no case above, since every named layout returns
  // inside the switch.
  return A::Unset{};
}

}  // namespace

// Canonicalises the class name before lookup, so spelling variants reach the same row. An unknown
// name returns nullopt without reading from r; a known one always yields a value.
std::optional<AssociativeData> read_associative_data(DwgMergedReader& r,
                                                     std::string_view class_name, DwgVersion family,
                                                     DxfVersion version) {
  const AssocNameRow* row = find_assoc_row(associative_canonical_name(class_name));
  if (row == nullptr) return std::nullopt;
  AssociativeData out;
  out.value = read_assoc_layout(r, *row, family, version);
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
