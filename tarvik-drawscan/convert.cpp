/*
 * Converts each drawing entity into zero or more JSON report objects appended to a shared output
 * string, carrying the transform and nesting depth down from blocks. convert_entity dispatches on
 * the entity kind. Lines, curves, polylines, splines and leaders become point lists passed through
 * the transform; text, hatch and solid entities go to their own converters; inserts and dimensions
 * go through emit_insert; unsupported kinds are counted as skipped under a category name. For
 * circles, arcs, ellipses, bulged polylines and inserts, a negative extrusion normal is turned
 * into a mirror of the entity's own data before the transform. Circles and arcs stay curves only
 * under a pure translation and are tessellated otherwise.
 */
#include "tarvik-drawscan/convert.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

using draftkit::EntityKind;


// The accessor picks the 3D location out of each vertex and z is dropped, so vertex records and
// bare vectors share one path.
template <class Vertices>
std::vector<Point> xy_points(const Vertices& vertices, auto location) {
  std::vector<Point> points;
  points.reserve(vertices.size());
  for (const auto& v : vertices) {
    const draftkit::Vector3 p = location(v);
    points.push_back({p.x, p.y});
  }
  return points;
}

template <class Vertices>
std::vector<BulgePoint> bulge_points(const Vertices& vertices, bool mirrored) {
  std::vector<BulgePoint> points;
  points.reserve(vertices.size());
  // Mirroring negates x and also the bulge, because a reflection reverses the turning direction of
  // each arc segment.
  const double sign = mirrored ? -1.0 : 1.0;
  for (const auto& v : vertices) {
    points.push_back({sign * v.location.x, v.location.y, sign * v.bulge});
  }
  return points;
}

void convert_circle(ReportContext& context, const draftkit::Circle& circle,
                    const Affine2D& transform, std::string& out) {
  Point centre{circle.center.x, circle.center.y};
  // Only the centre is mirrored; a reflection leaves the radius as it is.
  if (is_mirrored(circle.normal)) centre.x = -centre.x;
  // With an identity linear part the transform only translates, so the radius is written
  // unchanged; any other transform gets the full circle as a closed polyline from tessellate_arc.
  if (transform.is_linear_identity()) {
    ReportObject& object = common_properties(context, circle.common, "circle");
    object.point("center", transform.apply(centre));
    object.number("radius", circle.radius);
    object.finish_into(out);
    return;
  }
  const auto points = tessellate_arc(centre, circle.radius, 0.0, kTwoPi);
  emit_polyline(context, circle.common, points, true, transform, out);
}

void convert_arc(ReportContext& context, const draftkit::Arc& arc, const Affine2D& transform,
                 std::string& out) {
  Point centre{arc.center.x, arc.center.y};
  double start = arc.start_angle;
  double end = arc.end_angle;
  // Reflecting in x maps an angle t to pi - t and reverses the direction of travel, so start and
  // end swap: start 0 and end pi/2 become start pi/2 and end pi.
  if (is_mirrored(arc.normal)) {
    const double mirrored_start = std::numbers::pi - end;
    end = std::numbers::pi - start;
    start = mirrored_start;
    centre.x = -centre.x;
  }
  // The same sweep feeds both endAngle and the tessellation, so both forms of the arc cover the
  // same span.
  const double sweep = sweep_above(end - start, 1e-12);
  if (transform.is_linear_identity()) {
    ReportObject& object = common_properties(context, arc.common, "arc");
    object.point("center", transform.apply(centre));
    object.number("radius", arc.radius);
    object.number("startAngle", start * kDegreesPerRadian);
    object.number("endAngle", (start + sweep) * kDegreesPerRadian);
    object.finish_into(out);
    return;
  }
  const auto points = tessellate_arc(centre, arc.radius, start, sweep);
  emit_polyline(context, arc.common, points, false, transform, out);
}

void convert_ellipse(ReportContext& context, const draftkit::Ellipse& ellipse,
                     const Affine2D& transform, std::string& out) {
  // Mirroring reaches the tessellation as a negated axis ratio, with the centre and major axis
  // passed unchanged.
  const double ratio = is_mirrored(ellipse.normal) ? -ellipse.ratio : ellipse.ratio;
  const auto points = tessellate_ellipse_arc(
      true, {ellipse.center.x, ellipse.center.y}, {ellipse.major_axis.x, ellipse.major_axis.y},
      ratio, ellipse.start_parameter, ellipse.end_parameter);
  // The ellipse is closed only when the parameter span reaches this constant; smaller spans are
  // emitted as open polylines.
  const bool closed =
      std::fabs(ellipse.end_parameter - ellipse.start_parameter) >= 6.283185306179586;
  emit_polyline(context, ellipse.common, points, closed, transform, out);
}

