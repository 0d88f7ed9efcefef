// DIMENSION (seven kinds chosen by its type code), ARC_DIMENSION and LARGE_RADIAL_DIMENSION.
#include <cmath>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/types/matrix.h"

namespace draftkit::dxf {
namespace {

// The points 10..17 of a dimension record, by the second digit of their codes.
struct DimensionPoints {
  // One accumulator per second digit: p[3] gathers codes 13, 23 and 33.
  PointAccumulator p[8];

  // Codes 1n, 2n, 3n for n in `first`..`last`.
  bool take(const DxfCodePair& pair, int first, int last) {
    // A code is taken only in 10..39 with its last digit in first..last. The tens digit picks the
    // axis: 25 sets the y of p[5], and 3n sets z.
    const std::int32_t code = pair.raw_code();
    const int n = code % 10;
    if (code < 10 || code > 39 || n < first || n > last) return false;
    switch (code / 10) {
      case 1: p[n].set_x(pair); return true;
      case 2: p[n].set_y(pair); return true;
      default: p[n].set_z(pair); return true;
    }
  }
  // A point counts as present only when both its x and y were read, which is the same rule finish
  // uses.
  bool present(int n) const noexcept { return p[n].has_x && p[n].has_y; }
  // An absent point comes back as a default Vector3.
  Vector3 at(int n) const noexcept {
    Vector3 v;
    p[n].finish(v);
    return v;
  }
};

// Attachment values 1..9 are kept, and any other value becomes 5.
std::uint8_t attachment(std::int16_t v) noexcept { return v >= 1 && v <= 9 ? static_cast<std::uint8_t>(v) : 5; }

}  // namespace

// All pairs are gathered first, then the kind is chosen from the type bits of code 70. The points
// are given the roles of that kind, and the shared base is filled last. Point 10 is read before
// the kind is known, so its meaning depends on the final type.
Result<Dimension> read_dimension_entity(SectionReader& reader) {
  EntityCommon common;
  HeldLook look;
  DimensionPoints pts;
  PointAccumulator normal;
  std::string text, block, style = "Standard";
  double leader_length = 0.0, spacing_factor = 1.0, measurement = 0.0;
  double rotation = 0.0, horizontal = 0.0, extension_angle = 0.0, text_rotation = 0.0;
  bool measured = false, user_positioned = false, x_type = true;
  std::uint8_t type = 0, attach = 5, spacing_style = 1;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    // Codes 10..16, 20..26 and 30..36 are points. Any other code reaches the switch.
    if (pts.take(pair, 0, 6)) return true;
    switch (pair.raw_code()) {
      case 1: text.assign(pair.text()); return true;
      case 2: block.assign(pair.text()); return true;
      case 3: style.assign(pair.text()); return true;
      case 8:
      case 62:
      // Layer, colour and lineweight go to `look`, which writes them onto the common part after it
      // has been moved into the base. take's result decides whether the pair counts as taken.
      case 370: return look.take(pair);
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      case 40: set_real(pair, leader_length); return true;
      case 41: set_real(pair, spacing_factor); return true;
      case 42:
        // The flag lets an explicit 42, even 0, replace the computed measurement.
        if (const auto v = pair.as_f64()) measurement = *v, measured = true;
        return true;
      case 50: set_degrees(pair, rotation); return true;
      case 51: set_degrees(pair, horizontal); return true;
      case 52: set_degrees(pair, extension_angle); return true;
      case 53: set_degrees(pair, text_rotation); return true;
      case 70:
        if (const auto v = pair_i16(pair)) {
          // The low four bits give the kind, and values 7..15 fall back to 0. Bit 128 marks a
          // user-placed text and bit 64 an X-type ordinate. For example, 70=166 is type 6,
          // user-placed and not X-type. Without a 70 pair, x_type stays true.
          const auto bits = static_cast<std::uint16_t>(*v);
          type = static_cast<std::uint8_t>(bits & 15u);
          if (type >= 7) type = 0;
          user_positioned = (bits & 128u) != 0;
          x_type = (bits & 64u) != 0;
        }
        return true;
      case 71:
        if (const auto v = pair_i16(pair)) attach = attachment(*v);
        return true;
      case 72: {
        const auto v = pair_i16(pair);
        // A 72 value that does not parse resets the spacing style to 1.
        spacing_style = v ? static_cast<std::uint8_t>(*v) : 1;
        return true;
      }
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));

