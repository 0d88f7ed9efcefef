// The entity dispatch table shared by the ENTITIES and BLOCKS sections, and the two readers that
// keep records no typed reader understands: unknown records and the custom class records.
#include <algorithm>
#include <array>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/extended.h"
#include "draftkit/io/dxf/reader/entities/placed.h"
#include "draftkit/io/dxf/reader/entities/surfaces.h"
#include "draftkit/io/dxf/reader/entities/views.h"
#include "draftkit/io/dxf/reader/entity_reading.h"
#include "draftkit/io/dxf/reader/pair_property.h"

namespace draftkit::dxf {
namespace {

// The readers of the dispatch table. A reader this build does not have yet leaves its names to
// the unknown-record path.
enum class EntityReaderId : std::uint8_t {
  // The enum lives in this file's anonymous namespace; its values only tag table entries and
  // select a case in dispatch_entity's switch.
  Line,
  Circle,
  Arc,
  Point,
  Insert,
  Polyline,
  LwPolyline,
  Text,
  MText,
  AttDef,
  Attrib,
  Spline,
  Helix,
  Ellipse,
  Solid,
  Trace,
  XLine,
  Ray,
  Face3D,
  Shape,
  MLine,
  Mesh,
  Hatch,
  MPolygon,
  Dimension,
  ArcDimension,
  Leader,
  Tolerance,
  Viewport,
  Light,
  DrawingView,
  SectionLine,
  Table,
  MultiLeader,
  Region,
  Body,
  Solid3D,
  Surface,
  Extended,
  Image,
  Wipeout,
  Underlay,
  Ole2Frame,
};

// Pairs a record name with the reader that handles it. Several names may map to one reader, as
// with the seven surface names.
struct DispatchEntry {
  // The views point at string literals, so they stay valid for the program's lifetime.
  std::string_view name;
  EntityReaderId reader;
};

// Exact, case-sensitive record names; sorted once for binary search.
constexpr std::array<DispatchEntry, 92> kDispatchNames{{
    {"LINE", EntityReaderId::Line},
    {"3DLINE", EntityReaderId::Line},
    {"CIRCLE", EntityReaderId::Circle},
    {"ARC", EntityReaderId::Arc},
    {"POINT", EntityReaderId::Point},
    {"INSERT", EntityReaderId::Insert},
    {"ACIDBLOCKREFERENCE", EntityReaderId::Insert},
    {"ACDBVIEWREPBLOCKREFERENCE", EntityReaderId::Insert},
    {"POLYLINE", EntityReaderId::Polyline},
    {"LWPOLYLINE", EntityReaderId::LwPolyline},
    {"TEXT", EntityReaderId::Text},
    {"MTEXT", EntityReaderId::MText},
    {"ATTDEF", EntityReaderId::AttDef},
    {"ATTRIB", EntityReaderId::Attrib},
    {"SPLINE", EntityReaderId::Spline},
    {"HELIX", EntityReaderId::Helix},
    {"ELLIPSE", EntityReaderId::Ellipse},
    {"SOLID", EntityReaderId::Solid},
    {"TRACE", EntityReaderId::Trace},
    {"XLINE", EntityReaderId::XLine},
    {"RAY", EntityReaderId::Ray},
    {"3DFACE", EntityReaderId::Face3D},
    {"SHAPE", EntityReaderId::Shape},
    {"MLINE", EntityReaderId::MLine},
    {"MESH", EntityReaderId::Mesh},
    {"HATCH", EntityReaderId::Hatch},
    {"MPOLYGON", EntityReaderId::MPolygon},
    {"DIMENSION", EntityReaderId::Dimension},
    {"ARC_DIMENSION", EntityReaderId::ArcDimension},
    {"LARGE_RADIAL_DIMENSION", EntityReaderId::ArcDimension},
    {"LEADER", EntityReaderId::Leader},
    {"TOLERANCE", EntityReaderId::Tolerance},
    {"VIEWPORT", EntityReaderId::Viewport},
    {"LIGHT", EntityReaderId::Light},
    {"DRAWINGVIEW", EntityReaderId::DrawingView},
    {"SECTIONLINE", EntityReaderId::SectionLine},
    {"TABLE", EntityReaderId::Table},
    {"ACAD_TABLE", EntityReaderId::Table},
    {"MULTILEADER", EntityReaderId::MultiLeader},
    {"MLEADER", EntityReaderId::MultiLeader},
    {"REGION", EntityReaderId::Region},
    {"BODY", EntityReaderId::Body},
    {"3DSOLID", EntityReaderId::Solid3D},
    {"SURFACE", EntityReaderId::Surface},
    {"NURBSURFACE", EntityReaderId::Surface},
    {"PLANESURFACE", EntityReaderId::Surface},
    {"SWEPTSURFACE", EntityReaderId::Surface},
    {"LOFTEDSURFACE", EntityReaderId::Surface},
    {"EXTRUDEDSURFACE", EntityReaderId::Surface},
    {"REVOLVEDSURFACE", EntityReaderId::Surface},
    {"LOAD", EntityReaderId::Extended},
    {"JUMP", EntityReaderId::Extended},
    {"RTEXT", EntityReaderId::Extended},
    {"CAMERA", EntityReaderId::Extended},
    {"FORMAT", EntityReaderId::Extended},
    {"Format", EntityReaderId::Extended},
    {"REPEAT", EntityReaderId::Extended},
    {"ENDREP", EntityReaderId::Extended},
    {"OLEFRAME", EntityReaderId::Extended},
    {"POINTCLOUD", EntityReaderId::Extended},
    {"POINTCLOUDEX", EntityReaderId::Extended},
    {"XYGRIPENTITY", EntityReaderId::Extended},
    {"SECTIONOBJECT", EntityReaderId::Extended},
    {"ARCALIGNEDTEXT", EntityReaderId::Extended},
    {"POSITIONMARKER", EntityReaderId::Extended},
    {"ACDBPOINTCLOUD", EntityReaderId::Extended},
    {"FLIPGRIPENTITY", EntityReaderId::Extended},
    {"NAVISWORKSMODEL", EntityReaderId::Extended},
    {"POLARGRIPENTITY", EntityReaderId::Extended},
    {"ACDBPOINTCLOUDEX", EntityReaderId::Extended},
    {"LINEARGRIPENTITY", EntityReaderId::Extended},
    {"GEOPOSITIONMARKER", EntityReaderId::Extended},
    {"ACAD_PROXY_ENTITY", EntityReaderId::Extended},
    {"LAYOUTPRINTCONFIG", EntityReaderId::Extended},
    {"XYPARAMETERENTITY", EntityReaderId::Extended},
    {"COORDINATION_MODEL", EntityReaderId::Extended},
    {"ROTATIONGRIPENTITY", EntityReaderId::Extended},
    {"FLIPPARAMETERENTITY", EntityReaderId::Extended},
    {"POINTPARAMETERENTITY", EntityReaderId::Extended},
    {"VISIBILITYGRIPENTITY", EntityReaderId::Extended},
    {"LINEARPARAMETERENTITY", EntityReaderId::Extended},
    {"ROTATIONPARAMETERENTITY", EntityReaderId::Extended},
    {"ALIGNMENTPARAMETERENTITY", EntityReaderId::Extended},
    {"BASEPOINTPARAMETERENTITY", EntityReaderId::Extended},
    {"VISIBILITYPARAMETERENTITY", EntityReaderId::Extended},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", EntityReaderId::Extended},
    {"IMAGE", EntityReaderId::Image},
    {"WIPEOUT", EntityReaderId::Wipeout},
    {"PDFUNDERLAY", EntityReaderId::Underlay},
    {"DWFUNDERLAY", EntityReaderId::Underlay},
    {"DGNUNDERLAY", EntityReaderId::Underlay},
    {"OLE2FRAME", EntityReaderId::Ole2Frame},
}};

// Immediately invoked at compile time (constexpr std::sort), so the sorted copy costs nothing at
// run time.
constexpr auto kSortedDispatch = [] {
  auto sorted = kDispatchNames;
  // The table must be sorted with the same shorter_or_before order that find_reader's lower_bound
  // uses. If the two orders differed, the binary search would miss names that are present.
  std::sort(sorted.begin(), sorted.end(),
            [](const DispatchEntry& a, const DispatchEntry& b) { return shorter_or_before(a.name, b.name); });
  return sorted;
}();

// Exact, case-sensitive lookup. This is why both "FORMAT" and "Format" are listed, and why a
// lower-case "arc_dimension" is not found even though its reader accepts any case.
std::optional<EntityReaderId> find_reader(std::string_view name) noexcept {
  // lower_bound returns the first entry not ordered before `name`, or end when every entry is.
  const auto it =
      std::lower_bound(kSortedDispatch.begin(), kSortedDispatch.end(), name,
                       [](const DispatchEntry& e, std::string_view n) { return shorter_or_before(e.name, n); });
  // The found position only marks where the name would sit, so an exact comparison is needed to
  // reject names that are absent.
  if (it == kSortedDispatch.end() || it->name != name) return std::nullopt;
  return it->reader;
}

}  // namespace

// Adapts any typed reader result to a DispatchedEntity. An error passes through unchanged, and a
// success is wrapped with make_entity and flagged true so the caller knows a reader consumed the
// record.
template <class T>
Result<DispatchedEntity> SectionReader::as_dispatched(Result<T> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  return DispatchedEntity{true, make_entity(std::move(*read))};
}

// Called after the record's (0, name) pair. An empty DispatchedEntity tells the caller that no
// pair was read, so the caller can read the record itself as unknown.
Result<DispatchedEntity> SectionReader::dispatch_entity(std::string_view name, EntityScope scope) {
  (void)scope;  // only the LIGHT and surface readers look at it
  const auto reader = find_reader(name);
  // find_reader touches no pairs, so an unlisted name leaves the stream exactly where the caller
  // found it.
  if (!reader) return DispatchedEntity{};
  switch (*reader) {
    case EntityReaderId::Line:
      // The line, circle, arc and point readers are SectionReader members, so they take no reader
      // argument.
      return as_dispatched(read_line_entity());
    case EntityReaderId::Circle:
      return as_dispatched(read_circle_entity());
    case EntityReaderId::Arc:
      return as_dispatched(read_arc_entity());
    case EntityReaderId::Point:
      return as_dispatched(read_point_entity());
    case EntityReaderId::Insert:
      return as_dispatched(read_insert_entity(*this));
    case EntityReaderId::Polyline:
      return as_dispatched(read_polyline_entity(*this));
    case EntityReaderId::LwPolyline:
      return as_dispatched(read_lwpolyline_entity(*this));
    case EntityReaderId::Text:
      return as_dispatched(read_text_entity(*this));
    case EntityReaderId::MText:
      return as_dispatched(read_mtext_entity(*this));
    case EntityReaderId::AttDef:
      return as_dispatched(read_attdef_entity(*this));
    case EntityReaderId::Attrib:
      return as_dispatched(read_attrib_entity(*this));
    case EntityReaderId::Spline:
      return as_dispatched(read_spline_entity(*this));
    case EntityReaderId::Helix:
      return as_dispatched(read_helix_entity(*this));
    case EntityReaderId::Ellipse:
      return as_dispatched(read_ellipse_entity(*this));
    case EntityReaderId::Solid:
      return as_dispatched(read_solid_entity(*this));
    case EntityReaderId::Trace:
      return as_dispatched(read_trace_entity(*this));
    case EntityReaderId::XLine:
      return as_dispatched(read_xline_entity(*this));
    case EntityReaderId::Ray:
      return as_dispatched(read_ray_entity(*this));
    case EntityReaderId::Face3D:
      return as_dispatched(read_face3d_entity(*this));
    case EntityReaderId::Shape:
      return as_dispatched(read_shape_entity(*this));
    case EntityReaderId::MLine:
      return as_dispatched(read_mline_entity(*this));
    case EntityReaderId::Mesh:
      return as_dispatched(read_mesh_entity(*this));
    case EntityReaderId::Viewport:
      return as_dispatched(read_viewport_entity(*this));
    case EntityReaderId::Light:
      // Inside a block definition a light stays an unknown record.
      if (scope != EntityScope::Entities) return DispatchedEntity{};
      return as_dispatched(read_light_entity(*this));
    case EntityReaderId::DrawingView:
      return as_dispatched(read_drawingview_entity(*this));
    case EntityReaderId::SectionLine:
      return as_dispatched(read_sectionline_entity(*this));
    case EntityReaderId::Region:
      // REGION and BODY share one reader, and the flag picks which entity comes back.
      return as_dispatched(read_region_entity(*this, false));
    case EntityReaderId::Body:
      return as_dispatched(read_region_entity(*this, true));
    case EntityReaderId::Solid3D:
      return as_dispatched(read_3dsolid_entity(*this));
    case EntityReaderId::Surface:
      // Like LIGHT, a surface is typed only in the ENTITIES section. The surface reader also gets
      // the record name to tell the seven surface kinds apart, plus the drawing version and the
      // embedded decoder.
      if (scope != EntityScope::Entities) return DispatchedEntity{};
      return as_dispatched(read_surface_entity(*this, name, version_, embedded_decoder()));
    case EntityReaderId::Hatch:
      // HATCH and MPOLYGON share a reader. The version decides whether spline edges carry a
      // fit-point count.
      return as_dispatched(read_hatch_entity(*this, false, version_));
    case EntityReaderId::MPolygon:
      return as_dispatched(read_hatch_entity(*this, true, version_));
    case EntityReaderId::Dimension:
      return as_dispatched(read_dimension_entity(*this));
    case EntityReaderId::ArcDimension:
      // The name decides between the arc and large radial kinds.
      return as_dispatched(read_arc_dimension_entity(*this, name));
    case EntityReaderId::Leader:
      return as_dispatched(read_leader_entity(*this));
    case EntityReaderId::Tolerance:
      return as_dispatched(read_tolerance_entity(*this));
    case EntityReaderId::Table:
      return as_dispatched(read_table_entity(*this));
    case EntityReaderId::MultiLeader:
      return as_dispatched(read_multileader_entity(*this));
    case EntityReaderId::Image:
      return as_dispatched(read_image_entity(*this));
    case EntityReaderId::Wipeout:
      return as_dispatched(read_wipeout_entity(*this));
    case EntityReaderId::Underlay:
      // The name tells the PDF, DWF and DGN underlays apart.
      return as_dispatched(read_underlay_entity(*this, name));
    case EntityReaderId::Ole2Frame:
      return as_dispatched(read_ole2frame_entity(*this));
    case EntityReaderId::Extended: {
      // The result is a Result holding an optional entity: the outer layer carries read errors,
      // the inner layer whether anything was produced.
      auto extended = read_extended_entity(*this, name);
      if (!extended) return std::unexpected(std::move(extended.error()));
      // A name the extended reader does not handle adds nothing.
      if (!*extended) return DispatchedEntity{true, {}};
      return DispatchedEntity{true, make_entity(std::move(**extended))};
    }
    default:
      // Listed, but its reader is not part of this build: kept as an unknown record.
      return DispatchedEntity{};
  }
}

// Reads an unrecognised record's pairs until the next code-0 pair or the end of the stream. Common
// entity codes go into entity.common, and all other codes are kept in order as raw (code, text)
// pairs.
Result<UnknownEntity> SectionReader::read_unknown_entity(std::string name) {
  UnknownEntity entity(std::move(name));
  std::vector<RawCodePair> raw;
  XDataRecorder& stream = *stream_;
  for (;;) {
    auto next = stream.read_pair();
    // A stream error aborts the record; the pairs read so far are discarded.
    if (!next) return std::unexpected(std::move(next.error()));
    // An empty result is the end of the stream, which ends the record without an error.
    if (!*next) break;
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      // The code-0 pair starts the next record, so it is pushed back for the section loop to read
      // again.
      stream.push_back(std::move(pair));
      break;
    }
    auto taken = read_common_entity_code(pair, entity.common);
    if (!taken) return std::unexpected(std::move(taken.error()));
    // Only codes the common reader declined are kept raw, so common fields are never stored twice.
    if (!*taken) raw.emplace_back(pair.raw_code(), std::string(pair.text()));
  }
  // raw_pairs is assigned only when something was kept; otherwise it keeps its default.
  if (!raw.empty()) entity.raw_pairs = std::move(raw);
  return entity;
}

