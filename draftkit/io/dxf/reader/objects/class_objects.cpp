// The class-object frame (gather the record, pick the kind by its type name, hand the bag to the
// family's reader) and the render, lighting and sun family.
#include "draftkit/io/dxf/reader/objects/class_objects.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {
namespace {

// Pairs a class type name with its kind; several names map to the same kind.
struct ClassObjectName {
  std::string_view name;
  ClassObjectKind kind;
};

// Kept in declaration order for reading; lookups use the sorted copy below, so adding an entry
// here also needs the array size raised.
constexpr std::array<ClassObjectName, 63> kClassKindNames{{
    {"SPATIAL_INDEX", ClassObjectKind::SpatialIndex},
    {"LAYERFILTER", ClassObjectKind::LayerFilter},
    {"PARTIAL_VIEWING_INDEX", ClassObjectKind::PartialViewingIndex},
    {"VBA_PROJECT", ClassObjectKind::VbaProject},
    {"SECTION_MANAGER", ClassObjectKind::SectionManager},
    {"SECTION_SETTINGS", ClassObjectKind::SectionSettings},
    {"LIGHTLIST", ClassObjectKind::LightList},
    {"SUN", ClassObjectKind::Sun},
    {"RENDERSETTINGS", ClassObjectKind::RenderSettings},
    {"MENTALRAYRENDERSETTINGS", ClassObjectKind::MentalRayRenderSettings},
    {"RAPIDRTRENDERSETTINGS", ClassObjectKind::RapidRtRenderSettings},
    {"GRADIENT_BACKGROUND", ClassObjectKind::GradientBackground},
    {"GROUND_PLANE_BACKGROUND", ClassObjectKind::GroundPlaneBackground},
    {"IBL_BACKGROUND", ClassObjectKind::IblBackground},
    {"RAPIDRTRENDERENVIRONMENT", ClassObjectKind::IblBackground},
    {"IMAGE_BACKGROUND", ClassObjectKind::ImageBackground},
    {"SKYLIGHT_BACKGROUND", ClassObjectKind::SkylightBackground},
    {"SOLID_BACKGROUND", ClassObjectKind::SolidBackground},
    {"RENDERENTRY", ClassObjectKind::RenderEntry},
    {"RENDERENVIRONMENT", ClassObjectKind::RenderEnvironment},
    {"RENDERGLOBAL", ClassObjectKind::RenderGlobal},
    {"MOTIONPATH", ClassObjectKind::MotionPath},
    {"ACDBMOTIONPATH", ClassObjectKind::MotionPath},
    {"CURVEPATH", ClassObjectKind::CurvePath},
    {"ACDBCURVEPATH", ClassObjectKind::CurvePath},
    {"POINTPATH", ClassObjectKind::PointPath},
    {"ACDBPOINTPATH", ClassObjectKind::PointPath},
    {"TVDEVICEPROPERTIES", ClassObjectKind::TvDeviceProperties},
    {"POINTCLOUDDEF", ClassObjectKind::PointCloudDef},
    {"ACDBPOINTCLOUDDEF", ClassObjectKind::PointCloudDef},
    {"POINTCLOUDDEFEX", ClassObjectKind::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEFEX", ClassObjectKind::PointCloudDefEx},
    {"ACDBPOINTCLOUDDEF_EX", ClassObjectKind::PointCloudDefEx},
    {"POINTCLOUDDEF_REACTOR", ClassObjectKind::PointCloudDefReactor},
    {"ACDBPOINTCLOUDDEF_REACTOR", ClassObjectKind::PointCloudDefReactor},
    {"POINTCLOUDDEF_REACTOR_EX", ClassObjectKind::PointCloudDefReactorEx},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", ClassObjectKind::PointCloudDefReactorEx},
    {"POINTCLOUDCOLORMAP", ClassObjectKind::PointCloudColorMap},
    {"ACDBPOINTCLOUDCOLORMAP", ClassObjectKind::PointCloudColorMap},
    {"NAVISWORKSMODELDEF", ClassObjectKind::CoordinationModel},
    {"COORDINATION_MODEL_DEFINITION", ClassObjectKind::CoordinationModel},
    {"CONTEXTDATAMANAGER", ClassObjectKind::ContextDataManager},
    {"SUNSTUDY", ClassObjectKind::SunStudy},
    {"DATATABLE", ClassObjectKind::DataTable},
    {"ACDBDATATABLE", ClassObjectKind::DataTable},
    {"DATALINK", ClassObjectKind::DataLink},
    {"GEOMAPIMAGE", ClassObjectKind::GeoMapImage},
    {"DETAILVIEWSTYLE", ClassObjectKind::DetailViewStyle},
    {"ACDBDETAILVIEWSTYLE", ClassObjectKind::DetailViewStyle},
    {"SECTIONVIEWSTYLE", ClassObjectKind::SectionViewStyle},
    {"ACDBSECTIONVIEWSTYLE", ClassObjectKind::SectionViewStyle},
    {"ACMECOMMANDHISTORY", ClassObjectKind::AcmeCommandHistory},
    {"ACMESCOPE", ClassObjectKind::AcmeScope},
    {"ACMESTATEMGR", ClassObjectKind::AcmeStateManager},
    {"CSACDOCUMENTOPTIONS", ClassObjectKind::DocumentOptions},
    {"ACDBVIEWREPSOURCEMGR", ClassObjectKind::ViewRepSourceManager},
    {"ACDBVIEWREPSTANDARD", ClassObjectKind::ViewRepStandard},
    {"ACDBVIEWREPORIENTATIONDEF", ClassObjectKind::ViewRepOrientationDef},
    {"ACDBVIEWREPORIENTATION", ClassObjectKind::ViewRepOrientation},
    {"ACDBVIEWREPSECTIONDEFINITION", ClassObjectKind::ViewRepSectionDefinition},
    {"ACDBSYMODELSPACEVIEWSELSET", ClassObjectKind::ModelSpaceViewSelectionSet},
    {"ACDBVIEWREP", ClassObjectKind::ViewRep},
    {"ACDBVIEWREPMODELSPACESOURCE", ClassObjectKind::ViewRepModelSpaceSource},
}};

// Sorted at compile time with shorter_or_before; class_object_kind runs lower_bound with the same
// comparator, and the two must stay in step or lower_bound can miss names that are present.
constexpr auto kSortedClassKindNames = [] {
  auto sorted = kClassKindNames;
  std::sort(sorted.begin(), sorted.end(), [](const ClassObjectName& a, const ClassObjectName& b) {
    return shorter_or_before(a.name, b.name);
  });
  return sorted;
}();

// ---- Render settings.

enum class RenderVersionRule : std::uint8_t { OneLessFromAC1027, OneMoreInAC1027 };

// The shared head of the three render-settings kinds: the class version is the first code-90 value
// and is adjusted by version only after all other values are read, while int_1 takes the second
// code-90 value.
RenderSettingsBase read_render_settings_common(SubclassValueBag& bag, bool take_ibl,
                                               RenderVersionRule rule, DxfVersion version) {
  constexpr std::string_view s = "AcDbRenderSettings";
  RenderSettingsBase base;
  std::int32_t class_version = bag.take_i32(s, 90);
  base.name = bag.take_text(s, 1);
  // The flags fill from code 290 in queue order, and the IBL flag below takes the next code-290
  // value only when take_ibl is set and the file is AC1027 or later.
  for (bool& flag : base.flags) flag = bag.take_flag(s, 290);
  base.text_2 = bag.take_text(s, 1);
  base.text_3 = bag.take_text(s, 1);
  base.int_1 = take_u32(bag, s, 90);
  if (take_ibl && version >= DxfVersion::AC1027) base.flag_5 = bag.take_flag(s, 290);
  // With a stored 3, OneLessFromAC1027 gives 2 for AC1027 and later; OneMoreInAC1027 gives 4 only
  // for exactly AC1027, and other versions keep 3; working in unsigned values makes the step wrap
  // instead of overflowing a signed int.
  if (rule == RenderVersionRule::OneLessFromAC1027 && version >= DxfVersion::AC1027) {
    class_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(class_version) - 1u);
  } else if (rule == RenderVersionRule::OneMoreInAC1027 && version == DxfVersion::AC1027) {
    class_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(class_version) + 1u);
  }
  base.class_version = static_cast<std::uint32_t>(class_version);
  return base;
}

