// Old-style polylines (POLYLINE with VERTEX and SEQEND records) and lightweight polylines.
#include <algorithm>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// One VERTEX record as read.
struct RawVertex {
  // Layer starts as "0", so a vertex without code 8 still carries a layer name; only the Vertex3D
  // output keeps it.
  std::string layer = "0";
  Vector3 location;
  double start_width = 0.0;
  double end_width = 0.0;
  double bulge = 0.0;
  double tangent_direction = 0.0;
  Handle handle;
  std::optional<Color> color;
  std::int16_t flags = 0;
  // Codes 71 to 74 fill slots 0 to 3; they become a face's four vertex indices when the vertex is
  // a polyface face record.
  std::int16_t index[4] = {0, 0, 0, 0};
  // These flags tell an explicit width of 0 apart from an absent one; Polyline2D falls back on the
  // header widths only when a flag is false.
  bool has_start_width = false;
  bool has_end_width = false;
};

// The most vertices a LWPOLYLINE reserves room for from its announced count; more are appended as
// they come, and room an overstated count left unused is given back when the record ends.
constexpr std::size_t kMaxReservedLwVertices = 1024;

// A vertex with both 128 and 64 set is a polyface mesh vertex, and with 128 alone a polyface face
// record; any other vertex is plain.
constexpr std::int16_t kVertexPolyface = 128;
constexpr std::int16_t kVertexMesh = 64;

// Reads the pairs of one VERTEX record after its name until the next code 0 or the end of input; a
// read error is passed on unchanged.
Result<RawVertex> read_vertex(DxfStreamReader& stream) {
  RawVertex v;
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // End of input is not an error here: the vertex read so far is returned.
    if (!*next) return v;
    DxfCodePair& pair = **next;
    switch (pair.raw_code()) {
      // The code 0 pair is pushed back so the polyline loop sees it next and decides between
      // another VERTEX, SEQEND or a new entity.
      case 0: stream.push_back(std::move(pair)); return v;
      case 5:
        if (const auto h = pair.as_handle()) v.handle = Handle(*h);
        break;
      case 8: v.layer.assign(pair.text()); break;
      case 10: set_real(pair, v.location.x); break;
      case 20: set_real(pair, v.location.y); break;
      case 30: set_real(pair, v.location.z); break;
      case 40:
        // The comma expression sets the width and its presence flag together, and only when the
        // value parses; an unparsable 40 leaves the width absent.
        if (const auto w = pair.as_f64()) v.start_width = *w, v.has_start_width = true;
        break;
      case 41:
        if (const auto w = pair.as_f64()) v.end_width = *w, v.has_end_width = true;
        break;
      case 42: set_real(pair, v.bulge); break;
      case 50: set_degrees(pair, v.tangent_direction); break;
      case 62:
        if (const auto c = pair_i16(pair)) v.color = color_from_number(*c);
        break;
      case 420:
        // Code 62 and code 420 both set the color, so whichever comes later wins.
        if (const auto bits = pair_color_bits(pair)) v.color = true_color(*bits);
        break;
      case 70: set_i16(pair, v.flags); break;
      case 71: set_i16(pair, v.index[0]); break;
      case 72: set_i16(pair, v.index[1]); break;
      case 73: set_i16(pair, v.index[2]); break;
      case 74: set_i16(pair, v.index[3]); break;
      default: break;  // the vertex record's other codes are not kept
    }
  }
}

// Keeps only the surface types 5, 6 and 8; any other value, for example 3, gives 0.
std::uint8_t smooth_type(std::int16_t value) noexcept {
  return value == 5 || value == 6 || value == 8 ? static_cast<std::uint8_t>(value) : 0;
}

}  // namespace

