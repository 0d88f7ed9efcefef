// LINE (and 3DLINE), CIRCLE, ARC and POINT: one loop each over their geometry codes.
#include "draftkit/io/dxf/reader/entity_reading.h"

namespace draftkit::dxf {

// read_entity_pairs reads the record up to its ending (0, name) pair and calls the lambda for each
// pair. The lambda returns true for the geometry codes it takes and false for every other code,
// leaving those to read_entity_pairs.
Result<Line> SectionReader::read_line_entity() {
  Line line;
  PointAccumulator start, end, normal;
  auto done = read_entity_pairs(*this, line.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 10: start.set_x(pair); return true;
      case 20: start.set_y(pair); return true;
      case 30: start.set_z(pair); return true;
      case 11: end.set_x(pair); return true;
      case 21: end.set_y(pair); return true;
      case 31: end.set_z(pair); return true;
      // set_real leaves the field unchanged when the value does not parse. A radius of "abc" keeps
      // the default.
      case 39: set_real(pair, line.thickness); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  // A stream error ends the record. The partly filled line is dropped and the error is passed up
  // before any point is finished.
  if (!done) return std::unexpected(std::move(done.error()));
  // finish writes a point only when both its x and y were read, and a missing z becomes 0. So 10=5
  // and 30=6 without 20 leave the start at its default. When a code repeats, the later pair wins.
  start.finish(line.start);
  end.finish(line.end);
  normal.finish(line.normal);
  return line;
}

Result<Circle> SectionReader::read_circle_entity() {
  Circle circle;
  PointAccumulator center, normal;
  auto done = read_entity_pairs(*this, circle.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 10: center.set_x(pair); return true;
      case 20: center.set_y(pair); return true;
      case 30: center.set_z(pair); return true;
      case 39: set_real(pair, circle.thickness); return true;
      case 40: set_real(pair, circle.radius); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // With 210=0 and 220=0 but no 230, the normal becomes the zero vector. A lone 230 leaves the
  // default normal.
  center.finish(circle.center);
  normal.finish(circle.normal);
  return circle;
}

Result<Arc> SectionReader::read_arc_entity() {
  Arc arc;
  PointAccumulator center, normal;
  auto done = read_entity_pairs(*this, arc.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 10: center.set_x(pair); return true;
      case 20: center.set_y(pair); return true;
      case 30: center.set_z(pair); return true;
      case 39: set_real(pair, arc.thickness); return true;
      case 40: set_real(pair, arc.radius); return true;
      // The file gives arc angles in degrees and they are stored in radians, so 90 becomes π/2. A
      // value that does not parse keeps the default.
      case 50:
        if (const auto v = pair.as_f64()) arc.start_angle = *v * kDegreesToRadians;
        return true;
      case 51:
        if (const auto v = pair.as_f64()) arc.end_angle = *v * kDegreesToRadians;
        return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  center.finish(arc.center);
  normal.finish(arc.normal);
  return arc;
}

Result<Point> SectionReader::read_point_entity() {
  Point point;
  PointAccumulator location, normal;
  auto done = read_entity_pairs(*this, point.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 10: location.set_x(pair); return true;
      case 20: location.set_y(pair); return true;
      case 30: location.set_z(pair); return true;
      case 39: set_real(pair, point.thickness); return true;
      // The x-axis angle is kept in the file's degrees, unlike the angles of an arc.
      case 50: set_real(pair, point.x_axis_angle); return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  location.finish(point.location);
  normal.finish(point.normal);
  return point;
}

}  // namespace draftkit::dxf
