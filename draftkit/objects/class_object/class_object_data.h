// The payloads of class-defined objects: one of 51 kinds. Fields are kept in the order the
// DWG record stores them; values the format gives no meaning are named by position and kept as
// read. Every record is a plain value: it owns its texts and lists, refers to other records only
// by handle, and copies deeply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <absl/functional/function_ref.h>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/objects/class_object/data_table.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// One entry of PartialViewingIndex: a box given by two corner points, paired with one handle.
// visit_references hands over the handle and leaves the corners as they are.
struct PartialViewingIndexEntry {
  Vector3 extents_min;
  Vector3 extents_max;
  Handle handle;
};

// One geometry setting nested in SectionTypeSettings. Layer, linetype, plot style and hatch
// pattern are kept as names, not handles, so visit_references finds nothing here and a handle
// remap leaves these texts as they are.
struct SectionGeometrySettings {
  std::uint32_t section_type = 0;
  std::uint32_t geometry = 0;
  std::uint32_t flags = 0;
  Color color;
  std::string layer_name;
  std::string linetype_name;
  double linetype_scale = 0.0;
  std::string plot_style_name;
  std::uint32_t line_weight = 0;
  std::uint16_t face_transparency = 0;
  std::uint16_t edge_transparency = 0;
  std::uint16_t hatch_pattern_type = 0;
  std::string hatch_pattern_name;
  double hatch_angle = 0.0;
  double hatch_scale = 0.0;
  double hatch_spacing = 0.0;
};

// Settings for one section type. source_handles and destination_block_handle are the handles
// visit_references reaches here; geometry_settings is a nested list with none. An empty source
// list simply yields no handles.
struct SectionTypeSettings {
  std::uint32_t section_type = 0;
  std::uint32_t generation_options = 0;
  std::uint32_t value = 0;
  std::vector<Handle> source_handles;
  Handle destination_block_handle;
  std::string destination_file_name;
  std::vector<SectionGeometrySettings> geometry_settings;
};

// A light as a handle plus a name. The name is a separate copy, so changing the handle through
// visit_references does not touch it.
struct LightListEntry {
  Handle handle;
  std::string name;
};

// One sun-study date: a day number and a time as stored, the same pair Sun keeps in julian_day and
// time.
struct SunStudyDate {
  std::uint32_t julian_day = 0;
  std::uint32_t time = 0;
};

// The part the three render-settings kinds start with.
struct RenderSettingsBase {
  // RenderSettings, MentalRayRenderSettings and RapidRtRenderSettings all hold this through their
  // base field, so a change here changes the start of all three.
  std::uint32_t class_version = 0;
  std::string name;
  // flag_1 to flag_4 in stored order. flag_5 is a separate field after int_1, and the derived
  // kinds continue the numbering from flag_6.
  std::array<bool, 4> flags{};
  std::string text_2;
  std::string text_3;
  std::uint32_t int_1 = 0;
  // A bool cannot tell an absent value from a stored false, unlike the optional fields of
  // DocumentOptions.
  bool flag_5 = false;  // present for RENDERSETTINGS from AC1027
};

// The shared payload of PointCloudDef and PointCloudDefEx, which wrap it and add no fields. It
// holds no handle, so visit_references finds nothing in either kind.
struct PointCloudDefinitionData {
  std::uint32_t class_version = 0;
  std::string file_name;
  bool flag = false;
  // Eight bytes joined lowest first (the DXF form writes the number: the point count).
  std::uint64_t size_value = 0;
  Vector3 extents_min;
  Vector3 extents_max;
};

// The colour in a ramp is a raw 32-bit value, not a Color, so no Color handling applies to it.
struct PointCloudRampColor {
  std::uint32_t color = 0;  // the colour value as stored
  bool flag = false;
};

// value is 16-bit and sits between the name and the colour list; nothing here ties it to
// colors.size().
struct PointCloudColorRamp {
  std::string name;
  std::uint16_t value = 0;
  std::vector<PointCloudRampColor> colors;
  std::string text;
};

// An entry under a sub-manager. visit_references reaches its handle; the name, such as "1:1",
// stays text.
struct ContextDataEntry {
  Handle handle;
  std::string name;
};

// A sub-manager owns its entries by value. Its own handle and each entry handle are reached
// separately, so a sub-manager with two entries yields three handles.
struct ContextDataSubManager {
  Handle handle;
  std::vector<ContextDataEntry> entries;
};

