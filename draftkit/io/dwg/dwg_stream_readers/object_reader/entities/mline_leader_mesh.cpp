/*
 * Decodes the bodies of MLINE, LEADER and MESH entities from a merged DWG reader into plain data
 * structs, reading fields strictly in stream order. Each list count goes to reserve_items together
 * with the fewest bits one item can take. Each loop is driven by more_items, so it ends early once
 * the reader holds an error. The LEADER layout depends on both the DWG family and the DXF release.
 * MESH filters its face list by hand, so malformed faces are still consumed but are not stored.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/mline_leader_mesh.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::read_bs;
using detail::reserve_items;

namespace {

// Appends count bit doubles. Each takes at least 2 bits, which is the per-item minimum given to
// reserve_items.
void read_doubles(DwgMergedReader& r, std::int64_t count, std::vector<double>& out) {
  reserve_items(out, count, 2, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) out.push_back(r.read_bit_double());
}

}  // namespace

DwgMLineData read_mline(DwgMergedReader& r) {
  DwgMLineData d;
  d.scale = r.read_bit_double();
  d.justification = r.read_byte();
  d.base_point = r.read_3bit_double();
  d.extrusion = r.read_3bit_double();
  d.flags = read_bs(r);
  d.line_count = r.read_byte();
  // check_array_count vets the short count. The NegativeVertexCountReadsNoVertex test shows that a
  // count of -32768 leaves vertex_count at 0 and records a parse error.
  const std::int64_t vertices = r.check_array_count(r.read_bit_short());
  d.vertex_count = static_cast<std::int16_t>(vertices);

  // A vertex is at least its three points (6 bits) and two short counts per line (4 bits).
  reserve_items(d.vertices, vertices, 18 + 4 * std::int64_t{d.line_count}, r);
  for (std::int64_t k = 0; more_items(r, k, vertices); ++k) {
    MLineVertexData v;
    v.point = r.read_3bit_double();
    v.direction = r.read_3bit_double();
    v.miter_direction = r.read_3bit_double();
    // Segments stop with the data: once a stream holds a message no further ones are made.
    reserve_items(v.segments, d.line_count, 4, r);
    // line_count is a byte, so each vertex holds between 0 and 255 segments. With 0 lines a vertex
    // is just its three points.
    for (std::int64_t line = 0; more_items(r, line, d.line_count); ++line) {
      MLineSegmentData s;
      // Each segment is two separately counted BD lists, parameters then area-fill parameters.
      // Each list is counted by a checked bit short.
      read_doubles(r, r.check_array_count(r.read_bit_short()), s.parameters);
      read_doubles(r, r.check_array_count(r.read_bit_short()), s.area_fill_parameters);
      v.segments.push_back(std::move(s));
    }
    d.vertices.push_back(std::move(v));
  }
  // The style handle follows all vertices, so a wrong vertex or segment count shifts where it is
  // read.
  d.style_handle = r.read_handle();
  return d;
}

DwgLeaderData read_leader(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgLeaderData d;
  // Families up to AC12 carry the dimension gap and the extra arrowhead fields. The other
  // conditions go by the DXF release instead.
  const bool r14 = family <= DwgVersion::AC12;
  d.leading_flag = r.read_bit();
  d.annotation_type = read_bs(r);
  d.path_type = read_bs(r);
  const std::int64_t points = r.read_array_count();
  reserve_items(d.points, points, 6, r);
  for (std::int64_t k = 0; more_items(r, k, points); ++k) d.points.push_back(r.read_3bit_double());
  d.end_point_projection = r.read_3bit_double();
  d.extrusion = r.read_3bit_double();
  d.x_direction = r.read_3bit_double();
  d.block_offset = r.read_3bit_double();
  if (release >= DxfVersion::AC1014) d.annotation_offset = r.read_3bit_double();
  if (r14) d.dimension_gap = r.read_bit_double();
  if (release <= DxfVersion::AC1021) {
    d.box_height = r.read_bit_double();
    d.box_width = r.read_bit_double();
  }
  d.hookline_on_x_direction = r.read_bit();
  d.arrowhead_on = r.read_bit();
  // This short is read in every layout, but its meaning depends on the family. On the older family
  // it is the arrowhead type, followed by a size, two flags and two shorts. Otherwise it is the
  // only short and lands in extra_short_1.
  const std::uint16_t value = read_bs(r);
  if (r14) {
    d.arrowhead_type = value;
    d.arrowhead_size = r.read_bit_double();
    d.extra_flag_1 = r.read_bit();
    d.extra_flag_2 = r.read_bit();
    d.extra_short_1 = read_bs(r);
    d.extra_short_2 = read_bs(r);
  } else {
    d.extra_short_1 = value;
  }
  d.trailing_flag_1 = r.read_bit();
  d.trailing_flag_2 = r.read_bit();
  d.annotation_handle = r.read_handle();
  d.dimension_style_handle = r.read_handle();
  return d;
}

DwgMeshData read_mesh(DwgMergedReader& r) {
  DwgMeshData d;
  d.version = read_bs(r);
  d.blend_crease = r.read_bit();
  d.subdivision_level = r.read_bit_long();

  const std::int64_t vertex_count = r.read_array_count();
  reserve_items(d.vertices, vertex_count, 6, r);
  for (std::int64_t k = 0; more_items(r, k, vertex_count); ++k) {
    d.vertices.push_back(r.read_3bit_double());
  }

  // The face list is n BL entries: per face its vertex count k, then k indices.
  const std::int64_t n = r.read_bit_long();
  // Each BL takes at least 2 bits, and 6 bits are held back for the three BL counts after the list
  // (edges, creases, trailing). For example, with 206 bits left, n may be at most (206 - 6) / 2 =
  // 100.
  const std::int64_t left = r.main_remaining_bits();
  if (n < 0 || n > (left - 6) / 2) {
    if (!r.has_error()) r.main().record_error("MESH face count exceeds remaining main data");
  } else {
    std::size_t kept_indices = 0;
    std::vector<std::int32_t> face;
    std::int64_t c = 0;
    // c counts list entries consumed so far. A face's size entry and its k indices together use k
    // + 1 entries.
    while (c < n && !r.has_error()) {
      const std::int64_t k = r.read_bit_long();
      ++c;
      // A size that is negative or larger than the entries left ends the list. The rest are read
      // and thrown away so the edge data starts at the right bit. With the list {3,0,1,2,5,0,1},
      // the 5 arrives with 2 entries left, so 0 and 1 are skipped.
      if (k < 0 || k > n - c) {
        for (std::int64_t j = 0; more_items(r, j, n - c); ++j) r.read_bit_long();
        break;
      }
      // A zero size uses one entry and makes no face.
      if (k == 0) continue;
      // A face is consumed without being stored if it has fewer than 3 indices, has more indices
      // than there are vertices, or would pass either keep limit.
      const bool keepable = k >= 3 && k <= vertex_count && d.faces.size() < kMeshMaxFaces &&
                            kept_indices + static_cast<std::size_t>(k) <= kMeshMaxFaceIndices;
      if (!keepable) {
        for (std::int64_t j = 0; more_items(r, j, k); ++j) r.read_bit_long();
      } else {
        face.clear();
        bool in_range = true;
        for (std::int64_t j = 0; more_items(r, j, k); ++j) {
          const std::int32_t index = r.read_bit_long();
          // A single out-of-range index, such as -1 or one equal to vertex_count, drops the whole
          // face, but its remaining indices are still read.
          in_range = in_range && index >= 0 && index < vertex_count;
          face.push_back(index);
        }
        if (in_range && !r.has_error()) {
          kept_indices += face.size();
          d.faces.push_back(face);
        }
      }
      c += k;
    }
  }

  // Each edge is two BL vertex indices, stored without range checks.
  const std::int64_t edges = r.read_array_count();
  reserve_items(d.edges, edges, 4, r);
  for (std::int64_t k = 0; more_items(r, k, edges); ++k) {
    const std::int32_t start = r.read_bit_long();
    d.edges.push_back({start, r.read_bit_long()});
  }
  read_doubles(r, r.read_array_count(), d.creases);
  d.trailing_count = r.read_bit_long();
  return d;
}

}  // namespace draftkit::dwg::object_reader::entities
