/*
 * Writes ACDSDATA content as code/value pairs, reads it through read_acds_data_section or through
 * the whole DXF reader, and checks which entities receive the bytes and what centre they end up
 * with. two_point_sab supplies real SAB bytes with a known centre. asm_record and add_hex_lines
 * wrap those bytes in a record, and add_with_handle places the target entities at fixed handles.
 */
#include "draftkit/io/dxf/reader/acds_data_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;

// SAB data of two points, whose box has its centre at (0, 2, 1).
std::vector<std::uint8_t> two_point_sab() {
  // The two points are (1, 0, 0) and (-1, 4, 2), so their box runs from (-1, 0, 0) to (1, 4, 2)
  // and its centre is (0, 2, 1).
  const auto document = acis::SatParser::parse(
      "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
      "point $-1 -1 $-1 1 0 0 #\npoint $-1 -1 $-1 -1 4 2 #\n");
  EXPECT_TRUE(document.has_value());
  // A failed parse gives empty bytes, so later comparisons fail instead of dereferencing an empty
  // result.
  return document ? acis::SabWriter::write(*document) : std::vector<std::uint8_t>{};
}

// The bytes as 310 lines of at most 64 hexadecimal digits.
void add_hex_lines(Pairs& pairs, const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (const std::uint8_t b : bytes) {
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    // Two digits per byte, high nibble first, so 0xA5 writes "A5"; a line is emitted every 32
    // bytes.
    if (line.size() == 64) pairs.emplace_back(310, std::move(line)), line.clear();
  }
  // The remainder of fewer than 32 bytes forms the last 310 line.
  if (!line.empty()) pairs.emplace_back(310, line);
}

// One data-store record naming `handle`, its 320 before or after its bytes.
Pairs asm_record(const std::string& handle, const std::vector<std::uint8_t>& bytes, bool handle_first = true) {
  Pairs pairs = {{0, "ACDSRECORD"}, {90, "1"}, {2, "AcDbDs::ID"}, {280, "10"}};
  if (handle_first) pairs.emplace_back(320, handle);
  pairs.emplace_back(2, "ASM_Data");
  // The 94 byte count is written for realism; the section reader looks only at codes 0, 2, 320 and
  // 310.
  pairs.emplace_back(94, std::to_string(bytes.size()));
  add_hex_lines(pairs, bytes);
  if (!handle_first) pairs.emplace_back(320, handle);
  return pairs;
}

template <class Kind>
Handle add_with_handle(CadDocument& document, Kind entity, std::uint64_t handle) {
  entity.common.handle = Handle(handle);
  const auto added = document.add_entity(EntityType(std::move(entity)));
  EXPECT_TRUE(added.has_value());
  // Returns the handle it was given rather than anything from add_entity, so the caller can name
  // the entity even if the add failed.
  return Handle(handle);
}

void read_section(CadDocument& document, const Pairs& pairs) {
  XDataRecorder stream{DxfTextReader(dxf_text(pairs))};
  SectionReader reader(stream);
  ASSERT_TRUE(read_acds_data_section(reader, document).has_value());
}

