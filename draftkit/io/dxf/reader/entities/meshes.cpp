// MLINE and MESH: records that are flat in the file but nested in the entity. The counts the file
// announces only mark where a list begins; every list holds what was actually read.
#include <algorithm>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// A point that falls back to `fallback` unless both X and Y came.
Vector3 point_or(const PointAccumulator& point, Vector3 fallback) noexcept {
  // finish writes into the copy only when both X and Y came; otherwise the fallback is returned
  // unchanged.
  point.finish(fallback);
  return fallback;
}

// The vertex of a multiline being read, with its element in progress.
struct MLineVertexInProgress {
  // A vertex has begun and has not yet been filed.
  bool open = false;
  PointAccumulator location, direction, miter;
  std::vector<MLineSegment> segments;
  MLineSegment element;
  bool element_open = false;
  bool element_seen = false;  // a 74 came since the vertex began
  // A 74 has come, so 41s now belong to an element.
  bool parameters_taken = false;
  // A 75 came since the last 74, so 41s are area-fill parameters.
  bool fill_mode = false;

  void start() {
    open = true;
    location = direction = miter = PointAccumulator{};
    segments.clear();
    element = MLineSegment{};
    element_open = element_seen = parameters_taken = fill_mode = false;
  }

  // Files the element in progress, if any, and opens a fresh one that takes parameters and starts
  // outside fill mode.
  void start_element() {
    // Parameters gathered before the vertex's first element have no element to go to.
    if (element_seen) segments.push_back(std::move(element));
    element = MLineSegment{};
    element_open = element_seen = parameters_taken = true;
    fill_mode = false;
  }

  // After a 75, each 41 is a fill parameter; after a 74, it is an element parameter. Before the
  // vertex's first 74 it is dropped, as with the test's 41 of 99.
  void take_41(double value) {
    if (fill_mode) {
      element.area_fill_parameters.push_back(value);
    } else if (parameters_taken) {
      element.parameters.push_back(value);
    }
  }
};

// Files the open element, then builds the vertex. Position, direction and miter default to zero,
// unit X and unit Y when their X and Y did not both come. The vertex is then closed.
void finish_mline_vertex(MLineVertexInProgress& vertex, std::vector<MLineVertex>& out) {
  if (vertex.element_open) vertex.segments.push_back(std::move(vertex.element));
  vertex.element = MLineSegment{};
  MLineVertex done;
  done.position = point_or(vertex.location, Vector3{});
  done.direction = point_or(vertex.direction, Vector3::unit_x());
  done.miter_direction = point_or(vertex.miter, Vector3::unit_y());
  done.segments = std::move(vertex.segments);
  vertex.segments.clear();
  out.push_back(std::move(done));
  vertex.element_open = false;
  vertex.open = false;
}

// The order matters: codes 92 to 95 minus 91 give Vertices, Faces, Edges and Creases.
enum class MeshSection : std::uint8_t { None, Vertices, Faces, Edges, Creases };

}  // namespace

