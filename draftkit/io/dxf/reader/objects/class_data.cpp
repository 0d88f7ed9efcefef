// The class-kept objects that are neither render settings nor views: sections, point clouds,
// coordination models, data tables and links, map images, paths, layer filters, VBA projects,
// indexes, device properties and context-data managers.
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "draftkit/io/dxf/reader/objects/class_objects.h"
#include "draftkit/text/group_code_value.h"
#include "draftkit/types/numeric.h"

namespace draftkit::dxf {
namespace {

constexpr std::size_t kSectionTypeSettingsCap = 4;

// The first value of the code's queue that is not `marker` (markers at the front are dropped);
// empty when the queue runs out.
std::string take_text_after_markers(SubclassValueBag& bag, std::string_view subclass,
                                    std::int32_t code, std::string_view marker) {
  // Each pass removes one value, so the loop stops after at most the queued count; a queue of
  // [marker, marker, "plan.dwg"] drops two values and returns "plan.dwg", a queue holding only
  // markers returns empty, and values after the returned one stay queued.
  while (bag.count(subclass, code) > 0) {
    std::string value = bag.take_text(subclass, code);
    if (value != marker) return value;
  }
  return {};
}

// Takes exactly n handles from the code's queue, front first, where n comes from
// class_list_entries given the declared count and the number of values of that code still queued;
// the reserve uses the same n.
std::vector<Handle> take_class_handles(ClassKindInput& in, std::string_view subclass,
                                       std::int32_t declared, std::int32_t code) {
  const std::size_t n = class_list_entries(in.padding, declared, in.bag.count(subclass, code));
  std::vector<Handle> handles;
  handles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) handles.push_back(in.bag.take_handle(subclass, code));
  return handles;
}

// Codes 90, 91, 92 and 1 are used by the record itself, by each type entry and by each geometry
// entry, and every take pulls the next value of its code from one queue for the whole record, so
// these takes must stay in exactly this order.
ClassObjectData::SectionSettings read_section_settings(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbSectionSettings";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::SectionSettings settings;
  // The record's own code-90 value is taken first, so the type count below is checked only against
  // the code-90 values left after it.
  settings.section_type = take_u32(bag, s, 90);
  const std::size_t types =
      class_list_entries(in.padding, bag.take_i32(s, 91), bag.count(s, 90), kSectionTypeSettingsCap);
  for (std::size_t t = 0; t < types; ++t) {
    SectionTypeSettings& type = settings.type_settings.emplace_back();
    type.section_type = take_u32(bag, s, 90);
    type.generation_options = take_u32(bag, s, 91);
    // Within a type entry, code 92 holds the declared source-handle count and the handles follow
    // on code 330.
    type.source_handles = take_class_handles(in, s, bag.take_i32(s, 92), 330);
    type.destination_block_handle = bag.take_handle(s, 331);
    // A code-1 value equal to the marker text is dropped rather than kept as the file name.
    type.destination_file_name = take_text_after_markers(bag, s, 1, "SectionTypeSettings");
    const std::size_t geometries =
        class_list_entries(in.padding, bag.take_i32(s, 93), bag.count(s, 90));
    type.geometry_settings.reserve(geometries);
    for (std::size_t g = 0; g < geometries; ++g) {
      SectionGeometrySettings& geometry = type.geometry_settings.emplace_back();
      geometry.section_type = take_u32(bag, s, 90);
      geometry.geometry = take_u32(bag, s, 91);
      geometry.flags = take_u32(bag, s, 92);
      geometry.color = take_class_color(bag, s, 62);
      geometry.layer_name = bag.take_text(s, 8);
      geometry.linetype_name = bag.take_text(s, 6);
      geometry.linetype_scale = bag.take_f64(s, 40);
      geometry.plot_style_name = bag.take_text(s, 1);
      geometry.line_weight = take_u32(bag, s, 370);
      geometry.face_transparency = take_u16(bag, s, 70);
      geometry.edge_transparency = take_u16(bag, s, 71);
      geometry.hatch_pattern_type = take_u16(bag, s, 72);
      // The same marker skip as the file name, here on code 2.
      geometry.hatch_pattern_name = take_text_after_markers(bag, s, 2, "SectionGeometrySettings");
      geometry.hatch_angle = bag.take_f64(s, 41);
      geometry.hatch_spacing = bag.take_f64(s, 42);
      geometry.hatch_scale = bag.take_f64(s, 43);
    }
  }
  return settings;
}

// Used for both the plain and the extended point-cloud definition; the two differ only in the
// subclass name passed in.
PointCloudDefinitionData read_point_cloud_definition(SubclassValueBag& bag,
                                                     std::string_view subclass) {
  PointCloudDefinitionData definition;
  definition.class_version = take_u32(bag, subclass, 90);
  definition.file_name = bag.take_text(subclass, 1);
  definition.flag = bag.take_flag(subclass, 280);
  // Code 160 is read as a signed 64-bit value and reinterpreted as unsigned, so -1 becomes
  // 18446744073709551615.
  definition.size_value = static_cast<std::uint64_t>(bag.take_i64(subclass, 160));
  definition.extents_min = bag.take_point3(subclass, 10);
  definition.extents_max = bag.take_point3(subclass, 11);
  return definition;
}

// One ramp list of a colour map; both lists draw on the same queues, one after the other.
std::vector<PointCloudColorRamp> read_point_cloud_color_ramps(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbPointCloudColorMap";
  SubclassValueBag& bag = in.bag;
  // Bounded by the code-70 values still queued, one per ramp; the map's class version has already
  // taken the first code-70 value.
  const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 70));
  std::vector<PointCloudColorRamp> ramps;
  ramps.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    PointCloudColorRamp& ramp = ramps.emplace_back();
    ramp.name = bag.take_text(s, 1);
    ramp.value = take_u16(bag, s, 70);
    const std::size_t colors =
        class_list_entries(in.padding, bag.take_i32(s, 90), (bag.count(s, 91) + 1) / 2);
    ramp.colors.reserve(colors);
    for (std::size_t c = 0; c < colors; ++c) {
      PointCloudRampColor& color = ramp.colors.emplace_back();
      color.color = take_u32(bag, s, 91);
      color.flag = bag.take_flag(s, 91);
    }
    // The ramp's second code-1 value; its first was the name.
    ramp.text = bag.take_text(s, 1);
  }
  return ramps;
}

