// Splines and helices.
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// A list of points assembled from repeated X, Y, Z groups: every X starts a new point, and the
// previous one is kept when it had both X and Y.
struct PointList {
  // The list writes into a vector it does not own, and that vector must outlive the PointList.
  explicit PointList(std::vector<Vector3>& list) : out(&list) {}

  std::vector<Vector3>* out;
  PointAccumulator pending;
  bool started = false;

  void x(const DxfCodePair& pair) {
    // A new X closes the pending point first, so each point's values must come as X followed by
    // its Y and Z.
    flush();
    pending = PointAccumulator{};
    started = true;
    pending.set_x(pair);
  }
  void y(const DxfCodePair& pair) { pending.set_y(pair); }
  void z(const DxfCodePair& pair) { pending.set_z(pair); }
  void flush() {
    // A point missing Y is dropped, as are Y or Z pairs that came before any X; a missing Z
    // becomes 0.
    if (started && pending.has_x && pending.has_y) {
      out->push_back(Vector3{pending.x, pending.y, pending.has_z ? pending.z : 0.0});
    }
    started = false;
    pending = PointAccumulator{};
  }
};

// The spline codes shared by SPLINE and HELIX (outside the helix subclass).
struct SplineState {
  // The point lists keep pointers into the spline's own vectors, so the spline must outlive this
  // state.
  explicit SplineState(Spline& s) : spline(s), control(s.control_points), fit(s.fit_points) {}

  Spline& spline;
  PointList control;
  PointList fit;
  PointAccumulator start_tangent, end_tangent, normal;

  // Codes that keep their spline meaning in every context.
  bool take_always(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 13: end_tangent.set_x(pair); return true;
      case 23: end_tangent.set_y(pair); return true;
      case 33: end_tangent.set_z(pair); return true;
      case 43: set_real(pair, spline.control_point_tolerance); return true;
      case 44: set_real(pair, spline.fit_tolerance); return true;
      case 70:
        // A 70 that does not parse leaves every flag as it was, yet the pair is consumed. For
        // example, 11 is 1 + 2 + 8 and gives closed, periodic and planar.
        if (const auto v = pair_i16(pair)) {
          const auto bits = static_cast<std::uint16_t>(*v);
          spline.flags = bits;
          spline.closed = (bits & 1u) != 0;
          spline.periodic = (bits & 2u) != 0;
          spline.rational = (bits & 4u) != 0;
          spline.planar = (bits & 8u) != 0;
          spline.linear = (bits & 16u) != 0;
          if ((bits & 32u) != 0) spline.spline_flags |= 1;  // never cleared
        }
        return true;
      case 71:
        // The degree changes only when 71 parses; otherwise the Spline default stays, which the
        // tests expect to be 3.
        if (const auto v = pair_i16(pair)) spline.degree = *v;
        return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      default: return false;
    }
  }
  // Codes that the helix subclass reuses.
  bool take_curve(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 10: control.x(pair); return true;
      case 20: control.y(pair); return true;
      case 30: control.z(pair); return true;
      case 11: fit.x(pair); return true;
      case 21: fit.y(pair); return true;
      case 31: fit.z(pair); return true;
      case 12: start_tangent.set_x(pair); return true;
      case 22: start_tangent.set_y(pair); return true;
      case 32: start_tangent.set_z(pair); return true;
      case 40:
        // Each parsed 40 appends one knot in file order. An unreadable value is consumed and
        // skipped, so the knot count can be lower than the number of pairs.
        if (const auto v = pair.as_f64()) spline.knots.push_back(*v);
        return true;
      case 41:
        if (const auto v = pair.as_f64()) spline.weights.push_back(*v);
        return true;
      case 42: set_real(pair, spline.knot_tolerance); return true;
      default: return false;
    }
  }
  void finish() {
    // The flushes add the last pending control and fit points, which no later X closed; without
    // them the final point of each list would be lost.
    control.flush();
    fit.flush();
    start_tangent.finish(spline.start_tangent);
    end_tangent.finish(spline.end_tangent);
    normal.finish(spline.normal);
  }
};

}  // namespace

Result<Spline> read_spline_entity(SectionReader& reader) {
  Spline spline;
  SplineState state(spline);
  auto done = read_entity_pairs(reader, spline.common, [&](const DxfCodePair& pair) {
    // Look codes go straight into the common data, so a 62 after a 420 replaces the true colour.
    if (pair.raw_code() == 8 || pair.raw_code() == 62 || pair.raw_code() == 370) {
      return take_direct_look(pair, spline.common);
    }
    return state.take_always(pair) || state.take_curve(pair);
  });
  if (!done) return std::unexpected(std::move(done.error()));
  state.finish();
  return spline;
}

Result<Helix> read_helix_entity(SectionReader& reader) {
  Helix helix;
  SplineState state(helix.spline);
  PointAccumulator base, start, axis;
  // Tracks whether the pairs are inside the AcDbHelix subclass: only that exact marker text turns
  // it on, and any other 100 marker turns it off again.
  bool in_helix = false;
  auto done = read_entity_pairs(reader, helix.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (code == 8 || code == 62 || code == 370) return take_direct_look(pair, helix.common);
    if (code == 100) {
      in_helix = pair.text() == "AcDbHelix";
      return false;  // the marker itself goes on to the common codes, which ignore it
    }
    if (code == 280) {
      // Only 1 and 2 are kept as constraint types; any other parsed value, such as 3, becomes 0.
      if (const auto v = pair_i16(pair)) helix.constraint_type = *v == 1 || *v == 2 ? static_cast<std::uint8_t>(*v) : 0;
      return true;
    }
    if (code == 290) {
      // Any non-zero value reads as true.
      if (const auto v = pair_i16(pair)) helix.handedness = *v != 0;
      return true;
    }
    // The spline-wide codes keep priority inside the subclass too, so 70, 71, the end tangent and
    // the normal are never read as helix data.
    if (state.take_always(pair)) return true;
    // Outside the subclass, 10, 40 and the rest build the spline; inside it, the same codes fill
    // the helix axis and sizes below.
    if (!in_helix) return state.take_curve(pair);
    switch (code) {
      case 10: base.set_x(pair); return true;
      case 20: base.set_y(pair); return true;
      case 30: base.set_z(pair); return true;
      case 11: start.set_x(pair); return true;
      case 21: start.set_y(pair); return true;
      case 31: start.set_z(pair); return true;
      case 12: axis.set_x(pair); return true;
      case 22: axis.set_y(pair); return true;
      case 32: axis.set_z(pair); return true;
      case 40: set_real(pair, helix.radius); return true;
      case 41: set_real(pair, helix.turns); return true;
      case 42: set_real(pair, helix.turn_height); return true;
      case 90:
        if (const auto v = pair_i32(pair)) helix.major_version = *v;
        return true;
      case 91:
        if (const auto v = pair_i32(pair)) helix.maintenance_version = *v;
        return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // The spline's pending points are flushed here as well, so points read before the marker are
  // kept.
  state.finish();
  base.finish(helix.axis_base_point);
  start.finish(helix.start_point);
  axis.finish(helix.axis_vector);
  return helix;
}

}  // namespace draftkit::dxf
