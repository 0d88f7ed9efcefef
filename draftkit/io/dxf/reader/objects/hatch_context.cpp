// The hatch of a hatch context-data object: pattern lines, scale, base point and boundary loops,
// taken from the bag in the order the record writes them. Declared lengths are capped and padded
// with defaults only within the object's padding budget.
#include <algorithm>
#include <initializer_list>

#include "draftkit/io/dxf/reader/entity_reading.h"
#include "draftkit/io/dxf/reader/objects/context_data.h"

namespace draftkit::dxf {
namespace {

constexpr std::string_view kHatchContextClass = "AcDbHatchObjectContextData";
constexpr std::size_t kHatchPatternCap = 10'000;
constexpr std::size_t kHatchListCap = 100'000;

// The hatch values: every take is under one subclass, and every list is declared by a count that
// is capped and then granted against the values present.
class HatchBag {
 public:
  HatchBag(SubclassValueBag& bag, ObjectPadding& padding) noexcept : bag_(bag), padding_(padding) {}

  double f64(std::int32_t code) { return bag_.take_f64(kHatchContextClass, code); }
  std::int32_t i32(std::int32_t code) { return bag_.take_i32(kHatchContextClass, code); }
  std::int16_t i16(std::int32_t code) { return bag_.take_i16(kHatchContextClass, code); }
  bool flag(std::int32_t code) { return bag_.take_flag(kHatchContextClass, code); }
  Vector2 point(std::int32_t code) { return xy(code, code + 10); }
  Vector2 xy(std::int32_t x_code, std::int32_t y_code) {
    const double x = f64(x_code);
    return {x, f64(y_code)};
  }

  // The entries of a list declared by `declared`, whose entries take the codes `codes`.
  std::size_t entries(std::int32_t declared, std::size_t cap, std::initializer_list<std::int32_t> codes) {
    if (declared < 1) return 0;
    std::size_t present = 0;
    for (const std::int32_t code : codes) present = std::max(present, bag_.count(kHatchContextClass, code));
    return padding_.entries(std::min(static_cast<std::size_t>(declared), cap), present);
  }