Result<ExtendedEntity> SectionReader::read_custom_entity(std::string name) {
  ExtendedEntity entity;
  std::string subclass;
  std::vector<SemanticProperty> properties;
  XDataRecorder& stream = *stream_;
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    DxfCodePair& pair = **next;
    const std::int32_t code = pair.raw_code();
    if (code == 0) {
      stream.push_back(std::move(pair));
      break;
    }
    // Layer, colour and line weight are taken whatever the current subclass is. A 62 or 370 whose
    // value is not a 16-bit integer is skipped silently.
    if (code == 8) {
      entity.common.layer.assign(pair.text());
    } else if (code == 62) {
      if (const auto v = pair_i16(pair)) entity.common.color = color_from_number(*v);
    } else if (code == 370) {
      if (const auto v = pair_i16(pair)) entity.common.line_weight = line_weight_from_number(*v);
    } else if (code == 100) {
      subclass.assign(pair.text());
    } else if (!subclass.empty() && subclass != "AcDbEntity") {
      properties.push_back(pair_to_property(subclass, pair));
    } else {
      // Before any marker, or under AcDbEntity, common codes are tried first. A code left over
      // becomes a property tagged with the current subclass, which is empty if no marker has been
      // seen.
      auto taken = read_common_entity_code(pair, entity.common);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (!*taken) properties.push_back(pair_to_property(subclass, pair));
    }
  }
  ClassEntityPayload payload;
  // The class name is derived from `name` here, before the next line moves `name` out.
  payload.class_name = std::string(dxf_class_cpp_name(name));
  payload.dxf_name = std::move(name);
  payload.properties = std::move(properties);
  // The payload is marked bit_stream whatever pairs were read.
  payload.payload.bit_stream = true;
  entity.payload = std::move(payload);
  return entity;
}

}  // namespace draftkit::dxf