ClassObjectData::PointCloudColorMap read_point_cloud_color_map(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbPointCloudColorMap";
  ClassObjectData::PointCloudColorMap map;
  map.class_version = take_u16(in.bag, s, 70);
  for (std::string& name : map.texts) name = in.bag.take_text(s, 1);
  // Both ramp lists read from the same queues, so the second starts wherever the first stopped,
  // and swapping these two calls would swap the lists.
  map.first_ramps = read_point_cloud_color_ramps(in);
  map.second_ramps = read_point_cloud_color_ramps(in);
  return map;
}

ClassObjectData::CoordinationModel read_coordination_model(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbNavisworksModelDef";
  ClassObjectData::CoordinationModel model;
  model.class_version = take_u16(bag, s, 70);
  model.file_name = bag.take_text(s, 1);
  // flag_1 and flag_2 are the first and second code-290 values, in that order.
  model.flag_1 = bag.take_flag(s, 290);
  model.extents_min = bag.take_point3(s, 10);
  model.extents_max = bag.take_point3(s, 11);
  model.flag_2 = bag.take_flag(s, 290);
  return model;
}

ClassObjectData::DataLink read_data_link(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbDataLink";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::DataLink link;
  link.texts[0] = bag.take_text(s, 1);
  link.texts[1] = bag.take_text(s, 300);
  link.texts[2] = bag.take_text(s, 301);
  link.texts[3] = bag.take_text(s, 302);
  link.ints[0] = take_u32(bag, s, 90);
  link.ints[1] = take_u32(bag, s, 91);
  link.ints[2] = take_u32(bag, s, 92);
  std::int32_t code = 170;
  // Element i of link.shorts comes from code 170 + i, each code read once.
  for (std::uint16_t& part : link.shorts) part = take_u16(bag, s, code++);
  link.int_4 = take_u32(bag, s, 93);
  link.text_5 = bag.take_text(s, 304);
  // text_5 has already taken the first code-304 value, so each custom-data entry pairs a code-330
  // handle with a later code-304 text; the count is bounded by the code-330 handles queued.
  const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 94), bag.count(s, 330));
  link.custom_data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    DataLinkCustomData& data = link.custom_data.emplace_back();
    data.handle = bag.take_handle(s, 330);
    data.text = bag.take_text(s, 304);
  }
  link.handle = bag.take_handle(s, 360);
  return link;
}

