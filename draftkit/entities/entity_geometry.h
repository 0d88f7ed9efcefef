// The geometric operations of each kind, as the operation tables reach them: the bounding box,
// the translation, the general transform and the mirror. One overload per record type; the
// tables in entity_type.cpp pick the one for their kind.
#pragma once

#include <initializer_list>
#include <type_traits>
#include <variant>
#include <vector>

#include "draftkit/entities/entity_type.h"
#include "draftkit/types/bounding_box.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/vector.h"

namespace draftkit {

inline constexpr double kHalfTurn = 3.141592653589793;  // pi

#define DRAFTKIT_ENTITY_RECORDS(X)                                                                   \
  X(Point) X(Line) X(Circle) X(Arc) X(Ellipse) X(Polyline) X(Polyline2D) X(Polyline3D) X(LwPolyline) \
  X(Text) X(MText) X(Spline) X(Helix) X(Dimension) X(Hatch) X(Solid) X(Face3D) X(Insert) X(Block)    \
  X(BlockEnd) X(Ray) X(XLine) X(Viewport) X(AttributeDefinition) X(AttributeEntity) X(Leader)        \
  X(MultiLeader) X(MLine) X(Mesh) X(RasterImage) X(Solid3D) X(Region) X(Body) X(Surface) X(Table)    \
  X(Tolerance) X(PolyfaceMesh) X(Wipeout) X(Shape) X(Underlay) X(Seqend) X(Ole2Frame)                \
  X(PolygonMesh) X(Light) X(SectionSymbol) X(ViewBorder) X(ExtendedEntity) X(UnknownEntity)

#define DRAFTKIT_DECLARE_GEOMETRY(T)                    \
  BoundingBox3D bounding_box_of(const T& record);       \
  void translate_record(T& record, const Vector3& offset); \
  void transform_record(T& record, const Matrix4& m);
DRAFTKIT_ENTITY_RECORDS(DRAFTKIT_DECLARE_GEOMETRY)
#undef DRAFTKIT_DECLARE_GEOMETRY

// The mirror of most kinds is their transform with the mirror matrix; the seven kinds below do
// more and have their own.
template <class R>
void mirror_record(R& record, const Matrix4& m) {
  transform_record(record, m);
}
void mirror_record(Ellipse& record, const Matrix4& m);
void mirror_record(Text& record, const Matrix4& m);
void mirror_record(Solid& record, const Matrix4& m);
void mirror_record(Face3D& record, const Matrix4& m);
void mirror_record(Shape& record, const Matrix4& m);
void mirror_record(PolyfaceMesh& record, const Matrix4& m);
void mirror_record(Mesh& record, const Matrix4& m);

// Calls `visit` on every world point of the dimension's kind record and returns the kind's
// definition source, the point its `definition_point` copies (none for the jogged radius,
// whose definition point is a point of its own and visited with the others).
template <class Visit>
const Vector3* visit_dimension_points(Dimension& dimension, Visit&& visit) {
  DimensionBase& base = dimension.base_mut();
  return std::visit(
      [&](auto& d) -> const Vector3* {
        using D = std::decay_t<decltype(d)>;
        const auto each = [&](std::initializer_list<Vector3*> points) {
          for (Vector3* p : points) visit(*p);
        };
        if constexpr (std::is_same_v<D, DimensionAligned> || std::is_same_v<D, DimensionLinear>) {
          each({&d.first_point, &d.second_point, &d.dimension_line_point});
          return &d.dimension_line_point;
        } else if constexpr (std::is_same_v<D, DimensionRadius> || std::is_same_v<D, DimensionDiameter>) {
          each({&d.first_point, &d.second_point});
          return &d.first_point;
        } else if constexpr (std::is_same_v<D, DimensionAngular2Ln>) {
          each({&d.arc_point, &d.first_line_start, &d.first_line_end, &d.second_line_start, &d.second_line_end});
          return &d.arc_point;
        } else if constexpr (std::is_same_v<D, DimensionAngular3Pt>) {
          each({&d.arc_point, &d.first_point, &d.second_point, &d.vertex});
          return &d.first_point;
        } else if constexpr (std::is_same_v<D, DimensionOrdinate>) {
          each({&d.first_point, &d.second_point, &d.leader_endpoint});
          return &d.first_point;
        } else if constexpr (std::is_same_v<D, DimensionArc>) {
          each({&d.first_point, &d.arc_point_1, &d.arc_point_2, &d.arc_center, &d.leader_point_1,
                &d.leader_point_2});
          return &d.first_point;
        } else {
          each({&d.chord_point, &d.jog_point, &d.override_center, &base.definition_point});
          return nullptr;
        }
      },
      dimension.value);
}

// Calls `visit` on every point of the annotation context, its leader roots and leader lines.
template <class Visit>
void visit_multileader_points(MultiLeader& leader, Visit&& visit) {
  MultiLeaderContextData& c = leader.context;
  for (Vector3* p : {&c.content_base_point, &c.text_location, &c.block_location, &c.base_point}) visit(*p);
  const auto pairs = [&](std::vector<StartEndPointPair>& list) {
    for (StartEndPointPair& pair : list) {
      visit(pair.start);
      visit(pair.end);
    }
  };
  for (LeaderRoot& root : c.leader_roots) {
    visit(root.connection_point);
    pairs(root.break_pairs);
    for (LeaderLine& line : root.leader_lines) {
      for (Vector3& p : line.points) visit(p);
      pairs(line.break_pairs);
      for (LeaderLineBreakInfo& info : line.break_infos) pairs(info.pairs);
    }
  }
}

// A world offset expressed in the object coordinate system of `normal`.
Vector3 ocs_offset(const Vector3& normal, const Vector3& offset) noexcept;

}  // namespace draftkit