// Each 11 closes the open vertex and starts another, and the later location, direction, miter, 41,
// 42, 74 and 75 codes apply to it. Codes 21 to 33 that come before the first 11 are wiped by its
// start(). The announced 72 count is not taken.
Result<MLine> read_mline_entity(SectionReader& reader) {
  MLine mline;
  PointAccumulator start, normal;
  MLineVertexInProgress vertex;
  auto done = read_entity_pairs(reader, mline.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 2: mline.style_name.assign(pair.text()); return true;
      case 8:
      case 62:
      case 370: return take_direct_look(pair, mline.common);
      case 10: start.set_x(pair); return true;
      case 20: start.set_y(pair); return true;
      case 30: start.set_z(pair); return true;
      case 11:
        if (vertex.open) finish_mline_vertex(vertex, mline.vertices);
        vertex.start();
        vertex.location.set_x(pair);
        return true;
      case 21: vertex.location.set_y(pair); return true;
      case 31: vertex.location.set_z(pair); return true;
      case 12: vertex.direction.set_x(pair); return true;
      case 22: vertex.direction.set_y(pair); return true;
      case 32: vertex.direction.set_z(pair); return true;
      case 13: vertex.miter.set_x(pair); return true;
      case 23: vertex.miter.set_y(pair); return true;
      case 33: vertex.miter.set_z(pair); return true;
      case 40: set_real(pair, mline.scale); return true;
      case 41:
        if (const auto v = pair.as_f64()) vertex.take_41(*v);
        return true;
      case 42:
        // A 42 goes to the element's fill parameters whether or not fill mode is on; one before
        // the first 74 is discarded with that element.
        if (const auto v = pair.as_f64()) vertex.element.area_fill_parameters.push_back(*v);
        return true;
      case 70:
        // 0 and 2 are kept; anything else, for example 5, becomes 1.
        if (const auto v = pair_i16(pair)) mline.justification = *v == 0 || *v == 2 ? static_cast<std::uint16_t>(*v) : 1;
        return true;
      case 71:
        // Only the low four bits stay; for example, 19 gives 3.
        if (const auto v = pair_i16(pair)) mline.flags = static_cast<std::uint16_t>(*v & 0x0F);
        return true;
      case 73:
        if (const auto v = pair_i16(pair)) mline.line_count = static_cast<std::uint16_t>(*v);
        return true;
      case 74: vertex.start_element(); return true;
      case 75: vertex.fill_mode = true; return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      case 340:
        // Only a parsed handle is stored, so "XYZ" leaves none.
        if (const auto h = untrimmed_handle(pair)) mline.style_handle = h;
        return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // The last vertex ends with the input.
  if (vertex.open) finish_mline_vertex(vertex, mline.vertices);
  start.finish(mline.start_point);
  normal.finish(mline.normal);
  return mline;
}

// Codes 92 to 95 switch the section, and 90 values mean something different in each. In Faces, the
// first is the face size and the rest are its indices; in Edges, they pair into start and end;
// elsewhere they are ignored. A vertex is appended when its 30 arrives with X and Y present. A 91
// is the subdivision level only before any section, and 140s under Creases are matched to edges by
// position afterwards.
Result<Mesh> read_mesh_entity(SectionReader& reader) {
  Mesh mesh;
  MeshSection section = MeshSection::None;
  PointAccumulator pending;
  MeshFace face;
  bool face_open = false;
  std::int32_t face_size = 0;
  std::optional<std::uint64_t> edge_start;
  std::vector<double> creases;
  // Sign-extends before widening, so -1 becomes 2^64 - 1.
  const auto index = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
  const auto take_index = [&](std::int32_t v) {
    if (section == MeshSection::Faces) {
      if (!face_open) {
        face_size = v;
        face_open = true;
        face.indices.clear();
        return;
      }
      face.indices.push_back(index(v));
      // A face of size 0 or less never closes and takes the rest of the section.
      if (face_size > 0 && face.indices.size() == static_cast<std::size_t>(face_size)) {
        mesh.faces.push_back(std::move(face));
        face = MeshFace{};
        face_open = false;
      }
    } else if (section == MeshSection::Edges) {
      // An odd value left at the end of the section stays unpaired and is dropped.
      if (!edge_start) {
        edge_start = index(v);
      } else {
        mesh.edges.push_back(MeshEdge{*edge_start, index(v), std::nullopt});
        edge_start.reset();
      }
    }
  };
  auto done = read_entity_pairs(reader, mesh.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    switch (code) {
      case 8:
      case 62:
      case 370: return take_direct_look(pair, mesh.common);
      case 10:
        if (section == MeshSection::Vertices) pending.set_x(pair);
        return true;
      case 20:
        if (section == MeshSection::Vertices) pending.set_y(pair);
        return true;
      case 30:
        if (section == MeshSection::Vertices) {
          pending.set_z(pair);
          if (pending.has_x && pending.has_y) {
            mesh.vertices.push_back(Vector3{pending.x, pending.y, pending.has_z ? pending.z : 0.0});
            // A 10/20 pair with no 30 is replaced by the next vertex's codes rather than appended.
            pending = PointAccumulator{};
          }
        }
        return true;
      case 71:
        if (const auto v = pair_i16(pair)) mesh.version = static_cast<std::uint16_t>(*v);
        return true;
      case 72:
        if (const auto v = pair_i16(pair)) mesh.blend_crease = *v != 0;
        return true;
      case 90:
        if (const auto v = pair_i32(pair)) take_index(*v);
        return true;
      case 91:
        if (section == MeshSection::None) {
          if (const auto v = pair_i32(pair)) mesh.subdivision_level = *v;
        }
        return true;
      case 92:
      case 93:
      case 94:
      case 95:
        // The count value is only parsed, not kept.
        if (pair_i32(pair)) section = static_cast<MeshSection>(code - 91);
        return true;
      case 140:
        if (section == MeshSection::Creases) {
          if (const auto v = pair.as_f64()) creases.push_back(*v);
        }
        return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Extra creases or extra edges stay unmatched; for example, creases 0.5, 0 and 4 on two edges
  // set only the first.
  const std::size_t matched = std::min(creases.size(), mesh.edges.size());
  for (std::size_t i = 0; i < matched; ++i) {
    // A zero crease leaves the edge without one.
    if (creases[i] != 0.0) mesh.edges[i].crease = creases[i];
  }
  return mesh;
}

}  // namespace draftkit::dxf