ClassObjectData::GeoMapImage read_geomap_image(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbGeomapImage";
  ClassObjectData::GeoMapImage image;
  image.class_version = take_u32(bag, s, 90);
  image.point = bag.take_point3(s, 10);
  image.size = bag.take_point2(s, 13);
  image.mode = take_u16(bag, s, 70);
  image.flag = bag.take_flag(s, 280);
  image.bytes[0] = take_byte_of_i16(bag, s, 281);
  image.bytes[1] = take_byte_of_i16(bag, s, 282);
  image.bytes[2] = take_byte_of_i16(bag, s, 283);
  return image;
}

ClassObjectData::MotionPath read_motion_path(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbMotionPath";
  ClassObjectData::MotionPath path;
  path.class_version = take_u32(bag, s, 90);
  // All three handles come from code 340, in queue order.
  path.handle_1 = bag.take_handle(s, 340);
  path.handle_2 = bag.take_handle(s, 340);
  path.handle_3 = bag.take_handle(s, 340);
  path.value_1 = take_u16(bag, s, 90);  // frame count
  path.value_2 = take_u16(bag, s, 90);  // frame rate
  path.flag = bag.take_flag(s, 290);
  return path;
}

ClassObjectData::VbaProject read_vba_project(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbVbaProject";
  ClassObjectData::VbaProject project;
  // The code-90 value is taken and nothing is kept from it.
  bag.take_i32(s, 90);
  // Each binary chunk's hex text is appended to project.bytes in order, and the whole byte string
  // is decoded once all chunks are in.
  for (const std::string& chunk : bag.take_binary_chunks(s)) append_hex_bytes(chunk, project.bytes);
  project.payload = StructuredStoragePayload::decode(project.bytes);
  return project;
}

// A day number with its fraction as a whole day and the milliseconds into it.
void set_index_timestamp(ClassObjectData::SpatialIndex& index, double t) {
  // For t = 2460000.75 the day is 2460000 and the milliseconds 0.75 × 86400000 = 64800000; floor
  // keeps the fraction non-negative, so t = -0.25 gives day -1 and 64800000 milliseconds.
  const double day = std::floor(t);
  index.timestamp_day = saturating_cast<std::int32_t>(day);
  index.timestamp_milliseconds = saturating_cast<std::int32_t>(std::round((t - day) * 86400000.0));
}

ClassObjectData::SpatialIndex read_spatial_index(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbSpatialIndex";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::SpatialIndex index;
  // The timestamp is taken from the AcDbIndex subclass, so its code-40 value never mixes with the
  // code-40 extents of AcDbSpatialIndex.
  set_index_timestamp(index, bag.take_f64("AcDbIndex", 40));
  for (double& extent : index.extents) extent = bag.take_f64(s, 40);
  // The declared handle count is the first code-90 value of the subclass.
  index.entries = take_class_handles(in, s, bag.take_i32(s, 90), 330);
  // The second code-90 value and the binary chunks are taken and discarded; nothing from them
  // reaches the index.
  bag.take_i32(s, 90);
  bag.take_binary_chunks(s);
  return index;
}

ClassObjectData::PartialViewingIndex read_partial_viewing_index(ClassKindInput& in) {
  constexpr std::string_view s = "OdDbPartialViewingIndex";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::PartialViewingIndex index;
  // The declared count is read before the flag, and the entry list is bounded by the code-330
  // handles queued, one per entry.
  const std::int32_t declared = bag.take_i32(s, 90);
  index.flag = bag.take_flag(s, 290);
  const std::size_t n = class_list_entries(in.padding, declared, bag.count(s, 330));
  index.entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    PartialViewingIndexEntry& entry = index.entries.emplace_back();
    entry.extents_min = bag.take_point3(s, 10);
    entry.extents_max = bag.take_point3(s, 11);
    entry.handle = bag.take_handle(s, 330);
  }
  return index;
}

