/*
 * Checks read_common_entity_code and the class-name lookups on small DXF texts built by dxf_text.
 * Most cases go through CommonRun, which plays the entity reader: it hands every pair to the
 * common codes and records the refused codes and any error message. Each test then inspects the
 * resulting EntityCommon. The extended-data test drives the stream by hand to see which pair is
 * given back after each run.
 */
#include "draftkit/io/dxf/reader/section_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// Feeds each pair of `text` to the common codes, the way an entity reader does, until the text
// ends; returns the common data and the codes that were not taken.
struct CommonRun {
  // A stream error or an error from the common codes stops the run with its message kept; the end
  // of the text stops it without one.
  explicit CommonRun(std::string text) : stream(DxfTextReader(std::move(text))), reader(stream) {
    for (;;) {
      auto next = stream.read_pair();
      if (!next) {
        error = next.error().message();
        return;
      }
      if (!*next) return;
      auto taken = reader.read_common_entity_code(**next, common);
      if (!taken) {
        error = taken.error().message();
        return;
      }
      // Refused codes are kept in file order, so a test sees exactly which pairs were left to the
      // entity reader.
      if (!*taken) not_taken.push_back((*next)->raw_code());
    }
  }
  // Declared before reader because members are built in declaration order and the reader keeps a
  // pointer to this stream.
  XDataRecorder stream;
  SectionReader reader;
  EntityCommon common;
  std::vector<std::int32_t> not_taken;
  std::string error;
};

TEST(CommonEntityCodes, ColourNumbers) {
  struct Case {
    std::string_view value;
    Color expected;
  };
  // Text ("abc") and a value outside 16 bits ("70000") leave the default by-layer colour; the
  // other rows pin the mapping of Color::from_index, for example -5 to index 5 and 300 to index 7.
  const Case cases[] = {
      {"-5", Color::index(5)},    {"-256", Color::index(255)}, {"300", Color::index(7)},
      {"0", Color::by_block()},   {"257", Color::none()},      {"256", Color::by_layer()},
      {"abc", Color::by_layer()}, {"70000", Color::by_layer()}, {"1", Color::index(1)},
  };
  for (const Case& c : cases) {
    const CommonRun run(dxf_text({{62, c.value}}));
    EXPECT_EQ(run.common.color, c.expected) << c.value;
    EXPECT_TRUE(run.not_taken.empty()) << c.value;
  }
}

TEST(CommonEntityCodes, WeightsTrueColourTransparencySpaceVisibility) {
  EXPECT_EQ(CommonRun(dxf_text({{370, "-4"}})).common.line_weight, (LineWeight{LineWeightKind::Value, -4}));
  EXPECT_EQ(CommonRun(dxf_text({{370, "-3"}})).common.line_weight, LineWeight::default_weight());
  EXPECT_EQ(CommonRun(dxf_text({{370, "-2"}})).common.line_weight, LineWeight::by_block());
  // 16711680 is 0xFF0000, pure red; 4294967295 is 0xFFFFFFFF, whose low three bytes are all 255;
  // 4294967296 does not fit 32 bits and leaves the default.
  EXPECT_EQ(CommonRun(dxf_text({{420, "16711680"}})).common.color, Color::rgb(255, 0, 0));
  EXPECT_EQ(CommonRun(dxf_text({{420, "4294967295"}})).common.color, Color::rgb(255, 255, 255));
  EXPECT_EQ(CommonRun(dxf_text({{420, "4294967296"}})).common.color, Color::by_layer());
  // 62 and 420 overwrite each other in file order.
  EXPECT_EQ(CommonRun(dxf_text({{420, "255"}, {62, "3"}})).common.color, Color::index(3));
  // 33554687 is 0x020000FF, so the amount is 255 - 255 = 0; 83886080 is 0x05000000, an unlisted
  // top byte kept as the by-layer value.
  EXPECT_EQ(CommonRun(dxf_text({{440, "33554687"}})).common.transparency, Transparency::amount(0));
  EXPECT_EQ(CommonRun(dxf_text({{440, "33554432"}})).common.transparency, Transparency::amount(255));
  EXPECT_EQ(CommonRun(dxf_text({{440, "16777216"}})).common.transparency,
            (Transparency{TransparencyKind::ByBlock, 1}));
  EXPECT_EQ(CommonRun(dxf_text({{440, "0"}})).common.transparency, Transparency::by_layer());
  EXPECT_EQ(CommonRun(dxf_text({{440, "83886080"}})).common.transparency,
            (Transparency{TransparencyKind::ByLayer, 5}));
  // 67 with 0 leaves space unset rather than naming model space, and 60 with 2 counts as invisible
  // because any nonzero value does.
  EXPECT_FALSE(CommonRun(dxf_text({{67, "0"}})).common.space.has_value());
  EXPECT_EQ(CommonRun(dxf_text({{67, "1"}})).common.space, kSpacePaper);
  EXPECT_TRUE(CommonRun(dxf_text({{60, "2"}})).common.invisible);
  EXPECT_EQ(CommonRun(dxf_text({{48, "2.5"}})).common.line_type_scale, 2.5);
  // The layer keeps its spaces because the text is assigned as read.
  const CommonRun texts(dxf_text({{8, " L1 "}, {6, "DASHED"}, {430, "BOOK$RED"}}));
  EXPECT_EQ(texts.common.layer, " L1 ");
  EXPECT_EQ(texts.common.line_type, "DASHED");
  EXPECT_EQ(texts.common.extras().color_name, "BOOK$RED");
}

