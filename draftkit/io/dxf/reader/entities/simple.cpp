// The simple fixed-layout kinds: ELLIPSE, SOLID and TRACE, XLINE and RAY, 3DFACE and SHAPE.
#include <cmath>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// Four corners by codes 10..13, 20..23, 30..33; the fourth falls back to the third.
struct Corners {
  // One accumulator per corner, indexed by the last digit of the code, so 12, 22 and 32 all land
  // in p[2].
  PointAccumulator p[4];

  bool take(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // The comma expression runs the setter and then yields true, so each of the twelve corner
    // codes is consumed here and any other code returns false for the caller's next handler.
    if (code >= 10 && code <= 13) return p[code - 10].set_x(pair), true;
    if (code >= 20 && code <= 23) return p[code - 20].set_y(pair), true;
    if (code >= 30 && code <= 33) return p[code - 30].set_z(pair), true;
    return false;
  }
  template <class T>
  void finish(T& e) const {
    p[0].finish(e.first_corner);
    p[1].finish(e.second_corner);
    p[2].finish(e.third_corner);
    // The fourth corner starts as a copy of the third, and p[3] changes it only if its own finish
    // writes. The tests show that a lone 13 with no 23 keeps the copy, which gives a three-corner
    // solid.
    e.fourth_corner = e.third_corner;
    p[3].finish(e.fourth_corner);
  }
};

}  // namespace

Result<Ellipse> read_ellipse_entity(SectionReader& reader) {
  Ellipse ellipse;
  PointAccumulator center, axis, normal;
  auto done = read_entity_pairs(reader, ellipse.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 8:
      case 62:
      // Layer, colour and line weight go straight into the common data, so a 62 read after a 420
      // true colour replaces it. The tests expect index colour 1 there, unlike the held look of
      // SOLID.
      case 370: return take_direct_look(pair, ellipse.common);
      case 10: center.set_x(pair); return true;
      case 20: center.set_y(pair); return true;
      case 30: center.set_z(pair); return true;
      case 11: axis.set_x(pair); return true;
      case 21: axis.set_y(pair); return true;
      case 31: axis.set_z(pair); return true;
      case 40: set_real(pair, ellipse.ratio); return true;
      case 41: set_real(pair, ellipse.start_parameter); return true;
      case 42: set_real(pair, ellipse.end_parameter); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  // On a read error nothing is finished, and the partly filled ellipse is dropped with the error.
  if (!done) return std::unexpected(std::move(done.error()));
  center.finish(ellipse.center);
  axis.finish(ellipse.major_axis);
  normal.finish(ellipse.normal);
  return ellipse;
}

Result<Solid> read_solid_entity(SectionReader& reader) {
  Solid solid;
  // The look is held and applied after the record, so a 420 true colour survives a 62 in either
  // order.
  HeldLook look;
  Corners corners;
  PointAccumulator normal;
  auto done = read_entity_pairs(reader, solid.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 39: set_real(pair, solid.thickness); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      // Look codes are tried before corner codes; the two sets do not overlap, so the order only
      // saves work.
      default: return look.take(pair) || corners.take(pair);
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Finishing waits until all pairs are read, because a corner's X, Y and Z may arrive in any
  // order.
  corners.finish(solid);
  normal.finish(solid.normal);
  look.apply(solid.common);
  return solid;
}

Result<XLine> read_xline_entity(SectionReader& reader) {
  XLine line;
  // The X axis stays as the direction when the record gives no usable 11/21/31 pairs.
  line.direction = Vector3::unit_x();
  HeldLook look;
  PointAccumulator base, direction;
  auto done = read_entity_pairs(reader, line.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 8:
      // Code 370 is not taken here, so it falls through to the common codes; 8 and 62 are held and
      // applied after the loop.
      case 62: return look.take(pair);
      case 10: base.set_x(pair); return true;
      case 20: base.set_y(pair); return true;
      case 30: base.set_z(pair); return true;
      case 11: direction.set_x(pair); return true;
      case 21: direction.set_y(pair); return true;
      case 31: direction.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  base.finish(line.base_point);
  direction.finish(line.direction);
  // Normalises by the squared length: (3, 4, 0) has squared length 25 and becomes (0.6, 0.8, 0). A
  // zero vector is left as it is rather than divided by zero.
  const double squared = line.direction.length_squared();
  if (squared > 0.0) line.direction = line.direction * (1.0 / std::sqrt(squared));
  // False keeps the held look's line weight out of apply, so only a 370 read by the common codes
  // sets it.
  look.apply(line.common, false);
  return line;
}

Result<Solid> read_trace_entity(SectionReader& reader) {
  auto solid = read_solid_entity(reader);
  // The trace flag is set only on success; an error passes through unchanged.
  if (solid) solid->is_trace = true;
  return solid;
}

// RAY uses the same codes as XLINE, so it is read as one, and then its common data, base point and
// unit direction are moved across.
Result<Ray> read_ray_entity(SectionReader& reader) {
  auto line = read_xline_entity(reader);
  if (!line) return std::unexpected(std::move(line.error()));
  Ray ray;
  ray.common = std::move(line->common);
  ray.base_point = line->base_point;
  ray.direction = line->direction;
  return ray;
}

Result<Face3D> read_face3d_entity(SectionReader& reader) {
  Face3D face;
  HeldLook look;
  Corners corners;
  auto done = read_entity_pairs(reader, face.common, [&](const DxfCodePair& pair) {
    if (pair.raw_code() == 70) {
      // Only the low four bits are kept as edge flags, so 31 becomes 15. A value that does not
      // parse leaves the default, but the pair is still consumed.
      if (const auto v = pair_i16(pair)) face.invisible_edges = static_cast<std::uint8_t>(*v & 0x0F);
      return true;
    }
    return look.take(pair) || corners.take(pair);
  });
  if (!done) return std::unexpected(std::move(done.error()));
  corners.finish(face);
  look.apply(face.common);
  return face;
}

Result<Shape> read_shape_entity(SectionReader& reader) {
  Shape shape;
  PointAccumulator insertion, normal;
  auto done = read_entity_pairs(reader, shape.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 2: shape.shape_name.assign(pair.text()); return true;
      case 8:
      // Code 370 is not taken for SHAPE and goes on to the common codes.
      case 62: return take_direct_look(pair, shape.common);
      case 10: insertion.set_x(pair); return true;
      case 20: insertion.set_y(pair); return true;
      case 30: insertion.set_z(pair); return true;
      case 39: set_real(pair, shape.thickness); return true;
      case 40: set_real(pair, shape.size); return true;
      case 41: set_real(pair, shape.relative_x_scale); return true;
      // Angles arrive in degrees and are stored in radians: 180 becomes pi.
      case 50: set_degrees(pair, shape.rotation); return true;
      case 51: set_degrees(pair, shape.oblique_angle); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  insertion.finish(shape.insertion_point);
  normal.finish(shape.normal);
  return shape;
}

}  // namespace draftkit::dxf