// Reads a POLYLINE header and its VERTEX records, stopping at SEQEND or at the next entity. Each
// vertex is sorted by its flags into polyface vertices, polyface faces or plain vertices. The
// header flags then choose one of four results, tested in this order: polyface mesh, polygon mesh,
// 3D polyline, else 2D polyline.
Result<EntityType> read_polyline_entity(SectionReader& reader) {
  DxfStreamReader& stream = reader.stream();
  EntityCommon common;
  std::int16_t flags = 0, m_count = 0, n_count = 0, m_density = 0, n_density = 0, smooth = 0;
  double elevation = 0.0, thickness = 0.0, start_width = 0.0, end_width = 0.0;
  // Collects codes 210, 220 and 230 for the extrusion normal; finish writes them over the unit Z
  // start value.
  PointAccumulator normal_in;
  std::vector<PolyfaceVertex> polyface_vertices;
  std::vector<PolyfaceFace> faces;
  std::vector<RawVertex> plain;

  // The loop ends on SEQEND, on any other code 0, or at the end of input; a read error returns at
  // once.
  for (bool reading = true; reading;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    DxfCodePair& pair = **next;
    switch (pair.raw_code()) {
      case 0:
        // Only the exact upper-case names continue the polyline.
        if (pair.text() == "VERTEX") {
          auto vertex = read_vertex(stream);
          if (!vertex) return std::unexpected(std::move(vertex.error()));
          RawVertex& v = *vertex;
          // Each vertex handle is reported to the section reader as an inner handle of this
          // polyline.
          reader.note_inner_handle(v.handle);
          const bool polyface = (v.flags & kVertexPolyface) != 0;
          const bool mesh = (v.flags & kVertexMesh) != 0;
          if (polyface && mesh) {
            PolyfaceVertex pv;
            pv.location = v.location;
            // Casting to 16 bits and masking with 0xFB keeps the low byte without bit 4; for
            // example 196 becomes 192.
            pv.flags = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v.flags) & 0xFBu);
            polyface_vertices.push_back(std::move(pv));
          } else if (polyface) {
            PolyfaceFace face;
            face.face_color = v.color;
            // Mask 0xBB drops bits 4 and 64 from the low byte; for example flags 196 give 128.
            face.flags = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v.flags) & 0xBBu);
            face.index1 = v.index[0];
            face.index2 = v.index[1];
            face.index3 = v.index[2];
            face.index4 = v.index[3];
            faces.push_back(std::move(face));
          } else {
            plain.push_back(std::move(v));
          }
        } else if (pair.text() == "SEQEND") {
          // SEQEND has its own record, read and checked by the section reader; it ends the
          // polyline.
          if (auto ended = reader.read_sequence_end(); !ended) return std::unexpected(std::move(ended.error()));
          reading = false;
        } else {
          // A polyline without SEQEND ends at the next entity; its code 0 is pushed back for the
          // section reader.
          stream.push_back(std::move(pair));
          reading = false;
        }
        break;
      case 8: common.layer.assign(pair.text()); break;
      case 30: set_real(pair, elevation); break;
      case 39: set_real(pair, thickness); break;
      case 40: set_real(pair, start_width); break;
      case 41: set_real(pair, end_width); break;
      case 62:
        if (const auto c = pair_i16(pair)) common.color = color_from_number(*c);
        break;
      case 70: set_i16(pair, flags); break;
      case 71: set_i16(pair, m_count); break;
      case 72: set_i16(pair, n_count); break;
      case 73: set_i16(pair, m_density); break;
      case 74: set_i16(pair, n_density); break;
      case 75: set_i16(pair, smooth); break;
      case 210: normal_in.set_x(pair); break;
      case 220: normal_in.set_y(pair); break;
      case 230: normal_in.set_z(pair); break;
      case 370:
        if (const auto w = pair_i16(pair)) common.line_weight = line_weight_from_number(*w);
        break;
      default:
        // Codes not handled here go to the shared entity-code reader, which may fill common or
        // fail the whole read.
        if (auto taken = reader.read_common_entity_code(pair, common); !taken) {
          return std::unexpected(std::move(taken.error()));
        }
        break;
    }
  }

  Vector3 normal = Vector3::unit_z();
  normal_in.finish(normal);
  const auto uflags = static_cast<std::uint16_t>(flags);

  // A polyface mesh by its own flag or by the polyface records it holds; a polygon mesh keeps
  // its plain vertices.
  if ((uflags & 64u) != 0 || !polyface_vertices.empty() || !faces.empty()) {
    PolyfaceMesh mesh;
    mesh.common = std::move(common);
    mesh.flags = static_cast<std::uint16_t>(uflags & 0xFFu);
    mesh.elevation = elevation;
    mesh.vertices = std::move(polyface_vertices);
    mesh.faces = std::move(faces);
    return EntityType(std::move(mesh));
  }
  if ((uflags & 16u) != 0) {
    PolygonMesh mesh;
    mesh.common = std::move(common);
    // Mask 0xB7 drops bits 8 and 64 from the low byte: flags 24 give 16, and 17 stays 17.
    mesh.flags = static_cast<std::uint16_t>(uflags & 0xB7u);
    // A negative count wraps when cast, so -1 becomes 65535.
    mesh.m_vertex_count = static_cast<std::uint16_t>(m_count);
    mesh.n_vertex_count = static_cast<std::uint16_t>(n_count);
    mesh.m_density = static_cast<std::uint16_t>(m_density);
    mesh.n_density = static_cast<std::uint16_t>(n_density);
    mesh.smooth_surface_type = smooth_type(smooth);
    mesh.elevation = elevation;
    mesh.normal = normal;
    mesh.vertices.reserve(plain.size());
    for (const RawVertex& v : plain) {
      PolygonMeshVertex mv;
      mv.location = v.location;
      mv.flags = static_cast<std::uint16_t>(v.flags);
      mesh.vertices.push_back(std::move(mv));
    }
    return EntityType(std::move(mesh));
  }
  // Flag 8 without 16 or 64 makes a 3D polyline; bits 1, 4, 32 and 128 become its booleans.
  if ((uflags & 8u) != 0) {
    Polyline3D line;
    line.common = std::move(common);
    line.closed = (uflags & 1u) != 0;
    line.spline_fit = (uflags & 4u) != 0;
    line.closed_in_n = (uflags & 32u) != 0;
    line.continuous_line_type = (uflags & 128u) != 0;
    line.smooth_surface_type = smooth_type(smooth);
    line.default_start_width = start_width;
    line.default_end_width = end_width;
    line.elevation = elevation;
    line.normal = normal;
    line.vertices.reserve(plain.size());
    // Each layer string is moved out of the raw vertex, since plain is not read again.
    for (RawVertex& v : plain) {
      line.vertices.push_back(Vertex3D{std::move(v.layer), v.handle, v.location, v.flags});
    }
    return EntityType(std::move(line));
  }
  // Any other flag combination, including none, gives a 2D polyline.
  Polyline2D line;
  line.common = std::move(common);
  line.flags = uflags;
  line.smooth_surface_type = smooth_type(smooth);
  line.thickness = thickness;
  line.elevation = elevation;
  line.normal = normal;
  bool own_widths = false;
  line.vertices.reserve(plain.size());
  for (const RawVertex& v : plain) {
    Vertex2D out;
    out.location = v.location;
    // A vertex without its own width takes the header one; with header 40 = 2 and a vertex giving
    // only 41 = 1, the vertex gets start 2 and end 1.
    out.start_width = v.has_start_width ? v.start_width : start_width;
    out.end_width = v.has_end_width ? v.end_width : end_width;
    out.bulge = v.bulge;
    out.tangent_direction = v.tangent_direction;
    // Vertex flags are narrowed to their low byte.
    out.flags = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v.flags) & 0xFFu);
    own_widths = own_widths || v.has_start_width || v.has_end_width;
    line.vertices.push_back(out);
  }
  // Once any vertex carried its own width, every vertex already holds both widths, so the defaults
  // are written as 0; otherwise the header widths stay the defaults.
  line.default_start_width = own_widths ? 0.0 : start_width;
  line.default_end_width = own_widths ? 0.0 : end_width;
  return EntityType(std::move(line));
}