ClassObjectData::MentalRayRenderSettings read_mental_ray(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbMentalRayRenderSettings";
  ClassObjectData::MentalRayRenderSettings m;
  auto ints = m.ints.begin();
  auto shorts = m.shorts.begin();
  auto reals = m.reals.begin();
  auto flags = m.flags.begin();
  // Each lambda writes n values through its own iterator and advances it, so each call carries on
  // where the previous call of that type stopped; the calls below use 14 ints, 7 shorts, 12 reals
  // and 10 flags, and the arrays must hold at least that many.
  const auto i32 = [&](int n) { while (n-- > 0) *ints++ = take_u32(bag, s, 90); };
  const auto i16 = [&](int n) { while (n-- > 0) *shorts++ = take_u16(bag, s, 70); };
  const auto f64 = [&](int n) { while (n-- > 0) *reals++ = bag.take_f64(s, 40); };
  const auto flag = [&](int n) { while (n-- > 0) *flags++ = bag.take_flag(s, 290); };
  i32(3);   // class version, sampling min and max
  i16(1);   // sampling filter type
  f64(6);   // filter width and height, contrast red, green, blue, alpha
  i16(1);   // shadow mode
  flag(2);  // map shadows, ray tracing
  i32(3);   // ray-trace depths
  flag(1);  // global illumination
  i32(1);   // sample count
  flag(1);  // use radius
  f64(1);   // radius
  i32(4);   // photons per light, illumination depths
  flag(1);  // final gathering
  i32(1);   // final-gather rays
  flag(3);  // final-gather radius modes
  f64(3);   // final-gather radius min and max, light luminance scale
  i16(2);   // diagnostic mode, grid mode
  f64(1);   // diagnostic grid size
  i16(2);   // diagnostic photon mode, BSP mode
  flag(1);  // export statistics
  // Code 1 has its own queue, so taking the text between the flag and tile groups does not shift
  // any other value.
  m.text_4 = bag.take_text(s, 1);
  i32(1);   // tile size
  i16(1);   // tile order
  i32(1);   // memory limit
  flag(1);
  f64(1);
  return m;
}