TEST(AcdsDataSection, BlocksReachSolidsAndSurfacesOnly) {
  CadDocument document = CadDocument::create();
  Region region;
  region.center = Vector3{9, 9, 9};
  add_with_handle(document, std::move(region), 0x2A);
  add_with_handle(document, Line{}, 0x2B);
  add_with_handle(document, Surface(SurfaceKind::Plane), 0x2C);
  Solid3D solid;
  solid.center = Vector3{7, 7, 7};
  add_with_handle(document, std::move(solid), 0x2D);
  add_with_handle(document, Body{}, 0x2E);

  const std::vector<std::uint8_t> sab = two_point_sab();
  Pairs pairs = asm_record("2A", sab);
  // A record's flags reset only at its start, so a handle read after the 310 lines still names the
  // block at the record's end.
  const Pairs to_surface = asm_record("2C", sab, false);  // 320 after the bytes still counts
  const Pairs to_line = asm_record("2B", sab);
  pairs.insert(pairs.end(), to_surface.begin(), to_surface.end());
  pairs.insert(pairs.end(), to_line.begin(), to_line.end());
  pairs.insert(pairs.end(), {
      // A 320 first in its record, then bytes before the record is named: no bytes.
      {0, "ACDSRECORD"}, {320, "2E"}, {310, "0102"}, {2, "ASM_Data"}, {0, "ACDSRECORD"},
      // Another name carries no bytes; a later other name clears an "ASM_Data" record.
      {0, "ACDSRECORD"}, {2, "AcDbDs::Other"}, {320, "2D"}, {310, "0102"},
      {0, "ACDSRECORD"}, {2, "ASM_Data"}, {320, "2D"}, {310, "0102"}, {2, "AcDbDs::Other"},
      // Unreadable hex pairs are skipped and an odd last digit ignored; data that does not parse
      // leaves the solid's point.
      {0, "ACDSRECORD"}, {2, "ASM_Data"}, {320, "2D"}, {310, "0A1Z2B3"},
      {0, "ENDSEC"}, {0, "EOF"}});
  XDataRecorder stream{DxfTextReader(dxf_text(pairs))};
  SectionReader reader(stream);
  ASSERT_TRUE(read_acds_data_section(reader, document).has_value());
  // The section reader stops right after (0, "ENDSEC"), so the next pair read is the EOF marker.
  auto after = stream.read_pair();
  ASSERT_TRUE(after && *after);
  EXPECT_EQ((*after)->text(), "EOF");

  const auto* got_region = document.entity(Handle(0x2A))->get_if<Region>();
  EXPECT_EQ(got_region->acis.sab, sab);
  EXPECT_TRUE(got_region->acis.is_binary);
  EXPECT_EQ(got_region->acis.modeler_format, kModelerFormatBinary);
  // The centre of (9, 9, 9) set before the read is replaced by the centre of the attached data.
  EXPECT_EQ(got_region->center, (Vector3{0, 2, 1}));

  const auto* surface = document.entity(Handle(0x2C))->get_if<Surface>();
  EXPECT_EQ(surface->acis.sab, sab);
  EXPECT_TRUE(surface->acis.is_binary);

  const auto* got_solid = document.entity(Handle(0x2D))->get_if<Solid3D>();
  // From "0A1Z2B3", the pair "1Z" is skipped and the lone "3" is dropped, leaving 0A 2B. These
  // bytes do not parse as a model, so neither centre source gives a point.
  EXPECT_EQ(got_solid->acis.sab, (std::vector<std::uint8_t>{0x0A, 0x2B}));
  EXPECT_EQ(got_solid->center, (Vector3{7, 7, 7}));
  // The record naming 2E had its only 310 before its ASM_Data name, so it was never given bytes.
  EXPECT_TRUE(document.entity(Handle(0x2E))->get_if<Body>()->acis.empty());
}

TEST(AcdsDataSection, InputEndingInsideARecordDropsOnlyThatBlock) {
  CadDocument document = CadDocument::create();
  add_with_handle(document, Region{}, 0x2A);
  add_with_handle(document, Body{}, 0x2E);
  // The 0 that opens the second record pushes the first record's block, while the second record's
  // bytes end with the input and are never pushed.
  Pairs pairs = asm_record("2A", {1, 2, 3});
  const Pairs cut = asm_record("2E", {4, 5});
  pairs.insert(pairs.end(), cut.begin(), cut.end());
  // The input has no ENDSEC, yet the read still succeeds, because the end of the stream only
  // breaks the loop.
  read_section(document, pairs);
  EXPECT_EQ(document.entity(Handle(0x2A))->get_if<Region>()->acis.sab, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(document.entity(Handle(0x2E))->get_if<Body>()->acis.empty());
}

// The driver hands the section over once the entities are read.
TEST(AcdsDataSection, DrawingReadAttachesTheData) {
  const std::vector<std::uint8_t> sab = two_point_sab();
  // The 3DSOLID carries no modeler data of its own. The 70 and 71 pairs after the section name
  // come before any record and are ignored by the section reader.
  Pairs pairs = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "3DSOLID"}, {5, "2A"}, {100, "AcDbEntity"}, {8, "0"},
                 {100, "AcDbModelerGeometry"}, {70, "1"}, {0, "ENDSEC"},
                 {0, "SECTION"}, {2, "ACDSDATA"}, {70, "2"}, {71, "6"}};
  const Pairs record = asm_record("2A", sab);
  pairs.insert(pairs.end(), record.begin(), record.end());
  pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  auto stream = open_dxf_stream(dxf_text(pairs));
  ASSERT_TRUE(stream.has_value());
  auto outcome = DxfReader(std::move(*stream), DxfReaderOptions{}).read_with_stats();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  const auto* solid = outcome->document.entity(Handle(0x2A))->get_if<Solid3D>();
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->acis.sab, sab);
  // The centre of (0, 2, 1) shows that the data was attached after the entity had already been
  // read.
  EXPECT_EQ(solid->center, (Vector3{0, 2, 1}));
}

}  // namespace
}  // namespace draftkit::dxf
