/*
 * Tests the encoding of embedded entities, the dating of SAB converted from SAT, and the two ways
 * to create an object writer. Regions are checked by pulling the first SAT block back out of the
 * encoded bits, and binary output by finding the SAB bytes after the leading flags. A last test
 * reads raw doubles back from off the byte grid.
 */
#include "draftkit/io/dwg/dwg_stream_writers/object_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/io/dwg/dwg_stream_writers/embedded_entity_writer.h"
#include "draftkit/objects/class_object.h"
#include "draftkit/objects/class_object/data_table.h"
#include "draftkit/objects/object_type.h"

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small SAT document with a 7.0 header and a date of its own; the region tests use the header
// and the SAB test uses the date.
constexpr const char* kSat7 =
    "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
    "point $-1 -1 $-1 1 0 0 #\n";

// On failure the test is marked failed and an empty EncodedEntity comes back, so later checks fail
// instead of reading past the end.
EncodedEntity encode(const EmbeddedEntity& entity, DwgVersion family, DxfVersion release) {
  auto out = encode_embedded_entity(entity, family, release);
  EXPECT_TRUE(out.has_value());
  return out ? *out : EncodedEntity{};
}

// The bytes of the first SAT block of a region written in `family`'s layout: after the empty
// and text flags, BS 1 (01 + byte) and the BL length; the text is `length` bytes on.
std::string first_block(const EncodedEntity& e) {
  // Bits are unpacked high bit first, the order in which the writer fills bytes.
  std::vector<bool> bits;
  for (std::uint64_t k = 0; k < e.bit_count; ++k) bits.push_back(((e.bytes[k / 8] >> (7 - k % 8)) & 1) != 0);
  // Skips the empty and text flags and BS 1, which is code 01 plus eight bits.
  std::size_t at = 2 + 10;  // flags, BS 1
  auto take = [&](int n) {
    std::uint64_t v = 0;
    // bits.at throws when a block runs past bit_count, so a short encoding fails the test rather
    // than reading garbage.
    for (int i = 0; i < n; ++i) v = (v << 1) | (bits.at(at++) ? 1 : 0);
    return v;
  };
  const std::uint64_t code = take(2);
  std::uint64_t length = 0;
  // BL code 01 carries one length byte and code 00 carries four bytes, low byte first; any other
  // code leaves the length 0 and the result empty.
  if (code == 1) {
    length = take(8);
  } else if (code == 0) {
    for (int k = 0; k < 4; ++k) length |= take(8) << (8 * k);
  }
  std::string out;
  // The bytes come back as written, still mapped; callers undo the 33..126 map themselves.
  for (std::uint64_t k = 0; k < length; ++k) out += static_cast<char>(take(8));
  return out;
}

TEST(EmbeddedEncoding, LineRawAndAcisBody) {
  Line line;
  line.start = {1, 0, 0};
  const EncodedEntity l = encode(EmbeddedEntity{line}, DwgVersion::AC24, DxfVersion::AC1032);
  // Start (1,0,0), end 0 and normal (0,0,1) give the BD codes 01 10 10, 10 10 10 and 10 10 01,
  // packed as 0x6A 0xAA 0x40 over 18 bits.
  EXPECT_EQ(l.bytes, (Bytes{0x6A, 0xAA, 0x40}));
  EXPECT_EQ(l.bit_count, 18u);
  EXPECT_EQ(l.type_code, 19u);

  const EncodedEntity raw =
      encode(EmbeddedEntity::raw(38, 13, Bytes{0xAB, 0xC8}), DwgVersion::AC24, DxfVersion::AC1032);
  EXPECT_EQ(raw.bytes, (Bytes{0xAB, 0xC8}));
  EXPECT_EQ(raw.bit_count, 13u);
  EXPECT_EQ(raw.type_code, 38u);

  EmbeddedEntity::AcisBody body;
  body.type_code = 16;
  body.acis.sat = kSat7;
  const EncodedEntity b = encode(EmbeddedEntity{body}, DwgVersion::AC24, DxfVersion::AC1032);
  // A solid body gives no bits even when it holds SAT data.
  EXPECT_EQ(b.bit_count, 0u);
  EXPECT_TRUE(b.bytes.empty());
  EXPECT_EQ(b.type_code, 16u);
}

TEST(EmbeddedEncoding, RegionTextAndBinaryByFamily) {
  Region region;
  region.acis.sat = kSat7;
  // AC1015: text, its 7.0 header stated as 400, lines ended CR LF and bytes 33..126 swapped.
  const EncodedEntity old = encode(EmbeddedEntity{region}, DwgVersion::AC15, DxfVersion::AC1015);
  EXPECT_EQ(old.type_code, 37u);
  std::string text = first_block(old);
  // Applying the same map again undoes the writer's swap of 33..126.
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 126) c = static_cast<char>(159 - u);
  }
  EXPECT_TRUE(text.starts_with("400 ")) << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos);

  // AC1018: the text is written as SAB after the binary flag bits 0 0 and BS 2.
  const EncodedEntity binary = encode(EmbeddedEntity{region}, DwgVersion::AC18, DxfVersion::AC1018);
  ASSERT_GE(binary.bytes.size(), 3u);
  // The two flags mean not empty and not text; BS 2's eight-bit value then fills bits 4 to 11.
  EXPECT_EQ(binary.bytes[0] >> 4, 0x1);  // 0, 0, then 01 of BS 2
  const Bytes magic{'A', 'C', 'I', 'S'};
  // The SAB data starts at bit 12.
  Bytes first;
  for (int k = 0; k < 4; ++k) {
    // Each SAB byte straddles two encoded bytes: its high half is in the low nibble of one, and
    // its low half in the high nibble of the next.
    first.push_back(static_cast<std::uint8_t>((binary.bytes[1 + k] << 4) | (binary.bytes[2 + k] >> 4)));
  }
  EXPECT_EQ(first, magic);

  // In the main block only 33..126 are swapped; 200 stays.
  Region high;
  high.acis.sat = "\xC8\n";
  const EncodedEntity h = encode(EmbeddedEntity{high}, DwgVersion::AC15, DxfVersion::AC1015);
  // 0xC8 and LF lie outside 33..126 and stay as written; only the CR before the LF is added.
  EXPECT_EQ(first_block(h), "\xC8\r\n");

  // A region of the unknown release cannot be written.
  EXPECT_FALSE(encode_embedded_entity(EmbeddedEntity{region}, DwgVersion::AC24, DxfVersion::Unknown));
}

