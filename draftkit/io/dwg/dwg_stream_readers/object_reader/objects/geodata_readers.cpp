/*
 * Decodes the bodies of GEODATA, SPATIAL_FILTER, IMAGEDEF, RASTERVARIABLES, underlay definitions
 * and DBCOLOR records. read_geodata branches on the stored version: version 1 has its own field
 * order and trailing extras, and every other version uses the second layout. Both layouts share
 * the observation tags and the mesh, which read_geo_mesh fills through mesh_count's capped counts.
 * read_book_color rebuilds a Color, either from an index number before AC1018 or from a packed
 * value whose top byte selects the kind.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/geodata_readers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draftkit/document/color_word.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::more_items;
using entities::detail::read_bs;

// A mesh count through the guard, capped; the reservation is bounded by the bits an entry needs.
template <class T>
std::int64_t mesh_count(DwgMergedReader& r, std::vector<T>& list, std::int64_t min_bits) {
  // A count above the cap is cut to it, and the rest of that list stays in the stream. The next
  // read therefore takes leftover point data as the face count.
  const std::int64_t count = std::min(r.read_array_count(), kMaxGeoMeshEntries);
  entities::detail::reserve_items(list, count, min_bits, r);
  return count;
}

void read_geo_mesh(DwgMergedReader& r, GeoData& g) {
  // A point is two raw 2D vectors, four 64-bit doubles, so it needs at least 256 bits.
  const std::int64_t points = mesh_count(r, g.mesh_points, 4 * 64);
  for (std::int64_t k = 0; more_items(r, k, points); ++k) {
    GeoDataMeshPoint p;
    p.source = r.read_2raw_double();
    p.destination = r.read_2raw_double();
    g.mesh_points.push_back(p);
  }
  // A face is three bit longs, each at least 2 bits.
  const std::int64_t faces = mesh_count(r, g.mesh_faces, 3 * 2);
  for (std::int64_t k = 0; more_items(r, k, faces); ++k) {
    GeoDataMeshFace f;
    for (std::int32_t& index : f.indices) index = r.read_bit_long();
    g.mesh_faces.push_back(f);
  }
}

void read_scale_estimation(DwgMergedReader& r, GeoData& g) {
  g.scale_estimation_method = r.read_bit_long();
  g.user_scale_factor = r.read_bit_double();
  g.sea_level_correction = r.read_bit();
  g.sea_level_elevation = r.read_bit_double();
  g.coordinate_projection_radius = r.read_bit_double();
}

// Slot k fills version1_reals[2k] and [2k+1]; slots 0 to 3 cover indices 0 to 7.
void read_pair(DwgMergedReader& r, GeoData& g, std::size_t slot) {
  const Vector2 v = r.read_2raw_double();
  g.version1_reals[2 * slot] = v.x;
  g.version1_reals[2 * slot + 1] = v.y;
}

}  // namespace

std::uint32_t dwg_color_value(const Color& color) noexcept {
  return static_cast<std::uint32_t>(encode_color_word(color));
}

GeoData read_geodata(DwgMergedReader& r) {
  GeoData g;
  g.version = r.read_bit_long();
  g.host_block = r.read_handle();
  g.coordinate_type = r.read_bit_short();
  // Any version other than 1 takes the second layout.
  const bool first_layout = g.version == 1;
  if (first_layout) {
    g.reference_point = r.read_3bit_double();
    // Version 1 stores one units value for both axes.
    g.horizontal_units = g.vertical_units = r.read_bit_long();
    g.design_point = r.read_3bit_double();
    g.version1_point = r.read_3bit_double();
    g.up_direction = r.read_3bit_double();
    // The stored value is converted by pi/2 minus the value into the angle of the north vector.
    // For example, a stored pi/2 gives angle 0 and north (1, 0).
    const double angle = std::numbers::pi / 2 - r.read_bit_double();
    g.north_direction = {std::cos(angle), std::sin(angle)};
    g.version1_scale = r.read_3bit_double();
    g.coordinate_system_definition = r.read_text();
    g.geo_rss_tag = r.read_text();
    // As with the units, a single scale serves both axes.
    g.horizontal_unit_scale = g.vertical_unit_scale = r.read_bit_double();
    for (std::string& text : g.version1_texts) text = r.read_text();
  } else {
    g.design_point = r.read_3bit_double();
    g.reference_point = r.read_3bit_double();
    g.horizontal_unit_scale = r.read_bit_double();
    g.horizontal_units = r.read_bit_long();
    g.vertical_unit_scale = r.read_bit_double();
    g.vertical_units = r.read_bit_long();
    g.up_direction = r.read_3bit_double();
    // The second layout stores north as a raw vector, used as is.
    g.north_direction = r.read_2raw_double();
    // In this layout the scale estimation comes before the texts; version 1 reads it last.
    read_scale_estimation(r, g);
    g.coordinate_system_definition = r.read_text();
    g.geo_rss_tag = r.read_text();
  }
  g.observation_from_tag = r.read_text();
  g.observation_to_tag = r.read_text();
  g.observation_coverage_tag = r.read_text();
  read_geo_mesh(r, g);
  if (first_layout) {
    g.version1_flags[0] = r.read_bit();
    g.version1_flags[1] = r.read_bit();
    read_pair(r, g, 0);
    read_pair(r, g, 1);
    g.version1_integers[0] = r.read_bit_long();
    g.version1_integers[1] = r.read_bit_long();
    g.version1_flags[2] = r.read_bit();
    read_pair(r, g, 2);
    read_pair(r, g, 3);
    g.version1_flags[3] = r.read_bit();
    // The last two reals are bit doubles, not raw pairs, and fill indices 8 and 9.
    g.version1_reals[8] = r.read_bit_double();
    g.version1_reals[9] = r.read_bit_double();
    read_scale_estimation(r, g);
  }
  return g;
}

SpatialFilter read_spatial_filter(DwgMergedReader& r) {
  SpatialFilter f;
  // The boundary count is a bit short passed through the same guard as other arrays. Each point is
  // two raw doubles, 128 bits.
  const std::int64_t count = r.check_array_count(r.read_bit_short());
  entities::detail::reserve_items(f.boundary, count, 128, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) f.boundary.push_back(r.read_2raw_double());
  f.normal = r.read_3bit_double();
  f.origin = r.read_3bit_double();
  f.display_boundary = r.read_bit_short() != 0;
  f.front_clip_enabled = r.read_bit_short() != 0;
  // The front clip flag is kept, and its distance is read only when the flag is set.
  if (f.front_clip_enabled) f.front_clip = r.read_bit_double();
  // The back clip flag is not stored; a nonzero flag only brings its distance.
  if (r.read_bit_short() != 0) f.back_clip = r.read_bit_double();
  // Twelve values for each transform, read back to back.
  for (double& v : f.inverse_block_transform) v = r.read_bit_double();
  for (double& v : f.clip_transform) v = r.read_bit_double();
  return f;
}

DwgImageDefinitionData read_image_definition(DwgMergedReader& r) {
  DwgImageDefinitionData d;
  d.class_version = r.read_bit_long();
  d.image_size = r.read_2raw_double();
  d.file_path = r.read_text();
  d.is_loaded = r.read_bit();
  d.resolution_units = r.read_byte();
  d.pixel_size = r.read_2raw_double();
  return d;
}

DwgRasterVariablesData read_raster_variables(DwgMergedReader& r) {
  DwgRasterVariablesData d;
  d.class_version = r.read_bit_long();
  d.display_frame = read_bs(r);
  d.display_quality = read_bs(r);
  d.units = read_bs(r);
  return d;
}

DwgUnderlayDefinitionData read_underlay_definition(DwgMergedReader& r) {
  DwgUnderlayDefinitionData d;
  d.file_name = r.read_text();
  d.sheet_name = r.read_text();
  return d;
}

DwgBookColorData read_book_color(DwgMergedReader& r) {
  DwgBookColorData d;
  const std::int16_t number = r.read_bit_short();
  // This compares the record's release, not the family. Older records hold only an index, and the
  // packed value is derived from it; index 5 gives 0xC3000005.
  if (r.release() < DxfVersion::AC1018) {
    d.color = Color::from_index(number);
    d.value = dwg_color_value(d.color);
    return d;
  }
  d.value = static_cast<std::uint32_t>(r.read_bit_long());
  const std::uint8_t names = r.read_byte();
  // Bit 1 of the names byte selects the colour name and bit 2 the book name, in that order.
  if ((names & 1) != 0) d.color_name = r.read_text();
  if ((names & 2) != 0) d.book_name = r.read_text();
  const auto low = static_cast<std::uint8_t>(d.value & 0xFF);
  switch (d.value >> 24) {
    case 0xC0:
      d.color = Color::by_layer();
      break;
    case 0xC1:
      d.color = Color::by_block();
      break;
    case 0xC3:
      // An index of 0 falls back to by-block.
      d.color = low != 0 ? Color::index(low) : Color::by_block();
      break;
    case 0xC8:
      d.color = Color::none();
      break;
    // Every other top byte, 0xC2 included, is taken as RGB. For example, 0xC2FF8000 gives (255,
    // 128, 0).
    default:
      d.color = Color::rgb(static_cast<std::uint8_t>(d.value >> 16),
                           static_cast<std::uint8_t>(d.value >> 8), low);
      break;
  }
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