 private:
  SubclassValueBag& bag_;
  ObjectPadding& padding_;
};

HatchContextPatternLine read_pattern_line(HatchBag& bag) {
  HatchContextPatternLine line;
  line.angle = bag.f64(53) * kDegreesToRadians;
  line.base_point = bag.xy(43, 44);
  line.offset = bag.xy(45, 46);
  const std::size_t dashes = bag.entries(bag.i32(79), kHatchPatternCap, {49});
  line.dash_lengths.reserve(dashes);
  for (std::size_t i = 0; i < dashes; ++i) line.dash_lengths.push_back(bag.f64(49));
  return line;
}

BoundaryEdge read_polyline_loop(HatchBag& bag) {
  BoundaryEdge::Polyline polyline;
  polyline.has_bulge = bag.i32(72) != 0;
  polyline.closed = bag.flag(73);
  const std::size_t count = polyline.has_bulge ? bag.entries(bag.i32(93), kHatchListCap, {10, 20, 42})
                                               : bag.entries(bag.i32(93), kHatchListCap, {10, 20});
  polyline.vertices.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    HatchPolylineVertex vertex;
    vertex.location = bag.point(10);
    if (polyline.has_bulge) vertex.bulge = bag.f64(42);
    polyline.vertices.push_back(vertex);
  }
  return BoundaryEdge{std::move(polyline)};
}

BoundaryEdge::Spline read_spline_edge(HatchBag& bag) {
  BoundaryEdge::Spline spline;
  spline.degree = bag.i32(94);
  spline.rational = bag.flag(73);
  spline.periodic = bag.flag(74);
  const std::int32_t knots_declared = bag.i32(95);
  const std::int32_t controls_declared = bag.i32(96);
  const std::size_t knots = bag.entries(knots_declared, kHatchListCap, {40});
  spline.knots.reserve(knots);
  for (std::size_t i = 0; i < knots; ++i) spline.knots.push_back(bag.f64(40));
  const std::size_t controls = spline.rational ? bag.entries(controls_declared, kHatchListCap, {10, 20, 42})
                                               : bag.entries(controls_declared, kHatchListCap, {10, 20});
  spline.control_points.reserve(controls);
  for (std::size_t i = 0; i < controls; ++i) {
    HatchSplineControlPoint point;
    point.location = bag.point(10);
    point.weight = spline.rational ? bag.f64(42) : 1.0;
    spline.control_points.push_back(point);
  }
  const std::size_t fits = bag.entries(bag.i32(97), kHatchListCap, {11, 21});
  spline.fit_points.reserve(fits);
  for (std::size_t i = 0; i < fits; ++i) spline.fit_points.push_back(bag.point(11));
  // The tangents follow the fit points and are written only with them.
  if (fits > 0) {
    spline.start_tangent = bag.point(12);
    spline.end_tangent = bag.point(13);
  }
  return spline;
}

void read_edges(HatchBag& bag, std::vector<BoundaryEdge>& edges) {
  const std::size_t count = bag.entries(bag.i32(93), kHatchListCap, {72});
  for (std::size_t i = 0; i < count; ++i) {
    switch (bag.i16(72)) {
      case 1: {
        BoundaryEdge::Line line;
        line.start = bag.point(10);
        line.end = bag.point(11);
        edges.push_back(BoundaryEdge{line});
        break;
      }
      case 2: {
        BoundaryEdge::CircularArc arc;
        arc.center = bag.point(10);
        arc.radius = bag.f64(40);
        arc.start_angle = bag.f64(50) * kDegreesToRadians;
        arc.end_angle = bag.f64(51) * kDegreesToRadians;
        arc.counter_clockwise = bag.flag(73);
        edges.push_back(BoundaryEdge{arc});
        break;
      }
      case 3: {
        // Elliptic-arc angles stay as written, as the hatch entity keeps them.
        BoundaryEdge::EllipticArc arc;
        arc.center = bag.point(10);
        arc.major_axis = bag.point(11);
        arc.ratio = bag.f64(40);
        arc.start_angle = bag.f64(50);
        arc.end_angle = bag.f64(51);
        arc.counter_clockwise = bag.flag(73);
        edges.push_back(BoundaryEdge{arc});
        break;
      }
      case 4:
        edges.push_back(BoundaryEdge{read_spline_edge(bag)});
        break;
      default:
        // No edge of that type: nothing more is taken for it.
        break;
    }
  }
}

HatchLoopContext read_loop(HatchBag& bag) {
  HatchLoopContext loop;
  loop.flags = bag.i32(90);
  loop.flag_290 = bag.flag(290);
  if (loop.flag_290) return loop;
  BoundaryPath& path = loop.boundary_path.emplace();
  path.flags = static_cast<std::uint32_t>(loop.flags);
  if ((loop.flags & static_cast<std::int32_t>(kBoundaryPathPolyline)) != 0) {
    path.edges.push_back(read_polyline_loop(bag));
  } else {
    read_edges(bag, path.edges);
  }
  return loop;
}

}  // namespace

HatchContextData read_hatch_context_data(SubclassValueBag& values, ObjectPadding& padding) {
  HatchBag bag(values, padding);
  HatchContextData hatch;
  const std::size_t lines = bag.entries(bag.i32(78), kHatchPatternCap, {53, 43, 44, 45, 46});
  hatch.pattern_lines.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) hatch.pattern_lines.push_back(read_pattern_line(bag));
  hatch.scale = bag.f64(40);
  const Vector2 base = bag.point(10);
  hatch.base_point = Vector3{base.x, base.y, bag.f64(30)};
  // The code-90 queue holds the loop count first, then each loop's own flags.
  const std::size_t loops = bag.entries(bag.i32(90), kHatchListCap, {90});
  hatch.loops.reserve(loops);
  for (std::size_t i = 0; i < loops; ++i) hatch.loops.push_back(read_loop(bag));
  return hatch;
}

}  // namespace draftkit::dxf
