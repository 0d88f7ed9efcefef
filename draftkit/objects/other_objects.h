// The remaining object records: image and underlay definitions, display variables, colour-book
// colours, clip filters, geographic data, materials, the small data objects and the raw
// fallback for objects no reader understands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/objects/object_common.h"
#include "draftkit/objects/styles.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// ObjectType::ImageDefinition.
struct ImageDefinition {
  std::string file_path;
  Handle handle;
  Handle owner;
  std::uint32_t width_pixels = 0;
  std::uint32_t height_pixels = 0;
  double pixel_width = 0.0;
  double pixel_height = 0.0;
  std::int32_t class_version = 0;
  bool is_loaded = false;
  std::uint8_t resolution_units = 0;  // 0 none, 2 centimetres, 5 inches

  // Resolution units as stored from a file: 0, 2 and 5 are kept, anything else becomes 0.
  static std::uint8_t resolution_units_from(std::int64_t value) noexcept;
};

// ObjectType::ImageDefinitionReactor.
struct ImageDefinitionReactor {
  Handle handle;
  Handle owner;
  std::uint64_t class_version = 0;  // both readers leave it 0
};

// ObjectType::UnderlayDefinition: a PDF, DWF or DGN file definition.
struct UnderlayDefinition {
  static constexpr std::uint8_t kPdf = 0;
  static constexpr std::uint8_t kDwf = 1;
  static constexpr std::uint8_t kDgn = 2;

  std::string file_name;
  std::string sheet_name;
  std::string name;  // a third text the DWG record does not carry
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  bool not_loaded = false;
  std::uint8_t kind = kPdf;

  // 0, 1 or 2 for "PDFDEFINITION", "DWFDEFINITION", "DGNDEFINITION"; none for other names.
  static std::optional<std::uint8_t> kind_from_name(std::string_view object_name) noexcept;
};

// ObjectType::RasterVariables.
struct RasterVariables {
  Handle handle;
  Handle owner;
  std::int32_t class_version = 0;
  std::int16_t display_frame = 1;
  std::int16_t display_quality = 1;
  std::int16_t units = 0;
};

// ObjectType::WipeoutVariables.
struct WipeoutVariables {
  Handle handle;
  Handle owner;
  std::int16_t display_frame = 1;
};

// ObjectType::BookColor: a colour of a colour book.
struct BookColor {
  std::string color_name;
  std::string book_name;
  Handle handle;
  Handle owner;
  std::int32_t color_value = 0;
  Color color;  // the colour as a value (DXF 62/420), by layer when the record gives none
};

// ObjectType::SpatialFilter: the clip boundary of a block reference.
struct SpatialFilter {
  // Twelve values, three to a column of a 4 x 4 transform whose last row is (0, 0, 0, 1).
  using Transform = std::array<double, 12>;
  static constexpr Transform kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

  std::vector<Vector2> boundary;
  Vector3 normal = Vector3::unit_z();
  Vector3 origin;
  bool display_boundary = true;
  std::optional<double> front_clip;
  std::optional<double> back_clip;
  Transform inverse_block_transform = kIdentity;
  Transform clip_transform = kIdentity;
  Handle handle;
  Handle owner;
  bool front_clip_enabled = false;  // what the file said, whether or not a distance followed
};

struct GeoDataMeshPoint {
  Vector2 source;
  Vector2 destination;
  friend bool operator==(const GeoDataMeshPoint&, const GeoDataMeshPoint&) = default;
};

struct GeoDataMeshFace {
  std::array<std::int32_t, 3> indices{};
  friend bool operator==(const GeoDataMeshFace&, const GeoDataMeshFace&) = default;
};

