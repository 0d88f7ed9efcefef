/*
 * Tests the placement and text helpers on small SAT texts built on one fixed header. The tests
 * cover reading a transform, the placed centre of point records in text and binary form, and the
 * words and record layout set_placement writes. They also cover strip_sat_terminator,
 * decode_dxf_sat_text and sab_for_save. parsed gives a SatDocument for direct member calls, and
 * text_data wraps the same text as AcisData for the free functions.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/acis/sab.h"

namespace draftkit::acis {
namespace {

// The product name's count of 8 is the byte SabForSave checks at offset 32. This header's product
// id is the one sab_for_save recognises as this package's.
constexpr const char* kHeader = "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";

SatDocument parsed(const std::string& records) {
  auto document = SatParser::parse(kHeader + records);
  EXPECT_TRUE(document.has_value());
  return document ? *document : SatDocument{};
}

AcisData text_data(const std::string& records) {
  AcisData data;
  data.sat = kHeader + records;
  return data;
}

// Needs a record of at least three tokens. The last three are the rotate, reflect and shear words
// set_placement writes.
std::vector<std::string> last_words(const SatRecord& record) {
  std::vector<std::string> out;
  for (std::size_t i = record.tokens.size() - 3; i < record.tokens.size(); ++i)
    out.emplace_back(token_text(record.tokens[i]).value_or(""));
  return out;
}

// Identity matrix, translation (5, 6, 7) and scale 2.
const std::string kTransform = "transform $-1 -1 1 0 0 0 1 0 0 0 1 5 6 7 2 no_rotate no_reflect no_shear #\n";
// Unplaced, the two points span x −1..1, y 0..4 and z 0..2, so their centre is (0, 2, 1).
const std::string kPoints = "point $-1 -1 $-1 1 0 0 #\npoint $-1 -1 $-1 -1 4 2 #\n";

TEST(SatPlacementTest, ReadFromTransform) {
  const SatPlacement placement = parsed(kTransform).placement();
  EXPECT_EQ(placement.translation, (Vector3{5, 6, 7}));
  EXPECT_EQ(placement.scale, 2.0);
  EXPECT_EQ(placement.apply({1, 0, 0}), (Vector3{7, 6, 7}));

  // Twelve numbers and no transform both give the identity; only the former has an origin.
  const std::string twelve = "transform $-1 -1 1 0 0 0 1 0 0 0 1 5 6 7 no_rotate no_reflect no_shear #\n";
  // Twelve numbers fall short of thirteen, so placement() gives the identity. placement_origin
  // still answers because a transform record exists.
  EXPECT_EQ(parsed(twelve).placement(), SatPlacement{});
  EXPECT_EQ(placement_origin(text_data(twelve)), (Vector3{0, 0, 0}));
  EXPECT_EQ(parsed(kPoints).placement(), SatPlacement{});
  EXPECT_EQ(placement_origin(text_data(kPoints)), std::nullopt);
  EXPECT_EQ(placement_origin(text_data(kTransform)), (Vector3{5, 6, 7}));

  // Numbers inside a counted string count as well, up to the first that does not read.
  const SatPlacement counted =
      parsed("transform $-1 -1 @21 1 0 0 0 1 0 0 0 1 x 5 3 2 1 1 #\n").placement();
  EXPECT_EQ(counted.translation, (Vector3{3, 2, 1}));
}

TEST(SatPlacementTest, GeometryCentre) {
  EXPECT_EQ(geometry_centre(text_data(kPoints)), (Vector3{0, 2, 1}));
  // Placed by the transform: (1,0,0) → (7,6,7), (−1,4,2) → (3,14,11).
  EXPECT_EQ(geometry_centre(text_data(kTransform + kPoints)), (Vector3{5, 10, 9}));
  // A body alone has no point record, empty data has no text to parse, and a bad first word fails
  // the header; each gives none.
  EXPECT_EQ(geometry_centre(text_data("body $-1 -1 $-1 $-1 $-1 $-1 #\n")), std::nullopt);
  EXPECT_EQ(geometry_centre(AcisData{}), std::nullopt);
  AcisData garbage;
  garbage.sat = "not a header";
  EXPECT_EQ(geometry_centre(garbage), std::nullopt);

  // The same data in binary form gives the same centre.
  AcisData binary;
  binary.is_binary = true;
  // SabWriter turns the parsed document into bytes, so reading them back must give the same centre
  // and origin.
  binary.sab = SabWriter::write(parsed(kTransform + kPoints));
  EXPECT_EQ(geometry_centre(binary), (Vector3{5, 10, 9}));
  EXPECT_EQ(placement_origin(binary), (Vector3{5, 6, 7}));
}

TEST(SatPlacementTest, SetPlacementWords) {
  struct Case {
    std::array<double, 9> matrix;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {"rotate", "no_reflect", "no_shear"}},
      {{1, 0, 0, 0, 1, 0, 0, 0, -1}, {"no_rotate", "reflect", "no_shear"}},
      {{1, 0.5, 0, 0, 1, 0, 0, 0, 1}, {"rotate", "no_reflect", "shear"}},
      {{1, 1e-11, 0, 0, 1, 0, 0, 0, 1}, {"no_rotate", "no_reflect", "no_shear"}},
  };
  for (const Case& c : cases) {
    // The transform already exists, so the record count stays at two and its tokens are rewritten
    // in place. Setting its attribute to 4 lets the test see what is kept.
    SatDocument d = parsed("body $-1 -1 $-1 $-1 $-1 $-1 #\n" + kTransform);
    d.records[1].attribute = 4;
    d.set_placement(c.matrix, {1, 2, 3}, 1.0);
    ASSERT_EQ(d.records.size(), 2u);
    const SatRecord& transform = d.records[1];
    EXPECT_EQ(transform.tokens.size(), 17u);
    EXPECT_EQ(transform.attribute, 4);  // only the tokens are replaced
    EXPECT_EQ(last_words(transform), c.words);
    EXPECT_EQ(d.placement().translation, (Vector3{1, 2, 3}));
  }
}

TEST(SatPlacementTest, SetPlacementAppendsTransform) {
  // The body's fourth token is a pointer, so it is pointed at the appended transform. That
  // transform's index is 3 because three records come before it. With scale 2 and translation (5,
  // 6, 7), the point (1, 0, 0) lands at (7, 6, 7).
  SatDocument d = parsed("body $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $2 $0 #\nshell $-1 -1 $-1 $-1 $-1 $-1 $-1 $1 #\n");
  d.set_placement({1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 6, 7}, 2.0);
  ASSERT_EQ(d.records.size(), 4u);
  EXPECT_EQ(d.records[3].type_name, "transform");
  EXPECT_EQ(d.records[3].index, 3u);
  EXPECT_EQ(d.records[0].tokens[3], SatToken::pointer(3));
  EXPECT_EQ(d.header.record_count, 4u);
  EXPECT_EQ(d.placement().apply({1, 0, 0}), (Vector3{7, 6, 7}));

  // An end record stays last; a short body holding a flag where the pointer would go is left alone.
  SatDocument short_body = parsed("body $-1 -1 $1 $-1 $-1 F #\n");
  // The end record is added by hand because parsing stops at the marker and keeps no record for
  // it.
  SatRecord end;
  end.type_name = "End-of-ACIS-data";
  short_body.records.push_back(end);
  const auto before = short_body.records[0].tokens;
  short_body.set_placement({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 1.0);
  ASSERT_EQ(short_body.records.size(), 3u);
  EXPECT_EQ(short_body.records[1].type_name, "transform");
  EXPECT_EQ(short_body.records[2].type_name, "End-of-ACIS-data");
  EXPECT_EQ(short_body.records[0].tokens, before);
}

TEST(AcisDataText, StripTerminator) {
  // CRLF lines become LF, and a marker after other words on a line does not count. Text following
  // a marker on its own line is dropped with it, and empty input stays empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\r\nb\nEnd-of-ACIS-data\nc", "a\nb\n"},
      {"x End-of-ACIS-data", "x End-of-ACIS-data\n"},
      {"a\nEnd-of-ASM-data trailing", "a\n"},
      {"a\r", "a\r\n"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(strip_sat_terminator(input), expected) << input;
}

TEST(AcisDataText, DxfCharacterSwap) {
  EXPECT_EQ(decode_dxf_sat_text("body"), "=0;&");
  EXPECT_EQ(decode_dxf_sat_text("=0;&"), "body");
  // "@" 64 and "A" 65 map within 64–95 to 95 and 94. "!" 33 and "0" 48 are XORed with 0x5F to 126
  // and 111.
  EXPECT_EQ(decode_dxf_sat_text("@A!0"), "_^~o");
  EXPECT_EQ(decode_dxf_sat_text("\xC3\xBC \t\r\n"), "\xC3\xBC \t\r\n");
  std::string printable;
  for (char c = 32; c < 127; ++c) printable += c;
  // Applying the swap twice restores every character from 32 to 126.
  EXPECT_EQ(decode_dxf_sat_text(decode_dxf_sat_text(printable)), printable);
}

TEST(AcisDataText, SabForSave) {
  // Bytes this package wrote are written anew (a trailer after the end record is dropped);
  // others pass as they are.
  const SatDocument d = parsed(kTransform + kPoints);
  AcisData ours;
  ours.sab = SabWriter::write(d);
  const std::vector<std::uint8_t> fresh = ours.sab;
  ours.sab.push_back(0xAB);
  // Offset 31 holds 7 and offset 32 holds the product name's length, the bytes sab_for_save
  // checks.
  ASSERT_EQ(ours.sab[31], 7);
  ASSERT_EQ(ours.sab[32], 8);
  // The appended 0xAB is gone because the bytes are read and written again.
  EXPECT_EQ(sab_for_save(ours), fresh);

  SatDocument foreign_doc = d;
  foreign_doc.header.product_id = "someone";
  AcisData foreign;
  foreign.sab = SabWriter::write(foreign_doc);
  foreign.sab.push_back(0xAB);
  // A different product id means the bytes are not treated as this package's, so even the trailing
  // byte stays.
  EXPECT_EQ(sab_for_save(foreign), foreign.sab);

  AcisData broken;
  broken.sab = std::vector<std::uint8_t>(fresh.begin(), fresh.begin() + 45);
  broken.sab.push_back(0);  // tag 0 where a header real must be
  // Recognised bytes that do not read also come back unchanged.
  EXPECT_EQ(sab_for_save(broken), broken.sab);
}

}  // namespace
}  // namespace draftkit::acis