  const Vector3 p10 = pts.at(0), p13 = pts.at(3), p14 = pts.at(4), p15 = pts.at(5), p16 = pts.at(6);
  // The computed fallback applies only when no 42 was read. An aligned dimension with 13=(0,0) and
  // 14=(3,4) measures 5.
  auto measure = [&](double fallback) { return measured ? measurement : fallback; };
  Dimension dimension = [&]() -> Dimension {
    switch (type) {
      case kDimensionTypeAligned: {
        DimensionAligned d;
        d.first_point = p13, d.second_point = p14, d.dimension_line_point = p10;
        d.extension_line_angle = extension_angle;
        d.base.measurement = measure((p14 - p13).length());
        return d;
      }
      case kDimensionTypeAngular2Line: {
        DimensionAngular2Ln d;
        d.arc_point = p16, d.first_line_start = p13, d.first_line_end = p14;
        d.second_line_start = p15, d.second_line_end = p10;
        d.base.measurement = measure(0.0);
        return d;
      }
      case kDimensionTypeDiameter: {
        DimensionDiameter d;
        d.first_point = p10, d.second_point = p15, d.leader_length = leader_length;
        d.base.measurement = measure((p10 - p15).length());
        return d;
      }
      case kDimensionTypeRadius: {
        DimensionRadius d;
        d.first_point = p15, d.second_point = p10, d.leader_length = leader_length;
        d.base.measurement = measure((p15 - p10).length());
        return d;
      }
      case kDimensionTypeAngular3Point: {
        DimensionAngular3Pt d;
        d.arc_point = p10, d.first_point = p13, d.second_point = p14, d.vertex = p15;
        d.base.measurement = measure(0.0);
        return d;
      }
      // The ordinate's measurement is always recomputed after the base is filled, so a 42 value
      // never reaches it.
      case kDimensionTypeOrdinate: {
        DimensionOrdinate d;
        d.first_point = p10, d.second_point = p13, d.leader_endpoint = p14, d.is_x_type = x_type;
        return d;
      }
      // Type 0, and any type not listed, is read as linear.
      default: {
        DimensionLinear d;
        d.first_point = p13, d.second_point = p14, d.dimension_line_point = p10;
        d.rotation = rotation, d.extension_line_angle = extension_angle;
        d.base.measurement = measure((p14 - p13).length());
        return d;
      }
    }
  }();

  // The base is filled only after the kind is built, so every kind gets the same common part,
  // texts and spacing.
  DimensionBase& base = dimension.base_mut();
  base.common = std::move(common);
  look.apply(base.common);
  base.text = std::move(text);
  base.dimension_style = std::move(style);
  base.block_name = std::move(block);
  base.text_rotation = text_rotation;
  base.horizontal_direction = horizontal;
  base.line_spacing_factor = spacing_factor;
  base.line_spacing_style = spacing_style;
  base.attachment_point = attach;
  base.user_text_position = user_positioned;
  // Points 11 and 12 are written only when their x and y were read, so otherwise the base keeps
  // its own defaults.
  pts.p[1].finish(base.text_middle_point);
  pts.p[2].finish(base.insertion_point);
  normal.finish(base.normal);
  // A radius dimension keeps point 10 only as its centre.
  if (type != kDimensionTypeRadius) base.definition_point = p10;

  // The vector from the first to the second point is projected onto the object coordinate system
  // (OCS) axes of the normal and turned by the horizontal direction. An X-type ordinate takes
  // |x·cos − y·sin|, any other |x·sin + y·cos|. With world axes, direction 0 and the points (2,0)
  // and (5,4), an X-type measures 3 and a Y-type 4.
  if (auto* ordinate = std::get_if<DimensionOrdinate>(&dimension.value)) {
    const Vector3 d = ordinate->second_point - ordinate->first_point;
    const Matrix3 axes = Matrix3::arbitrary_axis(base.normal);
    const double x = d.dot(axes.column(0));
    const double y = d.dot(axes.column(1));
    const double c = std::cos(base.horizontal_direction);
    const double s = std::sin(base.horizontal_direction);
    base.measurement = ordinate->is_x_type ? std::fabs(x * c - y * s) : std::fabs(x * s + y * c);
  }
  return dimension;
}

