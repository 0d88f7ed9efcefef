// Point-cloud definitions, reactors and colour maps; render settings, render history and
// environment, view backgrounds, light lists, the sun and sun studies.
#include <algorithm>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_parts.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects::class_object_parts {

namespace {

using entities::detail::more_items;
using entities::detail::read_bs;
using entities::detail::reserve_items;

using RenderObj = ClassObjectData;

// Sun studies read at most this many dates and hours; the rest of a longer list stays unread.
constexpr std::int64_t kSunStudyMaxItems = 10000;

// PointCloudDef and PointCloudDefEx share this layout: a version BL, a file name, a flag bit, a
// 64-bit size built from eight raw bytes, then minimum and maximum 3BD extents.
PointCloudDefinitionData read_point_cloud_definition(DwgMergedReader& r) {
  PointCloudDefinitionData out;
  out.class_version = read_bl(r);
  out.file_name = r.read_text();
  out.flag = r.read_bit();
  for (int k = 0; k < 8; ++k) {
    // Byte k fills bits 8k to 8k+7. For example, bytes 01..08 give 0x0807060504030201.
    out.size_value |= static_cast<std::uint64_t>(r.read_byte()) << (8 * k);
  }
  out.extents_min = r.read_3bit_double();
  out.extents_max = r.read_3bit_double();
  return out;
}

// Each ramp is a name, a BS value, a guarded colour count with (BL colour, flag bit) pairs, and
// then a text. The text is read even when the colour count is zero.
std::vector<PointCloudColorRamp> read_point_cloud_color_ramps(DwgMergedReader& r) {
  std::vector<PointCloudColorRamp> out;
  // The outer count goes through the same guard as the colour count, so a rejected count yields an
  // empty list rather than a huge reserve.
  const std::int64_t n = guarded_count(r);
  reserve_items(out, n, 4, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    PointCloudColorRamp ramp;
    ramp.name = r.read_text();
    ramp.value = read_bs(r);
    const std::int64_t m = guarded_count(r);
    reserve_items(ramp.colors, m, 3, r);
    for (std::int64_t j = 0; more_items(r, j, m); ++j) {
      PointCloudRampColor color;
      color.color = read_bl(r);
      color.flag = r.read_bit();
      ramp.colors.push_back(color);
    }
    ramp.text = r.read_text();
    out.push_back(std::move(ramp));
  }
  return out;
}

RenderObj::PointCloudColorMap read_point_cloud_color_map(DwgMergedReader& r) {
  RenderObj::PointCloudColorMap out;
  // The reads follow stream order: the BS version, every text slot, the first ramp list, then the
  // second.
  out.class_version = read_bs(r);
  for (std::string& text : out.texts) text = r.read_text();
  out.first_ramps = read_point_cloud_color_ramps(r);
  out.second_ramps = read_point_cloud_color_ramps(r);
  return out;
}

// The part the three render-settings kinds start with. The stored class version is the one read,
// moved by the release the way each kind numbers it.
RenderSettingsBase read_render_settings_base(DwgMergedReader& r, DxfVersion version,
                                             bool rapid_rt, bool extra_bit) {
  RenderSettingsBase out;
  // The version is kept unshifted until the end, because the shift depends on the kind and release
  // rather than on fields read in between.
  const std::uint32_t read_version = read_bl(r);
  out.name = r.read_text();
  for (bool& flag : out.flags) flag = r.read_bit();
  out.text_2 = r.read_text();
  out.text_3 = r.read_text();
  out.int_1 = read_bl(r);
  // Only plain RenderSettings pass true here, and only from AC1027 on, so the other kinds never
  // read this bit.
  if (extra_bit) out.flag_5 = r.read_bit();
  // For RapidRT the shift is +1 in AC1027 and 0 otherwise. For the other kinds it is -1 (adding
  // 0xFFFFFFFF) in AC1027 and AC1032, so 2 becomes 1 and 0 wraps to 4294967295.
  std::uint32_t shift = 0;
  if (rapid_rt) {
    shift = version == DxfVersion::AC1027 ? 1u : 0u;
  } else if (version == DxfVersion::AC1027 || version == DxfVersion::AC1032) {
    shift = 0xFFFFFFFFu;  // minus one, wrapping
  }
  out.class_version = read_version + shift;
  return out;
}

RenderObj::MentalRayRenderSettings read_mental_ray_settings(DwgMergedReader& r, DxfVersion version) {
  RenderObj::MentalRayRenderSettings out;
  out.base = read_render_settings_base(r, version, false, false);
  // Each iterator walks its array by stream position. The group calls below read 14 BLs, 7 BSs, 12
  // BDs and 10 bits in all, so each array must hold at least that many.
  auto ints = out.ints.begin();
  auto shorts = out.shorts.begin();
  auto reals = out.reals.begin();
  auto flags = out.flags.begin();
  const auto bl = [&](int n) {
    for (int k = 0; k < n; ++k) *ints++ = read_bl(r);
  };
  const auto bs = [&](int n) {
    for (int k = 0; k < n; ++k) *shorts++ = read_bs(r);
  };
  const auto bd = [&](int n) {
    for (int k = 0; k < n; ++k) *reals++ = r.read_bit_double();
  };
  const auto b = [&](int n) {
    for (int k = 0; k < n; ++k) *flags++ = r.read_bit();
  };
  // The order of these groups is the record's field order. Moving a call shifts every later value
  // into the wrong slot.
  bl(3);
  bs(1);
  bd(6);
  bs(1);
  b(2);
  bl(3);
  b(1);
  bl(1);
  b(1);
  bd(1);
  bl(4);
  b(1);
  bl(1);
  b(3);
  bd(3);
  bs(2);
  bd(1);
  bs(2);
  b(1);
  // The single text sits between the nineteenth group and the last five, so it is read inline
  // rather than through an array.
  out.text_4 = r.read_text();
  bl(1);
  bs(1);
  bl(1);
  b(1);
  bd(1);
  return out;
}

RenderObj::RapidRtRenderSettings read_rapid_rt_settings(DwgMergedReader& r, DxfVersion version) {
  RenderObj::RapidRtRenderSettings out;
  out.base = read_render_settings_base(r, version, true, false);
  // All BLs are read first, then all BDs, then the final flag, with each array's size setting its
  // count.
  for (std::uint32_t& value : out.ints) value = read_bl(r);
  for (double& value : out.reals) value = r.read_bit_double();
  out.flag_6 = r.read_bit();
  return out;
}

RenderObj::RenderGlobal read_render_global(DwgMergedReader& r) {
  RenderObj::RenderGlobal out;
  out.class_version = read_bl(r);
  out.int_1 = read_bl(r);
  out.int_2 = read_bl(r);
  out.flag_1 = r.read_bit();
  out.file_name = r.read_text();
  out.int_3 = read_bl(r);
  out.int_4 = read_bl(r);
  out.flag_2 = r.read_bit();
  out.flag_3 = r.read_bit();
  return out;
}

RenderObj::RenderEntry read_render_entry(DwgMergedReader& r) {
  RenderObj::RenderEntry out;
  out.class_version = read_bl(r);
  for (std::string& text : out.texts) text = r.read_text();
  out.int_1 = read_bl(r);
  out.int_2 = read_bl(r);
  for (std::uint16_t& value : out.shorts) value = read_bs(r);
  out.real_1 = r.read_bit_double();
  for (std::uint32_t& value : out.ints) value = read_bl(r);
  return out;
}

RenderObj::RenderEnvironment read_render_environment(DwgMergedReader& r) {
  RenderObj::RenderEnvironment out;
  out.class_version = read_bl(r);
  out.flag_1 = r.read_bit();
  out.flag_2 = r.read_bit();
  // These bytes are read raw, one byte each, not as bit-coded values.
  for (std::uint8_t& byte : out.bytes) byte = r.read_byte();
  for (double& value : out.reals) value = r.read_bit_double();
  out.flag_3 = r.read_bit();
  out.file_name = r.read_text();
  return out;
}

RenderObj::GradientBackground read_gradient_background(DwgMergedReader& r) {
  RenderObj::GradientBackground out;
  out.class_version = read_bl(r);
  out.color_top = read_bl(r);
  out.color_middle = read_bl(r);
  out.color_bottom = read_bl(r);
  out.horizon = r.read_bit_double();
  out.height = r.read_bit_double();
  out.rotation = r.read_bit_double();
  return out;
}

RenderObj::ImageBackground read_image_background(DwgMergedReader& r) {
  RenderObj::ImageBackground out;
  out.class_version = read_bl(r);
  out.file_name = r.read_text();
  out.fit_to_screen = r.read_bit();
  out.maintain_aspect_ratio = r.read_bit();
  out.use_tiling = r.read_bit();
  out.offset = r.read_2bit_double();
  out.scale = r.read_2bit_double();
  return out;
}

RenderObj::IblBackground read_ibl_background(DwgMergedReader& r) {
  RenderObj::IblBackground out;
  out.class_version = read_bl(r);
  out.enabled = r.read_bit();
  out.image_name = r.read_text();
  out.rotation = r.read_bit_double();
  out.display_image = r.read_bit();
  out.secondary_background_handle = r.read_handle();
  return out;
}

RenderObj::LightList read_light_list(DwgMergedReader& r) {
  RenderObj::LightList out;
  out.class_version = read_bl(r);
  const std::int64_t n = guarded_count(r);
  reserve_items(out.lights, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    LightListEntry entry;
    entry.handle = r.read_handle();
    entry.name = r.read_text();
    out.lights.push_back(std::move(entry));
  }
  return out;
}

RenderObj::Sun read_sun(DwgMergedReader& r) {
  RenderObj::Sun out;
  out.class_version = read_bl(r);
  out.is_on = r.read_bit();
  // The colour is read through the main stream's own CMC reader.
  out.color = r.main().read_cm_color();
  out.intensity = r.read_bit_double();
  out.has_shadow = r.read_bit();
  out.julian_day = read_bl(r);
  out.time = read_bl(r);
  out.daylight_savings = r.read_bit();
  out.shadow_type = read_bl(r);
  out.shadow_map_size = read_bs(r);
  out.shadow_softness = r.read_byte();
  return out;
}

RenderObj::SunStudy read_sun_study(DwgMergedReader& r) {
  RenderObj::SunStudy out;
  out.class_version = read_bl(r);
  out.setup_name = r.read_text();
  out.description = r.read_text();
  out.output_type = read_bl(r);
  // Only output type 0 carries the subset bit and the sheet-set and subset names. Any other type
  // goes straight to the calendar bit.
  if (out.output_type == 0) {
    out.use_subset = r.read_bit();
    out.sheet_set_name = r.read_text();
    out.sheet_subset_name = r.read_text();
  }
  out.select_dates_from_calendar = r.read_bit();
  // The guarded count is capped at kSunStudyMaxItems. Pairs beyond the cap stay in the stream, so
  // the range bit is read from where the last kept date ended.
  const std::int64_t dates = std::min(guarded_count(r), kSunStudyMaxItems);
  reserve_items(out.dates, dates, 4, r);
  for (std::int64_t k = 0; more_items(r, k, dates); ++k) {
    SunStudyDate date;
    date.julian_day = read_bl(r);
    date.time = read_bl(r);
    out.dates.push_back(date);
  }
  out.select_range_of_dates = r.read_bit();
  // The start, end and interval are present only when the range bit is set. Otherwise they keep
  // their defaults.
  if (out.select_range_of_dates) {
    out.start_time = read_bl(r);
    out.end_time = read_bl(r);
    out.interval = read_bl(r);
  }
  // The hour list has the same guard and cap as the dates, with one bit per hour.
  const std::int64_t hours = std::min(guarded_count(r), kSunStudyMaxItems);
  reserve_items(out.hours, hours, 1, r);
  for (std::int64_t k = 0; more_items(r, k, hours); ++k) out.hours.push_back(r.read_bit());
  out.shade_plot_type = read_bl(r);
  out.viewports_per_page = read_bl(r);
  out.rows = read_bl(r);
  out.columns = read_bl(r);
  out.spacing = r.read_bit_double();
  out.lock_viewports = r.read_bit();
  out.label_viewports = r.read_bit();
  out.page_setup_handle = r.read_handle();
  out.view_handle = r.read_handle();
  out.visual_style_handle = r.read_handle();
  out.text_style_handle = r.read_handle();
  return out;
}

// Puts a decoded alternative into ClassObjectData, so every case of the switch returns the same
// optional type.
std::optional<ClassObjectData> wrap_render(RenderObj::Value value) {
  return ClassObjectData{std::move(value)};
}

}  // namespace