// Custom data of DataLink: a handle that visit_references reaches, plus a text.
struct DataLinkCustomData {
  Handle handle;
  std::string text;
};

// The part both view styles start with.
struct ViewStyleBase {
  // This version is 16-bit, while most kinds keep a 32-bit class_version. DetailViewStyle and
  // SectionViewStyle keep a second version of their own after this base.
  std::uint16_t class_version = 0;
  std::string description;
  bool flag = false;
  std::string display_name;      // from AC1032
  std::uint32_t style_flags = 0;  // from AC1032
};

// A stamp used by both ViewRep and ViewRepModelSpaceSource; raw_value keeps a 64-bit value as
// read.
struct ViewRepStamp {
  std::uint32_t int_value = 0;
  std::uint16_t short_1 = 0;
  std::uint16_t short_2 = 0;
  std::uint64_t raw_value = 0;
};

struct ViewRepSketchReference {
  Handle handle;
  bool flag = false;
};

// The geometry of a sketch, as one of four forms. A default-constructed value holds None, the
// first alternative, and none of the forms holds a handle.
struct ViewRepSketchGeometry {
  struct None {};
  struct Arc {  // kind 11
    std::array<Vector3, 3> points{};
    std::array<double, 4> reals{};
  };
  // Line stores its own kind because it stands for both kind 19 and kind 23, which the variant
  // alone cannot tell apart.
  struct Line {  // kinds 19 and 23
    std::int32_t kind = 0;
    Vector3 point_1;
    Vector3 point_2;
  };
  // Three groups follow one pattern: a count, two ints, then a list. The counts are kept as read,
  // and nothing in this type makes them equal the list sizes.
  struct Spline {  // kind 42
    bool flag_1 = false;
    bool flag_2 = false;
    std::uint16_t short_value = 0;
    double real_value = 0.0;
    std::uint32_t count_1 = 0;
    std::uint32_t int_1 = 0;
    std::uint32_t int_2 = 0;
    std::vector<double> values_1;
    std::uint32_t count_2 = 0;
    std::uint32_t int_3 = 0;
    std::uint32_t int_4 = 0;
    std::vector<double> values_2;
    std::uint32_t count_3 = 0;
    std::uint32_t int_5 = 0;
    std::uint32_t int_6 = 0;
    std::vector<Vector3> points;
  };
  // The default is None. Read it with std::visit or std::get_if, because std::get on the wrong
  // form throws std::bad_variant_access.
  std::variant<None, Arc, Line, Spline> value;
};

// The references are where visit_references finds handles in a sketch; the geometry holds none.
// flag_1 and flag_2 sit on either side of the geometry, in stored order.
struct ViewRepSketch {
  std::uint32_t int_1 = 0;
  std::uint32_t int_2 = 0;
  std::vector<ViewRepSketchReference> references;
  std::uint32_t int_3 = 0;
  bool flag_1 = false;
  ViewRepSketchGeometry geometry;
  bool flag_2 = false;
};

// A named list of handles: each handle is reached, the name is not.
struct ViewRepObjectPath {
  std::string name;
  std::vector<Handle> handles;
};

// A block-path step: two bytes as read, plus a handle that visit_references reaches.
struct ViewRepBlockPathEntry {
  std::uint8_t byte_1 = 0;
  std::uint8_t byte_2 = 0;
  Handle handle;
};

// ViewRep holds this only as an optional, so a ViewRep may have no block path at all.
struct ViewRepBlockPath {
  std::string name;
  std::uint32_t value = 0;
  std::vector<ViewRepBlockPathEntry> entries;
};

