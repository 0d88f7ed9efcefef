/*
 * Checks the R12 reader from its smallest pieces up to whole drawings: the value-text rules, the
 * exact DXF text that write_dxf_text and write_record_section produce, the name lists with their
 * defaults, and full reads of files built with the FileBuilder test helper. Whole reads go through
 * DwgReader rather than read_document, so the document and the error messages are the ones a
 * caller of the driver sees. The model-space test uses the sample drawing, and the corpus test
 * runs only when a corpus directory exists and holds files that begin with an R12 release string.
 */
#include "draftkit/io/dwg/r12/r12_reader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/block_entities.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/r12/r12_file_test_support.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg::r12 {
namespace {

using test::Bytes;
using test::entity;
using test::FileBuilder;
using test::table_record;
using test::Writer;

// Every whole-file test reads through this driver, so its checks cover the R12 reader together
// with whatever DwgReader adds or keeps around it.
Result<ReadOutcome> read_through_driver(Bytes bytes) {
  DwgReader reader(std::move(bytes), {}, true);
  return reader.read();
}

TEST(R12ValueText, NumbersAreShortestWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // 1e21 must come out as all 22 digits and 1e-7 as seven decimals, because fixed notation never
  // falls back to an exponent. -0.0 keeps its sign as "-0".
  const Case cases[] = {
      {2.0, "2"},
      {0.1, "0.1"},
      {-0.0, "-0"},
      {0.25, "0.25"},
      {-1.5, "-1.5"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
  // 5e-324 in fixed notation is "0." followed by 323 zeros and a final "5": 2 + 323 + 1 = 326
  // characters, which still fits the 512-byte buffer in float_text.
  EXPECT_EQ(float_text(5e-324).size(), 326u);  // the smallest denormal still fits
  EXPECT_EQ(int_text(-3), "-3");
  EXPECT_EQ(hex_text(0x10A), "10A");
  // Zero has no digits to strip, so it must still print as a single "0".
  EXPECT_EQ(hex_text(0), "0");
}

TEST(R12DxfText, WritesExactlyTheSections) {
  R12Tables tables;
  // With no records, TABLES is still written as an empty section and BLOCKS is left out, so the
  // smallest text has four sections counting EOF.
  EXPECT_EQ(write_dxf_text({}, {}, tables),
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nENDSEC\n"
            "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n"
            "0\nEOF\n");

  // One LAYER record gives one TABLE block: its header carries the record count as code 70 (here
  // 1) and it closes with ENDTAB. The negative code -3 is written as plain "-3".
  tables[1].push_back({"LAYER", {{2, "0"}, {70, "0"}}});
  const std::vector<EntityRecord> entities = {{"LINE", {{8, "0"}, {-3, "x"}}}};
  const std::vector<EntityRecord> blocks = {{"BLOCK", {{2, "B"}}}};
  EXPECT_EQ(write_dxf_text(entities, blocks, tables),
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n0\nENDTAB\n"
            "0\nENDSEC\n"
            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n-3\nx\n0\nENDSEC\n"
            "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nENDSEC\n"
            "0\nEOF\n");
}

TEST(R12DxfText, TextsCannotStartRecords) {
  std::string out;
  // The value holds a caret, line feeds and a carriage return that would otherwise put "0" and
  // "EOF" on lines of their own. Escaped, the value stays on one line: "^" becomes "^ ", line feed
  // "^J" and carriage return "^M".
  write_record_section(out, "ENTITIES", {{"TEXT", {{1, "a^b\n0\nEOF\r"}}}});
  EXPECT_EQ(out, "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\na^ b^J0^JEOF^M\n0\nENDSEC\n");
}

TEST(R12NameLists, DefaultsFillOnlyEmptyLists) {
  R12Tables tables;
  // Only the first code-2 pair of a record gives its name, so "second" is dropped. The second
  // record has no code-2 pair and yields "". Since the layer list is not empty, no "0" default is
  // added to it.
  tables[kLayerTable].push_back({"LAYER", {{70, "0"}, {2, "WALLS"}, {2, "second"}}});
  tables[kLayerTable].push_back({"LAYER", {{70, "0"}}});
  R12NameLists names = collect_name_lists(tables);
  fill_default_names(names);
  EXPECT_EQ(names.layers, (std::vector<std::string>{"WALLS", ""}));
  EXPECT_EQ(names.line_types, std::vector<std::string>{"CONTINUOUS"});
  EXPECT_EQ(names.text_styles, std::vector<std::string>{"STANDARD"});
  EXPECT_EQ(names.blocks, std::vector<std::string>{"*MODEL_SPACE"});
  EXPECT_EQ(names.dim_styles, std::vector<std::string>{"STANDARD"});
  EXPECT_EQ(names.app_ids, std::vector<std::string>{"ACAD"});
}

TEST(R12Reader, MinimalDrawingKeepsItsHeader) {
  FileBuilder b;
  // The header bytes are set at fixed layout offsets. The checks below show what each becomes in
  // the document.
  test::put_f64(b.header, 306, 2.5);
  test::put_u16(b.header, 1017, 29);
  // Read big-endian, the last two bytes 0x02 and 0x0F give the handle seed 0x20F that HANDSEED
  // must show.
  const std::uint8_t seed[8] = {0, 0, 0, 0, 0, 0, 0x02, 0x0F};
  std::copy(std::begin(seed), std::end(seed), b.header.begin() + 1262);
  b.header[11] = 6;
  const Bytes file = b.build();
  // Whatever the binary header holds, the DXF text carries only $ACADVER. The other header values
  // reach the document only through the later replacement.
  auto text = write_r12_text(file);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(text->text,
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nENDSEC\n"
            "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n"
            "0\nEOF\n");

  auto outcome = read_through_driver(file);
  ASSERT_TRUE(outcome) << outcome.error().message();
  const CadDocument& doc = outcome->document;
  EXPECT_EQ(doc.header.LTSCALE, 2.5);
  EXPECT_EQ(doc.header.DWGCODEPAGE, "ANSI_1251");
  EXPECT_EQ(doc.header.HANDSEED, Handle(0x20F));
  // Apart from the handles the DXF read set, the header is the file's.
  const HeaderVariables& file_header = text->header.header;
  EXPECT_EQ(doc.header.EXTMIN, file_header.EXTMIN);
  EXPECT_EQ(doc.header.TEXTSIZE, file_header.TEXTSIZE);
  EXPECT_EQ(doc.header.DIMSTYLE, file_header.DIMSTYLE);
  EXPECT_EQ(doc.version, DxfVersion::AC1009);
  EXPECT_EQ(doc.source_version, DxfVersion(DxfVersion::AC1009).byte());
  EXPECT_EQ(doc.maintenance_version, 6);
  // The handles the DXF read gave the document survive the header's replacement.
  EXPECT_NE(doc.header.MODEL_SPACE_BLOCK_HANDLE, Handle());
  EXPECT_NE(doc.header.LAYER_CONTROL_HANDLE, Handle());
  EXPECT_NE(doc.block_records.get("*Model_Space"), nullptr);
}

// A drawing with one layer, a block "B" in the blocks section and the drawn kinds in the entity
// section.
Bytes sample_drawing() {
  FileBuilder b;
  // The LAYER field bytes follow its layout: int16 3 becomes code 62, and line-type index 32767
  // becomes "BYLAYER" through line_type_name. The 41 and the 45 below equal the LAYER and
  // BLOCK_RECORD record sizes in the table layouts.
  b.tables[kLayerTable].push_back(
      table_record(41, 0, "WALLS", Writer().i16(3).i16(32767).bytes));
  b.tables[kBlockTable].push_back(table_record(45, 0, "B", Writer().u32(0).i16(0).i16(0).bytes));
  auto line = [](double x0, double y0, double x1, double y1) {
    return entity(1, 4, 0, 0, Writer().f64(x0).f64(y0).f64(x1).f64(y1).bytes);
  };
  // Of these three records, the test later expects block "B" to hold exactly one entity, the line.
  b.blocks = {
      entity(12, 0, 0, 1u << 2, Writer().f64(0).f64(0).text("B").bytes),
      line(0, 0, 1, 1),
      entity(13, 0, 0, 0, {}),
  };
  // These ten records become six model-space entities. The five records from type 19 through type
  // 17 count as one, which the test leaves unchecked at index 4. The extras line makes seven.
  b.entities = {
      line(0, 0, 10, 0),
      entity(3, 1, 0, 0, Writer().u8(5).f64(1).f64(2).f64(3).bytes),                 // circle
      entity(8, 0, 0, 0, Writer().f64(0).f64(0).f64(2).f64(0).f64(1.5707963267948966).bytes),
      entity(7, 0, 0, 0, Writer().f64(1).f64(1).f64(0.5).text("A\nB^J").bytes),       // text
      entity(19, 128, 0, 1, Writer().u8(1).bytes),                                   // polyline
      entity(20, 0, 0, 0, Writer().f64(0).f64(0).bytes),
      entity(20, 0, 0, 0, Writer().f64(5).f64(0).bytes),
      entity(20, 0, 0, 0, Writer().f64(5).f64(5).bytes),
      entity(17, 0, 0, 0, Writer().u32(0).bytes),
      entity(14, 0, 0, 1u << 2, Writer().i16(0).f64(20).f64(0).f64(0.5).bytes),       // insert
  };
  b.extras = {line(7, 7, 8, 8)};
  return b.build();
}

TEST(R12Reader, DrawnKindsReachModelSpace) {
  auto outcome = read_through_driver(sample_drawing());
  ASSERT_TRUE(outcome) << outcome.error().message();
  const CadDocument& doc = outcome->document;
  std::vector<EntityKind> kinds;
  for (const EntityType& e : doc.model_space_entities()) kinds.push_back(e.kind());
  // The six entities from the entity section come first in file order, and the extras line comes
  // seventh.
  ASSERT_EQ(kinds.size(), 7u);
  EXPECT_EQ(kinds[0], EntityKind::Line);
  EXPECT_EQ(kinds[1], EntityKind::Circle);
  EXPECT_EQ(kinds[2], EntityKind::Arc);
  EXPECT_EQ(kinds[3], EntityKind::Text);
  EXPECT_EQ(kinds[5], EntityKind::Insert);
  EXPECT_EQ(kinds[6], EntityKind::Line);  // from the extras section, after the others

  const auto* text = std::next(doc.model_space_entities().begin(), 3)->get_if<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->value, "A\nB^J");
  const auto* insert = std::next(doc.model_space_entities().begin(), 5)->get_if<Insert>();
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->block_name, "B");
  // The circle's leading byte 5 must come back as color index 5.
  EXPECT_EQ(std::next(doc.model_space_entities().begin(), 1)->color(), Color::index(5));
  // The first line refers to layer record 0, whose name is "WALLS".
  EXPECT_EQ(doc.model_space_entities().begin()->layer(), "WALLS");
  const BlockRecord* block = doc.block_records.get("B");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->entities.size(), 1u);
}

