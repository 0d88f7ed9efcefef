/*
 * Tests read_blocks_section by running DXF group pairs, built with dxf_text, through a
 * DxfTextReader wrapped in an XDataRecorder and a SectionReader. The fixture's document persists
 * across reads within one test, so a later read sees what an earlier one stored, while `records`
 * holds only the count of the last read. The cases cover a full definition with generated and
 * given handles, space names folded onto existing records, redefinition, a definition cut off
 * before ENDBLK and a stream error after a completed definition.
 */
#include "draftkit/io/dxf/reader/blocks_section.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;

class BlocksSection : public ::testing::Test {
 protected:
  CadDocument doc = CadDocument::create();
  std::uint64_t records = 0;

  // Each call makes a fresh stream and reader over `pairs`, so the record count is the reader's
  // count for this read alone.
  void read(const Pairs& pairs, bool expect_ok = true) {
    XDataRecorder stream(DxfTextReader(dxf_text(pairs)));
    SectionReader reader(stream);
    const auto result = read_blocks_section(reader, doc);
    EXPECT_EQ(result.has_value(), expect_ok);
    records = reader.record_count();
  }
  const EntityType* entity(Handle handle) const { return doc.entity(handle); }
};

TEST_F(BlocksSection, DefinitionFillsANewRecord) {
  // The expected first generated handle is the larger of the document's counter and the header's
  // HANDSEED.
  const std::uint64_t next = std::max(doc.next_handle, doc.header.HANDSEED.value);
  // A "+"-prefixed handle, an empty group 2 with the name in group 3, flags 3, a base point, group
  // 1 and 4 texts, an XData marker, one LINE without a handle, one with B7, and two entity types
  // kept as unknown.
  read({{0, "BLOCK"}, {5, "+A0"}, {8, "Dropped"}, {330, "1F"}, {100, "AcDbBlockBegin"}, {2, ""}, {3, "MyBlock"},
        {70, "3"}, {10, "1"}, {20, "2"}, {1, "ref.dwg"}, {4, "About"}, {1001, "APP"},
        {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
        {0, "LINE"}, {5, "B7"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
        {0, "LIGHT"}, {1, "lamp"},
        {0, "WALL"},
        {0, "ENDBLK"}, {5, "A1"}, {8, "0"},
        {0, "ENDSEC"}});
  EXPECT_EQ(records, 1u);
  const BlockRecord* block = doc.block_records.get("MYBLOCK");
  ASSERT_NE(block, nullptr);
  // Both lines plus LIGHT and WALL, each stored as an UnknownEntity.
  ASSERT_EQ(block->entities.size(), 4u);
  // The first entity takes the counters' handle, the record the next one; B7 keeps its own.
  EXPECT_EQ(block->entities[0], Handle{next});
  EXPECT_EQ(block->entities[1], Handle{0xB7});
  // Worked numbers: the handle-less LINE takes next, B7 keeps its own, LIGHT and WALL take next +
  // 1 and next + 2, and the record takes next + 3.
  EXPECT_EQ(block->handle, Handle{next + 3});
  EXPECT_EQ(block->block_begin, Handle{0xA0});
  EXPECT_EQ(block->block_end, Handle{0xA1});
  EXPECT_EQ(block->base_point, (Vector3{1, 2, 0}));
  // Flags 3 sets both anonymous and has_attributes; is_xref stays false even though group 1 gave a
  // path.
  EXPECT_TRUE(block->anonymous && block->has_attributes && !block->is_xref);
  EXPECT_EQ(block->xref_path, "ref.dwg");
  EXPECT_EQ(block->description, "About");
  ASSERT_NE(entity(block->entities[0]), nullptr);
  EXPECT_NE(entity(block->entities[0])->get_if<Line>(), nullptr);
  const auto* light = entity(block->entities[2])->get_if<UnknownEntity>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->name, "LIGHT");
  ASSERT_NE(entity(block->entities[3])->get_if<UnknownEntity>(), nullptr);
}

TEST_F(BlocksSection, ModelSpaceNamesMapOntoTheDocumentsRecords) {
  // The handle is captured before the read so the test can show that the $MODEL_SPACE definition
  // filled the existing record rather than replacing it.
  const Handle model = doc.block_records.get("*Model_Space")->handle;
  // The paper space name is given in lower case, and its definition is empty.
  read({{0, "BLOCK"}, {2, "$MODEL_SPACE"}, {3, "*MODEL_SPACE"}, {0, "POINT"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"},
        {0, "BLOCK"}, {2, "$paper_space"}, {0, "ENDBLK"}, {0, "ENDSEC"}});
  EXPECT_EQ(records, 2u);
  const BlockRecord* model_space = doc.block_records.get("*Model_Space");
  ASSERT_NE(model_space, nullptr);
  EXPECT_EQ(model_space->handle, model);
  EXPECT_EQ(model_space->entities.size(), 1u);
  EXPECT_FALSE(doc.block_records.contains("$MODEL_SPACE"));
  EXPECT_FALSE(doc.block_records.contains("$PAPER_SPACE"));
}

TEST_F(BlocksSection, ReplaceRulesAndFilledSpacesAfterEntities) {
  // Two definitions share the name Door: the second one's list replaces the first one's.
  read({{0, "BLOCK"}, {2, "Door"}, {0, "POINT"}, {5, "50"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"},
        {0, "BLOCK"}, {2, "Door"}, {0, "POINT"}, {5, "51"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"}});
  EXPECT_EQ(doc.block_records.get("Door")->entities, (std::vector<Handle>{Handle{0x51}}));
  EXPECT_NE(entity(Handle{0x50}), nullptr);  // still in the store, no longer listed

  // ENTITIES came first and filled the model space: its list is kept, the definition's appended.
  doc.block_records.get_mut("*Model_Space")->entities = {Handle{0x60}};
  read({{0, "BLOCK"}, {2, "*Model_Space"}, {0, "POINT"}, {5, "61"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"},
        {0, "BLOCK"}, {2, "*Model_Space"}, {0, "ENDBLK"}});
  // The second, empty model space definition leaves the list unchanged.
  EXPECT_EQ(doc.block_records.get("*Model_Space")->entities, (std::vector<Handle>{Handle{0x60}, Handle{0x61}}));
}

TEST_F(BlocksSection, ADefinitionWithoutEndblkStoresNothing) {
  const std::uint64_t next = doc.next_handle;
  const std::size_t stored = doc.entities.size();
  // ENDSEC arrives inside the definition, before any ENDBLK.
  read({{0, "BLOCK"}, {2, "Cut"}, {0, "LINE"}, {10, "0"}, {20, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
        {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}});
  EXPECT_EQ(records, 0u);
  EXPECT_FALSE(doc.block_records.contains("Cut"));
  EXPECT_EQ(doc.entities.size(), stored);
  // No handle is used up by the dropped LINE: the counter is unchanged.
  EXPECT_EQ(doc.next_handle, next);
}

TEST_F(BlocksSection, StreamErrorKeepsCompletedDefinitions) {
  // "bad" is not a group code, so the stream fails inside B after A has been completed.
  XDataRecorder stream(DxfTextReader("0\nBLOCK\n2\nA\n0\nENDBLK\n0\nBLOCK\n2\nB\nbad\nx\n"));
  SectionReader reader(stream);
  EXPECT_FALSE(read_blocks_section(reader, doc).has_value());
  EXPECT_TRUE(doc.block_records.contains("A"));
  EXPECT_FALSE(doc.block_records.contains("B"));
  // The completed definition is counted even though the section read failed.
  EXPECT_EQ(reader.record_count(), 1u);
}

}  // namespace
}  // namespace draftkit::dxf