// The kinds in declaration order; the value is the variant index of `ClassObjectData::value`.
enum class ClassObjectKind : std::uint8_t {
  // The enumerators must stay in the same order as the alternatives of ClassObjectData::Value,
  // since kind() casts the variant index directly. The static_assert below checks only the count,
  // so adding a kind at different positions in the two lists still compiles and gives mismatched
  // kinds.
  Empty = 0,
  SpatialIndex,
  LayerFilter,
  PartialViewingIndex,
  VbaProject,
  SectionManager,
  SectionSettings,
  LightList,
  Sun,
  RenderSettings,
  MentalRayRenderSettings,
  RapidRtRenderSettings,
  GradientBackground,
  GroundPlaneBackground,
  IblBackground,
  ImageBackground,
  SkylightBackground,
  SolidBackground,
  RenderEntry,
  RenderEnvironment,
  RenderGlobal,
  MotionPath,
  CurvePath,
  PointPath,
  TvDeviceProperties,
  PointCloudDef,
  PointCloudDefEx,
  PointCloudDefReactor,
  PointCloudDefReactorEx,
  PointCloudColorMap,
  CoordinationModel,
  ContextDataManager,
  SunStudy,
  DataTable,
  DataLink,
  PersSubentManager,
  GeoMapImage,
  DetailViewStyle,
  SectionViewStyle,
  AcmeCommandHistory,
  AcmeScope,
  AcmeStateManager,
  DocumentOptions,
  ViewRepSourceManager,
  ViewRepStandard,
  ViewRepOrientationDef,
  ViewRepOrientation,
  ViewRepSectionDefinition,
  ModelSpaceViewSelectionSet,
  ViewRep,
  ViewRepModelSpaceSource,
};

// Equals the number of enumerators, from Empty at 0 through ViewRepModelSpaceSource at 50. The
// tests use it to build one object of each kind.
inline constexpr std::size_t kClassObjectKindCount = 51;

