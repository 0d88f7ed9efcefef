/*
 * Reads dimension entity bodies. read_common_dimension_data decodes the part all dimensions share.
 * AC24 adds a leading class version byte, AC15 adds attachment, line spacing and actual
 * measurement, and AC21 adds three flag bits. The shared part ends with the clone insertion point
 * and two handles in every family. Each kind-specific reader calls it first and then reads its own
 * definition points in stored order, which is not the same order for every kind.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/dimension.h"

namespace draftkit::dwg::object_reader::entities {

DwgCommonDimensionData read_common_dimension_data(DwgMergedReader& r, DwgVersion family) {
  DwgCommonDimensionData d;
  // Only AC24 and later begin with the class version byte; earlier it stays 0.
  if (family >= DwgVersion::AC24) d.class_version = r.read_byte();
  d.extrusion = r.read_3bit_double();
  // The text midpoint is a 2RD, so it has no z; the elevation follows as its own value.
  d.text_midpoint = r.read_2raw_double();
  d.elevation = r.read_bit_double();
  d.flags = r.read_byte();
  d.user_text = r.read_text();
  d.text_rotation = r.read_bit_double();
  d.horizontal_direction = r.read_bit_double();
  d.insert_scale = r.read_3bit_double();
  d.insert_rotation = r.read_bit_double();
  // Before AC15 these four fields are not stored and keep their struct defaults, e.g. a line
  // spacing factor of 1.0.
  if (family >= DwgVersion::AC15) {
    d.attachment_point = r.read_bit_short();
    d.line_spacing_style = r.read_bit_short();
    d.line_spacing_factor = r.read_bit_double();
    d.actual_measurement = r.read_bit_double();
  }
  // The three flag bits appear only from AC21.
  if (family >= DwgVersion::AC21) {
    d.extra_flag = r.read_bit();
    d.flip_arrow_1 = r.read_bit();
    d.flip_arrow_2 = r.read_bit();
  }
  // The clone insertion point and both handles close the shared part in every family. The
  // dimension style handle comes before the anonymous block handle.
  d.clone_insertion_point = r.read_2raw_double();
  d.dimension_style_handle = r.read_handle();
  d.anonymous_block_handle = r.read_handle();
  return d;
}

DwgDimensionOrdinateData read_dimension_ordinate(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionOrdinateData d;
  d.common = read_common_dimension_data(r, family);
  d.point10 = r.read_3bit_double();
  d.point13 = r.read_3bit_double();
  d.point14 = r.read_3bit_double();
  // Only a byte of exactly 1 sets x_type; 0 or any other value leaves it false.
  d.x_type = r.read_byte() == 1;
  return d;
}

DwgDimensionLinearData read_dimension_linear(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionLinearData d;
  d.common = read_common_dimension_data(r, family);
  // The stored order is 13, 14, 10, unlike the ordinate and angular layouts, where 10 comes first.
  d.point13 = r.read_3bit_double();
  d.point14 = r.read_3bit_double();
  d.point10 = r.read_3bit_double();
  d.oblique_angle = r.read_bit_double();
  d.rotation = r.read_bit_double();
  return d;
}

DwgDimensionAlignedData read_dimension_aligned(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionAlignedData d;
  d.common = read_common_dimension_data(r, family);
  d.point13 = r.read_3bit_double();
  d.point14 = r.read_3bit_double();
  d.point10 = r.read_3bit_double();
  d.oblique_angle = r.read_bit_double();
  return d;
}

DwgDimensionAngular3ptData read_dimension_angular_3pt(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionAngular3ptData d;
  d.common = read_common_dimension_data(r, family);
  d.point10 = r.read_3bit_double();
  d.point13 = r.read_3bit_double();
  d.point14 = r.read_3bit_double();
  d.point15 = r.read_3bit_double();
  return d;
}

DwgDimensionAngular2lnData read_dimension_angular_2ln(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionAngular2lnData d;
  d.common = read_common_dimension_data(r, family);
  // Point 16 is a 2RD and comes first, before four 3BD points that end with point 10.
  d.point16 = r.read_2raw_double();
  d.point13 = r.read_3bit_double();
  d.point14 = r.read_3bit_double();
  d.point15 = r.read_3bit_double();
  d.point10 = r.read_3bit_double();
  return d;
}

DwgDimensionRadiusData read_dimension_radius(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionRadiusData d;
  d.common = read_common_dimension_data(r, family);
  d.point10 = r.read_3bit_double();
  d.point15 = r.read_3bit_double();
  d.leader_length = r.read_bit_double();
  return d;
}

DwgDimensionArcData read_dimension_arc(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionArcData d;
  d.common = read_common_dimension_data(r, family);
  // The stream holds four 3BD points, a bit, two doubles, a bit and two more points, in that
  // order.
  for (auto& p : d.definition_points) p = r.read_3bit_double();
  d.first_flag = r.read_bit();
  d.parameters[0] = r.read_bit_double();
  d.parameters[1] = r.read_bit_double();
  d.second_flag = r.read_bit();
  for (auto& p : d.points) p = r.read_3bit_double();
  return d;
}

DwgDimensionLargeRadialData read_dimension_large_radial(DwgMergedReader& r, DwgVersion family) {
  DwgDimensionLargeRadialData d;
  d.common = read_common_dimension_data(r, family);
  // Two points come before the value and two after it.
  for (auto& p : d.first_points) p = r.read_3bit_double();
  d.value = r.read_bit_double();
  for (auto& p : d.second_points) p = r.read_3bit_double();
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