// Chooses the decoder by kind. Only the render-settings kinds use the version. A kind outside this
// group returns none without reading any bits.
std::optional<ClassObjectData> read_render_family(DwgMergedReader& r, ClassObjectKind kind,
                                                  DxfVersion version) {
  switch (kind) {
    case ClassObjectKind::PointCloudDef:
      return wrap_render(RenderObj::PointCloudDef{read_point_cloud_definition(r)});
    case ClassObjectKind::PointCloudDefEx:
      return wrap_render(RenderObj::PointCloudDefEx{read_point_cloud_definition(r)});
    case ClassObjectKind::PointCloudDefReactor:
      return wrap_render(RenderObj::PointCloudDefReactor{read_bl(r)});
    case ClassObjectKind::PointCloudDefReactorEx:
      return wrap_render(RenderObj::PointCloudDefReactorEx{read_bl(r)});
    case ClassObjectKind::PointCloudColorMap: return wrap_render(read_point_cloud_color_map(r));
    case ClassObjectKind::RenderSettings:
      return wrap_render(RenderObj::RenderSettings{
          read_render_settings_base(r, version, false, version >= DxfVersion::AC1027)});
    case ClassObjectKind::MentalRayRenderSettings: return wrap_render(read_mental_ray_settings(r, version));
    case ClassObjectKind::RapidRtRenderSettings: return wrap_render(read_rapid_rt_settings(r, version));
    case ClassObjectKind::RenderGlobal: return wrap_render(read_render_global(r));
    case ClassObjectKind::RenderEntry: return wrap_render(read_render_entry(r));
    case ClassObjectKind::RenderEnvironment: return wrap_render(read_render_environment(r));
    case ClassObjectKind::SolidBackground: {
      RenderObj::SolidBackground out;
      out.class_version = read_bl(r);
      out.color = read_bl(r);
      return wrap_render(out);
    }
    case ClassObjectKind::GradientBackground: return wrap_render(read_gradient_background(r));
    case ClassObjectKind::GroundPlaneBackground: {
      RenderObj::GroundPlaneBackground out;
      out.class_version = read_bl(r);
      for (std::uint32_t& color : out.colors) color = read_bl(r);
      return wrap_render(out);
    }
    case ClassObjectKind::ImageBackground: return wrap_render(read_image_background(r));
    case ClassObjectKind::SkylightBackground: {
      RenderObj::SkylightBackground out;
      out.class_version = read_bl(r);
      out.sun_handle = r.read_handle();
      return wrap_render(out);
    }
    case ClassObjectKind::IblBackground: return wrap_render(read_ibl_background(r));
    case ClassObjectKind::LightList: return wrap_render(read_light_list(r));
    case ClassObjectKind::Sun: return wrap_render(read_sun(r));
    case ClassObjectKind::SunStudy: return wrap_render(read_sun_study(r));
    default: return std::nullopt;
  }
}

}  // namespace draftkit::dwg::object_reader::objects::class_object_parts