// Nearly every entity of a drawing carries only everyday codes; those must not allocate the block
// of rarely set fields, which would cost each entity a few hundred bytes.
TEST(CommonEntityCodes, EverydayCodesKeepNoOutOfLineBlock) {
  // Every code here writes an inline field, while a lone 430 is enough to create the block.
  const CommonRun plain(dxf_text({{5, "1A"}, {330, "1F"}, {8, "WALLS"}, {6, "DASHED"}, {62, "3"}, {370, "25"},
                                  {48, "2"}, {60, "1"}, {67, "1"}, {440, "0"}, {420, "255"}}));
  EXPECT_FALSE(plain.common.has_extras());
  EXPECT_TRUE(CommonRun(dxf_text({{430, "BOOK$RED"}})).common.has_extras());
}

TEST(CommonEntityCodes, HandlesOwnersAndVisualStyles) {
  // A leading '+' and leading zeros still parse to 0x1A. In the third run "-1A" and "+" do not
  // parse, so the first handle stays.
  EXPECT_EQ(CommonRun(dxf_text({{5, "+1A"}})).common.handle, Handle(0x1A));
  EXPECT_EQ(CommonRun(dxf_text({{5, "0000000000000000001A"}})).common.handle, Handle(0x1A));
  EXPECT_EQ(CommonRun(dxf_text({{5, "1B"}, {5, "-1A"}, {5, "+"}})).common.handle, Handle(0x1B));
  EXPECT_EQ(CommonRun(dxf_text({{330, "1F"}, {330, "2F"}})).common.owner_handle, Handle(0x2F));
  // "G1" does not parse and takes no slot, so A, B and C fill full, face and edge, and D is
  // dropped.
  const CommonRun styles(dxf_text({{348, "A"}, {348, "G1"}, {348, "B"}, {348, "C"}, {348, "D"}}));
  EXPECT_EQ(styles.common.extras().full_visual_style_handle, Handle(0xA));
  EXPECT_EQ(styles.common.extras().face_visual_style_handle, Handle(0xB));
  EXPECT_EQ(styles.common.extras().edge_visual_style_handle, Handle(0xC));
  EXPECT_EQ(CommonRun(dxf_text({{10, "1"}, {40, "2"}, {100, "AcDbLine"}})).not_taken,
            (std::vector<std::int32_t>{10, 40, 100}));
}

