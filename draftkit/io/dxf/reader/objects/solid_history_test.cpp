/*
 * Unit tests for the solid-history builds, fed hand-written code pairs through test::built_as.
 * node_of and kind_of build a node and pick out its kind. They hand the build whatever decoder a
 * live RecordingDecoder has published in recording_decoder, or an empty one otherwise.
 * RecordingDecoder echoes each group back as a raw entity and records the type, bit count, bytes
 * and release it received, so tests can check which groups reached the decoder. Each test covers
 * one reader: history record, node matrix and colour, primitives, brep text, loft, revolve and
 * sweep.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/dynamic_block_test_support.h"

namespace draftkit::dxf {
namespace {

using test::Pairs;
using Node = SolidHistoryNode;

// The decoder a RecordingDecoder in scope hands the builds; none otherwise.
const EmbeddedEntityDecoder* recording_decoder = nullptr;

Node node_of(std::string_view name, const Pairs& pairs, DxfVersion version = DxfVersion::AC1032) {
  // With no RecordingDecoder in scope the build gets an empty decoder, so every bit-coded group
  // comes back without an entity.
  return test::built_as<Node>(name, pairs, version,
                              recording_decoder != nullptr ? *recording_decoder : EmbeddedEntityDecoder{});
}

template <class Kind>
Kind kind_of(std::string_view name, const Pairs& pairs, DxfVersion version = DxfVersion::AC1032) {
  const Node node = node_of(name, pairs, version);
  // A node holding another alternative fails the test, yet a default Kind is still returned so the
  // caller's checks run.
  const Kind* kind = std::get_if<Kind>(&node.kind);
  EXPECT_NE(kind, nullptr) << name;
  return kind != nullptr ? *kind : Kind{};
}

// Stands in for the DWG area's decoder while it is in scope: every group it is handed comes back
// raw, and the calls are recorded.
class RecordingDecoder {
 public:
  struct Call {
    std::uint32_t type_code;
    std::uint64_t bit_count;
    std::vector<std::uint8_t> bytes;
    DxfVersion release;
  };

  // The lambda captures this and the global points at this object's member, which is why copying
  // is deleted below.
  RecordingDecoder()
      : decoder_([this](std::uint32_t type_code, std::uint64_t bit_count, std::span<const std::uint8_t> bytes,
                        DxfVersion release) {
          calls.push_back({type_code, bit_count, {bytes.begin(), bytes.end()}, release});
          return std::optional(EmbeddedEntity::raw(type_code, bit_count, bytes));
        }) {
    // Only one instance should be live at a time: the destructor clears the pointer whichever
    // instance set it.
    recording_decoder = &decoder_;
  }
  ~RecordingDecoder() { recording_decoder = nullptr; }
  RecordingDecoder(const RecordingDecoder&) = delete;
  RecordingDecoder& operator=(const RecordingDecoder&) = delete;

  std::vector<Call> calls;

 private:
  EmbeddedEntityDecoder decoder_;
};

TEST(SolidHistoryObjects, HistoryRecord) {
  const auto history = test::built_as<SolidHistory>(
      "ACSH_HISTORY_CLASS",
      {{100, "AcDbShHistory"}, {90, "1"}, {91, "2"}, {360, "2A"}, {92, "3"}, {280, "1"},
       {281, "0"}});
  EXPECT_EQ(history.ints, (std::array<std::int32_t, 2>{1, 2}));
  EXPECT_EQ(history.handle, Handle{0x2A});
  EXPECT_EQ(history.value, 3);
  EXPECT_EQ(history.flags, (std::array<bool, 2>{true, false}));
}

TEST(SolidHistoryObjects, NodeMatrixIsFilledColumnByColumn) {
  Pairs listed{{100, "AcDbShHistoryNode"}};
  for (const char* v : {"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0", "5", "6", "7",
                        "1"}) {
    listed.push_back({40, v});
  }
  const Matrix4 m = node_of("ACSH_BOX_CLASS", listed).node_matrix;
  // Values 5, 6, 7 and 1 are the last four listed, k = 12 to 15, so they fill column 3. The bottom
  // row gets the 4th, 8th, 12th and 16th values: 0, 0, 0, 1.
  for (int row = 0; row < 4; ++row) EXPECT_EQ(m.m[row * 4 + 3], (std::array{5.0, 6.0, 7.0, 1.0})[row]);
  EXPECT_EQ((std::array{m.m[12], m.m[13], m.m[14], m.m[15]}), (std::array{0.0, 0.0, 0.0, 1.0}));

  // The marker plus the first seven values.
  const Pairs seven(listed.begin(), listed.begin() + 8);
  const Matrix4 short_list = node_of("ACSH_BOX_CLASS", seven).node_matrix;
  EXPECT_EQ(short_list.m[0], 1.0);
  EXPECT_EQ(short_list.m[5], 1.0);  // the sixth value, row 1 column 1
  EXPECT_EQ(short_list.m[10], 0.0);
  // Missing values stay 0, including m[15], which an identity would set to 1.
  EXPECT_EQ(short_list.m[15], 0.0);

  Pairs coded{{100, "AcDbShHistoryNode"}};
  for (int code = 40; code <= 55; ++code) {
    // Listing code 41 switches the read to one code per element; only codes 50 and 45 are nonzero.
    coded.push_back({code, code == 50 ? "180" : code == 45 ? "2" : "0"});
  }
  const Matrix4 angles = node_of("ACSH_BOX_CLASS", coded).node_matrix;
  EXPECT_DOUBLE_EQ(angles.m[10], std::numbers::pi);  // code 50 is element 10: row 2, column 2
  EXPECT_EQ(angles.m[5], 2.0);
}

TEST(SolidHistoryObjects, NodeColour) {
  // The 420 true colour wins over the 62 index.
  EXPECT_EQ(node_of("ACSH_BOX_CLASS", {{100, "AcDbShHistoryNode"}, {62, "3"}, {420, "16711680"}})
                .color,
            Color::rgb(255, 0, 0));
  EXPECT_EQ(node_of("ACSH_BOX_CLASS", {{100, "AcDbShHistoryNode"}, {62, "-5"}}).color,
            Color::index(5));
  // With no pairs at all the colour comes out by-block.
  EXPECT_EQ(node_of("ACSH_BOX_CLASS", {}).color, Color::by_block());
}

TEST(SolidHistoryObjects, PrimitiveAndOperationFields) {
  const auto cone = kind_of<Node::Cone>(
      "ACSH_CONE_CLASS", {{100, "AcDbShCylinder"}, {90, "1"}, {40, "2"}, {43, "5"}});
  EXPECT_EQ(cone.ints[0], 1);
  EXPECT_EQ(cone.reals, (std::array<double, 4>{2, 0, 0, 5}));
  // The operation clamps to a byte: 300 gives 255, -2 gives 0 and 7 stays 7.
  for (auto [text, expected] : {std::pair{"300", 255}, {"-2", 0}, {"7", 7}}) {
    EXPECT_EQ(kind_of<Node::Boolean>("ACSH_BOOLEAN_CLASS", {{100, "AcDbShBoolean"}, {280, text}})
                  .operation,
              expected);
  }
  const auto fillet = kind_of<Node::Fillet>(
      "ACSH_FILLET_CLASS",
      {{100, "AcDbShFillet"}, {94, "3"}, {94, "x"}, {94, "7"}, {41, "0.5"}, {41, "q"}});
  EXPECT_EQ(fillet.int_list, (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(fillet.real_lists[0], (std::vector<double>{0.5}));
}

TEST(SolidHistoryObjects, BrepTextJoinsContinuationsInReadingOrder) {
  const auto plain =
      kind_of<Node::Brep>("ACSH_BREP_CLASS", {{100, "AcDbShBrep"}, {1, "a"}, {1, "b"}, {3, "c"}});
  EXPECT_EQ(plain.acis.sat, "a\nbc\n");
  const auto encoded = kind_of<Node::Brep>(
      "ACSH_BREP_CLASS",
      {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, acis::decode_dxf_sat_text("body 1")},
       {1, acis::decode_dxf_sat_text("End-of-ACIS-data")}, {100, "AcDbShBrep"}, {1, "ignored"},
       {90, "4"}, {91, "5"}});
  EXPECT_EQ(encoded.acis.sat, "body 1\n");
  EXPECT_TRUE(encoded.acis.sab.empty());
  EXPECT_EQ(encoded.ints, (std::array<std::int32_t, 2>{4, 5}));
}

TEST(SolidHistoryObjects, LoftGroupsAndOptions) {
  RecordingDecoder decoder;
  const auto loft = kind_of<Node::Loft>(
      "ACSH_LOFT_CLASS",
      {{100, "AcDbShLoft"}, {93, "19"}, {94, "8"}, {310, "FF"}, {93, "19"}, {94, "16"},
       {310, "0102"}, {96, "17"}, {94, "4"}, {310, "A0"}, {98, "19"}, {99, "9"}, {310, "FF"},
       {90, "1"}, {290, "0"}, {291, "0"}},
      DxfVersion::Unknown);
  EXPECT_EQ(loft.cross_sections.size(), 2u);
  ASSERT_EQ(loft.guides.size(), 1u);
  EXPECT_EQ(loft.guides[0].type_code, 17);
  // The 94 after the 96 group set that group's bit count.
  ASSERT_EQ(decoder.calls.size(), 3u);  // the 98 group holds 8 bits, fewer than its count of 9
  EXPECT_EQ(decoder.calls[2].bit_count, 4u);
  EXPECT_EQ(decoder.calls[1].bytes, (std::vector<std::uint8_t>{1, 2}));
  // An unknown release reaches the decoder as such; the DWG side reads it with the newest layout.
  EXPECT_EQ(decoder.calls[0].release, DxfVersion::Unknown);
  EXPECT_FALSE(loft.path.has_value());
  EXPECT_EQ(loft.ints[0], 1);
  // Without a 41 the options are the defaults, whatever 290 to 297 say.
  ASSERT_TRUE(loft.options.has_value());
  EXPECT_EQ(loft.options->real_41, std::numbers::pi / 2);
  EXPECT_EQ(loft.options->real_42, std::numbers::pi / 2);
  EXPECT_EQ(loft.options->flags,
            (std::array<bool, 8>{false, true, true, true, false, true, false, true}));

  const auto with_options = kind_of<Node::Loft>(
      "ACSH_LOFT_CLASS", {{100, "AcDbShLoft"}, {41, "0.25"}, {70, "3"}, {290, "1"}, {291, "0"}});
  EXPECT_EQ(with_options.options->real_41, 0.25);
  EXPECT_EQ(with_options.options->real_42, 0.0);
  EXPECT_EQ(with_options.options->int_70, 3);
  EXPECT_EQ(with_options.options->flags, (std::array<bool, 8>{true}));
}

TEST(SolidHistoryObjects, RevolveTakesItsBitCountFromTheSecond90) {
  RecordingDecoder decoder;
  const auto single = kind_of<Node::Revolve>(
      "ACSH_REVOLVE_CLASS", {{100, "AcDbShRevolve"}, {90, "12"}, {92, "19"}, {310, "FF"}});
  EXPECT_EQ(single.ints[0], 12);
  EXPECT_FALSE(single.entity.entity.has_value());
  const auto pair = kind_of<Node::Revolve>(
      "ACSH_REVOLVE_CLASS",
      {{100, "AcDbShRevolve"}, {90, "12"}, {90, "8"}, {92, "19"}, {310, "FF"}, {290, "1"}});
  EXPECT_EQ(pair.entity.type_code, 19);
  EXPECT_TRUE(pair.entity.entity.has_value());
  EXPECT_EQ(pair.flags, (std::array<bool, 2>{true, false}));
  ASSERT_EQ(decoder.calls.size(), 1u);
  EXPECT_EQ(decoder.calls[0].bit_count, 8u);
}

TEST(SolidHistoryObjects, SweepGroupsAndTheLate70) {
  const std::string encoded_line = acis::decode_dxf_sat_text("700 0 1 0");
  const auto sweep = kind_of<Node::Sweep>(
      "ACSH_SWEEP_CLASS",
      {{100, "AcDbShSweepBase"}, {90, "6"}, {70, "9"}, {92, "15"}, {1, encoded_line},
       {3, acis::decode_dxf_sat_text(" x")}, {1, acis::decode_dxf_sat_text("End-of-ACIS-data")},
       {93, "16"}, {290, "1"}, {70, "300"}, {71, "-4"}});
  const SolidHistorySweep& base = sweep.sweep;
  EXPECT_EQ(base.ints[0], 6);
  ASSERT_TRUE(base.entities[0].entity.has_value());
  const auto* body = std::get_if<EmbeddedEntity::AcisBody>(&base.entities[0].entity->value);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->type_code, 15u);
  EXPECT_EQ(body->acis.sat, "700 0 1 0 x\n");
  EXPECT_FALSE(base.entities[1].entity.has_value());
  EXPECT_EQ(base.shorts, (std::array<std::int16_t, 2>{255, 0}));
  EXPECT_TRUE(base.flag_1);
  EXPECT_EQ(base.extra_reals, (std::array<double, 3>{1, 1, 1}));

  const auto early = kind_of<Node::Extrusion>("ACSH_EXTRUSION_CLASS",
                                              {{100, "AcDbShSweepBase"}, {70, "9"}});
  EXPECT_EQ(early.sweep.shorts[0], 0);
}

}  // namespace
}  // namespace draftkit::dxf