// Reads an LWPOLYLINE through read_entity_pairs; each 10/20 pair makes one vertex, and the codes
// 40, 41, 42 and 91 that follow it apply to that latest vertex.
Result<LwPolyline> read_lwpolyline_entity(SectionReader& reader) {
  LwPolyline line;
  PointAccumulator normal;
  // Holds an x until its matching y arrives.
  std::optional<double> pending_x;
  std::size_t reserved = 0;
  // Yields null before the first vertex, so per-vertex codes that come before any point are
  // dropped.
  auto last = [&]() -> LwVertex* { return line.vertices.empty() ? nullptr : &line.vertices.back(); };
  auto done = read_entity_pairs(reader, line.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 8:
      case 62:
      // Layer, color and line weight go straight into common.
      case 370: return take_direct_look(pair, line.common);
      case 10:
        if (const auto v = pair.as_f64()) pending_x = *v;
        return true;
      case 20: {
        const auto y = pair.as_f64();
        // A y without a pending x adds no vertex; in both cases the pending x is cleared so each x
        // is used at most once.
        if (y && pending_x) line.vertices.push_back(LwVertex{Vector2{*pending_x, *y}});
        pending_x.reset();
        return true;
      }
      case 40:
        if (LwVertex* v = last()) set_real(pair, v->start_width);
        return true;
      case 41:
        if (LwVertex* v = last()) set_real(pair, v->end_width);
        return true;
      case 42:
        if (LwVertex* v = last()) set_real(pair, v->bulge);
        return true;
      case 91:
        if (LwVertex* v = last()) {
          if (const auto id = pair_i32(pair)) v->vertex_id = *id;
        }
        return true;
      case 90:
        // Room for the announced vertices at once, so the list is not regrown and left with up
        // to twice the room it needs.
        if (const auto count = pair.as_i64(); count && *count > 0 && line.vertices.empty()) {
          reserved = std::min(static_cast<std::size_t>(*count), kMaxReservedLwVertices);
          line.vertices.reserve(reserved);
        }
        return true;
      case 38: set_real(pair, line.elevation); return true;
      case 39: set_real(pair, line.thickness); return true;
      case 43: set_real(pair, line.constant_width); return true;
      case 70:
        if (const auto f = pair_i16(pair)) {
          // Bit 1 closes the polyline and bit 128 sets plinegen.
          line.closed = (*f & 1) != 0;
          line.plinegen = (*f & 128) != 0;
        }
        return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      // False hands the pair back to read_entity_pairs for its common handling.
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Room that an overstated count reserved and the vertices did not use is released here.
  if (line.vertices.size() < reserved) line.vertices.shrink_to_fit();
  normal.finish(line.normal);
  return line;
}

}  // namespace draftkit::dxf