// Holds exactly one kind at a time in value. A default-constructed object holds Empty, so kind()
// is ClassObjectKind::Empty until a kind is assigned.
struct ClassObjectData {
  struct Empty {};
  struct SpatialIndex {
    std::int32_t timestamp_day = 0;
    std::int32_t timestamp_milliseconds = 0;
    std::array<double, 6> extents{};
    // Each entry is a handle reached by visit_references; the six extents are plain doubles.
    std::vector<Handle> entries;
  };
  struct LayerFilter {
    std::uint32_t class_version = 0;
    // Layers are named by text, not by handle, so visit_references finds nothing here.
    std::vector<std::string> layer_names;
  };
  struct PartialViewingIndex {
    std::uint32_t value = 0;
    bool flag = false;
    std::vector<PartialViewingIndexEntry> entries;
  };
  struct VbaProject {
    // bytes and payload are separate copies and nothing here keeps them in step, so code that
    // edits one must rebuild the other. The tests build payload.leading by splitting bytes into
    // kBinaryRecordSize records and expect joining them to give bytes back.
    std::vector<std::uint8_t> bytes;  // the project as stored
    StructuredStoragePayload payload;  // decoded from `bytes`
  };
  struct SectionManager {
    bool flag = false;
    std::int32_t value = 0;  // DXF: the 32-bit flags; DWG: the 16-bit count of the list
    std::vector<Handle> section_handles;
  };
  struct SectionSettings {
    // This section_type and the one in each type_settings entry are separate fields; nothing here
    // makes them agree.
    std::uint32_t section_type = 0;
    std::vector<SectionTypeSettings> type_settings;
  };
  struct LightList {
    std::uint32_t class_version = 0;
    std::vector<LightListEntry> lights;
  };
  // julian_day and time repeat the day-and-time pair of SunStudyDate. color is a Color here,
  // unlike the raw 32-bit colours of the background kinds.
  struct Sun {
    std::uint32_t class_version = 0;
    bool is_on = false;
    Color color;
    double intensity = 0.0;
    bool has_shadow = false;
    std::uint32_t julian_day = 0;
    std::uint32_t time = 0;
    bool daylight_savings = false;
    std::uint32_t shadow_type = 0;
    std::uint16_t shadow_map_size = 0;
    std::uint8_t shadow_softness = 0;
  };
  struct RenderSettings {
    RenderSettingsBase base;
  };
  struct MentalRayRenderSettings {
    RenderSettingsBase base;
    // The renderer's own values, named by position in the order the DWG record stores them.
    std::array<std::uint32_t, 14> ints{};     // int_2 .. int_15
    std::array<std::uint16_t, 7> shorts{};    // short_1 .. short_7
    std::array<double, 12> reals{};           // real_1 .. real_12
    // Index 0 is flag_6 because the base already holds flag_1 to flag_5. Likewise ints[0] is
    // int_2, after the base's int_1, and ints[13] is int_15.
    std::array<bool, 10> flags{};             // flag_6 .. flag_15
    std::string text_4;
  };
  struct RapidRtRenderSettings {
    // Uses the same base as RenderSettings. ints continue after the base's int_1, so ints[0] is
    // int_2 and ints[5] is int_7, and flag_6 follows the base's flag_5.
    RenderSettingsBase base;
    std::array<std::uint32_t, 6> ints{};  // int_2 .. int_7
    std::array<double, 2> reals{};
    bool flag_6 = false;
  };
  struct GradientBackground {
    std::uint32_t class_version = 0;
    // These colours are raw 32-bit values, not Color, kept in top, middle, bottom order as stored.
    std::uint32_t color_top = 0;
    std::uint32_t color_middle = 0;
    std::uint32_t color_bottom = 0;
    double horizon = 0.0;
    double height = 0.0;
    double rotation = 0.0;
  };
  struct GroundPlaneBackground {
    std::uint32_t class_version = 0;
    // Six raw 32-bit colours, named only by position.
    std::array<std::uint32_t, 6> colors{};
  };
  struct IblBackground {
    std::uint32_t class_version = 0;
    bool enabled = false;
    std::string image_name;
    double rotation = 0.0;
    bool display_image = false;
    // The only handle of this kind, reached by visit_references.
    Handle secondary_background_handle;
  };
  struct ImageBackground {
    std::uint32_t class_version = 0;
    // The image is kept by file name, so this kind holds no handle.
    std::string file_name;
    bool fit_to_screen = false;
    bool maintain_aspect_ratio = false;
    bool use_tiling = false;
    Vector2 offset;
    Vector2 scale;
  };
  struct SkylightBackground {
    std::uint32_t class_version = 0;
    // The one handle of this kind, reached by visit_references.
    Handle sun_handle;
  };
  struct SolidBackground {
    std::uint32_t class_version = 0;
    std::uint32_t color = 0;
  };
  struct RenderEntry {
    std::uint32_t class_version = 0;
    // texts, shorts and ints are named by position. ints[0] is int_3 because int_1 and int_2 come
    // first as separate fields.
    std::array<std::string, 3> texts;
    std::uint32_t int_1 = 0;
    std::uint32_t int_2 = 0;
    std::array<std::uint16_t, 14> shorts{};
    double real_1 = 0.0;
    std::array<std::uint32_t, 5> ints{};  // int_3 .. int_7
  };
  struct RenderEnvironment {
    std::uint32_t class_version = 0;
    bool flag_1 = false;
    bool flag_2 = false;
    // Three raw bytes that sit between the flags and the reals.
    std::array<std::uint8_t, 3> bytes{};
    std::array<double, 4> reals{};
    bool flag_3 = false;
    std::string file_name;
  };
  // This kind holds no handle; its file name is plain text.
  struct RenderGlobal {
    std::uint32_t class_version = 0;
    std::uint32_t int_1 = 0;
    std::uint32_t int_2 = 0;
    bool flag_1 = false;
    std::string file_name;
    std::uint32_t int_3 = 0;
    std::uint32_t int_4 = 0;
    bool flag_2 = false;
    bool flag_3 = false;
  };
  struct MotionPath {
    std::uint32_t class_version = 0;
    // All three handles are reached by visit_references.
    Handle handle_1;
    Handle handle_2;
    Handle handle_3;
    std::uint16_t value_1 = 0;
    std::uint16_t value_2 = 0;  // the frame count
    bool flag = false;
  };
  struct CurvePath {
    std::uint32_t class_version = 0;
    // The curve is referred to only by this handle, which visit_references reaches.
    Handle curve_handle;
  };
  struct PointPath {
    // A 16-bit class_version, unlike the 32-bit one of CurvePath and MotionPath.
    std::uint16_t class_version = 0;
    Vector3 point;
  };
  // Values are named by position, and the three 64-bit ones are kept whole as read.
  struct TvDeviceProperties {
    std::uint32_t class_version = 0;
    std::uint16_t value_1 = 0;
    std::uint32_t value_2 = 0;
    std::uint64_t value_3 = 0;
    std::uint64_t value_4 = 0;
    std::uint64_t value_5 = 0;
    std::uint32_t value_6 = 0;
    double value_7 = 0.0;
    double value_8 = 0.0;
  };
  struct PointCloudDef {
    // Has the same shape as PointCloudDefEx. The two kinds differ only in which alternative of
    // Value holds them, so kind() is how to tell them apart.
    PointCloudDefinitionData definition;
  };
  struct PointCloudDefEx {
    PointCloudDefinitionData definition;
  };
  struct PointCloudDefReactor {
    // Both reactor kinds carry only a version and hold no handle.
    std::uint32_t class_version = 0;
  };
  struct PointCloudDefReactorEx {
    std::uint32_t class_version = 0;
  };
  // Two ramp lists of the same type, kept apart in stored order; each ramp owns its colours.
  struct PointCloudColorMap {
    std::uint16_t class_version = 0;
    std::array<std::string, 3> texts;
    std::vector<PointCloudColorRamp> first_ramps;
    std::vector<PointCloudColorRamp> second_ramps;
  };
  // Shares the file name, flag and extents of PointCloudDefinitionData but is its own type, with a
  // 16-bit version, no size value, and a second flag after the extents.
  struct CoordinationModel {
    std::uint16_t class_version = 0;
    std::string file_name;
    bool flag_1 = false;
    Vector3 extents_min;
    Vector3 extents_max;
    bool flag_2 = false;
  };
  struct ContextDataManager {
    // The manager's own handle. visit_references reaches it as well as each sub-manager handle and
    // each entry handle.
    Handle handle;
    std::vector<ContextDataSubManager> sub_managers;
  };
  struct SunStudy {
    std::uint32_t class_version = 0;
    std::string setup_name;
    std::string description;
    std::uint32_t output_type = 0;
    bool use_subset = false;
    std::string sheet_set_name;
    std::string sheet_subset_name;
    bool select_dates_from_calendar = false;
    std::vector<SunStudyDate> dates;
    bool select_range_of_dates = false;
    bool range_of_dates = false;  // DXF 292
    std::uint32_t start_time = 0;
    std::uint32_t end_time = 0;
    std::uint32_t interval = 0;
    // std::vector<bool> is the packed specialisation, so its elements cannot be bound to bool&;
    // use its reference proxy or copy the values out.
    std::vector<bool> hours;
    std::uint32_t shade_plot_type = 0;
    std::uint32_t viewports_per_page = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    double spacing = 0.0;
    bool lock_viewports = false;
    bool label_viewports = false;
    // These four handles are the ones visit_references reaches in a SunStudy; the dates and hours
    // lists hold none.
    Handle page_setup_handle;
    Handle view_handle;
    Handle visual_style_handle;
    Handle text_style_handle;
  };
  using DataTable = ::draftkit::DataTable;
  struct DataLink {
    // text_5 and int_4 continue the numbering of the texts and ints arrays as separate fields.
    std::array<std::string, 4> texts;
    std::array<std::uint32_t, 3> ints{};
    std::array<std::uint16_t, 8> shorts{};
    std::uint32_t int_4 = 0;
    std::string text_5;
    // Each custom-data entry brings one handle and handle adds one more, so a link with two
    // entries yields three handles.
    std::vector<DataLinkCustomData> custom_data;
    Handle handle;
  };
  struct PersSubentManager {
    // Six header values: the class version and the values that follow it.
    std::uint32_t class_version = 0;
    // first_ids and second_ids are plain 32-bit numbers, not handles, so visit_references passes
    // over them.
    std::array<std::uint32_t, 5> values{};
    std::vector<std::uint32_t> first_ids;
    std::vector<std::uint32_t> second_ids;
  };
  struct GeoMapImage {
    std::uint32_t class_version = 0;
    Vector3 point;
    Vector2 size;
    std::uint16_t mode = 0;
    bool flag = false;
    // Three raw bytes after the flag, kept as read.
    std::array<std::uint8_t, 3> bytes{};
  };
  struct DetailViewStyle {
    ViewStyleBase base;
    // A second version after base.class_version; the two are kept separately.
    std::uint16_t detail_class_version = 0;
    std::uint32_t flags = 0;
    // This kind holds six handle fields, each reached by visit_references; its colours stay Color
    // values.
    Handle identifier_style_handle;
    Color identifier_color;
    double identifier_height = 0.0;
    std::string identifier_exclude_characters;
    double identifier_offset = 0.0;
    std::uint8_t identifier_placement = 0;
    Handle arrow_symbol_handle;
    Color arrow_symbol_color;
    double arrow_symbol_size = 0.0;
    Handle boundary_line_type_handle;
    std::uint32_t boundary_line_weight = 0;
    Color boundary_line_color;
    Handle view_label_text_style_handle;
    Color view_label_text_color;
    double view_label_text_height = 0.0;
    std::uint32_t view_label_attachment = 0;
    double view_label_offset = 0.0;
    std::uint32_t view_label_alignment = 0;
    std::string view_label_pattern;
    Handle connection_line_type_handle;
    std::uint32_t connection_line_weight = 0;
    Color connection_line_color;
    Handle border_line_type_handle;
    std::uint32_t border_line_weight = 0;
    Color border_line_color;
    std::uint8_t model_edge = 0;
    std::int16_t display_flags = 0;  // DXF 70
  };
  struct SectionViewStyle {
    ViewStyleBase base;
    // Like DetailViewStyle, this kind keeps its own version after the base one; its six handle
    // fields are reached by visit_references.
    std::uint16_t section_class_version = 0;
    std::uint32_t flags = 0;
    Handle identifier_style_handle;
    Color identifier_color;
    double identifier_height = 0.0;
    Handle arrow_start_symbol_handle;
    Handle arrow_end_symbol_handle;
    Color arrow_symbol_color;
    double arrow_symbol_size = 0.0;
    std::string identifier_exclude_characters;
    double arrow_symbol_extension_length = 0.0;
    Handle plane_line_type_handle;
    std::uint32_t plane_line_weight = 0;
    Color plane_line_color;
    Handle bend_line_type_handle;
    std::uint32_t bend_line_weight = 0;
    Color bend_line_color;
    double bend_line_length = 0.0;
    double end_line_overshoot = 0.0;
    Handle view_label_text_style_handle;
    Color view_label_text_color;
    double view_label_text_height = 0.0;
    std::uint32_t view_label_attachment = 0;
    double view_label_offset = 0.0;
    std::uint32_t view_label_alignment = 0;
    std::string view_label_pattern;
    Color hatch_color;
    Color hatch_background_color;
    std::string hatch_pattern;
    double hatch_scale = 0.0;
    std::uint32_t hatch_transparency = 0;
    bool flag_1 = false;
    bool flag_2 = false;
    std::uint32_t int_1 = 0;
    double real_1 = 0.0;
    std::uint32_t int_2 = 0;
    double real_2 = 0.0;
    // angles has its own length; nothing here ties it to int_1 or int_2.
    std::vector<double> angles;
    std::int16_t display_flags = 0;  // DXF 70
  };
  struct AcmeCommandHistory {
    // The three Acme kinds each carry only a 16-bit version.
    std::uint16_t class_version = 0;
  };
  struct AcmeScope {
    std::uint16_t class_version = 0;
  };
  struct AcmeStateManager {
    std::uint16_t class_version = 0;
  };
  // Every field starts unset; only the DWG form fills them.
  struct DocumentOptions {
    // optional tells a record whose fields stay unset apart from one that stores a zero.
    std::optional<std::uint16_t> class_version;
    std::optional<std::vector<std::uint8_t>> raw_record;  // the whole DWG record
    std::optional<std::uint64_t> handle_stream_bits;
    std::optional<std::uint8_t> dxf_version;
  };
  struct ViewRepSourceManager {
    bool flag = false;
    // The only handle of this kind.
    Handle handle;
    std::uint32_t int_1 = 0;
  };
  struct ViewRepStandard {
    std::array<std::uint32_t, 6> ints{};
  };
  // Holds no data; kind() alone records that an object is of this kind.
  struct ViewRepOrientationDef {};
  struct ViewRepOrientation {
    // Three plain vectors with no handles.
    Vector3 vector_1;
    Vector3 vector_2;
    Vector3 vector_3;
  };
  // Plain values with no handles.
  struct ViewRepSectionDefinition {
    std::uint32_t int_1 = 0;
    double real_1 = 0.0;
    std::uint32_t int_2 = 0;
    std::uint32_t int_3 = 0;
  };
  struct ModelSpaceViewSelectionSet {
    std::uint32_t class_version = 0;
    std::uint32_t value = 0;
    // Each handle in the list is reached by visit_references; value is not tied to the list size
    // here.
    std::vector<Handle> handles;
  };
  struct ViewRep {
    // The numbering runs across fields: ints_1[4] is int_5 and int_6 follows as a field,
    // handles_1[6] is handle_7 before handle_8, and real_17 follows the sixteen reals.
    std::array<std::uint32_t, 5> ints_1{};  // int_1 .. int_5
    std::string name;
    std::uint32_t int_6 = 0;
    std::uint32_t int_7 = 0;
    std::string text_2;
    std::uint64_t long_1 = 0;
    bool flag_1 = false;
    std::uint32_t int_8 = 0;
    std::uint64_t long_2 = 0;
    ViewRepStamp stamp;
    std::uint8_t byte_1 = 0;
    std::array<double, 16> reals{};
    std::uint32_t int_9 = 0;
    std::uint64_t long_3 = 0;
    std::uint32_t int_10 = 0;
    std::uint32_t int_11 = 0;
    // Each sketch owns its references and geometry by value, so copying a ViewRep copies them
    // deeply.
    std::vector<ViewRepSketch> sketches;
    std::array<Handle, 7> handles_1{};  // handle_1 .. handle_7
    double raw_1 = 0.0;
    double raw_2 = 0.0;
    double real_17 = 0.0;
    Handle handle_8;
    bool flag_2 = false;
    std::uint16_t short_1 = 0;
    Handle handle_9;
    Handle handle_10;
    std::vector<ViewRepObjectPath> object_paths;
    // int_12 and optional_handle are separate fields. Set them together, because the type does not
    // check that one matches the other.
    std::uint32_t int_12 = 0;
    std::optional<Handle> optional_handle;  // present when int_12 is not 0
    bool flag_3 = false;
    Handle handle_11;
    std::uint32_t int_13 = 0;
    std::uint32_t int_14 = 0;
    std::uint64_t long_4 = 0;
    std::uint32_t int_15 = 0;
    std::uint32_t int_16 = 0;
    std::uint64_t long_5 = 0;
    // Absent by default; when set, its entry handles are reached by visit_references.
    std::optional<ViewRepBlockPath> block_path;
    // ViewRep's handles are spread over the sketch references, handles_1, the separate handle
    // fields, the object paths, optional_handle and the block path; visit_references reaches all
    // of them.
    Handle handle_12;
  };
  struct ViewRepModelSpaceSource {
    bool flag = false;
    std::array<std::uint32_t, 6> ints{};  // int_1 .. int_6
    std::array<double, 16> reals{};
    std::uint32_t int_7 = 0;
    std::uint32_t int_8 = 0;
    Handle main_handle;  // stored in the main stream
    ViewRepStamp stamp;
    // Together with main_handle, handle_1 to handle_3 are the four handles visit_references
    // reaches here.
    Handle handle_1;
    Handle handle_2;
    std::uint32_t int_9 = 0;
    std::uint32_t int_10 = 0;
    Handle handle_3;
  };

