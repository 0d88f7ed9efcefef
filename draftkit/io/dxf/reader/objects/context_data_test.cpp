/*
 * Tests the reading of annotation context-data objects by building group-code pairs by hand,
 * reading them through read_objects_section into a fresh CadDocument, and looking the results up
 * by handle. context_object writes each record's common prefix, and each test appends its own
 * subclass values. stored_context and context_kind fetch the stored object and its variant
 * alternative; when either is absent they fail the test and return a static empty value, so the
 * test goes on without a crash. The cases cover which subclass a point code follows, capped and
 * padded point counts, lenient handle and byte values, and the multileader CONTEXT_DATA block.
 * They also cover MText embedded in attributes, scale links replaced by a repeated handle,
 * renumbering when a handle collides with a table record's, and one padding budget shared across a
 * whole read.
 */
#include "draftkit/io/dxf/reader/objects/context_data.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <numbers>
#include <string>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf {
namespace {

using test::Pairs;

// Reads `pairs` as the records of an OBJECTS section (after its name) into `document`, with the
// read's padding budget `padding` when given.
void read_context_section(CadDocument& document, const Pairs& pairs, ReadPadding* padding = nullptr) {
  // The text reader is wrapped in an XDataRecorder, and that stream drives the section reader.
  // When a budget is given, it must be shared before read_objects_section runs.
  XDataRecorder stream{DxfTextReader(test::dxf_text(pairs))};
  SectionReader reader(stream);
  if (padding != nullptr) reader.share_read_padding(*padding);
  const auto read = read_objects_section(reader, document);
  // ASSERT_TRUE in a void helper returns only from this helper, so the calling test keeps running
  // after a failed read.
  ASSERT_TRUE(read.has_value()) << read.error().message();
}

// The context data stored under `handle`; the test fails when there is none.
const ObjectContextDataObject& stored_context(const CadDocument& document, std::uint64_t handle) {
  // A static empty object lets callers read fields after EXPECT_NE has already recorded the
  // failure, instead of dereferencing null.
  static const ObjectContextDataObject kNone;
  const auto it = document.objects.find(Handle{handle});
  const ObjectContextDataObject* found =
      it == document.objects.end() ? nullptr : object_as<ObjectContextDataObject>(it->second);
  EXPECT_NE(found, nullptr) << "no context data under " << handle;
  return found != nullptr ? *found : kNone;
}

// The Kind alternative of the object's data variant; on a mismatch the test fails and a static
// default-constructed Kind is returned.
template <class Kind>
const Kind& context_kind(const ObjectContextDataObject& object) {
  static const Kind kEmpty{};
  const Kind* kind = std::get_if<Kind>(&object.data);
  EXPECT_NE(kind, nullptr);
  return kind != nullptr ? *kind : kEmpty;
}

// One context object: its name, handle 1A, the common section with version 4, then `values`.
Pairs context_object(const std::string& name, Pairs values, const std::string& handle = "1A") {
  // Code 330 gives owner 2, code 70 the class version 4 and code 290 the default flag; the tests
  // check these on the stored object.
  Pairs pairs{{0, name}, {5, handle}, {330, "2"}, {100, "AcDbObjectContextData"}, {70, "4"}, {290, "1"}};
  pairs.insert(pairs.end(), values.begin(), values.end());
  return pairs;
}

TEST(ContextDataObjects, MTextTakesItsPointsByTheSubclassTheyFollow) {
  CadDocument document = CadDocument::create();
  // The first object gives its points after AcDbAnnotScaleObjectContextData, with z codes, and
  // column type 0 in code 71.
  Pairs pairs = context_object("ACDB_MTEXTOBJECTCONTEXTDATA_CLASS",
                               {{100, "AcDbAnnotScaleObjectContextData"},
                                {340, "3F"},
                                {70, "5"},
                                {10, "1"},
                                {20, "2"},
                                {30, "3"},
                                {11, "4"},
                                {21, "5"},
                                {31, "6"},
                                {40, "7"},
                                {71, "0"},
                                {72, "3"},
                                {46, "9"}});
  // Here the points follow AcDbMTextObjectContextData, and the expectations show the meanings
  // swap: 10/20 become the x direction and 11/21 the insertion point. Code 71 is 2, so a column
  // block is read, with 72 as the count of heights.
  const Pairs second = context_object("ACDB_MTEXTOBJECTCONTEXTDATA_CLASS",
                                      {{100, "AcDbMTextObjectContextData"},
                                       {70, "6"},
                                       {10, "1"},
                                       {20, "2"},
                                       {11, "4"},
                                       {21, "5"},
                                       {71, "2"},
                                       {72, "3"},
                                       {73, "0"},
                                       {46, "1.5"},
                                       {46, "2.5"},
                                       {46, "3.5"},
                                       {46, "4.5"}},
                                      "1B");
  pairs.insert(pairs.end(), second.begin(), second.end());
  read_context_section(document, pairs);

  const ObjectContextDataObject& annot = stored_context(document, 0x1A);
  EXPECT_EQ(annot.class_version, 4);
  EXPECT_TRUE(annot.default_flag);
  EXPECT_EQ(annot.owner, Handle{2});
  EXPECT_EQ(annot.scale_handle, Handle{0x3F});
  const MTextContext& first = context_kind<MTextContext>(annot);
  EXPECT_EQ(first.attachment, 5);
  EXPECT_EQ(first.insertion_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(first.x_direction, (Vector3{4, 5, 6}));
  EXPECT_EQ(first.rect_width, 7.0);
  EXPECT_FALSE(first.columns.has_value());  // column type 0, whatever follows

  const MTextContext& mtext = context_kind<MTextContext>(stored_context(document, 0x1B));
  EXPECT_EQ(mtext.attachment, 6);
  EXPECT_EQ(mtext.x_direction, (Vector3{1, 2, 0}));
  EXPECT_EQ(mtext.insertion_point, (Vector3{4, 5, 0}));
  ASSERT_TRUE(mtext.columns.has_value());
  // Code 72 gave three heights, so only three 46 values are kept; the fourth 46 (4.5) is dropped.
  EXPECT_EQ(mtext.columns->column_heights, (std::vector<double>{1.5, 2.5, 3.5}));
}

TEST(ContextDataObjects, LeaderPointCountsAreCappedAndPadded) {
  struct Case {
    std::string count;
    std::size_t points;
  };
  // A count of 250000 is capped at 100000 points and a negative count gives none. A count of 2
  // keeps the one 10/20 point and pads the second.
  for (const Case& c : {Case{"250000", 100000}, Case{"-5", 0}, Case{"2", 2}}) {
    CadDocument document = CadDocument::create();
    read_context_section(document, context_object("ACDB_LEADEROBJECTCONTEXTDATA_CLASS",
                                                  {{100, "AcDbLeaderObjectContextData"},
                                                   {70, c.count},
                                                   {10, "1"},
                                                   {20, "2"},
                                                   {11, "7"},
                                                   {290, "1"},
                                                   {12, "8"},
                                                   {13, "9"}}));
    const LeaderContext& leader = context_kind<LeaderContext>(stored_context(document, 0x1A));
    ASSERT_EQ(leader.points.size(), c.points) << c.count;
    if (c.points > 0) {
      EXPECT_EQ(leader.points[0], (Vector3{1, 2, 0}));
    }
    if (c.points > 1) {
      // Only one 10/20 pair follows the count, so the second point is padded with the zero vector.
      EXPECT_EQ(leader.points[1], Vector3{});
    }
    // With no points read, the first 10 is still there but no step takes it.
    EXPECT_EQ(leader.point_11, (Vector3{7, 0, 0}));
    EXPECT_TRUE(leader.flag_290);
    EXPECT_EQ(leader.point_12, (Vector3{8, 0, 0}));
    EXPECT_EQ(leader.point_13, (Vector3{9, 0, 0}));
  }
}

TEST(ContextDataObjects, DimensionBlockReferenceAndToleranceValues) {
  CadDocument document = CadDocument::create();
  Pairs pairs = context_object("ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS",
                               {{100, "AcDbDimensionObjectContextData"},
                                {2, "*D5"},
                                {10, "1"},
                                {20, "2"},
                                {280, "300"},
                                {294, "1"},
                                {100, "AcDbOrdinateDimensionObjectContextData"},
                                {11, "3"},
                                {21, "4"},
                                {12, "5"},
                                {32, "6"}});
  const auto add = [&pairs](const Pairs& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
  add(context_object("ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",
                     {{100, "AcDbDimensionObjectContextData"}, {2, "2C"}, {280, "-1"}}, "1B"));
  add(context_object("ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",
                     {{100, "AcDbBlkRefObjectContextData"}, {50, "30"}, {10, "1"}, {20, "2"}, {30, "3"}},
                     "1C"));
  add(context_object("ACDB_FCFOBJECTCONTEXTDATA_CLASS",
                     {{100, "AcDbFcfObjectContextData"}, {10, "1"}, {11, "0"}, {21, "1"}}, "1D"));
  read_context_section(document, pairs);

  const DimensionContext& ordinate = context_kind<DimensionContext>(stored_context(document, 0x1A));
  EXPECT_EQ(ordinate.block_handle, Handle{0});  // a block name is no handle
  EXPECT_EQ(ordinate.text_location, (Vector2{1, 2}));
  // Code 280 holds 300, and the byte keeps 300 − 256 = 44. In the aligned object below, -1 gives
  // 255.
  EXPECT_EQ(ordinate.byte_280, 44);
  EXPECT_TRUE(ordinate.flag_294);
  const auto* points = std::get_if<DimensionContextKind::Ordinate>(&ordinate.shape.value);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->point_11, (Vector3{3, 4, 0}));
  // Codes 11/21 fill point_11 as (3, 4, 0). Codes 12 and 32 set only the x and z of point_12, so
  // its y stays 0.
  EXPECT_EQ(points->point_12, (Vector3{5, 0, 6}));

  const DimensionContext& aligned = context_kind<DimensionContext>(stored_context(document, 0x1B));
  EXPECT_EQ(aligned.block_handle, Handle{0x2C});
  EXPECT_EQ(aligned.byte_280, 255);

  const auto& block = context_kind<BlockReferenceContext>(stored_context(document, 0x1C));
  EXPECT_EQ(block.rotation, 30.0);  // kept as written
  EXPECT_EQ(block.insertion_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(block.scale, Vector3{});  // missing factors are 0, not 1

  const auto& frame = context_kind<ToleranceContext>(stored_context(document, 0x1D));
  // In the tolerance frame, 10 alone gives the insertion point (1, 0, 0) and 11/21 give the x
  // direction (0, 1, 0).
  EXPECT_EQ(frame.insertion_point, (Vector3{1, 0, 0}));
  EXPECT_EQ(frame.x_direction, (Vector3{0, 1, 0}));
}

TEST(ContextDataObjects, MultileaderContextBlockIsReadOnlyForTheMultileaderKind) {
  CadDocument document = CadDocument::create();
  Pairs pairs = context_object("ACDB_MLEADEROBJECTCONTEXTDATA_CLASS",
                               {{300, "CONTEXT_DATA{"}, {40, "2.5"}, {301, "}"}, {40, "9"}});
  const auto add = [&pairs](const Pairs& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
  // With no CONTEXT_DATA block, a bare 40 leaves the multileader scale at its default.
  add(context_object("ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", {{40, "2.5"}}, "1B"));
  // A text context carries the same block, but for this kind the block is not read as multileader
  // data; only the AcDbTextObjectContextData values count.
  add(context_object("ACDB_TEXTOBJECTCONTEXTDATA_CLASS",
                     {{300, "CONTEXT_DATA{"},
                      {40, "2.5"},
                      {301, "}"},
                      {100, "AcDbTextObjectContextData"},
                      {70, "2"},
                      {50, "45"},
                      {11, "3"}},
                     "1C"));
  read_context_section(document, pairs);

  EXPECT_EQ(context_kind<MultiLeaderContext>(stored_context(document, 0x1A)).data.scale, 2.5);
  const MultiLeaderContext defaults;
  EXPECT_EQ(context_kind<MultiLeaderContext>(stored_context(document, 0x1B)).data.scale, defaults.data.scale);
  const TextContext& text = context_kind<TextContext>(stored_context(document, 0x1C));
  EXPECT_EQ(text.horizontal_mode, 2);
  // The text rotation stays at 45 as written, whereas the attribute test expects 90 to come out as
  // π/2.
  EXPECT_EQ(text.rotation, 45.0);
  EXPECT_EQ(text.alignment_point, (Vector2{3, 0}));
}

TEST(ContextDataObjects, AttributeEmbedsAnMTextContextOnlyWithASecondSection) {
  const Pairs attribute{{100, "AcDbAnnotScaleObjectContextData"},
                        {340, "40"},
                        {100, "AcDbTextObjectContextData"},
                        {70, "1"},
                        {50, "90"},
                        {10, "1"},
                        {20, "2"},
                        {100, "AcDbMTextAttributeObjectContextData"},
                        {290, "1"}};
  Pairs embedded = attribute;
  // The second AcDbObjectContextData section, after the attribute's own subclass, is what creates
  // the embedded MText context with its own version 3 and scale 41.
  const Pairs second{{100, "AcDbObjectContextData"}, {70, "3"}, {290, "0"},
                     {100, "AcDbAnnotScaleObjectContextData"}, {340, "41"}, {70, "7"},
                     {10, "5"}, {11, "6"}, {71, "0"}};
  embedded.insert(embedded.end(), second.begin(), second.end());
  CadDocument document = CadDocument::create();
  Pairs pairs = context_object("ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", attribute);
  const Pairs with = context_object("ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", embedded, "1B");
  pairs.insert(pairs.end(), with.begin(), with.end());
  read_context_section(document, pairs);

  const auto& alone = context_kind<MTextAttributeContext>(stored_context(document, 0x1A));
  EXPECT_EQ(alone.horizontal_mode, 1);
  // Code 50 holds 90 and is stored as π/2, so attribute rotation is read in degrees and kept in
  // radians.
  EXPECT_DOUBLE_EQ(alone.rotation, std::numbers::pi / 2);
  EXPECT_EQ(alone.insertion_point, (Vector2{1, 2}));
  // Code 290 of 1 under AcDbMTextAttributeObjectContextData sets has_mtext even when no embedded
  // section follows.
  EXPECT_TRUE(alone.has_mtext);
  EXPECT_FALSE(alone.embedded.has_value());

  const auto& with_mtext = context_kind<MTextAttributeContext>(stored_context(document, 0x1B));
  ASSERT_TRUE(with_mtext.embedded.has_value());
  EXPECT_EQ(with_mtext.embedded->class_version, 3);
  EXPECT_EQ(with_mtext.embedded->scale_handle, Handle{0x41});
  EXPECT_EQ(with_mtext.embedded->mtext.attachment, 7);
  // As in the first MText object, points after AcDbAnnotScaleObjectContextData map 10 to the
  // insertion point and 11 to the x direction.
  EXPECT_EQ(with_mtext.embedded->mtext.insertion_point, (Vector3{5, 0, 0}));
  EXPECT_EQ(with_mtext.embedded->mtext.x_direction, (Vector3{6, 0, 0}));
}

TEST(ContextDataObjects, ScaleLinksAndReplacement) {
  CadDocument document = CadDocument::create();
  Pairs pairs = context_object("ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS",
                               {{100, "AcDbAnnotScaleObjectContextData"}, {340, "3F"}});
  const auto add = [&pairs](const Pairs& more) { pairs.insert(pairs.end(), more.begin(), more.end()); };
  // Object 1B has no 340 pair, so its zero scale handle adds no link; that is why the map below
  // holds a single entry.
  add(context_object("ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", {}, "1B"));
  add(context_object("ACDB_HATCHVIEWCONTEXTDATA_CLASS",
                     {{100, "AcDbAnnotScaleObjectContextData"},
                      {340, "40"},
                      {100, "AcDbHatchViewContextData"},
                      {330, "77"},
                      {51, "90"},
                      {290, "1"}},
                     "1A"));  // the same handle: replaces the first
  read_context_section(document, pairs);

  EXPECT_EQ(document.handle_links_a.size(), 1u);
  ASSERT_TRUE(document.handle_links_a.contains(Handle{0x1A}));
  // The link of 1A now points to 40, the scale of the replacing hatch view, not to 3F.
  EXPECT_EQ(document.handle_links_a.at(Handle{0x1A}), Handle{0x40});
  const auto& view = context_kind<HatchViewContext>(stored_context(document, 0x1A));
  EXPECT_EQ(view.view_handle, Handle{0x77});
  // Code 51 of 90 degrees is stored as π/2, and the second 330 (77), after the owner, becomes the
  // view handle.
  EXPECT_DOUBLE_EQ(view.view_angle, std::numbers::pi / 2);
  EXPECT_TRUE(view.view_flag);
  EXPECT_TRUE(std::holds_alternative<AnnotScaleContext>(stored_context(document, 0x1B).data));
}

// A context class no table lists: read as context data with its scale link, and moved like any
// object when its handle turns out to be a table record's.
TEST(ContextDataObjects, AnyObjectContextDataClassIsReadAndRenumbered) {
  CadDocument document = CadDocument::create();
  const Handle layer = document.layers.get("0")->handle;
  // The layer's handle is written in upper-case hex so that the context object is read under a
  // handle a table record already uses.
  const std::string taken = fmt::format("{:X}", layer.value);
  Pairs pairs = context_object("ACDB_FOOBAR_OBJECTCONTEXTDATA_CLASS",
                               {{100, "AcDbAnnotScaleObjectContextData"}, {340, "3F"}}, taken);
  // The dictionary's 350 entry refers to the colliding handle, so the test can follow the
  // renumbered object through its owner.
  const Pairs dictionary{{0, "DICTIONARY"}, {5, "1C0"}, {3, "FOOBAR"}, {350, taken}};
  pairs.insert(pairs.end(), dictionary.begin(), dictionary.end());
  read_context_section(document, pairs);

  const ObjectContextDataObject& read = stored_context(document, layer.value);
  EXPECT_TRUE(std::holds_alternative<OtherContext>(read.data));
  EXPECT_EQ(read.class_version, 4);
  EXPECT_TRUE(read.default_flag);
  EXPECT_EQ(read.scale_handle, Handle{0x3F});

  // Renumbering is expected to rewrite the dictionary entry, move the object off the layer's
  // handle, and carry its scale link to the new handle.
  document.resolve_references();
  const auto* owner = object_as<Dictionary>(document.objects.at(Handle{0x1C0}));
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(owner->entries.size(), 1u);
  const Handle moved = owner->entries[0].handle;
  EXPECT_NE(moved, layer);
  EXPECT_EQ(stored_context(document, moved.value).handle, moved);
  EXPECT_FALSE(document.objects.contains(layer));
  EXPECT_FALSE(document.handle_links_a.contains(layer));
  ASSERT_TRUE(document.handle_links_a.contains(moved));
  EXPECT_EQ(document.handle_links_a.at(moved), Handle{0x3F});
}

TEST(ContextDataObjects, DefaultFilledEntriesShareTheBudgetOfTheRead) {
  // Each object may fill 100,000 points; the read has room for 150,000 in all.
  ReadPadding read(150'000);
  CadDocument document = CadDocument::create();
  Pairs pairs;
  for (const char* handle : {"1A", "1B"}) {
    const Pairs one = context_object("ACDB_LEADEROBJECTCONTEXTDATA_CLASS",
                                     {{100, "AcDbLeaderObjectContextData"}, {70, "100000"}, {10, "1"}}, handle);
    pairs.insert(pairs.end(), one.begin(), one.end());
  }
  read_context_section(document, pairs, &read);
  EXPECT_EQ(context_kind<LeaderContext>(stored_context(document, 0x1A)).points.size(), 100000u);
  EXPECT_EQ(context_kind<LeaderContext>(stored_context(document, 0x1B)).points.size(), 1u);
  // The first object pads 99,999 points after its one read point, which leaves 150,000 − 99,999 =
  // 50,001. The second asks for 99,999 more than are left, so it keeps only its read point and the
  // budget stays at 50,001.
  EXPECT_EQ(read.left(), 150'000u - 99'999u);
}

}  // namespace
}  // namespace draftkit::dxf