void convert_lwpolyline(ReportContext& context, const draftkit::LwPolyline& polyline,
                        const Affine2D& transform, std::string& out) {
  const auto vertices = bulge_points(polyline.vertices, is_mirrored(polyline.normal));
  const auto points = lwpolyline_points(vertices, polyline.closed);
  // Vertex lists giving fewer than 2 points produce no object at all.
  if (points.size() < 2) return;
  ReportObject& object = common_properties(context, polyline.common, "polyline");
  object.points("points", points, transform);
  object.boolean("closed", polyline.closed);
  // A width of zero or less is left out; a kept width is scaled by length_factor, e.g. doubled
  // under a uniform scale of 2, whose determinant is 4.
  if (polyline.constant_width > 0.0) {
    object.number("constantWidth", polyline.constant_width * transform.length_factor());
  }
  object.finish_into(out);
}

void convert_spline(ReportContext& context, const draftkit::Spline& spline,
                    const Affine2D& transform, std::string& out) {
  const auto as_xy = [](const std::vector<draftkit::Vector3>& list) {
    std::vector<Point> points;
    points.reserve(list.size());
    for (const auto& p : list) points.push_back({p.x, p.y});
    return points;
  };
  // A degree below 1 is raised to 1 before sampling, and the sampled spline is always emitted
  // open.
  const auto points = sample_spline(spline.degree < 1 ? 1 : spline.degree, spline.knots,
                                    as_xy(spline.control_points), spline.weights,
                                    as_xy(spline.fit_points));
  emit_polyline(context, spline.common, points, false, transform, out);
}

void convert_dimension(ReportContext& context, const draftkit::Dimension& dimension,
                       const Affine2D& transform, unsigned depth, std::string& out) {
  const draftkit::DimensionBase& base = dimension.base();
  if (base.block_name.empty()) {
    count_skipped(context, "dimension(no block)");
    return;
  }
  // The dimension's block is placed like an insert at the origin with unit scales and no rotation,
  // at the same depth, so it follows the same sharing and inline rules.
  emit_insert(context, base.common, {base.block_name, {0.0, 0.0}, 1.0, 1.0, 0.0}, transform,
              depth, out);
}

void convert_insert(ReportContext& context, const draftkit::Insert& insert,
                    const Affine2D& transform, unsigned depth, std::string& out) {
  // A mirrored extrusion draws the block mirrored in x, not only its insertion point.
  BlockReference reference{insert.block_name,
                           {insert.insertion_point.x, insert.insertion_point.y},
                           insert.x_scale,
                           insert.y_scale,
                           insert.rotation};
  // Negating position x, rotation and x scale puts the mirror into the reference itself, so
  // emit_insert may still share the definition and flag it with mirror.
  if (is_mirrored(insert.normal)) {
    reference.position.x = -reference.position.x;
    reference.rotation = -reference.rotation;
    reference.x_scale = -reference.x_scale;
  }
  emit_insert(context, insert.common, reference, transform, depth, out);
  // Attributes come after the block object and use the outer transform, not the insert's
  // placement; invisible ones, by attribute flag or common flag, are dropped without a count.
  for (const draftkit::AttributeEntity& attribute : insert.attributes) {
    if (attribute.flags.invisible || attribute.common.invisible) continue;
    convert_attribute(context, attribute, transform, out, false);
  }
}

}  // namespace

void emit_polyline(ReportContext& context, const draftkit::EntityCommon& common,
                   std::span<const Point> points, bool closed, const Affine2D& transform,
                   std::string& out) {
  // Fewer than 2 points gives nothing, and nothing is counted as skipped.
  if (points.size() < 2) return;
  ReportObject& object = common_properties(context, common, "polyline");
  object.points("points", points, transform);
  object.boolean("closed", closed);
  object.finish_into(out);
}

