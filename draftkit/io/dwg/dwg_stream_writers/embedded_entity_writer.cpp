/*
 * Turns an embedded entity back into DWG bits plus its type code. Raw and solid-body entities come
 * back without writing anything, and a region goes through the object writer's solid-model writer.
 * Every other kind is written by the Encoder visitor into one bit writer, and each operator
 * returns the type code. The bit count is taken before flushing, so it excludes the zero padding
 * that completes the last byte.
 */
#include "draftkit/io/dwg/dwg_stream_writers/embedded_entity_writer.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"
#include "draftkit/io/dwg/dwg_stream_writers/object_writer.h"
#include "draftkit/types/matrix.h"

namespace draftkit::dwg {
namespace {

// A centre stored in the object coordinates of `normal`, back in world coordinates.
Vector3 world_centre(Vector3 centre, Vector3 normal) {
  return Matrix3::arbitrary_axis(normal) * centre;
}

void write_spline(DwgBitWriter& w, const Spline& s) {
  const DxfVersion release = w.release();
  // Fit data (form 2) is used only when fit points exist, and from AC1027 not when knot_parameter
  // is 15; otherwise the control-point form (1) is written.
  const bool fit_data =
      !s.fit_points.empty() && !(release >= DxfVersion::AC1027 && s.knot_parameter == 15);
  w.write_bit_long(fit_data ? 2 : 1);
  // Only AC1027 and later carry the spline flags and knot parameter, placed between the form code
  // and the degree.
  if (release >= DxfVersion::AC1027) {
    w.write_bit_long(static_cast<std::uint32_t>(s.spline_flags));
    w.write_bit_long(static_cast<std::uint32_t>(s.knot_parameter));
  }
  std::int32_t degree = s.degree;
  std::vector<double> clamped;
  const std::vector<double>* knots = &s.knots;
  // A control-point spline with no stored knots gets clamped knots, and the degree returned with
  // them replaces s.degree in the output. The knot count written below then matches the list
  // written.
  if (!fit_data && knots->empty() && !s.control_points.empty()) {
    std::tie(degree, clamped) = Spline::clamped_knots_with_degree(s.degree, s.control_points.size());
    knots = &clamped;
  }
  w.write_bit_long(static_cast<std::uint32_t>(degree));
  if (fit_data) {
    w.write_bit_double(s.fit_tolerance);
    w.write_3bit_double(s.start_tangent);
    w.write_3bit_double(s.end_tangent);
    w.write_bit_long(static_cast<std::uint32_t>(s.fit_points.size()));
    for (const Vector3& p : s.fit_points) w.write_3bit_double(p);
    // The fit form ends here: no flags, knots or control points follow.
    return;
  }
  w.write_bit(s.rational);
  w.write_bit(s.closed);
  w.write_bit(s.periodic);
  w.write_bit_double(s.knot_tolerance);
  w.write_bit_double(s.control_point_tolerance);
  w.write_bit_long(static_cast<std::uint32_t>(knots->size()));
  w.write_bit_long(static_cast<std::uint32_t>(s.control_points.size()));
  // When any weights are stored, a weight follows each control point; points past the end of the
  // weights list get 1.0.
  const bool weighted = !s.weights.empty();
  w.write_bit(weighted);
  for (const double k : *knots) w.write_bit_double(k);
  for (std::size_t i = 0; i < s.control_points.size(); ++i) {
    w.write_3bit_double(s.control_points[i]);
    if (weighted) w.write_bit_double(i < s.weights.size() ? s.weights[i] : 1.0);
  }
}

void write_lwpolyline(DwgBitWriter& w, const LwPolyline& p) {
  // any tests a predicate over all vertices; each optional per-vertex array is written only when
  // some vertex has a non-default value.
  const auto any = [&](auto field) {
    return std::any_of(p.vertices.begin(), p.vertices.end(), field);
  };
  const bool bulges = any([](const LwVertex& v) { return v.bulge != 0.0; });
  const bool widths = any([](const LwVertex& v) { return v.start_width != 0.0 || v.end_width != 0.0; });
  const bool ids = any([](const LwVertex& v) { return v.vertex_id != 0; });
  // The flag bits decide which optional fields follow. For example, a closed polyline with a bulge
  // on some vertex and defaults elsewhere gives 0x200 | 0x10 = 0x210. plinegen and closed (0x100,
  // 0x200) only set bits and add no data.
  std::uint16_t flags = 0;
  if (p.normal != Vector3::unit_z()) flags |= 0x1;
  if (p.thickness != 0.0) flags |= 0x2;
  if (p.constant_width != 0.0) flags |= 0x4;
  if (p.elevation != 0.0) flags |= 0x8;
  if (bulges) flags |= 0x10;
  if (widths) flags |= 0x20;
  if (p.plinegen) flags |= 0x100;
  if (p.closed) flags |= 0x200;
  if (ids) flags |= 0x400;
  w.write_bit_short(flags);
  // The optional scalars follow in the order width, elevation, thickness, normal, not in flag-bit
  // order.
  if (flags & 0x4) w.write_bit_double(p.constant_width);
  if (flags & 0x8) w.write_bit_double(p.elevation);
  if (flags & 0x2) w.write_bit_double(p.thickness);
  if (flags & 0x1) w.write_3bit_double(p.normal);
  const auto count = static_cast<std::uint32_t>(p.vertices.size());
  w.write_bit_long(count);
  // The extra counts and the arrays below both follow the order bulges, ids, widths, after the
  // vertex count and the locations.
  if (bulges) w.write_bit_long(count);
  if (ids) w.write_bit_long(count);
  if (widths) w.write_bit_long(count);
  // Locations are two raw doubles each, not bit-coded, so every vertex takes 128 bits.
  for (const LwVertex& v : p.vertices) w.write_2raw_double(v.location);
  if (bulges) {
    for (const LwVertex& v : p.vertices) w.write_bit_double(v.bulge);
  }
  if (ids) {
    for (const LwVertex& v : p.vertices) w.write_bit_long(static_cast<std::uint32_t>(v.vertex_id));
  }
  if (widths) {
    for (const LwVertex& v : p.vertices) {
      w.write_bit_double(v.start_width);
      w.write_bit_double(v.end_width);
    }
  }
}

// Writes one entity kind's fields into w and returns its DWG type code; the caller takes the bit
// length afterwards.
struct Encoder {
  DwgBitWriter& w;