  using Value = std::variant<
      Empty, SpatialIndex, LayerFilter, PartialViewingIndex, VbaProject, SectionManager,
      SectionSettings, LightList, Sun, RenderSettings, MentalRayRenderSettings,
      RapidRtRenderSettings, GradientBackground, GroundPlaneBackground, IblBackground,
      ImageBackground, SkylightBackground, SolidBackground, RenderEntry, RenderEnvironment,
      RenderGlobal, MotionPath, CurvePath, PointPath, TvDeviceProperties, PointCloudDef,
      PointCloudDefEx, PointCloudDefReactor, PointCloudDefReactorEx, PointCloudColorMap,
      CoordinationModel, ContextDataManager, SunStudy, DataTable, DataLink, PersSubentManager,
      GeoMapImage, DetailViewStyle, SectionViewStyle, AcmeCommandHistory, AcmeScope,
      AcmeStateManager, DocumentOptions, ViewRepSourceManager, ViewRepStandard,
      ViewRepOrientationDef, ViewRepOrientation, ViewRepSectionDefinition,
      ModelSpaceViewSelectionSet, ViewRep, ViewRepModelSpaceSource>;

  // Default-constructed to Empty; assigning another kind replaces the whole payload.
  Value value;

  // For example, a value holding SunStudy has variant index 32 and yields
  // ClassObjectKind::SunStudy.
  ClassObjectKind kind() const noexcept { return static_cast<ClassObjectKind>(value.index()); }
};

// Checks only that the counts agree, not that each alternative sits at the index of its
// enumerator.
static_assert(std::variant_size_v<ClassObjectData::Value> == kClassObjectKindCount);

// Hands every handle inside the data, nested lists included, to `visit`, which may change it.
void visit_references(ClassObjectData& data, absl::FunctionRef<void(Handle&)> visit);

}  // namespace draftkit
