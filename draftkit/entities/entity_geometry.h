// The geometric operations of each kind, as the operation tables reach them: the bounding box,
// the translation, the general transform and the mirror. One overload per record type; the
// tables in entity_type.cpp pick the one for their kind.
#pragma once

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

// A world offset expressed in the object coordinate system of `normal`.
Vector3 ocs_offset(const Vector3& normal, const Vector3& offset) noexcept;

}  // namespace draftkit
