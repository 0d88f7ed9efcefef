// The objects entities point at for their outside data: image and underlay definitions with the
// image reactors, the raster and wipeout display variables, clip filters, colour-book colours and
// the drawing's geographic location. None of them keeps a subclass state: group 100 is ignored.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/document/color_word.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/text/color_book.h"
#include "draftkit/types/ascii_case.h"
#include "draftkit/types/numeric.h"

namespace draftkit::dxf {
namespace {

// Leaves the field unchanged when the pair does not read as a real, so a malformed value keeps the
// record's default instead of zeroing it.
void set_definition_real(const DxfCodePair& pair, double& field) noexcept {
  if (const auto v = pair.as_f64()) field = *v;
}

// Picks the reader by the field's width: a 2-byte field takes the 16-bit value and any other width
// takes the 32-bit one. A value that does not parse leaves the field as it was.
template <class Int>
void set_definition_int(const DxfCodePair& pair, Int& field) noexcept {
  if constexpr (sizeof(Int) == 2) {
    if (const auto v = pair_i16(pair)) field = *v;
  } else {
    if (const auto v = pair_i32(pair)) field = *v;
  }
}

// One coordinate of a point written as base, base + 10 (and base + 20) codes, each set on its
// own when its value is a real. False when the code is none of them.
bool set_coordinate(const DxfCodePair& pair, std::int32_t base, Vector3& point) noexcept {
  // For base 210 the codes taken are 210, 220 and 230; for base 11 they are 11, 21 and 31. The
  // pair counts as consumed even when its value is no real, so the caller's switch never sees it.
  const std::int32_t offset = pair.raw_code() - base;
  if (offset != 0 && offset != 10 && offset != 20) return false;
  set_definition_real(pair, offset == 0 ? point.x : offset == 10 ? point.y : point.z);
  return true;
}

// Two-axis form: for base 12 only 12 and 22 belong to the point, and a 32 falls through to the
// caller.
bool set_coordinate(const DxfCodePair& pair, std::int32_t base, Vector2& point) noexcept {
  const std::int32_t offset = pair.raw_code() - base;
  if (offset != 0 && offset != 10) return false;
  set_definition_real(pair, offset == 0 ? point.x : point.y);
  return true;
}

// A pixel count written as a real: truncated, and clamped to the 32-bit range (NaN gives 0), so a
// damaged size never wraps into a plausible one.
void set_pixel_count(const DxfCodePair& pair, std::uint32_t& field) noexcept {
  if (const auto v = pair.as_f64()) field = saturating_cast<std::uint32_t>(*v);
}

// The 32-bit integer of a true-colour value, or none.
std::optional<std::uint32_t> definition_color_bits(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  // The signed and unsigned 32-bit ranges are accepted together, from -2147483648 up to
  // 4294967295. A negative value keeps its two's-complement bits, so -1 becomes 0xFFFFFFFF.
  if (!v || *v < -(std::int64_t{1} << 31) || *v > std::int64_t{0xFFFFFFFF}) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

// The float of a Civil 3D value, 0.0 when it does not read.
double civil3d_real(const DxfCodePair& pair) noexcept { return pair.as_f64().value_or(0.0); }

}  // namespace

// The shared handle-and-owner reader sees each pair first. The rest fill the path, the pixel
// counts from 10 and 20, the pixel size from 11 and 21, and the loaded flag from 280, where any
// non-zero integer means loaded. Unlisted codes, 281 among them, are skipped. A pair-reader error
// is passed on with no partial record.
Result<ImageDefinition> read_image_definition_object(SectionReader& reader) {
  ImageDefinition definition;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, definition.handle, definition.owner)) return {};
    switch (pair.raw_code()) {
      case 1:
        definition.file_path.assign(pair.text());
        break;
      case 10:
        set_pixel_count(pair, definition.width_pixels);
        break;
      case 20:
        set_pixel_count(pair, definition.height_pixels);
        break;
      case 11:
        set_definition_real(pair, definition.pixel_width);
        break;
      case 21:
        set_definition_real(pair, definition.pixel_height);
        break;
      case 280:
        if (const auto v = pair_i16(pair)) definition.is_loaded = *v != 0;
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return definition;
}

// Only the handle and owner are kept; every other code, a 90 included, is read and discarded.
Result<ImageDefinitionReactor> read_image_definition_reactor_object(SectionReader& reader) {
  ImageDefinitionReactor reactor;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    take_handle_and_owner(pair, reactor.handle, reactor.owner);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return reactor;
}

// Each integer field keeps its default when its pair is not an integer, so a 71 of "x" leaves the
// display quality as constructed.
Result<RasterVariables> read_raster_variables_object(SectionReader& reader) {
  RasterVariables variables;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, variables.handle, variables.owner)) return {};
    switch (pair.raw_code()) {
      case 90:
        set_definition_int(pair, variables.class_version);
        break;
      case 70:
        set_definition_int(pair, variables.display_frame);
        break;
      case 71:
        set_definition_int(pair, variables.display_quality);
        break;
      case 72:
        set_definition_int(pair, variables.units);
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return variables;
}

