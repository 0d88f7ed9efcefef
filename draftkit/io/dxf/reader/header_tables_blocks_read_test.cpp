// A whole drawing through the reader driver: the HEADER, TABLES and BLOCKS sections reach the
// document, and the code page set in the header decodes the texts of later sections.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;

// One drawing whose header sets a release and a code page before TABLES and BLOCKS, so later names
// depend on that encoding.
TEST(HeaderTablesBlocksRead, SectionsReachTheDocument) {
  const Pairs pairs{
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"},
      {9, "$INSUNITS"}, {70, "1"}, {9, "$LTSCALE"}, {40, "2.5"}, {0, "ENDSEC"},
      {0, "SECTION"}, {2, "TABLES"},
      {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {0, "LAYER"}, {2, "\xC0"}, {5, "40"}, {62, "-3"}, {0, "ENDTAB"},
      {0, "TABLE"}, {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {2, "*Model_Space"}, {5, "1F"},
      {0, "BLOCK_RECORD"}, {2, "Door"}, {5, "50"}, {0, "ENDTAB"}, {0, "ENDSEC"},
      {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "Door"}, {0, "LINE"}, {5, "51"}, {10, "0"}, {20, "0"},
      {11, "1"}, {21, "1"}, {0, "ENDBLK"}, {0, "ENDSEC"},
      {0, "EOF"}};
  auto document = DxfReader(XDataRecorder(DxfTextReader(dxf_text(pairs)))).read();
  ASSERT_TRUE(document.has_value()) << document.error().message();
  EXPECT_EQ(document->version, DxfVersion::AC1015);
  EXPECT_EQ(document->header.INSUNITS, 1);
  EXPECT_EQ(document->header.LTSCALE, 2.5);
  // The layer name is a single byte in the file. It is found under its windows-1251 decoding
  // because the header's AC1015 release and code page also apply to TABLES.
  const Layer* layer = document->layers.get("\xD0\x90");  // windows-1251 0xC0
  ASSERT_NE(layer, nullptr);
  // The negative colour number -3 marks the layer off.
  EXPECT_TRUE(layer->off);
  // The handle of the *Model_Space block record is copied into the header.
  EXPECT_EQ(document->header.MODEL_SPACE_BLOCK_HANDLE, Handle{0x1F});
  const BlockRecord* door = document->block_records.get("Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->handle, Handle{0x50});
  // The LINE inside the Door block is listed by its handle in the Door record, which is matched to
  // the block by name.
  EXPECT_EQ(door->entities, (std::vector<Handle>{Handle{0x51}}));
}

}  // namespace
}  // namespace draftkit::dxf
