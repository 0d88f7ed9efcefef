/*
 * Decodes the bodies of simple entities and of old-style polyline headers, vertices and faces.
 * Each function reads its fields in one fixed order from a DwgMergedReader and returns a plain
 * value struct. The family argument picks the layout. Families up to AC12 store full 3BD
 * coordinates. Later families pack coordinates as a raw double followed by values read against a
 * default. Some headers gain an owned count from AC18, and the 2D vertex gains an id from AC24.
 * read_minsert reuses read_insert and then adds its grid fields.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/basic.h"

#include <cmath>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::read_bs;
using detail::read_dd;
using detail::read_rd;

DwgLineData read_line(DwgMergedReader& r, DwgVersion family) {
  DwgLineData d;
  // Families up to AC12 store both points as full 3BD triples; later families use the packed
  // layout below.
  if (family <= DwgVersion::AC12) {
    d.start = r.read_3bit_double();
    d.end = r.read_3bit_double();
  } else {
    // When this bit is set, no z pair follows, and start.z and end.z keep their initial values.
    const bool z_zero = r.read_bit();
    d.start.x = read_rd(r);
    // Each end coordinate is read right after its start coordinate, with the start value as its
    // default. The x pair, y pair, z pair order must therefore be kept. For example, start x 1 is
    // the default for end x 4.
    d.end.x = read_dd(r, d.start.x);
    d.start.y = read_rd(r);
    d.end.y = read_dd(r, d.start.y);
    if (!z_zero) {
      d.start.z = read_rd(r);
      d.end.z = read_dd(r, d.start.z);
    }
  }
  // Thickness and extrusion follow the points in every family.
  d.thickness = r.read_bit_thickness();
  d.extrusion = r.read_bit_extrusion();
  return d;
}

DwgPointData read_point(DwgMergedReader& r) {
  DwgPointData d;
  d.point = r.read_3bit_double();
  d.thickness = r.read_bit_thickness();
  d.extrusion = r.read_bit_extrusion();
  // The x-axis angle comes after the extrusion and is the last field of the body.
  d.x_axis_angle = r.read_bit_double();
  return d;
}

DwgCircleData read_circle(DwgMergedReader& r) {
  DwgCircleData d;
  d.center = r.read_3bit_double();
  d.radius = r.read_bit_double();
  d.thickness = r.read_bit_thickness();
  d.extrusion = r.read_bit_extrusion();
  return d;
}

DwgArcData read_arc(DwgMergedReader& r) {
  DwgArcData d;
  d.center = r.read_3bit_double();
  d.radius = r.read_bit_double();
  d.thickness = r.read_bit_thickness();
  d.extrusion = r.read_bit_extrusion();
  d.start_angle = r.read_bit_double();
  d.end_angle = r.read_bit_double();
  return d;
}

DwgEllipseData read_ellipse(DwgMergedReader& r) {
  DwgEllipseData d;
  d.center = r.read_3bit_double();
  d.major_axis = r.read_3bit_double();
  // Unlike circle and arc, the extrusion here is a plain 3BD, it comes before the axis ratio, and
  // there is no thickness field.
  d.extrusion = r.read_3bit_double();
  d.axis_ratio = r.read_bit_double();
  d.start_parameter = r.read_bit_double();
  d.end_parameter = r.read_bit_double();
  return d;
}

DwgShapeData read_shape(DwgMergedReader& r) {
  DwgShapeData d;
  d.insertion_point = r.read_3bit_double();
  d.scale = r.read_bit_double();
  d.rotation = r.read_bit_double();
  d.width_factor = r.read_bit_double();
  d.oblique_angle = r.read_bit_double();
  // Thickness is a plain bit double here, not read through read_bit_thickness, and it sits between
  // the oblique angle and the shape number.
  d.thickness = r.read_bit_double();
  d.shape_number = read_bs(r);
  d.extrusion = r.read_3bit_double();
  // The style handle is the last field read.
  d.style_handle = r.read_handle();
  return d;
}

DwgSolidData read_solid(DwgMergedReader& r) {
  DwgSolidData d;
  // For this kind, thickness comes first, then the elevation, then four 2RD corners in stored
  // order.
  d.thickness = r.read_bit_thickness();
  d.elevation = r.read_bit_double();
  for (auto& c : d.corners) c = r.read_2raw_double();
  d.extrusion = r.read_bit_extrusion();
  return d;
}

DwgFace3dData read_face3d(DwgMergedReader& r, DwgVersion family) {
  DwgFace3dData d;
  // Old families store four full 3BD corners, and the flags field is always present.
  if (family <= DwgVersion::AC12) {
    for (auto& c : d.corners) c = r.read_3bit_double();
    d.flags = read_bs(r);
    return d;
  }
  // There are two leading bits: the first drops the flags field, and the second drops only the
  // first corner's z.
  const bool no_flags = r.read_bit();
  const bool z_zero = r.read_bit();
  Vector3& first = d.corners[0];
  first.x = read_rd(r);
  first.y = read_rd(r);
  if (!z_zero) first.z = read_rd(r);
  // Each later corner is read coordinate by coordinate against the corner before it. Its z is read
  // too, even when the first z was skipped. For example, a first corner (0,0,1) is the default for
  // a second corner read as (2,0,1).
  for (std::size_t k = 1; k < d.corners.size(); ++k) {
    const Vector3& prev = d.corners[k - 1];
    Vector3& c = d.corners[k];
    c.x = read_dd(r, prev.x);
    c.y = read_dd(r, prev.y);
    c.z = read_dd(r, prev.z);
  }
  // Without the flags field, flags keeps 0.
  if (!no_flags) d.flags = read_bs(r);
  return d;
}

DwgInsertData read_insert(DwgMergedReader& r, DwgVersion family) {
  DwgInsertData d;
  d.insertion_point = r.read_3bit_double();
  if (family <= DwgVersion::AC12) {
    d.x_scale = r.read_bit_double();
    d.y_scale = r.read_bit_double();
    d.z_scale = r.read_bit_double();
  } else {
    // This is a two-bit scale code. Code 0 reads x, then reads y and z against x. Code 1 fixes x
    // at 1.0 and reads y and z against 1.0. Code 2 reads x and copies it to y and z. Code 3 reads
    // nothing and gives 1.0 for all three. For example, code 2 with 0.5 gives scales (0.5, 0.5,
    // 0.5).
    switch (r.read_2bits()) {
      case 0:
        d.x_scale = read_rd(r);
        d.y_scale = read_dd(r, d.x_scale);
        d.z_scale = read_dd(r, d.x_scale);
        break;
      case 1:
        d.x_scale = 1.0;
        d.y_scale = read_dd(r, 1.0);
        d.z_scale = read_dd(r, 1.0);
        break;
      case 2:
        d.x_scale = read_rd(r);
        d.y_scale = d.x_scale;
        d.z_scale = d.x_scale;
        break;
      default:
        d.x_scale = d.y_scale = d.z_scale = 1.0;
        break;
    }
  }
  // Rotation, extrusion, the attributes bit and the block-header handle follow the scales in every
  // family.
  d.rotation = r.read_bit_double();
  d.extrusion = r.read_3bit_double();
  d.has_attributes = r.read_bit();
  d.block_header_handle = r.read_handle();
  return d;
}

DwgMinsertData read_minsert(DwgMergedReader& r, DwgVersion family) {
  DwgMinsertData d;
  // MINSERT shares the whole INSERT body and appends its grid fields after the block-header
  // handle.
  d.insert = read_insert(r, family);
  d.column_count = r.read_bit_short();
  d.row_count = r.read_bit_short();
  d.column_spacing = r.read_bit_double();
  d.row_spacing = r.read_bit_double();
  return d;
}

DwgVertex2dData read_vertex2d(DwgMergedReader& r, DwgVersion family) {
  DwgVertex2dData d;
  d.flags = r.read_byte();
  d.point = r.read_3bit_double();
  d.start_width = r.read_bit_double();
  // A negative start width (only an RD can hold one) stands for both widths.
  if (d.start_width < 0.0) {
    d.start_width = std::fabs(d.start_width);
    d.end_width = d.start_width;
  } else {
    d.end_width = r.read_bit_double();
  }
  d.bulge = r.read_bit_double();
  // The vertex id is stored only from AC24; earlier it stays 0. The tangent direction is read
  // after it in every family.
  if (family >= DwgVersion::AC24) d.vertex_id = r.read_bit_long();
  d.tangent_direction = r.read_bit_double();
  return d;
}

DwgVertex3dData read_vertex3d(DwgMergedReader& r) {
  DwgVertex3dData d;
  d.flags = r.read_byte();
  d.point = r.read_3bit_double();
  return d;
}

DwgPfaceFaceData read_pface_face(DwgMergedReader& r) {
  DwgPfaceFaceData d;
  // Four signed indices are read in stored order.
  for (auto& i : d.indices) i = r.read_bit_short();
  return d;
}

DwgPolyline2dData read_polyline2d(DwgMergedReader& r, DwgVersion family) {
  DwgPolyline2dData d;
  d.flags = read_bs(r);
  d.curve_type = read_bs(r);
  d.start_width = r.read_bit_double();
  d.end_width = r.read_bit_double();
  d.thickness = r.read_bit_thickness();
  d.elevation = r.read_bit_double();
  d.extrusion = r.read_bit_extrusion();
  // Only AC18 and later store the owned vertex count; earlier families leave it at 0.
  if (family >= DwgVersion::AC18) d.owned_vertex_count = r.read_bit_long();
  return d;
}

DwgPolyline3dData read_polyline3d(DwgMergedReader& r, DwgVersion family) {
  DwgPolyline3dData d;
  // Both flag fields are raw bytes, not bit shorts.
  d.spline_flags = r.read_byte();
  d.closed_flags = r.read_byte();
  if (family >= DwgVersion::AC18) d.owned_vertex_count = r.read_bit_long();
  return d;
}

DwgPolyfaceMeshData read_polyface_mesh(DwgMergedReader& r, DwgVersion family) {
  DwgPolyfaceMeshData d;
  d.vertex_count = read_bs(r);
  d.face_count = read_bs(r);
  // The owned object count, like the vertex counts of the other headers, exists only from AC18.
  if (family >= DwgVersion::AC18) d.owned_object_count = r.read_bit_long();
  return d;
}

DwgPolygonMeshData read_polygon_mesh(DwgMergedReader& r, DwgVersion family) {
  DwgPolygonMeshData d;
  d.flags = read_bs(r);
  d.curve_type = read_bs(r);
  d.m_vertex_count = read_bs(r);
  d.n_vertex_count = read_bs(r);
  d.m_density = read_bs(r);
  d.n_density = read_bs(r);
  if (family >= DwgVersion::AC18) d.owned_vertex_count = r.read_bit_long();
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