// Only 70 is read, so without it the display frame stays at its default.
Result<WipeoutVariables> read_wipeout_variables_object(SectionReader& reader) {
  WipeoutVariables variables;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, variables.handle, variables.owner)) return {};
    if (pair.raw_code() == 70) set_definition_int(pair, variables.display_frame);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return variables;
}

// kind comes from the caller's name lookup. Unlike the other readers, this one handles 5 and 330
// itself, because 330 means a reactor inside the {ACAD_REACTORS group and the owner outside it.
Result<UnderlayDefinition> read_underlay_definition_object(SectionReader& reader,
                                                           std::uint8_t kind) {
  UnderlayDefinition definition;
  definition.kind = kind;
  bool in_reactors = false;
  std::string application;  // the extended-data application the 1000 values belong to
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 5:
        set_hex16_handle(pair, definition.handle);
        break;
      case 1:
        definition.file_name.assign(pair.text());
        break;
      case 2:
        definition.sheet_name.assign(pair.text());
        break;
      case 102:
        // Any 102 other than the reactors opener, its closing "}" included, ends the group, so
        // later 330 values go back to the owner.
        in_reactors = pair.text() == "{ACAD_REACTORS";
        break;
      case 330:
        // Outside the group each 330 overwrites the owner; a reactor handle that does not parse as
        // hex is dropped without error.
        if (!in_reactors) {
          set_hex16_handle(pair, definition.owner);
        } else if (const auto h = parse_hex16(pair.text())) {
          definition.reactors.push_back(*h);
        }
        break;
      case 1001:
        // The name stays in force for every following 1000 until the next 1001.
        application.assign(pair.text());
        break;
      case 1000:
        // The host application marks a definition it did not load in its own extended data.
        if (ascii_iequals(application, "acad") && ascii_iequals(pair.text(), "noload")) {
          definition.not_loaded = true;
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return definition;
}

// Boundary vertices, flags, clip distances and the transform values are gathered while reading.
// The transforms are written into the record only after the last pair, once the count of 40 values
// is known.
Result<SpatialFilter> read_spatial_filter_object(SectionReader& reader) {
  SpatialFilter filter;
  // Holds a 10 until its 20 arrives to complete a boundary vertex.
  std::optional<double> pending_x;
  // The two transforms come as one run of 40 values; more than two transforms' worth is dropped.
  std::array<double, 24> matrix{};
  std::size_t matrix_count = 0;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, filter.handle, filter.owner)) return {};
    // These calls take 210/220/230 for the normal and 11/21/31 for the origin ahead of the switch,
    // so 10 and 20 below are left for the boundary.
    if (set_coordinate(pair, 210, filter.normal) || set_coordinate(pair, 11, filter.origin)) {
      return {};
    }
    switch (pair.raw_code()) {
      case 10:
        if (const auto v = pair.as_f64()) pending_x = *v;
        break;
      case 20:
        // A 20 makes a vertex only when a real 10 is pending, and it clears the pending x either
        // way. Trace: 10 1, 10 2, 20 3 gives the single vertex (2, 3), because the first x was
        // overwritten.
        if (const auto v = pair.as_f64(); v && pending_x) {
          filter.boundary.push_back(Vector2{*pending_x, *v});
        }
        pending_x.reset();
        break;
      case 71:
        // Unreadable flags fall back differently: 71 defaults to showing the boundary, and 72
        // below defaults to no front clip.
        filter.display_boundary = pair_i16(pair).value_or(1) != 0;
        break;
      case 72:
        filter.front_clip_enabled = pair_i16(pair).value_or(0) != 0;
        break;
      case 40: {
        const auto v = pair.as_f64();
        if (!v) break;
        // The first 40 becomes the front clip only if an enabling 72 came earlier and no matrix
        // value is stored yet; otherwise it joins the matrix run. With 72 = 1 and thirteen 40s
        // numbered 1 to 13, the front clip is 1 and the matrix holds 2 to 13.
        if (!filter.front_clip && filter.front_clip_enabled && matrix_count == 0) {
          filter.front_clip = *v;
        } else if (matrix_count < matrix.size()) {
          matrix[matrix_count++] = *v;
        }
        break;
      }
      case 41:
        if (const auto v = pair.as_f64()) filter.back_clip = *v;
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // width is one transform's size, twelve values as the tests show. A transform is filled only
  // when its full run arrived: 13 values fill the first and leave the second untouched, 11 fill
  // neither, and 24 or more fill both.
  const std::size_t width = filter.inverse_block_transform.size();
  if (matrix_count >= width) {
    std::copy_n(matrix.begin(), width, filter.inverse_block_transform.begin());
  }
  if (matrix_count >= 2 * width) {
    std::copy_n(matrix.begin() + width, width, filter.clip_transform.begin());
  }
  return filter;
}

