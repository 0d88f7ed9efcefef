/*
 * Decodes LWPOLYLINE and SPLINE bodies from the main stream into plain data structs, then converts
 * them into `LwPolyline` and `Spline` entities. The polyline reader reads its flags and the
 * optional scalars those flags select, then reads every count up front and checks all of them
 * against the remaining bits before it allocates anything. It then fills the vertices and lays the
 * bulge, id and width arrays over the leading vertices by position. The spline reader settles a
 * scenario number and reads either the control-point layout or the fit-point layout. The
 * converters copy the fields, or move them for the spline.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include <utility>

#include "draftkit/types/numeric.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::read_dd;
using detail::read_rd;
using detail::reserve_items;

DwgLwPolylineData read_lwpolyline(DwgMergedReader& r, DwgVersion family, bool raw_points) {
  DwgLwPolylineData d;
  d.flags = static_cast<std::uint16_t>(r.read_bit_short());
  if (d.flags & kLwConstantWidth) d.constant_width = r.read_bit_double();
  if (d.flags & kLwElevation) d.elevation = r.read_bit_double();
  if (d.flags & kLwThickness) d.thickness = r.read_bit_double();
  if (d.flags & kLwNormal) d.normal = r.read_3bit_double();

  // AC12-and-older families always use raw points, whatever the caller passes.
  const bool raw = raw_points || family <= DwgVersion::AC12;
  // A raw point is two RD, which is 128 bits. A relative point is two DD, which is at least 4
  // bits.
  const std::int64_t point_bits = raw ? 128 : 4;
  const std::int64_t points = r.check_item_count(r.read_bit_long(), point_bits);
  const std::int64_t bulges = (d.flags & kLwBulges) ? r.read_array_count() : 0;
  const std::int64_t ids = (d.flags & kLwVertexIds) ? r.read_array_count() : 0;
  const std::int64_t widths = (d.flags & kLwWidths) ? r.read_array_count() : 0;

  // Everything the record claims must fit the main stream at its smallest encoding. The counts
  // are each below 2^32, so the total cannot overflow.
  const std::int64_t all_points = points == 0 ? 0 : raw ? 128 * points : 128 + 4 * (points - 1);
  // The per-item minimums here are 2 bits for a bulge (BD), 2 for an id (BL) and 4 for a width
  // pair (two BD).
  r.check_item_count(2 * bulges + 2 * ids + 4 * widths + all_points, 1);
  // The optional arrays are matched to vertices by index, so none of them may be longer than the
  // vertex list.
  if (bulges > points || ids > points || widths > points) {
    r.main().record_error("LWPOLYLINE optional array exceeds vertex count");
  }
  // Returning before the resize means a damaged record yields an empty vertex list.
  if (r.has_error()) return d;

  // The guards above bound every count by the bits left, so these lists are small enough.
  d.vertices.resize(static_cast<std::size_t>(points));
  for (std::int64_t k = 0; more_items(r, k, points); ++k) {
    auto& v = d.vertices[static_cast<std::size_t>(k)];
    // Only the first point is absolute in relative mode. After that, each coordinate is a DD
    // against the same coordinate of the previous vertex.
    if (raw || k == 0) {
      v.x = read_rd(r);
      v.y = read_rd(r);
    } else {
      const auto& prev = d.vertices[static_cast<std::size_t>(k - 1)];
      v.x = read_dd(r, prev.x);
      v.y = read_dd(r, prev.y);
    }
  }
  // Only the first `bulges` vertices get a bulge; the rest keep 0. Ids and widths below work the
  // same way.
  for (std::int64_t k = 0; more_items(r, k, bulges); ++k) {
    d.vertices[static_cast<std::size_t>(k)].bulge = r.read_bit_double();
  }
  for (std::int64_t k = 0; more_items(r, k, ids); ++k) {
    d.vertices[static_cast<std::size_t>(k)].vertex_id = r.read_bit_long();
  }
  for (std::int64_t k = 0; more_items(r, k, widths); ++k) {
    auto& v = d.vertices[static_cast<std::size_t>(k)];
    v.start_width = r.read_bit_double();
    v.end_width = r.read_bit_double();
  }
  return d;
}

DwgSplineData read_spline(DwgMergedReader& r, DxfVersion release) {
  DwgSplineData d;
  d.scenario = r.read_bit_long();
  if (release >= DxfVersion::AC1027) {
    d.spline_flags = r.read_bit_long();
    d.knot_parameter = r.read_bit_long();
    // From AC1027 the leading scenario is overwritten. Flag 0x8 with a knot parameter other than
    // 15 gives 2; anything else gives 1, for example flags 0x8 with knot parameter 15.
    d.scenario = ((d.spline_flags & 0x8) != 0 && d.knot_parameter != 15) ? 2 : 1;
  }
  d.degree = r.read_bit_long();

  // Any scenario other than 1 takes the fit layout. Before AC1027, values such as 0 or 3 are kept
  // as read.
  if (d.scenario == 1) {
    d.rational = r.read_bit();
    d.closed = r.read_bit();
    d.periodic = r.read_bit();
    d.knot_tolerance = r.read_bit_double();
    d.control_tolerance = r.read_bit_double();
    const std::int64_t knots = r.read_array_count();
    const std::int64_t controls = r.read_array_count();
    const bool weighted = r.read_bit();
    reserve_items(d.knots, knots, 2, r);
    for (std::int64_t k = 0; more_items(r, k, knots); ++k) d.knots.push_back(r.read_bit_double());
    reserve_items(d.control_points, controls, 6, r);
    // Weights are reserved and read only when the weighted bit is set. Each weight follows its own
    // control point in the stream.
    if (weighted) reserve_items(d.weights, controls, 8, r);
    for (std::int64_t k = 0; more_items(r, k, controls); ++k) {
      d.control_points.push_back(r.read_3bit_double());
      if (weighted) d.weights.push_back(r.read_bit_double());
    }
    return d;
  }

  d.fit_tolerance = r.read_bit_double();
  d.begin_tangent = r.read_3bit_double();
  d.end_tangent = r.read_3bit_double();
  const std::int64_t fits = r.read_array_count();
  reserve_items(d.fit_points, fits, 6, r);
  for (std::int64_t k = 0; more_items(r, k, fits); ++k) {
    d.fit_points.push_back(r.read_3bit_double());
  }
  // Only the flags word decides `closed` here. Before AC1027 that word stays 0, so fit-point
  // splines from those releases are never closed.
  d.closed = (d.spline_flags & 0x4) != 0;
  return d;
}

LwPolyline lwpolyline_from(const DwgLwPolylineData& in) {
  LwPolyline polyline;
  polyline.vertices.reserve(in.vertices.size());
  for (const auto& v : in.vertices) {
    polyline.vertices.push_back({Vector2(v.x, v.y), v.bulge, v.start_width, v.end_width, v.vertex_id});
  }
  polyline.constant_width = in.constant_width;
  polyline.elevation = in.elevation;
  polyline.thickness = in.thickness;
  polyline.normal = in.normal;
  // 0x100 and 0x200 are not among the `kLw` bits that decide what the record holds; they only
  // become entity flags.
  polyline.plinegen = (in.flags & 0x100) != 0;
  polyline.closed = (in.flags & 0x200) != 0;
  return polyline;
}

// Takes the data by rvalue and moves its four lists, so `in` must not be relied on afterwards.
Spline spline_from(DwgSplineData&& in) {
  Spline spline;
  spline.scenario = in.scenario;
  spline.degree = in.degree;
  spline.spline_flags = in.spline_flags;
  spline.spline_flags_bit1 = (in.spline_flags & 2) != 0;
  spline.knot_parameter = in.knot_parameter;
  spline.rational = in.rational;
  spline.closed = in.closed;
  spline.periodic = in.periodic;
  spline.knot_tolerance = in.knot_tolerance;
  spline.control_point_tolerance = in.control_tolerance;
  spline.fit_tolerance = in.fit_tolerance;
  spline.start_tangent = in.begin_tangent;
  spline.end_tangent = in.end_tangent;
  spline.knots = std::move(in.knots);
  spline.control_points = std::move(in.control_points);
  spline.weights = std::move(in.weights);
  spline.fit_points = std::move(in.fit_points);
  return spline;
}

}  // namespace draftkit::dwg::object_reader::entities
