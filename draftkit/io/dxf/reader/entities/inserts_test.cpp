/*
 * Checks the INSERT, POLYLINE and LWPOLYLINE readers. Each test builds DXF text from code/value
 * pairs and reads one entity with read_one. Where a string is passed, the test also checks the
 * record name left in the stream afterwards. The cases trace concrete values through each reader:
 * attributes collected up to SEQEND, clamped scales and counts, angles converted from degrees,
 * normals and colours, the view-representation handle, polyline kinds chosen by flags, vertex
 * widths, and lightweight vertex assembly.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

auto insert_reader = [](SectionReader& r) { return read_insert_entity(r); };
auto polyline_reader = [](SectionReader& r) { return read_polyline_entity(r); };
auto lw_reader = [](SectionReader& r) { return read_lwpolyline_entity(r); };

// Two ATTRIB records, one named in lower case, are read until a SEQEND with a leading space. The
// SEQEND's 5 and 8 are consumed, leaving LINE as the next record.
TEST(InsertReader, AttributesFollowUntilSeqend) {
  std::string next;
  const Insert insert = read_one(
      dxf_text({{2, "DOOR"}, {66, "1"}, {10, "1"}, {20, "2"}, {0, "ATTRIB"}, {2, "TAG1"}, {1, "one"},
                {0, "attrib"}, {2, "TAG2"}, {1, "two"}, {0, " SEQEND"}, {5, "FF"}, {8, "L"}, {0, "LINE"}}),
      insert_reader, &next);
  ASSERT_EQ(insert.attributes.size(), 2u);
  EXPECT_EQ(insert.attributes[0].tag, "TAG1");
  EXPECT_EQ(insert.attributes[1].value, "two");
  EXPECT_EQ(insert.block_name, "DOOR");
  EXPECT_EQ(insert.insertion_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(next, "LINE");  // the SEQEND and its codes are gone

  // Without 66 = 1 (66 = 2 included) the ATTRIB stays for the dispatcher; so does a LINE after 66.
  for (const char* flag : {"0", "2"}) {
    const Insert plain = read_one(dxf_text({{66, flag}, {0, "ATTRIB"}}), insert_reader, &next);
    EXPECT_TRUE(plain.attributes.empty());
    EXPECT_EQ(next, "ATTRIB");
  }
  // 66 = 1 followed straight by LINE gives no attributes and leaves LINE unread.
  const Insert line_after = read_one(dxf_text({{66, "1"}, {0, "LINE"}}), insert_reader, &next);
  EXPECT_TRUE(line_after.attributes.empty());
  EXPECT_EQ(next, "LINE");
}

// 41 = 0 and 42 = -1e-20 are raised to 1e-12, while 43 = -2 is kept. 50 = 90 degrees becomes pi/2,
// and 70 = 0 and 71 = -5 both become 1. A 10 without a 20 leaves the insertion point at zero, and
// a lone 230 keeps the default normal.
TEST(InsertReader, ScalesCountsNormalAndColour) {
  const Insert insert = read_one(dxf_text({{41, "0"}, {42, "-1e-20"}, {43, "-2"}, {50, "90"}, {70, "0"},
                                           {71, "-5"}, {10, "5"}, {30, "7"}, {230, "-1"}, {420, "16711680"},
                                           {62, "1"}}),
                                 insert_reader);
  EXPECT_EQ(insert.x_scale, 1e-12);
  EXPECT_EQ(insert.y_scale, 1e-12);
  EXPECT_EQ(insert.z_scale, -2.0);
  EXPECT_DOUBLE_EQ(insert.rotation, std::numbers::pi / 2);
  EXPECT_EQ(insert.column_count, 1);
  EXPECT_EQ(insert.row_count, 1);
  EXPECT_EQ(insert.insertion_point, Vector3{});
  EXPECT_EQ(insert.normal, Vector3::unit_z());
  EXPECT_EQ(insert.common.color, Color::rgb(255, 0, 0));  // the true colour wins over the later 62

  // With all three normal codes present, the flipped normal is taken; the test expects 62 = -300
  // to give colour index 255.
  const Insert flipped = read_one(dxf_text({{210, "0"}, {220, "0"}, {230, "-1"}, {62, "-300"}}), insert_reader);
  EXPECT_EQ(flipped.normal, (Vector3{0, 0, -1}));
  EXPECT_EQ(flipped.common.color, Color::index(255));
}

// The 330 before the marker is the owner and the one after it is the block record handle; the
// marker matches despite its case and spaces.
TEST(InsertReader, ViewRepresentationSetsTheBlockRecordHandle) {
  const Insert view = read_one(dxf_text({{330, "1A"}, {100, " acdbviewrepblockreference "}, {330, "1F"}}),
                               insert_reader);
  EXPECT_EQ(view.block_record_handle, Handle(0x1F));
  EXPECT_EQ(view.common.owner_handle, Handle(0x1A));
  // A later 100 clears the marker, so the 330 becomes the owner and no block record handle is set.
  const Insert later = read_one(dxf_text({{100, "AcDbViewRepBlockReference"}, {100, "AcDbOther"}, {330, "2B"}}),
                                insert_reader);
  EXPECT_FALSE(later.block_record_handle.has_value());
  EXPECT_EQ(later.common.owner_handle, Handle(0x2B));
}

// The polyline's 40 and 41 of 0.5 act as vertex defaults. The first vertex keeps them and gets
// bulge 0.25 and a 90-degree tangent as pi/2. The second vertex sets its own start width of 1 but
// keeps end width 0.5. The SEQEND and its 8 are consumed before CIRCLE.
TEST(PolylineReader, TwoDimensionalWidths) {
  std::string next;
  const EntityType entity = read_one(
      dxf_text({{70, "0"}, {40, "0.5"}, {41, "0.5"}, {0, "VERTEX"}, {10, "1"}, {20, "2"}, {42, "0.25"},
                {50, "90"}, {0, "VERTEX"}, {10, "3"}, {20, "4"}, {40, "1"}, {0, "SEQEND"}, {8, "X"}, {0, "CIRCLE"}}),
      polyline_reader, &next);
  const auto* line = std::get_if<Polyline2D>(&entity.variant());
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->vertices.size(), 2u);
  EXPECT_EQ(line->vertices[0].start_width, 0.5);
  EXPECT_EQ(line->vertices[0].bulge, 0.25);
  EXPECT_DOUBLE_EQ(line->vertices[0].tangent_direction, std::numbers::pi / 2);
  EXPECT_EQ(line->vertices[1].start_width, 1.0);
  EXPECT_EQ(line->vertices[1].end_width, 0.5);
  // A vertex with its own width clears the polyline's defaults.
  EXPECT_EQ(line->default_start_width, 0.0);
  EXPECT_EQ(next, "CIRCLE");
}

// Expected kinds: polyline flag 64, or vertex flags 192 or 128, give a polyface; flag 16 gives a
// polygon mesh whatever the vertex flags here; flag 8 gives a 3D polyline; no flags give a 2D
// polyline.
TEST(PolylineReader, KindByFlags) {
  struct Case {
    const char* name;
    const char* polyline_flags;
    const char* vertex_flags;
    std::size_t kind;
  };
  // Variant indices come from default entities, so the table does not depend on the variant's
  // order.
  const std::size_t polyface = EntityType(PolyfaceMesh{}).variant().index();
  const std::size_t mesh = EntityType(PolygonMesh{}).variant().index();
  const std::size_t three_d = EntityType(Polyline3D{}).variant().index();
  const std::size_t two_d = EntityType(Polyline2D{}).variant().index();
  const Case cases[] = {
      {"polyface by own flag", "64", "192", polyface},
      {"polyface by its vertices", "0", "192", polyface},
      {"face record alone", "0", "128", polyface},
      {"polygon mesh vertices keep the mesh", "16", "64", mesh},
      {"plain polygon mesh", "16", "0", mesh},
      {"3D polyline", "8", "32", three_d},
      {"2D polyline", "0", "0", two_d},
  };
  for (const Case& c : cases) {
    const EntityType entity =
        read_one(dxf_text({{70, c.polyline_flags}, {0, "VERTEX"}, {70, c.vertex_flags}, {10, "1"}, {20, "2"},
                           {0, "SEQEND"}}),
                 polyline_reader);
    EXPECT_EQ(entity.variant().index(), c.kind) << c.name;
  }
}

// In the polyface, vertex flags 196 come back as 192, and the face record's 72 of -2 stays
// negative. Its 420 of 255 overrides the 62. In the mesh, 71 = 2 gives the M count and 75 = 7 is
// expected to give smooth type 0. In the 3D polyline, 70 = 9 is closed and 75 = 6 is kept.
TEST(PolylineReader, PolyfaceFacesMeshVerticesAnd3D) {
  const EntityType face_mesh = read_one(
      dxf_text({{70, "64"}, {0, "VERTEX"}, {70, "196"}, {10, "1"}, {20, "1"}, {0, "VERTEX"}, {70, "128"},
                {71, "1"}, {72, "-2"}, {73, "3"}, {62, "1"}, {420, "255"}, {0, "SEQEND"}}),
      polyline_reader);
  const auto& pf = std::get<PolyfaceMesh>(face_mesh.variant());
  ASSERT_EQ(pf.vertices.size(), 1u);
  EXPECT_EQ(pf.vertices[0].flags, 192);  // bit value 4 cleared
  ASSERT_EQ(pf.faces.size(), 1u);
  EXPECT_EQ(pf.faces[0].index2, -2);
  EXPECT_EQ(pf.faces[0].face_color, Color::rgb(0, 0, 255));

  const EntityType mesh = read_one(dxf_text({{70, "16"}, {71, "2"}, {72, "1"}, {75, "7"}, {0, "VERTEX"},
                                             {70, "64"}, {10, "1"}, {20, "2"}, {0, "VERTEX"}, {70, "64"},
                                             {10, "3"}, {20, "4"}, {0, "SEQEND"}}),
                                   polyline_reader);
  const auto& pm = std::get<PolygonMesh>(mesh.variant());
  EXPECT_EQ(pm.vertices.size(), 2u);
  EXPECT_EQ(pm.m_vertex_count, 2);
  EXPECT_EQ(pm.smooth_surface_type, 0);

  const EntityType closed = read_one(dxf_text({{70, "9"}, {75, "6"}, {0, "VERTEX"}, {5, "2A"}, {8, "V"},
                                               {70, "32"}, {10, "1"}, {20, "2"}, {30, "3"}}),
                                     polyline_reader);
  const auto& p3 = std::get<Polyline3D>(closed.variant());
  EXPECT_TRUE(p3.closed);
  EXPECT_EQ(p3.smooth_surface_type, 6);
  ASSERT_EQ(p3.vertices.size(), 1u);  // the end of the input inside a vertex files it
  EXPECT_EQ(p3.vertices[0].handle, Handle(0x2A));
  EXPECT_EQ(p3.vertices[0].layer, "V");
  EXPECT_EQ(p3.vertices[0].location, (Vector3{1, 2, 3}));
}

// Unlike ATTRIB, a lower-case vertex name is not matched, so the polyline ends empty and the
// record stays for the caller.
TEST(PolylineReader, LowerCaseVertexEndsThePolyline) {
  std::string next;
  const EntityType entity = read_one(dxf_text({{70, "1"}, {0, "vertex"}, {10, "1"}}), polyline_reader, &next);
  EXPECT_TRUE(std::get<Polyline2D>(entity.variant()).vertices.empty());
  EXPECT_EQ(next, "vertex");
}

// A second 10 replaces the pending X, giving one vertex at (2, 5).
TEST(LwPolylineReader, VertexAssembly) {
  const LwPolyline single = read_one(dxf_text({{10, "1"}, {10, "2"}, {20, "5"}}), lw_reader);
  ASSERT_EQ(single.vertices.size(), 1u);
  EXPECT_EQ(single.vertices[0].location, (Vector2{2, 5}));

  // 70 = 129 sets both closed and plinegen, and 40 = 9 is not copied into vertex widths. A 91 of
  // 3000000000 is expected to leave vertex_id 0, while the 7 is kept.
  const LwPolyline square = read_one(
      dxf_text({{90, "5"}, {70, "129"}, {40, "9"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "0"},
                {40, "2"}, {91, "3000000000"}, {10, "1"}, {20, "1"}, {91, "7"}, {20, "9"}, {10, "0"}, {230, "-1"}}),
      lw_reader);
  ASSERT_EQ(square.vertices.size(), 3u);  // the count 90 is not used; a lone 20 and a trailing 10 add nothing
  EXPECT_EQ(square.vertices[0].bulge, 0.5);
  EXPECT_EQ(square.vertices[0].start_width, 0.0);
  EXPECT_EQ(square.vertices[1].start_width, 2.0);
  EXPECT_EQ(square.vertices[1].vertex_id, 0);
  EXPECT_EQ(square.vertices[2].vertex_id, 7);
  EXPECT_TRUE(square.closed);
  EXPECT_TRUE(square.plinegen);
  EXPECT_EQ(square.normal, Vector3::unit_z());
}

}  // namespace
}  // namespace draftkit::dxf