Result<BookColor> read_book_color_object(SectionReader& reader) {
  BookColor color;
  // The candidates are kept apart so the true colour from 420 wins over the index from 62,
  // whatever order they arrive in.
  std::optional<Color> index_candidate;
  std::optional<Color> true_candidate;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (take_handle_and_owner(pair, color.handle, color.owner)) return {};
    switch (pair.raw_code()) {
      case 1:
        color.color_name.assign(pair.text());
        break;
      case 2:
        color.book_name.assign(pair.text());
        break;
      case 430: {
        // 430 carries both names in one text and replaces whatever 1 and 2 set earlier; a later 1
        // or 2 overwrites it again. A part the split does not yield becomes an empty string.
        auto names = split_color_book_name(pair.text());
        color.book_name = std::move(names.book).value_or(std::string());
        color.color_name = std::move(names.color).value_or(std::string());
        break;
      }
      case 62:
        // Reset first, so a later 62 that is not an integer withdraws the earlier index rather
        // than keeping it.
        index_candidate.reset();
        if (const auto v = pair_i16(pair)) index_candidate = Color::from_index(*v);
        break;
      case 420:
        true_candidate.reset();
        if (const auto bits = definition_color_bits(pair)) {
          // The low 24 bits are red, green and blue, from high to low, and the top byte is
          // dropped. Example: 65280 is 0x00FF00, giving (0, 255, 0).
          true_candidate = Color::rgb(static_cast<std::uint8_t>(*bits >> 16),
                                      static_cast<std::uint8_t>(*bits >> 8),
                                      static_cast<std::uint8_t>(*bits));
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The order of precedence is the true colour, then the index, then by-layer when neither
  // survived.
  color.color = true_candidate.value_or(index_candidate.value_or(Color::by_layer()));
  // The colour pass gives entities naming this colour its value word; left at 0 it would paint
  // them black.
  color.color_value = encode_color_word(color.color);
  return color;
}

// Reads the location in one pass with small state machines. The last 102 name steers 330 and 360,
// a flag marks the Civil 3D block, and pending values build mesh points and faces.
Result<GeoData> read_geodata_object(SectionReader& reader) {
  GeoData geo;
  std::string group;  // the last 102 group name
  bool owner_seen = false;
  bool civil3d = false;
  std::optional<double> source_x, source_y, destination_x;
  std::optional<std::int32_t> face_a, face_b;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    // Inside the block each listed code is consumed here, and an unreadable value stores 0 or
    // false rather than keeping the previous one. Codes not listed fall through to the normal
    // handling.
    if (civil3d) {
      // Values only the Civil 3D block carries; outside it these codes mean nothing (14 and 24
      // then belong to the mesh).
      switch (code) {
        case 14: geo.civil3d_14_24.x = civil3d_real(pair); return {};
        case 24: geo.civil3d_14_24.y = civil3d_real(pair); return {};
        case 15: geo.civil3d_15_25.x = civil3d_real(pair); return {};
        case 25: geo.civil3d_15_25.y = civil3d_real(pair); return {};
        case 16: geo.civil3d_16_26.x = civil3d_real(pair); return {};
        case 26: geo.civil3d_16_26.y = civil3d_real(pair); return {};
        case 17: geo.civil3d_17_27.x = civil3d_real(pair); return {};
        case 27: geo.civil3d_17_27.y = civil3d_real(pair); return {};
        case 54: geo.civil3d_54 = civil3d_real(pair); return {};
        case 140: geo.civil3d_140 = civil3d_real(pair); return {};
        case 93: geo.civil3d_93 = pair_i32(pair).value_or(0); return {};
        case 94: geo.civil3d_94 = pair_i32(pair).value_or(0); return {};
        case 292: geo.civil3d_292 = pair.as_bool().value_or(false); return {};
        case 293: geo.civil3d_293 = pair.as_bool().value_or(false); return {};
        default: break;
      }
    }
    // The point codes are 10/20/30 for the design point, 11/21/31 for the reference point, 12/22
    // for the north direction and 210/220/230 for the up direction.
    if (set_coordinate(pair, 10, geo.design_point) || set_coordinate(pair, 11, geo.reference_point) ||
        set_coordinate(pair, 12, geo.north_direction) || set_coordinate(pair, 210, geo.up_direction)) {
      return {};
    }
    switch (code) {
      case 5:
        set_hex16_handle(pair, geo.handle);
        break;
      case 102:
        // A closing "}" is stored too, which ends whichever group was open.
        group.assign(pair.text());
        break;
      case 330:
        // The first 330 outside the reactors group is the owner; any later one is taken as the
        // host block, each overwriting the last.
        if (group == "{ACAD_REACTORS") {
          if (const auto h = parse_hex16(pair.text())) geo.reactors.push_back(*h);
        } else if (!owner_seen) {
          owner_seen = true;
          set_hex16_handle(pair, geo.owner);
        } else {
          set_hex16_handle(pair, geo.host_block);
        }
        break;
      case 360:
        // A 360 outside the extension-dictionary group is ignored; inside it, the last valid hex
        // handle wins.
        if (group == "{ACAD_XDICTIONARY") {
          if (const auto h = parse_hex16(pair.text())) geo.xdictionary = *h;
        }
        break;
      case 90: set_definition_int(pair, geo.version); break;
      case 70: set_definition_int(pair, geo.coordinate_type); break;
      case 40: set_definition_real(pair, geo.horizontal_unit_scale); break;
      case 41: set_definition_real(pair, geo.vertical_unit_scale); break;
      case 91: set_definition_int(pair, geo.horizontal_units); break;
      case 92: set_definition_int(pair, geo.vertical_units); break;
      case 95: set_definition_int(pair, geo.scale_estimation_method); break;
      case 141: set_definition_real(pair, geo.user_scale_factor); break;
      case 294: geo.sea_level_correction = pair_i16(pair).value_or(0) != 0; break;
      case 142: set_definition_real(pair, geo.sea_level_elevation); break;
      case 143: set_definition_real(pair, geo.coordinate_projection_radius); break;
      case 301: geo.coordinate_system_definition.assign(pair.text()); break;
      case 303:
        // Version 2 continues the coordinate-system text in 303 chunks; version 1 keeps its own.
        if (geo.version == 1) {
          geo.group_303_text.assign(pair.text());
        } else {
          geo.coordinate_system_definition.append(pair.text());
        }
        break;
      case 302: geo.geo_rss_tag.assign(pair.text()); break;
      case 304: geo.group_304_text.assign(pair.text()); break;
      case 305: geo.observation_from_tag.assign(pair.text()); break;
      case 306: geo.observation_to_tag.assign(pair.text()); break;
      case 307: geo.observation_coverage_tag.assign(pair.text()); break;
      case 13:
        if (const auto v = pair.as_f64()) source_x = *v;
        break;
      case 23:
        if (const auto v = pair.as_f64()) source_y = *v;
        break;
      case 14:
        if (const auto v = pair.as_f64()) destination_x = *v;
        break;
      case 24:
        // A mesh point needs 13, 23 and 14 all pending when its 24 arrives. The 24 clears all
        // three either way, so a partial set never carries into the next point.
        if (const auto v = pair.as_f64(); v && source_x && source_y && destination_x) {
          geo.mesh_points.push_back(
              GeoDataMeshPoint{Vector2{*source_x, *source_y}, Vector2{*destination_x, *v}});
        }
        source_x.reset();
        source_y.reset();
        destination_x.reset();
        break;
      case 97:
        // Assigned directly, so a 97 that is not an integer clears an earlier one.
        face_a = pair_i32(pair);
        break;
      case 98:
        face_b = pair_i32(pair);
        break;
      case 99:
        // Faces follow the same pattern: a 99 completes a face only after both 97 and 98, then
        // clears them.
        if (const auto v = pair_i32(pair); v && face_a && face_b) {
          geo.mesh_faces.push_back(GeoDataMeshFace{{*face_a, *face_b, *v}});
        }
        face_a.reset();
        face_b.reset();
        break;
      case 3:
        // The markers are compared exactly, case included; has_civil3d_data stays set after the
        // block ends.
        if (pair.text() == "CIVIL3D_DATA_BEGIN") {
          geo.has_civil3d_data = true;
          civil3d = true;
        }
        break;
      case 4:
        if (pair.text() == "CIVIL3D_DATA_END") civil3d = false;
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return geo;
}

// Dispatches on the record name. kind_from_name maps the underlay names, and both spellings of the
// spatial filter share one reader. Any name matched by none of the tests is read as geographic
// data.
Result<ObjectType> read_definition_object(SectionReader& reader, std::string_view name) {
  if (name == "IMAGEDEF") return as_object(read_image_definition_object(reader));
  if (name == "IMAGEDEF_REACTOR") return as_object(read_image_definition_reactor_object(reader));
  if (name == "RASTERVARIABLES") return as_object(read_raster_variables_object(reader));
  if (name == "WIPEOUTVARIABLES") return as_object(read_wipeout_variables_object(reader));
  if (const auto kind = UnderlayDefinition::kind_from_name(name)) {
    return as_object(read_underlay_definition_object(reader, *kind));
  }
  if (name == "SPATIAL_FILTER" || name == "SPATIALFILTER") {
    return as_object(read_spatial_filter_object(reader));
  }
  if (name == "DBCOLOR") return as_object(read_book_color_object(reader));
  return as_object(read_geodata_object(reader));
}

}  // namespace draftkit::dxf
