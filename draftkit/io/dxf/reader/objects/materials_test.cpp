/*
 * Tests for read_material_object. Each test feeds a list of group pairs through dxf_text and
 * read_one, with a trailing 0 NEXT pair that ends the record. The cases trace the advanced switch
 * that redirects the shared codes, the matrix cap, the two meanings of 90 and integer words beyond
 * int32. They also cover procedural textures of all three kinds and their depth limit, and the
 * handle, owner and group pairs. Several tests check, through the name of the record that follows,
 * that sub-readers did not consume past the material.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

Material material_from(test::Pairs pairs, std::string* next_name = nullptr) {
  // The trailing 0 pair ends the material. When next_name is given it receives the following name,
  // so tests can see where the reader stopped.
  pairs.emplace_back(0, "NEXT");
  return read_one(
      dxf_text(pairs), [](SectionReader& r) { return read_material_object(r); }, next_name);
}

TEST(MaterialObject, AdvancedSwitchMovesTheSharedCodesToTheNormalMap) {
  // Before 290, the 72 and 3 fill the diffuse map, 273 is the refraction map's source and 465 is
  // dropped. The 290 turns the switch on. After it, 72, 3 and 42 fill the normal map, 273 sets the
  // final-gather mode and 465 the normal-map strength.
  const Material material = material_from({{1, "Brick"},
                                           {72, "1"},
                                           {3, "diffuse.png"},
                                           {273, "1"},  // the refraction map's source
                                           {465, "9"},  // not read before the switch
                                           {290, "1"},
                                           {72, "1"},
                                           {3, "normal.png"},
                                           {42, "0.5"},
                                           {273, "3"},  // now the final-gather mode
                                           {465, "0.25"}});
  EXPECT_EQ(material.name, "Brick");
  EXPECT_EQ(material.diffuse_map.source, 1);
  EXPECT_EQ(material.diffuse_map.file_name, "diffuse.png");
  // No 42 reached the diffuse map, so its blend factor keeps its default of 1.0.
  EXPECT_EQ(material.diffuse_map.blend_factor, 1.0);
  EXPECT_EQ(material.normal_map.file_name, "normal.png");
  EXPECT_EQ(material.normal_map.blend_factor, 0.5);
  EXPECT_EQ(material.refraction_map.source, 1);
  EXPECT_EQ(material.final_gather_mode, 3);
  EXPECT_EQ(material.normal_map_strength, 0.25);
  EXPECT_TRUE(material.two_sided);
  EXPECT_TRUE(material.has_advanced_data);
  // channel_flags is 0 because the reader clears it and no 94 was given.
  EXPECT_EQ(material.channel_flags, 0);
}

TEST(MaterialObject, MatrixKeepsSixteenValues) {
  test::Pairs pairs;
  // Values 0 to 16 are written to the diffuse matrix, and the cap keeps 0 to 15.
  for (int i = 0; i < 17; ++i) pairs.emplace_back(43, std::to_string(i));
  pairs.emplace_back(47, "x");  // not a real: 0.0
  const Material material = material_from(pairs);
  ASSERT_EQ(material.diffuse_map.matrix.size(), 16u);
  EXPECT_EQ(material.diffuse_map.matrix.back(), 15.0);
  // 47 is the specular matrix code, and "x" is stored as 0.0.
  EXPECT_EQ(material.specular_map.matrix, std::vector<double>{0.0});
}

TEST(MaterialObject, AmbientValueOrSelfIllumination) {
  // Method 1 makes the first 90 (255) the ambient value, and the second 90 (5) becomes the
  // self-illumination.
  const Material ambient = material_from({{70, "1"}, {40, "0.5"}, {90, "255"}, {90, "5"}});
  EXPECT_EQ(ambient.ambient_color, (MaterialColor{1, 0.5, 255}));
  EXPECT_EQ(ambient.self_illumination, 5.0);
  // With method 0, every 90 is the self-illumination.
  const Material plain = material_from({{70, "0"}, {90, "7"}});
  EXPECT_FALSE(plain.ambient_color.value.has_value());
  EXPECT_EQ(plain.self_illumination, 7.0);
  const Material colours =
      material_from({{71, "1"}, {91, "-1023475712"}, {76, "2"}, {92, "4278190080"}, {94, "x"}});
  EXPECT_EQ(colours.diffuse_color.value, -1023475712);
  EXPECT_EQ(colours.specular_color.value, static_cast<std::int32_t>(0xFF000000u));
  EXPECT_EQ(colours.channel_flags, 0);
}

TEST(MaterialObject, ProceduralMapColours) {
  std::string next;
  // 72 2 starts a procedural diffuse map of kind 1, whose colours use 280/465/97 and 281/466/98.
  // The second colour has method 0, so the texture leaves 98, which the object loop ignores; 3
  // then names the diffuse file.
  const Material material = material_from({{72, "2"},
                                           {277, "1"},
                                           {280, "1"},
                                           {465, "0.75"},
                                           {97, "16711680"},
                                           {281, "0"},
                                           {466, "0.25"},
                                           {98, "5"},  // method 0 takes no value
                                           {3, "after.png"}},
                                          &next);
  ASSERT_TRUE(material.diffuse_map.procedural.has_value());
  const MaterialTexture& texture = *material.diffuse_map.procedural;
  EXPECT_EQ(material.diffuse_map.source, 2);
  EXPECT_EQ(texture.kind, 1);
  EXPECT_EQ(texture.color1, (MaterialColor{1, 0.75, 16711680}));
  EXPECT_EQ(texture.color2, (MaterialColor{0, 0.25, std::nullopt}));
  EXPECT_EQ(material.diffuse_map.file_name, "after.png");
  EXPECT_FALSE(material.has_advanced_data);  // 465 inside the texture is its factor
  EXPECT_EQ(next, "NEXT");

  // Source 2 with no 277 next reads no texture, and the 3 is still taken as the file name.
  const Material none = material_from({{72, "2"}, {3, "file.png"}});
  EXPECT_FALSE(none.diffuse_map.procedural.has_value());
  EXPECT_EQ(none.diffuse_map.file_name, "file.png");
}

TEST(MaterialObject, ProceduralGenericValues) {
  struct Case {
    test::Pairs value;
    MaterialTextureValue want;
  };
  // Each case writes a specular map of source 2, a kind-2 texture and one value. 62 "5" then 420
  // 255 gives the true colour rgb(0, 0, 255). 62 "x" falls back to index 256, by layer. 1 starts
  // no value, so the value is empty and the 1 goes to the object loop.
  const Case cases[] = {
      {{{62, "5"}, {420, "255"}}, Color::rgb(0, 0, 255)},
      {{{62, "x"}}, Color::by_layer()},
      {{{420, "65280"}}, Color::rgb(0, 255, 0)},
      {{{271, "7"}}, std::int16_t{7}},
      {{{291, "1"}}, true},
      {{{469, "2.5"}}, 2.5},
      {{{301, "wood"}}, std::string("wood")},
      {{{1, "other"}}, std::monostate{}},
  };
  for (const Case& c : cases) {
    test::Pairs pairs{{77, "2"}, {277, "2"}};
    for (const auto& pair : c.value) pairs.push_back(pair);
    const Material material = material_from(pairs);
    ASSERT_TRUE(material.specular_map.procedural.has_value());
    EXPECT_EQ(material.specular_map.procedural->value, c.want) << c.value.front().first;
  }
}

// A texture table `levels` deep: each level a kind-2 texture whose table holds the next level.
test::Pairs nested_tables(int levels) {
  // Each level writes 277 2 and 300, so the next 277 becomes that table's first child. The
  // innermost texture is kind 0, and one 292 per level closes the tables from the inside out.
  test::Pairs pairs{{72, "2"}};
  for (int i = 0; i < levels; ++i) {
    pairs.emplace_back(277, "2");
    pairs.emplace_back(300, "level");
  }
  pairs.emplace_back(277, "0");
  for (int i = 0; i < levels; ++i) pairs.emplace_back(292, "1");
  return pairs;
}

// Counts the textures along the first child of each table, the texture itself included.
int table_depth(const MaterialTexture& texture) {
  const auto* table = std::get_if<MaterialTextureTable>(&texture.value);
  if (table == nullptr || table->children.empty()) return 1;
  return 1 + table_depth(table->children.front());
}

TEST(MaterialObject, ProceduralTablesNestThirtyTwoLevels) {
  // Three tables plus the kind-0 texture inside them give depth 4, and the outer table's 292 sets
  // its end flag.
  const Material shallow = material_from(nested_tables(3));
  ASSERT_TRUE(shallow.diffuse_map.procedural.has_value());
  EXPECT_EQ(table_depth(*shallow.diffuse_map.procedural), 4);
  const auto& top = std::get<MaterialTextureTable>(shallow.diffuse_map.procedural->value);
  EXPECT_EQ(top.name, "level");
  EXPECT_TRUE(top.end_flag);

  // Depths 0 to 32 are read; the texture at depth 33 is none, so the table at 32 stays empty.
  std::string next;
  // With 40 levels the read stops below depth 32. The leftover 277, 300 and 292 pairs reach the
  // object loop, which takes none of them, and the next record is still NEXT.
  const Material deep = material_from(nested_tables(40), &next);
  ASSERT_TRUE(deep.diffuse_map.procedural.has_value());
  EXPECT_EQ(table_depth(*deep.diffuse_map.procedural), 33);
  EXPECT_EQ(next, "NEXT");
}

TEST(MaterialObject, CommonGroupsAndPlainValues) {
  // Of the two 5 pairs, the last counts. The reactor group with a leading space still fills
  // reactors, and the 330 after the groups is the owner. 270 comes before any advanced group, so
  // it is the bump map's projection; 460 then turns the switch on.
  const Material material = material_from({{5, "M1"},
                                           {5, "4D"},
                                           {102, " {ACAD_REACTORS"},
                                           {330, "A"},
                                           {102, "}"},
                                           {102, "{ACAD_XDICTIONARY"},
                                           {360, "B"},
                                           {102, "}"},
                                           {330, "C"},
                                           {2, "desc"},
                                           {44, "x"},
                                           {140, "0.5"},
                                           {149, "0.25"},
                                           {282, "2"},
                                           {175, "1"},
                                           {7, "opacity.png"},
                                           {270, "4"},  // the bump map's projection
                                           {460, "3"}});
  EXPECT_EQ(material.handle, Handle{0x4D});
  EXPECT_EQ(material.reactors, std::vector<Handle>{Handle{0xA}});
  EXPECT_EQ(material.xdictionary, Handle{0xB});
  EXPECT_EQ(material.owner, Handle{0xC});
  EXPECT_EQ(material.description, "desc");
  EXPECT_EQ(material.specular_gloss, 0.0);  // a value that is no real gives 0.0
  EXPECT_EQ(material.opacity, 0.5);
  EXPECT_EQ(material.self_illumination, 0.25);
  EXPECT_EQ(material.mode, 2);
  EXPECT_EQ(material.opacity_map.file_name, "opacity.png");
  EXPECT_EQ(material.bump_map.projection, 4);
  EXPECT_EQ(material.color_bleed_scale, 3.0);
}

}  // namespace
}  // namespace draftkit::dxf
