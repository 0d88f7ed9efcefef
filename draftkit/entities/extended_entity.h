// The two catch-all kinds: `ExtendedEntity` (the rarer entity records, decoded into structured
// payloads) and `UnknownEntity` (a record no reader understands, kept raw).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/entities/box.h"
#include "draftkit/entities/dynamic_block/dynamic_block_data.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/entities/proxy_payload.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// A DXF group code with its value text, as read.
using RawCodePair = std::pair<std::int32_t, std::string>;

// Value of the `raw_version` bytes below when no raw data is kept.
inline constexpr std::uint8_t kNoRawVersionByte = 255;

// 0: CAMERA.
struct CameraPayload {
  Handle view_handle;
};

// 1: SECTIONOBJECT.
struct SectionObjectPayload {
  std::int32_t state = 0;
  std::int32_t flags = 0;
  std::string name;
  Vector3 vertical_direction = Vector3::unit_z();
  double top_height = 0.0;
  double bottom_height = 0.0;
  std::int16_t indicator_transparency = 0;
  Color indicator_color;
  std::vector<Vector3> vertices;
  std::vector<Vector3> back_line_vertices;
  Handle geometry_settings_handle;
};

struct PointCloudClip {
  std::vector<Vector2> vertices;
  double z_min = 0.0;
  double z_max = 0.0;
  std::int16_t type = 0;
  bool inverted = false;
};

// 2: POINTCLOUD.
struct PointCloudPayload {
  std::int16_t class_version = 0;
  Vector3 origin;
  std::string saved_file_name;
  std::vector<std::string> source_file_names;
  std::string ucs_name;
  Vector3 extents_min;
  Vector3 extents_max;
  std::int64_t point_count = 0;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis = Vector3::unit_x();
  Vector3 ucs_y_axis = Vector3::unit_y();
  Vector3 ucs_z_axis = Vector3::unit_z();
  Handle definition_handle;
  Handle reactor_handle;
  bool show_intensity = false;
  std::int16_t intensity_scheme = 0;
  double intensity_min = 0.0;
  double intensity_max = 0.0;
  double intensity_low_threshold = 0.0;
  double intensity_high_threshold = 0.0;
  bool show_clipping = false;
  std::vector<PointCloudClip> clips;
};

// 3: RTEXT.
struct RemoteTextPayload {
  std::string text;
  std::string style_name;
  Vector3 insertion_point;
  Vector3 normal = Vector3::unit_z();
  double rotation = 0.0;  // as read
  double height = 0.0;
  std::int16_t flags = 0;
};

// 4: GEOPOSITIONMARKER and POSITIONMARKER.
struct GeoPositionMarkerPayload {
  std::int32_t type = 0;
  Vector3 position;
  double radius = 0.0;
  double landing_gap = 0.0;
  std::string notes;
  std::uint8_t text_alignment = 0;
  bool first_flag = false;
  bool second_flag = false;
  std::optional<Box<MText>> mtext;
};

// 5: COORDINATION_MODEL and NAVISWORKSMODEL.
struct CoordinationModelPayload {
  std::int16_t flags = 0;
  std::array<double, 16> transform{};  // in stored order; missing entries stay 0
  Handle definition_handle;
  double scale = 1.0;
};

// 6: ARCALIGNEDTEXT.
struct ArcAlignedTextPayload {
  std::string text;
  std::string font_name;
  std::string big_font_name;
  std::string style_name;
  Vector3 center;
  double radius = 0.0;
  double width_factor = 1.0;
  double text_height = 0.0;
  double character_spacing = 0.0;
  double offset_from_arc = 0.0;
  double right_offset = 0.0;
  double left_offset = 0.0;
  double start_angle = 0.0;  // radians
  double end_angle = 0.0;
  bool reversed_character_order = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool wizard_flag = false;
  bool flag = false;
  std::int16_t direction = 0;
  std::int16_t alignment = 0;
  std::int16_t side = 0;
  std::int16_t character_set = 0;
  std::int16_t pitch_and_family = 0;
  std::uint32_t color = 0;
  Vector3 normal = Vector3::unit_z();
  Handle arc_handle;
};

struct PointCloudExCrop {
  std::int16_t type = 0;
  bool inside = false;
  bool inverted = false;
  Vector3 reference_point;
  Vector3 first_vector = Vector3::unit_x();
  Vector3 second_vector = Vector3::unit_y();
  std::vector<Vector3> vertices;
};