ClassObjectData::RapidRtRenderSettings read_rapid_rt(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbRapidRTRenderSettings";
  ClassObjectData::RapidRtRenderSettings r;
  // Codes 90 and 70 alternate here: ints[0], ints[2] and ints[3] are the first three code-90
  // values, while ints[1], ints[4] and ints[5] are the first three code-70 values.
  r.ints[0] = take_u32(bag, s, 90);  // class version
  r.ints[1] = take_u32(bag, s, 70);  // render target
  r.ints[2] = take_u32(bag, s, 90);  // render level
  r.ints[3] = take_u32(bag, s, 90);  // render time
  r.ints[4] = take_u32(bag, s, 70);  // lighting model
  r.ints[5] = take_u32(bag, s, 70);  // filter type
  r.reals[0] = bag.take_f64(s, 40);
  r.reals[1] = bag.take_f64(s, 40);
  r.flag_6 = bag.take_flag(s, 290);
  return r;
}

ClassObjectData::Sun read_sun(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbSun";
  ClassObjectData::Sun sun;
  sun.class_version = take_u32(bag, s, 90);
  sun.is_on = bag.take_flag(s, 290);
  sun.color = take_class_color(bag, s, 63);
  sun.intensity = bag.take_f64(s, 40);
  sun.has_shadow = bag.take_flag(s, 291);
  sun.julian_day = take_u32(bag, s, 91);
  sun.time = take_u32(bag, s, 92);
  sun.daylight_savings = bag.take_flag(s, 292);
  sun.shadow_type = take_u32(bag, s, 70);
  sun.shadow_map_size = take_u16(bag, s, 71);
  sun.shadow_softness = take_byte_of_i16(bag, s, 280);
  return sun;
}

// Cap handed to class_list_entries for both the date and the hour lists of a sun study.
constexpr std::size_t kSunStudyListCap = 10'000;