TEST(R12Reader, ErrorsReachTheDriverUnchanged) {
  FileBuilder b;
  // Type 30 has no R12 entity kind. The exact message shows that the driver adds nothing to the
  // reader's error.
  b.entities = {entity(30, 0, 0, 0, {})};
  auto outcome = read_through_driver(b.build());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "Invalid file format: Unknown R12 entity type 30");

  FileBuilder small_layer;
  small_layer.tables[kBlockTable].push_back(table_record(45, 0, "B", {}));
  Bytes file = small_layer.build();
  test::put_u16(file, 54, 36);
  test::put_u16(file, 56, 1);
  test::put_u32(file, 60, 1741);
  // The header fields are patched after build, and seal is then called on the changed bytes. The
  // read must fail on the LAYER record size, not on some earlier check.
  small_layer.seal(file);
  outcome = read_through_driver(file);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "Invalid file format: Invalid AC1009 LAYER record size");
}

// Every R12 drawing of the corpus, found by its release bytes.
TEST(R12Reader, CorpusDrawingsRead) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::size_t read = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(draftkit::test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // Only the first six bytes are read to decide whether a file is taken, and files shorter than
    // that are passed over.
    char release[6] = {};
    if (!in.read(release, 6)) continue;
    const std::string_view text(release, 6);
    if (text != "AC1009" && text != "AD1009") continue;
    // Rewind so that the whole file, release bytes included, goes to the reader.
    in.seekg(0);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++read;
    auto outcome = read_through_driver(std::move(bytes));
    ASSERT_TRUE(outcome) << entry.path() << ": " << outcome.error().message();
    std::size_t entities = 0;
    // The entities are counted by walking the range, since only its iteration is used here.
    for (const EntityType& e : outcome->document.model_space_entities()) {
      (void)e;
      ++entities;
    }
    EXPECT_GT(entities, 0u) << entry.path();
  }
  // Skipping, rather than passing, makes a corpus with no R12 drawing show up in the test results.
  if (read == 0) GTEST_SKIP() << "no R12 drawing in the corpus";
}

}  // namespace
}  // namespace draftkit::dwg::r12