// The name is compared with "ARC_DIMENSION" ignoring letter case, so "arc_dimension" reads as an
// arc dimension. Any other name is read as a large radial dimension.
Result<Dimension> read_arc_dimension_entity(SectionReader& reader, std::string_view name) {
  bool arc = name.size() == 13;
  for (std::size_t i = 0; arc && i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    arc = c == "ARC_DIMENSION"[i];
  }
  DimensionBase base(arc ? kDimensionTypeArc : kDimensionTypeLargeRadial);
  DimensionPoints pts;
  std::string subclass;
  double start = 0.0, end = 0.0, jog = 0.0;
  bool partial = false, leader = false;
  // Codes 1, 40, 41, 42, 44, 53, 70, 71 and 72 mean different things under each subclass, so the
  // latest 100 marker decides how they are read.
  auto under = [&](std::string_view marker) { return subclass == marker; };
  auto done = read_entity_pairs(reader, base.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Codes ending in 2 are kept from the points, so 12, 22 and 32 are never read as point 2.
    // Points 10..17 are taken otherwise.
    if (code % 10 != 2 && pts.take(pair, 0, 7)) return true;
    switch (code) {
      case 1:
        if (!under("AcDbDimension")) return false;
        base.text.assign(pair.text());
        return true;
      case 2: base.block_name.assign(pair.text()); return true;
      case 3: base.dimension_style.assign(pair.text()); return true;
      case 8: base.common.layer.assign(pair.text()); return true;
      // Normal components are written as each pair comes. A bad value gives 0, or 1 for z.
      case 210: base.normal.x = real_or(pair, 0.0); return true;
      case 220: base.normal.y = real_or(pair, 0.0); return true;
      case 230: base.normal.z = real_or(pair, 1.0); return true;
      case 40:
        // Under AcDbArcDimension, 40 is the start angle. Under AcDbRadialDimensionLarge, it is the
        // jog angle. Both are kept as read, while 53 is turned from degrees to radians.
        if (under("AcDbArcDimension")) return start = real_or(pair, 0.0), true;
        if (under("AcDbRadialDimensionLarge")) return jog = real_or(pair, 0.0), true;
        return false;
      case 41:
        if (!under("AcDbArcDimension")) return false;
        end = real_or(pair, 0.0);
        return true;
      case 42:
        if (!under("AcDbDimension")) return false;
        base.measurement = real_or(pair, 0.0);
        return true;
      case 44:
        if (!under("AcDbDimension")) return false;
        base.line_spacing_factor = real_or(pair, 1.0);
        return true;
      case 53:
        if (!under("AcDbDimension")) return false;
        base.text_rotation = real_or(pair, 0.0) * kDegreesToRadians;
        return true;
      case 70: {
        const auto v = pair_i16(pair);
        if (under("AcDbDimension")) {
          if (v) base.user_text_position = (static_cast<std::uint16_t>(*v) & 128u) != 0;
          return true;
        }
        if (under("AcDbArcDimension")) return partial = v && *v != 0, true;
        return false;
      }
      case 71: {
        const auto v = pair_i16(pair);
        // Under AcDbDimension, an attachment that is unreadable or out of range becomes 5. Under
        // AcDbArcDimension, 71 marks whether the dimension has a leader.
        if (under("AcDbDimension")) return base.attachment_point = v ? attachment(*v) : 5, true;
        if (under("AcDbArcDimension")) return leader = v && *v != 0, true;
        return false;
      }
      case 72:
        if (!under("AcDbDimension")) return false;
        if (const auto v = pair_i16(pair)) {
          base.line_spacing_style = static_cast<std::uint8_t>(*v);
        } else {
          base.line_spacing_style = 1;
        }
        return true;
      case 100: subclass.assign(pair.text()); return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Points 10 and 11 replace the base's values only when both x and y were read.
  if (pts.present(0)) base.definition_point = pts.at(0);
  if (pts.present(1)) base.text_middle_point = pts.at(1);
  if (arc) {
    DimensionArc d;
    d.base = std::move(base);
    // The first point copies the definition point, which stays at the base's default when 10 was
    // absent.
    d.first_point = d.base.definition_point;
    d.arc_point_1 = pts.at(3);
    d.arc_point_2 = pts.at(4);
    d.arc_center = pts.at(5);
    d.start_angle = start;
    d.end_angle = end;
    d.leader_point_1 = pts.at(6);
    d.leader_point_2 = pts.at(7);
    d.is_partial = partial;
    d.has_leader = leader;
    return Dimension(std::move(d));
  }
  // For a large radial dimension, point 15 is the chord point, 14 the jog point and 13 the
  // override centre.
  DimensionLargeRadial d;
  d.base = std::move(base);
  d.chord_point = pts.at(5);
  d.jog_angle = jog;
  d.jog_point = pts.at(4);
  d.override_center = pts.at(3);
  return Dimension(std::move(d));
}

}  // namespace draftkit::dxf