ClassObjectData::SunStudy read_sun_study(SubclassValueBag& bag, ObjectPadding& padding) {
  constexpr std::string_view s = "AcDbSunStudy";
  ClassObjectData::SunStudy study;
  study.class_version = take_u32(bag, s, 90);
  study.setup_name = bag.take_text(s, 1);
  study.description = bag.take_text(s, 2);
  study.output_type = take_u32(bag, s, 70);
  // Only output type 0 takes the calendar flag and the sheet-set names; when it is taken, the
  // first code-290 value goes here and the hour list sees only the later ones.
  if (study.output_type == 0) {
    study.select_dates_from_calendar = bag.take_flag(s, 290);
    study.sheet_set_name = bag.take_text(s, 3);
    study.sheet_subset_name = bag.take_text(s, 4);
  }
  study.select_range_of_dates = bag.take_flag(s, 291);
  // Each date takes two code-90 values and the class version took the first one, so the rest are
  // halved, rounding up: 7 left allow 4 dates.
  const std::size_t dates = class_list_entries(padding, bag.take_i32(s, 91),
                                               (bag.count(s, 90) + 1) / 2, kSunStudyListCap);
  study.dates.reserve(dates);
  for (std::size_t i = 0; i < dates; ++i) {
    SunStudyDate& date = study.dates.emplace_back();
    date.julian_day = take_u32(bag, s, 90);
    date.time = take_u32(bag, s, 90);
  }
  study.range_of_dates = bag.take_flag(s, 292);
  study.start_time = take_u32(bag, s, 93);
  study.end_time = take_u32(bag, s, 94);
  study.interval = take_u32(bag, s, 95);
  const std::size_t hours =
      class_list_entries(padding, bag.take_i32(s, 91), bag.count(s, 290), kSunStudyListCap);
  study.hours.reserve(hours);
  for (std::size_t i = 0; i < hours; ++i) study.hours.push_back(bag.take_flag(s, 290));
  study.shade_plot_type = take_u32(bag, s, 74);
  study.viewports_per_page = take_u32(bag, s, 75);
  study.rows = take_u32(bag, s, 76);
  study.columns = take_u32(bag, s, 77);
  study.spacing = bag.take_f64(s, 40);
  study.lock_viewports = bag.take_flag(s, 293);
  study.label_viewports = bag.take_flag(s, 294);
  study.page_setup_handle = bag.take_handle(s, 340);
  study.view_handle = bag.take_handle(s, 341);
  study.visual_style_handle = bag.take_handle(s, 342);
  study.text_style_handle = bag.take_handle(s, 343);
  return study;
}

ClassObjectData::LightList read_light_list(SubclassValueBag& bag, ObjectPadding& padding) {
  constexpr std::string_view s = "AcDbLightList";
  ClassObjectData::LightList list;
  // The class version is the first code-90 value and the declared count the second.
  list.class_version = take_u32(bag, s, 90);
  const std::size_t n = class_list_entries(padding, bag.take_i32(s, 90),
                                           std::max(bag.count(s, 5), bag.count(s, 1)));
  list.lights.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    LightListEntry& entry = list.lights.emplace_back();
    entry.handle = bag.take_handle(s, 5);
    entry.name = bag.take_text(s, 1);
  }
  return list;
}

ClassObjectData::RenderEntry read_render_entry(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbRenderEntry";
  ClassObjectData::RenderEntry entry;
  entry.class_version = take_u32(bag, s, 90);
  // The class version and the first two ints take three code-90 values before the ints array,
  // whose elements take the rest in order.
  for (std::string& text : entry.texts) text = bag.take_text(s, 1);
  entry.int_1 = take_u32(bag, s, 90);
  entry.int_2 = take_u32(bag, s, 90);
  for (std::uint16_t& part : entry.shorts) part = take_u16(bag, s, 70);
  entry.real_1 = bag.take_f64(s, 40);
  for (std::uint32_t& counter : entry.ints) counter = take_u32(bag, s, 90);
  return entry;
}

ClassObjectData::RenderEnvironment read_render_environment(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbRenderEnvironment";
  ClassObjectData::RenderEnvironment env;
  env.class_version = take_u32(bag, s, 90);
  env.flag_1 = bag.take_flag(s, 290);
  env.flag_2 = bag.take_flag(s, 290);
  // The bytes come from successive code-280 values, and the code-290 flags before and after them
  // come from one shared queue in order.
  for (std::uint8_t& b : env.bytes) b = take_byte_of_i16(bag, s, 280);
  for (double& r : env.reals) r = bag.take_f64(s, 40);
  env.flag_3 = bag.take_flag(s, 290);
  env.file_name = bag.take_text(s, 1);
  return env;
}

ClassObjectData::RenderGlobal read_render_global(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbRenderGlobal";
  ClassObjectData::RenderGlobal global;
  global.class_version = take_u32(bag, s, 90);
  global.int_1 = take_u32(bag, s, 90);
  global.int_2 = take_u32(bag, s, 90);
  global.flag_1 = bag.take_flag(s, 290);
  global.file_name = bag.take_text(s, 1);
  global.int_3 = take_u32(bag, s, 90);
  global.int_4 = take_u32(bag, s, 90);
  global.flag_2 = bag.take_flag(s, 290);
  global.flag_3 = bag.take_flag(s, 290);
  return global;
}