TEST(CommonEntityCodes, ReactorAndDictionaryGroups) {
  // The 330 "zz" is skipped, and the 5 inside the reactor group is dropped rather than taken as
  // the entity handle; the 8 after both groups is read normally.
  const CommonRun run(dxf_text({{102, "{ACAD_REACTORS"}, {330, "1A"}, {330, "zz"}, {5, "77"}, {330, "1B"},
                                {102, "}"}, {102, "{ACAD_XDICTIONARY"}, {360, "2A"}, {360, "2B"}, {102, "}"},
                                {8, "L"}}));
  EXPECT_EQ(run.common.extras().reactors, (std::vector<Handle>{Handle(0x1A), Handle(0x1B)}));
  EXPECT_EQ(run.common.extras().xdictionary_handle, Handle(0x2B));
  EXPECT_EQ(run.common.handle, Handle(0));  // the 5 inside the group was dropped
  EXPECT_EQ(run.common.layer, "L");

  // A reactor group without its "}" ends at the next 102, which is lost with it.
  const CommonRun open(dxf_text({{102, "{ACAD_REACTORS"}, {330, "1A"}, {102, "{ACAD_XDICTIONARY"}, {360, "2A"},
                                 {102, "}"}}));
  // The xdictionary opening pair was consumed as the reactor group's end. The 360 after it is
  // therefore refused, and the trailing "}" is ignored as a plain 102.
  EXPECT_EQ(open.common.extras().reactors, (std::vector<Handle>{Handle(0x1A)}));
  EXPECT_FALSE(open.common.extras().xdictionary_handle.has_value());

  // The second group holds no 360, so its empty result replaces 2A.
  const CommonRun replaced(dxf_text({{102, "{ACAD_XDICTIONARY"}, {360, "2A"}, {102, "}"},
                                     {102, "{ACAD_XDICTIONARY"}, {102, "}"}}));
  EXPECT_FALSE(replaced.common.extras().xdictionary_handle.has_value());

  // Other groups are skipped to their "}", ignoring 102 pairs that open groups inside them.
  const CommonRun skipped(dxf_text({{102, "{BLOCK_STUFF"}, {8, "X"}, {102, "{INNER"}, {8, "Y"}, {102, " } "},
                                    {8, "Z"}, {102, "}"}}));
  // " } " closes the group after trimming, so X and Y are skipped and only the 8 after it sets the
  // layer.
  EXPECT_EQ(skipped.common.layer, "Z");
}

TEST(CommonEntityCodes, ExtendedDataKeepsTheLastRunAndGivesBackItsEnd) {
  std::string text = dxf_text({{1001, "A"}, {1000, "x"}, {8, "L"}, {1001, "B"}, {1070, "5"}, {0, "LINE"}});
  XDataRecorder stream{DxfTextReader(std::move(text))};
  SectionReader reader(stream);
  EntityCommon common;
  // The first call reads the run of application A, which stops at the 8 pair and gives it back;
  // the second call takes that 8 pair itself.
  for (int i = 0; i < 2; ++i) {
    auto pair = stream.read_pair();
    ASSERT_TRUE(pair && *pair);
    ASSERT_TRUE(*reader.read_common_entity_code(**pair, common));
  }
  // The 8 pair ended the first run; it came back and was read as the second pair.
  auto layer = stream.read_pair();
  ASSERT_TRUE(layer && *layer);
  EXPECT_EQ((*layer)->raw_code(), 1001);
  // The second run, application B, replaces the first and stops at (0, LINE), which goes back to
  // the stream.
  ASSERT_TRUE(*reader.read_common_entity_code(**layer, common));
  ASSERT_EQ(common.extras().xdata.records.size(), 1u);
  EXPECT_EQ(common.extras().xdata.records[0].application_name, "B");
  auto end = stream.read_pair();
  ASSERT_TRUE(end && *end);
  EXPECT_EQ((*end)->text(), "LINE");
}

TEST(CommonEntityCodes, StreamErrorInsideAGroupIsReturned) {
  // The fifth line, where a code belongs, is not a number, so the stream fails inside the reactor
  // group.
  const CommonRun run("102\n{ACAD_REACTORS\n330\n1A\nxyz\n1\n");
  EXPECT_EQ(run.error, "Parse error: Invalid DXF code at line 5: 'xyz'");
  // The error returns before the reactors are stored, so none are kept.
  EXPECT_TRUE(run.common.extras().reactors.empty());
}

// Lookups ignore case. LSDEFINITION has a class name but is no custom entity, and WALLS matches no
// entry exactly.
TEST(ClassNames, CustomNamesAndClassNames) {
  EXPECT_EQ(dxf_class_cpp_name("wall"), "PtDbWall");
  EXPECT_EQ(dxf_class_cpp_name("Acad_Proxy_Entity_Wrapper"), "AcDbProxyEntityWrapper");
  EXPECT_EQ(dxf_class_cpp_name("LINE"), "AcDbObject");
  EXPECT_EQ(dxf_class_cpp_name(""), "AcDbObject");
  EXPECT_TRUE(is_custom_entity_name("Wall"));
  EXPECT_TRUE(is_custom_entity_name("spdsRelationMark"));
  EXPECT_FALSE(is_custom_entity_name("LSDEFINITION"));
  EXPECT_FALSE(is_custom_entity_name("WALLS"));
}

}  // namespace
}  // namespace draftkit::dxf
