/*
 * Tests the SAT writer and the document completion it relies on. The cases cover number
 * formatting, token and record layouts per release, the counts in the first header line, moving
 * bodies to the front and adding missing fields for release 7, pointer renumbering through gaps,
 * and whether a second parse-and-write round reproduces the first write. Documents are built with
 * `document_of`. `record_lines` strips the three header lines and the end marker so that a case
 * compares only record lines.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/acis_test_support.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/writer.h"

namespace draftkit::acis {
namespace {

using Tokens = std::vector<SatToken>;

// These are the second and third header lines as the writer emits them for a default release-7
// header. DefaultDocument places them after the first line.
constexpr const char* kHeader7 = "8 draftkit 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";

using test::record;

// Only the release, body count and records are set; every other header field keeps its default.
// `body_count` defaults to 1 because with 0 a release-7 document is completed, which can move its
// bodies to the front.
SatDocument document_of(std::uint32_t major, std::vector<SatRecord> records, std::uint64_t body_count = 1) {
  SatDocument d;
  d.header.version_major = major;
  d.header.body_count = body_count;
  d.records = std::move(records);
  return d;
}

// The record lines of a written document (without the three header lines and the end marker).
std::string record_lines(const std::string& text) {
  std::size_t start = 0;
  // Each `find` moves `start` just past the next newline, so after three rounds it sits at the
  // first record line.
  for (int i = 0; i < 3; ++i) start = text.find('\n', start) + 1;
  // Cuts off the trailing end marker, including its newline, by its length alone. The text must
  // therefore end with exactly that marker.
  return text.substr(start, text.size() - start - std::string("End-of-ACIS-data\n").size());
}

// The modeler's style writes integral values with no decimal point. Exponents carry a sign and at
// least three digits. Exponent form is used below 0.001 (0.00015) and from 1e15 up, while 1e14
// stays plain. Negative zero keeps its sign, and non-finite values read "inf", "-inf" and "NaN".
TEST(SatWriterTest, FormatSatNumber) {
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {10.0, "10"},          {-3.0, "-3"},          {0.000001, "1e-006"},
      {0.0000000001, "1e-010"}, {0.00015, "1.5e-004"}, {-0.00015, "-1.5e-004"},
      {1e15, "1e+015"},      {2.5e20, "2.5e+020"},  {1e300, "1e+300"},
      {5e-324, "5e-324"},          {0.001, "0.001"},
      {123456.789, "123456.789"},                  {100000000000000.0, "100000000000000"},
      {0.5, "0.5"},          {0.0, "0"},            {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  // Streaming `c.value` into the failure message shows which input failed.
  for (const auto& c : cases) EXPECT_EQ(format_sat_number(c.value), c.text) << c.value;
}

// A counted string takes an "@" before its byte length only from release 7; at 6 only the length
// is written. A position writes its three numbers, booleans write T or F, and a pointer writes "$"
// and its number.
TEST(SatWriterTest, TokensByRelease) {
  const struct {
    SatToken token;
    std::uint32_t major;
    std::string text;
  } cases[] = {
      {SatToken::counted("\xC3\xA9"), 7, "@2 \xC3\xA9"},
      {SatToken::counted("\xC3\xA9"), 6, "2 \xC3\xA9"},
      {SatToken::real(3.0), 7, "3"},
      {SatToken::Position{{0.5, -2.0, 1e-5}}, 7, "0.5 -2 1e-005"},
      {SatToken::True{}, 7, "T"},
      {SatToken::False{}, 4, "F"},
      {SatToken::keyword("reversed"), 7, "reversed"},
      {SatToken::pointer(12), 7, "$12"},
  };
  for (const auto& c : cases) {
    // A fresh string per case, so `out` holds only the one token.
    std::string out;
    write_sat_token(out, c.token, c.major);
    EXPECT_EQ(out, c.text);
  }
}

// An empty default header gives "700" (release 7.0), no records and a zero body count.
TEST(SatWriterTest, DefaultDocument) {
  EXPECT_EQ(SatWriter::write(SatDocument{SatHeader::create(), {}}),
            std::string("700 0 0 0\n") + kHeader7 + "End-of-ACIS-data\n");
}

// Each case pairs a record with the exact line written at a release. The release-4 lines of body
// and transform lack fields that their release-7 lines carry, and edge at release 4 drops its
// three reals.
TEST(SatWriterTest, RecordsByRelease) {
  const auto p = [](std::int32_t i) { return SatToken::pointer(i); };
  const auto f = [](double v) { return SatToken::real(v); };
  const SatRecord body = record("body", {p(-1), p(1), p(-1), p(-1), SatToken::False{}});
  const SatRecord edge4 = record("edge", {p(-1), p(1), f(0), p(2), f(0), p(3), p(4), SatToken::keyword("forward"), f(9)});
  const SatRecord transform = record(
      "transform", {p(-1), f(1), f(0), f(0), f(0), f(1), f(0), f(0), f(0), f(1), f(0.5), f(0),
                    f(0), f(2), SatToken::word("no_rotate"), SatToken::word("no_reflect"),
                    SatToken::word("no_shear")});
  const struct {
    std::uint32_t major;
    SatRecord record;
    std::string line;
  } cases[] = {
      {7, body, "body $-1 -1 $-1 $1 $-1 $-1 F #\n"},
      {4, body, "body $-1 $1 $-1 $-1 F #\n"},
      {4, edge4, "edge $-1 $1 $2 $3 $4 forward #\n"},
      {7, transform, "transform $-1 -1 1 0 0 0 1 0 0 0 1 0.5 0 0 2 no_rotate no_reflect no_shear #\n"},
      {4, transform, "transform $-1 1 0 0 0 1 0 0 0 1 0.5 0 0 2 no_rotate no_reflect no_shear #\n"},
      {4, record("lump", {p(7), p(-1), p(2), p(3)}), "lump $-1 $7 $2 $3 #\n"},
      {4, record("shell", {p(1), p(2), p(-1), p(3)}), "shell $-1 $1 $2 $3 #\n"},
      {4, record("plane-surface", {p(-1), f(1)}), "plane-surface $-1 1 #\n"},
      {4, record("string-attrib", {p(5), SatToken::counted("ab")}), "string-attrib $-1 $5 2 ab #\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // `SCOPED_TRACE` tags any failure with the expected line.
    EXPECT_EQ(record_lines(SatWriter::write(document_of(c.major, {c.record}))), c.line);
  }
}

// The release field is major*100 + minor*10, so 7.1 gives 710 and 218 gives 21800. The second
// field is 0 at release 7, the actual record count (2) at 218, and the header's stored count (5)
// at release 4. The third field is the body count.
TEST(SatWriterTest, FirstLineRecordCount) {
  const struct {
    std::uint32_t major, minor;
    std::uint64_t header_count;
    std::string line;
  } cases[] = {
      {7, 0, 5, "700 0 1 0\n"},
      {7, 1, 5, "710 0 1 0\n"},
      {218, 0, 5, "21800 2 1 0\n"},
      {4, 0, 5, "400 5 1 0\n"},
  };
  for (const auto& c : cases) {
    // Two records, so the actual count differs from the header's stored 5 and the cases can tell
    // them apart.
    SatDocument d = document_of(c.major, {record("body", {}), record("lump", {}, 1)});
    d.header.version_minor = c.minor;
    d.header.record_count = c.header_count;
    const std::string text = SatWriter::write(d);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line);
  }
  SatDocument flagged = document_of(7, {});
  // A set flag becomes the fourth field, 1. With no third real the third line ends after "1e-006".
  // An empty product id is written as length 0 with an empty field, hence the two spaces.
  flagged.header.flag = true;
  flagged.header.third_real.reset();
  flagged.header.product_id = "";
  EXPECT_EQ(SatWriter::write(flagged), "700 0 1 1\n0  8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006\nEnd-of-ACIS-data\n");
}

// With no body counted at release 7, the body (index 1) moves ahead of the lump and the records
// are renumbered by position. Every pointer follows its record. The body's $0 (the lump) becomes
// $1, the lump's $1 (the body) becomes $0, and the lump's attribute goes from 1 to 0. The body
// count becomes 1.
TEST(SatCompletionTest, BodiesMoveToTheFront) {
  const auto p = [](std::int32_t i) { return SatToken::pointer(i); };
  SatDocument d = document_of(7, {record("lump", {p(-1), p(-1), p(1), p(0)}, 0),
                                  record("body", {p(-1), p(0), p(-1), p(1)}, 1)},
                              0);
  // The attribute points at the body, so it must be remapped after the swap. The source text is
  // set so the test can see that the completed copy drops it.
  d.records[0].attribute = 1;
  d.records[0].source_text = "lump …";
  const auto completed = d.completed_for_restore();
  ASSERT_TRUE(completed.has_value());
  ASSERT_EQ(completed->records.size(), 2u);
  const SatRecord& body = completed->records[0];
  const SatRecord& lump = completed->records[1];
  EXPECT_EQ(body.type_name, "body");
  EXPECT_EQ(body.index, 0u);
  EXPECT_EQ(body.tokens, (Tokens{p(-1), p(1), p(-1), p(0)}));
  EXPECT_EQ(lump.index, 1u);
  EXPECT_EQ(lump.attribute, 0);
  EXPECT_EQ(lump.tokens, (Tokens{p(-1), p(-1), p(0), p(1)}));
  EXPECT_FALSE(lump.source_text.has_value());
  EXPECT_EQ(completed->header.body_count, 1u);

  // Counted bodies, no short records, or a release before 7: nothing to do.
  d.header.body_count = 1;
  // The same records with one body counted need no completion.
  EXPECT_FALSE(d.completed_for_restore().has_value());
  d.header.body_count = 0;
  // Release 6 is never completed, even with no body counted.
  d.header.version_major = 6;
  EXPECT_FALSE(d.completed_for_restore().has_value());
  EXPECT_FALSE(SatDocument{}.completed_for_restore().has_value());
}

// For each case, `completion_tokens` gives the fields a short record gains. The count decides: an
// 8-token edge gains a counted "unknown", but a 9-token edge gains nothing. For a plane-surface
// the size of its raw payload decides instead: 24 bytes gains five words, 8 bytes gains none. A
// sphere-surface gains five words, and a spline-surface gains nothing.
TEST(SatCompletionTest, ShortRecordsGainTheirFields) {
  const auto p = SatToken::pointer(-1);
  const auto f = SatToken::real(1.0);
  const auto w = [](const char* t) { return SatToken::word(t); };
  const Tokens none;
  const struct {
    std::string type;
    Tokens tokens;
    Tokens added;
  } cases[] = {
      {"edge", Tokens(8, p), {SatToken::counted("unknown")}},
      {"edge", Tokens(9, p), none},
      {"straight-curve", {p, f, f, f, f, f, f}, {w("I"), w("I")}},
      {"straight-curve", {p, f, f, f, f, f, f, w("I"), w("I")}, none},
      {"ellipse-curve", {p, SatToken::Position{}, f}, {w("I"), w("I")}},
      {"plane-surface", {p, f, SatToken::RawSab{19, std::vector<std::uint8_t>(24)}},
       {w("forward_v"), w("I"), w("I"), w("I"), w("I")}},
      {"plane-surface", {p, f, SatToken::RawSab{19, std::vector<std::uint8_t>(8)}}, none},
      {"cone-surface", {p, f, w("forward"), w("I")}, {w("forward"), w("I"), w("I"), w("I"), w("I")}},
      {"cone-surface", {p, f, w("forward"), w("I"), w("I")}, none},
      {"sphere-surface", {w("x")}, {w("forward_v"), w("I"), w("I"), w("I"), w("I")}},
      {"spline-surface", {p}, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.tokens.size()));
    const SatRecord r = record(c.type, c.tokens);
    // `value_or` turns "nothing to add" into an empty list so it compares equal to `none`.
    EXPECT_EQ(completion_tokens(r).value_or(Tokens{}), c.added);
    const auto completed = document_of(7, {r}).completed_for_restore();
    // A completed copy exists exactly when some record gained tokens.
    ASSERT_EQ(completed.has_value(), !c.added.empty());
    if (completed) {
      // The record grows by exactly the number of added tokens.
      EXPECT_EQ(completed->records[0].tokens.size(), c.tokens.size() + c.added.size());
    }
  }
  // The writer writes the completed copy.
  EXPECT_EQ(record_lines(SatWriter::write(document_of(7, {record("edge", Tokens(8, p))}))),
            "edge $-1 -1 $-1 $-1 $-1 $-1 $-1 $-1 $-1 $-1 @7 unknown #\n");
}

// Pointers name records by number; written records are numbered by position, so a document read
// with gaps in its numbering has every pointer follow its record.
TEST(SatWriterTest, PointersFollowRecordsThroughGapsInTheNumbering) {
  // The records are numbered 0, 4, 7, 4: there are gaps, and 4 appears twice. In the output the
  // body's $4 becomes $1 and the lump's $7 becomes $2. The lump's $9 names no record and becomes
  // $-1. The name-attrib's $4 goes to the first record numbered 4 (the lump), so it reads $1.
  const auto parsed = SatParser::parse(
      "700 0 1 0\n-0 body $-1 -1 $-1 $4 $-1 $-1 F #\n"
      "-4 lump $7 -1 $-1 $-1 $9 $0 F #\n-7 name-attrib $-1 -1 $-1 $4 $4 #\n"
      "-4 shell $-1 -1 $-1 $-1 #\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(record_lines(SatWriter::write(*parsed)),
            "body $-1 -1 $-1 $1 $-1 $-1 F #\n"
            "lump $2 -1 $-1 $-1 $-1 $0 F #\n"
            "name-attrib $-1 -1 $-1 $1 $1 #\n"
            "shell $-1 -1 $-1 $-1 #\n");

  // With no body counted, the bodies move to the front by the same rule.
  SatDocument unordered = *parsed;
  // The body count is cleared and the lump is put first. Completion moves the body back to the
  // front, so the output matches the first.
  unordered.header.body_count = 0;
  std::swap(unordered.records[0], unordered.records[1]);
  EXPECT_EQ(record_lines(SatWriter::write(unordered)),
            "body $-1 -1 $-1 $1 $-1 $-1 F #\n"
            "lump $2 -1 $-1 $-1 $-1 $0 F #\n"
            "name-attrib $-1 -1 $-1 $1 $1 #\n"
            "shell $-1 -1 $-1 $-1 #\n");

  // Numbered without gaps, pointers are written as they are, even to no record.
  EXPECT_EQ(record_lines(SatWriter::write(document_of(7, {record("body", {SatToken::pointer(9)})}))),
            "body $-1 -1 $9 #\n");
}

// The first write need not match the input text. For example, a long tolerance digit string is
// rewritten in the writer's style. So the second write is compared against the first write. The
// inputs cover release 7.0 with a counted string holding '#' and spaces, unnumbered records in an
// uncounted order, release 4.0, and release 218 with -0 and 1e-20.
TEST(SatWriterTest, WritingIsAFixpointAfterOneRound) {
  const std::string texts[] = {
      "700 0 1 0\n8 draftkit 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 9.9999999999999995e-007 1e-010\n"
      "-0 body $-1 -1 $-1 $2 $-1 $-1 F #\n-2 lump $-1 -1 $-1 $-1 $3 $0 F #\n"
      "-3 shell $-1 -1 $-1 $-1 $-1 $4 $-1 $2 F #\n"
      "-4 face $5 -1 $-1 $-1 $-1 $3 $-1 $-1 Forward SINGLE F #\n"
      "-5 string-attrib $-1 -1 $-1 $-1 $4 @8 x#y \xC3\xA9 z #\nEnd-of-ACIS-data\n",
      "700 0 0 0\n@7 unknown @4 ACIS @3 now\n1 2\nlump $-1 -1 $-1 $-1 $1 $-1 F #\n"
      "body $-1 -1 $-1 $0 $-1 $-1 F #\nstraight-curve $-1 -1 $-1 0 0 0 1 0 0 #\n"
      "edge $-1 -1 $-1 $-1 0 $-1 1 $-1 $2 Reversed #\n",
      "400 3 1 0\n4 prog 3 4.0 4 date\n1 1e-006 1e-010\nbody $-1 $1 $-1 $-1 F #\n"
      "lump $-1 $-1 $2 $0 #\nedge $-1 $1 $2 $3 $4 IN #\ntransform $-1 1 0 0 0 1 0 0 0 1 0 0 0 1 "
      "no_rotate no_reflect no_shear #\nstring-attrib $-1 @5 abc #\n",
      "21800 0 1 0\n@3 abc @3 def @3 ghi\n1 2 3\ntransform $-1 -1 $-1 1 0 0 0 1 0 0 0 1 1e-20 -0 2.5 #\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto first = SatParser::parse(text);
    ASSERT_TRUE(first.has_value());
    const std::string written = SatWriter::write(*first);
    const auto second = SatParser::parse(written);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(SatWriter::write(*second), written);
    // Rewriting must neither add nor drop records.
    EXPECT_EQ(second->records.size(), first->records.size());
  }
}

}  // namespace
}  // namespace draftkit::acis