// ---- Backgrounds: colours stay the raw integers.

ClassObjectData::Value read_background(ClassObjectKind kind, SubclassValueBag& bag) {
  // The default branch covers IblBackground, the only kind read_render_class_kind sends here that
  // has no case of its own.
  switch (kind) {
    case ClassObjectKind::SolidBackground: {
      constexpr std::string_view s = "AcDbSolidBackground";
      ClassObjectData::SolidBackground b;
      b.class_version = take_u32(bag, s, 90);
      // The class version and the colour are the first and second code-90 values.
      b.color = take_u32(bag, s, 90);
      return b;
    }
    case ClassObjectKind::GradientBackground: {
      constexpr std::string_view s = "AcDbGradientBackground";
      ClassObjectData::GradientBackground b;
      b.class_version = take_u32(bag, s, 90);
      b.color_top = take_u32(bag, s, 90);
      b.color_middle = take_u32(bag, s, 91);
      b.color_bottom = take_u32(bag, s, 92);
      b.horizon = bag.take_f64(s, 140);
      b.height = bag.take_f64(s, 141);
      b.rotation = bag.take_f64(s, 142);
      return b;
    }
    case ClassObjectKind::ImageBackground: {
      constexpr std::string_view s = "AcDbImageBackground";
      ClassObjectData::ImageBackground b;
      b.class_version = take_u32(bag, s, 90);
      b.file_name = bag.take_text(s, 300);
      b.fit_to_screen = bag.take_flag(s, 290);
      b.maintain_aspect_ratio = bag.take_flag(s, 291);
      b.use_tiling = bag.take_flag(s, 292);
      b.offset = bag.take_point2(s, 140);
      b.scale = bag.take_point2(s, 142);
      return b;
    }
    case ClassObjectKind::GroundPlaneBackground: {
      constexpr std::string_view s = "AcDbGroundPlaneBackground";
      ClassObjectData::GroundPlaneBackground b;
      b.class_version = take_u32(bag, s, 90);
      // Colour i comes from code 90 + i; the first colour gets the second code-90 value because
      // the class version took the first.
      std::int32_t code = 90;
      for (std::uint32_t& colour : b.colors) colour = take_u32(bag, s, code++);
      return b;
    }
    case ClassObjectKind::SkylightBackground: {
      constexpr std::string_view s = "AcDbSkyBackground";
      ClassObjectData::SkylightBackground b;
      b.class_version = take_u32(bag, s, 90);
      b.sun_handle = bag.take_handle(s, 340);
      return b;
    }
    default: {
      constexpr std::string_view s = "AcDbIBLBackground";
      ClassObjectData::IblBackground b;
      b.class_version = take_u32(bag, s, 90);
      b.enabled = bag.take_flag(s, 290);
      b.image_name = bag.take_text(s, 1);
      b.rotation = bag.take_f64(s, 40);
      b.display_image = bag.take_flag(s, 290);
      b.secondary_background_handle = bag.take_handle(s, 340);
      return b;
    }
  }
}

// A DATATABLE whose column type cannot be read is kept as an unknown object; its pairs are
// recorded while the record is gathered, so they are still there when the table fails.
Result<ObjectType> unknown_data_table(CadDocument& document, std::string_view name,
                                      const RawPairs& pairs, const DxfError& error) {
  // The error text is sent as a NotSupported notification; the object keeps its name and any pairs
  // keep_unknown_pair retains, and raw_pairs stays unset when none are kept.
  document.notifications.notify(NotificationType::NotSupported, error.message());
  UnknownObject object;
  object.name.assign(name);
  RawPairs kept;
  for (const RawPair& pair : pairs) keep_unknown_pair(object, kept, pair.code, pair.text);
  if (!kept.empty()) object.raw_pairs = std::move(kept);
  return ObjectType(std::move(object));
}

}  // namespace

// The match is exact on the given bytes: lower_bound finds the first entry not ordered before the
// name, and the check below turns both the end and a near miss into nullopt.
std::optional<ClassObjectKind> class_object_kind(std::string_view name) noexcept {
  const auto it = std::lower_bound(
      kSortedClassKindNames.begin(), kSortedClassKindNames.end(), name,
      [](const ClassObjectName& e, std::string_view n) { return shorter_or_before(e.name, n); });
  if (it == kSortedClassKindNames.end() || it->name != name) return std::nullopt;
  return it->kind;
}

