/*
 * Round-trips MATERIAL bodies and standalone textures through the test record builder.
 * write_material lays down one body in field order, and the AC1018 and AC1021 reads share it; the
 * AC1021 read also gets the six extra values after it. The texture tests call
 * read_material_texture directly and cover each value type, a list with named children and a chain
 * of lists one level too deep. Each read result is checked against what its writer put down, and
 * fields the family does not store are checked against their defaults.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/material_reader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// A map: blend, projection, tiling, auto transform, 16 matrix values, then the source and what
// it selects.
void write_map(Body& b, std::uint8_t source, const std::function<void(Body&)>& tail = {}) {
  // Blend 0.5, then projection 1, tiling 2 and auto transform 3 as raw chars; the test reads back
  // projection 1 and auto transform 3.
  b.bd(0.5).rc(1).rc(2).rc(3);
  // The matrix entries are 0 to 15, so entry 15 reads back as 15.0.
  for (int k = 0; k < 16; ++k) b.bd(k);
  // The source char decides what follows: 1 is followed by a file name, 2 by a procedural texture,
  // and 0 by nothing, as the callers use it.
  b.rc(source);
  if (tail) tail(b);
}

void write_material(Body& b) {
  b.t("Brick").t("Red brick");
  b.rc(1).bd(0.25).bl(0x00FF0000);  // ambient: method 1 reads a value
  b.rc(2).bd(0.75);                 // diffuse: method 2 reads none
  // Source 1 with a file name gives the diffuse map "brick.png".
  write_map(b, 1, [](Body& m) { m.t("brick.png"); });
  b.rc(0).bb(1);  // specular: factor code 01 = 1.0
  // This map and the other source-0 maps carry no further data, so the next scalar follows right
  // after the source char.
  write_map(b, 0);
  b.bb(2);  // gloss code 10 = 0.0
  write_map(b, 0);
  b.bb(1);  // opacity 1.0
  write_map(b, 0);
  write_map(b, 0);
  b.bd(1.5);  // refraction index
  write_map(b, 2, [](Body& m) { m.bs(3); });  // a texture of kind 3 reads nothing more
}

TEST(MaterialReader, ReadsChannelsMapsAndTheNewerTail) {
  const Material old = object_round_trip(kAc1018, kTypeMaterial, write_material,
                                         [](DwgMergedReader& r) {
                                           return read_material(r, DwgVersion::AC18);
                                         });
  EXPECT_EQ(old.name, "Brick");
  EXPECT_EQ(old.description, "Red brick");
  EXPECT_EQ(old.ambient_color, (MaterialColor{1, 0.25, 0x00FF0000}));
  EXPECT_EQ(old.diffuse_color, (MaterialColor{2, 0.75, std::nullopt}));
  // Specular method 0 reads no colour value, and its factor comes from BD code 01, so the result
  // is 1.0 with no colour.
  EXPECT_EQ(old.specular_color, (MaterialColor{0, 1.0, std::nullopt}));
  EXPECT_EQ(old.diffuse_map.file_name, "brick.png");
  EXPECT_EQ(old.diffuse_map.source, 1);
  EXPECT_EQ(old.diffuse_map.projection, 1);
  EXPECT_EQ(old.diffuse_map.auto_transform, 3);
  ASSERT_EQ(old.diffuse_map.matrix.size(), 16u);
  EXPECT_EQ(old.diffuse_map.matrix[15], 15.0);
  EXPECT_FALSE(old.specular_map.procedural);
  ASSERT_TRUE(old.refraction_map.procedural);
  EXPECT_EQ(old.refraction_map.procedural->kind, 3);
  // The gloss was written as BD code 10, which reads as 0.0 without a stored double.
  EXPECT_EQ(old.specular_gloss, 0.0);
  EXPECT_EQ(old.opacity, 1.0);
  EXPECT_EQ(old.refraction_index, 1.5);
  // AC1018 ends after the refraction map.
  EXPECT_EQ(old.translucence, 0.0);
  // With the tail unread, these fields keep the struct defaults, and for channel_flags that
  // default is 127, not zero.
  EXPECT_EQ(old.illumination_model, 0);
  EXPECT_EQ(old.channel_flags, 127);
  EXPECT_EQ(old.mode, 0);

  const Material now = object_round_trip(
      kAc1021, kTypeMaterial,
      [](Body& b) {
        write_material(b);
        // The tail in order: translucence 0.1, an unchecked 0.2 and reflectivity 0.3, then
        // illumination model 1, channel flags 5 and mode 2 as BLs.
        b.bd(0.1).bd(0.2).bd(0.3).bl(1).bl(5).bl(2);
      },
      [](DwgMergedReader& r) { return read_material(r, DwgVersion::AC21); });
  EXPECT_EQ(now.translucence, 0.1);
  EXPECT_EQ(now.reflectivity, 0.3);
  EXPECT_EQ(now.illumination_model, 1);
  EXPECT_EQ(now.channel_flags, 5);
  EXPECT_EQ(now.mode, 2);
}

// Reads one texture at depth 0 from a MATERIAL record body, so a test only writes the texture's
// own fields.
MaterialTexture texture(const std::function<void(Body&)>& write) {
  return object_round_trip(kAc1018, kTypeMaterial, write,
                           [](DwgMergedReader& r) { return read_material_texture(r, 0); });
}

TEST(MaterialReader, TextureKindsAndValues) {
  // Kind 0 reads two colours: the first, with method 1, brings its BL value 7; the second, with
  // method 0, brings none; the value stays empty.
  const MaterialTexture colours = texture([](Body& b) { b.bs(0).rc(1).bd(0.5).bl(7).rc(0).bd(1.0); });
  EXPECT_EQ(colours.color1, (MaterialColor{1, 0.5, 7}));
  EXPECT_EQ(colours.color2, (MaterialColor{0, 1.0, std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(colours.value));

  // Kind 2 reads a BS value type: type 1 gives a bit, type 3 a double and type 5 text.
  EXPECT_EQ(texture([](Body& b) { b.bs(2).bs(1).b(true); }).value, MaterialTextureValue(true));
  EXPECT_EQ(texture([](Body& b) { b.bs(2).bs(3).bd(2.5); }).value, MaterialTextureValue(2.5));
  EXPECT_EQ(texture([](Body& b) { b.bs(2).bs(5).t("wood"); }).value,
            MaterialTextureValue(std::string("wood")));
  // Value type 0 (BS code 10) and 256 (code 11) read nothing more.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(texture([](Body& b) { b.bs(2).bb(2); }).value));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(texture([](Body& b) { b.bs(2).bb(3); }).value));

  const MaterialTexture list = texture([](Body& b) {
    // Kind 2 with value type 6 is a list with a BS count of 2, then a name and a nested texture
    // for each child; "a" has kind 3 and reads nothing more, while "b" has kind 2 with value type
    // 2 and gives int16 9.
    b.bs(2).bs(6).bs(2);
    b.t("a").bs(3);
    b.t("b").bs(2).bs(2).bs(9);
    b.b(true);  // the list flag
  });
  const auto& table = std::get<MaterialTextureTable>(list.value);
  ASSERT_EQ(table.children.size(), 2u);
  EXPECT_EQ(table.children[0].name, "a");
  EXPECT_EQ(table.children[1].value, MaterialTextureValue(std::int16_t{9}));
  EXPECT_TRUE(list.list_flag);
  // A list with zero children still reads its trailing list flag.
  EXPECT_TRUE(texture([](Body& b) { b.bs(2).bs(6).bs(0).b(true); }).list_flag);
}

TEST(MaterialReader, ListsNestEightDeepAtMost) {
  // Nine nested lists of one entry each; the ninth list is not read, its data stay unread.
  const BuiltRecord rec = object_record(kAc1018.family, kAc1018.release, kTypeMaterial, 0x2A, {},
                                        [](Body& b) {
                                          // Each level writes kind 2, value type 6, count 1 and
                                          // the child name "n", which gives eight nested tables.
                                          for (int k = 0; k < 8; ++k) b.bs(2).bs(6).bs(1).t("n");
                                          // The ninth list stops after its value type; no count is
                                          // written for it because the reader does not go past
                                          // that point.
                                          b.bs(2).bs(6);
                                          // The eight flags close the eight lists that were read,
                                          // innermost first, since each list reads its flag after
                                          // its children.
                                          for (int k = 0; k < 8; ++k) b.b(false);
                                        });
  OpenedObject o = open_object(rec, kAc1018);
  const MaterialTexture top = read_material_texture(o.record.reader, 0);
  const MaterialTexture* t = &top;
  // Walks down eight tables; the texture under the eighth is the ninth list, kept with kind 2 and
  // no value.
  for (int depth = 0; depth < 8; ++depth) {
    const auto* table = std::get_if<MaterialTextureTable>(&t->value);
    ASSERT_NE(table, nullptr) << depth;
    ASSERT_EQ(table->children.size(), 1u) << depth;
    t = &table->children[0];
  }
  EXPECT_EQ(t->kind, 2);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(t->value));
  // The test expects the reader to hold an error once the over-deep list has been met.
  EXPECT_TRUE(o.record.reader.check_error().has_value());
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
