/*
 * Checks the MLINE, MESH and 3D solid readers by reading one entity from built DXF text and
 * comparing fields against values traced by hand. The modeler tests also dispatch REGION and BODY
 * records through SectionReader::dispatch_entity. This checks that those records share the solid's
 * handling of history handles and text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/entities/entities_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

auto mline_reader = [](SectionReader& r) { return read_mline_entity(r); };
auto mesh_reader = [](SectionReader& r) { return read_mesh_entity(r); };
auto solid3d_reader = [](SectionReader& r) { return read_3dsolid_entity(r); };

// 72 = 3 is ignored, and the 41 of 99 comes before any 74. The first 74 takes 0.25 and 1.5. The 75
// with value 0 still turns on fill mode. The second 74 files that element and takes -0.5 and 2,
// after which 42 = 7 and 41 = 8 both become fill parameters.
TEST(MLineReader, RebuildsVerticesAndElements) {
  std::string next;
  const MLine mline = read_one(
      dxf_text({{2, "TWIN"}, {72, "3"}, {11, "1"}, {21, "2"}, {31, "3"}, {41, "99"}, {12, "0"}, {22, "1"},
                {13, "-1"}, {23, "0"}, {33, "0.5"}, {74, "2"}, {41, "0.25"}, {41, "1.5"}, {75, "0"}, {74, "2"},
                {41, "-0.5"}, {41, "2"}, {75, "1"}, {42, "7"}, {41, "8"}, {0, "LINE"}}),
      mline_reader, &next);
  EXPECT_EQ(next, "LINE");
  EXPECT_EQ(mline.style_name, "TWIN");
  ASSERT_EQ(mline.vertices.size(), 1u);
  const MLineVertex& v = mline.vertices[0];
  EXPECT_EQ(v.position, (Vector3{1, 2, 3}));
  EXPECT_EQ(v.direction, (Vector3{0, 1, 0}));
  EXPECT_EQ(v.miter_direction, (Vector3{-1, 0, 0.5}));
  ASSERT_EQ(v.segments.size(), 2u);
  // The 41 before the vertex's first 74 has no element and is dropped.
  EXPECT_EQ(v.segments[0].parameters, (std::vector<double>{0.25, 1.5}));
  EXPECT_TRUE(v.segments[0].area_fill_parameters.empty());
  EXPECT_EQ(v.segments[1].parameters, (std::vector<double>{-0.5, 2}));
  // After a 75 a 41 is a fill parameter too.
  EXPECT_EQ(v.segments[1].area_fill_parameters, (std::vector<double>{7, 8}));
}

// 70 = 5 becomes 1, 71 = 19 keeps its low bits as 3, and 340 = XYZ gives no handle. A 10/20
// without a 30 gives Z 0. The first vertex has no 12 or 13, so its directions default.
TEST(MLineReader, FieldsAndDefaults) {
  // Two vertices although 72 announces three; the second ends with the input.
  const MLine mline = read_one(dxf_text({{72, "3"}, {70, "5"}, {71, "19"}, {340, "XYZ"}, {73, "4"}, {40, "2.5"},
                                         {10, "4"}, {20, "5"}, {11, "1"}, {21, "1"}, {11, "2"}, {21, "2"}, {74, "1"},
                                         {41, "3"}}),
                               mline_reader);
  EXPECT_EQ(mline.justification, 1);
  EXPECT_EQ(mline.flags, 3);
  EXPECT_FALSE(mline.style_handle);
  EXPECT_EQ(mline.line_count, 4u);
  EXPECT_EQ(mline.scale, 2.5);
  EXPECT_EQ(mline.start_point, (Vector3{4, 5, 0}));
  ASSERT_EQ(mline.vertices.size(), 2u);
  EXPECT_EQ(mline.vertices[0].direction, Vector3::unit_x());
  EXPECT_EQ(mline.vertices[0].miter_direction, Vector3::unit_y());
  EXPECT_TRUE(mline.vertices[0].segments.empty());
  ASSERT_EQ(mline.vertices[1].segments.size(), 1u);
  EXPECT_EQ(mline.vertices[1].segments[0].parameters, (std::vector<double>{3}));

  const MLine other = read_one(dxf_text({{70, "2"}, {71, "0"}, {340, "1A"}}), mline_reader);
  EXPECT_EQ(other.justification, 2);
  EXPECT_EQ(other.flags, 0);
  EXPECT_EQ(other.style_handle, Handle(0x1A));
  EXPECT_TRUE(other.vertices.empty());
}

// 90 = 7 comes before any section and is ignored, and 91 = 5 inside a section is ignored. The face
// of size 3 closes after 0, 1, 2, but the face of size 2 is still open when 94 starts the edges.
// The edges pair as (0, 1) and (1, 2). Creases 0.5 and 0 go to those edges, while 4 has no edge.
TEST(MeshReader, SectionsFacesEdgesAndCreases) {
  std::string next;
  const Mesh mesh = read_one(
      dxf_text({{90, "7"}, {91, "2"}, {92, "3"}, {91, "5"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "0"},
                {30, "0"}, {10, "9"}, {20, "9"}, {10, "0"}, {20, "1"}, {30, "2"}, {93, "4"}, {90, "3"}, {90, "0"},
                {90, "1"}, {90, "2"}, {90, "2"}, {90, "7"}, {94, "2"}, {90, "0"}, {90, "1"}, {90, "1"}, {90, "2"},
                {90, "5"}, {95, "3"}, {140, "0.5"}, {140, "0"}, {140, "4"}, {72, "0"}, {0, "EOF"}}),
      mesh_reader, &next);
  EXPECT_EQ(next, "EOF");
  EXPECT_EQ(mesh.subdivision_level, 2);
  // The 10/20 without a 30 is overwritten by the next vertex's 10/20, never appended on its own.
  EXPECT_EQ(mesh.vertices, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 2}}));
  ASSERT_EQ(mesh.faces.size(), 1u);  // the second face stays open and is dropped
  EXPECT_EQ(mesh.faces[0].indices, (std::vector<std::uint64_t>{0, 1, 2}));
  ASSERT_EQ(mesh.edges.size(), 2u);  // the lone 5 is dropped
  EXPECT_EQ(mesh.edges[0].start, 0u);
  EXPECT_EQ(mesh.edges[0].end, 1u);
  EXPECT_EQ(mesh.edges[0].crease, 0.5);
  EXPECT_EQ(mesh.edges[1].end, 2u);
  EXPECT_FALSE(mesh.edges[1].crease);
  EXPECT_FALSE(mesh.blend_crease);

  // A 10/20 without a 30 adds no vertex, and a face of size 0 never closes. With no 71 or 72, the
  // test expects blend_crease true and version 2.
  const Mesh plain = read_one(dxf_text({{92, "1"}, {10, "1"}, {20, "2"}, {93, "1"}, {90, "0"}, {90, "4"}}), mesh_reader);
  EXPECT_TRUE(plain.vertices.empty());
  EXPECT_TRUE(plain.faces.empty());  // a face of size 0 never closes
  EXPECT_TRUE(plain.blend_crease);
  EXPECT_EQ(plain.version, 2);
}

// The text a file holds for `plain` when its modeler version is 1.
std::string swapped(std::string_view plain) { return acis::decode_dxf_sat_text(plain); }

// Each 1 ends a line while a 3 continues it, and a trailing carriage return is cut. An
// End-of-ASM-data line ends the text and drops what follows, but a terminator with a leading space
// is kept as text. No pairs give empty text. Without 70, or with 70 = 1 or 257, the reader is
// expected to undo swapped.
TEST(ModelerReaders, JoinsSubstitutesAndCutsTheText) {
  struct Case {
    std::vector<std::pair<int, std::string>> pairs;
    std::string sat;
  };
  const std::vector<Case> cases = {
      {{{70, "2"}, {1, "AB"}, {3, "CD"}}, "ABCD\n"},
      {{{70, "2"}, {1, "AB"}, {1, "CD"}, {1, ""}}, "AB\nCD\n\n"},
      {{{70, "2"}, {3, "AB"}}, "AB\n"},
      {{{70, "2"}, {1, "body\r"}, {1, "End-of-ASM-data"}, {1, "x"}}, "body\n"},
      {{{70, "2"}, {1, " End-of-ACIS-data"}}, " End-of-ACIS-data\n"},
      {{}, ""},
      {{{1, swapped("body $-1 #")}, {1, swapped("End-of-ACIS-data")}, {1, swapped("tail")}}, "body $-1 #\n"},
      {{{70, "1"}, {1, swapped("Ab")}}, "Ab\n"},
      {{{70, "257"}, {1, swapped("Ab")}}, "Ab\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::string>> pairs = c.pairs;
    EXPECT_EQ(read_one(dxf_text(pairs), solid3d_reader).acis.sat, c.sat) << testing::PrintToString(c.pairs);
  }
}

TEST(ModelerReaders, NameHistoryAndKinds) {
  // Repeated 2 codes keep the last name.
  const Solid3D solid = read_one(dxf_text({{2, "first"}, {2, "kept"}, {8, "S"}, {350, "1F"}, {62, "3"}}), solid3d_reader);
  EXPECT_EQ(solid.name, "kept");
  EXPECT_EQ(solid.history_handle, Handle(0x1F));
  EXPECT_EQ(solid.common.layer, "S");
  EXPECT_EQ(solid.common.color, Color::index(3));
  EXPECT_FALSE(solid.acis.is_binary);
  // A later unreadable 350 clears the earlier history handle.
  EXPECT_FALSE(read_one(dxf_text({{350, "1F"}, {350, "XYZ"}}), solid3d_reader).history_handle);

  // REGION and BODY drop the 2 name but keep the 350 history handle and the 1 text.
  for (const std::string_view name : {"REGION", "BODY"}) {
    XDataRecorder stream{DxfTextReader(dxf_text({{2, "dropped"}, {350, "2A"}, {70, "2"}, {1, "x"}, {0, "LINE"}}))};
    SectionReader reader(stream);
    auto dispatched = reader.dispatch_entity(name, EntityScope::Entities);
    ASSERT_TRUE(dispatched && dispatched->known && dispatched->entity) << name;
    const ModelerEntity* entity = nullptr;
    if (name == "BODY") {
      entity = dispatched->entity->get_if<Body>();
    } else {
      entity = dispatched->entity->get_if<Region>();
    }
    ASSERT_NE(entity, nullptr) << name;
    EXPECT_TRUE(entity->name.empty()) << name;
    EXPECT_EQ(entity->history_handle, Handle(0x2A)) << name;
    EXPECT_EQ(entity->acis.sat, "x\n") << name;
  }
}

}  // namespace
}  // namespace draftkit::dxf