// 7: POINTCLOUDEX.
struct PointCloudExPayload {
  std::int16_t class_version = 0;
  Vector3 extents_min;
  Vector3 extents_max;
  Vector3 origin;
  // The x, y and z axes, by rows.
  std::array<double, 9> orientation{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  Handle definition_handle;
  Handle reactor_handle;
  std::string name;
  std::vector<PointCloudExCrop> crops;
  std::vector<std::string> crop_names;
  std::vector<std::int32_t> values;
  std::array<std::string, 3> texts;
  std::array<double, 2> reals{};
  std::array<std::int32_t, 2> integers{};
  std::array<std::int16_t, 3> shorts{};
  std::array<bool, 6> flags{};
};

// 8: LAYOUTPRINTCONFIG.
struct LayoutPrintConfigPayload {
  std::int16_t first_value = 0;
  std::int16_t second_value = 0;
  std::optional<std::vector<std::uint8_t>> raw_data;  // the DWG record, added by the builder
  std::uint8_t raw_version = kNoRawVersionByte;
  std::uint64_t handle_stream_bits = 0;
};

// 9: OLEFRAME of older releases.
struct OleFramePayload {
  std::int16_t flags = 0;
  std::int16_t mode = 0;
  StructuredStoragePayload data;
};

// 10: ACAD_PROXY_ENTITY.
struct ProxyEntityPayload {
  std::int32_t class_id = 0;
  std::string class_text;
  std::int32_t version_word = 0;
  std::int32_t version = 0;
  std::int32_t maintenance_version = 0;
  bool r14_format = false;
  ProxyPayload graphics;
  ProxyPayload data;
  ProxyPayload text_data;
  std::vector<ProxyObjectReference> references;
  std::uint32_t type_code = 498;
};

// 11: records of vertical-application classes kept raw (FORMAT and the like): the DXF pairs or
// the DWG record bytes.
struct FormatPayload {
  std::string class_name;
  std::vector<RawCodePair> pairs;
  std::optional<std::vector<std::uint8_t>> raw_data;
  std::uint64_t handle_stream_bits = 0;
  std::uint8_t raw_version = kNoRawVersionByte;
};

// 12: the R12 program-control records.
struct ProgramControlPayload {
  struct Repeat {
    std::uint16_t count = 0;
  };
  struct EndRepeat {
    std::int16_t first = 0;
    std::int16_t second = 0;
    double first_real = 0.0;
    double second_real = 0.0;
  };
  struct Load {
    std::string text;
  };
  struct Jump {
    std::int32_t target = 0;
  };
  std::variant<Repeat, EndRepeat, Load, Jump> record;
};

// 13: dynamic-block parameter and grip entities carry the dynamic-block data of the objects.
using DynamicBlockEntityPayload = DynamicBlockData;

// 14: entities of vertical-application classes kept by name with their typed properties and
// undecoded bits (class wrappers and registered-class payloads).
struct ClassEntityPayload {
  std::string dxf_name;
  std::string class_name;
  std::vector<SemanticProperty> properties;
  ProxyPayload payload;
  std::vector<ProxyObjectReference> references;
};

using ExtendedPayload =
    std::variant<CameraPayload, SectionObjectPayload, PointCloudPayload, RemoteTextPayload,
                 GeoPositionMarkerPayload, CoordinationModelPayload, ArcAlignedTextPayload,
                 PointCloudExPayload, LayoutPrintConfigPayload, OleFramePayload, ProxyEntityPayload,
                 FormatPayload, ProgramControlPayload, DynamicBlockEntityPayload,
                 ClassEntityPayload>;

// Built by the readers; there is no constructor beyond the default.
struct ExtendedEntity {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(ExtendedEntity);

  EntityCommon common;
  ExtendedPayload payload;
};

struct UnknownEntity {
  EntityCommon common;
  // The DXF type name or DWG class name ("DWG_TYPE_" and the type code without a class name).
  std::string name;
  std::optional<std::vector<std::uint8_t>> raw_data;  // the DWG record's bytes
  std::optional<std::vector<RawCodePair>> raw_pairs;  // DXF pairs after the common data
  std::uint64_t size = 0;
  std::uint16_t type_code = 0;
  std::uint8_t version = kNoRawVersionByte;  // DxfVersion byte of a DWG record; 255 = not set

  UnknownEntity() = default;
  explicit UnknownEntity(std::string record_name) : name(std::move(record_name)) {}
};

}  // namespace draftkit