// ObjectType::GeoData: the geographic location of the drawing.
struct GeoData {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  std::int32_t version = 2;
  Handle host_block;
  std::int16_t coordinate_type = 0;
  Vector3 design_point;
  Vector3 reference_point;
  double horizontal_unit_scale = 1.0;
  std::int32_t horizontal_units = 0;
  double vertical_unit_scale = 1.0;
  std::int32_t vertical_units = 0;
  Vector3 up_direction;
  Vector2 north_direction;
  std::int32_t scale_estimation_method = 0;
  double user_scale_factor = 1.0;
  bool sea_level_correction = false;
  double sea_level_elevation = 0.0;
  double coordinate_projection_radius = 0.0;
  std::string coordinate_system_definition;
  std::string geo_rss_tag;
  std::string observation_from_tag;
  std::string observation_to_tag;
  std::string observation_coverage_tag;
  std::vector<GeoDataMeshPoint> mesh_points;
  std::vector<GeoDataMeshFace> mesh_faces;
  // Values only the version-1 layout of a DWG record carries, kept as read.
  Vector3 version1_point;
  Vector3 version1_scale{1.0, 1.0, 1.0};
  std::array<double, 10> version1_reals{};
  std::array<std::int32_t, 2> version1_integers{};
  std::array<bool, 4> version1_flags{};
  std::array<std::string, 2> version1_texts;
  // Texts of groups 303 (version 1 records) and 304, kept as read.
  std::string group_303_text;
  std::string group_304_text;
  // Values a DXF record carries between its Civil 3D markers.
  bool has_civil3d_data = false;
  Vector2 civil3d_14_24;
  Vector2 civil3d_15_25;
  Vector2 civil3d_16_26;
  Vector2 civil3d_17_27;
  double civil3d_54 = 0.0;
  double civil3d_140 = 0.0;
  std::int32_t civil3d_93 = 0;
  std::int32_t civil3d_94 = 0;
  bool civil3d_292 = false;
  bool civil3d_293 = false;
};

// A colour of a material: how it is chosen, its factor and an optional colour value.
struct MaterialColor {
  std::uint8_t method = 0;
  double factor = 1.0;
  std::optional<std::int32_t> value;
  friend bool operator==(const MaterialColor&, const MaterialColor&) = default;
};

struct MaterialTexture;

// A table of procedural textures (nested maps), with its name and end flag.
struct MaterialTextureTable {
  std::string name;
  std::vector<MaterialTexture> children;
  bool end_flag = false;
  friend bool operator==(const MaterialTextureTable&, const MaterialTextureTable&);
};

// The generic value of a procedural texture.
using MaterialTextureValue = std::variant<std::monostate, bool, std::int16_t, double, Color,
                                          std::string, MaterialTextureTable>;

// A procedural texture of a material map; tables nest (readers stop below depth 7).
struct MaterialTexture {
  static constexpr int kMaxDepth = 7;

  std::string name;  // the name it is listed under in its parent's table; empty at the top
  std::uint16_t kind = 0;
  MaterialColor color1;
  MaterialColor color2;
  MaterialTextureValue value;
  bool list_flag = false;
  friend bool operator==(const MaterialTexture&, const MaterialTexture&) = default;
};

// One texture map of a material channel.
struct MaterialMap {
  std::string file_name;
  std::uint8_t source = 0;  // 0 scene, 1 file, 2 procedural
  std::optional<MaterialTexture> procedural;
  double blend_factor = 1.0;
  std::vector<double> matrix;  // up to 16 values, row by row
  std::uint8_t projection = 2;
  std::uint8_t tiling = 1;
  std::uint8_t auto_transform = 1;
  friend bool operator==(const MaterialMap&, const MaterialMap&) = default;
};

// ObjectType::Material: a render material.
struct Material {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string name;
  std::string description;
  MaterialColor ambient_color;
  MaterialColor diffuse_color;
  MaterialColor specular_color;
  MaterialMap diffuse_map;
  MaterialMap specular_map;
  MaterialMap reflection_map;
  MaterialMap opacity_map;
  MaterialMap bump_map;
  MaterialMap refraction_map;
  MaterialMap normal_map;
  double specular_gloss = 0.5;
  double opacity = 1.0;
  double refraction_index = 1.0;
  double translucence = 0.0;
  double self_illumination = 0.0;
  double reflectivity = 0.0;
  double color_bleed_scale = 1.0;
  double indirect_bump_scale = 1.0;
  double reflectance_scale = 1.0;
  double transmittance_scale = 1.0;
  double luminance = 0.0;
  double normal_map_strength = 1.0;
  std::int32_t illumination_model = 0;
  std::int32_t channel_flags = 127;
  std::int32_t mode = 0;
  std::int16_t luminance_mode = 0;
  std::int16_t normal_map_method = 0;
  std::int16_t global_illumination_mode = 0;
  std::int16_t final_gather_mode = 0;
  bool two_sided = false;
  bool anonymous = false;
  bool has_advanced_data = false;
  Handle handle;
  Handle owner;
};

