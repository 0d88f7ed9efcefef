// The extended-entity reader: the choice of kind by record name and the simple kinds (program
// control, remote text, camera, FORMAT, OLE frame, coordination model, layout print
// configuration, dynamic-block grips and parameters).
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/entities/extended.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {
namespace {

// Each kind picks one reader in the switch of read_extended_entity, and several record names can
// share a kind. Adding a kind means adding a case there as well, or the fallback after the switch
// is taken.
enum class ExtendedKind : std::uint8_t {
  ProgramControl,
  RemoteText,
  Camera,
  Format,
  OleFrame,
  CoordinationModel,
  LayoutPrintConfig,
  DynamicBlock,
  SectionObject,
  ArcAlignedText,
  GeoPositionMarker,
  PointCloud,
  PointCloudEx,
  AngularConstraint,
  Proxy,
};

// One row of the lookup table: an upper-case record name and the kind whose reader handles it.
struct ExtendedName {
  std::string_view name;
  ExtendedKind kind;
};

// Every entry must be upper case, because lookups compare against the upper-cased record name and
// a mixed-case entry would never match. The array size has to change with each row added or
// removed.
constexpr std::array<ExtendedName, 35> kExtendedNames{{
    {"REPEAT", ExtendedKind::ProgramControl},
    {"ENDREP", ExtendedKind::ProgramControl},
    {"LOAD", ExtendedKind::ProgramControl},
    {"JUMP", ExtendedKind::ProgramControl},
    {"RTEXT", ExtendedKind::RemoteText},
    {"CAMERA", ExtendedKind::Camera},
    {"FORMAT", ExtendedKind::Format},
    {"OLEFRAME", ExtendedKind::OleFrame},
    {"NAVISWORKSMODEL", ExtendedKind::CoordinationModel},
    {"COORDINATION_MODEL", ExtendedKind::CoordinationModel},
    {"LAYOUTPRINTCONFIG", ExtendedKind::LayoutPrintConfig},
    {"XYGRIPENTITY", ExtendedKind::DynamicBlock},
    {"FLIPGRIPENTITY", ExtendedKind::DynamicBlock},
    {"POLARGRIPENTITY", ExtendedKind::DynamicBlock},
    {"LINEARGRIPENTITY", ExtendedKind::DynamicBlock},
    {"ROTATIONGRIPENTITY", ExtendedKind::DynamicBlock},
    {"VISIBILITYGRIPENTITY", ExtendedKind::DynamicBlock},
    {"XYPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"FLIPPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"POINTPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"LINEARPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"ROTATIONPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"ALIGNMENTPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"BASEPOINTPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"VISIBILITYPARAMETERENTITY", ExtendedKind::DynamicBlock},
    {"SECTIONOBJECT", ExtendedKind::SectionObject},
    {"ARCALIGNEDTEXT", ExtendedKind::ArcAlignedText},
    {"GEOPOSITIONMARKER", ExtendedKind::GeoPositionMarker},
    {"POSITIONMARKER", ExtendedKind::GeoPositionMarker},
    {"POINTCLOUD", ExtendedKind::PointCloud},
    {"ACDBPOINTCLOUD", ExtendedKind::PointCloud},
    {"POINTCLOUDEX", ExtendedKind::PointCloudEx},
    {"ACDBPOINTCLOUDEX", ExtendedKind::PointCloudEx},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", ExtendedKind::AngularConstraint},
    {"ACAD_PROXY_ENTITY", ExtendedKind::Proxy},
}};

// The kind of an upper-cased name; the length is compared before any byte.
std::optional<ExtendedKind> extended_kind(std::string_view upper) noexcept {
  // This is a linear scan where the first row that matches wins, so a duplicated name would make
  // its later row unreachable.
  const auto it = std::find_if(kExtendedNames.begin(), kExtendedNames.end(), [&](const ExtendedName& e) {
    return e.name.size() == upper.size() && e.name == upper;
  });
  // A name missing from the table gives no kind, and read_extended_entity then returns without
  // touching the stream.
  if (it == kExtendedNames.end()) return std::nullopt;
  return it->kind;
}

// REPEAT, ENDREP, LOAD and JUMP share their groups; the name picks what is kept.
Result<ExtendedEntity> read_extended_program_control(SectionReader& reader, std::string_view upper) {
  // Each value keeps its default when its group is absent. A repeated group overwrites the earlier
  // value, so for example the last 1 group is the LOAD text.
  EntityCommon common;
  std::string text;
  double real_a = 0.0;
  double real_b = 0.0;
  std::int16_t short_a = 0;
  std::int16_t short_b = 0;
  std::int32_t count = 0;
  // The visitor returns true for a pair it keeps. A false return hands the pair on to the common
  // entity codes.
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1:
        text.assign(pair.text());
        return true;
      case 40:
        real_a = extended_real(pair);
        return true;
      case 41:
        real_b = extended_real(pair);
        return true;
      case 70:
        short_a = extended_i16(pair);
        return true;
      case 71:
        short_b = extended_i16(pair);
        return true;
      case 90:
        count = extended_count(pair);
        return true;
      // Subclass markers are swallowed here so they do not reach the common codes.
      case 100:
        return true;
      default:
        return false;
    }
  });
  // A stream error ends the read and no entity is built.
  if (!done) return std::unexpected(std::move(done.error()));
  // The record name picks which of the read values survive. REPEAT narrows the count to 16 bits by
  // wrapping, so 70000 becomes 4464 (70000 - 65536). JUMP keeps the whole count, which
  // extended_count has already limited to 0 or more. Any other name that reaches the last line is
  // JUMP.
  const auto record = [&]() -> decltype(ProgramControlPayload::record) {
    if (upper == "REPEAT") return ProgramControlPayload::Repeat{static_cast<std::uint16_t>(count)};
    if (upper == "ENDREP") return ProgramControlPayload::EndRepeat{short_a, short_b, real_a, real_b};
    // The text can be moved because the lambda runs only once.
    if (upper == "LOAD") return ProgramControlPayload::Load{std::move(text)};
    return ProgramControlPayload::Jump{count};
  };
  return make_extended_entity(std::move(common), ProgramControlPayload{record()});
}

