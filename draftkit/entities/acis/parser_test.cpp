/*
 * Checks SatParser::parse and parse_sat_record against small texts, one reading rule per case. The
 * cases cover how header words and reals are read or defaulted, which headers fail and with what
 * error, and what token each kind of record word becomes. They also cover how index prefixes drive
 * the running record counter, where a record or the document ends, and how release 4.0 records are
 * upgraded. Most record tests go through records_of, which puts three header lines of a chosen
 * version in front. Table rows run under SCOPED_TRACE with their input, so a failure names its
 * row.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/parser.h"

namespace draftkit::acis {
namespace {

using Tokens = std::vector<SatToken>;

// The records of a version-`version` text with the three header lines in front.
std::vector<SatRecord> records_of(const std::string& records, const std::string& version = "700") {
  // The version string is the first header word. The default "700" makes records read with counted
  // strings and index prefixes, while "400" sends them through the legacy upgrade.
  const auto document =
      SatParser::parse(version + " 0 1 0\n8 draftkit 8 ACIS 7.0 4 date\n10 1e-006 1e-010\n" + records);
  // EXPECT rather than ASSERT lets the helper return a value. After a failed parse, the empty
  // vector makes the caller's size check fail instead of indexing nothing.
  EXPECT_TRUE(document.has_value());
  return document ? document->records : std::vector<SatRecord>{};
}

TEST(SatParserTest, HeaderWithAtStrings) {
  // Each "@n" count matches its string exactly, so product, version and date come back whole.
  // "9.9999999999999995e-007" reads as the same double as 0.000001. record_count is 0 because no
  // record follows the header.
  const auto document = SatParser::parse(
      "700 0 1 0\n@7 unknown @4 ACIS @24 Thu Jan 01 00:00:00 2023\n"
      "10 9.9999999999999995e-007 1e-010\n");
  ASSERT_TRUE(document.has_value());
  const SatHeader& h = document->header;
  EXPECT_EQ(h.version_major, 7u);
  EXPECT_EQ(h.version_minor, 0u);
  EXPECT_EQ(h.version_point, 0u);
  EXPECT_EQ(h.body_count, 1u);
  EXPECT_FALSE(h.flag);
  EXPECT_EQ(h.product_id, "unknown");
  EXPECT_EQ(h.acis_version, "ACIS");
  EXPECT_EQ(h.date, "Thu Jan 01 00:00:00 2023");
  EXPECT_EQ(h.first_real, 10.0);
  EXPECT_EQ(h.second_real, 0.000001);
  EXPECT_EQ(h.third_real, 0.0000000001);
  EXPECT_EQ(h.record_count, 0u);
}

// The version word splits into its last two digits and the rest: "712" gives 7, 1, 2 and "21800"
// gives 218, 0, 0. The third and fourth words are the body count and the flag, read leniently:
// "+3" is 3, "x" is 0, and any nonzero flag is true. In the reals line, an unreadable word gives
// 0.000001 and a missing third real gives none. With no reals line at all, the first two reals are
// 0.000001 and 1e-10.
TEST(SatParserTest, HeaderFields) {
  const struct {
    std::string text;
    std::uint32_t major, minor, point;
    std::uint64_t body_count;
    bool flag;
    std::string product, version, date;
    double first, second;
    std::optional<double> third;
  } cases[] = {
      // The stored record count has no effect; CRLF lines.
      {"400 5 2 1\r\n4 prog 1 v 4 \r\n1 2 3\r\n", 4, 0, 0, 2, true, "prog", "v", "", 1, 2, 3},
      {"21800 0 +3 7\n3 abc 3 def 3 ghi\n1 x\n", 218, 0, 0, 3, true, "abc", "def", "ghi", 1, 0.000001,
       std::nullopt},
      // A length past the line takes the rest of it; an unreadable date falls back to the rest.
      {"701 0 x\n3 abc 40 def ghi \n1 2\n", 7, 0, 1, 0, false, "abc", "def ghi", "", 1, 2, std::nullopt},
      {"712 0 0 0\nx y z\nnope 2 nan\n", 7, 1, 2, 0, false, "", "", "x y z", 0.000001, 2,
       std::numeric_limits<double>::quiet_NaN()},
      // Two bytes that end inside "é" cannot be read.
      {"700\n2 a\xC3\xA9 2 bb\n1 2\n", 7, 0, 0, 0, false, "", "", "a\xC3\xA9 2 bb", 1, 2, std::nullopt},
      // Records at once: no strings, the defaults of data written without them.
      {"700 0 1 0\nbody $-1 -1 $1 $-1 $-1 F #", 7, 0, 0, 1, false, "", "", "", 0.000001,
       0.0000000001, std::nullopt},
      {"700", 7, 0, 0, 0, false, "", "", "", 0.000001, 0.0000000001, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto document = SatParser::parse(c.text);
    ASSERT_TRUE(document.has_value());
    const SatHeader& h = document->header;
    EXPECT_EQ(h.version_major, c.major);
    EXPECT_EQ(h.version_minor, c.minor);
    EXPECT_EQ(h.version_point, c.point);
    EXPECT_EQ(h.body_count, c.body_count);
    EXPECT_EQ(h.flag, c.flag);
    EXPECT_EQ(h.product_id, c.product);
    EXPECT_EQ(h.acis_version, c.version);
    EXPECT_EQ(h.date, c.date);
    EXPECT_EQ(h.first_real, c.first);
    EXPECT_EQ(h.second_real, c.second);
    // third_real is optional, so presence is compared first. NaN never compares equal, so a NaN
    // case is checked with isnan and only other values are compared exactly.
    ASSERT_EQ(h.third_real.has_value(), c.third.has_value());
    if (c.third) {
      EXPECT_EQ(std::isnan(*h.third_real), std::isnan(*c.third));
      if (!std::isnan(*c.third)) {
        EXPECT_EQ(*h.third_real, *c.third);
      }
    }
  }
}

// The first three rows give EmptyInput. Otherwise the first word has to be an unsigned decimal
// that fits 32 bits, so a lone "+", a leading minus or 4294967296 (2^32) fails, and the message
// names the word. A product line with no reals line after it is MissingHeaderLine, even though a
// lone version line parses.
TEST(SatParserTest, HeaderErrors) {
  const struct {
    std::string text;
    SatParseError error;
  } cases[] = {
      {"   ", {SatParseError::EmptyInput{}}},
      {"", {SatParseError::EmptyInput{}}},
      {"\xE3\x80\x80\n\xC2\xA0", {SatParseError::EmptyInput{}}},
      {"abc 0 0 0", {SatParseError::InvalidHeader{"invalid version: abc"}}},
      {"+ 0 0 0", {SatParseError::InvalidHeader{"invalid version: +"}}},
      {"-700 0 0 0", {SatParseError::InvalidHeader{"invalid version: -700"}}},
      {"4294967296 0", {SatParseError::InvalidHeader{"invalid version: 4294967296"}}},
      {"700 0 0 0\n8 draftkit 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023",
       {SatParseError::MissingHeaderLine{"missing"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto document = SatParser::parse(c.text);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error(), c.error);
  }
  EXPECT_EQ(SatParser::parse("x").error().message(), "invalid version: x");
}

// A record reads as type name, attribute, id, then tokens, and the closing "#" is dropped. Words
// such as "Forward" and "IN" become lower-cased keywords and other words stay words. "True" and
// "false" become booleans in any case, but a bare "t" does not. A transform record gets a null
// pointer ahead of its numbers. The attribute may be a bare number like "12", while an unreadable
// one gives -1 and is dropped.
TEST(SatParserTest, RecordFields) {
  const struct {
    std::string text;
    std::string type;
    std::int32_t attribute, id;
    Tokens tokens;
  } cases[] = {
      {"body $-1 -1 $1 $-1 $-1 F #", "body", -1, -1,
       {SatToken::pointer(1), SatToken::pointer(-1), SatToken::pointer(-1), SatToken::False{}}},
      {"string-attrib $-1 -1 @5 a#b c $2 #", "string-attrib", -1, -1,
       {SatToken::counted("a#b c"), SatToken::pointer(2)}},
      {"point $-1 -1 1 2.5 -0 #", "point", -1, -1,
       {SatToken::integer(1), SatToken::real(2.5), SatToken::real(-0.0)}},
      {"face $1 -1 $2 $3 Forward single IN F #", "face", 1, -1,
       {SatToken::pointer(2), SatToken::pointer(3), SatToken::keyword("forward"),
        SatToken::keyword("single"), SatToken::keyword("in"), SatToken::False{}}},
      // The Kelvin sign lower-cases to "k".
      {"x $-1 -1 UN\xE2\x84\xAANOWN reversed2 True false t #", "x", -1, -1,
       {SatToken::keyword("unknown"), SatToken::word("reversed2"), SatToken::True{},
        SatToken::False{}, SatToken::word("t")}},
      {"transform $-1 -1 1 0 0 0 1 0 0 0 1 0 0 0 1 no_rotate no_reflect no_shear #", "transform",
       -1, -1,
       {SatToken::pointer(-1), SatToken::integer(1), SatToken::integer(0), SatToken::integer(0),
        SatToken::integer(0), SatToken::integer(1), SatToken::integer(0), SatToken::integer(0),
        SatToken::integer(0), SatToken::integer(1), SatToken::integer(0), SatToken::integer(0),
        SatToken::integer(0), SatToken::integer(1), SatToken::word("no_rotate"),
        SatToken::word("no_reflect"), SatToken::word("no_shear")}},
      // The id is an integer's low 32 bits; "-0" is no id and is dropped.
      {"a $7 4294967301 #", "a", 7, 5, {}},
      {"a 12 -0 $3 #", "a", 12, -1, {SatToken::pointer(3)}},
      {"a x $3 #", "a", -1, -1, {SatToken::pointer(3)}},
      // Numbers: beyond 64 bits a float; "+" signs; infinities and NaN in any case.
      {"a $-1 -1 99999999999999999999 +5 -9223372036854775808 .5 1e400 -1e-400 -INF #", "a", -1,
       -1,
       {SatToken::real(1e20), SatToken::integer(5),
        SatToken::integer(std::numeric_limits<std::int64_t>::min()), SatToken::real(0.5),
        SatToken::real(std::numeric_limits<double>::infinity()), SatToken::real(-0.0),
        SatToken::real(-std::numeric_limits<double>::infinity())}},
      // Pointers: spaces after "$", unreadable numbers, a lone "$" ends the record.
      {"a $-1 -1 $ 4 $x $99999999999 $", "a", -1, -1,
       {SatToken::pointer(4), SatToken::pointer(-1), SatToken::pointer(-1)}},
      // Counted strings: a count ending inside "é" takes it whole; one past the end takes the
      // rest; a bad count is 0; a lone "@" ends the record.
      {"a $-1 -1 @1 \xC3\xA9 @ +2 ab @x cd @99  rest  ", "a", -1, -1,
       {SatToken::counted("\xC3\xA9"), SatToken::counted("ab"), SatToken::counted(""),
        SatToken::word("cd"), SatToken::counted("rest")}},
      {"a $-1 -1 @", "a", -1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto records = records_of(c.text);
    ASSERT_EQ(records.size(), 1u);
    const SatRecord& r = records[0];
    EXPECT_EQ(r.type_name, c.type);
    EXPECT_EQ(r.attribute, c.attribute);
    EXPECT_EQ(r.id, c.id);
    ASSERT_EQ(r.tokens.size(), c.tokens.size());
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(r.tokens[i], c.tokens[i]) << i << ": " << r.tokens[i].text();
      // -0.0 compares equal to 0.0, so the sign of each expected real is checked on its own.
      // "-1e-400" underflows to -0.0 and "1e400" overflows to infinity. "99999999999999999999" is
      // past 64 bits, so it reads as the real 1e20.
      if (const auto* real = c.tokens[i].get_if<SatToken::Float>()) {
        EXPECT_EQ(std::signbit(*r.tokens[i].as_float()), std::signbit(real->value)) << i;
      }
    }
    // source_text is the record text without its closing "#" and trailing spaces, so the expected
    // value is derived from the row the same way.
    std::string source = c.text.ends_with('#') ? c.text.substr(0, c.text.size() - 1) : c.text;
    source.erase(source.find_last_not_of(' ') + 1);
    EXPECT_EQ(r.source_text, source);
  }
}

// A prefix "-n" sets the record's index to n, and the records after it count on from there: -5
// gives 5 then 6, and -0 gives 0 then 1. -2147483648 still fits as 2147483648. "-99999999999" is
// too large for 32 bits, so it is ignored, the count goes from 1 to 2, and the record keeps its
// type name. The prefix is not a token, so the body keeps four tokens.
TEST(SatParserTest, IndexPrefixesAndTheRunningCounter) {
  const auto records = records_of(
      "-5 body $-1 -1 $1 $-1 $-1 F #\nlump $-1 -1 $-1 #\n"
      "-2147483648 shell $-1 -1 #\n-0 face $-1 -1 #\nwire $-1 -1 #\n"
      "-99999999999 loop $-1 -1 #\n");
  ASSERT_EQ(records.size(), 6u);
  const std::uint32_t indices[] = {5, 6, 2147483648u, 0, 1, 2};
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].index, indices[i]) << i;
  EXPECT_EQ(records[0].tokens.size(), 4u);
  EXPECT_EQ(records[5].type_name, "loop");

  // A prefix without a type name is dropped but keeps its number; older releases have no prefixes.
  const auto dropped = records_of("-3 #\nbody $-1 -1 #\n");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].index, 4u);
  // Called directly, a prefix with nothing after it fails but still leaves the counter one past
  // its number.
  std::uint32_t counter = 0;
  EXPECT_FALSE(parse_sat_record("-3", 7, counter).has_value());
  EXPECT_EQ(counter, 4u);
  // Under release 4.0 "-3" is not a prefix; it becomes the type name.
  const auto old = records_of("-3 body $-1 $-1 #\n", "400");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].type_name, "-3");
}

// The split number rejoins as 1.25, and the "#" inside "a#b" stays part of the word. In the rows
// below, a line or word starting with either end marker stops reading. A last record without "#"
// still counts, and lone "#" lines give no record.
TEST(SatParserTest, RecordBoundaries) {
  // A number cut by a line break reads as one; "#" ends a record only before a record start.
  auto records = records_of("point $-1 -1 1.2\n5 #\nname-attrib $-1 -1 a#b c #9x $1 #\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].tokens.at(0), SatToken::real(1.25));
  EXPECT_EQ(records[1].type_name, "name-attrib");
  EXPECT_EQ(records[1].tokens, (Tokens{SatToken::word("a#b"), SatToken::word("c")}));

  const struct {
    std::string text;
    std::size_t count;
  } ends[] = {
      {"body $-1 -1 F #\nEnd-of-ACIS-data\nlump $-1 -1 #\n", 1},
      {"body $-1 -1 F #\nEnd-of-ASM-data\nlump $-1 -1 #\n", 1},
      {"body $-1 -1 $4 F #End-of-ACIS-data", 1},
      {"body $-1 -1 $4 F End-of-ACIS-data lump $-1 -1 #", 1},
      {"body $-1 -1 $4 F #\nlump $-1 -1 #", 2},
      {"#\n#\nbody $-1 -1 #", 1},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.text);
    records = records_of(c.text);
    ASSERT_EQ(records.size(), c.count);
    EXPECT_EQ(records[0].type_name, "body");
  }
  // record_count is the number of records read, 2 here, even though the header's second word is 0.
  const auto document = SatParser::parse("700 0 1 0\n3 abc 3 def 3 ghi\n1 2\nbody $-1 -1 #\nlump $-1 -1 #");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->header.record_count, 2u);
}

// Release 4.0 records have no id word, so every id is -1 and the tokens start right after the
// attribute. The upgrade inserts null pointers and 0.0 reals, and the shorter rows show how far
// those insertions go. "@5" is a plain word here because counted strings begin with release 7.
TEST(SatParserTest, LegacyRecordsAreUpgraded) {
  const auto f0 = SatToken::real(0.0);
  const auto none = SatToken::pointer(-1);
  const auto p = [](std::int32_t i) { return SatToken::pointer(i); };
  const struct {
    std::string text;
    Tokens tokens;
  } cases[] = {
      {"edge $-1 $1 $2 $3 $4 forward #",
       {none, p(1), f0, p(2), f0, p(3), p(4), SatToken::keyword("forward")}},
      {"edge $-1 $1 #", {none, p(1)}},
      {"edge $-1 $1 $2 #", {none, p(1), f0, p(2)}},
      {"lump $-1 $-1 $2 $3 #", {p(-1), none, p(2), p(3)}},
      {"lump $-1 #", {none}},
      {"shell $-1 $1 $2 $3 #", {p(1), p(2), none, p(3)}},
      {"shell $-1 $1 #", {p(1), none}},
      {"plane-surface $-1 0 0 0 #", {none, SatToken::integer(0), SatToken::integer(0), SatToken::integer(0)}},
      {"transform $-1 1 #", {none, SatToken::integer(1)}},
      {"string-attrib $-1 @5 abc #", {SatToken::word("@5"), SatToken::word("abc")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto records = records_of(c.text, "400");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].tokens, c.tokens);
    EXPECT_EQ(records[0].id, -1);
  }
}

}  // namespace
}  // namespace draftkit::acis