// Returns false and leaves data untouched for kinds outside the render family, so the caller can
// move on to the next family.
bool read_render_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data) {
  SubclassValueBag& bag = in.bag;
  switch (kind) {
    case ClassObjectKind::RenderSettings:
      // Plain render settings are the only kind that asks for the IBL flag.
      data = ClassObjectData::RenderSettings{read_render_settings_common(
          bag, true, RenderVersionRule::OneLessFromAC1027, in.version)};
      return true;
    case ClassObjectKind::MentalRayRenderSettings: {
      // Each reader takes from its own subclass, so the shared head and the family-specific part
      // read separate queues and the base is attached afterwards.
      RenderSettingsBase base =
          read_render_settings_common(bag, false, RenderVersionRule::OneLessFromAC1027, in.version);
      ClassObjectData::MentalRayRenderSettings m = read_mental_ray(bag);
      m.base = std::move(base);
      data = std::move(m);
      return true;
    }
    case ClassObjectKind::RapidRtRenderSettings: {
      RenderSettingsBase base =
          read_render_settings_common(bag, false, RenderVersionRule::OneMoreInAC1027, in.version);
      ClassObjectData::RapidRtRenderSettings r = read_rapid_rt(bag);
      r.base = std::move(base);
      data = std::move(r);
      return true;
    }
    case ClassObjectKind::Sun:
      data = read_sun(bag);
      return true;
    case ClassObjectKind::SunStudy:
      data = read_sun_study(bag, in.padding);
      return true;
    case ClassObjectKind::LightList:
      data = read_light_list(bag, in.padding);
      return true;
    case ClassObjectKind::RenderEntry:
      data = read_render_entry(bag);
      return true;
    case ClassObjectKind::RenderEnvironment:
      data = read_render_environment(bag);
      return true;
    case ClassObjectKind::RenderGlobal:
      data = read_render_global(bag);
      return true;
    case ClassObjectKind::SolidBackground:
    case ClassObjectKind::GradientBackground:
    case ClassObjectKind::ImageBackground:
    case ClassObjectKind::GroundPlaneBackground:
    case ClassObjectKind::SkylightBackground:
    case ClassObjectKind::IblBackground:
      data = read_background(kind, bag);
      return true;
    default:
      return false;
  }
}

Result<ObjectType> read_class_object(SectionReader& reader, CadDocument& document,
                                     std::string_view name) {
  const std::optional<ClassObjectKind> kind = class_object_kind(name);
  // Only a DATATABLE record has its pairs copied as they stream past, so a failed table can still
  // be kept as an unknown object.
  const bool data_table = kind == ClassObjectKind::DataTable;
  RawPairs pairs;
  auto gathered =
      data_table ? SubclassValueBag::gather(reader.stream(),
                                            [&](const DxfCodePair& pair) -> Result<bool> {
                                              pairs.push_back(RawPair{pair.raw_code(),
                                                                      std::string(pair.text())});
                                              return false;
                                            })
                 : SubclassValueBag::gather(reader.stream());
  // A gather error is passed on as-is and no object is built.
  if (!gathered) return std::unexpected(std::move(gathered.error()));

  ClassObject object;
  object.handle = gathered->handle;
  object.owner = gathered->owner;
  object.reactors = std::move(gathered->reactors);
  object.xdictionary = gathered->xdictionary;
  // A type name with no kind still gives a ClassObject carrying the handle, owner, reactors and
  // extension dictionary, with no kind data.
  if (!kind) return ObjectType(Box<ClassObject>(std::move(object)));

  // The padding is read once the record is gathered and handed by reference to every list reader
  // below.
  ObjectPadding padding(reader.read_padding());
  const ClassKindInput in{gathered->values, padding, reader.version()};
  ClassObjectData::Value& data = object.data.value;
  if (data_table) {
    auto table = read_class_data_table(in);
    // A failed table becomes an unknown object built from the pairs recorded during the gather,
    // instead of failing the whole read.
    if (!table) return unknown_data_table(document, name, pairs, table.error());
    data = std::move(*table);
  } else if (!read_render_class_kind(*kind, in, data) && !read_data_class_kind(*kind, in, data)) {
    read_view_class_kind(*kind, in, data);
  }
  return ObjectType(Box<ClassObject>(std::move(object)));
}

}  // namespace draftkit::dxf