Result<ExtendedEntity> read_extended_remote_text(SectionReader& reader) {
  EntityCommon common;
  RemoteTextPayload payload;
  // The two points take codes 10/20/30 and 210/220/230. They are offered each pair before the
  // switch, so those codes never reach it.
  std::array<CodedPoint, 2> points{{{10, {}}, {210, {}}}};  // insertion point, normal
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    if (take_coded_point(points, pair)) return true;
    switch (pair.raw_code()) {
      case 1:
        payload.text.assign(pair.text());
        return true;
      case 7:
        payload.style_name.assign(pair.text());
        return true;
      case 40:
        payload.height = extended_real(pair);
        return true;
      case 50:
        payload.rotation = extended_real(pair);
        return true;
      case 70:
        payload.flags = extended_i16(pair);
        return true;
      case 100:
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Points are written only after the whole record is read, so their coordinate groups may arrive
  // in any order or be split by other groups.
  points[0].finish(payload.insertion_point);
  points[1].finish(payload.normal);
  return make_extended_entity(std::move(common), std::move(payload));
}

Result<ExtendedEntity> read_extended_camera(SectionReader& reader) {
  EntityCommon common;
  CameraPayload payload;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    // Only 340 is kept, and a repeated 340 keeps the last handle. Every other code, 100 included,
    // goes to the common codes, such as 330 for the owner.
    if (pair.raw_code() != 340) return false;
    payload.view_handle = extended_handle(pair);
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return make_extended_entity(std::move(common), std::move(payload));
}

// Every pair is listed; all but the subclass markers also count as common codes.
Result<ExtendedEntity> read_extended_format(SectionReader& reader) {
  EntityCommon common;
  FormatPayload payload;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    // The pair is copied before the verdict, so the list keeps every pair in stored order,
    // including those the common codes then apply.
    payload.pairs.emplace_back(pair.raw_code(), std::string(pair.text()));
    return pair.raw_code() == 100;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return make_extended_entity(std::move(common), std::move(payload));
}

Result<ExtendedEntity> read_extended_ole_frame(SectionReader& reader) {
  EntityCommon common;
  OleFramePayload payload;
  std::vector<std::uint8_t> bytes;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // All 310 to 319 groups feed one buffer in the order they are read, so a payload split across
    // several codes is joined before decoding.
    if (code >= 310 && code <= 319) {
      append_hex_bytes(pair.text(), bytes);
      return true;
    }
    switch (code) {
      case 70:
        payload.flags = extended_i16(pair);
        return true;
      case 71:
        payload.mode = extended_i16(pair);
        return true;
      // 90 and 100 are consumed without being stored, which keeps them away from the common codes.
      case 90:
      case 100:
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Decoding runs once, on the whole gathered buffer, after the last chunk.
  payload.data = StructuredStoragePayload::decode(bytes);
  return make_extended_entity(std::move(common), std::move(payload));
}

// The 40 groups fill the matrix in stored order, the 17th is the scale; later ones are dropped.
Result<ExtendedEntity> read_extended_coordination_model(SectionReader& reader) {
  EntityCommon common;
  CoordinationModelPayload payload;
  // This counts the 40 groups seen and stops at the transform size plus one, so it cannot grow
  // without bound.
  std::size_t reals = 0;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 40:
        // With the 16-slot transform, groups 1 to 16 fill the slots and group 17 is the scale.
        // From group 18 on, reals stays at 17 and the value is dropped. An unparsable 40 still
        // uses its slot, with 0.
        if (reals < payload.transform.size()) {
          payload.transform[reals] = extended_real(pair);
        } else if (reals == payload.transform.size()) {
          payload.scale = extended_real(pair);
        }
        // The counter stops at the slot after the scale, so later 40s hit neither branch.
        if (reals <= payload.transform.size()) ++reals;
        return true;
      case 70:
        payload.flags = extended_i16(pair);
        return true;
      case 340:
        // There is no case for 100 here, so subclass markers go to the common codes.
        payload.definition_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return make_extended_entity(std::move(common), std::move(payload));
}

// Grips and parameters keep nothing of their own: every group is a common code.
Result<ExtendedEntity> read_extended_dynamic_block_entity(SectionReader& reader, std::string_view upper) {
  EntityCommon common;
  // Only subclass markers are kept back from the common codes, which therefore receive every other
  // group, point groups included.
  auto done = read_entity_pairs(reader, common, [](const DxfCodePair& pair) { return pair.raw_code() == 100; });
  if (!done) return std::unexpected(std::move(done.error()));
  // The upper-cased record name chooses the dynamic-block kind, for example FLIPGRIPENTITY gives
  // FlipGripEntity. A name the lookup does not recognise gives a default-built record.
  return make_extended_entity(std::move(common),
                       DynamicBlockData::empty_entity_from_dxf_name(upper).value_or(DynamicBlockData{}));
}

}  // namespace

// This wraps the reader's common-code step as a Result<void>: an error is passed on unchanged, and
// otherwise the pair counts as applied.
Result<void> read_extended_common_code(SectionReader& reader, const DxfCodePair& pair, EntityCommon& common) {
  // The common codes already set 8, 62 and 370 with the rules these kinds need.
  auto taken = reader.read_common_entity_code(pair, common);
  if (!taken) return std::unexpected(std::move(taken.error()));
  return {};
}

// Only 93 is kept, read into 16 bits, so a value outside that range gives 0. A repeated 93 keeps
// the last value. Subclass markers are swallowed, and everything else goes to the common codes.
Result<ExtendedEntity> read_layout_print_config(SectionReader& reader) {
  EntityCommon common;
  LayoutPrintConfigPayload payload;
  auto done = read_entity_pairs(reader, common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 93:
        payload.first_value = extended_i16(pair);
        return true;
      case 100:
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return make_extended_entity(std::move(common), std::move(payload));
}

Result<std::optional<ExtendedEntity>> read_extended_entity(SectionReader& reader, std::string_view name) {
  // Upper-casing lets names such as "Format" or "rePeat" match the upper-case table.
  const std::string upper = to_ascii_upper(name);
  const auto kind = extended_kind(upper);
  // This is a success holding no entity, meaning the name is not one of these kinds. No pair has
  // been read, so the caller can pass the record to another reader.
  if (!kind) return std::optional<ExtendedEntity>{};
  // The switch is run in a lambda that is called at once, so each case returns its reader's Result
  // directly.
  Result<ExtendedEntity> read = [&]() -> Result<ExtendedEntity> {
    switch (*kind) {
      case ExtendedKind::ProgramControl:
        return read_extended_program_control(reader, upper);
      case ExtendedKind::RemoteText:
        return read_extended_remote_text(reader);
      case ExtendedKind::Camera:
        return read_extended_camera(reader);
      case ExtendedKind::Format:
        return read_extended_format(reader);
      case ExtendedKind::OleFrame:
        return read_extended_ole_frame(reader);
      case ExtendedKind::CoordinationModel:
        return read_extended_coordination_model(reader);
      case ExtendedKind::LayoutPrintConfig:
        return read_layout_print_config(reader);
      case ExtendedKind::DynamicBlock:
        // Program control and dynamic-block readers receive the upper-cased name because they use
        // it to choose the record or kind they build.
        return read_extended_dynamic_block_entity(reader, upper);
      case ExtendedKind::SectionObject:
        return read_section_object(reader);
      case ExtendedKind::ArcAlignedText:
        return read_arc_aligned_text(reader);
      case ExtendedKind::GeoPositionMarker:
        return read_geo_position_marker(reader);
      case ExtendedKind::PointCloud:
        return read_point_cloud(reader);
      case ExtendedKind::PointCloudEx:
        return read_point_cloud_ex(reader);
      case ExtendedKind::AngularConstraint:
        return read_angular_constraint_parameter(reader);
      case ExtendedKind::Proxy:
        return read_proxy_entity(reader);
    }
    return read_extended_format(reader);  // not reached: every kind is listed above
  }();
  // A reader's error is passed on. A success is wrapped so that it differs from the empty "not
  // handled" result.
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<ExtendedEntity>(std::move(*read));
}

}  // namespace draftkit::dxf
