/*
 * Maps a DXF class name to a class-object kind and reads that kind's body from the record's merged
 * reader. class_body_of upper-cases the name and looks it up in a fixed table, where several names
 * share one kind. read_class_object_data then offers the kind to this file's small readers first,
 * then to the render, view-representation and section families of class_object_parts.h, and takes
 * the first answer that is not none. Each small reader consumes its fields in a fixed stream
 * order, and every count goes through guarded_count before any loop or byte read.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"

#include <array>
#include <string>
#include <utility>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_parts.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using class_object_parts::guarded_count;
using class_object_parts::read_bl;
using entities::detail::kMinHandleBits;
using entities::detail::kMinPointBits;
using entities::detail::more_items;
using entities::detail::read_bs;
using entities::detail::reserve_items;

using ClassObj = ClassObjectData;

// One lookup entry: an upper-case class name and the body kind it decodes to.
struct ClassObjectName {
  std::string_view name;
  std::optional<ClassObjectKind> body;  // none: known, but read as nothing
};

// The names the reader knows; SPATIAL_INDEX is known and gives none.
constexpr ClassObjectName kClassObjectNames[] = {
    {"SUN", ClassObjectKind::Sun},
    {"SUNSTUDY", ClassObjectKind::SunStudy},
    {"DATALINK", ClassObjectKind::DataLink},
    {"LIGHTLIST", ClassObjectKind::LightList},
    {"CURVEPATH", ClassObjectKind::CurvePath},
    {"POINTPATH", ClassObjectKind::PointPath},
    {"DATATABLE", ClassObjectKind::DataTable},
    {"ACMESCOPE", ClassObjectKind::AcmeScope},
    {"MOTIONPATH", ClassObjectKind::MotionPath},
    {"ACDBVIEWREP", ClassObjectKind::ViewRep},
    {"LAYERFILTER", ClassObjectKind::LayerFilter},
    {"VBA_PROJECT", ClassObjectKind::VbaProject},
    {"RENDERENTRY", ClassObjectKind::RenderEntry},
    {"GEOMAPIMAGE", ClassObjectKind::GeoMapImage},
    {"RENDERGLOBAL", ClassObjectKind::RenderGlobal},
    {"PERSUBENTMGR", ClassObjectKind::PersSubentManager},
    {"ACMESTATEMGR", ClassObjectKind::AcmeStateManager},
    {"SPATIAL_INDEX", std::nullopt},
    {"ACDBCURVEPATH", ClassObjectKind::CurvePath},
    {"ACDBPOINTPATH", ClassObjectKind::PointPath},
    {"POINTCLOUDDEF", ClassObjectKind::PointCloudDef},
    {"RENDERSETTINGS", ClassObjectKind::RenderSettings},
    {"IBL_BACKGROUND", ClassObjectKind::IblBackground},
    {"ACDBMOTIONPATH", ClassObjectKind::MotionPath},
    {"SECTION_MANAGER", ClassObjectKind::SectionManager},
    {"POINTCLOUDDEFEX", ClassObjectKind::PointCloudDefEx},
    {"DETAILVIEWSTYLE", ClassObjectKind::DetailViewStyle},
    {"SECTION_SETTINGS", ClassObjectKind::SectionSettings},
    {"IMAGE_BACKGROUND", ClassObjectKind::ImageBackground},
    {"SOLID_BACKGROUND", ClassObjectKind::SolidBackground},
    {"SECTIONVIEWSTYLE", ClassObjectKind::SectionViewStyle},
    {"RENDERENVIRONMENT", ClassObjectKind::RenderEnvironment},
    {"ACDBPOINTCLOUDDEF", ClassObjectKind::PointCloudDef},
    {"TVDEVICEPROPERTIES", ClassObjectKind::TvDeviceProperties},
    {"POINTCLOUDCOLORMAP", ClassObjectKind::PointCloudColorMap},
    {"NAVISWORKSMODELDEF", ClassObjectKind::CoordinationModel},
    {"CONTEXTDATAMANAGER", ClassObjectKind::ContextDataManager},
    {"ACMECOMMANDHISTORY", ClassObjectKind::AcmeCommandHistory},
    {"ACDBVIEWREPSTANDARD", ClassObjectKind::ViewRepStandard},
    {"GRADIENT_BACKGROUND", ClassObjectKind::GradientBackground},
    {"SKYLIGHT_BACKGROUND", ClassObjectKind::SkylightBackground},
    {"ACDBPOINTCLOUDDEFEX", ClassObjectKind::PointCloudDefEx},
    {"ACDBDETAILVIEWSTYLE", ClassObjectKind::DetailViewStyle},
    {"CSACDOCUMENTOPTIONS", ClassObjectKind::DocumentOptions},
    {"ACDBVIEWREPSOURCEMGR", ClassObjectKind::ViewRepSourceManager},
    {"ACDBPOINTCLOUDDEF_EX", ClassObjectKind::PointCloudDefEx},
    {"ACDBSECTIONVIEWSTYLE", ClassObjectKind::SectionViewStyle},
    {"PARTIAL_VIEWING_INDEX", ClassObjectKind::PartialViewingIndex},
    {"RAPIDRTRENDERSETTINGS", ClassObjectKind::RapidRtRenderSettings},
    {"POINTCLOUDDEF_REACTOR", ClassObjectKind::PointCloudDefReactor},
    {"ACDBPERSSUBENTMANAGER", ClassObjectKind::PersSubentManager},
    {"ACDBVIEWREPORIENTATION", ClassObjectKind::ViewRepOrientation},
    {"ACDBPOINTCLOUDCOLORMAP", ClassObjectKind::PointCloudColorMap},
    {"MENTALRAYRENDERSETTINGS", ClassObjectKind::MentalRayRenderSettings},
    {"GROUND_PLANE_BACKGROUND", ClassObjectKind::GroundPlaneBackground},
    {"RAPIDRTRENDERENVIRONMENT", ClassObjectKind::IblBackground},
    {"POINTCLOUDDEF_REACTOR_EX", ClassObjectKind::PointCloudDefReactorEx},
    {"ACDBVIEWREPORIENTATIONDEF", ClassObjectKind::ViewRepOrientationDef},
    {"ACDBPOINTCLOUDDEF_REACTOR", ClassObjectKind::PointCloudDefReactor},
    {"ACDBSYMODELSPACEVIEWSELSET", ClassObjectKind::ModelSpaceViewSelectionSet},
    {"ACDBVIEWREPMODELSPACESOURCE", ClassObjectKind::ViewRepModelSpaceSource},
    {"ACDBVIEWREPSECTIONDEFINITION", ClassObjectKind::ViewRepSectionDefinition},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", ClassObjectKind::PointCloudDefReactorEx},
    {"COORDINATION_MODEL_DEFINITION", ClassObjectKind::CoordinationModel},
};
// Pins the table's size, so adding or removing a name also means changing this count.
static_assert(std::size(kClassObjectNames) == 64);

// These are the lengths of SUN and COORDINATION_MODEL_DEFINITION, the shortest and longest names
// in the table; a name outside this range cannot match.
constexpr std::size_t kShortestClassObjectName = 3;
constexpr std::size_t kLongestClassObjectName = 29;

// Answers none both for unknown names and for SPATIAL_INDEX, so a caller cannot tell the two
// apart. The length is checked before upper-casing, which skips the conversion for short names,
// and checked again after, since case mapping can change the length. The scan is linear and
// compares whole strings: "AcDbCurvePath" becomes "ACDBCURVEPATH" and yields CurvePath, the same
// kind that "CURVEPATH" gives.
std::optional<ClassObjectKind> class_body_of(std::string_view class_name) {
  if (class_name.size() < kShortestClassObjectName) return std::nullopt;
  const std::string upper = unicode_upper(class_name);
  if (upper.size() < kShortestClassObjectName || upper.size() > kLongestClassObjectName) {
    return std::nullopt;
  }
  for (const ClassObjectName& entry : kClassObjectNames) {
    if (entry.name == upper) return entry.body;
  }
  return std::nullopt;
}

// Reads a guarded count followed by that many text strings; a rejected count gives an empty list
// and reads no names.
ClassObj::LayerFilter read_layer_filter(DwgMergedReader& r) {
  ClassObj::LayerFilter out;
  const std::int64_t n = guarded_count(r);
  reserve_items(out.layer_names, n, 1, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.layer_names.push_back(r.read_text());
  return out;
}

// The accepted count is stored as value and also bounds the loop. The flag bit is present only
// when the count is positive, so a zero or rejected count reads neither the flag nor any entries.
// Each entry is two 3BD corners followed by a handle.
ClassObj::PartialViewingIndex read_partial_viewing_index(DwgMergedReader& r) {
  ClassObj::PartialViewingIndex out;
  const std::int64_t n = guarded_count(r);
  out.value = static_cast<std::uint32_t>(n);
  if (n > 0) out.flag = r.read_bit();
  reserve_items(out.entries, n, 2 * kMinPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    PartialViewingIndexEntry entry;
    entry.extents_min = r.read_3bit_double();
    entry.extents_max = r.read_3bit_double();
    entry.handle = r.read_handle();
    out.entries.push_back(entry);
  }
  return out;
}

ClassObj::VbaProject read_vba_project(DwgMergedReader& r) {
  ClassObj::VbaProject out;
  const std::int64_t n = guarded_count(r);
  // Reads exactly the accepted count of raw bytes from the main stream. A rejected count reads
  // zero bytes, and the empty buffer is still handed to the structured-storage decoder.
  const std::vector<std::uint8_t> bytes = r.main().read_bytes(static_cast<std::uint64_t>(n));
  out.payload = StructuredStoragePayload::decode(bytes);
  return out;
}

// Fields follow the stream order exactly: a BL class version, three handles, two BS and a bit.
// Reordering these calls would shift every later field.
ClassObj::MotionPath read_motion_path(DwgMergedReader& r) {
  ClassObj::MotionPath out;
  out.class_version = read_bl(r);
  out.handle_1 = r.read_handle();
  out.handle_2 = r.read_handle();
  out.handle_3 = r.read_handle();
  out.value_1 = read_bs(r);
  out.value_2 = read_bs(r);
  out.flag = r.read_bit();
  return out;
}

// Mixes widths (BS, BL, three BLL read from the main stream, BL, then two BD), so each call must
// keep both its width and its place.
ClassObj::TvDeviceProperties read_tv_device_properties(DwgMergedReader& r) {
  ClassObj::TvDeviceProperties out;
  out.class_version = read_bl(r);
  out.value_1 = read_bs(r);
  out.value_2 = read_bl(r);
  out.value_3 = r.main().read_bit_long_long();
  out.value_4 = r.main().read_bit_long_long();
  out.value_5 = r.main().read_bit_long_long();
  out.value_6 = read_bl(r);
  out.value_7 = r.read_bit_double();
  out.value_8 = r.read_bit_double();
  return out;
}

// The class version here is a BS, unlike the BL of the motion path, and the file name text comes
// before the extents box.
ClassObj::CoordinationModel read_coordination_model(DwgMergedReader& r) {
  ClassObj::CoordinationModel out;
  out.class_version = read_bs(r);
  out.file_name = r.read_text();
  out.flag_1 = r.read_bit();
  out.extents_min = r.read_3bit_double();
  out.extents_max = r.read_3bit_double();
  out.flag_2 = r.read_bit();
  return out;
}

// Two levels of counts, each guarded on its own. First comes a handle and the sub-manager count.
// Each sub-manager then holds a handle, an entry count and handle-plus-name pairs. A rejected
// inner count empties only that sub-manager.
ClassObj::ContextDataManager read_context_data_manager(DwgMergedReader& r) {
  ClassObj::ContextDataManager out;
  out.handle = r.read_handle();
  const std::int64_t n = guarded_count(r);
  reserve_items(out.sub_managers, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    ContextDataSubManager sub;
    sub.handle = r.read_handle();
    const std::int64_t m = guarded_count(r);
    reserve_items(sub.entries, m, 2, r);
    for (std::int64_t j = 0; more_items(r, j, m); ++j) {
      ContextDataEntry entry;
      entry.handle = r.read_handle();
      entry.name = r.read_text();
      sub.entries.push_back(std::move(entry));
    }
    out.sub_managers.push_back(std::move(sub));
  }
  return out;
}

// Reads a guarded count followed by that many BL ids, cast to unsigned.
std::vector<std::uint32_t> read_subent_id_list(DwgMergedReader& r) {
  std::vector<std::uint32_t> out;
  const std::int64_t n = guarded_count(r);
  reserve_items(out, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.push_back(read_bl(r));
  return out;
}

// Reads a BL class version and four BL header values, then two independently counted id lists back
// to back.
ClassObj::PersSubentManager read_class_pers_subent_manager(DwgMergedReader& r) {
  ClassObj::PersSubentManager out;
  out.class_version = read_bl(r);
  for (std::size_t k = 0; k < 4; ++k) out.values[k] = read_bl(r);
  out.first_ids = read_subent_id_list(r);
  out.second_ids = read_subent_id_list(r);
  return out;
}

// The position is three raw doubles rather than a 3BD, and the size is a 2RD. The trailing bytes
// fill the fixed-size array in order, one byte per element.
ClassObj::GeoMapImage read_geo_map_image(DwgMergedReader& r) {
  ClassObj::GeoMapImage out;
  out.class_version = read_bl(r);
  out.point.x = r.main().read_raw_double();
  out.point.y = r.main().read_raw_double();
  out.point.z = r.main().read_raw_double();
  out.size = r.read_2raw_double();
  out.mode = read_bs(r);
  out.flag = r.read_bit();
  for (std::uint8_t& byte : out.bytes) byte = r.read_byte();
  return out;
}

// Keeps the whole record undecoded after its BS class version. For AC24 and later families, the
// handle stream length is the record's bits from the handle stream start to the end: a 100-byte
// record (800 bits) with a start of 760 gives 40. A negative start, a start past the end, or any
// earlier family leaves it at 0.
ClassObj::DocumentOptions read_document_options(DwgMergedReader& r, DwgVersion family,
                                         DxfVersion version) {
  ClassObj::DocumentOptions out;
  out.class_version = read_bs(r);
  std::vector<std::uint8_t> record = r.raw_merged_data();
  // The handle stream runs from its start to the end of the record (releases that size it).
  std::uint64_t handle_bits = 0;
  if (family >= DwgVersion::AC24) {
    const auto total = static_cast<std::int64_t>(record.size()) * 8;
    const std::int64_t start = r.handle_stream_start();
    if (start >= 0 && start <= total) handle_bits = static_cast<std::uint64_t>(total - start);
  }
  out.raw_record = std::move(record);
  out.handle_stream_bits = handle_bits;
  out.dxf_version = version.byte();
  return out;
}

// Shared by the three ACME kinds, whose body here is only a BS class version.
template <class T>
T read_acme_class_version(DwgMergedReader& r) {
  T out;
  out.class_version = read_bs(r);
  return out;
}

// Lifts one alternative of the value variant into the optional that the dispatcher returns.
std::optional<ClassObjectData> wrap_small(ClassObj::Value value) {
  return ClassObjectData{std::move(value)};
}

// The kinds of this file; none for the others.
std::optional<ClassObjectData> read_small_class_object(DwgMergedReader& r, ClassObjectKind kind,
                                                       DwgVersion family, DxfVersion version) {
  switch (kind) {
    case ClassObjectKind::LayerFilter: return wrap_small(read_layer_filter(r));
    case ClassObjectKind::PartialViewingIndex: return wrap_small(read_partial_viewing_index(r));
    case ClassObjectKind::VbaProject:
      // Drawings before AC1015 keep no VBA project in this record.
      if (family < DwgVersion::AC15) return std::nullopt;
      return wrap_small(read_vba_project(r));
    case ClassObjectKind::MotionPath: return wrap_small(read_motion_path(r));
    // CurvePath and PointPath read their class version at different widths: a BL followed by a
    // handle, and a BS followed by a 3BD point.
    case ClassObjectKind::CurvePath: {
      ClassObj::CurvePath out;
      out.class_version = read_bl(r);
      out.curve_handle = r.read_handle();
      return wrap_small(out);
    }
    case ClassObjectKind::PointPath: {
      ClassObj::PointPath out;
      out.class_version = read_bs(r);
      out.point = r.read_3bit_double();
      return wrap_small(out);
    }
    case ClassObjectKind::TvDeviceProperties: return wrap_small(read_tv_device_properties(r));
    case ClassObjectKind::CoordinationModel: return wrap_small(read_coordination_model(r));
    case ClassObjectKind::ContextDataManager: return wrap_small(read_context_data_manager(r));
    case ClassObjectKind::PersSubentManager: return wrap_small(read_class_pers_subent_manager(r));
    case ClassObjectKind::GeoMapImage: return wrap_small(read_geo_map_image(r));
    case ClassObjectKind::AcmeCommandHistory: return wrap_small(read_acme_class_version<ClassObj::AcmeCommandHistory>(r));
    case ClassObjectKind::AcmeScope: return wrap_small(read_acme_class_version<ClassObj::AcmeScope>(r));
    case ClassObjectKind::AcmeStateManager: return wrap_small(read_acme_class_version<ClassObj::AcmeStateManager>(r));
    case ClassObjectKind::DocumentOptions: return wrap_small(read_document_options(r, family, version));
    // Returning none here lets read_class_object_data try the other families.
    default: return std::nullopt;
  }
}

}  // namespace

// A name not in the table, or SPATIAL_INDEX, returns none before anything is read. Otherwise the
// families are tried in order and the first non-none result wins. The section family's answer is
// returned as it is, including its none for a data table that does not fit. A VBA project from
// before AC1015 gets none from the small readers and, not being in any other family's list, none
// overall.
std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r,
                                                      std::string_view class_name,
                                                      DwgVersion family, DxfVersion version) {
  const std::optional<ClassObjectKind> kind = class_body_of(class_name);
  if (!kind) return std::nullopt;
  if (auto small = read_small_class_object(r, *kind, family, version)) return small;
  if (auto render = class_object_parts::read_render_family(r, *kind, version)) return render;
  if (auto view_rep = class_object_parts::read_view_rep_family(r, *kind)) return view_rep;
  return class_object_parts::read_section_family(r, *kind, family, version);
}

}  // namespace draftkit::dwg::object_reader::objects
