// Body readers of the objects that place a drawing in the world or point at outside data:
// geographic data, spatial (clip) filters, image definitions, raster variables, underlay
// definitions and colour-book colours.
//
// Each takes the record's merged reader standing just after the common non-entity data and never
// fails: short data read as zeros and a count the record cannot hold gives an empty list.
#pragma once

#include <cstdint>
#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/objects/other_objects.h"
#include "draftkit/types/color.h"

namespace draftkit::dwg::object_reader::objects {

// A GEODATA mesh list keeps at most this many entries; the rest stay unread.
inline constexpr std::int64_t kMaxGeoMeshEntries = 50'000;

// IMAGEDEF
struct DwgImageDefinitionData {
  std::int32_t class_version = 0;
  Vector2 image_size;  // pixels, as stored
  std::string file_path;
  bool is_loaded = false;
  std::uint8_t resolution_units = 0;
  Vector2 pixel_size;
};

// RASTERVARIABLES
struct DwgRasterVariablesData {
  std::int32_t class_version = 0;
  std::uint16_t display_frame = 0;
  std::uint16_t display_quality = 0;
  std::uint16_t units = 0;
};

// PDFDEFINITION, DWFDEFINITION, DGNDEFINITION
struct DwgUnderlayDefinitionData {
  std::string file_name;
  std::string sheet_name;
};

// DBCOLOR
struct DwgBookColorData {
  std::string color_name;
  std::string book_name;
  Color color;
  std::uint32_t value = 0;  // the colour as a DWG colour value
};

// The DWG colour value of a colour: the kind in the top byte, an index or RGB below.
std::uint32_t dwg_color_value(const Color& color) noexcept;

// The handles, scalars, texts and mesh of a GEODATA record; the fields only the version-1 layout
// carries keep their defaults in any other version.
GeoData read_geodata(DwgMergedReader& r);
// The boundary, clip distances and two 12-value transforms of a SPATIAL_FILTER record.
SpatialFilter read_spatial_filter(DwgMergedReader& r);
DwgImageDefinitionData read_image_definition(DwgMergedReader& r);
DwgRasterVariablesData read_raster_variables(DwgMergedReader& r);
DwgUnderlayDefinitionData read_underlay_definition(DwgMergedReader& r);
DwgBookColorData read_book_color(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::objects