ClassObjectData::TvDeviceProperties read_tv_device_properties(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbTvDeviceProperties";
  ClassObjectData::TvDeviceProperties p;
  p.class_version = take_u32(bag, s, 90);
  p.value_1 = take_u16(bag, s, 70);
  p.value_2 = take_u32(bag, s, 91);
  // The same signed-to-unsigned reinterpretation as the point-cloud size value.
  p.value_3 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  p.value_4 = static_cast<std::uint64_t>(bag.take_i64(s, 161));
  p.value_5 = static_cast<std::uint64_t>(bag.take_i64(s, 162));
  p.value_6 = take_u32(bag, s, 92);
  p.value_7 = bag.take_f64(s, 40);
  p.value_8 = bag.take_f64(s, 41);
  return p;
}

ClassObjectData::ContextDataManager read_context_data_manager(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbContextDataManager";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::ContextDataManager manager;
  // The manager's own handle is the first code-340 value, so the sub-manager count is checked only
  // against the code-340 values left after it.
  manager.handle = bag.take_handle(s, 340);
  const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 340));
  manager.sub_managers.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ContextDataSubManager& sub = manager.sub_managers.emplace_back();
    sub.handle = bag.take_handle(s, 340);
    const std::size_t entries =
        class_list_entries(in.padding, bag.take_i32(s, 91), bag.count(s, 350));
    sub.entries.reserve(entries);
    for (std::size_t e = 0; e < entries; ++e) {
      ContextDataEntry& entry = sub.entries.emplace_back();
      entry.handle = bag.take_handle(s, 350);
      entry.name = bag.take_text(s, 3);
    }
  }
  return manager;
}

}  // namespace

// Unlike the other readers this one can fail: any column type outside 1..5 ends the read with a
// not_implemented error and drops what was built.
Result<DataTable> read_class_data_table(ClassKindInput in) {
  constexpr std::string_view s = "AcDbDataTable";
  SubclassValueBag& bag = in.bag;
  DataTable table;
  table.flags = bag.take_i16(s, 70);
  const std::int32_t columns = bag.take_i32(s, 90);
  table.row_count = bag.take_i32(s, 91);
  table.name = bag.take_text(s, 1);
  const std::size_t column_count = class_list_length(columns);
  const std::size_t rows = class_list_length(table.row_count);
  // Every pass takes a code-92 value or ends the read, so the columns cannot outrun the record.
  for (std::size_t c = 0; c < column_count; ++c) {
    const std::int32_t cell_type = bag.take_i32(s, 92);
    if (cell_type < 1 || cell_type > 5) {
      return std::unexpected(DxfError::not_implemented(fmt::format("DATATABLE cell type {}", cell_type)));
    }
    DataTableColumn& column = table.columns.emplace_back();
    column.cell_type = cell_type;
    column.name = bag.take_text(s, 2);
    // Column type t reads code kValueCode[t - 1]: 1 → 93 integers, 2 → 40 reals, 3 → 3 text, 4 →
    // 10 points, 5 → 331 handles; the range check above keeps the index within 0..4.
    static constexpr std::int32_t kValueCode[] = {93, 40, 3, 10, 331};
    std::size_t present = bag.count(s, kValueCode[cell_type - 1]);
    // A point may come with only some of its coordinate codes queued, so the largest of the 10, 20
    // and 30 queues is counted.
    if (cell_type == 4) present = std::max({present, bag.count(s, 20), bag.count(s, 30)});
    // A column holds the lesser of the row count and the values queued: 5 rows with three code-93
    // values give 3 values; columns of the same type share one queue, so an earlier column leaves
    // fewer for a later one.
    const std::size_t n = std::min(rows, present);
    column.values.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
      DataTableValue& value = column.values.emplace_back();
      switch (cell_type) {
        case 1: value.int_value = bag.take_i32(s, 93); break;
        case 2: value.real_value = bag.take_f64(s, 40); break;
        case 3: value.text_value = bag.take_text(s, 3); break;
        case 4: value.point_value = bag.take_point3(s, 10); break;
        // Only type 5 reaches here, because types 1 to 4 have their own cases and the range check
        // rejects the rest.
        default: value.handle_value = bag.take_handle(s, 331); break;
      }
    }
  }
  return table;
}