  std::uint32_t operator()(const Point& p) const {
    w.write_3bit_double(p.location);
    w.write_bit_double(p.thickness);
    w.write_3bit_double(p.normal);
    w.write_bit_double(p.x_axis_angle);
    return 27;
  }
  std::uint32_t operator()(const Line& l) const {
    w.write_3bit_double(l.start);
    w.write_3bit_double(l.end);
    w.write_3bit_double(l.normal);
    return 19;
  }
  std::uint32_t operator()(const Arc& a) const {
    // Arc and circle write the centre converted by world_centre, while the ellipse writes e.center
    // as stored.
    w.write_3bit_double(world_centre(a.center, a.normal));
    w.write_bit_double(a.radius);
    w.write_3bit_double(a.normal);
    w.write_bit_double(a.start_angle);
    w.write_bit_double(a.end_angle);
    return 17;
  }
  std::uint32_t operator()(const Circle& c) const {
    w.write_3bit_double(world_centre(c.center, c.normal));
    w.write_bit_double(c.radius);
    w.write_3bit_double(c.normal);
    return 18;
  }
  std::uint32_t operator()(const Ellipse& e) const {
    w.write_3bit_double(e.center);
    w.write_3bit_double(e.major_axis);
    w.write_3bit_double(e.normal);
    w.write_bit_double(e.ratio);
    w.write_bit_double(e.start_parameter);
    w.write_bit_double(e.end_parameter);
    return 35;
  }
  std::uint32_t operator()(const Spline& s) const {
    write_spline(w, s);
    return 36;
  }
  std::uint32_t operator()(const LwPolyline& p) const {
    write_lwpolyline(w, p);
    return 77;
  }
  std::uint32_t operator()(const Ray& r) const {
    w.write_3bit_double(r.base_point);
    w.write_3bit_double(r.direction);
    return 40;
  }
  std::uint32_t operator()(const XLine& x) const {
    w.write_3bit_double(x.base_point);
    w.write_3bit_double(x.direction);
    return 41;
  }
  // Handled before the visit.
  std::uint32_t operator()(const Region&) const { return 37; }
  // These return the stored type code so that std::visit covers every alternative; they write no
  // bits.
  std::uint32_t operator()(const EmbeddedEntity::AcisBody& b) const { return b.type_code; }
  std::uint32_t operator()(const EmbeddedEntity::Raw& r) const { return r.type_code; }
};

}  // namespace

Result<EncodedEntity> encode_embedded_entity(const EmbeddedEntity& entity, DwgVersion family,
                                             DxfVersion release) {
  // A raw entity is returned byte for byte with its own bit count, so any bits past bit_count in
  // its last byte stay as given.
  if (const auto* raw = std::get_if<EmbeddedEntity::Raw>(&entity.value)) {
    return EncodedEntity{raw->bytes, raw->bit_count, raw->type_code};
  }
  if (const auto* body = std::get_if<EmbeddedEntity::AcisBody>(&entity.value)) {
    // A solid body yields no bits at all, whatever its ACIS data holds.
    return EncodedEntity{{}, 0, body->type_code};
  }
  if (const auto* region = std::get_if<Region>(&entity.value)) {
    // This object writer is built from release alone, so the family argument has no effect on a
    // region; a release the writer cannot place fails here.
    auto writer = DwgObjectWriter::create(release);
    if (!writer) return std::unexpected(std::move(writer.error()));
    // embedded = true keeps material handles in the main stream and always writes the second
    // modeler-data block, so the whole region ends up in main.
    write_acis_data(*writer, region->center, region->acis, true);
    const DwgBitWriter& main = writer->writer().main();
    // The snapshot includes the partly filled last byte without flushing; bit_length gives the
    // exact length.
    return EncodedEntity{main.to_bytes_snapshot(), main.bit_length(), 37};
  }
  DwgBitWriter w(family, release);
  const std::uint32_t type_code = std::visit(Encoder{w}, entity.value);
  // Read before flush, since flush pads the last byte and the count must stop at the last written
  // bit.
  const std::uint64_t bits = w.bit_length();
  w.flush();
  return EncodedEntity{w.buffer(), bits, type_code};
}

}  // namespace draftkit::dwg
