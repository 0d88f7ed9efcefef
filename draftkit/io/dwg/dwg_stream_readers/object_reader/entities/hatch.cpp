/*
 * Reads hatch and MPOLYGON entity bodies in stream order, with the fields chosen by family and by
 * whether the record is an MPOLYGON. read_hatch reads, in turn, the optional gradient block, the
 * plane and pattern name, the boundary paths, the pattern definition, and the trailing seed or
 * MPOLYGON data. Hatch paths go through read_hatch_boundary_path_contents, which picks the
 * polyline or edge-list layout from the path flags. MPOLYGON paths go through
 * read_hatch_polyline_path. Each list is reserved through reserve_items with a minimum encoded
 * size per item, and its loop is bounded by more_items as well as by its count.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/hatch.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::read_rd;
using detail::reserve_items;

namespace {

// Minimum encoded sizes in bits, for reservations: a BD or BL is at least its 2-bit code, an RD
// pair 128 bits, an edge at least its type byte.
constexpr std::int64_t kMinGradientColor = 14;  // BD, BS, BL, RC
constexpr std::int64_t kMinPath = 4;
// Two raw doubles of 64 bits each.
constexpr std::int64_t kMinVertex = 128;
constexpr std::int64_t kMinEdge = 8;
constexpr std::int64_t kMinDouble = 2;
// 2 + 4 + 4 + 2 bits for the BD, the two 2BD and the BS.
constexpr std::int64_t kMinPatternLine = 12;  // BD, 2BD, 2BD, BS

// Reads a vertex count, then each vertex as two raw doubles, plus a bulge only when has_bulge is
// set; otherwise the bulge keeps its default.
void read_polyline_vertices(DwgMergedReader& r, bool has_bulge, HatchBoundaryPath& path) {
  const std::int64_t count = r.read_array_count();
  reserve_items(path.vertices, count, kMinVertex, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    HatchPolylinePathVertex v;
    v.x = read_rd(r);
    v.y = read_rd(r);
    if (has_bulge) v.bulge = r.read_bit_double();
    path.vertices.push_back(v);
  }
}

HatchSplineEdge read_spline_edge(DwgMergedReader& r, DwgVersion family) {
  HatchSplineEdge e;
  e.degree = static_cast<std::uint32_t>(r.read_bit_long());
  e.rational = r.read_bit();
  e.periodic = r.read_bit();
  // Both counts come before either list, so knots and control points are read in two separate
  // runs.
  const std::int64_t knots = r.read_array_count();
  const std::int64_t controls = r.read_array_count();
  reserve_items(e.knots, knots, kMinDouble, r);
  for (std::int64_t k = 0; more_items(r, k, knots); ++k) e.knots.push_back(r.read_bit_double());
  reserve_items(e.control_points, controls, kMinVertex, r);
  for (std::int64_t k = 0; more_items(r, k, controls); ++k) {
    HatchSplineControlPoint p;
    p.point.x = read_rd(r);
    p.point.y = read_rd(r);
    // Non-rational splines store no weights, so 1.0 is filled in.
    p.weight = e.rational ? r.read_bit_double() : 1.0;
    e.control_points.push_back(p);
  }
  // Fit data exists only from AC24 on, and its tangents are read only when at least one fit point
  // is declared; a count below 1 reads nothing more.
  if (family >= DwgVersion::AC24) {
    const std::int64_t fits = r.read_array_count();
    if (fits >= 1) {
      reserve_items(e.fit_points, fits, kMinVertex, r);
      for (std::int64_t k = 0; more_items(r, k, fits); ++k) {
        e.fit_points.push_back(r.read_2raw_double());
      }
      e.start_tangent = r.read_2raw_double();
      e.end_tangent = r.read_2raw_double();
    }
  }
  return e;
}

}  // namespace

HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion family,
                                                    std::uint32_t path_flags,
                                                    bool read_boundary_count) {
  HatchBoundaryPath path;
  path.path_flags = path_flags;
  // The polyline bit in the flags chooses between the vertex layout and the edge list.
  if ((path_flags & kHatchPathPolyline) != 0) {
    const bool has_bulge = r.read_bit();
    path.closed = r.read_bit();
    read_polyline_vertices(r, has_bulge, path);
  } else {
    const std::int64_t count = r.read_array_count();
    reserve_items(path.edges, count, kMinEdge, r);
    for (std::int64_t k = 0; more_items(r, k, count); ++k) {
      // Each edge starts with a type byte: 1 line, 2 circular arc, 3 elliptic arc, 4 spline.
      switch (r.read_byte()) {
        case 1: {
          HatchLineEdge e;
          e.start = r.read_2raw_double();
          e.end = r.read_2raw_double();
          path.edges.emplace_back(e);
          break;
        }
        case 2: {
          HatchCircularArcEdge e;
          e.center = r.read_2raw_double();
          e.radius = r.read_bit_double();
          e.start_angle = r.read_bit_double();
          e.end_angle = r.read_bit_double();
          e.counter_clockwise = r.read_bit();
          path.edges.emplace_back(e);
          break;
        }
        case 3: {
          HatchEllipticArcEdge e;
          e.center = r.read_2raw_double();
          e.major_axis_end = r.read_2raw_double();
          e.axis_ratio = r.read_bit_double();
          e.start_angle = r.read_bit_double();
          e.end_angle = r.read_bit_double();
          e.counter_clockwise = r.read_bit();
          path.edges.emplace_back(e);
          break;
        }
        case 4:
          path.edges.emplace_back(read_spline_edge(r, family));
          break;
        // Nothing is pushed for an unknown edge, so edges can hold fewer entries than the count.
        default:
          break;  // an unknown edge is its type byte alone
      }
    }
  }
  // The caller decides whether a boundary object count follows the path; read_hatch always asks
  // for it.
  if (read_boundary_count) {
    path.boundary_object_count = static_cast<std::uint32_t>(r.read_array_count());
  }
  return path;
}

HatchBoundaryPath read_hatch_polyline_path(DwgMergedReader& r, bool extra_bit) {
  HatchBoundaryPath path;
  // The first bit, and a second one when extra_bit is set, are read and discarded.
  r.read_bit();
  if (extra_bit) r.read_bit();
  const bool has_bulge = r.read_bit();
  read_polyline_vertices(r, has_bulge, path);
  auto& v = path.vertices;
  // A closing vertex equal to the first is dropped, compared exactly: (0, 0), (5, 0), (0, 0)
  // leaves two vertices, while a lone vertex is kept.
  if (v.size() > 1 && v.back().x == v.front().x && v.back().y == v.front().y) v.pop_back();
  // Every path from this layout is marked polyline and closed, whatever the stream held.
  path.path_flags = kHatchPathPolyline;
  path.closed = true;
  return path;
}

DwgHatchData read_hatch(DwgMergedReader& r, DwgVersion family, bool is_mpolygon) {
  DwgHatchData d;
  d.is_mpolygon = is_mpolygon;
  // Only MPOLYGON records begin with this short.
  if (is_mpolygon) d.leading_value = static_cast<std::uint16_t>(r.read_bit_short());

  // From AC18 on, a gradient block comes first: two longs, angle, shift, a single-colour long,
  // tint, the colour list and the gradient name.
  if (family >= DwgVersion::AC18) {
    d.gradient_flag = r.read_bit_long() != 0;
    d.gradient_reserved = static_cast<std::uint32_t>(r.read_bit_long());
    d.gradient_angle = r.read_bit_double();
    d.gradient_shift = r.read_bit_double();
    d.single_color_gradient = r.read_bit_long() != 0;
    d.gradient_tint = r.read_bit_double();
    const std::int64_t colors = r.read_array_count();
    reserve_items(d.gradient_colors, colors, kMinGradientColor, r);
    for (std::int64_t k = 0; more_items(r, k, colors); ++k) {
      HatchGradientColor c;
      c.value = r.read_bit_double();
      // Each gradient colour carries optional colour and book names.
      NamedColor named = r.read_cm_color_with_names();
      c.color = named.color;
      c.color_name = std::move(named.color_name);
      c.book_name = std::move(named.book_name);
      d.gradient_colors.push_back(std::move(c));
    }
    d.gradient_name = r.read_text();
  }

  d.elevation = r.read_bit_double();
  d.extrusion = r.read_3bit_double();
  d.pattern_name = r.read_text();
  d.solid_fill = r.read_bit();
  // MPOLYGON records have no associative bit.
  if (!is_mpolygon) d.associative = r.read_bit();

  // Set when any hatch path has the derived flag; this alone decides whether the pixel size is
  // read at the end.
  bool any_derived = false;
  const std::int64_t paths = r.read_array_count();
  reserve_items(d.boundary_paths, paths, kMinPath, r);
  for (std::int64_t k = 0; more_items(r, k, paths); ++k) {
    if (is_mpolygon) {
      // MPOLYGON paths carry no flags word and use the polyline layout without the extra bit.
      d.boundary_paths.push_back(read_hatch_polyline_path(r, false));
    } else {
      const auto flags = static_cast<std::uint32_t>(r.read_bit_long());
      any_derived = any_derived || (flags & kHatchPathDerived) != 0;
      d.boundary_paths.push_back(read_hatch_boundary_path_contents(r, family, flags, true));
    }
  }

  // The style short is present only in hatch records; the pattern type is in both kinds.
  if (!is_mpolygon) d.style = static_cast<std::uint16_t>(r.read_bit_short());
  d.pattern_type = static_cast<std::uint16_t>(r.read_bit_short());

  // A solid fill has no pattern definition at all.
  if (!d.solid_fill) {
    d.pattern_angle = r.read_bit_double();
    d.pattern_scale = r.read_bit_double();
    d.double_pattern = r.read_bit();
    // These two counts are plain signed shorts in the file, not guarded BL counts: a negative
    // one means none, and the lists stop at the first message of any stream.
    const std::int64_t lines = r.read_bit_short();
    if (lines > 0) {
      reserve_items(d.pattern_lines, lines, kMinPatternLine, r);
      for (std::int64_t k = 0; more_items(r, k, lines); ++k) {
        HatchPatternLine line;
        line.angle = r.read_bit_double();
        line.base_point = r.read_2bit_double();
        line.offset = r.read_2bit_double();
        // Dash counts follow the same signed-short rule as the line count.
        const std::int64_t dashes = r.read_bit_short();
        if (dashes > 0) {
          reserve_items(line.dash_lengths, dashes, kMinDouble, r);
          for (std::int64_t j = 0; more_items(r, j, dashes); ++j) {
            line.dash_lengths.push_back(r.read_bit_double());
          }
        }
        d.pattern_lines.push_back(std::move(line));
      }
    }
  }

  if (is_mpolygon) {
    // The MPOLYGON colour is read straight from the main stream with the plain colour reader,
    // unlike the named gradient colours.
    d.mpolygon_color = r.main().read_cm_color();
    d.mpolygon_vector.x = read_rd(r);
    d.mpolygon_vector.y = read_rd(r);
    const std::int64_t extra = r.read_array_count();
    reserve_items(d.mpolygon_extra_paths, extra, kMinPath, r);
    for (std::int64_t k = 0; more_items(r, k, extra); ++k) {
      // Extra paths use the layout with one more leading bit.
      d.mpolygon_extra_paths.push_back(read_hatch_polyline_path(r, true));
    }
  } else {
    // The pixel size is present only if some path was flagged derived; seed points follow in every
    // hatch.
    if (any_derived) d.pixel_size = r.read_bit_double();
    const std::int64_t seeds = r.read_array_count();
    reserve_items(d.seed_points, seeds, kMinVertex, r);
    for (std::int64_t k = 0; more_items(r, k, seeds); ++k) {
      d.seed_points.push_back(r.read_2raw_double());
    }
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