// Returns false and leaves data untouched for any kind outside this family, so the caller can try
// another family's reader.
bool read_data_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data) {
  SubclassValueBag& bag = in.bag;
  switch (kind) {
    case ClassObjectKind::SectionManager: {
      constexpr std::string_view s = "AcDbSectionManager";
      ClassObjectData::SectionManager manager;
      manager.value = bag.take_i32(s, 70);
      // The declared count comes from code 90 before the handles are taken from code 330.
      manager.section_handles = take_class_handles(in, s, bag.take_i32(s, 90), 330);
      data = std::move(manager);
      return true;
    }
    case ClassObjectKind::SectionSettings:
      data = read_section_settings(in);
      return true;
    case ClassObjectKind::PointCloudDef:
      // Both definition kinds share one reader; wrapping the result in separate types keeps the
      // kind visible in the stored variant.
      data = ClassObjectData::PointCloudDef{read_point_cloud_definition(bag, "AcDbPointCloudDef")};
      return true;
    case ClassObjectKind::PointCloudDefEx:
      data = ClassObjectData::PointCloudDefEx{
          read_point_cloud_definition(bag, "AcDbPointCloudDefEx")};
      return true;
    case ClassObjectKind::PointCloudDefReactor:
      data = ClassObjectData::PointCloudDefReactor{take_u32(bag, "AcDbPointCloudDefReactor", 90)};
      return true;
    case ClassObjectKind::PointCloudDefReactorEx:
      data = ClassObjectData::PointCloudDefReactorEx{
          take_u32(bag, "AcDbPointCloudDefReactorEx", 90)};
      return true;
    case ClassObjectKind::PointCloudColorMap:
      data = read_point_cloud_color_map(in);
      return true;
    case ClassObjectKind::CoordinationModel:
      data = read_coordination_model(bag);
      return true;
    case ClassObjectKind::DataLink:
      data = read_data_link(in);
      return true;
    case ClassObjectKind::GeoMapImage:
      data = read_geomap_image(bag);
      return true;
    case ClassObjectKind::MotionPath:
      data = read_motion_path(bag);
      return true;
    case ClassObjectKind::CurvePath: {
      constexpr std::string_view s = "AcDbCurvePath";
      ClassObjectData::CurvePath path;
      path.class_version = take_u32(bag, s, 90);
      path.curve_handle = bag.take_handle(s, 340);
      data = path;
      return true;
    }
    case ClassObjectKind::PointPath: {
      constexpr std::string_view s = "AcDbPointPath";
      ClassObjectData::PointPath path;
      path.class_version = take_u16(bag, s, 90);
      path.point = bag.take_point3(s, 10);
      data = path;
      return true;
    }
    case ClassObjectKind::LayerFilter: {
      constexpr std::string_view s = "AcDbLayerFilter";
      ClassObjectData::LayerFilter filter;
      // The name count is bounded by the code-8 values queued.
      const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 8));
      filter.layer_names.reserve(n);
      for (std::size_t i = 0; i < n; ++i) filter.layer_names.push_back(bag.take_text(s, 8));
      data = std::move(filter);
      return true;
    }
    case ClassObjectKind::VbaProject:
      data = read_vba_project(bag);
      return true;
    case ClassObjectKind::SpatialIndex:
      data = read_spatial_index(in);
      return true;
    case ClassObjectKind::PartialViewingIndex:
      data = read_partial_viewing_index(in);
      return true;
    case ClassObjectKind::TvDeviceProperties:
      data = read_tv_device_properties(bag);
      return true;
    case ClassObjectKind::ContextDataManager:
      data = read_context_data_manager(in);
      return true;
    // These four kinds get empty data and nothing is taken from the bag.
    case ClassObjectKind::AcmeCommandHistory:
      data = ClassObjectData::AcmeCommandHistory{};
      return true;
    case ClassObjectKind::AcmeScope:
      data = ClassObjectData::AcmeScope{};
      return true;
    case ClassObjectKind::AcmeStateManager:
      data = ClassObjectData::AcmeStateManager{};
      return true;
    case ClassObjectKind::DocumentOptions:
      data = ClassObjectData::DocumentOptions{};
      return true;
    default:
      return false;
  }
}

}  // namespace draftkit::dxf
