// Translation of every kind: the position-like values move, directions, normals, sizes and
// angles stay. Kinds that keep their points in the object coordinates of their normal move them
// by the offset expressed in those coordinates.
#include <type_traits>
#include <variant>

#include "draftkit/entities/entity_geometry.h"

namespace draftkit {
namespace {

// Moves x and y only; the z of t is dropped, so callers holding 2D points carry z elsewhere, as
// LwPolyline and Hatch do through their elevation.
void shift(Vector2& p, const Vector3& t) noexcept {
  p.x += t.x;
  p.y += t.y;
}
void shift(Vector3& p, const Vector3& t) noexcept { p = p + t; }

void shift_all(std::vector<Vector3>& points, const Vector3& t) noexcept {
  for (Vector3& p : points) shift(p, t);
}

void translate_wires(std::vector<Wire>& wires, const Vector3& t) noexcept {
  for (Wire& wire : wires) shift_all(wire.points, t);
}

// The solid-model data, the wires and the silhouettes.
void translate_acis(AcisData& acis, const Vector3& t) {
  // The solid-model placement changes through a translation matrix, while wire points are plain
  // world points and are shifted directly. A silhouette's view target is a point too and moves
  // with them.
  acis.transform_placement(Matrix4::translation(t));
  translate_wires(acis.wires, t);
  for (Silhouette& silhouette : acis.silhouettes) {
    shift(silhouette.view_target, t);
    translate_wires(silhouette.wires, t);
  }
}

// Shared by the modeler kinds: the stored centre and the solid-model data move by the same step.
void translate_modeler(ModelerEntity& r, const Vector3& t) {
  shift(r.center, t);
  translate_acis(r.acis, t);
}

void translate_spline_points(Spline& spline, const Vector3& t) noexcept {
  shift_all(spline.control_points, t);
  shift_all(spline.fit_points, t);
}

}  // namespace

void translate_record(Point& r, const Vector3& t) { shift(r.location, t); }
void translate_record(Line& r, const Vector3& t) {
  shift(r.start, t);
  shift(r.end, t);
}
// ocs_offset expresses the world step in the axes of the normal, because the centre is held in
// those axes. With normal (0, 0, -1), t = (1, 0, 0) moves the centre by (-1, 0, 0).
void translate_record(Circle& r, const Vector3& t) { shift(r.center, ocs_offset(r.normal, t)); }
void translate_record(Arc& r, const Vector3& t) { shift(r.center, ocs_offset(r.normal, t)); }
// Unlike Circle and Arc, the ellipse centre takes t unchanged.
void translate_record(Ellipse& r, const Vector3& t) { shift(r.center, t); }
void translate_record(Polyline& r, const Vector3& t) {
  for (PolylineVertex& v : r.vertices) shift(v.location, t);
}
void translate_record(Polyline2D& r, const Vector3& t) {
  // The offset is converted once and reused for every vertex.
  const Vector3 o = ocs_offset(r.normal, t);
  for (Vertex2D& v : r.vertices) shift(v.location, o);
}
void translate_record(Polyline3D& r, const Vector3& t) {
  for (Vertex3D& v : r.vertices) shift(v.location, t);
}
void translate_record(LwPolyline& r, const Vector3& t) {
  // The vertices are 2D and take only the x and y of the offset; its z goes into the elevation.
  // With a +z normal, t = (0, 0, 5) leaves the vertices and raises the elevation by 5.
  const Vector3 o = ocs_offset(r.normal, t);
  for (LwVertex& v : r.vertices) shift(v.location, o);
  r.elevation += o.z;
}
void translate_record(Text& r, const Vector3& t) {
  const Vector3 o = ocs_offset(r.normal, t);
  shift(r.insertion_point, o);
  // An absent alignment point stays absent.
  if (r.alignment_point) shift(*r.alignment_point, o);
}
void translate_record(MText& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(Spline& r, const Vector3& t) { translate_spline_points(r, t); }
void translate_record(Helix& r, const Vector3& t) {
  translate_spline_points(r.spline, t);
  shift(r.axis_base_point, t);
  shift(r.start_point, t);
}

// The text middle point moves here. visit_dimension_points moves the kind's own points and may
// return the one the definition point must equal, which is then copied over it. A stale definition
// point is therefore replaced rather than shifted, and the base insertion point is not touched.
void translate_record(Dimension& r, const Vector3& t) {
  DimensionBase& base = r.base_mut();
  shift(base.text_middle_point, t);
  if (const Vector3* source = visit_dimension_points(r, [&](Vector3& p) { shift(p, t); })) {
    base.definition_point = *source;
  }
}

void translate_record(Hatch& r, const Vector3& t) {
  const Vector3 o = ocs_offset(r.normal, t);
  // An absent stored origin counts as (0, 0), so the first move stores the offset itself.
  // set_pattern_origin receives the new absolute origin, not the step.
  const Vector2 origin = r.stored_pattern_origin().value_or(Vector2{});
  r.set_pattern_origin(origin.x + o.x, origin.y + o.y);
  // The boundary is 2D, so the z of the offset goes into the elevation.
  r.elevation += o.z;
  for (BoundaryPath& path : r.boundary_paths) {
    for (BoundaryEdge& edge : path.edges) {
      // Each edge kind moves only its positions; radii, angles, axis vectors and ratios stay. The
      // last branch takes every alternative not named before it and needs vertices with a
      // location, so a new edge kind without them will not compile until it gets its own branch.
      std::visit(
          [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, BoundaryEdge::Line>) {
              shift(e.start, o);
              shift(e.end, o);
            } else if constexpr (std::is_same_v<E, BoundaryEdge::CircularArc> ||
                                 std::is_same_v<E, BoundaryEdge::EllipticArc>) {
              shift(e.center, o);
            } else if constexpr (std::is_same_v<E, BoundaryEdge::Spline>) {
              for (HatchSplineControlPoint& c : e.control_points) shift(c.location, o);
              for (Vector2& f : e.fit_points) shift(f, o);
            } else {
              for (HatchPolylineVertex& v : e.vertices) shift(v.location, o);
            }
          },
          edge.value);
    }
  }
  for (Vector2& seed : r.seed_points) shift(seed, o);
}

void translate_record(Solid& r, const Vector3& t) {
  // Solid corners are held in the normal's axes and take the converted offset. Face3D corners
  // below are world points and take t as given.
  const Vector3 o = ocs_offset(r.normal, t);
  for (Vector3* p : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) shift(*p, o);
}
void translate_record(Face3D& r, const Vector3& t) {
  for (Vector3* p : {&r.first_corner, &r.second_corner, &r.third_corner, &r.fourth_corner}) shift(*p, t);
}
void translate_record(Insert& r, const Vector3& t) {
  // To world coordinates, moved, and back: the same as the offset in object coordinates, but
  // the point is taken through the round trip the way the package does it.
  const Matrix3 m = Matrix3::arbitrary_axis(r.normal);
  r.insertion_point = m.transposed() * (m * r.insertion_point + t);
  // Each attribute converts t through its own normal, not the insert's. With insert normal (0, 0,
  // -1) and a step of (2, 0, 0), the insert goes from (1, 1, 1) to (-1, 1, 1), while a +z
  // attribute moves by (2, 0, 0).
  for (AttributeEntity& attribute : r.attributes) translate_record(attribute, t);
}
void translate_record(Block& r, const Vector3& t) { shift(r.base_point, t); }
// These three kinds carry no position, so a move leaves them as they are.
void translate_record(BlockEnd&, const Vector3&) {}
void translate_record(Seqend&, const Vector3&) {}
void translate_record(UnknownEntity&, const Vector3&) {}
// Ray and XLine move their base point only; their direction stays.
void translate_record(Ray& r, const Vector3& t) { shift(r.base_point, t); }
void translate_record(XLine& r, const Vector3& t) { shift(r.base_point, t); }
void translate_record(Viewport& r, const Vector3& t) { shift(r.center, t); }
void translate_record(AttributeDefinition& r, const Vector3& t) {
  const Vector3 o = ocs_offset(r.normal, t);
  shift(r.insertion_point, o);
  shift(r.alignment_point, o);
}
void translate_record(AttributeEntity& r, const Vector3& t) {
  const Vector3 o = ocs_offset(r.normal, t);
  shift(r.insertion_point, o);
  shift(r.alignment_point, o);
}
void translate_record(Leader& r, const Vector3& t) {
  shift_all(r.vertices, t);
  // The block and annotation offsets are moved like positions, together with the vertices.
  shift(r.block_offset, t);
  shift(r.annotation_offset, t);
}
void translate_record(MultiLeader& r, const Vector3& t) {
  // The same shift is applied to each point the visitor hands over.
  visit_multileader_points(r, [&](Vector3& p) { shift(p, t); });
}
void translate_record(MLine& r, const Vector3& t) {
  shift(r.start_point, t);
  for (MLineVertex& v : r.vertices) shift(v.position, t);
}
void translate_record(Mesh& r, const Vector3& t) { shift_all(r.vertices, t); }
void translate_record(RasterImage& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(Solid3D& r, const Vector3& t) { translate_modeler(r, t); }
void translate_record(Region& r, const Vector3& t) { translate_modeler(r, t); }
void translate_record(Body& r, const Vector3& t) { translate_modeler(r, t); }

void translate_record(Surface& r, const Vector3& t) {
  if (LoftedSurfaceParameters* lofted = r.lofted()) {
    // The matrix is stored for row vectors: the translation joins as its bottom row.
    Matrix4 step;
    step.m[12] = t.x;
    step.m[13] = t.y;
    step.m[14] = t.z;
    // mul(loft, step) applies the stored loft matrix first and the translation after it, the order
    // in which row vectors multiply.
    lofted->loft_matrix = Matrix4::mul(lofted->loft_matrix, step);
  }
  // The solid-model data moves as for the modeler kinds; a surface has no centre to shift.
  translate_acis(r.acis, t);
}

void translate_record(Table& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(Tolerance& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(PolyfaceMesh& r, const Vector3& t) {
  for (PolyfaceVertex& v : r.vertices) shift(v.location, t);
}
void translate_record(Wipeout& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(Shape& r, const Vector3& t) { shift(r.insertion_point, ocs_offset(r.normal, t)); }
void translate_record(Underlay& r, const Vector3& t) { shift(r.insertion_point, t); }
void translate_record(Ole2Frame& r, const Vector3& t) {
  shift(r.upper_left, t);
  shift(r.lower_right, t);
}
void translate_record(PolygonMesh& r, const Vector3& t) {
  for (PolygonMeshVertex& v : r.vertices) shift(v.location, t);
}
void translate_record(Light& r, const Vector3& t) {
  shift(r.position, t);
  shift(r.target, t);
}
void translate_record(SectionSymbol& r, const Vector3& t) {
  // Only each entry's main point moves; second_point keeps its value.
  for (SectionSymbolPoint& p : r.points) shift(p.point, t);
  shift(r.start_point, t);
  shift(r.end_point, t);
}
void translate_record(ViewBorder& r, const Vector3& t) {
  shift(r.first_corner, t);
  shift(r.second_corner, t);
  shift(r.third_point, t);
}

void translate_record(ExtendedEntity& r, const Vector3& t) {
  // Payload kinds not named in the chain below match no branch and stay unchanged.
  std::visit(
      [&](auto& payload) {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, SectionObjectPayload>) {
          shift_all(payload.vertices, t);
          shift_all(payload.back_line_vertices, t);
        } else if constexpr (std::is_same_v<P, PointCloudPayload> || std::is_same_v<P, PointCloudExPayload>) {
          shift(payload.origin, t);
        } else if constexpr (std::is_same_v<P, RemoteTextPayload>) {
          shift(payload.insertion_point, t);
        } else if constexpr (std::is_same_v<P, GeoPositionMarkerPayload>) {
          shift(payload.position, t);
        } else if constexpr (std::is_same_v<P, ArcAlignedTextPayload>) {
          shift(payload.center, t);
        }
      },
      r.payload);
}

}  // namespace draftkit