void convert_entity(ReportContext& context, const draftkit::EntityType& entity,
                    const Affine2D& transform, unsigned depth, std::string& out) {
  // Invisible entities give no output and are not counted as skipped.
  if (entity.is_invisible()) return;
  const auto location = [](const auto& v) { return v.location; };
  // Each case dereferences get_if for the type that kind() names.
  switch (entity.kind()) {
    case EntityKind::Line: {
      const auto& line = *entity.get_if<draftkit::Line>();
      ReportObject& object = common_properties(context, line.common, "line");
      // A line always gives a two-point object, with no test on its length.
      const Point ends[] = {{line.start.x, line.start.y}, {line.end.x, line.end.y}};
      object.points("points", ends, transform);
      object.finish_into(out);
      return;
    }
    case EntityKind::Circle:
      return convert_circle(context, *entity.get_if<draftkit::Circle>(), transform, out);
    case EntityKind::Arc:
      return convert_arc(context, *entity.get_if<draftkit::Arc>(), transform, out);
    case EntityKind::Ellipse:
      return convert_ellipse(context, *entity.get_if<draftkit::Ellipse>(), transform, out);
    case EntityKind::Polyline: {
      const auto& polyline = *entity.get_if<draftkit::Polyline>();
      // The lowest bit of flags marks a closed polyline; this kind uses vertex locations only,
      // while Polyline2D goes through bulges.
      emit_polyline(context, polyline.common, xy_points(polyline.vertices, location),
                    (polyline.flags & 1) != 0, transform, out);
      return;
    }
    case EntityKind::Polyline2D: {
      const auto& polyline = *entity.get_if<draftkit::Polyline2D>();
      const bool closed = (polyline.flags & 1) != 0;
      const auto points =
          lwpolyline_points(bulge_points(polyline.vertices, is_mirrored(polyline.normal)), closed);
      emit_polyline(context, polyline.common, points, closed, transform, out);
      return;
    }
    case EntityKind::Polyline3D: {
      const auto& polyline = *entity.get_if<draftkit::Polyline3D>();
      emit_polyline(context, polyline.common, xy_points(polyline.vertices, location),
                    polyline.closed, transform, out);
      return;
    }
    case EntityKind::LwPolyline:
      return convert_lwpolyline(context, *entity.get_if<draftkit::LwPolyline>(), transform, out);
    case EntityKind::Text:
      return convert_text(context, *entity.get_if<draftkit::Text>(), transform, out);
    case EntityKind::MText:
      return convert_mtext(context, *entity.get_if<draftkit::MText>(), transform, out);
    case EntityKind::Spline:
      return convert_spline(context, *entity.get_if<draftkit::Spline>(), transform, out);
    case EntityKind::Dimension:
      return convert_dimension(context, *entity.get_if<draftkit::Dimension>(), transform, depth,
                               out);
    case EntityKind::Hatch:
      return convert_hatch(context, *entity.get_if<draftkit::Hatch>(), transform, out);
    case EntityKind::Solid:
      return convert_solid(context, *entity.get_if<draftkit::Solid>(), transform, out);
    case EntityKind::Insert:
      return convert_insert(context, *entity.get_if<draftkit::Insert>(), transform, depth, out);
    case EntityKind::AttributeEntity:
      return convert_attribute(context, *entity.get_if<draftkit::AttributeEntity>(), transform,
                               out, true);
    case EntityKind::Leader: {
      const auto& leader = *entity.get_if<draftkit::Leader>();
      // Leader vertices are plain vectors, so the accessor returns each one as it is.
      emit_polyline(context, leader.common,
                    xy_points(leader.vertices, [](const auto& v) { return v; }), false,
                    transform, out);
      return;
    }
    case EntityKind::Helix:
    case EntityKind::Face3D:
    case EntityKind::Mesh:
    case EntityKind::Solid3D:
    case EntityKind::Region:
    case EntityKind::Body:
    case EntityKind::Surface:
    case EntityKind::PolyfaceMesh:
    case EntityKind::PolygonMesh:
      // Unsupported kinds are counted under a category name and produce no object.
      return count_skipped(context, "3d");
    case EntityKind::Ray:
    case EntityKind::XLine:
      return count_skipped(context, "ray/xline");
    case EntityKind::MultiLeader:
      return count_skipped(context, "multileader");
    case EntityKind::MLine:
      return count_skipped(context, "mline");
    case EntityKind::RasterImage:
    case EntityKind::Wipeout:
    case EntityKind::Underlay:
    case EntityKind::Ole2Frame:
      return count_skipped(context, "image");
    case EntityKind::Table:
      return count_skipped(context, "table");
    case EntityKind::Tolerance:
    case EntityKind::Shape:
    case EntityKind::Light:
    case EntityKind::SectionSymbol:
    case EntityKind::ViewBorder:
    case EntityKind::ExtendedEntity:
    case EntityKind::UnknownEntity:
      return count_skipped(context, "other");
    case EntityKind::Point:
    case EntityKind::Block:
    case EntityKind::BlockEnd:
    case EntityKind::Viewport:
    case EntityKind::AttributeDefinition:
    // These kinds end with no output and no skip count.
    case EntityKind::Seqend:
      return;
  }
}

}  // namespace drawscan