// Time stamp of index objects: a day number and milliseconds within the day.
struct DataTimeStamp {
  std::int64_t day = 0;
  std::int64_t milliseconds = 0;
  friend bool operator==(const DataTimeStamp&, const DataTimeStamp&) = default;
};

struct BreakPointReference {
  Vector3 first_point;
  Vector3 second_point;
  std::int32_t value_a = 0;
  std::int32_t value_b = 0;
  std::int16_t value_c = 0;
  std::int16_t value_d = 0;
  std::int16_t value_e = 0;
  bool flag = false;
  friend bool operator==(const BreakPointReference&, const BreakPointReference&) = default;
};

struct LayerIndexEntry {
  std::string layer_name;
  Handle handle;
  std::int32_t count = 0;
  friend bool operator==(const LayerIndexEntry&, const LayerIndexEntry&) = default;
};

struct TableGeometryContent {
  Vector3 first_point;
  Vector3 second_point;
  std::array<double, 4> values{};
  std::int32_t value = 0;
  friend bool operator==(const TableGeometryContent&, const TableGeometryContent&) = default;
};

struct TableGeometryCell {
  std::vector<TableGeometryContent> contents;
  double first = 0.0;
  double second = 0.0;
  Handle handle;
  std::int32_t value = 0;
  friend bool operator==(const TableGeometryCell&, const TableGeometryCell&) = default;
};

// The kinds of ObjectType::Generic and their data, in this fixed order.
struct DataObjectKind {
  struct BreakPointRef {};
  struct BreakData {
    std::vector<BreakPointReference> references;
    std::int16_t flags = 0;
    Handle dimension;
    Handle second_handle;
  };
  struct CellStyleMap {
    std::vector<NamedTableCellStyle> styles;
  };
  struct AcDsRecord {};
  struct AcDsSchema {};
  struct Dummy {};
  struct IdBuffer {
    std::vector<Handle> handles;
    std::uint8_t value = 0;
  };
  struct Index {
    DataTimeStamp time_stamp;
  };
  struct LayerIndex {
    DataTimeStamp time_stamp;
    std::vector<LayerIndexEntry> entries;
  };
  struct LongTransaction {};
  struct ObjectPtr {};
  struct PartialViewingFilter {};
  struct TableGeometry {
    std::int32_t row_count = 0;
    std::int32_t column_count = 0;
    std::vector<TableGeometryCell> cells;
  };

  using Value = std::variant<BreakPointRef, BreakData, CellStyleMap, AcDsRecord, AcDsSchema, Dummy,
                             IdBuffer, Index, LayerIndex, LongTransaction, ObjectPtr,
                             PartialViewingFilter, TableGeometry>;
  Value value;

  // The kind an object name selects (upper-cased before comparing); none for other names.
  static std::optional<DataObjectKind> from_name(std::string_view object_name);
};

// ObjectType::Generic.
struct DataObject {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  DataObjectKind kind;
  Handle handle;
  Handle owner;
};

// ObjectType::Unknown: an object of a name no reader knows, kept raw.
struct UnknownObject {
  std::string name;
  std::optional<RawPairs> raw_pairs;
  std::optional<std::vector<std::uint8_t>> raw_data;
  Handle handle;
  Handle owner;
  std::uint64_t type_code = 0;
  std::uint8_t raw_version = kNoRawVersion;
  // Size in bits of the handle stream inside `raw_data` (DWG only).
  std::uint64_t raw_handle_stream_bits = 0;

  // An object of an unknown DXF name from its pairs: group 0 is dropped, the last group 5 gives
  // the handle, the first group 330 that reads as a handle the owner; every other pair is kept
  // in order, and no pairs left means no list at all.
  static UnknownObject from_dxf_pairs(std::string name, const RawPairs& pairs);
};

}  // namespace draftkit
