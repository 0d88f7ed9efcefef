/*
 * Tests the MLINE, LEADER and MESH body readers by writing bodies with the Body builder and
 * reading them back. Most cases use round_trip; entity_record plus open_entity is used where a
 * recorded parse message must be inspected. Cases cover per-release LEADER layouts, MLINE vertex
 * and segment nesting, MESH face-list filtering, and counts that are negative or too large for the
 * data. A final test hands each reader's body to expect_every_cut_latches.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/mline_leader_mesh.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Pairs the AC12 family with the AC1012 release, so the older-family LEADER branch is exercised.
constexpr Release kAc1012{DwgVersion::AC12, DxfVersion::AC1012};

// Writes the MLINE head in read_mline's order: scale 2, justification 1, base point, extrusion,
// flags 3, the line-count byte and the vertex-count short.
void write_mline_head(Body& b, std::uint8_t lines, std::uint16_t vertices) {
  b.bd(2).rc(1).bd3({1, 2, 0}).bd3({0, 0, 1}).bs(3).rc(lines).bs(vertices);
}

TEST(MLineReader, VerticesWithSegments) {
  for (const Release rel : {kAc1014, kAc1018, kAc1032}) {
    auto m = round_trip(
        rel, kTypeMline,
        [](Body& b) {
          write_mline_head(b, 2, 2);
          for (int v = 0; v < 2; ++v) {
            b.bd3({double(v), 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0});
            // First segment: two parameters (0, 0.5) and no area-fill values. The next line writes
            // the second segment with one value in each list, giving {{0, 0.5}, {}} and {{0.25},
            // {0.75}}.
            b.bs(2).bd(0).bd(0.5).bs(0);
            b.bs(1).bd(0.25).bs(1).bd(0.75);
          }
          // The style handle closes the body after the last vertex.
          b.h(0x3C);
        },
        [](DwgMergedReader& r) { return read_mline(r); });
    EXPECT_EQ(m.scale, 2);
    EXPECT_EQ(m.justification, 1);
    EXPECT_EQ(m.flags, 3);
    EXPECT_EQ(m.line_count, 2);
    EXPECT_EQ(m.vertex_count, 2);
    ASSERT_EQ(m.vertices.size(), 2u);
    EXPECT_EQ(m.vertices[1].point, (Vector3{1, 0, 0}));
    EXPECT_EQ(m.vertices[1].miter_direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(m.vertices[1].segments,
              (std::vector<MLineSegmentData>{{{0, 0.5}, {}}, {{0.25}, {0.75}}}));
    EXPECT_EQ(m.style_handle, Handle(0x3C));
  }
  // No lines: each vertex is its three points; the style handle is still read.
  auto m = round_trip(
      kAc1018, kTypeMline,
      [](Body& b) {
        write_mline_head(b, 0, 3);
        for (int v = 0; v < 3; ++v) b.bd3({double(v), 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0});
        b.h(0x3C);
      },
      [](DwgMergedReader& r) { return read_mline(r); });
  ASSERT_EQ(m.vertices.size(), 3u);
  EXPECT_TRUE(m.vertices[2].segments.empty());
  EXPECT_EQ(m.style_handle, Handle(0x3C));
}

TEST(MLineReader, NegativeVertexCountReadsNoVertex) {
  const BuiltRecord rec =
      entity_record(DwgVersion::AC18, DxfVersion::AC1018, kTypeMline, 0x2A, {}, [](Body& b) {
        // 0x8000 read as a short is -32768, which check_array_count refuses.
        write_mline_head(b, 1, 0x8000);
        b.h(0x3C);
      });
  OpenedEntity e = open_entity(rec, kAc1018);
  const DwgMLineData m = read_mline(e.record.reader);
  EXPECT_EQ(m.vertex_count, 0);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(
      first_message(e.record.reader).starts_with("Parse error: Invalid DWG array count -32768"));
}

TEST(MLineReader, SegmentsStopWithTheData) {
  // 4 KB of filler after a header claiming 255 lines per vertex and 30000 vertices: every count
  // reads as 0 (code 10), so the data holds about 31 vertices; no segment is made after it ends.
  const BuiltRecord rec =
      entity_record(DwgVersion::AC18, DxfVersion::AC1018, kTypeMline, 0x2A, {}, [](Body& b) {
        write_mline_head(b, 255, 30000);
        for (int k = 0; k < 4096; ++k) b.rc(0xAA);
      });
  OpenedEntity e = open_entity(rec, kAc1018);
  const DwgMLineData m = read_mline(e.record.reader);
  std::size_t segments = 0;
  for (const auto& v : m.vertices) segments += v.segments.size();
  EXPECT_LT(m.vertices.size(), 40u);
  // Each segment needs at least two BS counts of 2 bits each, so 4096 bytes can hold at most 4096
  // * 8 / 4 segments.
  EXPECT_LE(segments, 4096u * 8 / 4);
  EXPECT_TRUE(first_message(e.record.reader).starts_with("Parse error: Truncated DWG stream"))
      << first_message(e.record.reader);
}

TEST(LeaderReader, LayoutsPerRelease) {
  for (const Release rel : {kAc1012, kAc1014, kAc1015, kAc1018, kAc1021, kAc1024, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    // Mirrors read_leader's family test, so the written body and the expected struct follow the
    // same branches.
    const bool r14 = rel.family <= DwgVersion::AC12;
    auto l = round_trip(
        rel, kTypeLeader,
        [&](Body& b) {
          b.b(true).bs(3).bs(1).bl(2).bd3({0, 0, 0}).bd3({5, 5, 0});
          b.bd3({1, 1, 1}).bd3({0, 0, 1}).bd3({1, 0, 0}).bd3({2, 2, 2});
          if (rel.release >= DxfVersion::AC1014) b.bd3({3, 3, 3});
          if (r14) b.bd(0.09);
          if (rel.release <= DxfVersion::AC1021) b.bd(4).bd(8);
          // 17 is the shared short. It becomes arrowhead_type for the older family and
          // extra_short_1 otherwise, as the expected struct below shows.
          b.b(true).b(false).bs(17);
          if (r14) b.bd(0.18).b(true).b(false).bs(5).bs(6);
          b.b(false).b(true).h(0x71).h(0x72);
        },
        [&](DwgMergedReader& r) { return read_leader(r, rel.family, rel.release); });
    DwgLeaderData expected;
    expected.leading_flag = true;
    expected.annotation_type = 3;
    expected.path_type = 1;
    expected.points = {{0, 0, 0}, {5, 5, 0}};
    expected.end_point_projection = {1, 1, 1};
    expected.extrusion = {0, 0, 1};
    expected.x_direction = {1, 0, 0};
    expected.block_offset = {2, 2, 2};
    if (rel.release >= DxfVersion::AC1014) expected.annotation_offset = {3, 3, 3};
    if (r14) expected.dimension_gap = 0.09;
    if (rel.release <= DxfVersion::AC1021) {
      expected.box_height = 4;
      expected.box_width = 8;
    }
    expected.hookline_on_x_direction = true;
    if (r14) {
      expected.arrowhead_type = 17;
      expected.arrowhead_size = 0.18;
      expected.extra_flag_1 = true;
      expected.extra_short_1 = 5;
      expected.extra_short_2 = 6;
    } else {
      expected.extra_short_1 = 17;
    }
    expected.trailing_flag_2 = true;
    expected.annotation_handle = Handle(0x71);
    expected.dimension_style_handle = Handle(0x72);
    EXPECT_EQ(l, expected);
  }
}

// Writes a MESH body: version 2, blend crease on, subdivision level 1 and four vertices. Then
// comes the face list as given, then two edges {0,1} and {1,7}, one crease 0.5 and a trailing
// count of 9.
void write_mesh(Body& b, const std::vector<std::uint32_t>& face_list) {
  b.bs(2).b(true).bl(1).bl(4).bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({1, 1, 0}).bd3({0, 1, 0});
  // The length written here is read_mesh's n, the number of BL entries, not the number of faces.
  b.bl(static_cast<std::uint32_t>(face_list.size()));
  for (const auto v : face_list) b.bl(v);
  b.bl(2).bl(0).bl(1).bl(1).bl(7).bl(1).bd(0.5).bl(9);
}

TEST(MeshReader, FaceListRules) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> list;
    std::vector<std::vector<std::int32_t>> faces;
  };
  // Each case lists the raw entries and the faces expected to survive. With four vertices, valid
  // indices are 0 to 3.
  const Case cases[] = {
      {"a triangle and a two-vertex face", {3, 0, 1, 2, 2, 0, 1}, {{0, 1, 2}}},
      {"an index equal to the vertex count", {3, 0, 1, 4, 4, 0, 1, 2, 3}, {{0, 1, 2, 3}}},
      {"a negative index", {3, 0xFFFFFFFF, 1, 2, 3, 1, 2, 3}, {{1, 2, 3}}},
      {"an empty face", {0, 3, 3, 2, 1}, {{3, 2, 1}}},
      {"a face larger than the vertex list", {5, 0, 1, 2, 3, 0, 3, 0, 1, 2}, {{0, 1, 2}}},
      {"a face running past the list", {3, 0, 1, 2, 5, 0, 1}, {{0, 1, 2}}},
      {"a negative face size", {0xFFFFFFFF, 0, 1}, {}},
  };
  // Every case must leave the fields after the face list intact, which shows the filtered entries
  // were fully consumed.
  for (const Case& c : cases) {
    auto m = round_trip(
        kAc1032, 0xFFFE, [&](Body& b) { write_mesh(b, c.list); },
        [](DwgMergedReader& r) { return read_mesh(r); });
    EXPECT_EQ(m.faces, c.faces) << c.what;
    EXPECT_EQ(m.version, 2) << c.what;
    EXPECT_TRUE(m.blend_crease);
    EXPECT_EQ(m.subdivision_level, 1);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.edges, (std::vector<std::array<std::int32_t, 2>>{{0, 1}, {1, 7}})) << c.what;
    EXPECT_EQ(m.creases, std::vector<double>{0.5});
    EXPECT_EQ(m.trailing_count, 9);
  }
}

TEST(MeshReader, OversizedFaceListIsRefused) {
  const BuiltRecord rec =
      entity_record(DwgVersion::AC24, DxfVersion::AC1032, 0xFFFE, 0x2A, {}, [](Body& b) {
        // The body claims 100000 face-list entries but only a few bits follow, so read_mesh's
        // bound refuses the list before reading any face.
        b.bs(2).b(false).bl(0).bl(0).bl(100000).bl(3).bl(0).bl(1).bl(2).bl(0).bl(0).bl(0);
      });
  OpenedEntity e = open_entity(rec, kAc1032);
  const DwgMeshData m = read_mesh(e.record.reader);
  EXPECT_TRUE(m.faces.empty());
  EXPECT_EQ(first_message(e.record.reader),
            "Parse error: MESH face count exceeds remaining main data");
}

// The MLINE and LEADER bodies end before their handle fields. The MESH body is the full write_mesh
// output with one triangle.
TEST(MLineLeaderMeshReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1014, kAc1018, kAc1032}) {
    expect_every_cut_latches(
        rel, kTypeMline,
        [](Body& b) {
          write_mline_head(b, 1, 2);
          for (int v = 0; v < 2; ++v)
            b.bd3({1, 2, 3}).bd3({1, 0, 0}).bd3({0, 1, 0}).bs(1).bd(0.5).bs(0);
        },
        [](DwgMergedReader& r) { return read_mline(r); });
    expect_every_cut_latches(
        rel, 0xFFFE,
        [](Body& b) {
          write_mesh(b, {3, 0, 1, 2});
        },
        [](DwgMergedReader& r) { return read_mesh(r); });
    expect_every_cut_latches(
        rel, kTypeLeader,
        [&](Body& b) {
          b.b(true).bs(3).bs(1).bl(1).bd3({0, 0, 0});
          b.bd3({1, 1, 1}).bd3({0, 0, 1}).bd3({1, 0, 0}).bd3({2, 2, 2});
          if (rel.release >= DxfVersion::AC1014) b.bd3({3, 3, 3});
          if (rel.family <= DwgVersion::AC12) b.bd(0.09);
          if (rel.release <= DxfVersion::AC1021) b.bd(4).bd(8);
          b.b(true).b(false).bs(17);
          if (rel.family <= DwgVersion::AC12) b.bd(0.18).b(true).b(false).bs(5).bs(6);
          b.b(false).b(true);
        },
        [&](DwgMergedReader& r) { return read_leader(r, rel.family, rel.release); });
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