TEST(EmbeddedEncoding, SatToSabDatesUndatedDocuments) {
  auto document = acis::SatParser::parse(kSat7);
  ASSERT_TRUE(document);
  struct Case {
    double julian;
    std::string date;
  };
  // 2440588.0 is Unix second 0, and 2451545.25 is 10957 days and 6 hours later; 0.0 leaves the
  // date empty.
  for (const Case& c : {Case{2440588.0, "Thu Jan  1 00:00:00 1970"},
                        Case{2451545.25, "Sat Jan  1 06:00:00 2000"}, Case{0.0, ""}}) {
    SCOPED_TRACE(c.julian);
    acis::SatDocument undated = *document;
    // The date is cleared so that sat_to_sab has to supply one.
    undated.header.date.clear();
    const auto back = acis::SabReader::read_with_consumed(sat_to_sab(undated, c.julian));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document.header.date, c.date);
  }
  // A dated header keeps its date.
  const auto kept = acis::SabReader::read_with_consumed(sat_to_sab(*document, 2440588.0));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->document.header.date, "Thu Jan 01 00:00:00 2023");
}

TEST(ObjectWriter, CreateTakesTheDocumentsReleaseAndCodePage) {
  CadDocument document = CadDocument::create();
  document.version = DxfVersion::AC1021;
  auto writer = DwgObjectWriter::create(document);
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->family(), DwgVersion::AC21);
  // AC1021 maps to the AC21 family, where text gets a stream of its own.
  EXPECT_TRUE(writer->writer().separate_text_stream());
  document.version = DxfVersion::Unknown;
  const auto unknown = DwgObjectWriter::create(document);
  ASSERT_FALSE(unknown);
  // The message only has to name the release.
  EXPECT_NE(unknown.error().message().find("Unknown"), std::string::npos);
}

// A writer is refused for a document whose data table does not hold together, with the table's
// own error, wherever the table stands among the objects.
TEST(ObjectWriter, CreateRefusesAnInvalidDataTable) {
  // Builds a column of `rows` default values with the given name and cell type.
  auto column = [](std::string name, std::int32_t cell_type, std::size_t rows) {
    DataTableColumn c;
    c.name = std::move(name);
    c.cell_type = cell_type;
    c.values.resize(rows);
    return c;
  };
  struct Case {
    const char* label;
    std::int32_t row_count;
    std::vector<DataTableColumn> columns;
    const char* error;  // null: the writer is made
  };
  // The messages are those of DataTable::validate. In the cell-type case, the first column's bad
  // type is reported, not the row mismatch in the next column.
  const std::vector<Case> cases = {
      {"valid", 2, {column("a", 1, 2), column("b", 5, 2)}, nullptr},
      {"no columns", 0, {}, nullptr},
      {"negative rows", -1, {}, "Invalid file format: negative DATATABLE row count"},
      {"cell type", 2, {column("a", 6, 2), column("b", 3, 3)},
       "Not implemented: DATATABLE cell type 6"},
      {"row count", 2, {column("a", 3, 2), column("b", 3, 3)},
       "Invalid file format: DATATABLE column \"b\" has 3 rows, expected 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CadDocument document = CadDocument::create();
    // A sound table filed first does not end the check.
    ClassObject sound;
    sound.data.value = DataTable{};
    document.objects.insert_or_assign(Handle(0x500), ObjectType(Box<ClassObject>(sound)));
    ClassObject object;
    DataTable table;
    table.row_count = c.row_count;
    table.columns = c.columns;
    object.data.value = table;
    document.objects.insert_or_assign(Handle(0x501), ObjectType(Box<ClassObject>(object)));
    const auto writer = DwgObjectWriter::create(document);
    if (c.error == nullptr) {
      EXPECT_TRUE(writer);
    } else {
      ASSERT_FALSE(writer);
      EXPECT_EQ(writer.error().message(), c.error);
    }
  }
}

TEST(ObjectWriter, RawDoublesReadBackAtAnyBitOffset) {
  DwgBitWriter w(DwgVersion::AC24, DxfVersion::AC1032);
  w.write_bit(true);
  w.write_2raw_double({1.0, -2.0});
  // One flag bit plus two 64-bit raw doubles gives 129 bits.
  EXPECT_EQ(w.bit_length(), 129u);
  DwgBitReader r(std::make_shared<const Bytes>(w.to_bytes_snapshot()), DwgVersion::AC24, DxfVersion::AC1032);
  EXPECT_TRUE(r.read_bit());
  EXPECT_EQ(r.read_2raw_double(), Vector2(1.0, -2.0));
}

}  // namespace
}  // namespace draftkit::dwg
